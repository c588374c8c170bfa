/*
 * Tests how a wall derives its thickness, height, visibility, node lists and rooms from the node
 * sides that run along it. Most tests build a house from chains of points, fetch a wall by its two
 * control points and read its face records, which hold candidate sides for an end and a side of
 * the wall. Edits made through inGroup become one undo step, while the WithoutCommand setters
 * change the model with no step. Later tests compare whole models, by serialised bytes or by
 * faceDigest, after saving, loading, moving, undoing and redoing.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <map>
#include <string>

#include "Architecture/Architecture.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/NodeAnchor.h"
#include "Architecture/NodeList.h"
#include "Architecture/Room.h"
#include "Architecture/Shallow.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Architecture/architecture.pb.h"
#include "Platform/Logger.h"
#include "support/GridHouse.h"
#include "support/HouseFixture.h"
#include "support/TestSupport.h"

using namespace arch;

namespace {

// Looks up both ends by position, so a chain with a corner at `a` has to exist already: the result
// for `a` is dereferenced without a check. Swapping the arguments asks the other control point for
// the same connection; it does not change the direction in which the wall itself runs.
Wall* wallBetween(dmvtest::HouseFixture& house, const math::Vector2f& a, const math::Vector2f& b)
{
    return house.controlPointAt(a)->getWallTo(house.controlPointAt(b));
}

// Two rooms side by side: x in [0,4] and [4,8], y in [0,3], both contours counter-clockwise.
struct TwoRooms {
    // Member order matters here. The initialisers run from top to bottom, so the house must exist
    // before the chains, and both chains before the shared wall is looked up. The west chain
    // passes (4,0)->(4,3) as its second edge, and the east chain passes the same edge backwards,
    // (4,3)->(4,0), when it closes.
    dmvtest::HouseFixture house;
    NodeList* west = house.addChain({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, true);
    NodeList* east = house.addChain({{4, 0}, {8, 0}, {8, 3}, {4, 3}}, true);
    Wall* shared = wallBetween(house, {4, 0}, {4, 3});
};

} // namespace

// Checks that setThickness splits the value over the two faces and writes it to all candidate
// sides, not just the ones the wall currently resolves to. If some candidate kept the old value, a
// later change of the chosen side would bring the old thickness back.
TEST(WallTest, ThicknessIsTheMeanOfTheFacesAndSettingItWritesEveryCandidate)
{
    TwoRooms rooms;
    Wall* wall = rooms.shared;
    ASSERT_NE(wall, nullptr);
    EXPECT_FLOAT_EQ(wall->thickness(), 0.2f);
    // Two contours share this wall, so each end holds two candidates for the left and two for the
    // right: eight entries in total that the setter has to reach.
    for (int end = 0; end < 2; ++end)
        for (int code : {Wall::LeftSide, Wall::RightSide})
            EXPECT_EQ(wall->faceRecord(end, code).size(), 2u) << end << " " << code;

    // The group makes the writes to all the sides one undo step, which is why a single undo
    // further down is enough.
    rooms.house.inGroup([&] { wall->setThickness(0.3f); });
    for (int end = 0; end < 2; ++end)
        for (int code : {Wall::LeftSide, Wall::RightSide})
            for (const Wall::NodeAnchorSideResult& entry : wall->faceRecord(end, code)) {
                // Each side carries half of the wall: 0.3 / 2 = 0.15, and the two opposite faces
                // together give 0.3 again.
                EXPECT_FLOAT_EQ(entry.side->thickness(), 0.15f);
                // Setting a thickness also marks the nodes involved with KeepFlag. The mask is
                // compared with the flag itself, so other flags on the node do not disturb the
                // check.
                EXPECT_EQ(entry.side->node()->flags() & Node::KeepFlag, Node::KeepFlag);
            }
    EXPECT_FLOAT_EQ(wall->thickness(), 0.3f);
    // The neighbours keep theirs.
    EXPECT_FLOAT_EQ(wallBetween(rooms.house, {0, 0}, {4, 0})->thickness(), 0.2f);
    rooms.house.undoStack().undo();
    EXPECT_FLOAT_EQ(wall->thickness(), 0.2f);
}

// These control points are joined by a wall but no node list runs between them, so there is no
// side to read from. The wall then answers with fixed fallbacks: thickness 0.2, height 0, not
// visible, and null for its lists and sides. Callers must be ready for those nulls.
TEST(WallTest, WithoutResolvableFacesTheWallIsThinFlatAndInvisible)
{
    dmvtest::HouseFixture house;
    ControlPoint* a = house.addControlPoint();
    ControlPoint* b = house.addControlPoint();
    Wall* wall = nullptr;
    house.inGroup([&] { wall = house.storey().createWallBetween(a, b); });
    ASSERT_NE(wall, nullptr);
    EXPECT_FLOAT_EQ(wall->thickness(), 0.2f);
    EXPECT_FLOAT_EQ(wall->getHeight(), 0.0f);
    EXPECT_FALSE(wall->isVisible());
    EXPECT_EQ(wall->leftNodeList(), nullptr);
    EXPECT_EQ(wall->nodeAnchorSide(0, Wall::LeftSide), nullptr);
}

TEST(WallTest, FreeWallFacesFollowItsOwnListInEitherDirection)
{
    // `left` and `right` are the side indexes expected on the wall's left and right. A list drawn
    // against the wall has its own sides swapped relative to it, so index 1 ends up on the wall's
    // left.
    struct Case {
        bool reversed;
        int left;
        int right;
    };
    for (const Case& c : {Case{false, 0, 1}, Case{true, 1, 0}}) {
        dmvtest::HouseFixture house;
        const math::Vector2f start(0, 0), end(4, 0);
        NodeList* list = c.reversed ? house.addChain({end, start}, false) : house.addChain({start, end}, false);
        // The wall runs from `start` to `end` whichever way its list was drawn.
        house.storey().destroyWallWithoutCommand(wallBetween(house, start, end));
        Wall* wall = nullptr;
        house.inGroup(
            [&] { wall = house.storey().createWallBetween(house.controlPointAt(start), house.controlPointAt(end)); });
        ASSERT_NE(wall, nullptr);
        // Both ends are checked because the side index must be the same at the start and at the
        // end; otherwise a face would cross from one side of the wall to the other along its
        // length.
        for (int e = 0; e < 2; ++e) {
            const Wall::FaceRecord& left = wall->faceRecord(e, Wall::LeftSide);
            const Wall::FaceRecord& right = wall->faceRecord(e, Wall::RightSide);
            ASSERT_EQ(left.size(), 1u);
            ASSERT_EQ(right.size(), 1u);
            // A lone candidate has no other to be ordered against and carries FLT_MAX as its key.
            // Exact comparison is right here, since the constant is stored and not computed.
            EXPECT_EQ(left[0].key, FLT_MAX);
            EXPECT_EQ(left[0].side->sideIndex(), c.left) << "reversed " << c.reversed << " end " << e;
            EXPECT_EQ(right[0].side->sideIndex(), c.right) << "reversed " << c.reversed << " end " << e;
        }
        // With a single list along the wall, both faces belong to it, so left and right name the
        // same list.
        EXPECT_EQ(wall->leftNodeList(), list);
        EXPECT_EQ(wall->rightNodeList(), list);
        EXPECT_TRUE(wall->isVisible());
        EXPECT_TRUE(wall->isFree());
    }
}

// The wall's faces sit on anchor 1 of the list's first node and on anchor 0 of its last node.
// Height is the larger of the two start faces, max(2.5, 2.7) = 2.7. The 9.0 at the far end is left
// out of getHeight but counts in maxFaceHeight.
TEST(WallTest, HeightComesFromTheStartFaces)
{
    dmvtest::HouseFixture house;
    NodeList* list = house.addChain({{0, 0}, {4, 0}}, false, 0.1f, 2.0f);
    Wall* wall = wallBetween(house, {0, 0}, {4, 0});
    Node* start = list->firstNode();
    start->anchorSide(1, 0)->setHeightWithoutCommand(2.5f);
    start->anchorSide(1, 1)->setHeightWithoutCommand(2.7f);
    list->lastNode()->anchorSide(0, 0)->setHeightWithoutCommand(9.0f);
    EXPECT_FLOAT_EQ(wall->getHeight(), 2.7f);
    EXPECT_FLOAT_EQ(wall->maxFaceHeight(), 9.0f);
    // Hides all four faces, two at each end. With none left visible the wall itself is invisible,
    // and its height drops to 0 although the sides still store 2.5, 2.7 and 9.0.
    for (int side = 0; side < 2; ++side) {
        start->anchorSide(1, side)->setVisibleWithoutCommand(false);
        list->lastNode()->anchorSide(0, side)->setVisibleWithoutCommand(false);
    }
    EXPECT_FALSE(wall->isVisible());
    EXPECT_FLOAT_EQ(wall->getHeight(), 0.0f);
    // An invisible wall keeps its node lists.
    EXPECT_EQ(wall->leftNodeList(), list);
}

TEST(WallTest, ContoursOnBothSidesResolveToTheirOwnFaces)
{
    TwoRooms rooms;
    Wall* wall = rooms.shared; // from (4,0) to (4,3): the west room lies on its left
    // The expectations below depend on the wall's direction, so it is asserted first. Seen from
    // (4,0) towards (4,3), smaller x is on the left.
    ASSERT_EQ(wall->controlPoint(0)->position(), math::Vector2f(4, 0));
    EXPECT_EQ(wall->leftNodeList(), rooms.west);
    EXPECT_EQ(wall->rightNodeList(), rooms.east);
    // The west contour runs with the wall on (4,0)->(4,3): its left face is the wall's left.
    EXPECT_EQ(wall->nodeAnchorSide(0, Wall::LeftSide)->sideIndex(), ENodeAnchorSideLeft);
    EXPECT_EQ(wall->nodeAnchorSide(0, Wall::LeftSide)->node()->nodeList(), rooms.west);
    EXPECT_EQ(wall->nodeAnchorSide(0, Wall::RightSide)->node()->nodeList(), rooms.east);
    // The east contour runs this edge the other way, (4,3)->(4,0), so its left face looks towards
    // larger x, which is the wall's right. Both contours are counter-clockwise and therefore both
    // show their left face to their own room.
    EXPECT_EQ(wall->nodeAnchorSide(0, Wall::RightSide)->sideIndex(), ENodeAnchorSideLeft);
    // Ordered by the neighbouring walls, not lone.
    for (const Wall::NodeAnchorSideResult& entry : wall->faceRecord(0, Wall::LeftSide))
        EXPECT_NE(entry.key, FLT_MAX);
}

// Separates three questions about a side: which room it looks into, which room lies behind it, and
// whether it counts as backed. The rooms are added only here; the other tests on TwoRooms use the
// contours alone.
TEST(WallTest, RoomsOnEachSide)
{
    TwoRooms rooms;
    Room* west = rooms.house.addRoom(rooms.west);
    Room* east = rooms.house.addRoom(rooms.east);
    ASSERT_TRUE(west && east);
    Wall* wall = rooms.shared;
    EXPECT_EQ(wall->rooms().size(), 2u);
    EXPECT_TRUE(wall->isInterior());
    EXPECT_EQ(wall->getRoomOnSide(Wall::LeftSide), west);
    EXPECT_EQ(wall->getRoomOnSide(Wall::RightSide), east);
    // Behind a side means across the wall: the left face looks into the west room, so the east
    // room is behind it.
    EXPECT_EQ(wall->getRoomBehindSide(Wall::LeftSide), east);
    EXPECT_TRUE(wall->isSideBackedByRoom(Wall::LeftSide));
    EXPECT_TRUE(wall->isSideBackedByRoom(Wall::RightSide));
    EXPECT_EQ(wall->findSideRoom(Wall::LeftSide), west);
    EXPECT_EQ(wall->findSideRoom(Wall::RightSide), east);

    // The bottom edge of the west contour borders just one room, which is not enough to be
    // interior.
    Wall* outer = wallBetween(rooms.house, {0, 0}, {4, 0});
    EXPECT_TRUE(outer->hasSingleRoom());
    EXPECT_FALSE(outer->isInterior());

    // A free wall inside the west room backs no side; outside every room it backs both.
    Wall* inside = rooms.house.addFreeWall({1, 1.5f}, {3, 1.5f});
    EXPECT_EQ(inside->getSideRoom(), west);
    EXPECT_FALSE(inside->isAnySideBackedByRoom());
    EXPECT_EQ(inside->getRoomAroundEnd(0), west);
    EXPECT_EQ(wall->getRoomAroundEnd(0), nullptr); // it has rooms
    // At x from 20 to 24 this wall is far from both rooms, which end at x = 8. So a side can count
    // as backed while no room is found around the wall's end.
    Wall* outside = rooms.house.addFreeWall({20, 0}, {24, 0});
    EXPECT_EQ(outside->getRoomAroundEnd(1), nullptr);
    EXPECT_TRUE(outside->isSideBackedByRoom(Wall::LeftSide));
    EXPECT_TRUE(outside->isSideBackedByRoom(Wall::RightSide));
}

TEST(WallTest, ControlPointChangesAreUndoableByIdentifier)
{
    dmvtest::HouseFixture house;
    house.addChain({{0, 0}, {4, 0}}, false);
    Wall* wall = wallBetween(house, {0, 0}, {4, 0});
    ControlPoint* a = wall->controlPoint(0);
    ControlPoint* b = wall->controlPoint(1);
    // The chain was the first step, so the stack holds two after this. Unlike the setters of wires
    // and comments, setControlPoints records a command without comparing old and new values.
    house.inGroup([&] { wall->setControlPoints(a, b); }); // the same pair is still a step
    EXPECT_EQ(house.undoStack().size(), 2u);
    // Taking both ends away must also remove the wall from the control points' own lists. Undo has
    // to restore both directions of the link, hence the check through the wall and the one through
    // the control point.
    house.inGroup([&] { wall->setControlPoints(nullptr, nullptr); });
    EXPECT_TRUE(a->hasNoWalls());
    house.undoStack().undo();
    EXPECT_EQ(wall->controlPoint(0), a);
    EXPECT_EQ(a->getWallTo(b), wall);
}

TEST(WallTest, MessagesPreferTheDeprecatedIdentifier)
{
    dmvtest::HouseFixture house;
    ControlPoint* five = house.addControlPoint();
    ControlPoint* nine = house.addControlPoint();
    proto::arch::Wall message;
    // Creates the nested base messages, so that loading finds them present although they carry no
    // values.
    message.mutable_super()->mutable_super()->mutable_super();
    // The start is given twice with different identifiers, and the old field decides. The end is
    // given only in the new field, which is then used.
    message.set_deprecated_start_control_point_id(five->getId().value());
    message.mutable_start_control_point_id()->set_value(nine->getId().value());
    message.mutable_end_control_point_id()->set_value(nine->getId().value());
    Wall wall(&house.storey());
    wall.loadFromProto(message);
    EXPECT_EQ(wall.controlPoint(0), five);
    EXPECT_EQ(wall.controlPoint(1), nine);
}

// Saving must survive a wall that lacks an end: it is skipped with an error, while the rest of the
// house is written.
TEST(WallTest, AWallWithoutAnEndIsLeftOutOfTheSaveWithAnError)
{
    dmvtest::HouseFixture house;
    house.addChain({{0, 0}, {4, 0}, {4, 3}}, false);
    Wall* broken = wallBetween(house, {0, 0}, {4, 0});
    // Done without a command, so the broken state is set up directly and leaves no undo step.
    broken->setControlPointsWithoutCommand(broken->controlPoint(0), nullptr);
    dmvtest::LogCapture log;
    const std::string bytes = house.serialise();
    EXPECT_FALSE(bytes.empty());
    EXPECT_TRUE(log.contains(Logger::ERROR, "Wall " + std::to_string(broken->getId().value()) + " not saved"));
    proto::arch::Architecture message;
    ASSERT_TRUE(message.ParseFromString(bytes));
    // The chain made two walls, and only (4,0)-(4,3) is written.
    EXPECT_EQ(message.storeys(0).walls_size(), 1);
    proto::arch::Wall alone;
    // Saving the wall by itself reports failure and leaves the message without its base part, so a
    // caller does not get a half-filled record.
    EXPECT_FALSE(broken->saveToProto(&alone));
    EXPECT_FALSE(alone.has_super());
}

TEST(WallTest, FixtureHouseSavesLoadsAndSavesTheSameBytes)
{
    // Two rooms: a rectangle and a triangle on its east wall, six walls; one free wall.
    dmvtest::HouseFixture house;
    house.addChain({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, true, 0.1f, 2.5f);
    house.addChain({{4, 0}, {7, 1.5f}, {4, 3}}, true, 0.12f, 2.6f);
    house.addFreeWall({1, 1}, {3, 1});
    // Four walls from the rectangle, two from the triangle, whose third edge is already a wall of
    // the rectangle, and one free wall: 4 + 2 + 1 = 7. The shared edge must not produce a second
    // wall.
    ASSERT_EQ(house.storey().getWalls().size(), 7u);
    const std::string first = house.serialise();
    proto::arch::Architecture message;
    ASSERT_TRUE(message.ParseFromString(first));
    EXPECT_EQ(message.storeys(0).walls_size(), 7);
    EXPECT_EQ(message.storeys(0).node_lists_size(), 3);

    // The capture has to be in place before loading starts, so that messages from the load and
    // from the second save are both counted.
    dmvtest::LogCapture log;
    Architecture loaded;
    loaded.loadFromProto(message);
    proto::arch::Architecture again;
    loaded.saveToProto(&again);
    // Equal bytes are stricter than equal values: identifiers and the order of elements must
    // survive the round trip too.
    EXPECT_EQ(again.SerializeAsString(), first);
    EXPECT_EQ(log.count(Logger::ERROR), 0);
    EXPECT_EQ(log.count(Logger::WARNING), 0);

    // The loaded walls resolve the same faces.
    Storey* storey = loaded.getStoreys().begin()->second;
    // Comparing totals avoids having to match walls between the two models.
    float sum = 0.0f;
    for (Wall* wall : storey->getWalls())
        sum += wall->thickness();
    float expected = 0.0f;
    for (Wall* wall : house.storey().getWalls())
        expected += wall->thickness();
    EXPECT_FLOAT_EQ(sum, expected);
}

TEST(WallTest, GridHouseHasTheWallsItPromises)
{
    dmvtest::HouseFixture house;
    const dmvtest::GridHouseShape shape = dmvtest::gridShapeForWalls(50);
    // The shape is computed from the wanted count, and the builder reports what it made. Other
    // tests rely on this fixture, so its walls are checked for usable default values: 0.2 thick,
    // visible and 2.5 high.
    const dmvtest::GridHouse made = dmvtest::buildGridHouse(house, shape);
    EXPECT_EQ(made.walls, 50u);
    for (Wall* wall : house.storey().getWalls()) {
        EXPECT_FLOAT_EQ(wall->thickness(), 0.2f);
        EXPECT_TRUE(wall->isVisible());
        EXPECT_FLOAT_EQ(wall->getHeight(), 2.5f);
    }
}

namespace {

// Every wall's resolved faces and record keys, by identifiers, for comparing two models.
std::map<std::uint32_t, std::string> faceDigest(Storey& storey)
{
    // Keyed by wall identifier, so the order in which a storey lists its walls does not affect the
    // comparison. Reading the records also makes the walls evaluate their faces, and some callers
    // use the function just for that and drop the result.
    std::map<std::uint32_t, std::string> out;
    for (Wall* wall : storey.getWalls()) {
        // std::to_string prints floats with six decimals, so differences smaller than that do not
        // show up in the digest.
        std::string text = std::to_string(wall->thickness()) + " " + std::to_string(wall->getHeight()) + ":";
        for (int end = 0; end < 2; ++end) {
            for (int code : {Wall::LeftSide, Wall::RightSide}) {
                for (const Wall::NodeAnchorSideResult& entry : wall->faceRecord(end, code))
                    text += " " + std::to_string(entry.side->node()->getId().value()) + "/" +
                            std::to_string(entry.side->anchor()->index()) + "/" +
                            std::to_string(entry.side->sideIndex()) + "/" + std::to_string(entry.key);
                // The record lists the candidates, while this is the side picked from them. Both
                // go into the text, because equal candidates with a different pick would still be
                // a different wall.
                NodeAnchorSide* side = wall->nodeAnchorSide(end, code);
                text += side ? " =" + std::to_string(side->node()->getId().value()) : std::string(" =none");
                text += " |";
            }
        }
        out[wall->getId().value()] = text;
    }
    return out;
}

} // namespace

// A face evaluated before an edit must not survive it. The edited model, evaluated between rounds,
// has to give the same digest as a model loaded from its saved form, which starts with nothing
// evaluated.
TEST(WallTest, LazyFacesAfterMovesEqualAFreshEvaluation)
{
    dmvtest::HouseFixture house;
    dmvtest::GridHouseShape shape;
    shape.columns = 3;
    shape.rows = 3;
    shape.freeWalls = 2;
    dmvtest::buildGridHouse(house, shape);
    faceDigest(house.storey()); // evaluate everything once
    const std::vector<math::Vector2f> junctions{{4, 3}, {8, 3}, {4, 6}, {0, 0}};
    for (int round = 0; round < 3; ++round) {
        for (const math::Vector2f& at : junctions) {
            ControlPoint* point = house.controlPointAt(at);
            // The y offset grows with the round: (0.3, 0), then (0.3, -0.2), then (0.3, -0.4).
            house.inGroup([&] { point->moveNodes(point->position() + math::Vector2f(0.3f, -0.2f * round)); });
        }
        house.inGroup([&] { house.controlPointAt({8, 6})->walls()[0]->setThickness(0.1f + 0.05f * round); });
        // Evaluates again, so the next round's edits meet faces that are already worked out and
        // have to be refreshed.
        faceDigest(house.storey());
    }
    const std::map<std::uint32_t, std::string> lazy = faceDigest(house.storey());

    proto::arch::Architecture message;
    house.architecture().saveToProto(&message);
    Architecture fresh;
    fresh.loadFromProto(message);
    EXPECT_EQ(faceDigest(*fresh.getStoreys().begin()->second), lazy);
}

// Both lists cover the same two points, so they share one wall and no neighbouring wall can order
// them. The entries get UnorderedKey, not the FLT_MAX of a lone entry, and keep the order in which
// the lists were added.
TEST(WallTest, TwoContoursWithoutNeighboursKeepTheControlPointOrder)
{
    dmvtest::HouseFixture house;
    NodeList* a = house.addChain({{0, 0}, {4, 0}}, false);
    NodeList* b = house.addChain({{0, 0}, {4, 0}}, false);
    Wall* wall = wallBetween(house, {0, 0}, {4, 0});
    ASSERT_EQ(house.storey().getWalls().size(), 1u);
    const Wall::FaceRecord& record = wall->faceRecord(0, Wall::LeftSide);
    ASSERT_EQ(record.size(), 2u);
    EXPECT_EQ(record[0].key, Wall::UnorderedKey);
    EXPECT_EQ(record[1].key, Wall::UnorderedKey);
    EXPECT_EQ(record[0].side->node()->nodeList(), a);
    EXPECT_EQ(record[1].side->node()->nodeList(), b);
}

TEST(WallTest, DestroyingAControlPointLeavesNoDanglingEnd)
{
    dmvtest::HouseFixture house;
    house.addChain({{0, 0}, {4, 0}}, false);
    Wall* wall = wallBetween(house, {0, 0}, {4, 0});
    ControlPoint* start = wall->controlPoint(0);
    ControlPoint* end = wall->controlPoint(1);
    // The wall outlives its control point: its end is set to null, and it falls back to 0.2 thick
    // and invisible, as a wall without faces does.
    house.storey().destroyControlPointWithoutCommand(end);
    EXPECT_EQ(wall->controlPoint(0), start);
    EXPECT_EQ(wall->controlPoint(1), nullptr);
    EXPECT_FLOAT_EQ(wall->thickness(), 0.2f);
    EXPECT_FALSE(wall->isVisible());
    dmvtest::LogCapture log;
    house.serialise();
    // The one error is for the wall that is left out because it has lost an end.
    EXPECT_EQ(log.count(Logger::ERROR), 1);
}

TEST(WallTest, RandomEditsUndoToEachEarlierStateAndRedoToTheLast)
{
    dmvtest::HouseFixture house;
    dmvtest::GridHouseShape shape;
    shape.columns = 3;
    shape.rows = 2;
    shape.freeWalls = 2;
    dmvtest::buildGridHouse(house, shape);
    // states[0] is the house before any edit, and each pass adds one more, so there are groups + 1
    // = 121 states at the end.
    std::vector<std::string> states{house.serialise()};
    dmvtest::Picker next(7);
    const int groups = 120;
    for (int g = 0; g < groups; ++g) {
        // Each pass is one group, even when the picked edit finds nothing to change. Such a group
        // still has to count as an undo step, or the states would no longer line up with the undos
        // below.
        house.inGroup([&] {
            // Fetched anew in each pass, since opening or closing a list can change which walls
            // exist.
            const std::vector<Wall*> walls = house.storey().getWalls();
            Wall* wall = walls[next(static_cast<unsigned>(walls.size()))];
            switch (next(5)) {
            case 0:
                if (ControlPoint* point = wall->controlPoint(next(2)))
                    point->moveNodes(point->position() + math::Vector2f(0.1f * next(3), -0.1f * next(3)));
                break;
            case 1:
                wall->setThickness(0.1f + 0.05f * next(4));
                break;
            case 2:
                wall->setHeight(2.0f + 0.25f * next(4));
                break;
            case 3:
                if (NodeAnchorSide* side = wall->nodeAnchorSide(next(2), next(2) ? Wall::LeftSide : Wall::RightSide))
                    side->setVisible(!side->visible());
                break;
            default: {
                const std::vector<NodeList*>& lists = house.storey().getNodeLists();
                NodeList* list = lists[next(static_cast<unsigned>(lists.size()))];
                // Toggles the list: a closed one is opened after its first node and an open one is
                // closed. An open list of two nodes is left as it is, because closing it would run
                // back over the same edge.
                if (list->isClosed())
                    list->openAfter(list->firstNode());
                else if (list->nodeCount() > 2)
                    list->close();
                break;
            }
            }
        });
        // The digest itself is not needed. It makes the walls evaluate their faces, so the next
        // edit works on evaluated walls.
        faceDigest(house.storey());
        states.push_back(house.serialise());
    }
    for (int k = 1; k <= groups; ++k) {
        house.undoStack().undo();
        // After k undos the house must match state 120 - k; the first undo leads to states[119]
        // and the last to states[0]. Comparing inside ASSERT_TRUE keeps the binary strings out of
        // a failure message, and stopping at the first mismatch names the step that went wrong.
        ASSERT_TRUE(house.serialise() == states[groups - k]) << "after " << k << " undos";
    }
    for (int k = 0; k < groups; ++k)
        house.undoStack().redo();
    EXPECT_TRUE(house.serialise() == states.back());
}

TEST(WallTest, WithOneRoomOnlyTheFaceAwayFromTheRoomIsBacked)
{
    // The room lies on the wall's left: the left face looks into it, the right face has it
    // behind.
    dmvtest::HouseFixture house;
    NodeList* contour = house.addChain({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, true);
    Room* room = house.addRoom(contour);
    ASSERT_NE(room, nullptr);
    Wall* wall = wallBetween(house, {0, 0}, {4, 0}); // the room is on its left (y > 0)
    EXPECT_EQ(wall->getRoomOnSide(Wall::LeftSide), room);
    EXPECT_EQ(wall->getRoomOnSide(Wall::RightSide), nullptr);
    // A side's own room does not back it; only what lies across the wall counts. The left face
    // looks into the room with nothing behind it, so isAnySideBackedByRoom is true because of the
    // right face alone.
    EXPECT_FALSE(wall->isSideBackedByRoom(Wall::LeftSide));
    EXPECT_TRUE(wall->isSideBackedByRoom(Wall::RightSide));
    EXPECT_TRUE(wall->isAnySideBackedByRoom());
}

TEST(WallTest, ANodeListPickTieGoesToTheEndsEntry)
{
    dmvtest::HouseFixture house;
    NodeList* first = house.addChain({{0, 0}, {4, 0}}, false);
    NodeList* second = house.addChain({{0, 0}, {4, 0}}, false);
    Wall* wall = house.controlPointAt({0, 0})->getWallTo(house.controlPointAt({4, 0}));
    ASSERT_NE(wall, nullptr);
    ASSERT_EQ(house.storey().getWalls().size(), 1u);
    // Two lists along a wall without neighbours: every entry has the same key, in the order
    // of the nodes on the control point.
    const Wall::FaceRecord start = wall->faceRecord(0, Wall::LeftSide);
    const Wall::FaceRecord end = wall->faceRecord(1, Wall::LeftSide);
    ASSERT_EQ(start.size(), 2u);
    ASSERT_EQ(end.size(), 2u);
    for (const Wall::FaceRecord* record : {&start, &end}) {
        EXPECT_EQ((*record)[0].side->node()->nodeList(), first);
        EXPECT_EQ((*record)[0].key, (*record)[1].key);
        EXPECT_EQ((*record)[0].key, start[0].key);
    }
    EXPECT_EQ(wall->leftNodeList(), first);
    // The first visible entry at the start and at the end name different lists with equal
    // keys: the end's wins, whichever it is.
    start[0].side->setVisibleWithoutCommand(false);
    EXPECT_EQ(wall->leftNodeList(), first);
    start[0].side->setVisibleWithoutCommand(true);
    // Now the roles are swapped: the start offers the first list and the end the second, so the
    // second is returned. Together the two cases show that the end decides, not the order of the
    // lists.
    end[0].side->setVisibleWithoutCommand(false);
    EXPECT_EQ(wall->leftNodeList(), second);
}
