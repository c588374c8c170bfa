/*
 * Checks how a room derives its areas, holes, height, neighbours and saved properties from node
 * lists, walls and attached objects. Each test builds its own house in a HouseFixture from closed
 * chains of points, turns chains into rooms and then queries the room or the storey. Edits that
 * must be undoable run inside a command group, so that a single undo on the house's stack takes
 * back the whole group. Tests of persistence save to a protobuf message, sometimes alter it, and
 * load it into a second house. Expected areas follow from walls 0.2 thick, whose faces lie 0.1 to
 * either side of the node line.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>

#include "Architecture/Architecture.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/NodeAnchor.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Room.h"
#include "Architecture/Shallow.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Architecture/architecture.pb.h"
#include "Platform/Logger.h"
#include "support/FakeModelCatalogue.h"
#include "support/HouseFixture.h"
#include "support/TestSupport.h"

using namespace arch;

namespace {

// Runs counter-clockwise from the origin. Tests rely on this order: the first node is at (0, 0),
// the first wall runs along the bottom to (4, 0), and the centre is (2, 1.5).
const std::vector<math::Vector2f> Rectangle{{0, 0}, {4, 0}, {4, 3}, {0, 3}};

// Gives the corners from (x0, y0) counter-clockwise, or the same ring backwards. square(4, 4, 2,
// false) yields (4, 6), (6, 6), (6, 4), (4, 4), so the starting corner changes along with the
// direction.
std::vector<math::Vector2f> square(float x0, float y0, float size, bool counterClockwise = true)
{
    std::vector<math::Vector2f> points{{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}};
    if (!counterClockwise)
        std::reverse(points.begin(), points.end());
    return points;
}

// The same ring, whatever point it starts at.
bool sameRing(const math::Polygon2f& a, const math::Polygon2f& b, float tolerance = 1e-4f)
{
    // Two empty rings do not count as the same, so a geometry that came out empty cannot pass a
    // comparison by accident.
    if (a.size() != b.size() || a.empty())
        return false;
    // Tries each point of a as the partner of b[0]. With a = A, B, C, D and b = C, D, A, B the
    // match is found at shift 2. Direction still matters: a ring with its corners reversed matches
    // at no shift, so callers turn one side round first.
    for (std::size_t shift = 0; shift < a.size(); ++shift) {
        bool all = true;
        for (std::size_t i = 0; i < a.size() && all; ++i) {
            // The modulo wraps past the end of a: in the four-point example with shift 2, i = 2
            // reads a[0].
            const math::Vector2f d = a[(i + shift) % a.size()] - b[i];
            all = std::fabs(d.x) <= tolerance && std::fabs(d.y) <= tolerance;
        }
        if (all)
            return true;
    }
    return false;
}

} // namespace

TEST(RoomTest, AreasOfARectangleWithFacesOnBothSides)
{
    dmvtest::HouseFixture house;
    Room* room = house.addRoom(house.addChain(Rectangle, true));
    ASSERT_NE(room, nullptr);
    EXPECT_NEAR(room->getGeometry().area(), 12.0f, 1e-4f);
    EXPECT_NEAR(room->getIndoorAreaSize(), 10.64f, 1e-4f);
    EXPECT_NEAR(room->getOutdoorAreaSize(), 13.44f, 1e-4f);
    // No object cuts anything: the floor and ceiling areas are the indoor one.
    EXPECT_NEAR(room->getIndoorAreaExcludingBooleans(), 10.64f, 1e-4f);
    EXPECT_NEAR(room->getIndoorCeilingAreaExcludingBooleans(), 10.64f, 1e-4f);
    EXPECT_EQ(room->getContourNodeCount(), 4u);
    const math::Vector2f centre = room->getCentre();
    EXPECT_NEAR(centre.x, 2.0f, 1e-4f);
    EXPECT_NEAR(centre.y, 1.5f, 1e-4f);

    // Between the node line and the inner face: in the room, not indoors.
    EXPECT_TRUE(room->containsPoint({0.05f, 1.5f}));
    // x = 0.05 lies past the node line at 0 but short of the inner face at 0.1, so the two
    // containment queries must disagree here.
    EXPECT_FALSE(room->containsPointIndoor({0.05f, 1.5f}));
    EXPECT_TRUE(room->containsPointIndoor({2.0f, 1.5f}));
    EXPECT_FALSE(room->containsPoint({5.0f, 1.5f}));

    // The volumes: inside up to the height, then the slab under the node line.
    const Structure::VolumeList& volumes = room->volumes();
    // The order of the list is part of what is checked, because the entries below are read by
    // index.
    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_EQ(volumes[0]->kind(), 0);
    // The top equals the height of the walls, the same 2.5 that getHeight reports for an untouched
    // rectangle.
    EXPECT_FLOAT_EQ(volumes[0]->top(), 2.5f);
    EXPECT_EQ(volumes[1]->kind(), 15);
    EXPECT_FLOAT_EQ(volumes[1]->bottom(), -0.3f);
}

// Runs the same house twice with the hole drawn in opposite directions. The results must not
// differ, since code that subtracts holes by signed area depends on one fixed orientation.
TEST(RoomTest, HolesAreStoredClockwiseWhicheverWayTheyWereDrawn)
{
    for (bool counterClockwise : {true, false}) {
        SCOPED_TRACE(counterClockwise ? "counter-clockwise hole" : "clockwise hole");
        dmvtest::HouseFixture house;
        NodeList* contour = house.addChain(square(0, 0, 10), true);
        NodeList* hole = house.addChain(square(4, 4, 2, counterClockwise), true);
        Room* room = house.addRoom(contour, {hole});
        ASSERT_NE(room, nullptr);
        // The link has to hold from both ends: the room lists the hole and the hole's node list
        // names the room.
        EXPECT_EQ(hole->getRoom(), room);
        const PlanGeometry& geometry = room->getGeometry();
        ASSERT_FALSE(geometry.holes.empty());
        // A negative signed area means clockwise, opposite to a counter-clockwise contour.
        EXPECT_LT(geometry.holes.front().getSignedArea(), 0.0f);
        EXPECT_NEAR(geometry.area(), 100.0f - 4.0f, 1e-3f);
        EXPECT_FALSE(room->containsPoint({5, 5}));
        EXPECT_TRUE(room->containsPoint({1, 1}));

        // Only the link between room and list is undone here; the node list itself stays in the
        // storey, which is why the area below does not return to 100.
        room->removeHole(hole);
        EXPECT_EQ(hole->getRoom(), nullptr);
        EXPECT_TRUE(room->holes().empty());
        // Still a closed list inside the contour: it stays cut out, once.
        EXPECT_NEAR(room->getGeometry().area(), 96.0f, 1e-3f);
        room->removeHole(hole); // not a hole any more: nothing happens
    }
}

// The room lies outside the hole, so the hole's wall faces shift the other way from the contour's.
// Towards the room the 2 x 2 hole grows to 2.2 x 2.2, and away from it the hole shrinks to 1.8 x
// 1.8.
TEST(RoomTest, AWalledHoleCountsItsWallsAsFootprintNotFloor)
{
    // Both directions matter because an offset that took its side from the drawing order would
    // swap 2.2 and 1.8 for one of them, giving 73.20 indoors instead of 71.60.
    for (bool counterClockwise : {true, false}) {
        SCOPED_TRACE(counterClockwise ? "counter-clockwise hole" : "clockwise hole");
        dmvtest::HouseFixture house;
        NodeList* contour = house.addChain({{0, 0}, {10, 0}, {10, 8}, {0, 8}}, true);
        NodeList* hole = house.addChain(square(4, 3, 2, counterClockwise), true);
        Room* room = house.addRoom(contour, {hole});
        ASSERT_NE(room, nullptr);
        // 9.8 x 7.8 less 2.2 x 2.2; 10.2 x 8.2 less 1.8 x 1.8.
        EXPECT_NEAR(room->getIndoorAreaSize(), 71.60f, 1e-3f);
        EXPECT_NEAR(room->getOutdoorAreaSize(), 80.40f, 1e-3f);
    }
}

// The inner list is never handed over as a hole. The outer list finds it by itself as a
// constrained list, and the outer room's outlines are cut from that.
TEST(RoomTest, ANestedRoomCutsItsOutlinesOutOfTheTerrain)
{
    dmvtest::HouseFixture house;
    NodeList* outer = house.addChain(square(0, 0, 20), true);
    NodeList* inner = house.addChain(square(5, 5, 4), true);
    Room* terrain = house.addRoom(outer);
    Room* room = house.addRoom(inner);
    ASSERT_TRUE(terrain && room);
    ASSERT_EQ(outer->getConstrainedNodeLists(), std::vector<NodeList*>{inner});

    const PlanGeometry& indoor = terrain->getIndoorGeometry();
    ASSERT_EQ(indoor.holes.size(), 1u);
    // Indoors, the outer room's floor ends at the outer faces of the inner room's walls, a 4.2 x
    // 4.2 ring. It is reversed because a hole runs opposite to the contour it comes from.
    EXPECT_TRUE(sameRing(indoor.holes.front(), room->getOutdoorGeometry().contours.front().reversed()));
    const PlanGeometry& outdoor = terrain->getOutdoorGeometry();
    ASSERT_EQ(outdoor.holes.size(), 1u);
    // For the outdoor outline the cut moves to the inner room's inner faces, a 3.8 x 3.8 ring, so
    // the walls between the two rooms belong to this outline.
    EXPECT_TRUE(sameRing(outdoor.holes.front(), room->getIndoorGeometry().contours.front().reversed()));
    // The plain geometry cuts along the node line.
    EXPECT_NEAR(terrain->getGeometry().area(), 400.0f - 16.0f, 1e-3f);
    // 392.04 less 17.64 is 374.40. The tolerance is wider than for the smaller rooms because the
    // squares are larger.
    EXPECT_NEAR(terrain->getIndoorAreaSize(), 19.8f * 19.8f - 4.2f * 4.2f, 1e-2f);
}

TEST(RoomTest, HeightIsTheLowestFaceAndSettingItIsOneUndoStep)
{
    dmvtest::HouseFixture house;
    NodeList* contour = house.addChain(Rectangle, true);
    Room* room = house.addRoom(contour);
    ASSERT_NE(room, nullptr);
    EXPECT_FLOAT_EQ(room->getHeight(), 2.5f);
    // Lowers a single wall face at the second node and leaves the others at 2.5, which is enough
    // to bring the room's height down to 2.2.
    contour->firstNode()->nextNode()->anchorSide(1, 0)->setHeightWithoutCommand(2.2f);
    EXPECT_FLOAT_EQ(room->getHeight(), 2.2f);

    // Since the room reports its lowest face, reading 2.6 afterwards proves that the faces at 2.2
    // and at 2.5 were all raised. One undo must then restore the uneven heights, so the lowest is
    // 2.2 again and not 2.5.
    house.inGroup([&] { room->setHeight(2.6f); });
    EXPECT_FLOAT_EQ(room->getHeight(), 2.6f);
    house.undoStack().undo();
    EXPECT_FLOAT_EQ(room->getHeight(), 2.2f);
}

TEST(RoomTest, ConnectionAndOutlineQueries)
{
    dmvtest::HouseFixture house;
    NodeList* contour = house.addChain(Rectangle, true);
    Room* room = house.addRoom(contour);
    ASSERT_NE(room, nullptr);
    // Shares no control point with the rectangle or with the chain of walls added below, so no
    // path leads from it to the room.
    Wall* lone = house.addFreeWall({10, 0}, {12, 0});
    EXPECT_FALSE(room->isConnectedTo(lone));
    // Two walls from the corner (4, 3) out to (8, 3) then (8, 6); the last is joined to the room
    // only through the first.
    house.addFreeWall({4, 3}, {8, 3});
    Wall* far = house.addFreeWall({8, 3}, {8, 6});
    // Connection is followed through other walls, while being bounded by a wall means lying on the
    // contour itself. The far wall therefore passes this check and fails isBoundedByWall further
    // down.
    EXPECT_TRUE(room->isConnectedTo(far));
    EXPECT_FALSE(room->isConnectedTo(nullptr));

    Wall* bottom = house.controlPointAt({0, 0})->getWallTo(house.controlPointAt({4, 0}));
    Wall* right = house.controlPointAt({4, 0})->getWallTo(house.controlPointAt({4, 3}));
    Wall* left = house.controlPointAt({0, 3})->getWallTo(house.controlPointAt({0, 0}));
    EXPECT_TRUE(room->isBoundedByWall(bottom));
    EXPECT_FALSE(room->isBoundedByWall(far));
    // Next and previous follow the order of the contour: left (0, 3) to (0, 0), bottom to (4, 0),
    // right to (4, 3). A wall that is not on the contour has no next one and gives null.
    EXPECT_EQ(room->getNextWall(bottom), right);
    EXPECT_EQ(room->getPreviousWall(bottom), left);
    EXPECT_EQ(room->getNextWall(far), nullptr);
    EXPECT_TRUE(room->hasControlPoint(house.controlPointAt({4, 3})));
    EXPECT_FALSE(room->hasControlPoint(house.controlPointAt({8, 6})));
    EXPECT_EQ(room->getOtherRoom(bottom), nullptr);
    std::vector<Element*> segments;
    room->collectSegmentElements(segments);
    // Just the four sides of the contour count; the free walls joined at the corner (4, 3) add
    // neither segments nor anchors.
    EXPECT_EQ(segments.size(), 4u);
    std::vector<Element*> anchors;
    room->collectAnchorElements(anchors);
    EXPECT_EQ(anchors.size(), 4u);
}

// Destroying a room must clear the back links of its contour and hole lists but leave the lists
// alive, so that undo can attach the same hole list to the room again.
TEST(RoomTest, UndoingARoomDestructionBringsItsHolesBack)
{
    dmvtest::HouseFixture house;
    NodeList* contour = house.addChain(square(0, 0, 10), true);
    NodeList* hole = house.addChain(square(4, 4, 2, false), true);
    Room* room = house.addRoom(contour, {hole});
    ASSERT_NE(room, nullptr);
    house.inGroup([&] { room->setRoomName("Hall"); });
    // The id is kept because the room pointer is not used after the destruction; the restored room
    // is looked up by the same id.
    const Id id = room->getId();

    house.inGroup([&] { house.storey().destroyRoom(room); });
    EXPECT_EQ(house.storey().getRoom(id), nullptr);
    EXPECT_EQ(contour->getRoom(), nullptr);
    EXPECT_EQ(hole->getRoom(), nullptr);

    house.undoStack().undo();
    Room* back = house.storey().getRoom(id);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->holes(), std::vector<NodeList*>{hole});
    EXPECT_EQ(hole->getRoom(), back);
    EXPECT_EQ(back->roomName(), "Hall");
    EXPECT_NEAR(back->getGeometry().area(), 96.0f, 1e-3f);
}

TEST(RoomTest, AContourThatNamesNoListIsRefusedAndTheStoreyKept)
{
    dmvtest::HouseFixture house;
    NodeList* contour = house.addChain(Rectangle, true);
    const std::string before = house.serialise();
    dmvtest::LogCapture log;
    // Builds the snapshot by hand, with a fresh room id but a contour id that belongs to no list
    // in this house. Creation must return null, log an error and leave the existing contour
    // without a room.
    ShallowRoom snapshot;
    snapshot.id = house.architecture().allocateId();
    snapshot.contourId = Id(9999);
    EXPECT_EQ(house.storey().createRoomWithoutCommand(snapshot), nullptr);
    EXPECT_TRUE(log.contains(Logger::ERROR, "names no node list"));
    EXPECT_TRUE(house.storey().getRooms().empty());
    EXPECT_EQ(contour->getRoom(), nullptr);

    // The same from a saved storey: the room is dropped, the rest loads.
    house.addRoom(contour);
    proto::arch::Storey message;
    house.storey().saveToProto(&message);
    // The saved message is valid except for this one id, so what fails to load can be put down to
    // the contour reference alone.
    message.mutable_rooms(0)->mutable_contour_id()->set_value(9999);
    dmvtest::HouseFixture other;
    Storey* loaded = other.architecture().createStorey(3.0f);
    // Empties the captured log so that the check after the load cannot be met by the message from
    // the first attempt.
    log.clear();
    loaded->loadFromProto(message);
    EXPECT_TRUE(log.contains(Logger::ERROR, "names no node list"));
    EXPECT_TRUE(loaded->getRooms().empty());
    // The four walls and the node list of the rectangle must still arrive, which shows that a bad
    // room does not abort the load of its storey.
    EXPECT_EQ(loaded->getWalls().size(), 4u);
    EXPECT_EQ(loaded->getNodeLists().size(), 1u);
    (void)before;
}

// Both notifications belong to one destruction, so a listener that has heard the first must hear
// the second, even if it leaves the storey's listener list in between.
TEST(RoomTest, AListenerLeavingInRoomDestroyingStillHearsRoomDestroyed)
{
    struct Leaver : StoreyListener {
        Storey* storey = nullptr;
        std::vector<std::string> heard;
        void onRoomDestroying(Room*) override
        {
            heard.push_back("destroying");
            // Changes the listener list while the storey is notifying, which the notifying code
            // has to withstand. It also means the storey no longer holds this local listener when
            // the test ends.
            storey->removeListener(this);
        }
        void onRoomDestroyed(Room*) override { heard.push_back("destroyed"); }
    };
    dmvtest::HouseFixture house;
    Room* room = house.addRoom(house.addChain(Rectangle, true));
    Leaver leaver;
    leaver.storey = &house.storey();
    house.storey().addListener(&leaver);
    house.storey().destroyRoomWithoutCommand(room);
    EXPECT_EQ(leaver.heard, (std::vector<std::string>{"destroying", "destroyed"}));
}

TEST(RoomTest, FloorOpeningsOfAttachedObjectsLowerOnlyTheirArea)
{
    // A 1 x 1 floor opening (kind 2) and a 2 x 1 ceiling opening (kind 1), in model axes.
    dmvtest::FakeModelCatalogue catalogue;
    // Returns the same two rings for whatever object is asked about. The points lie in the plane y
    // = 0 of the model, so their x and z extents give the areas: 1 x 1 for the floor and 1 x 2 for
    // the ceiling.
    catalogue.cuts = [](const Object&) {
        std::vector<BooleanRing> rings(2);
        rings[0].kind = Room::FloorBoolean;
        rings[0].points = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}};
        rings[1].kind = Room::CeilingBoolean;
        rings[1].points = {{-0.5f, 0, -1}, {0.5f, 0, -1}, {0.5f, 0, 1}, {-0.5f, 0, 1}};
        return rings;
    };
    // Constructed after the catalogue it is given, so it is destroyed first and the catalogue
    // outlives it.
    dmvtest::HouseFixture house(catalogue);
    NodeList* contour = house.addChain(Rectangle, true);
    Room* room = house.addRoom(contour);
    Object* stairs = house.addObject(4, {2, 1.5f}, contour);
    ASSERT_TRUE(room && stairs);
    // Each kind of opening reduces its own surface only: the floor loses 1 and the ceiling loses
    // 2. Both openings lie fully indoors while the object stands at the centre.
    EXPECT_NEAR(room->getIndoorAreaExcludingBooleans(), 10.64f - 1.0f, 1e-3f);
    EXPECT_NEAR(room->getIndoorCeilingAreaExcludingBooleans(), 10.64f - 2.0f, 1e-3f);
    // Moved partly into the wall: only the part indoors (x from 0.1 to 0.6) counts.
    // (It follows the room's centre, so it moves by its offset from there.)
    ObjectConstraint moved = stairs->getConstraint();
    // The offset is (0.1, 1.5) - (2, 1.5) = (-1.9, 0). The floor opening then spans x from -0.4 to
    // 0.6, and with the inner face at 0.1 a strip of 0.5 x 1 remains to be subtracted.
    moved.positionFromCentre = math::Vector2f(0.1f, 1.5f) - room->getCentre();
    house.inGroup([&] { stairs->setConstraint(moved); });
    EXPECT_NEAR(room->getIndoorAreaExcludingBooleans(), 10.64f - 0.5f, 1e-3f);
}

TEST(RoomTest, AHoleListThatGoesLeavesItsRoomAndWallsInItsHoleAreOutside)
{
    dmvtest::HouseFixture house;
    NodeList* contour = house.addChain(square(0, 0, 10), true);
    NodeList* hole = house.addChain(square(4, 4, 2), true);
    Room* room = house.addRoom(contour, {hole});
    ASSERT_NE(room, nullptr);
    // A free wall standing in the hole is in no room; one beside it is in the room.
    Wall* inHole = house.addFreeWall({4.5f, 5}, {5.5f, 5});
    Wall* inRoom = house.addFreeWall({1, 1}, {2, 1});
    // Both ends lie within the hole's 4 to 6 square, so the contour around it does not count and
    // the query gives null.
    EXPECT_EQ(inHole->getRoomAroundEnd(0), nullptr);
    EXPECT_EQ(inRoom->getRoomAroundEnd(0), room);

    // Destroys the list itself, unlike removeHole, which only detaches it. With nothing left to
    // cut, the area goes back to the full 100, and the room must survive the loss.
    house.storey().destroyNodeListWithoutCommand(hole);
    EXPECT_TRUE(room->holes().empty());
    EXPECT_NEAR(room->getGeometry().area(), 100.0f, 1e-3f);
    EXPECT_EQ(house.storey().getRoom(room->getId()), room);
}

TEST(RoomTest, ObjectsOnAWallHearItsThicknessAndHeight)
{
    // Records the values heard, so the test can tell which objects were notified and with what.
    struct Hook : ObjectListener {
        std::vector<float> thicknesses, heights;
        void onAttachedWallSideThicknessChanged(Object*, Wall*, Element*, int, float thickness) override
        {
            thicknesses.push_back(thickness);
        }
        void onAttachedWallHeightChanged(Object*, Wall*, float height) override { heights.push_back(height); }
    };
    dmvtest::HouseFixture house;
    NodeList* contour = house.addChain(Rectangle, true);
    // Tied to a node as well as the contour, so it sits on the wall that starts there. The lamp
    // below is given the contour alone and must hear nothing about that wall.
    Object* window = house.addObject(Object::Opening, {2, 0}, contour, contour->firstNode());
    Object* lamp = house.addObject(Object::CeilingFixture, {2, 1.5f}, contour);
    Hook onWindow, onLamp;
    window->addListener(&onWindow);
    lamp->addListener(&onLamp);
    Wall* wall = contour->firstNode()->getNextWall();
    ASSERT_NE(wall, nullptr);
    (void)wall->getHeight();
    house.inGroup([&] { wall->setHeight(2.0f); });
    EXPECT_FLOAT_EQ(wall->getHeight(), 2.0f);
    ASSERT_FALSE(onWindow.heights.empty());
    // Compares the last value heard, so the test does not fix how many notifications one change of
    // height sends.
    EXPECT_FLOAT_EQ(onWindow.heights.back(), 2.0f);
    house.inGroup([&] { wall->setThickness(0.3f); });
    EXPECT_FALSE(onWindow.thicknesses.empty());
    EXPECT_TRUE(onLamp.heights.empty());
    EXPECT_TRUE(onLamp.thicknesses.empty());
    // The hooks are local and go out of scope before the house, so they are taken off while the
    // objects still exist.
    window->removeListener(&onWindow);
    lamp->removeListener(&onLamp);
}

// Saves a room whose hole was drawn clockwise and loads it elsewhere. The link between room and
// hole must be rebuilt in both directions, not just the ids restored.
TEST(RoomTest, ALoadedRoomKeepsItsHolesAndTheirListsKnowIt)
{
    dmvtest::HouseFixture house;
    NodeList* contour = house.addChain(square(0, 0, 10), true);
    NodeList* hole = house.addChain(square(4, 4, 2, false), true);
    house.addRoom(contour, {hole});
    house.addObject(Object::FreeStanding, {1, 1});
    // Stands in the middle of the hole, inside the contour but outside the room, so a containment
    // test against the contour alone would count it too.
    house.addObject(Object::FreeStanding, {5, 5});
    proto::arch::Storey message;
    house.storey().saveToProto(&message);

    dmvtest::HouseFixture other;
    other.storey().loadFromProto(message);
    ASSERT_EQ(other.storey().getRooms().size(), 1u);
    Room* room = other.storey().getRooms().front();
    ASSERT_EQ(room->holes().size(), 1u);
    NodeList* loadedHole = room->holes().front();
    EXPECT_EQ(loadedHole->getRoom(), room);
    EXPECT_NEAR(room->getGeometry().area(), 96.0f, 1e-3f);
    std::vector<Object*> inside;
    room->collectObjectsInside(inside);
    EXPECT_EQ(inside.size(), 1u); // the one in the hole is not
    std::vector<Wall*> walls;
    room->collectWalls(walls, false);
    EXPECT_TRUE(walls.empty()); // every wall has rooms, none stands free in it
    // The hole list going first must not leave the room pointing at it.
    other.storey().destroyNodeListWithoutCommand(loadedHole);
    EXPECT_TRUE(room->holes().empty());
    proto::arch::Storey again;
    other.storey().saveToProto(&again);
    // Saving again proves that no id of the destroyed list is written, which would otherwise leave
    // the file naming a list it does not contain.
    EXPECT_EQ(again.rooms(0).hole_ids_size(), 0);
}

TEST(RoomTest, PropertiesSurviveSaveAndLoadAndTerrainHasNoCeiling)
{
    dmvtest::HouseFixture house;
    Room* room = house.addRoom(house.addChain(Rectangle, true));
    house.inGroup([&] {
        room->setFloorMaterial("oak");
        room->setCeilingMaterial("plaster");
        room->setSideMaterial("concrete");
        room->setRoomName("Kitchen");
        room->setCeilingVisible(false);
    });
    proto::arch::Storey message;
    house.storey().saveToProto(&message);
    const proto::arch::MetaData& meta = message.rooms(0).meta_data();
    // Stops here unless there are six entries, since the loop and the edits below reach them by
    // index. The order of the keys is checked as well, so adding or moving a property means
    // changing this test.
    ASSERT_EQ(meta.custom_data_size(), 6);
    const char* keys[] = {"floor.material", "ceiling.material", "side.material", "ceiling.visible", "isTerrain", "name"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(meta.custom_data(i).key(), keys[i]);

    dmvtest::HouseFixture other;
    other.storey().loadFromProto(message);
    Room* loaded = other.storey().getRooms().front();
    EXPECT_EQ(loaded->floorMaterial(), "oak");
    EXPECT_EQ(loaded->ceilingMaterial(), "plaster");
    EXPECT_EQ(loaded->sideMaterial(), "concrete");
    EXPECT_EQ(loaded->roomName(), "Kitchen");
    EXPECT_FALSE(loaded->isCeilingVisible());
    EXPECT_FALSE(loaded->isTerrain());

    // A terrain saved with its ceiling on loads with it off; showing the ceiling ends the terrain.
    proto::arch::Storey terrain = message;
    // Index 3 is ceiling.visible and index 4 is isTerrain, as in the key table above. The pair is
    // a combination the load has to correct.
    terrain.mutable_rooms(0)->mutable_meta_data()->mutable_custom_data(3)->set_value_int(1);
    // A value other than 0 or 1 must still load as true.
    terrain.mutable_rooms(0)->mutable_meta_data()->mutable_custom_data(4)->set_value_int(7);
    dmvtest::HouseFixture third;
    third.storey().loadFromProto(terrain);
    Room* ground = third.storey().getRooms().front();
    EXPECT_TRUE(ground->isTerrain());
    EXPECT_FALSE(ground->isCeilingVisible());
    // The one call changes two properties, the ceiling and the terrain flag, and a single undo has
    // to bring both back together.
    third.inGroup([&] { ground->setCeilingVisible(true); });
    EXPECT_TRUE(ground->isCeilingVisible());
    EXPECT_FALSE(ground->isTerrain());
    third.undoStack().undo();
    EXPECT_TRUE(ground->isTerrain());
    EXPECT_FALSE(ground->isCeilingVisible());
}

TEST(RoomTest, SettersCompareOnRequestAndTerrainRoundTripsItsBytes)
{
    dmvtest::HouseFixture house;
    Room* room = house.addRoom(house.addChain(Rectangle, true));
    house.inGroup([&] { room->setRoomName("Hall"); });
    EXPECT_EQ(room->name(), "Hall");

    // Equal values with the compare flag push nothing; without it one command each.
    house.beginGroup();
    utilities::UndoCommandGroup* group = house.architecture().getCurrentCommandGroup();
    room->setFloorMaterial(room->floorMaterial(), true);
    room->setCeilingMaterial(room->ceilingMaterial(), true);
    room->setSideMaterial(room->sideMaterial(), true);
    room->setRoomName("Hall", true);
    room->setCeilingVisible(room->isCeilingVisible(), true);
    room->setTerrain(false, true);
    EXPECT_EQ(group->size(), 0u);
    // Same name as before but without the compare flag, so a command is recorded although nothing
    // changes.
    room->setRoomName("Hall");
    EXPECT_EQ(group->size(), 1u);
    house.endGroup();

    // Making terrain hides the ceiling, as the load does, so a round trip keeps the bytes.
    house.inGroup([&] { room->setTerrain(true); });
    EXPECT_FALSE(room->isCeilingVisible());
    const std::string saved = house.serialise();
    proto::arch::Architecture message;
    house.architecture().saveToProto(&message);
    dmvtest::HouseFixture other;
    other.architecture().loadFromProto(message);
    EXPECT_TRUE(other.serialise() == saved);
}

TEST(RoomTest, WallThicknessAlongTheContourAndListeners)
{
    dmvtest::HouseFixture house;
    Room* room = house.addRoom(house.addChain(Rectangle, true));
    EXPECT_NEAR(room->getWallThickness(), 0.2f, 1e-6f);
    // Applies to the walls along the contour as one step, so a single undo returns the reported
    // thickness to 0.2.
    house.inGroup([&] { room->setWallThickness(0.5f); });
    EXPECT_NEAR(room->getWallThickness(), 0.5f, 1e-6f);
    house.undoStack().undo();
    EXPECT_NEAR(room->getWallThickness(), 0.2f, 1e-6f);

    // The base listener is enough here, as only registration is tested. It is removed again before
    // the test ends, so the room keeps no pointer to a local.
    RoomListener listener;
    EXPECT_FALSE(room->hasListener(&listener));
    room->addListener(&listener);
    EXPECT_TRUE(room->hasListener(&listener));
    room->removeListener(&listener);
    EXPECT_FALSE(room->hasListener(&listener));
}
