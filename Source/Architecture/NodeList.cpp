/*
 * Keeps nodes in a doubly linked chain, open or closed into a ring, and derives polygons, a
 * bounding box and the nesting among lists from it. A ring is marked by its first and last node
 * being the same, which linkEnds sets up and the insert, remove and restart code relies on. The
 * undoable changes push commands that carry ids, while the WithoutCommand methods relink nodes
 * directly and tell listeners when the list closes or opens. The binding methods build outlines
 * from node positions or wall faces, and constraintBinding uses such outlines to find the
 * enclosing list. The merging code attaches crossing nodes, collapses coincident ones and splits
 * chains, moving attached objects along.
 */
#include "Architecture/NodeList.h"
#include "Architecture/NodeAnchor.h"
#include "Architecture/Shallow.h"
#include "Architecture/Object.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Architecture/Architecture.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/ElementCommands.h"
#include "Architecture/Node.h"
#include "Architecture/Room.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Architecture/architecture.pb.h"
#include "Math/PolygonPredicates.h"
#include "Math/Segment2.h"
#include "Platform/Logger.h"

namespace arch {

namespace {

// kAreaEpsilon decides which way a ring runs; kFlatArea is the much larger limit up to which a
// ring counts as having no area and is dropped.
constexpr float kAreaEpsilon = 1.0000001e-6f;
constexpr float kFlatArea = 0.001f;

// A null element gives the value of a default Id, so the trace calls need no null checks of their
// own.
int idOf(const Element* element)
{
    return element ? static_cast<int>(element->getId().value()) : static_cast<int>(Id().value());
}

// Consecutive faces meet where their lines cross, so the ring runs along the faces without
// the square ends' notches; parallel faces keep the end points.
math::Polygon2f joinFaceEdges(const math::Polygon2f& points, std::size_t start)
{
    // From start on, the points come in pairs, the two ends of one edge each, so eight points make
    // four edges. Fewer than three edges cannot form a ring by crossing and are returned as they
    // are.
    const std::size_t edges = (points.size() - start) / 2;
    math::Polygon2f ring;
    if (edges < 3) {
        ring.assign(points.begin() + static_cast<std::ptrdiff_t>(start), points.end());
        return ring;
    }
    ring.reserve(edges);
    for (std::size_t i = 0; i < edges; ++i) {
        // Adding edges before the modulo keeps the unsigned index from wrapping: for i = 0 of four
        // edges it gives 3, which joins the last edge to the first.
        const std::size_t previous = (i + edges - 1) % edges;
        const math::Vector2f p = points[start + 2 * previous], r = points[start + 2 * previous + 1] - p;
        const math::Vector2f q = points[start + 2 * i], s = points[start + 2 * i + 1] - q;
        const float cross = r.x * s.y - r.y * s.x;
        const float scale = std::sqrt((r.x * r.x + r.y * r.y) * (s.x * s.x + s.y * s.y));
        // Dividing by both lengths would give the sine of the angle between the edges, so the test
        // does not depend on their size. An edge of zero length makes both sides 0 and also lands
        // here, which keeps it out of the division below.
        if (std::fabs(cross) <= 1e-6f * scale) {
            ring.push_back(points[start + 2 * previous + 1]);
            ring.push_back(q);
            continue;
        }
        // Solves p + r * t = q + s * u for t. With edges (0,0)-(4,0) and (5,1)-(5,4), cross is 12,
        // d is (5,1) and t is 15 / 12 = 1.25, so the corner is (5,0), beyond the end of the first
        // edge.
        const math::Vector2f d = q - p;
        const float t = (d.x * s.y - d.y * s.x) / cross;
        ring.push_back(p + r * t);
    }
    return ring;
}

} // namespace

NodeList::NodeList(Storey* storey, Id id) : Element(storey, id)
{
    setKind(ElementType::NodeList);
}

// Takes the list apart in order: first the room, then the ring, then the nodes from the end, so
// that no node keeps pointing at a list that is gone.
NodeList::~NodeList()
{
    // A hole leaves its room; a contour's room cannot outlive it.
    if (Room* room = m_room.getStoredValue()) {
        if (room->contour() != this)
            room->removeHole(this);
        else if (m_storey)
            m_storey->destroyRoomWithoutCommand(room);
    }
    if (m_firstNode.getStoredValue()) {
        // A ring has no end to remove from, so it is cut behind its first node. A ring A B C
        // becomes the chain B C A and loses A, C and B in turn.
        if (m_closed.getStoredValue())
            openAfterWithoutCommand(m_firstNode.getStoredValue());
        // The guard ends the loop even if the links and the count disagree.
        std::size_t guard = m_nodeCount.getStoredValue() + 1;
        while (m_firstNode.getStoredValue() && m_lastNode.getStoredValue() && guard-- > 0)
            removeNodeWithoutCommand(m_lastNode.getStoredValue());
    }
}

// Visits each node from the first on, stopping at a null link, on return to the first node, or
// after the stored count. The visitor cannot stop the walk, so searches carry their own flag. It
// must not unlink the node it is given, because the next link is read after the visit.
template <typename Visit>
void NodeList::walk(Visit visit) const
{
    Node* first = m_firstNode.get();
    const std::size_t count = m_nodeCount.get();
    Node* node = first;
    for (std::size_t i = 0; node && i < count; ++i) {
        visit(node);
        node = node->nextNode();
        if (node == first)
            break;
    }
}

void NodeList::trace(const char* format, int a, int b) const
{
    if (Architecture* architecture = getArchitecture())
        architecture->debugLog(format, a, b);
}

// --- reading -------------------------------------------------------------------------------------

Room* NodeList::getRoomForOrientation(bool clockwise) const
{
    if (!m_closed.get())
        return nullptr;
    // Any area not above the epsilon counts as clockwise, including the zero area of a ring that
    // was dropped as flat.
    const bool isClockwise = !(unorderedPolygon().getSignedArea() > kAreaEpsilon);
    return isClockwise == clockwise ? m_room.get() : nullptr;
}

// Appends to what the vector already holds, and a ring lists its first node once.
void NodeList::getNodes(std::vector<Node*>& out) const
{
    out.reserve(out.size() + m_nodeCount.get());
    walk([&](Node* node) { out.push_back(node); });
}

// Several nodes can stand on one control point, so each point is added once. Points already in the
// vector on entry count as present too.
void NodeList::getNodeElements(std::vector<ControlPoint*>& out) const
{
    walk([&](Node* node) {
        ControlPoint* point = node->controlPoint();
        if (std::find(out.begin(), out.end(), point) == out.end())
            out.push_back(point);
    });
}

void NodeList::getSegmentElements(std::vector<Wall*>& out) const
{
    walk([&](Node* node) {
        // A node on the same control point as its predecessor adds no wall, and neither does the
        // lone node of a ring, which is its own predecessor.
        Node* previous = node->previousNode();
        if (previous && previous->controlPoint() == node->controlPoint())
            return;
        Wall* wall = node->getNextWall();
        if (wall && std::find(out.begin(), out.end(), wall) == out.end())
            out.push_back(wall);
    });
}

Node* NodeList::findNodeNear(const math::Vector2f& point, float tolerance) const
{
    Node* found = nullptr;
    walk([&](Node* node) {
        const math::Vector2f d = node->position() - point;
        // The tolerance is a square, not a circle: with 1.0, an offset of (0.9, 0.9) still
        // matches. The first match in chain order wins, even if a later node is closer.
        if (!found && std::fabs(d.x) <= tolerance && std::fabs(d.y) <= tolerance)
            found = node;
    });
    return found;
}

bool NodeList::containsNode(const Node* node) const
{
    bool found = false;
    walk([&](Node* n) { found = found || n == node; });
    return found;
}

// Counts by following the links, so the result falls below the stored count if the chain breaks
// off early.
std::size_t NodeList::countNodes() const
{
    std::size_t count = 0;
    walk([&](Node*) { ++count; });
    return count;
}

// Returns the start node of the nearest segment, or null if none lies within maximumDistance, and
// then leaves projected untouched. A distance equal to the maximum still counts, and of equal
// distances the earlier segment is kept.
Node* NodeList::findNearestSegment(const math::Vector2f& point, math::Vector2f* projected, float maximumDistance) const
{
    Node* best = nullptr;
    float bestDistance = maximumDistance;
    walk([&](Node* node) {
        // The first node of an open list ends no segment; in a ring its predecessor gives the
        // closing one.
        Node* previous = node->previousNode();
        if (!previous)
            return;
        math::Vector2f foot;
        const float distance =
            math::closestPointOnSegment(math::Segment2f(node->position(), previous->position()), point, &foot);
        if (distance <= maximumDistance && (!best || distance < bestDistance)) {
            best = previous;
            bestDistance = distance;
            if (projected)
                *projected = foot;
        }
    });
    return best;
}

void NodeList::collectConstrainedNodeListsRecursive(std::vector<NodeList*>& out) const
{
    const std::vector<NodeList*> inner = getConstrainedNodeLists();
    // Inserting at the front puts inner lists before the lists around them. If this list holds A
    // and A holds B, the result grows from A to B, A.
    out.insert(out.begin(), inner.begin(), inner.end());
    for (NodeList* list : inner)
        if (list != this)
            list->collectConstrainedNodeListsRecursive(out);
}

void NodeList::addObject(Object* object)
{
    m_objects.append(object);
}

void NodeList::removeObject(Object* object)
{
    const std::vector<Object*>& list = m_objects.getStoredValue();
    // An object that is not in the list is ignored. The iterator points into the stored vector
    // itself, as erase needs.
    auto it = std::find(list.begin(), list.end(), object);
    if (it != list.end())
        m_objects.erase(it);
}

bool NodeList::hasListener(const NodeListListener* listener) const
{
    return std::find(m_nodeListListeners.begin(), m_nodeListListeners.end(), listener) != m_nodeListListeners.end();
}

void NodeList::notifyNodePositionChanged(Node* node, const math::Vector2f& position)
{
    // Iterates over a copy, so a listener may add or remove listeners from its callback without
    // upsetting the loop. One removed meanwhile is still called in this round.
    const std::vector<NodeListListener*> copy = m_nodeListListeners;
    for (NodeListListener* listener : copy)
        listener->onNodePositionChanged(node, position);
}

// --- chain changes without command ---------------------------------------------------------------

void NodeList::addNodeAfterWithoutCommand(Node* node, Node* previous)
{
    if (!node)
        return;
    if (previous == node)
        previous = nullptr;
    // The count goes up before linkEnds runs, since that tells a lone node from a finished ring by
    // a count of 1.
    m_nodeCount.set(m_nodeCount.getStoredValue() + 1);
    node->setNodeListWithoutCommand(this);
    Node* following = nullptr;
    if (previous) {
        following = previous->nextNode();
        previous->setNextNode(node);
        node->setNextNode(following);
        node->setPreviousNode(previous);
    } else {
        following = m_firstNode.getStoredValue();
        m_firstNode.set(node);
        node->setNextNode(following);
        node->setPreviousNode(nullptr);
    }
    // Only a node without a follower becomes the last one. Inside a ring there is a follower, so
    // the shared first and last node stays put.
    if (following)
        following->setPreviousNode(node);
    else
        m_lastNode.set(node);
    // Matters for the first node added to an empty list already marked closed: it is linked to
    // itself. Nodes put behind it then land inside the ring.
    if (m_closed.getStoredValue())
        linkEnds();
    if (ControlPoint* point = node->controlPoint()) {
        // A copy, so the loop holds even if a notified wall changes the point's wall list.
        const std::vector<Wall*> walls = point->walls();
        for (Wall* wall : walls)
            wall->notifyNodeAttached();
    }
    if (previous)
        trace("addNodeAfterWithoutCommand newNode = %d prevNode = %d", idOf(node), idOf(previous));
    else
        trace("addNodeAfterWithoutCommand newNode = %d", idOf(node));
}

void NodeList::appendNodeWithoutCommand(Node* node)
{
    addNodeAfterWithoutCommand(node, m_lastNode.getStoredValue());
}

// The node must belong to this list: membership is not checked, and the count goes down in any
// case.
void NodeList::removeNodeWithoutCommand(Node* node)
{
    if (!node || m_nodeCount.getStoredValue() == 0)
        return;
    if (m_nodeCount.getStoredValue() == 1) {
        m_lastNode.set(nullptr);
        m_firstNode.set(nullptr);
    } else {
        // Both neighbours are read before any link is cleared. In a ring A B they are the same
        // node, so removing B leaves A linked to itself.
        Node* previous = node->previousNode();
        Node* next = node->nextNode();
        if (previous)
            previous->setNextNode(next);
        node->setNextNode(nullptr);
        if (next)
            next->setPreviousNode(previous);
        node->setPreviousNode(nullptr);
        // An open chain moves only the end that was removed. A ring moves first and last together,
        // because their being equal is what marks it as a ring.
        if (m_firstNode.getStoredValue() != m_lastNode.getStoredValue()) {
            if (node == m_firstNode.getStoredValue()) {
                if (next != node)
                    m_firstNode.set(next);
            } else if (node == m_lastNode.getStoredValue() && previous != node) {
                m_lastNode.set(previous);
            }
        } else if (node == m_firstNode.getStoredValue() && next != node) {
            m_firstNode.set(next);
            m_lastNode.set(next);
        }
    }
    m_nodeCount.set(m_nodeCount.getStoredValue() - 1);
    node->setNodeListWithoutCommand(nullptr);
    trace("removeNodeWithoutCommand node = %d nodeList = %d", idOf(node), idOf(this));
}

// Does nothing for an empty list or an existing ring. For A B C it sets A's previous to C and C's
// next to A, then makes A the last node as well. A single node has equal ends without being
// linked, hence the count test.
void NodeList::linkEnds()
{
    Node* first = m_firstNode.getStoredValue();
    Node* last = m_lastNode.getStoredValue();
    if (!first || (first == last && m_nodeCount.getStoredValue() != 1))
        return;
    first->setPreviousNode(last);
    last->setNextNode(first);
    m_lastNode.set(first);
}

void NodeList::closeWithoutCommand()
{
    Node* first = m_firstNode.getStoredValue();
    // Equal ends mean an existing ring or a single node, and neither is closed. An empty list goes
    // on and only gets the flag, so that later nodes form a ring.
    if (first && first == m_lastNode.getStoredValue())
        return;
    linkEnds();
    m_closed.set(true);
    trace("closeWithoutCommand nodeList = %d", idOf(this));
    const std::vector<NodeListListener*> copy = m_nodeListListeners;
    for (NodeListListener* listener : copy)
        listener->onClosed(this);
}

// The given node becomes the last and its follower the first: a ring A B C D opened after B runs C
// D A B. With a null node or an empty list only the flag changes, and listeners are told either
// way.
void NodeList::openAfterWithoutCommand(Node* node)
{
    // Opening a contour ends its room; an opened hole only leaves it.
    if (Room* room = m_room.getStoredValue()) {
        if (room->contour() != this)
            room->removeHole(this);
        else if (m_storey)
            m_storey->destroyRoomWithoutCommand(room);
    }
    if (m_nodeCount.getStoredValue() != 0 && node) {
        Node* next = node->nextNode();
        m_firstNode.set(next);
        m_lastNode.set(node);
        if (next)
            next->setPreviousNode(nullptr);
        node->setNextNode(nullptr);
    }
    m_closed.set(false);
    trace("openAfterWithoutCommand node = %d nodeList = %d", idOf(node), idOf(this));
    const std::vector<NodeListListener*> copy = m_nodeListListeners;
    for (NodeListListener* listener : copy)
        listener->onOpened(this);
}

// Moves the start of a ring without touching a link; a list with different ends or a node of
// another list is left alone.
void NodeList::restartRingAt(Node* node)
{
    if (!node || node->nodeList() != this || m_firstNode.getStoredValue() != m_lastNode.getStoredValue())
        return;
    m_firstNode.set(node);
    m_lastNode.set(node);
}

void NodeList::reverse()
{
    std::vector<Node*> nodes;
    getNodes(nodes);
    if (nodes.empty())
        return;
    const bool closed = m_firstNode.getStoredValue() == m_lastNode.getStoredValue() && nodes.size() > 1;
    // All old links are saved before any is written, because each write may change what a later
    // node would report.
    std::vector<Node*> previous(nodes.size()), next(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        previous[i] = nodes[i]->previousNode();
        next[i] = nodes[i]->nextNode();
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        nodes[i]->setPreviousNode(next[i]);
        nodes[i]->setNextNode(previous[i]);
    }
    // A ring keeps its first node and just runs the other way, A B C becoming A C B. An open list
    // must also swap its ends.
    if (closed)
        return;
    Node* oldFirst = m_firstNode.getStoredValue();
    m_firstNode.set(m_lastNode.getStoredValue());
    m_lastNode.set(oldFirst);
}

// --- undoable changes ----------------------------------------------------------------------------

void NodeList::addNodeAfter(Node* node, Node* previous)
{
    Architecture* architecture = getArchitecture();
    if (!node || !architecture)
        return;
    // The wall behind previous spans the gap that the new node fills, so it is detached from its
    // control points before the insertion.
    if (previous)
        if (Wall* wall = previous->getNextWall())
            wall->setControlPoints(nullptr, nullptr);
    // A default Id stands for no previous node.
    architecture->pushCommand(new AddNodeAfterCommand(m_id, node->getId(), previous ? previous->getId() : Id(), m_storey));
}

// In a ring the last node is also the first, so the new node goes directly behind the first one.
void NodeList::appendNode(Node* node)
{
    addNodeAfter(node, m_lastNode.get());
}

void NodeList::removeNode(Node* node)
{
    if (node && getArchitecture())
        getArchitecture()->pushCommand(new RemoveNodeCommand(m_id, node->getId(), m_storey));
}

void NodeList::openAfter(Node* node)
{
    if (!node || !getArchitecture())
        return;
    // The room of a contour is destroyed here with its own undo step. Left to
    // openAfterWithoutCommand, it would vanish without a command to bring it back.
    if (Room* room = m_room.get())
        if (room->contour() == this)
            m_storey->destroyRoom(room);
    getArchitecture()->pushCommand(new OpenAfterNodeListCommand(m_id, node->getId(), m_storey));
}

void NodeList::close()
{
    if (getArchitecture())
        getArchitecture()->pushCommand(new CloseNodeListCommand(m_id, m_storey));
}

// --- polygons ------------------------------------------------------------------------------------

math::Polygon2f NodeList::unorderedPolygonBinding()
{
    math::Polygon2f out;
    if (!m_closed.get() || !m_firstNode.get())
        return out;
    out.reserve(m_nodeCount.get());
    walk([&](Node* node) { out.push_back(node->position()); });
    const float area = out.getSignedArea();
    if (area >= -kFlatArea && area <= kFlatArea)
        out.clear();
    return out;
}

// The same outline, turned where needed so that its signed area is positive. Code that needs the
// chain's own direction must use the unordered polygon.
math::Polygon2f NodeList::polygonBinding()
{
    math::Polygon2f out = m_unorderedPolygon.get();
    if (out.getSignedArea() < -kAreaEpsilon)
        std::reverse(out.begin(), out.end());
    return out;
}

// Appends the ring of outer or inner wall faces to out. The raw edges are collected in out itself,
// past start, then replaced by the joined ring, so points already there are kept.
void NodeList::facePolygon(math::Polygon2f& out, bool external) const
{
    if (!m_closed.get() || !m_firstNode.get())
        return;
    const bool clockwise = unorderedPolygon().getSignedArea() < -kAreaEpsilon;
    const std::size_t start = out.size();
    out.reserve(start + 2 * m_nodeCount.get());
    walk([&](Node* node) {
        // end tells which end of the wall sits at this node, 0 being its start. A node without a
        // wall adds no edge, and the edges on either side of the gap are joined directly.
        int end = 0;
        Wall* wall = node->getNextWall(&end);
        if (!wall)
            return;
        math::Vector2f a, b;
        if (wall->isVisible()) {
            // Outer faces: left of a clockwise run from the wall's start, right otherwise.
            const bool left = (end == 0) == clockwise;
            wall->faceEdge(left != external ? Wall::RightSide : Wall::LeftSide, a, b);
        } else {
            // A hidden wall has no faces to follow, so both polygons use its plain segment.
            const math::Segment2f segment = wall->segment();
            a = segment.start;
            b = segment.end;
        }
        // Turns each edge to run with the chain, because joinFaceEdges pairs neighbouring edges in
        // that order.
        if (end == 0) {
            out.push_back(a);
            out.push_back(b);
        } else {
            out.push_back(b);
            out.push_back(a);
        }
    });
    math::Polygon2f ring = joinFaceEdges(out, start);
    // Joining can put two corners on the same spot. These go first, then the ring is dropped if
    // flat or turned to positive area, as with the node polygons.
    math::removeConsecutiveDuplicates(ring);
    const float area = ring.getSignedArea();
    if (area >= -kFlatArea && area <= kFlatArea)
        ring.clear();
    else if (area < -kAreaEpsilon)
        std::reverse(ring.begin(), ring.end());
    out.resize(start);
    out.insert(out.end(), ring.begin(), ring.end());
}

math::Polygon2f NodeList::externalPolygonBinding()
{
    math::Polygon2f out;
    facePolygon(out, true);
    return out;
}

// The inner counterpart of externalPolygonBinding, appended to out instead of returned.
void NodeList::computeSidePolygon(math::Polygon2f& out) const
{
    facePolygon(out, false);
}

// --- box and neighbours --------------------------------------------------------------------------

math::AABB3f NodeList::computeAABB() const
{
    math::AABB3f box;
    Node* first = m_firstNode.get();
    // Without at least one segment the box stays as constructed; rtreeIntersectedNodeListsBinding
    // checks isValid before it searches.
    if (!first || !first->nextNode())
        return box;
    // All corners get the storey's altitude, so the box is flat in z.
    const float z = m_storey ? m_storey->getAltitude() : 0.0f;
    math::Polygon2f outline;
    outline.reserve(6);
    walk([&](Node* node) {
        if (!node->nextNode())
            return;
        node->computeSegmentOutline(outline);
        // Four points of the segment outline go into the box, and index 5 requires the outline to
        // have at least six.
        for (int i : {1, 2, 4, 5})
            box.extend({outline[i].x, outline[i].y, z});
    });
    return box;
}

void NodeList::onAABBChanged()
{
    // The storey's index is brought up to date before the base class reacts to the new box.
    if (m_storey)
        m_storey->updateNodeListIndex(this);
    Element::onAABBChanged();
}

void NodeList::onAABBDirtyChanged()
{
    // A destroyed list must not report itself to the storey again.
    if (m_storey && !m_destroyed.getStoredValue())
        m_storey->onNodeListDirty(this);
}

std::vector<NodeList*> NodeList::rtreeIntersectedNodeListsBinding()
{
    std::vector<NodeList*> out;
    const math::AABB3f& box = getAABB();
    if (!m_storey || !box.isValid())
        return out;
    // Only x and y are searched. The result may contain this list itself, which the bindings built
    // on it skip.
    m_storey->findNodeListsInBox(math::AABB2f({box.minimum.x, box.minimum.y}, {box.maximum.x, box.maximum.y}), out);
    return out;
}

// Finds the innermost closed list around this one. Every segment must pass one of the two tests
// against the other ring, and at least one must pass the reversed test. The box search narrows the
// lists to be tested.
NodeListConstraint NodeList::constraintBinding()
{
    std::vector<NodeList*> candidates;
    Node* first = m_firstNode.get();
    if (first && first->nextNode()) {
        for (NodeList* other : m_rtreeIntersectedNodeLists.get()) {
            if (other == this || !other->isClosed() || other->polygon().empty())
                continue;
            const math::Polygon2f& ring = other->polygon();
            bool inside = true;
            bool reversedOnce = false;
            walk([&](Node* node) {
                Node* next = node->nextNode();
                // The last node of an open list starts no segment. After a failure the remaining
                // visits return at once, since the walk itself cannot be stopped.
                if (!next || !inside)
                    return;
                const math::Segment2f segment(node->position(), next->position());
                if (math::isSegmentWithinReversed(ring, segment))
                    reversedOnce = true;
                else if (!math::isSegmentWithin(ring, segment))
                    inside = false;
            });
            if (inside && reversedOnce)
                candidates.push_back(other);
        }
    }
    // Drop the outer lists: a candidate whose own parent is not a candidate contains the rest.
    // Each round removes one, so the loop ends.
    while (candidates.size() > 1) {
        // If this list lies in B and B lies in A, both are candidates. A has no parent among them
        // and is removed, which leaves B as the parent. Asking c for its constraint may evaluate
        // the same binding on that list.
        auto outer = std::find_if(candidates.begin(), candidates.end(), [&](NodeList* c) {
            NodeList* parent = c->constraint().parent;
            return std::find(candidates.begin(), candidates.end(), parent) == candidates.end();
        });
        // If every candidate names another candidate as parent, there is no outermost one. More
        // than one then remains and the result has no parent.
        if (outer == candidates.end())
            break;
        candidates.erase(outer);
    }
    NodeListConstraint result;
    if (candidates.size() == 1)
        result.parent = candidates.front();
    return result;
}

// The reverse of constraint(): since a parent is the innermost enclosing list, this gives direct
// children only.
std::vector<NodeList*> NodeList::constrainedNodeListsBinding()
{
    std::vector<NodeList*> out;
    for (NodeList* other : m_rtreeIntersectedNodeLists.get())
        if (other != this && other->constraint().parent == this)
            out.push_back(other);
    return out;
}

// --- text forms ----------------------------------------------------------------------------------

std::string NodeList::toGeometryScript() const
{
    std::vector<Node*> nodes;
    getNodes(nodes);
    char buffer[96];
    // Returns a string because the buffer is shared and the next call overwrites it. snprintf cuts
    // text that is too long instead of writing past the end.
    auto point = [&](const Node* node) {
        std::snprintf(buffer, sizeof buffer, "Point[{%f,%f}]", node->position().x, node->position().y);
        return std::string(buffer);
    };
    if (nodes.empty())
        return "{}";
    if (nodes.size() == 1)
        return point(nodes[0]);
    std::string out;
    if (m_closed.get()) {
        out = "Polygon[";
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            std::snprintf(buffer, sizeof buffer, "(%f,%f)", nodes[i]->position().x, nodes[i]->position().y);
            out += (i ? "," : "") + std::string(buffer);
        }
        return out + "]";
    }
    out = "{";
    // Three nodes give two segments, and the comma goes behind each but the last. The bound i + 1
    // < size also avoids subtracting from an unsigned size.
    for (std::size_t i = 0; i + 1 < nodes.size(); ++i)
        out += "Segment[" + point(nodes[i]) + "," + point(nodes[i + 1]) + (i + 2 < nodes.size() ? "]," : "]");
    return out + "}";
}

