#pragma once

#include "Architecture/Node.h"
#include "Core/Entities/ElementEntity.h"

namespace core {

// The entity of a wall end: it draws nothing and only follows its node.
class NodeEntity : public ElementEntity, public arch::NodeListener {
public:
    NodeEntity(arch::Node* node, StoreyNode* storeyNode);
    ~NodeEntity() override;

    void onAddedToScene() override;
    NodeEntity* asNodeEntity() override { return this; }
    const NodeEntity* asNodeEntity() const override { return this; }

    // Tracked read; null when unbound.
    arch::Node* getNode() const;
};

} // namespace core
