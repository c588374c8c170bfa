/*
 * Derives a room's plan outlines, areas, height and volumes from the node lists that bound it, and
 * carries its edits, saving and loading. The contour and the holes are borrowed lists; the room
 * records itself on them and withdraws that record when a hole is removed or the room is
 * destroyed. The geometry bindings read the lists, the area and volume bindings read those
 * geometries, and the height comes from the faces of the contour's nodes. An empty room has no
 * contour until loadFromProto finds one in the storey, and until then the bindings give empty
 * geometry. Edits of materials, name and flags pass through pushRoomValue as undoable commands,
 * while loading uses the setters without a command.
 */
#include "Architecture/Room.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "Architecture/Architecture.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/ModelCatalogue.h"
#include "Architecture/Node.h"
#include "Architecture/NodeAnchor.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/ProtoMath.h"
#include "Architecture/SetPropertyCommand.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Architecture/architecture.pb.h"
#include "Math/GeometryAlgo.h"
#include "Math/MathConstants.h"
#include "Platform/Logger.h"

namespace arch {

namespace {

// A signed area must exceed this for a ring to count as counter-clockwise, so a sliver with an
// area around zero keeps the order it came in.
constexpr float CounterClockwiseArea = 1.0000001e-6f;
// Slack for the point tests on the room's plain and indoor geometry; collectObjectsInside uses the
// tighter InsideTolerance instead.
constexpr float RoomTolerance = 0.001f;
constexpr float InsideTolerance = math::kEpsilon;

// Gives hole rings the opposite winding to a counter-clockwise contour. A ring with signed area 4
// comes back reversed, one with -4 comes back unchanged.
math::Polygon2f clockwise(const math::Polygon2f& ring)
{
    return ring.getSignedArea() > CounterClockwiseArea ? ring.reversed() : ring;
}

// Skips null and whatever `out` already holds, including entries the caller put there before.
// First-seen order is kept, at the cost of a linear search per element.
void appendDistinct(std::vector<Element*>& out, Element* element)
{
    if (element && std::find(out.begin(), out.end(), element) == out.end())
        out.push_back(element);
}

// Contour and holes go through here into the same vector, so a control point they share is listed
// once, at its first place.
void collectListAnchors(const NodeList* list, std::vector<Element*>& out)
{
    if (!list)
        return;
    std::vector<ControlPoint*> points;
    list->getNodeElements(points);
    for (ControlPoint* point : points)
        appendDistinct(out, point);
}

void collectListSegments(const NodeList* list, std::vector<Element*>& out)
{
    if (!list)
        return;
    std::vector<Wall*> walls;
    list->getSegmentElements(walls);
    for (Wall* wall : walls)
        appendDistinct(out, wall);
}

} // namespace

Room::Room(Storey* storey) : Structure(storey, Id())
{
    setKind(ElementType::Room);
}

// A null contour is accepted and leaves the room without an outline. A list that already names
// another room is taken over, because a non-null reference is written unconditionally.
Room::Room(NodeList* contour, Storey* storey, Id id) : Structure(storey, id), m_contour(contour)
{
    setKind(ElementType::Room);
    setContourReference(m_contour, this);
}

Room::~Room()
{
    // The lists outlive the room, so their back references must go first or they would point at a
    // destroyed room. The volumes, in contrast, were allocated by volumesBinding and are deleted
    // here.
    setContourReference(m_contour, nullptr);
    for (NodeList* hole : m_holes)
        setContourReference(hole, nullptr);
    for (Volume* volume : storedVolumes())
        delete volume;
}

// Setting a room overwrites the record; clearing it happens only if the record names this room. If
// room B has since taken over a list of room A, destroying A leaves B's record in place.
void Room::setContourReference(NodeList* list, Room* room)
{
    // A list may already bound another room (a stale record); only our own reference is ours.
    if (!list)
        return;
    if (room || list->getRoom() == this)
        list->setRoomWithoutCommand(room);
}

// --- holes ----------------------------------------------------------------------------------------

void Room::addHole(NodeList* list)
{
    if (!list || list == m_contour)
        return;
    m_holes.push_back(list);
    setContourReference(list, this);
    // m_holes is a plain vector, not a property, so its change is announced by hand to the three
    // geometries whose bindings read it. New code that alters the vector has to do the same.
    m_geometry.markDirty();
    m_indoorGeometry.markDirty();
    m_outdoorGeometry.markDirty();
}

void Room::removeHole(NodeList* list)
{
    // A list that is not a hole of this room, null included, leaves everything untouched, its room
    // reference too.
    auto it = std::find(m_holes.begin(), m_holes.end(), list);
    if (it == m_holes.end())
        return;
    m_holes.erase(it);
    setContourReference(list, nullptr);
    m_geometry.markDirty();
    m_indoorGeometry.markDirty();
    m_outdoorGeometry.markDirty();
}

bool Room::isHole(const NodeList* list) const
{
    return std::find(m_holes.begin(), m_holes.end(), list) != m_holes.end();
}

void Room::collectHoles(std::vector<NodeList*>& out) const
{
    out.insert(out.end(), m_holes.begin(), m_holes.end());
}

void Room::collectNodeLists(std::vector<NodeList*>& out) const
{
    // The contour, when there is one, comes before the holes.
    if (m_contour)
        out.push_back(m_contour);
    collectHoles(out);
}

// --- geometry -------------------------------------------------------------------------------------

PlanGeometry Room::geometryBinding()
{
    // The outline as the lists' own polygons give it, without regard to wall faces. A missing
    // contour or one without nodes yields empty geometry, which readers recognise by its empty
    // `contours`.
    PlanGeometry out;
    if (!m_contour || !m_contour->firstNode())
        return out;
    out.addContour(m_contour->polygon());
    for (NodeList* hole : m_holes)
        out.addHole(clockwise(hole->polygon()));
    // Closed lists constrained to the contour are cut out as well, whether or not a room belongs
    // to them. Registered holes were added above, so isHole keeps the same ring from being cut
    // twice.
    for (NodeList* inner : m_contour->getConstrainedNodeLists())
        if (!isHole(inner) && inner->isClosed() && !inner->polygon().empty())
            out.addHole(inner->polygon().reversed());
    return out;
}

PlanGeometry Room::indoorGeometryBinding()
{
    PlanGeometry out;
    if (!m_contour || !m_contour->firstNode())
        return out;
    math::Polygon2f side;
    m_contour->computeSidePolygon(side);
    out.addContour(side);
    // A hole's walls stand on the room's floor side: its outer faces bound the floor.
    for (NodeList* hole : m_holes)
        out.addHole(clockwise(hole->externalPolygon()));
    // A nested room takes its whole footprint, walls included, from this floor. With a clear floor
    // of 100 and a nested footprint of 16, 84 remain. The nested outdoor geometry in turn reads
    // the indoor geometry of rooms nested in it, so the two bindings alternate down the levels.
    // Only the first contour is used; the nested room's own holes do not reappear as floor here.
    for (NodeList* inner : m_contour->getConstrainedNodeLists()) {
        Room* room = inner->isClosed() ? inner->getRoom() : nullptr;
        if (!room || room == this || isHole(inner))
            continue;
        const PlanGeometry& nested = room->getOutdoorGeometry();
        if (!nested.contours.empty() && !nested.contours.front().empty())
            out.addHole(nested.contours.front().reversed());
    }
    return out;
}

PlanGeometry Room::outdoorGeometryBinding()
{
    PlanGeometry out;
    if (!m_contour || !m_contour->firstNode())
        return out;
    out.addContour(m_contour->externalPolygon());
    // The hole's walls belong to the footprint, as the walls of a nested room do.
    for (NodeList* hole : m_holes) {
        math::Polygon2f ring;
        hole->computeSidePolygon(ring);
        out.addHole(clockwise(ring));
    }
    // The mirror image of the indoor case: only the nested room's clear floor is cut, so its walls
    // stay in this footprint. If the nested footprint is 16 and its clear floor 13, then 13 is
    // removed and the 3 of wall remain.
    for (NodeList* inner : m_contour->getConstrainedNodeLists()) {
        Room* room = inner->isClosed() ? inner->getRoom() : nullptr;
        if (!room || room == this || isHole(inner))
            continue;
        const PlanGeometry& nested = room->getIndoorGeometry();
        if (!nested.contours.empty() && !nested.contours.front().empty())
            out.addHole(nested.contours.front().reversed());
    }
    return out;
}

// Subtracts from the indoor floor the openings of one kind, FloorBoolean or CeilingBoolean,
// brought by objects attached to the contour. With no matching opening, or when the polygon
// difference fails, the result is the uncut area.
float Room::areaExcludingBooleans(int kind)
{
    const PlanGeometry& geometry = m_indoorGeometry.get();
    PlanGeometry base;
    if (!geometry.contours.empty())
        base.addContour(geometry.contours.front());
    base.holes = geometry.holes;
    GeometryAlgo::MultiPolygonList cuts;
    const Architecture* architecture = getArchitecture();
    if (m_contour && architecture) {
        for (Object* object : m_contour->getObjects()) {
            const math::Transform3f transform = object->getTransform();
            for (const BooleanRing& volume : architecture->getModelCatalogue().booleanVolumes(*object)) {
                if (volume.kind != kind)
                    continue;
                math::Polygon2f ring;
                for (const math::Vector3f& b : volume.points) {
                    // The catalogue's axes are cycled before the transform: a point (1, 2, 3)
                    // enters as (3, 1, 2). The transformed z is then dropped, since the cut is
                    // made in plan.
                    const math::Vector3f p = transform.transformPoint(math::Vector3f(b.z, b.x, b.y));
                    ring.push_back({p.x, p.y});
                }
                // A transform that mirrors the object also flips the ring's winding. Contours go
                // in with a non-negative area, so a negative one is reversed.
                if (ring.getSignedArea() < 0.0f)
                    std::reverse(ring.begin(), ring.end());
                PlanGeometry cut;
                cut.addContour(ring);
                cuts.push_back(cut);
            }
        }
    }
    if (cuts.empty())
        return base.area();
    GeometryAlgo::MultiPolygonList result;
    if (!GeometryAlgo::differencePolygons(base, cuts, result)) {
        LOG_WARNING("Room %u: floor openings could not be cut; the whole area is kept", m_id.value());
        return base.area();
    }
    return GeometryAlgo::polygonArea(result);
}

bool Room::containsPoint(const math::Vector2f& point) const
{
    return m_geometry.get().contains(point, RoomTolerance);
}

bool Room::containsPointIndoor(const math::Vector2f& point) const
{
    return m_indoorGeometry.get().contains(point, RoomTolerance);
}

// The centroid of the contour alone: holes are not subtracted, so the point can fall inside a
// hole. Without an outline it is the origin, which callers can't tell from a real centre there.
math::Vector2f Room::getCentre() const
{
    if (!m_contour || m_contour->polygon().empty())
        return {0.0f, 0.0f};
    return m_contour->polygon().centroid();
}

// --- height and volumes ------------------------------------------------------------------------

template <typename Visit>
void Room::walkContour(Visit visit) const
{
    // Visits the contour's nodes, not those of the holes, so height, thickness and the wall
    // queries built on it concern the outer outline. The nodes are gathered first and then
    // visited. A visitor can't stop the walk, which is why the searches below keep a flag.
    if (!m_contour)
        return;
    std::vector<Node*> nodes;
    m_contour->getNodes(nodes);
    for (Node* node : nodes)
        visit(node);
}

// The lowest of the four faces (two anchors, two sides) over the contour's nodes: faces of 2.5 and
// 2.7 give 2.5. With no nodes the start value NoHeight remains, so a caller must not take that for
// a real height.
float Room::heightBinding()
{
    float height = NoHeight;
    walkContour([&](Node* node) {
        for (int anchor = 0; anchor < 2; ++anchor)
            for (int side = 0; side < 2; ++side)
                height = std::min(height, node->anchorSide(anchor, side)->height());
    });
    return height;
}

void Room::onHeightChanged()
{
    const float height = m_height.getStoredValue();
    // Listeners may add or remove themselves during the callback, which would invalidate iteration
    // over m_listeners. A change made meanwhile takes effect from the next notification.
    const std::vector<RoomListener*> copy = m_listeners;
    for (RoomListener* listener : copy)
        listener->onHeightChanged(this, height);
}

// Writes the faces and not m_height, which heightBinding derives from them. Faces along the holes
// keep their height.
void Room::setHeight(float height)
{
    walkContour([&](Node* node) {
        for (int anchor = 0; anchor < 2; ++anchor)
            for (int side = 0; side < 2; ++side)
                node->anchorSide(anchor, side)->setHeight(height);
    });
}

// Replaces the previous volumes, so pointers taken from an earlier list are dead after a
// recomputation. The space stands on the storey's altitude and the floor slab hangs below it:
// altitude 3, height 2.5 and floor thickness 0.3 give 3 to 5.5 and 2.7 to 3. The space uses the
// indoor outline, the slab the plain one.
Structure::VolumeList Room::volumesBinding()
{
    for (Volume* volume : storedVolumes())
        delete volume;
    VolumeList out;
    const float base = m_storey ? m_storey->getAltitude() : 0.0f;
    const PlanGeometry& indoor = m_indoorGeometry.get();
    if (!indoor.contours.empty())
        out.push_back(new Volume(this, indoor, 0, base, base + getHeight()));
    const PlanGeometry& geometry = m_geometry.get();
    if (!geometry.contours.empty())
        out.push_back(new Volume(this, geometry, 15, base - m_floorThickness, base));
    return out;
}

// --- outline queries -------------------------------------------------------------------------------

std::size_t Room::getContourNodeCount() const
{
    return m_contour ? m_contour->nodeCount() : 0;
}

void Room::collectAnchorElements(std::vector<Element*>& out) const
{
    collectContourAnchorElements(out);
    for (std::size_t i = 0; i < m_holes.size(); ++i)
        collectHoleAnchorElements(i, out);
}

void Room::collectContourAnchorElements(std::vector<Element*>& out) const
{
    collectListAnchors(m_contour, out);
}

// An index past the last hole adds nothing.
void Room::collectHoleAnchorElements(std::size_t hole, std::vector<Element*>& out) const
{
    if (hole < m_holes.size())
        collectListAnchors(m_holes[hole], out);
}

void Room::collectSegmentElements(std::vector<Element*>& out) const
{
    collectListSegments(m_contour, out);
    for (NodeList* hole : m_holes)
        collectListSegments(hole, out);
}

void Room::collectPlans(std::vector<Object*>& out) const
{
    if (m_contour)
        for (Object* object : m_contour->getObjects())
            if (!object->getConstraint().previousNode)
                out.push_back(object);
}

// Includes objects whose constraint has a previous node; collectPlans and collectRoomObjects leave
// those out.
void Room::collectAttachedObjects(std::vector<Object*>& out) const
{
    if (m_contour)
        for (Object* object : m_contour->getObjects())
            out.push_back(object);
}

void Room::collectRoomObjects(std::vector<Object*>& out) const
{
    if (m_contour)
        for (Object* object : m_contour->getObjects())
            if (!object->getConstraint().previousNode)
                out.push_back(object);
}

// Goes by position and not by attachment: the storey's objects are tested by the plan x and y of
// their transform, against the contour's polygon and then against the holes. An object standing in
// a hole is left out even though the contour surrounds it.
void Room::collectObjectsInside(std::vector<Object*>& out) const
{
    if (!m_storey || !m_contour)
        return;
    const math::Polygon2f& outline = m_contour->polygon();
    for (Object* object : m_storey->getObjects()) {
        const math::Vector3f& p = object->getTransform().position;
        const math::Vector2f at(p.x, p.y);
        if (!math::Polygon2f::contains(outline, at, InsideTolerance))
            continue;
        bool inHole = false;
        for (NodeList* hole : m_holes)
            inHole = inHole || math::Polygon2f::contains(hole->polygon(), at, InsideTolerance);
        if (!inHole)
            out.push_back(object);
    }
}

// Searches the storey's walls, not the outline. With `bySide` a wall counts when its side room is
// this one; otherwise it is enough that this room lies around either of its ends.
void Room::collectWalls(std::vector<Wall*>& out, bool bySide) const
{
    if (!m_storey)
        return;
    for (Wall* wall : m_storey->getWalls()) {
        const bool mine =
            bySide ? wall->getSideRoom() == this : (wall->getRoomAroundEnd(0) == this || wall->getRoomAroundEnd(1) == this);
        if (mine)
            out.push_back(wall);
    }
}

// Looks at the contour only; a point found just on a hole gives false, as does null.
bool Room::hasControlPoint(const ControlPoint* point) const
{
    bool found = false;
    walkContour([&](Node* node) { found = found || (point && node->controlPoint() == point); });
    return found;
}

bool Room::isBoundedByWall(const Wall* wall) const
{
    bool found = false;
    walkContour([&](Node* node) { found = found || (wall && node->getNextWall() == wall); });
    return found;
}

Room* Room::getOtherRoom(const Wall* wall) const
{
    if (!wall)
        return nullptr;
    // Takes the first room in the wall's own order that is not this one, and does not require this
    // room to be among them.
    for (Room* room : wall->rooms())
        if (room != this)
            return room;
    return nullptr;
}

// Each node stands for the wall that leaves it. On a contour of walls A, B, C the node where B
// starts has a previous node that A leaves and a next node that C leaves, so anchor 0 gives A and
// anchor 1 gives C. `done` is separate from `found` because a neighbour may have no wall, and that
// null is then the answer.
Wall* Room::wallBeside(const Wall* wall, int anchor) const
{
    Wall* found = nullptr;
    bool done = false;
    walkContour([&](Node* node) {
        if (done || !wall || node->getNextWall() != wall)
            return;
        done = true;
        if (Node* neighbour = node->neighbour(anchor))
            found = neighbour->getNextWall();
    });
    return found;
}

Wall* Room::getPreviousWall(const Wall* wall) const
{
    return wallBeside(wall, 0);
}

Wall* Room::getNextWall(const Wall* wall) const
{
    return wallBeside(wall, 1);
}

// Searches breadth first from `wall` through the walls joined at its ends, until one has an end
// control point on this room's contour. Null gives false.
bool Room::isConnectedTo(Wall* wall) const
{
    std::deque<Wall*> queue;
    std::vector<Wall*> visited;
    if (wall)
        queue.push_back(wall);
    // Checks both waiting and finished walls; without it a closed loop of walls would be queued
    // forever.
    auto known = [&](Wall* w) {
        return std::find(queue.begin(), queue.end(), w) != queue.end()
            || std::find(visited.begin(), visited.end(), w) != visited.end();
    };
    while (!queue.empty()) {
        Wall* current = queue.front();
        queue.pop_front();
        if (hasControlPoint(current->controlPoint(0)) || hasControlPoint(current->controlPoint(1)))
            return true;
        for (int end = 0; end < 2; ++end) {
            std::vector<Wall*> joined;
            current->wallsAtEnd(end, joined);
            for (Wall* next : joined)
                if (!known(next))
                    queue.push_back(next);
        }
        visited.push_back(current);
    }
    return false;
}

// --- named values ----------------------------------------------------------------------------------

namespace {

// The room's undoable setters: with the compare flag an equal value pushes nothing.
template <typename Value>
bool pushRoomValue(Room* room, void (Room::*setter)(Value), const std::decay_t<Value>& current,
                   const std::decay_t<Value>& value, bool compare)
{
    // `Value` is deduced from the setter alone, since the decayed parameters take no part in
    // deduction. That lets one template serve setters taking `const std::string&` and `bool`.
    if (compare && current == value)
        return false;
    // `current` refers to the value held by the property that the setter overwrites, so the old
    // value is passed as a copy.
    return pushSetProperty(room->getArchitecture(), room->getId(), setter, std::decay_t<Value>(current), value);
}

} // namespace

void Room::setFloorMaterial(const std::string& value, bool compare)
{
    pushRoomValue(this, &Room::setFloorMaterialWithoutCommand, m_floorMaterial.get(), value, compare);
}

void Room::setCeilingMaterial(const std::string& value, bool compare)
{
    pushRoomValue(this, &Room::setCeilingMaterialWithoutCommand, m_ceilingMaterial.get(), value, compare);
}

void Room::setSideMaterial(const std::string& value, bool compare)
{
    pushRoomValue(this, &Room::setSideMaterialWithoutCommand, m_sideMaterial.get(), value, compare);
}

void Room::setRoomName(const std::string& value, bool compare)
{
    pushRoomValue(this, &Room::setNameWithoutCommand, m_name.get(), value, compare);
}

// This setter and setTerrain call each other, but only when given true, and they pass false on, so
// the chain ends after one step. The second call compares, so it pushes a command only if the
// other flag really changes; a single call here can therefore push two.
void Room::setCeilingVisible(bool value, bool compare)
{
    pushRoomValue(this, &Room::setCeilingVisibleWithoutCommand, m_ceilingVisible.get(), value, compare);
    // Terrain has no ceiling: showing one makes the room a room again.
    if (value)
        setTerrain(false, true);
}

void Room::setTerrain(bool value, bool compare)
{
    pushRoomValue(this, &Room::setTerrainWithoutCommand, m_terrain.get(), value, compare);
    // As the load does: a terrain shows no ceiling, so a round trip keeps the bytes.
    if (value)
        setCeilingVisible(false, true);
}

// Faces hold half a wall's thickness, hence the doubling: after setWallThickness(0.2) the faces
// hold 0.1 and this gives 0.2. One face per node is read, anchor 1 side 0. Without nodes the
// result is 0.
float Room::getWallThickness() const
{
    float thickness = 0.0f;
    walkContour([&](Node* node) { thickness = std::max(thickness, 2.0f * node->anchorSide(1, 0)->thickness()); });
    return thickness;
}

void Room::setWallThickness(float thickness)
{
    walkContour([&](Node* node) {
        for (int anchor = 0; anchor < 2; ++anchor)
            for (int side = 0; side < 2; ++side)
                node->anchorSide(anchor, side)->setThickness(thickness * 0.5f);
    });
}

bool Room::hasListener(const RoomListener* listener) const
{
    return std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end();
}

// Takes out one registration, so a listener added twice is still called once per change. An
// unknown listener is ignored.
void Room::removeListener(RoomListener* listener)
{
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it != m_listeners.end())
        m_listeners.erase(it);
}