std::string NodeList::toNodeIdString() const
{
    std::vector<Node*> nodes;
    getNodes(nodes);
    if (nodes.empty())
        return "{}";
    if (nodes.size() == 1)
        return "Node" + std::to_string(nodes[0]->getId().value());
    // Unlike the geometry script, this writes Polygon for open lists too, so nodes 3 and 5 give
    // "Polygon[Node3,Node5]".
    std::string out = "Polygon[";
    for (std::size_t i = 0; i < nodes.size(); ++i)
        out += (i ? ",Node" : "Node") + std::to_string(nodes[i]->getId().value());
    return out + "]";
}

// --- save and load -------------------------------------------------------------------------------

void NodeList::saveToProto(proto::arch::NodeList* message) const
{
    Element::saveToProto(message->mutable_super());
    // The order of the ids is the only record of the links; loading rebuilds the chain by
    // appending them in turn.
    walk([&](Node* node) { node->getId().save(message->add_node_ids()); });
    message->set_closed(m_closed.getStoredValue());
}

void NodeList::loadFromProto(const proto::arch::NodeList& message)
{
    Element::loadFromProto(message.super());
    // Set after the base class has loaded, so the type is right whatever the message held.
    m_type = static_cast<std::int32_t>(ElementType::NodeList);
    // A node in two lists (or twice in one) would tie the chains into a knot: the first claim
    // keeps it. One warning per list, however many entries repeat.
    int missing = 0, claimed = 0;
    auto append = [&](std::uint32_t value) {
        // The storey must already hold its nodes when a list is loaded, or each entry counts as
        // missing.
        Node* node = m_storey ? m_storey->getNode(Id(value)) : nullptr;
        if (!node) {
            ++missing;
            return;
        }
        if (node->nodeList()) {
            ++claimed;
            return;
        }
        appendNodeWithoutCommand(node);
    };
    // The older plain numbers come first, then the Id messages. An id present in both is linked
    // once and counted as claimed the second time.
    for (std::uint32_t value : message.deprecated_node_ids())
        append(value);
    for (const proto::arch::Id& id : message.node_ids())
        append(id.value());
    if (missing || claimed)
        LOG_WARNING("Node list %u: %d node entries name no node, %d a node already listed; skipped", m_id.value(),
                    missing, claimed);
    // Closing waits until all nodes are in, since appending to a ring would put them behind its
    // first node. One node cannot form a ring.
    if (message.closed() && !m_closed.getStoredValue() && m_nodeCount.getStoredValue() > 1)
        closeWithoutCommand();
}

