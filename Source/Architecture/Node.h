#pragma once

#include <cstdint>
#include <vector>

#include "Architecture/Element.h"
#include "Architecture/NodeAnchor.h"
#include "Math/Polygon2.h"
#include "Math/Vector2.h"
#include "Utilities/Property.h"

namespace proto {
namespace arch {
class Node;
} // namespace arch
} // namespace proto

namespace arch {

class ControlPoint;
class NodeList;
class Wall;
struct MergeCandidate;
struct ShallowNode;

// Whether the line through `point` along `direction` meets segment (a, b), whose ends may be
// overrun by `tolerance` of its length; the meeting point goes to `out` when given.
bool intersectSegmentWithLine(const math::Vector2f& a, const math::Vector2f& b, const math::Vector2f& point,
                              const math::Vector2f& direction, float tolerance, math::Vector2f* out = nullptr);

class NodeListener {
public:
    virtual ~NodeListener() = default;
    virtual void onAnchorAboutToChange(Node* /*node*/, int /*anchor*/, Node* /*target*/) {}
    virtual void onAnchorChanged(Node* /*node*/, int /*anchor*/, Node* /*target*/) {}
    virtual void onPositionChanged(Node* /*node*/, const math::Vector2f& /*position*/) {}
    virtual void onSideThicknessChanged(Node*, NodeAnchor*, NodeAnchorSide*, float) {}
    virtual void onSideVisibleChanged(Node*, NodeAnchor*, NodeAnchorSide*, bool) {}
    virtual void onSideHeightChanged(Node*, NodeAnchor*, NodeAnchorSide*, float) {}
};

// One vertex of a node list, attached to a control point. Anchor 0 links it to its previous
// node, anchor 1 to its next; the outline of the segment to the next node offsets each face by
// its own thickness.
class Node : public Element {
public:
    // Flag bit that keeps the node's control point from being dissolved.
    static constexpr std::int32_t KeepFlag = 1;

    Node(Storey* storey, Id id, const math::Vector2f& position);
    ~Node() override;

    Node* asNode() override { return this; }
    const Node* asNode() const override { return this; }
    // A node has no box of its own: it is indexed by its segment outline.
    math::AABB3f computeAABB() const override { return math::AABB3f(); }

    const math::Vector2f& position() const { return m_position.get(); }
    void setPositionWithoutCommand(const math::Vector2f& position);
    // Undoable; nothing is pushed for the current position.
    void setPosition(const math::Vector2f& position);

    std::int32_t flags() const { return m_flags.get(); }
    void setFlagsWithoutCommand(std::int32_t flags) { m_flags.set(flags); }
    void setFlags(std::int32_t flags);

    ControlPoint* controlPoint() const { return m_controlPoint.get(); }
    void setControlPointWithoutCommand(ControlPoint* point) { m_controlPoint.set(point); }

    NodeList* nodeList() const { return m_nodeList.get(); }
    // Written only by the node list.
    void setNodeListWithoutCommand(NodeList* list) { m_nodeList.set(list); }

    NodeAnchor* anchor(int index) const { return m_anchors[index & 1]; }
    NodeAnchorSide* anchorSide(int anchorIndex, int sideIndex) const { return anchor(anchorIndex)->side(sideIndex); }
    NodeAnchorSide* anchorSide(const NodeAnchorSideKey& key) const { return anchorSide(key.first, key.second); }
    Node* neighbour(int anchorIndex) const;
    Node* previousNode() const { return neighbour(0); }
    Node* nextNode() const { return neighbour(1); }
    // Undoable: on a node just inserted into a segment, the segment's objects go to the half
    // that holds them, at the same place.
    void redistributeObjectsAfterInsert();
    // Undoable. When this node lies on the segment from `start`, that segment's list gets a node
    // on this node's control point (unless it has one there already). With `moveControlPoint`
    // the control point first goes to the foot of the perpendicular on the segment; without, the
    // list comes to the control point where it is.
    void attachToSegment(Node* start, bool moveControlPoint);
    // The same test without change: a record of the move attachToSegment would make.
    void collectAttachCandidate(Node* start, bool moveControlPoint, std::vector<MergeCandidate>& out) const;

    // Links anchor i to the opposite anchor of `other` (or unlinks it); the caller links back.
    void setAnchorTarget(int anchorIndex, Node* other);
    void setPreviousNode(Node* other) { setAnchorTarget(0, other); }
    void setNextNode(Node* other) { setAnchorTarget(1, other); }

    bool isCorner() const;
    Wall* getNextWall(int* endIndex = nullptr) const;
    Wall* getPrevWall(int* endIndex = nullptr) const;

    // Six points: this node, its right face, the next node's right face, the next node, its
    // left face, this node's left face. Requires a next node.
    void computeSegmentOutline(math::Polygon2f& out) const;
    const math::Polygon2f& virtualGeometryToNextNode() const { return m_virtualGeometryToNextNode.get(); }
    const math::Polygon2f& indexedGeometry() const { return m_indexedGeometry; }
    // Brings the outline up to date, which re-files the node when it changed.
    void refreshIndexedGeometry() { m_virtualGeometryToNextNode.get(); }

    void notifySideThicknessChanged(NodeAnchor* anchor, NodeAnchorSide* side, float thickness);
    void notifySideHeightChanged(NodeAnchor* anchor, NodeAnchorSide* side, float height);
    void notifySideVisibleChanged(NodeAnchor* anchor, NodeAnchorSide* side, bool visible);

    // Registration keeps nobody: nothing in the program listens to a single node, so
    // these notifications reach no one.
    void addListener(NodeListener* /*listener*/) {}
    void removeListener(NodeListener* /*listener*/) {}

    void assign(const ShallowNode& snapshot);
    void saveToProto(proto::arch::Node* message) const;
    void loadFromProto(const proto::arch::Node& message);

private:
    bool liesOnSegmentFrom(const Node* start) const;
    // The foot of the perpendicular from this node on the segment from `start`.
    bool footOnSegmentFrom(const Node* start, math::Vector2f& foot) const;
    Wall* wallFrom(const Node* from, const Node* to, int* endIndex) const;
    math::Polygon2f virtualGeometryToNextNodeBinding();
    void onVirtualGeometryToNextNodeChanged();
    void onVirtualGeometryToNextNodeDirtyChanged();

    utilities::BasicProperty<math::Vector2f, Node, &Node::emptySlot> m_position;
    utilities::BasicProperty<NodeList*, Node, &Node::emptySlot> m_nodeList{this, nullptr};
    utilities::BasicProperty<ControlPoint*, Node, &Node::emptySlot> m_controlPoint{this, nullptr};
    NodeAnchor* m_anchors[2];
    std::vector<NodeListener*> m_nodeListeners;
    utilities::BasicProperty<std::int32_t, Node, &Node::emptySlot> m_flags{this, 0};
    math::Polygon2f m_indexedGeometry;
    utilities::DirtySlotProperty<math::Polygon2f, Node, &Node::virtualGeometryToNextNodeBinding,
                                 &Node::onVirtualGeometryToNextNodeChanged,
                                 &Node::onVirtualGeometryToNextNodeDirtyChanged>
        m_virtualGeometryToNextNode{this};
};

} // namespace arch
