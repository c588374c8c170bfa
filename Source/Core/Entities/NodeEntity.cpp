#include "Core/Entities/NodeEntity.h"

namespace core {

NodeEntity::NodeEntity(arch::Node* node, StoreyNode* storeyNode) : ElementEntity(node, storeyNode) {}

NodeEntity::~NodeEntity() { getNode(); }

arch::Node* NodeEntity::getNode() const
{
    arch::Element* element = getElement();
    return element ? element->asNode() : nullptr;
}

void NodeEntity::onAddedToScene()
{
    ElementEntity::onAddedToScene();
    // The position is read so that a moved node marks the entity's readers dirty.
    if (arch::Node* node = getNode())
        node->position();
}

} // namespace core