// --- merging and repair ---------------------------------------------------------------------------

bool NodeList::collapseCoincidentNodes(std::vector<ControlPoint*>& removedPoints)
{
    Node* first = firstNode();
    if (first && first->nextNode()) {
        Node* r = first;
        // Nodes disappear during the walk, so the bound is a generous multiple of the starting
        // count rather than an exact one.
        std::size_t guard = 4 * nodeCount() + 4;
        while (r && guard-- > 0) {
            Node* p2 = r->nextNode();
            if (!p2 || p2 == r)
                break;
            if (r->controlPoint() == p2->controlPoint()) {
                r->anchor(1)->copyFrom(*p2->anchor(0));
                // Objects must move to r before p2 is destroyed, or their constraint would name a
                // dead node.
                retargetObjects(p2, r, false);
                if (m_storey)
                    m_storey->destroyNode(p2);
                // A ring of two nodes runs the same segment there and back. Objects on the way
                // back are moved to the way out, mirrored, and the ring is opened into one
                // segment.
                if (nodeCount() == 2 && isClosed()) {
                    Node* head = firstNode();
                    Node* before = head ? head->previousNode() : nullptr;
                    if (before && before->nextNode()) {
                        retargetObjects(before, head, true);
                        openAfter(before);
                    }
                }
                if (!r->nextNode())
                    break;
                // Stays at r, because the new follower may share the point as well, as in a run of
                // three coincident nodes.
                continue;
            }
            r = p2;
            if (r == firstNode())
                break;
        }
    }
    if (nodeCount() > 1)
        return false;
    // No segment is left to hold objects, so those attached to one fall back to a floor
    // constraint. The copy keeps the loop valid while constraints change.
    const std::vector<Object*> objects = getObjects();
    for (Object* object : objects)
        if (object->getConstraint().previousNode)
            object->setConstraint(object->computeFloorConstraint());
    if (nodeCount() == 1 && firstNode()) {
        Node* last = firstNode();
        ControlPoint* point = last->controlPoint();
        if (point) {
            // The point is reported even if other nodes keep it alive. It is destroyed only when
            // this was its single node.
            removedPoints.push_back(point);
            if (point->nodeCount() == 1 && m_storey)
                m_storey->destroyControlPoint(point);
        }
        // Destroying the point may have taken the node out as well, so it is destroyed here only
        // while the storey still finds it.
        if (m_storey && m_storey->getNode(last->getId()) == last)
            m_storey->destroyNode(last);
    }
    if (m_storey)
        m_storey->destroyNodeListRecursive(this);
    return true;
}

