#pragma once

#include "Architecture/NodeList.h"
#include "Core/Entities/ElementEntity.h"

namespace core {

// The entity of a chain of nodes: it draws nothing ("links" stays hidden and empty) and only
// follows its list and the room the list outlines.
class NodeListEntity : public ElementEntity, public arch::NodeListListener {
public:
    NodeListEntity(arch::NodeList* list, StoreyNode* storeyNode);
    ~NodeListEntity() override;

    void update() override;
    void onNodePositionChanged(arch::Node* node, const math::Vector2f& position) override;
    NodeListEntity* asNodeListEntity() override { return this; }
    const NodeListEntity* asNodeListEntity() const override { return this; }

    // Tracked read; null when unbound.
    arch::NodeList* getNodeList() const;
    SubEntity* getLinks() const { return m_links; }

private:
    SubEntity* m_links = nullptr;
    arch::NodeList* m_listenedList = nullptr;
};

} // namespace core
