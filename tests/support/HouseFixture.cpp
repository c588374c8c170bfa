/*
 * Builds houses for tests through the storey's own create calls, with an undo stack and a list of
 * open command groups beside the architecture. Each builder that needs a group takes the one
 * already open or opens its own, so a caller can wrap several builders into one undo step. Chains
 * look their corners up by position, and contours that meet there share control points and walls.
 * The composed two-storey house is made from these builders, while the footprint measure at the
 * end works on finished walls and needs no fixture.
 */
#include "support/HouseFixture.h"
#include "support/GridHouse.h"

#include <cmath>

#include "Architecture/Architecture.h"
#include "Architecture/Comment.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Room.h"
#include "Architecture/Wall.h"
#include "Architecture/Shallow.h"
#include "Architecture/ModelCatalogue.h"
#include "Architecture/Storey.h"
#include "Architecture/Wire.h"
#include "Architecture/architecture.pb.h"
#include "Math/GeometryAlgo.h"
#include "Utilities/ProtoFile.h"

namespace dmvtest {

HouseFixture::HouseFixture() : HouseFixture(arch::ModelCatalogue::none()) {}

HouseFixture::HouseFixture(const arch::ModelCatalogue& catalogue) : m_architecture(new arch::Architecture(catalogue))
{
    // Both are made before beginGroup has run, so no group of this fixture holds them.
    m_storey = m_architecture->createStorey(0.0f);
    m_architecture->createEnvironment();
}

HouseFixture::~HouseFixture()
{
    // Closing what a test left open brings the architecture's current command group back to null
    // before it is destroyed.
    while (isGroupOpen())
        endGroup();
    // The architecture goes first, while the undo stack and the groups pushed to it still exist.
    m_architecture.reset();
}

// The new group is pushed while still empty, and later edits fill it. Two calls in a row leave the
// stack holding the first group, the first holding the second, and m_open listing both from
// outermost to innermost.
void HouseFixture::beginGroup()
{
    auto* group = new utilities::UndoCommandGroup;
    if (m_open.empty())
        m_undoStack.push(group);
    else
        m_open.back()->push(group);
    m_open.push_back(group);
    m_architecture->setCurrentCommandGroup(group);
}

void HouseFixture::endGroup()
{
    // A call without a matching beginGroup does nothing.
    if (m_open.empty())
        return;
    // Only the fixture's pointer is dropped; the group stays in its parent or on the undo stack.
    // Later commands then go to the enclosing group, or to none.
    m_open.pop_back();
    m_architecture->setCurrentCommandGroup(m_open.empty() ? nullptr : m_open.back());
}

namespace {

// Opens a group for one builder call unless the caller has one open.
class AutoGroup {
public:
    // Ownership is decided once, here. When addControlPointAt calls addControlPoint and addNode,
    // their AutoGroups find its group open and add none, so the three calls make one undo step.
    explicit AutoGroup(HouseFixture& fixture) : m_fixture(fixture), m_own(!fixture.isGroupOpen())
    {
        if (m_own)
            m_fixture.beginGroup();
    }
    // Runs on early returns too, and leaves a group that the caller opened open.
    ~AutoGroup()
    {
        if (m_own)
            m_fixture.endGroup();
    }

private:
    HouseFixture& m_fixture;
    bool m_own;
};

} // namespace

arch::ControlPoint* HouseFixture::addControlPoint()
{
    AutoGroup group(*this);
    return m_storey->createControlPoint();
}

arch::Node* HouseFixture::addNode(arch::ControlPoint* point, const math::Vector2f& position)
{
    AutoGroup group(*this);
    arch::ShallowNode snapshot;
    snapshot.id = m_architecture->allocateId();
    snapshot.position = position;
    arch::Node* node = m_storey->createNodeWithoutCommand(snapshot);
    // With a null point the node is still made and returned, just not registered anywhere.
    if (node && point)
        point->registerNode(node);
    return node;
}

// The point is not entered in m_pointsAt, so a later controlPointAt or addChain at this position
// makes a separate one.
arch::ControlPoint* HouseFixture::addControlPointAt(const math::Vector2f& position)
{
    AutoGroup group(*this);
    arch::ControlPoint* point = addControlPoint();
    addNode(point, position);
    return point;
}

arch::ControlPoint* HouseFixture::controlPointAt(const math::Vector2f& position)
{
    // The floats are compared exactly: {4, 0} finds the point made for {4, 0}, while a coordinate
    // that differs in its last bit gets a new one.
    const auto key = std::make_pair(position.x, position.y);
    auto it = m_pointsAt.find(key);
    if (it != m_pointsAt.end())
        return it->second;
    AutoGroup group(*this);
    arch::ControlPoint* point = addControlPoint();
    // The new point has no node yet; addChain registers one on it straight after this call.
    m_pointsAt[key] = point;
    return point;
}

arch::NodeList* HouseFixture::addChain(const std::vector<math::Vector2f>& positions, bool closed, float halfThickness,
                                       float height)
{
    AutoGroup group(*this);
    arch::NodeList* list = m_storey->createNodeListWithoutCommand(arch::ShallowNodeList());
    if (!list)
        return nullptr;
    std::vector<arch::ControlPoint*> points;
    for (const math::Vector2f& position : positions) {
        arch::ShallowNode snapshot;
        snapshot.position = position;
        // Both anchor arrays hold two sides, so four entries per node get the same thickness and
        // height.
        for (arch::ShallowNodeAnchorSide* sides : {snapshot.previousAnchorSides, snapshot.nextAnchorSides}) {
            for (int side = 0; side < 2; ++side) {
                sides[side].thickness = halfThickness;
                sides[side].height = height;
            }
        }
        arch::Node* node = m_storey->createNodeWithoutCommand(snapshot);
        arch::ControlPoint* point = controlPointAt(position);
        point->registerNode(node);
        list->appendNodeWithoutCommand(node);
        points.push_back(point);
    }
    // Walls wait until each point has its node and the list is closed.
    if (closed)
        list->closeWithoutCommand();
    // Four points give four segments when closed, the last from point 3 back to point 0, and three
    // when open. For an empty open chain the subtraction wraps to a huge number, and the size test
    // in the loop condition is what stops the loop.
    const std::size_t segments = closed ? points.size() : points.size() - 1;
    for (std::size_t i = 0; i < segments && points.size() > 1; ++i) {
        arch::ControlPoint* a = points[i];
        arch::ControlPoint* b = points[(i + 1) % points.size()];
        // Repeating a position gives the same point twice, which gets no wall. A side shared with
        // an earlier chain keeps the wall it has.
        if (a != b && !a->getWallTo(b))
            m_storey->createWallBetween(a, b);
    }
    return list;
}

arch::Wall* HouseFixture::addFreeWall(const math::Vector2f& start, const math::Vector2f& end, float halfThickness,
                                      float height)
{
    addChain({start, end}, false, halfThickness, height);
    // addChain has just entered both ends in m_pointsAt, so these lookups make no new points. If
    // the two points were already joined, the earlier wall is returned.
    return controlPointAt(start)->getWallTo(controlPointAt(end));
}

arch::Room* HouseFixture::addRoom(arch::NodeList* contour, const std::vector<arch::NodeList*>& holes)
{
    AutoGroup group(*this);
    arch::ShallowRoom snapshot;
    // A null contour leaves a default id in the snapshot; the holes must not be null.
    snapshot.contourId = contour ? contour->getId() : arch::Id();
    for (arch::NodeList* hole : holes)
        snapshot.holeIds.push_back(hole->getId());
    return m_storey->createRoom(snapshot);
}

arch::Object* HouseFixture::addObject(int kind, const math::Vector2f& at, arch::NodeList* list, arch::Node* previous)
{
    AutoGroup group(*this);
    arch::ShallowObject snapshot;
    snapshot.transform.position = {at.x, at.y, 0.0f};
    // The cube is centred on the position in x and y and stands on it, from 0 to 1 in z.
    snapshot.bounds = math::AABB3f({-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 1.0f});
    snapshot.constraintKind = kind;
    snapshot.typeName = "test::object" + std::to_string(kind);
    arch::Object* object = m_storey->createObject(snapshot);
    if (object) {
        arch::ObjectConstraint constraint;
        constraint.nodeList = list;
        constraint.previousNode = previous;
        // Placed objects carry their altitude and offset, as the placing tools give them.
        constraint.altitude = 0.0f;
        // A segment takes precedence over the room. The offset runs along the segment from its
        // midpoint: for (0,0) to (10,0) and an object at (7,0), it is (2,0)·(10,0) / 10 = 2.
        // Distance across the segment is dropped, and a segment of no length leaves the offset at
        // its default.
        if (previous && previous->nextNode()) {
            const math::Vector2f a = previous->position();
            const math::Vector2f b = previous->nextNode()->position();
            const math::Vector2f mid = (a + b) * 0.5f;
            const math::Vector2f d = b - a;
            const float length = d.length();
            if (length > 0.0f)
                constraint.positionFromCentre = {(at - mid).dot(d) / length, 0.0f};
        } else if (list && list->getRoom()) {
            // Without a segment the offset is measured from the room's centre, so the room must be
            // made before the object.
            constraint.positionFromCentre = at - list->getRoom()->getCentre();
        }
        object->setConstraint(constraint);
    }
    return object;
}

// The transform stays at its default and only the constraint says where the object goes. The list
// must not be null, as its first node is read.
arch::Object* HouseFixture::addWallObject(int kind, const std::string& typeName, const math::AABB3f& bounds,
                                          arch::NodeList* list, float offset)
{
    AutoGroup group(*this);
    arch::ShallowObject snapshot;
    snapshot.bounds = bounds;
    snapshot.constraintKind = kind;
    snapshot.typeName = typeName;
    arch::Object* object = m_storey->createObject(snapshot);
    if (object) {
        arch::ObjectConstraint constraint;
        constraint.nodeList = list;
        constraint.previousNode = list->firstNode();
        constraint.positionFromCentre = {offset, 0.0f};
        object->setConstraint(constraint);
    }
    return object;
}

arch::Wire* HouseFixture::addWire(const math::Vector3f& start, const math::Vector3f& end)
{
    AutoGroup group(*this);
    arch::ShallowWire snapshot;
    arch::Wire* wire = m_storey->createWire(snapshot);
    // The end points are set while the group is still open, so they belong to the same undo step
    // as the wire.
    if (wire)
        wire->setEndPoints(start, end);
    return wire;
}

arch::Comment* HouseFixture::addComment(const math::Vector3f& position, const std::string& text)
{
    AutoGroup group(*this);
    arch::ShallowComment snapshot;
    snapshot.position = position;
    snapshot.text = text;
    return m_storey->createComment(snapshot);
}

std::string HouseFixture::serialise() const
{
    proto::arch::Architecture message;
    m_architecture->saveToProto(&message);
    std::string bytes;
    utilities::serializeMessage(message, &bytes);
    return bytes;
}

void HouseFixture::useStorey(arch::Storey* storey)
{
    m_storey = storey;
    // These points belong to the storey just left; kept, they would be handed to chains on the new
    // one. Returning to a storey also starts with an empty map, so new chains there do not join
    // its earlier points.
    m_pointsAt.clear();
}

void buildTwoStoreyHouse(HouseFixture& house)
{
    arch::Storey* ground = &house.storey();
    GridHouseShape shape;
    shape.columns = 2;
    shape.rows = 2;
    shape.rooms = true;
    shape.openings = 2;
    // The four rooms share their inner sides, so this gives 12 walls rather than 16: six along
    // each direction.
    buildGridHouse(house, shape);
    house.inGroup([&] {
        const std::vector<arch::Room*> rooms = ground->getRooms();
        // rooms[0] relies on shape.rooms having been set above.
        house.addObject(arch::Object::CeilingFixture, {2, 1.5f}, rooms[0]->contour());
        house.addObject(arch::Object::FreeStanding, {6, 1.5f});
        house.addObject(arch::Object::FreeStanding, {2, 4.5f});
        house.addWire({1, 1, 0}, {3, 1, 0});
        house.addWire({5, 1, 0}, {5, 2, 2.5f});
        house.addComment({1, 1, 0}, "north");
    });

    house.useStorey(house.architecture().createStorey(3.0f));
    arch::NodeList* outer = house.addChain({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
    // The hole runs clockwise, with a signed area of -4, against the outer contour's
    // counter-clockwise +100.
    arch::NodeList* hole = house.addChain({{4, 6}, {6, 6}, {6, 4}, {4, 4}}, true);
    house.inGroup([&] {
        arch::Room* room = house.addRoom(outer, {hole});
        room->setRoomName("Hall");
        room->setFloorMaterial("oak");
        // The opening sits at the middle of the side from (0,0) to (10,0), so its offset is 0.
        house.addObject(arch::Object::Opening, {5, 0}, outer, outer->firstNode());
        house.addObject(arch::Object::CeilingFixture, {2, 2}, outer);
        house.addObject(arch::Object::FloorFixture, {8, 8}, outer);
        house.addObject(arch::Object::FreeStanding, {2, 8});
        house.addObject(arch::Object::FreeStanding, {8, 2});
        house.addWire({1, 1, 3}, {9, 1, 3});
        house.addWire({1, 9, 3}, {9, 9, 3});
        house.addComment({1, 1, 3}, "stairs");
        house.addComment({9, 9, 3}, "balcony");
        arch::ShallowPlan plan;
        plan.opacity = 0.5f;
        house.storey().createPlan(plan);
    });
    // The caller gets the fixture back on the storey it was on before.
    house.useStorey(ground);
}

FootprintTiling tileFootprints(const std::vector<arch::Wall*>& walls)
{
    FootprintTiling out;
    GeometryAlgo::MultiPolygonList footprints, merged;
    for (const arch::Wall* wall : walls) {
        const arch::PlanGeometry& footprint = wall->getGeometry();
        // Only the first contour counts towards the sum. An empty footprint adds nothing but still
        // goes into the union.
        if (!footprint.contours.empty())
            out.sum += std::fabs(footprint.contours[0].getSignedArea());
        footprints.push_back(footprint);
    }
    // On failure the area of -1 cannot equal a sum of absolute areas, so a comparison of the two
    // fails.
    if (!GeometryAlgo::unionPolygons(footprints, GeometryAlgo::MultiPolygonList{}, merged))
        return FootprintTiling{out.sum, -1.0, {}};
    out.unionArea = GeometryAlgo::polygonArea(merged);
    // A closed ring of walls, for example, leaves one hole: the floor inside it. The absolute
    // value makes the hole's direction irrelevant.
    for (const math::MultiPolygonf& part : merged)
        for (const math::Polygon2f& hole : part.holes)
            out.holeAreas.push_back(std::fabs(hole.getSignedArea()));
    return out;
}

} // namespace dmvtest
