/*
 * Keeps one vertex of a node list consistent with its neighbours, its control point and the
 * storey's index. Undoable edits compare against the current value and push a command with the old
 * and new values; the setter named in it stores the value, and for a position also tells the node
 * list, then the control point. The segment outline is derived from both end positions and four
 * face thicknesses, and a changed outline re-files the node in the storey. Walls are found by
 * walking the anchor links and matching control points. Attaching to another segment builds on all
 * of this: test the outline, move the control point if asked, insert a node, then reassign the
 * objects.
 */
#include "Architecture/Node.h"
#include "Architecture/Object.h"

#include <cmath>

#include "Architecture/Architecture.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/NodeList.h"
#include "Architecture/ProtoMath.h"
#include "Architecture/SetPropertyCommand.h"
#include "Architecture/Shallow.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Architecture/architecture.pb.h"
#include "Platform/Logger.h"

namespace arch {

namespace {


// The outline binding fills this one buffer and returns a copy, so an evaluation allocates
// only the property's value.
math::Polygon2f& outlineScratch()
{
    // One buffer serves all nodes, so outlines must be evaluated by one thread at a time.
    static math::Polygon2f buffer(6);
    return buffer;
}

} // namespace

Node::Node(Storey* storey, Id id, const math::Vector2f& position) : Element(storey, id), m_position(this, position)
{
    setKind(ElementType::Node);
    // The node owns both anchors through raw pointers and deletes them in its destructor. Index 0
    // must stay the previous side and 1 the next, since neighbour() and the outline address them
    // by number.
    m_anchors[0] = new NodeAnchor(this, ENodeAnchorPrevious);
    m_anchors[1] = new NodeAnchor(this, ENodeAnchorNext);
    outlineScratch().resize(6);
}

Node::~Node()
{
    // The outline must not report itself dirty while its sources go away.
    m_destroyed.set(true);
    // The anchors go while the outline property still exists, because members are destroyed only
    // after this body; the flag has to be set before this point.
    delete m_anchors[0];
    delete m_anchors[1];
}

void Node::setPositionWithoutCommand(const math::Vector2f& position)
{
    // The comparison is exact. As the new value is stored before anyone is told, a notified object
    // that sets the same position again ends here instead of starting another round.
    if (m_position.getStoredValue() == position)
        return;
    m_position.set(position);
    if (NodeList* list = m_nodeList.getStoredValue())
        list->notifyNodePositionChanged(this, position);
    if (ControlPoint* point = m_controlPoint.getStoredValue())
        point->onNodePositionChanged(this);
    const std::vector<NodeListener*> copy = m_nodeListeners;
    for (NodeListener* listener : copy)
        listener->onPositionChanged(this, position);
}

void Node::setPosition(const math::Vector2f& position)
{
    const math::Vector2f current = m_position.get();
    if (current == position)
        return;
    // Must run before the command is pushed: the list is given the target position while this node
    // still reports the old one.
    if (NodeList* list = m_nodeList.getStoredValue())
        list->moveObjectsOffCollapsingSegment(this, position);
    pushSetProperty(getArchitecture(), m_id, &Node::setPositionWithoutCommand, current, position);
}

void Node::setFlags(std::int32_t flags)
{
    const std::int32_t current = m_flags.get();
    if (current == flags)
        return;
    pushSetProperty(getArchitecture(), m_id, &Node::setFlagsWithoutCommand, current, flags);
}

Node* Node::neighbour(int anchorIndex) const
{
    NodeAnchor* linked = anchor(anchorIndex)->linkedAnchor();
    return linked ? linked->node() : nullptr;
}

// Changes this node's side of the link only. The control point and listeners are told before the
// change, while the old neighbour can still be read, and again once the new link is in place.
void Node::setAnchorTarget(int anchorIndex, Node* other)
{
    ControlPoint* point = m_controlPoint.getStoredValue();
    if (point)
        point->onNodeAnchorAboutToChange(this);
    for (NodeListener* listener : m_nodeListeners)
        listener->onAnchorAboutToChange(this, anchorIndex, other);
    // The index wraps in anchor(): linking anchor 0 takes the other node's anchor 1, and linking
    // anchor 1 asks for 2, which is masked to 0.
    anchor(anchorIndex)->setLinkedAnchor(other ? other->anchor(anchorIndex + 1) : nullptr);
    if (point)
        point->onNodeAnchorChanged(this, anchorIndex, other);
    for (NodeListener* listener : m_nodeListeners)
        listener->onAnchorChanged(this, anchorIndex, other);
}

// The end of an open chain counts as a corner. Otherwise the directions in and out are compared: a
// straight run gives a dot product of 1, a right angle 0, and the 0.999 threshold lets a bend of
// roughly 2.5 degrees pass as straight. A neighbour at the same position yields a zero direction,
// hence 0 and a corner.
bool Node::isCorner() const
{
    const Node* previous = previousNode();
    const Node* next = nextNode();
    if (!previous || !next)
        return true;
    const math::Vector2f here = position();
    const math::Vector2f d1 = (here - previous->position()).normalizedOrZero();
    const math::Vector2f d2 = (next->position() - here).normalizedOrZero();
    return d1.dot(d2) < 0.999f;
}

// Searches the walls at the first node's control point for one that also touches the second's. The
// end index tells which end of the wall lies at the first node, and is left untouched when no wall
// is found.
Wall* Node::wallFrom(const Node* from, const Node* to, int* endIndex) const
{
    ControlPoint* here = from->controlPoint();
    if (!here)
        return nullptr;
    ControlPoint* there = to->controlPoint();
    for (Wall* wall : here->walls()) {
        if (wall->hasControlPoint(there)) {
            if (endIndex)
                *endIndex = wall->controlPoint(0) == here ? 0 : 1;
            return wall;
        }
    }
    return nullptr;
}

Wall* Node::getNextWall(int* endIndex) const
{
    const Node* next = nextNode();
    if (!next)
        return nullptr;
    if (next->controlPoint() != controlPoint())
        return wallFrom(this, next, endIndex);
    // A zero-length segment: the wall starts further on. The walk is bounded by the chain.
    const Node* current = next;
    // With A and B on control point P and C on Q, a call on A steps over B and returns the wall
    // from P to Q. The limit stops a walk that never comes back to this node; without a list it is
    // 0, so no walk is made.
    const std::size_t limit = nodeList() ? nodeList()->nodeCount() + 1 : 0;
    for (std::size_t steps = 0; current != this && steps < limit; ++steps) {
        const Node* after = current->nextNode();
        if (!after)
            return nullptr;
        if (after->controlPoint() != current->controlPoint())
            return wallFrom(current, after, endIndex);
        current = after;
    }
    return nullptr;
}

Wall* Node::getPrevWall(int* endIndex) const
{
    const Node* current = this;
    // Without a list the limit is 1, so just the direct predecessor is examined.
    const std::size_t limit = nodeList() ? nodeList()->nodeCount() + 1 : 1;
    for (std::size_t steps = 0; steps < limit; ++steps) {
        const Node* previous = current->previousNode();
        if (!previous)
            return nullptr;
        // In a closed chain of two nodes the same neighbour lies both ways, so no separate
        // previous wall can be told apart.
        if (previous == current->nextNode()) {
            LOG_INFO("Node::getPrevWall -> PrevNode and nextNode should not be equal");
            return nullptr;
        }
        if (previous->controlPoint() == current->controlPoint()) {
            current = previous;
            if (current == this)
                return nullptr;
            continue;
        }
        return wallFrom(current, previous, endIndex);
    }
    return nullptr;
}

void Node::computeSegmentOutline(math::Polygon2f& out) const
{
    const Node* next = nextNode();
    const math::Vector2f a = position();
    math::Vector2f b = next->position();
    // Ends closer than about 0.001 give no usable direction, so a short diagonal replaces the
    // segment and the outline keeps some extent.
    if ((b - a).squaredLength() < 1.0000001e-6f)
        b = a + math::Vector2f(0.001f, 0.001f);
    const math::Vector2f u = (b - a).normalizedOrZero();
    // For u = (1, 0) this is (0, -1). A segment from (0, 0) to (4, 0) with right faces of 0.1 and
    // left faces of 0.2 gives (0, 0), (0, -0.1), (4, -0.1), (4, 0), (4, 0.2), (0, 0.2).
    const math::Vector2f n(u.y, -u.x);
    const float t1 = anchorSide(1, 1)->thickness();
    const float t2 = next->anchorSide(0, 1)->thickness();
    const float t3 = next->anchorSide(0, 0)->thickness();
    const float t4 = anchorSide(1, 0)->thickness();
    out.resize(6);
    out[0] = a;
    out[1] = a + n * t1;
    out[2] = b + n * t2;
    out[3] = b;
    out[4] = b - n * t3;
    out[5] = a - n * t4;
}

math::Polygon2f Node::virtualGeometryToNextNodeBinding()
{
    if (!nextNode())
        return math::Polygon2f();
    math::Polygon2f& scratch = outlineScratch();
    computeSegmentOutline(scratch);
    return scratch;
}

void Node::onVirtualGeometryToNextNodeChanged()
{
    // The storey needs the outline the node was filed under as well as the new one, so
    // m_indexedGeometry may be overwritten only after this call.
    if (m_storey)
        m_storey->refileNode(this, m_indexedGeometry, m_virtualGeometryToNextNode.getStoredValue());
    m_indexedGeometry = m_virtualGeometryToNextNode.getStoredValue();
}

void Node::onVirtualGeometryToNextNodeDirtyChanged()
{
    // Nothing is recomputed here; the next read of the property, for instance through
    // refreshIndexedGeometry(), does that.
    if (m_storey && !m_destroyed.getStoredValue())
        m_storey->onNodeGeometryDirty(this);
}

void Node::notifySideThicknessChanged(NodeAnchor* anchor, NodeAnchorSide* side, float thickness)
{
    if (NodeList* list = m_nodeList.getStoredValue())
        list->onNodeSideThicknessChanged();
    if (ControlPoint* point = m_controlPoint.getStoredValue()) {
        // All walls at the control point are told, not just the one along this anchor; they get
        // the point so they know which end is meant. The loop runs over a copy, so a callback that
        // alters the point's walls cannot upset it.
        const std::vector<Wall*> walls = point->walls();
        const int code = side->sideIndex() == ENodeAnchorSideLeft ? Wall::LeftSide : Wall::RightSide;
        for (Wall* wall : walls)
            wall->onSideThicknessChanged(point, code, thickness);
    }
    for (NodeListener* listener : m_nodeListeners)
        listener->onSideThicknessChanged(this, anchor, side, thickness);
}

void Node::notifySideHeightChanged(NodeAnchor* anchor, NodeAnchorSide* side, float height)
{
    for (NodeListener* listener : m_nodeListeners)
        listener->onSideHeightChanged(this, anchor, side, height);
}

void Node::notifySideVisibleChanged(NodeAnchor* anchor, NodeAnchorSide* side, bool visible)
{
    for (NodeListener* listener : m_nodeListeners)
        listener->onSideVisibleChanged(this, anchor, side, visible);
}

// Writes the properties directly, so the list and control point are not notified of the position.
// The snapshot's control point id is not applied here either; linking is up to the caller.
void Node::assign(const ShallowNode& snapshot)
{
    m_flags.set(snapshot.flags);
    m_anchors[0]->setAll(snapshot.previousAnchorSides[0], snapshot.previousAnchorSides[1]);
    m_anchors[1]->setAll(snapshot.nextAnchorSides[0], snapshot.nextAnchorSides[1]);
    m_position.set(snapshot.position);
}

void Node::saveToProto(proto::arch::Node* message) const
{
    Element::saveToProto(message->mutable_super());
    toProto(m_position.getStoredValue(), message->mutable_position());
    m_anchors[0]->save(message->mutable_prev_anchor());
    m_anchors[1]->save(message->mutable_next_anchor());
    message->set_flags(m_flags.getStoredValue());
}

void Node::loadFromProto(const proto::arch::Node& message)
{
    Element::loadFromProto(message.super());
    // Set after the base class has loaded, so the type is Node whatever the message held.
    m_type = static_cast<std::int32_t>(ElementType::Node);
    m_anchors[0]->load(message.prev_anchor());
    m_anchors[1]->load(message.next_anchor());
    // Goes through the setter, unlike the flags, so a list or control point already linked hears
    // of the loaded position.
    setPositionWithoutCommand(finiteOr(fromProto(message.position()), "node position", m_id));
    m_flags.set(message.flags());
}

// Needs the node already linked between both neighbours, while the objects still refer to the
// previous one. Offsets are measured from a segment's centre, so they change when the segment is
// split even though the object stays put.
void Node::redistributeObjectsAfterInsert()
{
    Node* q = previousNode();
    Node* n = nextNode();
    NodeList* list = nodeList();
    if (!q || !n || !list)
        return;
    const float length = (n->position() - q->position()).length();
    const float toHere = (position() - q->position()).length();
    const std::vector<Object*> objects = list->getObjects();
    for (Object* object : objects) {
        ObjectConstraint constraint = object->getConstraint();
        if (constraint.previousNode != q)
            continue;
        const float c = constraint.positionFromCentre.x;
        // Take a segment of length 10 split at 4. An object at 7 has c = 2; 5 + 2 exceeds 4, so it
        // moves to the second half with 2 - (10 - 6) / 2 = 0, the centre of 4 to 10. One at 1 has
        // c = -4 and stays in the first half with -4 + (10 - 4) / 2 = -1. An object exactly at the
        // split stays in the first half.
        if (length / 2.0f + c > toHere) {
            constraint.previousNode = this;
            constraint.positionFromCentre.x = c - (length - (n->position() - position()).length()) / 2.0f;
        } else {
            constraint.positionFromCentre.x = c + (length - toHere) / 2.0f;
        }
        object->setConstraint(constraint);
    }
}

namespace {

// How far a point may lie outside a segment, or off its perpendicular foot, and still count.
constexpr float kAttachTolerance = 0.001f;

int idOf(const Element* element)
{
    return element ? static_cast<int>(element->getId().value()) : -1;
}

} // namespace

bool intersectSegmentWithLine(const math::Vector2f& a, const math::Vector2f& b, const math::Vector2f& point,
                              const math::Vector2f& direction, float tolerance, math::Vector2f* out)
{
    const math::Vector2f e = b - a;
    // The cross product of segment and direction: near zero means parallel, or a segment without
    // length.
    const float den = e.y * direction.x - e.x * direction.y;
    if (std::fabs(den) <= tolerance)
        return false;
    // The fraction of the way from a to b. For a = (0, 0), b = (4, 0), point (1, 3) and direction
    // (0, 1), den is -4 and t is -1 / -4 = 0.25, so the lines meet at (1, 0). The negated range
    // test below also rejects a t that is not a number.
    const float t = ((point.x - a.x) * -direction.y - (point.y - a.y) * -direction.x) / den;
    if (!(t > -tolerance && t < 1.0f + tolerance))
        return false;
    if (out)
        *out = a + e * t;
    return true;
}

// Tests against the outline with its face thicknesses, so a node anywhere within the wall's width
// counts, not just one on the centre line.
bool Node::liesOnSegmentFrom(const Node* start) const
{
    if (!start || !start->nextNode())
        return false;
    math::Polygon2f outline;
    start->computeSegmentOutline(outline);
    return outline.contains(position(), kAttachTolerance);
}

bool Node::footOnSegmentFrom(const Node* start, math::Vector2f& foot) const
{
    if (!liesOnSegmentFrom(start))
        return false;
    const math::Vector2f a = start->position();
    const math::Vector2f b = start->nextNode()->position();
    const math::Vector2f along = b - a;
    const math::Vector2f u = along.normalizedOrZero();
    // With a unit perpendicular the denominator has the size of the segment's length, so a segment
    // no longer than the tolerance has no foot and fails here.
    return intersectSegmentWithLine(a, b, position(), math::Vector2f(-u.y, u.x), kAttachTolerance, &foot);
}

void Node::attachToSegment(Node* start, bool moveControlPoint)
{
    ControlPoint* point = controlPoint();
    NodeList* list = start ? start->nodeList() : nullptr;
    if (!point || !list || !m_storey || !liesOnSegmentFrom(start))
        return;
    // Fetched before the insertion, which changes what follows start.
    Node* next = start->nextNode();
    Architecture* architecture = getArchitecture();
    if (moveControlPoint) {
        if (architecture)
            architecture->debugLog("attach control point %d on nodeList %d", idOf(point), idOf(list));
        math::Vector2f foot;
        if (!footOnSegmentFrom(start, foot))
            return;
        point->moveNodes(foot);
    } else if (architecture) {
        architecture->debugLog("attach nodeList %d on control point %d", idOf(list), idOf(point));
    }
    // Checked after the move, at the final position. When a node is already there nothing is
    // inserted, but the moved control point stays where it went.
    if (list->findNodeNear(position(), kAttachTolerance))
        return;
    // Each half keeps at the new node the faces it already has at its other end.
    ShallowNode snapshot;
    snapshot.position = position();
    for (int side = 0; side < 2; ++side) {
        snapshot.previousAnchorSides[side] = start->anchorSide(1, side)->snapshot();
        snapshot.nextAnchorSides[side] = next->anchorSide(0, side)->snapshot();
    }
    // Sharing this node's control point is what joins the two lists.
    snapshot.controlPointId = point->getId();
    Node* inserted = m_storey->createNode(snapshot);
    if (!inserted)
        return;
    // Linking comes first: redistributeObjectsAfterInsert() returns without effect unless the new
    // node has a list and both neighbours.
    list->addNodeAfter(inserted, start);
    inserted->redistributeObjectsAfterInsert();
}

void Node::collectAttachCandidate(Node* start, bool moveControlPoint, std::vector<MergeCandidate>& out) const
{
    math::Vector2f foot;
    if (!controlPoint() || !footOnSegmentFrom(start, foot))
        return;
    const math::Vector2f here = controlPoint()->position();
    MergeCandidate candidate;
    candidate.kind = 0;
    candidate.firstNode = const_cast<Node*>(this);
    candidate.secondNode = start;
    // The sign follows what would move. With the control point at (1, 3) and the foot at (1, 0),
    // moving the point gives (0, -3), while bringing the segment to it gives (0, 3).
    candidate.displacement = moveControlPoint ? foot - here : here - foot;
    out.push_back(candidate);
}

} // namespace arch