void NodeList::retargetObjects(Node* from, Node* to, bool reversed)
{
    const std::vector<Object*> objects = getObjects();
    for (Object* object : objects) {
        ObjectConstraint constraint = object->getConstraint();
        if (constraint.previousNode != from)
            continue;
        constraint.previousNode = to;
        if (reversed) {
            // The offset is from the segment's middle, which stays; its left face is the
            // old right one.
            constraint.positionFromCentre.x = -constraint.positionFromCentre.x;
            // Flips the lowest bit, turning side 0 into 1 and back; an offset of 0.3 becomes -0.3
            // in the same step.
            constraint.nodeAnchorSide ^= 1u;
        }
        object->setConstraint(constraint);
    }
}

// Treats position as the place of the node and handles objects on the segments that start or end
// there. A segment collapses when its ends come closer than 0.01: with the other end at (3,0),
// position (3.005,0) triggers it.
void NodeList::moveObjectsOffCollapsingSegment(Node* node, const math::Vector2f& position)
{
    if (!node)
        return;
    const std::vector<Object*> objects = getObjects();
    for (Object* object : objects) {
        const ObjectConstraint& constraint = object->getConstraint();
        Node* start = constraint.previousNode;
        if (!start)
            continue;
        Node* other = nullptr;
        if (node == start)
            other = start->nextNode();
        else if (node == start->nextNode())
            other = start;
        if (!other || (position - other->position()).length() >= 0.01f)
            continue;
        const int kind = object->constraintKind();
        // Objects of these two kinds are destroyed with the segment, the others move to the floor.
        if ((kind == 2 || kind == 6) && m_storey)
            m_storey->destroyObject(object);
        else
            object->setConstraint(object->computeFloorConstraint());
    }
}

