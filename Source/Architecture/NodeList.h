#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "Architecture/Element.h"
#include "Math/Polygon2.h"
#include "Math/Vector2.h"
#include "Utilities/Property.h"

namespace proto {
namespace arch {
class NodeList;
} // namespace arch
} // namespace proto

namespace arch {

class ControlPoint;
class Node;
class Object;
class Room;
class Wall;
class NodeList;
struct MergeCandidate;

struct NodeListConstraint {
    NodeList* parent = nullptr;
    bool operator==(const NodeListConstraint& other) const { return parent == other.parent; }
};

class NodeListListener {
public:
    virtual ~NodeListListener() = default;
    virtual void onNodePositionChanged(Node* /*node*/, const math::Vector2f& /*position*/) {}
    virtual void onOpened(NodeList* /*list*/) {}
    virtual void onClosed(NodeList* /*list*/) {}
};

// An ordered chain of nodes: open, the outline of a run of walls; closed, a contour of a room
// or terrain or a hole. The list owns no node; it links them through their anchors. Every walk
// along the chain is bounded by the node count, so a damaged ring cannot hang it.
class NodeList : public Element {
public:
    NodeList(Storey* storey, Id id);
    ~NodeList() override;

    NodeList* asNodeList() override { return this; }
    const NodeList* asNodeList() const override { return this; }
    math::AABB3f computeAABB() const override;
    void onAABBChanged() override;
    void onAABBDirtyChanged() override;

    Node* firstNode() const { return m_firstNode.get(); }
    Node* lastNode() const { return m_lastNode.get(); }
    std::size_t nodeCount() const { return m_nodeCount.get(); }
    bool isClosed() const { return m_closed.get(); }
    Room* getRoom() const { return m_room.get(); }
    // Set and cleared by the room.
    void setRoomWithoutCommand(Room* room) { m_room.set(room); }
    Room* getRoomForOrientation(bool clockwise) const;

    // Chain order; each walk stops after nodeCount nodes or at the return to the first.
    void getNodes(std::vector<Node*>& out) const;
    void getNodeElements(std::vector<ControlPoint*>& out) const;
    void getSegmentElements(std::vector<Wall*>& out) const;
    Node* findNodeNear(const math::Vector2f& point, float tolerance) const;
    bool containsNode(const Node* node) const;
    std::size_t countNodes() const;
    Node* findNearestSegment(const math::Vector2f& point, math::Vector2f* projected, float maximumDistance) const;

    const std::vector<Object*>& getObjects() const { return m_objects.get(); }
    void addObject(Object* object);
    void removeObject(Object* object);

    const math::Polygon2f& unorderedPolygon() const { return m_unorderedPolygon.get(); }
    // Counter-clockwise or empty.
    const math::Polygon2f& polygon() const { return m_polygon.get(); }
    const math::Polygon2f& externalPolygon() const { return m_externalPolygon.get(); }
    void computeSidePolygon(math::Polygon2f& out) const;
    const std::vector<NodeList*>& rtreeIntersectedNodeLists() const { return m_rtreeIntersectedNodeLists.get(); }
    const NodeListConstraint& constraint() const { return m_constraint.get(); }
    const std::vector<NodeList*>& getConstrainedNodeLists() const { return m_constrainedNodeLists.get(); }
    void collectConstrainedNodeListsRecursive(std::vector<NodeList*>& out) const;

    // Without command (loading and the undo commands).
    void addNodeAfterWithoutCommand(Node* node, Node* previous);
    void appendNodeWithoutCommand(Node* node);
    void removeNodeWithoutCommand(Node* node);
    void closeWithoutCommand();
    void openAfterWithoutCommand(Node* node);
    void linkEnds();
    void reverse();
    // For undo: a ring is entered at the node again; an unlinked closed list opens.
    void restartRingAt(Node* node);
    // Objects on the segment starting at `from` move to the one starting at `to`. A reversed
    // segment runs the other way over the same ground: each object keeps its place and face.
    void retargetObjects(Node* from, Node* to, bool reversed);
    void setOpenWithoutCommand() { m_closed.set(false); }

