#pragma once

#include <cstdint>

#include "Architecture/Element.h"
#include "Math/Vector2.h"
#include "Utilities/Property.h"

namespace arch {

class ControlPoint;
class NodeList;

// A point of a node list's outline, attached to a control point. This holds the node's
// identity, position, flags and control point; its anchors, neighbours and outline belong to
// the node-list model.
class Node : public Element {
public:
    Node(Storey* storey, Id id, const math::Vector2f& position);
    ~Node() override;

    Node* asNode() override { return this; }
    const Node* asNode() const override { return this; }
    math::AABB3f computeAABB() const override;

    const math::Vector2f& position() const { return m_position.get(); }
    void setPositionWithoutCommand(const math::Vector2f& position) { m_position.set(position); }
    // Undoable; nothing is pushed for the current position.
    void setPosition(const math::Vector2f& position);

    std::int32_t flags() const { return m_flags.get(); }
    void setFlagsWithoutCommand(std::int32_t flags) { m_flags.set(flags); }

    ControlPoint* controlPoint() const { return m_controlPoint.get(); }
    void setControlPointWithoutCommand(ControlPoint* point) { m_controlPoint.set(point); }

    NodeList* nodeList() const { return m_nodeList; }
    Node* previousNode() const { return m_previous; }
    Node* nextNode() const { return m_next; }

protected:
    utilities::BasicProperty<math::Vector2f, Node, &Node::emptySlot> m_position;
    utilities::BasicProperty<std::int32_t, Node, &Node::emptySlot> m_flags{this, 0};
    utilities::BasicProperty<ControlPoint*, Node, &Node::emptySlot> m_controlPoint{this, nullptr};
    NodeList* m_nodeList = nullptr;
    Node* m_previous = nullptr;
    Node* m_next = nullptr;
};

} // namespace arch