// --- save and load ---------------------------------------------------------------------------------

void Room::saveToProto(proto::arch::Room* message) const
{
    toProto(message->mutable_super());
    message->set_floor_thickness(m_floorThickness);
    proto::arch::MetaData* meta = message->mutable_meta_data();
    auto addString = [meta](const char* key, const std::string& value) {
        proto::arch::MetaDataKeyValue* entry = meta->add_custom_data();
        entry->set_key(key);
        entry->set_value_string(value);
    };
    auto addFlag = [meta](const char* key, bool value) {
        proto::arch::MetaDataKeyValue* entry = meta->add_custom_data();
        entry->set_key(key);
        entry->set_value_int(value ? 1 : 0);
    };
    // The six entries are written even when they hold their defaults, and in a fixed order. Flags
    // travel as 0 or 1, and loading takes any non-zero integer as true.
    addString(FloorMaterialKey, m_floorMaterial.get());
    addString(CeilingMaterialKey, m_ceilingMaterial.get());
    addString(SideMaterialKey, m_sideMaterial.get());
    addFlag(CeilingVisibleKey, m_ceilingVisible.get());
    addFlag(TerrainKey, m_terrain.get());
    addString(NameKey, m_name.get());
    // Without a contour the field stays unset, which loading reads as an empty Id().
    if (m_contour)
        message->mutable_contour_id()->set_value(m_contour->getId().value());
    for (NodeList* hole : m_holes)
        message->add_hole_ids()->set_value(hole->getId().value());
}

