/*
 * Ties a scene entity to one node list: it listens to the list from construction to destruction
 * and, while one is bound, reads its polygon on update.
 */
#include "Core/Entities/NodeListEntity.h"

#include <vector>

#include "Architecture/ControlPoint.h"
#include "Core/Entities/SubEntity.h"

namespace core {

NodeListEntity::NodeListEntity(arch::NodeList* list, StoreyNode* storeyNode) : ElementEntity(list, storeyNode)
{
    if (list) {
        list->addListener(this);
        m_listenedList = list;
        list->getRoom();
    }
    m_links = createSubEntity("links");
    m_links->setVisible(false);
    if (list) {
        std::vector<arch::ControlPoint*> nodes;
        list->getNodeElements(nodes);
    }
}

NodeListEntity::~NodeListEntity()
{
    // The list is remembered separately because the element may be unbound or rebound by now, and
    // the listener must leave the list it joined.
    if (m_listenedList)
        m_listenedList->removeListener(this);
}

arch::NodeList* NodeListEntity::getNodeList() const
{
    arch::Element* element = getElement();
    return element ? element->asNodeList() : nullptr;
}

void NodeListEntity::update()
{
    Entity::update();
    if (arch::NodeList* list = getNodeList())
        list->polygon();
}

void NodeListEntity::onNodePositionChanged(arch::Node*, const math::Vector2f&)
{
    arch::NodeList* list = getNodeList();
    if (list && !list->getRoom())
        list->getRoom();
}

} // namespace core
