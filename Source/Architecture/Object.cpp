/*
 * Places an object in the plan, either on a wall or in a room, and keeps it there as the model
 * around it changes. updateConstraint derives a constraint from the stored transform, trying
 * walls, a room's floor or both according to the object's kind. transformBinding works the other
 * way: it turns the constraint back into an effective transform, through solveOnWall when a node
 * is named and from the room's centre otherwise. The stored transform then follows the effective
 * one, so the order of reads and writes matters in the setters and in loading. Undoable setters
 * push a pair of values, and the matching "without command" methods apply them.
 */
#include "Architecture/Object.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstring>
#include <vector>

#include "Architecture/Architecture.h"
#include "Architecture/Node.h"
#include "Architecture/NodeAnchor.h"
#include "Architecture/NodeList.h"
#include "Architecture/ProtoMath.h"
#include "Architecture/Room.h"
#include "Architecture/SetPropertyCommand.h"
#include "Architecture/Storey.h"
#include "Architecture/Structure.h"
#include "Architecture/Wall.h"
#include "Architecture/architecture.pb.h"
#include "Math/PolygonPredicates.h"
#include "Platform/Logger.h"

namespace arch {

namespace {

constexpr float InsideTolerance = math::kEpsilon;
const char* const MaterialSuffix = ".material";

// An unset altitude is held as NaN, and NaN never equals itself. With plain == two constraints
// without altitude would always differ, and each comparison that guards a setter would let a
// needless change through.
bool sameFloat(float a, float b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

// --- constraint values ----------------------------------------------------------------------------

bool ObjectConstraint::operator==(const ObjectConstraint& o) const
{
    return nodeList == o.nodeList && previousNode == o.previousNode && positionFromCentre == o.positionFromCentre
        && nodeAnchorSide == o.nodeAnchorSide && sameFloat(altitude, o.altitude);
}

// Holds identifiers in place of pointers, so an undo record stays usable when the list or node it
// names is deleted and made again. A null pointer becomes the default Id.
ShallowObjectConstraint::ShallowObjectConstraint(const ObjectConstraint& constraint)
    : nodeListId(constraint.nodeList ? constraint.nodeList->getId() : Id()),
      previousNodeId(constraint.previousNode ? constraint.previousNode->getId() : Id()),
      positionFromCentre(constraint.positionFromCentre), nodeAnchorSide(constraint.nodeAnchorSide),
      altitude(constraint.altitude), side(constraint.side)
{
}

bool ShallowObjectConstraint::operator==(const ShallowObjectConstraint& o) const
{
    return nodeListId == o.nodeListId && previousNodeId == o.previousNodeId
        && positionFromCentre == o.positionFromCentre && nodeAnchorSide == o.nodeAnchorSide
        && sameFloat(altitude, o.altitude);
}

// An unset altitude is left out of the message rather than written as NaN; loading turns the
// absent field back into NaN, so the unset state survives a round trip.
void ShallowObjectConstraint::saveToProto(proto::arch::ObjectConstraint* message) const
{
    toProto(positionFromCentre, message->mutable_position_from_center());
    message->set_node_anchor_side(nodeAnchorSide);
    // Attached to nothing reads as the invalid identifier, written as such.
    message->mutable_nodelist_id()->set_value(nodeListId.value());
    message->mutable_prev_node_id()->set_value(previousNodeId.value());
    if (!std::isnan(altitude))
        message->set_altitude(altitude);
    message->set_side(side ? 1u : 0u);
}

// The deprecated identifier fields win over the current ones when a record has both, and a record
// with neither yields a default Id. The owner only names the object in the loaders' reports on
// damaged values.
void ShallowObjectConstraint::loadFromProto(const proto::arch::ObjectConstraint& message, Id owner)
{
    nodeListId = message.has_deprecated_nodelist_id() ? Id(message.deprecated_nodelist_id())
                 : message.has_nodelist_id()          ? Id(message.nodelist_id().value())
                                                      : Id();
    previousNodeId = message.has_deprecated_prev_node_id() ? Id(message.deprecated_prev_node_id())
                     : message.has_prev_node_id()          ? Id(message.prev_node_id().value())
                                                           : Id();
    positionFromCentre = finiteOr(fromProto(message.position_from_center()), "constraint offset", owner);
    nodeAnchorSide = message.node_anchor_side();
    // A damaged altitude is left unset: the object keeps the height it is stored at.
    const float unset = std::numeric_limits<float>::quiet_NaN();
    altitude = message.has_altitude() ? loadedOr(message.altitude(), kLoadedCoordinate, unset, "constraint altitude", owner)
                                      : unset;
}

// --- construction ----------------------------------------------------------------------------------

Object::Object(const math::Transform3f& transform, const math::AABB3f& bounds, int constraintKind, Storey* storey,
               Id id, const std::string& typeName)
    : Element(storey, id), m_storedTransform(this, unplacedTransform()), m_bounds(bounds),
      m_constraintKind(constraintKind), m_typeName(typeName)
{
    // The transform is in place before the storey receives the object, so whatever addObject reads
    // of it already has its position.
    applyTransform(transform);
    setKind(ElementType::Object);
    if (m_storey) {
        m_storey->getArchitectureForChange();
        m_storey->addObject(this);
    }
}

// Starts unplaced and, unlike the other constructor, does not add itself to the storey here.
// loadFromProto fills in transform, constraint and materials later.
Object::Object(Storey* storey) : Element(storey, Id()), m_storedTransform(this, unplacedTransform())
{
    setKind(ElementType::Object);
}

Object::~Object()
{
    // The storey detaches it first; a list still holding it must not keep the address.
    if (NodeList* list = m_constraint.getStoredValue().nodeList)
        list->removeObject(this);
}

// Uses the effective transform, so asking for the box also solves the constraint: an object on a
// wall gets a box where the wall puts it.
math::AABB3f Object::computeAABB() const
{
    return m_bounds.transformedByTransform3(getTransform());
}

void Object::onAABBChanged()
{
    // The index takes the value already computed; asking for the box through its getter here would
    // re-enter the property whose change is being reported.
    if (m_storey)
        m_storey->objectIndex().update(this, m_aabb.getStoredValue());
    Element::onAABBChanged();
}

void Object::onAABBDirtyChanged()
{
    if (m_storey)
        m_storey->objectIndex().markDirty(this);
}

// --- transform -----------------------------------------------------------------------------------

namespace {

// Boxes that touch overlap.
bool overlapInPlan(const math::AABB3f& a, const math::AABB3f& b)
{
    return a.minimum.x <= b.maximum.x && b.minimum.x <= a.maximum.x && a.minimum.y <= b.maximum.y
        && b.minimum.y <= a.maximum.y;
}

} // namespace

// Finds the nearest wall whose footprint meets the object's box in plan and describes the object's
// place on it. A result without previousNode means that no wall was found, and callers test
// exactly that. It works from the stored transform, so the position tested is the one last set.
ObjectConstraint Object::computeWallConstraint(bool includeInvisible) const
{
    ObjectConstraint out;
    // The present side is carried into the early returns, so failing to find a wall does not by
    // itself change the side.
    out.nodeAnchorSide = m_constraint.get().nodeAnchorSide;
    if (!m_storey || !m_bounds.isValid())
        return out;
    const math::Transform3f& stored = m_storedTransform.get();
    const math::AABB3f box = m_bounds.transformedByTransform3(stored);
    const bool opening = m_constraintKind == Opening || m_constraintKind == WallOpening;
    // Openings reach 0.6 further on each side, so one held a little off a wall still finds it: a
    // box of 1.0 by 0.2 in plan is tested as 2.2 by 1.4. Other kinds must touch the wall
    // themselves.
    const float grow = opening ? 0.6f : 0.0f;
    const math::Polygon2f ring{{box.minimum.x - grow, box.minimum.y - grow},
                               {box.maximum.x + grow, box.minimum.y - grow},
                               {box.maximum.x + grow, box.maximum.y + grow},
                               {box.minimum.x - grow, box.maximum.y + grow}};
    const math::Vector2f p(stored.position.x, stored.position.y);
    Wall* best = nullptr;
    float bestDistance = 3.4028235e38f;
    const math::AABB3f reach(math::Vector3f(ring[0].x, ring[0].y, 0.0f), math::Vector3f(ring[2].x, ring[2].y, 0.0f));
    for (Wall* wall : m_storey->getWalls()) {
        // Only openings skip invisible walls; for the other kinds includeInvisible has no effect.
        if (opening && !includeInvisible && !wall->isVisible())
            continue;
        // The box test spares the polygon test for nearly every wall of a big house.
        if (!overlapInPlan(wall->getAABB(), reach))
            continue;
        const PlanGeometry& geometry = wall->getGeometry();
        const math::Segment2f segment = wall->segment();
        // Walls shorter than 0.1 are passed over (0.01 is the squared length). This also keeps the
        // division by the squared length further down away from zero.
        if (geometry.contours.empty() || (segment.end - segment.start).squaredLength() < 0.01f)
            continue;
        if (!math::polygonsIntersect(ring, geometry.contours.front(), nullptr, 0.0f))
            continue;
        const float distance = math::closestPointOnSegment(segment, p);
        // Strictly less, so of two walls equally near, the one that comes first in the storey's
        // order is kept.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = wall;
        }
    }
    if (!best)
        return out;
    const math::Segment2f segment = best->segment();
    const math::Vector2f e = segment.end - segment.start;
    // The parameter is not clamped, so the foot may lie beyond either end; the vector from the
    // object to it stays perpendicular to the wall, which the side test needs. For a wall from
    // (0,0) to (4,0) and an object at (1,0.5), t is 0.25 and the foot (1,0). solveOnWall brings an
    // offset past the end back into range.
    float t = (p - segment.start).dot(e) / e.squaredLength();
    const math::Vector2f foot = segment.start + e * t;
    const math::Vector2f away = foot - p;
    // The sign of the cross product tells the face. In the example above away is (0,-0.5), the
    // product is -0.5 * 4 = -2, and the object is on the left, side 0. Within about 0.001 of the
    // centre line the sign would be rounding noise, so left is taken.
    const bool right = away.squaredLength() > 1.0000001e-6f && away.y * e.x - away.x * e.y > 0.0f;
    out.nodeAnchorSide = right ? 1u : 0u;
    NodeAnchorSide* side = best->nodeAnchorSide(0, right ? Wall::RightSide : Wall::LeftSide);
    if (!side || !side->anchor())
        return out;
    NodeAnchor* anchor = side->anchor();
    if (anchor->index() == 0) {
        // Always name a node's next anchor: the same face seen from the segment's other end.
        NodeAnchor* linked = anchor->linkedAnchor();
        if (!linked)
            return out;
        anchor = linked;
        // Seen from the other end, left and right swap and the distance runs backwards, so both
        // must change together with the anchor. Side 0 at t = 0.25 becomes side 1 at t = 0.75,
        // which is the same spot.
        out.nodeAnchorSide = out.nodeAnchorSide ^ 1u;
        t = 1.0f - t;
    }
    Node* node = anchor->node();
    if (!node)
        return out;
    out.nodeList = node->nodeList();
    out.previousNode = node;
    // The offset is a signed length from the segment's middle, not a fraction, so an object keeps
    // its distance from the middle when the wall grows. With length 4, t = 0.25 gives -1 and t =
    // 0.75 gives +1.
    out.positionFromCentre = {e.length() * (t - 0.5f), 0.0f};
    out.altitude = stored.position.z;
    return out;
}

// Picks the constraint by kind and sets validity to match. Kinds that may stand on the floor fall
// back to it and stay valid; an opening needs a wall, and a ceiling or floor fixture needs a room.
// Kinds not listed keep the constraint and validity they have.
void Object::updateConstraint(bool tryWalls, bool includeInvisible)
{
    switch (m_constraintKind) {
    case 0:
    case 1:
    case WallOpening: {
        ObjectConstraint c;
        if (tryWalls)
            c = computeWallConstraint(includeInvisible);
        // Without a previous node the wall search found nothing, so its half-filled result is
        // replaced as a whole by the floor constraint.
        if (!tryWalls || !c.previousNode)
            c = computeFloorConstraint();
        setConstraint(c);
        setValid(true);
        break;
    }
    case Opening: {
        const ObjectConstraint c = computeWallConstraint(includeInvisible);
        setConstraint(c);
        // An opening without a wall still gets the empty constraint, which detaches it from its
        // old wall, and is marked invalid instead of being put on the floor.
        setValid(c.previousNode != nullptr);
        break;
    }
    case CeilingFixture:
    case FloorFixture:
        setConstraint(computeFloorConstraint());
        // Read back after setConstraint: a fixture is valid only when its point lies in a room,
        // since only then is a node list named.
        setValid(m_constraint.get().nodeList != nullptr);
        break;
    default:
        break;
    }
}

// previousNode stays null in the result, which is how transformBinding tells a place in a room
// from a place on a wall. Outside every room the node list is null too and only the altitude is
// filled.
ObjectConstraint Object::computeFloorConstraint() const
{
    ObjectConstraint out;
    if (!m_storey)
        return out;
    const math::Vector3f& stored = m_storedTransform.get().position;
    // As a wall constraint and a loaded one hold it, so a reloaded object compares equal.
    out.altitude = stored.z;
    const math::Vector2f at(stored.x, stored.y);
    // The lists whose box holds the point, in the index's identifier order; the first that
    // bounds a room holding the point gives it.
    std::vector<NodeList*> lists;
    m_storey->queryNodeListsAtPoint(at, lists);
    for (NodeList* list : lists) {
        Room* room = list->getRoom();
        if (!room)
            continue;
        const PlanGeometry& geometry = room->getGeometry();
        const bool inContour = std::any_of(geometry.contours.begin(), geometry.contours.end(),
                                           [&](const math::Polygon2f& ring) { return ring.contains(at); });
        // A point in a hole is within the outer contour as well, so the holes need their own test;
        // otherwise an object in a courtyard would be tied to the room around it.
        const bool inHole = std::any_of(geometry.holes.begin(), geometry.holes.end(),
                                        [&](const math::Polygon2f& ring) { return ring.contains(at); });
        if (inContour && !inHole && room->contour()) {
            out.nodeList = room->contour();
            // Kept relative to the room's centre, so the object travels with the room: at (2.5,3)
            // in a room centred on (2,3) it stores (0.5,0), and when the centre moves to (4,3) it
            // is placed at (4.5,3).
            out.positionFromCentre = at - room->getCentre();
            break;
        }
    }
    return out;
}

namespace {
// Counts the runs of transformBinding over all objects together, not for one object.
std::uint64_t g_transformRuns = 0;
} // namespace

std::uint64_t Object::transformRuns()
{
    return g_transformRuns;
}

// Computes the effective transform from the stored one and the constraint. Whatever the constraint
// does not decide, such as scale, or the height of a plain object in a room, passes through from
// the stored transform.
math::Transform3f Object::transformBinding()
{
    ++g_transformRuns;
    math::Transform3f t = m_storedTransform.get();
    const ObjectConstraint& constraint = m_constraint.get();
    const int kind = m_constraintKind;
    const bool onWallKind = kind == 0 || kind == 1 || kind == Opening || kind == WallOpening;
    // Without its model's box the solver cannot tell how far the object stands off the wall nor
    // how much of the wall it takes: it stays as stored (as loaded) until the box is known.
    if (onWallKind && constraint.previousNode)
        return m_bounds.isValid() ? solveOnWall(t, constraint) : t;
    // An opening with no previous node ends here and keeps its stored transform; the room rules
    // below are not for it.
    if (kind == Opening || kind > WallOpening || kind == 5)
        return t;
    const float altitude = m_storey ? m_storey->getAltitude() : 0.0f;
    // A list that bounds no room (any more) leaves the object where it was stored.
    Room* room = constraint.nodeList ? constraint.nodeList->getRoom() : nullptr;
    if (room && room->contour()) {
        const math::Vector2f centre = room->getCentre() + constraint.positionFromCentre;
        t.position.x = centre.x;
        t.position.y = centre.y;
        // Fixtures take their height from the building: with the storey at 3 and a room 2.5 high,
        // a ceiling fixture goes to 5.5 and a floor fixture to 3. Other kinds keep their stored
        // height.
        if (kind == CeilingFixture || kind == FloorFixture)
            t.position.z = altitude + (kind == CeilingFixture ? room->getHeight() : 0.0f);
    } else if (!constraint.nodeList && kind == CeilingFixture) {
        t.position.z = altitude + DefaultCeilingHeight;
    }
    return t;
}

// Places the object along the segment from the previous node to the next, then off its centre
// line, then turns it to its face and settles its height. The inverse of computeWallConstraint, so
// both must agree on side and direction.
math::Transform3f Object::solveOnWall(math::Transform3f t, const ObjectConstraint& constraint) const
{
    Node* previous = constraint.previousNode;
    Node* next = previous->nextNode();
    // The last node of an open chain starts no segment, so there is nothing to stand on and the
    // stored place is kept.
    if (!next)
        return t;
    const float z0 = t.position.z;
    const math::Vector2f a = previous->position();
    const math::Vector2f b = next->position();
    const math::Vector2f mid = (a + b) * 0.5f;
    const math::Vector2f d = b - mid;
    const float halfLength = d.length();
    const float offset = constraint.positionFromCentre.x;
    const bool emptyBounds = m_bounds.minimum.x > m_bounds.maximum.x;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const math::Vector3f& scale = m_storedTransform.get().scale;
    // Local x is the depth away from the wall and local y the width along it. NaN marks an unknown
    // size, and the steps below test for it and skip their correction.
    const float halfX = emptyBounds ? nan : 0.5f * (m_bounds.maximum.x - m_bounds.minimum.x) * std::fabs(scale.x);
    const float halfY = emptyBounds ? nan : 0.5f * (m_bounds.maximum.y - m_bounds.minimum.y) * std::fabs(scale.y);
    // A negative x scale mirrors the object along its depth; the extra half turn cancels that, so
    // the same face of the box stays against the wall.
    const float flip = scale.x < 0.0f ? 3.1415927f : 0.0f;

    // An opening stays whole within the span both faces of the wall's footprint share (at a
    // corner that ends at the crossing wall's face), centred when it is wider; anything else
    // only keeps its centre on the segment.
    Wall* wall = previous->getNextWall();
    float lo = -halfLength, hi = halfLength;
    if (m_constraintKind == Opening && wall && halfLength > 0.001f)
        if (const math::Polygon2f* ring = wall->footprintRing()) {
            const math::Vector2f u = d / halfLength;
            // Projects a footprint corner on the segment, measured from its middle, so that it
            // compares directly with the offset and with lo and hi.
            auto at = [&](int i) { return ((*ring)[static_cast<std::size_t>(i)] - mid).dot(u); };
            lo = std::max({lo, std::min(at(1), at(2)), std::min(at(4), at(5))});
            hi = std::min({hi, std::max(at(1), at(2)), std::max(at(4), at(5))});
        }
    const float reach = m_constraintKind == Opening ? halfY : 0.0f;
    float along = offset;
    if (!std::isnan(reach)) {
        const float first = lo + reach, last = hi - reach;
        // With a half length of 2 and an opening 1 wide, the centre may run from -1.5 to 1.5, so
        // an offset of 1.8 becomes 1.5. An opening 5 wide gives 0.5 and -0.5, the limits cross,
        // and it is centred at 0.
        along = first > last ? 0.5f * (lo + hi) : std::max(first, std::min(last, offset));
    }
    // On a segment of almost no length the direction cannot be had by division, so the middle is
    // used.
    math::Vector2f p = halfLength > 0.001f ? mid + d * (along / halfLength) : mid;

    // With nodes but no wall between them the object only slides along the segment; its height and
    // orientation stay as stored.
    if (!wall) {
        t.position = {p.x, p.y, z0};
        return t;
    }
    const math::Segment2f segment = wall->segment();
    const math::Vector2f span = segment.end - segment.start;
    const math::Vector2f w = span.normalizedOrZero();
    // The side is counted as seen from the previous node, while the wall's faces are fixed by its
    // own direction. When the node sits at the wall's start, an even side is the left face; when
    // it sits at the other end, an even side is the right one.
    const bool same = previous->controlPoint() == wall->controlPoint(0);
    const bool even = constraint.nodeAnchorSide % 2 == 0;
    const bool leftFace = same == even;
    const int code = leftFace ? Wall::LeftSide : Wall::RightSide;
    // An invisible wall has no thickness to stand off from, so the object moves up to the centre
    // line.
    const float thickness = wall->isVisible() ? wall->sideHalfThickness(0, code) : 0.0f;
    if (m_constraintKind != Opening && !std::isnan(halfX)) {
        const math::Vector2f normal = leftFace ? math::Vector2f(-w.y, w.x) : math::Vector2f(w.y, -w.x);
        // Moves out by half the depth plus the wall's half thickness, so a box centred on its
        // origin touches the face: depth 0.6 against a half thickness of 0.1 puts the centre 0.4
        // from the line. Openings skip this and stay on the line.
        p = p + normal * (halfX + thickness);
    }
    const float angle = math::Vector2f::signedAngle(math::Vector2f(0.0f, 1.0f), w) + (leftFace ? 3.1415927f : 0.0f);
    const float theta = flip + angle;

    float z = z0;
    if (m_constraintKind == Opening || m_constraintKind == WallOpening) {
        z = std::isnan(constraint.altitude) ? z0 : constraint.altitude;
        if (!emptyBounds) {
            // z is an altitude: the wall stands from the storey's floor.
            const float floor = storeyAltitude();
            const float sz = t.scale.z;
            // The top is limited first and the bottom second, so the floor wins when both cannot
            // hold. With the floor at 0 and a wall of 2.5, a box 2.1 high at altitude 1 comes down
            // to 0.4; one 3 high would go to -0.5 and is put back to 0.
            if (z + m_bounds.maximum.z * sz > floor + wall->getHeight())
                z = floor + wall->getHeight() - m_bounds.maximum.z * sz;
            z = std::max(z, floor - m_bounds.minimum.z * sz);
        }
    }
    t.position = {p.x, p.y, z};
    // Wraps the summed angle into one turn from -pi to pi before it is halved for the quaternion:
    // 1.5 pi becomes -0.5 pi. Without it, equal headings could give quaternions of opposite sign,
    // which compare as different.
    const float heading = std::atan2(std::sin(theta), std::cos(theta));
    t.orientation = math::Quaternionf(std::cos(heading * 0.5f), 0.0f, 0.0f, std::sin(heading * 0.5f));
    return t;
}

void Object::applyTransform(const math::Transform3f& transform)
{
    // The change must be noted before the new value is set, because the note reads the old value
    // from the property itself.
    if (!(transform == m_storedTransform.getStoredValue()))
        noteStoredTransformChange(false);
    m_storedTransform.set(transform);
}

void Object::noteStoredTransformChange(bool followed) const
{
    if (Architecture* architecture = getArchitecture())
        architecture->noteStoredTransformChange(m_id, m_storedTransform.getStoredValue(), followed);
}

void Object::onTransformChanged()
{
    // The stored transform follows the effective one silently; the open edit keeps what it
    // replaces for its undo.
    if (!(m_transform.getStoredValue() == m_storedTransform.getStoredValue()))
        noteStoredTransformChange(true);
    m_storedTransform.getMutable() = m_transform.getStoredValue();
    const math::Transform3f value = m_transform.getStoredValue();
    // Listeners are called from a copy, so one that adds or removes a listener during the call
    // does not invalidate the loop. One removed meanwhile is still called this time and must stay
    // alive until the loop ends.
    const std::vector<ObjectListener*> copy = m_objectListeners;
    for (ObjectListener* listener : copy)
        listener->onTransformChanged(this, value);
}

void Object::setTransform(const math::Transform3f& transform)
{
    pushSetProperty(getArchitecture(), m_id, &Object::applyTransform, math::Transform3f(m_storedTransform.get()),
                    transform);
}

void Object::setTransformWithoutCommand(const math::Transform3f& transform, bool notify)
{
    applyTransform(transform);
    if (!notify)
        return;
    // Listeners get the effective transform, not the argument: for a constrained object the two
    // may differ, as the constraint has the last word.
    const math::Transform3f value = getTransform();
    const std::vector<ObjectListener*> copy = m_objectListeners;
    for (ObjectListener* listener : copy)
        listener->onTransformChanged(this, value);
}

// Both heights have to move: the solver takes an opening's height from the constraint's altitude
// when that is set, and other objects on a wall keep the stored height. An unset altitude stays
// unset, since NaN plus a shift would carry no meaning.
void Object::raiseWithoutCommand(float shift)
{
    ObjectConstraint constraint = m_constraint.getStoredValue();
    if (!std::isnan(constraint.altitude)) {
        constraint.altitude += shift;
        setConstraintWithoutCommand(constraint);
    }
    math::Transform3f moved = getTransform();
    moved.position.z += shift;
    setTransformWithoutCommand(moved, true);
}

// --- constraint ----------------------------------------------------------------------------------

void Object::setConstraintWithoutCommand(const ObjectConstraint& constraint)
{
    const ObjectConstraint old = m_constraint.getStoredValue();
    if (old == constraint)
        return;
    // The stored transform follows the constrained one when it is read: it is read here, so
    // what the object keeps on leaving a constraint depends on the model at this change, not
    // on when something last looked (a redo replays the changes without those looks).
    getTransform();
    // The lists are touched only when the list itself changes, so sliding along one list neither
    // drops the object from it nor enters it twice.
    if (old.nodeList != constraint.nodeList) {
        if (old.nodeList)
            old.nodeList->removeObject(this);
        if (constraint.nodeList)
            constraint.nodeList->addObject(this);
    }
    m_constraint.set(constraint);
    const std::vector<ObjectListener*> copy = m_objectListeners;
    for (ObjectListener* listener : copy)
        listener->onConstraintChanged(this, constraint);
}

// Looks the identifiers up in the storey at the moment of applying, so undo and redo reach the
// elements that exist now. A list that cannot be found is logged and the object goes on without
// it.
void Object::setShallowConstraintWithoutCommand(const ShallowObjectConstraint& shallow)
{
    ObjectConstraint constraint;
    if (m_storey) {
        constraint.nodeList = m_storey->getNodeList(shallow.nodeListId);
        constraint.previousNode = m_storey->getNode(shallow.previousNodeId);
    }
    if (shallow.nodeListId.isValid() && !constraint.nodeList)
        LOG_WARNING("Object %u: constraint node list %u not found; left unconstrained", m_id.value(),
                    shallow.nodeListId.value());
    constraint.positionFromCentre = shallow.positionFromCentre;
    constraint.nodeAnchorSide = shallow.nodeAnchorSide;
    constraint.altitude = shallow.altitude;
    constraint.side = shallow.side;
    setConstraintWithoutCommand(constraint);
    // Comes after the constraint, because setting that reads the effective transform and so may
    // overwrite the stored one. It also runs when the constraint turned out equal and nothing else
    // changed.
    if (shallow.storedTransform)
        applyTransform(*shallow.storedTransform);
}

void Object::setConstraint(const ObjectConstraint& constraint)
{
    if (constraint == m_constraint.get())
        return;
    // The stored transform follows the constrained one silently; undo brings back the one held
    // before, or each undo would leave the object a rounding away from where it stood.
    getTransform();
    // Only the value for undo carries a stored transform; the new value has none, so a redo lets
    // the constraint place the object.
    ShallowObjectConstraint before(m_constraint.get());
    before.storedTransform = m_storedTransform.get();
    pushSetProperty(getArchitecture(), m_id, &Object::setShallowConstraintWithoutCommand, before,
                    ShallowObjectConstraint(constraint));
}

// --- materials -------------------------------------------------------------------------------------

void Object::setMaterials(const Materials& materials, bool compare)
{
    if (compare && materials == m_materials.get())
        return;
    pushSetProperty(getArchitecture(), m_id, &Object::setMaterialsWithoutCommand, Materials(m_materials.get()),
                    materials);
}

// Empties the values but keeps the keys, so the object still lists the same parts. When all are
// empty already, the comparison in setMaterials stops it and no undo step is made.
void Object::resetMaterials()
{
    Materials reset = m_materials.get();
    for (auto& entry : reset)
        entry.second.clear();
    setMaterials(reset, true);
}

// --- other reads ---------------------------------------------------------------------------------

bool Object::visibleBinding()
{
    const ObjectConstraint& constraint = m_constraint.get();
    if ((m_constraintKind == Opening || m_constraintKind == WallOpening) && constraint.previousNode) {
        Wall* wall = constraint.previousNode->getNextWall();
        return wall ? wall->isVisible() : true;
    }
    if (m_constraintKind == CeilingFixture && constraint.nodeList)
        if (Room* room = constraint.nodeList->getRoom())
            return room->isCeilingVisible();
    return true;
}

// Tests the stored position in plan only, ignoring height. Holes come first because a point in a
// hole is also within a contour, and a contour hit would end the search with the wrong answer.
// Null and elements that are not structures give false.
bool Object::isInside(const Element* element) const
{
    const Structure* structure = element ? element->asStructure() : nullptr;
    if (!structure)
        return false;
    const math::Vector3f& p = m_storedTransform.get().position;
    const math::Vector2f at(p.x, p.y);
    const PlanGeometry& geometry = structure->getGeometry();
    for (const math::Polygon2f& hole : geometry.holes)
        if (hole.size() >= 2 && math::Polygon2f::contains(hole, at, InsideTolerance))
            return false;
    for (const math::Polygon2f& ring : geometry.contours)
        if (ring.size() >= 2 && math::Polygon2f::contains(ring, at, InsideTolerance))
            return true;
    return false;
}

math::Vector3f Object::getLocalAnchorPoint() const
{
    // Yields the point of the range nearest to zero: -1 to 1 gives 0, 0.2 to 1 gives 0.2, and -2
    // to -0.5 gives -0.5. The anchor is thus the object's origin, or the nearest point of its box
    // when the origin lies outside.
    auto clamp0 = [](float lo, float hi) { return std::min(std::max(0.0f, lo), hi); };
    math::Vector3f point(clamp0(m_bounds.minimum.x, m_bounds.maximum.x), clamp0(m_bounds.minimum.y, m_bounds.maximum.y),
                         clamp0(m_bounds.minimum.z, m_bounds.maximum.z));
    // On a wall the anchor moves to the middle of the box's minimum-x face, the end of the depth
    // axis that solveOnWall sets against the wall.
    if (m_constraintKind != Opening && m_constraint.get().previousNode) {
        point.x = m_bounds.minimum.x;
        point.y = (m_bounds.minimum.y + m_bounds.maximum.y) * 0.5f;
    }
    return point;
}

void Object::notifyAttachedWallSideThicknessChanged(Wall* wall, Element* end, int side, float thickness)
{
    const std::vector<ObjectListener*> copy = m_objectListeners;
    for (ObjectListener* listener : copy)
        listener->onAttachedWallSideThicknessChanged(this, wall, end, side, thickness);
}

void Object::notifyAttachedWallHeightChanged(Wall* wall, float height)
{
    const std::vector<ObjectListener*> copy = m_objectListeners;
    for (ObjectListener* listener : copy)
        listener->onAttachedWallHeightChanged(this, wall, height);
}

void Object::removeListener(ObjectListener* listener)
{
    auto it = std::find(m_objectListeners.begin(), m_objectListeners.end(), listener);
    if (it != m_objectListeners.end())
        m_objectListeners.erase(it);
}

// Computes the box anew instead of reading the one the element keeps, so the result does not
// depend on whether that one is up to date.
float computeAABBMinZ(const Element& element)
{
    return element.computeAABB().minimum.z;
}

float computeAABBHeight(const Element& element)
{
    const math::AABB3f box = element.computeAABB();
    return box.maximum.z - box.minimum.z;
}

// --- save and load ---------------------------------------------------------------------------------

void Object::saveToProto(proto::arch::Object* message) const
{
    Element::saveToProto(message->mutable_super());
    // The effective transform is written, so a reader that ignores the constraint still finds the
    // object where it stands.
    toProto(getTransform(), message->mutable_transform());
    message->set_constraint_type_deprecated(static_cast<std::uint32_t>(m_constraintKind));
    message->set_type_name(m_typeName);
    ShallowObjectConstraint(m_constraint.get()).saveToProto(message->mutable_constraint());
    proto::arch::MetaData* meta = message->mutable_meta_data();
    for (const auto& entry : m_materials.get()) {
        proto::arch::MetaDataKeyValue* pair = meta->add_custom_data();
        pair->set_key(entry.first + MaterialSuffix);
        pair->set_value_string(entry.second);
    }
}

void Object::loadFromProto(const proto::arch::Object& message)
{
    proto::arch::Element element = message.super();
    // Works on a copy of the record so that its identifier can be replaced by the one this object
    // already has; the base class then loads that one.
    idToProto(m_id, element.mutable_super());
    Element::loadFromProto(element);

    math::Transform3f transform;
    if (message.has_deprecated_transform2()) {
        const proto::math::Transform2f& old = message.deprecated_transform2();
        // An older record is flat: its height comes from the element's altitude field, and its
        // scale has no z part, so 1 is used.
        transform.position = {old.position().x(), old.position().y(), element.deprecated_altitude()};
        transform.orientation = headingFrom2D(old.orientation().s(), old.orientation().c(), 2);
        transform.scale = {old.scale().x(), old.scale().y(), 1.0f};
    } else {
        transform = fromProto(message.transform());
    }
    transform = loadedTransform(transform, "object", m_id);

    // The constraint joins before anything reads the transform, and the transform is put back
    // as read after it: a load must not move what it loads. An unset altitude takes the height
    // of an older record; in a current one it stays unset (the solvers take the stored height
    // for it), so the next save writes what was read.
    ShallowObjectConstraint constraint;
    constraint.loadFromProto(message.constraint(), m_id);
    if (std::isnan(constraint.altitude) && message.has_deprecated_transform2())
        constraint.altitude = transform.position.z;
    constraint.storedTransform = transform;
    applyTransform(transform);
    setShallowConstraintWithoutCommand(constraint);
    setTransformWithoutCommand(transform, true);

    Materials materials;
    const std::string suffix = MaterialSuffix;
    for (const proto::arch::MetaDataKeyValue& pair : message.meta_data().custom_data()) {
        const std::string& key = pair.key();
        // The suffix has nine characters, so a shorter key cannot hold it. Custom data without the
        // suffix is not a material and is passed over.
        if (key.size() < 9 || key.find(suffix) == std::string::npos)
            continue;
        std::string part = key;
        // Removes each occurrence of the suffix, wherever it stands: "leg.material" becomes "leg",
        // the key that saveToProto appended it to.
        for (std::size_t at = part.find(suffix); at != std::string::npos; at = part.find(suffix))
            part.erase(at, suffix.size());
        materials[part] = pair.value_string();
    }
    setMaterialsWithoutCommand(materials);
    setKind(ElementType::Object);
    if (m_storey)
        m_storey->getArchitectureForChange();
}

} // namespace arch