bool Room::loadFromProto(const proto::arch::Room& message)
{
    fromProto(message.super());
    // A value outside 0 to 1000 falls back to the thickness the room already has, 0.3 for a newly
    // constructed one.
    m_floorThickness = loadedOr(message.floor_thickness(), kLoadedSize, m_floorThickness, "floor thickness", m_id);
    // The deprecated field wins when both are present: 7 there and 9 in the newer one select list
    // 7.
    const Id contourId = message.has_deprecated_contour_id() ? Id(message.deprecated_contour_id())
                         : message.has_contour_id()          ? Id(message.contour_id().value())
                                                             : Id();
    NodeList* contour = m_storey ? m_storey->getNodeList(contourId) : nullptr;
    DMV_CHECK(contour, false,
              "Room %u: its contour %u names no node list of the storey", m_id.value(), contourId.value());
    // A list bounds one room: a second claim would leave this room reading a list that the
    // first room's destruction takes away.
    if (contour->getRoom()) {
        LOG_WARNING("Room %u dropped: its contour %u already bounds room %u", m_id.value(), contourId.value(),
                    contour->getRoom()->getId().value());
        // m_contour is still null at this point, so destroying the dropped room leaves the list's
        // record of the first room alone.
        return false;
    }
    m_contour = contour;
    setContourReference(m_contour, this);
    // Loaded holes record their room as added ones do: a hole list that goes must find it.
    int missing = 0, claimed = 0;
    // The contour was claimed just before, so a hole entry naming it counts as claimed. So does a
    // repeated identifier: with 5 in both hole lists, the first entry adds the hole and the second
    // finds it already bounding this room.
    auto loadHole = [&](Id id) {
        NodeList* hole = m_storey->getNodeList(id);
        if (!hole)
            ++missing;
        else if (hole->getRoom())
            ++claimed;
        else
            addHole(hole);
    };
    for (std::uint32_t id : message.deprecated_hole_ids())
        loadHole(Id(id));
    for (const proto::arch::Id& id : message.hole_ids())
        loadHole(Id(id.value()));
    if (missing || claimed)
        LOG_WARNING("Room %u: %d hole entries name no node list, %d a list already bounding a room; left out",
                    m_id.value(), missing, claimed);
    // Unknown keys are skipped, a repeated key keeps its last value, and an absent one leaves the
    // default: ceiling visible, not terrain.
    for (const proto::arch::MetaDataKeyValue& entry : message.meta_data().custom_data()) {
        const std::string& key = entry.key();
        if (key == FloorMaterialKey)
            setFloorMaterialWithoutCommand(entry.value_string());
        else if (key == CeilingMaterialKey)
            setCeilingMaterialWithoutCommand(entry.value_string());
        else if (key == SideMaterialKey)
            setSideMaterialWithoutCommand(entry.value_string());
        else if (key == NameKey)
            setNameWithoutCommand(entry.value_string());
        else if (key == CeilingVisibleKey)
            setCeilingVisibleWithoutCommand(entry.value_int() != 0);
        else if (key == TerrainKey)
            setTerrainWithoutCommand(entry.value_int() != 0);
    }
    // Done after the loop because the two flags may come in either order. It also covers a message
    // that sets only the terrain flag, where the ceiling would otherwise keep its default of
    // visible.
    if (m_terrain.get() && m_ceilingVisible.get())
        setCeilingVisibleWithoutCommand(false);
    setKind(ElementType::Room);
    return true;
}

} // namespace arch