// Moves the nodes behind the given one to a new list with undoable steps: A B C D split after B
// leaves A B here and C D there. Splitting after the last node of an open list returns an empty
// list.
NodeList* NodeList::splitAfter(Node* node)
{
    if (!m_storey || !node || node->nodeList() != this)
        return nullptr;
    ShallowNodeList snapshot;
    NodeList* split = m_storey->createNodeList(snapshot);
    if (!split)
        return nullptr;
    Node* q = node->nextNode();
    while (q && q != node && q->nodeList() == this) {
        // Read before removeNode, which clears the links of q.
        Node* following = q->nextNode();
        const std::vector<Object*> objects = getObjects();
        for (Object* object : objects) {
            ObjectConstraint constraint = object->getConstraint();
            if (constraint.previousNode != q)
                continue;
            // The object keeps its start node and only changes lists, so its place on the segment
            // carries over.
            constraint.nodeList = split;
            object->setConstraint(constraint);
        }
        removeNode(q);
        split->addNodeAfter(q, split->lastNode());
        if (following == firstNode())
            break;
        q = following;
    }
    return split;
}

// Calls visit for pairs of a node and a segment that meet but do not yet share a control point.
// The first pass takes this list's nodes against listed segments and passes true, the second takes
// listed nodes against this list's segments and passes false.
template <typename Visit>
void NodeList::visitCrossings(const std::set<NodeList*>& lists, Visit visit)
{
    if (!m_storey)
        return;
    // The null test here also protects apart, which reads the node and is called only after it.
    auto listed = [&lists](const Node* node) { return node && lists.count(node->nodeList()) > 0; };
    // Neither end of the segment from `start` sits on `node`'s control point.
    auto apart = [](const Node* node, const Node* start) {
        const ControlPoint* point = node->controlPoint();
        return start->controlPoint() != point && (!start->nextNode() || start->nextNode()->controlPoint() != point);
    };
    std::vector<Node*> own;
    // A fixed copy, so nodes inserted by the visits do not extend the first pass.
    getNodes(own);
    for (Node* node : own) {
        std::vector<Node*> starts;
        m_storey->findNodesAt(node->position(), starts);
        for (Node* start : starts)
            if (listed(start) && apart(node, start))
                visit(node, start, true);
    }
    // A live walk: a node inserted into this list is visited too. Every insertion needs a
    // control point this list has no node at yet, so the walk ends.
    Node* first = firstNode();
    std::size_t steps = 0;
    // nodeCount() is read anew each round, so the step limit grows with the nodes inserted on the
    // way.
    for (Node* start = first; start && start->nextNode() && steps < nodeCount(); ++steps) {
        math::Polygon2f outline;
        start->computeSegmentOutline(outline);
        std::vector<ControlPoint*> points;
        m_storey->findControlPointsIn(outline, points);
        for (ControlPoint* point : points) {
            std::vector<Node*> nodes;
            point->appendNodesTo(nodes);
            for (Node* node : nodes)
                if (listed(node) && apart(node, start))
                    visit(node, start, false);
        }
        start = start->nextNode();
        if (start == first)
            break;
    }
}

void NodeList::attachCrossingNodes(const std::set<NodeList*>& lists)
{
    visitCrossings(lists, [](Node* node, Node* start, bool move) { node->attachToSegment(start, move); });
}

// Uses the same search as attachCrossingNodes, but passes each pair on with out instead of
// attaching the node.
void NodeList::collectAttachCandidates(const std::set<NodeList*>& lists, std::vector<MergeCandidate>& out)
{
    visitCrossings(lists, [&out](Node* node, Node* start, bool move) { node->collectAttachCandidate(start, move, out); });
}

} // namespace arch