    // Undoable.
    void addNodeAfter(Node* node, Node* previous);
    void appendNode(Node* node);
    void removeNode(Node* node);
    void openAfter(Node* node);
    void close();
    // Undoable. Drops zero-length segments (consecutive nodes on one control point), keeping
    // their objects; true when too few nodes were left and the list went.
    bool collapseCoincidentNodes(std::vector<ControlPoint*>& removedPoints);
    // Undoable. Before `node` moves to `position`: objects on a segment of `node` that would
    // shrink below 1 cm leave it (door-like kinds go, the rest fall back to the floor).
    void moveObjectsOffCollapsingSegment(Node* node, const math::Vector2f& position);
    // Undoable: the nodes after `node` move, with their objects, to a new list, returned.
    NodeList* splitAfter(Node* node);
    // Undoable. Joins this list to the given lists where they touch: a node of this list lying
    // on one of their segments brings its control point onto it and into that list; a control
    // point of theirs lying on a segment of this list gets a node of this list there.
    void attachCrossingNodes(const std::set<NodeList*>& lists);
    // The same joins as records, changing nothing.
    void collectAttachCandidates(const std::set<NodeList*>& lists, std::vector<MergeCandidate>& out);

    void notifyNodePositionChanged(Node* node, const math::Vector2f& position);
    void onNodeSideThicknessChanged() {}

    // Registration keeps nobody: nothing in the program listens to a single node list, so
    // these notifications reach no one.
    void addListener(NodeListListener* /*listener*/) {}
    void removeListener(NodeListListener* /*listener*/) {}
    bool hasListener(const NodeListListener* listener) const;

    std::string toGeometryScript() const;
    std::string toNodeIdString() const;

    void saveToProto(proto::arch::NodeList* message) const;
    void loadFromProto(const proto::arch::NodeList& message);

private:
    // Calls visit(node) along the chain from the first node, at most nodeCount times.
    template <typename Visit>
    void walk(Visit visit) const;
    void facePolygon(math::Polygon2f& out, bool external) const;
    void trace(const char* format, int a, int b = -1) const;
    // Calls visit(node, segment start, move control point) for every pair attachCrossingNodes
    // would try, in its order.
    template <typename Visit>
    void visitCrossings(const std::set<NodeList*>& lists, Visit visit);

    std::vector<NodeList*> rtreeIntersectedNodeListsBinding();
    math::Polygon2f externalPolygonBinding();
    math::Polygon2f unorderedPolygonBinding();
    math::Polygon2f polygonBinding();
    NodeListConstraint constraintBinding();
    std::vector<NodeList*> constrainedNodeListsBinding();

    utilities::BasicProperty<Node*, NodeList, &NodeList::emptySlot> m_firstNode{this, nullptr};
    utilities::BasicProperty<Node*, NodeList, &NodeList::emptySlot> m_lastNode{this, nullptr};
    utilities::BasicProperty<Room*, NodeList, &NodeList::emptySlot> m_room{this, nullptr};
    utilities::BasicProperty<std::size_t, NodeList, &NodeList::emptySlot> m_nodeCount{this, 0};
    std::vector<NodeListListener*> m_nodeListListeners;
    utilities::BasicProperty<bool, NodeList, &NodeList::emptySlot> m_closed{this, false};
    utilities::BasicVectorProperty<std::vector<Object*>, NodeList, &NodeList::emptySlot> m_objects{this};
    utilities::Property<std::vector<NodeList*>, NodeList, &NodeList::rtreeIntersectedNodeListsBinding,
                        &NodeList::emptySlot>
        m_rtreeIntersectedNodeLists{this};
    utilities::Property<math::Polygon2f, NodeList, &NodeList::externalPolygonBinding, &NodeList::emptySlot>
        m_externalPolygon{this};
    utilities::Property<math::Polygon2f, NodeList, &NodeList::unorderedPolygonBinding, &NodeList::emptySlot>
        m_unorderedPolygon{this};
    utilities::Property<math::Polygon2f, NodeList, &NodeList::polygonBinding, &NodeList::emptySlot> m_polygon{this};
    utilities::Property<NodeListConstraint, NodeList, &NodeList::constraintBinding, &NodeList::emptySlot>
        m_constraint{this};
    utilities::Property<std::vector<NodeList*>, NodeList, &NodeList::constrainedNodeListsBinding,
                        &NodeList::emptySlot>
        m_constrainedNodeLists{this};
};

} // namespace arch
