/*
 * Exercises MergeSolver through GoogleTest by dragging control points over small hand-built
 * storeys and checking the walls, points, rooms and validity flags left behind. Most tests go
 * through dragIn, which runs the solver's frame protocol inside one undo group; a few drive the
 * solver by hand or use its static calls solveOnce and computeAxisSnap. The frame calls run in the
 * order openFrame, undoFrame, beginFrame, one or more beginMove and endMove pairs, updateValidity,
 * keepFrame. randomDrags feeds seeded moves through dragIn and records the storey after each step,
 * which the last tests compare by undo, by redo and between two solver modes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Architecture/Architecture.h"
#include "Core/Presentation/Services.h"
#include "Core/Presentation/Settings.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/NodeAnchor.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Room.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Core/Tools/AutomaticRoomCreator.h"
#include "Core/Entities/MergeSolver.h"
#include "support/GridHouse.h"
#include "support/HouseFixture.h"

using core::MergeSolver;
using math::Vector2f;

namespace {

// One drag as the tools run it: two frames (the second replays the move from the start
// state), the control points going to the targets, then the solver cleaning up; the whole
// drag is one undo step.
void dragIn(dmvtest::HouseFixture& house, const std::vector<arch::ControlPoint*>& points,
            const std::vector<Vector2f>& targets, const std::vector<arch::Element*>& moved, bool snap,
            bool neighbourhoodOnly = false, const std::function<void(const MergeSolver&)>& afterFrame = {},
            const core::Services* services = nullptr)
{
    arch::Storey& storey = house.storey();
    // Ids are collected up front because the work of one frame can destroy or recreate elements,
    // as when two points merge. Pointers from the caller are not used again once the frames start.
    std::vector<arch::Id> pointIds, elementIds;
    for (arch::ControlPoint* p : points)
        pointIds.push_back(p->getId());
    for (arch::Element* e : moved)
        elementIds.push_back(e->getId());
    // The group opens before the solver does any work and closes after keepFrame, so both frames
    // land in the same undo step. The tests that count undo steps depend on this.
    house.beginGroup();
    MergeSolver solver(&storey, services);
    solver.setNeighbourhoodOnly(neighbourhoodOnly);
    solver.openFrame();
    for (int frame = 0; frame < 2; ++frame) {
        // On the second pass this rewinds what the first one did, so the move is replayed from the
        // start state and not added on top of the first result.
        solver.undoFrame();
        solver.beginFrame();
        solver.beginMove(pointIds, elementIds);
        // Each point is looked up again by id, and one that has gone is skipped. targets is
        // indexed in parallel with points, so it needs at least as many entries.
        for (std::size_t i = 0; i < pointIds.size(); ++i)
            if (arch::ControlPoint* p = storey.getControlPoint(pointIds[i]))
                p->moveNodes(targets[i]);
        solver.endMove(snap, {}, false);
        solver.updateValidity();
        // The callback runs once per frame, twice per drag, after the validity pass and before
        // keepFrame. It can therefore see state that lasts only while the frame is open, such as
        // the guide flags.
        if (afterFrame)
            afterFrame(solver);
    }
    solver.keepFrame();
    house.endGroup();
}

// The house as geometry: every wall's two end positions (in either order) with its validity,
// every room's contour positions with its validity, sorted, so element ids do not count.
std::string geometryOf(arch::Storey& storey)
{
    std::vector<std::string> lines;
    // std::to_string prints six decimals, so two positions that differ by less than that
    // resolution can give the same text.
    auto at = [](const Vector2f& p) { return std::to_string(p.x) + "," + std::to_string(p.y); };
    for (arch::Wall* wall : storey.getWalls()) {
        std::string a = wall->controlPoint(0) ? at(wall->controlPoint(0)->position()) : "-";
        std::string b = wall->controlPoint(1) ? at(wall->controlPoint(1)->position()) : "-";
        // Putting the smaller text first removes the wall's direction: a wall from (4, 0) to (0,
        // 0) and one from (0, 0) to (4, 0) both give "wall 0.000000,0.000000 4.000000,0.000000".
        if (b < a)
            std::swap(a, b);
        lines.push_back("wall " + a + " " + b + (wall->isValid() ? "" : " invalid"));
    }
    for (arch::Room* room : storey.getRooms()) {
        std::vector<arch::Node*> nodes;
        if (room->contour())
            room->contour()->getNodes(nodes);
        std::vector<std::string> corners;
        for (const arch::Node* n : nodes)
            corners.push_back(at(n->position()));
        // Sorting removes the start corner and the winding from the comparison. It also means that
        // two contours through the same corners in a different order look equal here. A room
        // without a contour gives just "room" and its validity.
        std::sort(corners.begin(), corners.end());
        std::string line = "room";
        for (const std::string& c : corners)
            line += " " + c;
        lines.push_back(line + (room->isValid() ? "" : " invalid"));
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string& l : lines)
        out += l + "\n";
    return out;
}

// Seeded drags of control points over a grid house, a third of them followed by automatic
// rooms as the tools do; the state after every undo step is kept.
void randomDrags(dmvtest::HouseFixture& house, bool neighbourhoodOnly, std::vector<std::string>& states,
                 unsigned seed = 31, std::vector<std::string>* shapes = nullptr)
{
    dmvtest::GridHouseShape shape;
    shape.columns = 3;
    shape.rows = 2;
    shape.freeWalls = 2;
    shape.rooms = true;
    shape.openings = 2;
    dmvtest::buildGridHouse(house, shape);
    // Clearing the stack after the build makes the finished grid the starting point. From here on,
    // entry k of states is the storey after k undo steps, with entry 0 the untouched grid.
    house.undoStack().clear();
    arch::Storey& storey = house.storey();
    states.assign(1, house.serialise());
    dmvtest::Picker next(seed);
    // A step adds one state for the drag and at most one more for the room attempt, so a full run
    // leaves between 101 and 201 states.
    for (int step = 0; step < 100; ++step) {
        std::vector<arch::ControlPoint*> points;
        // Points without walls are left out because the drag below passes the front of the point's
        // wall list as the moved element, which needs a non-empty list.
        for (const auto& entry : storey.getControlPoints())
            if (!entry.second->hasNoWalls())
                points.push_back(entry.second);
        if (points.empty())
            break;
        arch::ControlPoint* point = points[next(static_cast<unsigned>(points.size()))];
        // The draws from 0 to 8 become offsets from -1 to 1 in quarter units on each axis: a draw
        // of 6 gives 0.25 * (6 - 4) = 0.5, and a draw of 4 leaves that axis alone.
        const Vector2f target = point->position()
                                + Vector2f(0.25f * (float(next(9)) - 4.0f), 0.25f * (float(next(9)) - 4.0f));
        dragIn(house, {point}, {target}, {point->walls().front()}, next(2) == 0, neighbourhoodOnly);
        states.push_back(house.serialise());
        // shapes gets no entry for the starting grid, so its entry k belongs to entry k + 1 of
        // states.
        if (shapes)
            shapes->push_back(geometryOf(storey));
        // The room attempt runs in a group of its own, separate from the drag's, and so gets its
        // own recorded state. Keep one push per group, or the step-by-step undo comparison loses
        // its alignment.
        if (next(3) == 0) {
            std::vector<arch::Id> ids{point->getId()};
            house.inGroup([&] { core::AutomaticRoomCreator(&storey).createRoomsFromWalls(ids, "", "", false, true); });
            states.push_back(house.serialise());
            if (shapes)
                shapes->push_back(geometryOf(storey));
        }
        // No wall may be left with a missing end after a step. A failing ASSERT returns from this
        // helper only, so the calling test carries on with the states recorded so far.
        for (arch::Wall* wall : storey.getWalls()) {
            ASSERT_NE(wall->controlPoint(0), nullptr) << "step " << step;
            ASSERT_NE(wall->controlPoint(1), nullptr) << "step " << step;
        }
        // The point a node refers to must be the same object the storey holds under that id. This
        // catches nodes left attached to a point that a merge has replaced.
        for (arch::Node* node : storey.getNodes())
            if (node->controlPoint())
                ASSERT_EQ(storey.getControlPoint(node->controlPoint()->getId()), node->controlPoint());
    }
}

// GoogleTest constructs a new fixture for each test, so house starts afresh every time. Tests that
// loop over several cases build a separate HouseFixture per case for the same reason.
class MergeSolverTest : public ::testing::Test {
protected:
    arch::Storey& storey() { return house.storey(); }

    // snap is off by default, which leaves out axis alignment; merging onto nearby points and
    // segments still happens, as the merge tests below show.
    void drag(const std::vector<arch::ControlPoint*>& points, const std::vector<Vector2f>& targets,
              const std::vector<arch::Element*>& moved, bool snap = false)
    {
        dragIn(house, points, targets, moved, snap);
    }

    // Returns null when no point lies there, and the first match in the storey's order when
    // several do. Call it again after a drag or an undo, since a point found earlier may have been
    // destroyed.
    arch::ControlPoint* pointAt(const Vector2f& at)
    {
        for (const auto& entry : house.storey().getControlPoints())
            if (entry.second->position() == at)
                return entry.second;
        return nullptr;
    }

    dmvtest::HouseFixture house;
};

TEST_F(MergeSolverTest, AnEndDraggedNearAnotherPointMergesExactlyOntoItAndOneUndoTakesItBack)
{
    house.addFreeWall({0, 0}, {4, 0});
    arch::Wall* b = house.addFreeWall({6, 0}, {6, 3});
    ASSERT_EQ(storey().getControlPoints().size(), 4u);
    // The count is taken after the walls are built, so the later check measures the drag alone.
    const std::size_t steps = house.undoStack().size();

    // The target is about 0.18 from the end at (4, 0), since the offset is (0.15, 0.1). That is
    // close enough to merge, and four points become three.
    drag({b->controlPoint(0)}, {{4.15f, 0.1f}}, {b});
    EXPECT_EQ(storey().getControlPoints().size(), 3u);
    arch::ControlPoint* corner = pointAt({4, 0});
    ASSERT_NE(corner, nullptr) << "the end lands on the point itself";
    EXPECT_TRUE(corner->hasNoWalls() == false);
    EXPECT_EQ(corner->wallCount(), 2u) << "both walls end on the merged point";
    EXPECT_EQ(storey().getWalls().size(), 2u);
    EXPECT_FALSE(storey().hasInvalidElement());
    EXPECT_EQ(house.undoStack().size(), steps + 1);

    house.undoStack().undo();
    EXPECT_EQ(storey().getControlPoints().size(), 4u);
    EXPECT_NE(pointAt({6, 0}), nullptr);
    EXPECT_NE(pointAt({4, 0}), nullptr);
    EXPECT_EQ(pointAt({4, 0})->wallCount(), 1u);
}

TEST_F(MergeSolverTest, WhatALaterMoveOfTheFrameDestroyedIsNotReadByTheValidityPass)
{
    // Several moves before one validity pass, as the room tracer runs them: the first touches
    // the room and its walls, then they go before the second move.
    arch::NodeList* contour = house.addChain({{0, 0}, {0, 3}, {4, 3}, {4, 0}}, true);
    arch::Room* room = nullptr;
    house.inGroup([&] { room = house.addRoom(contour); });
    ASSERT_NE(room, nullptr);
    house.addFreeWall({6, 0}, {6, 3});
    arch::ControlPoint* corner = pointAt({4, 3});
    arch::ControlPoint* free = pointAt({6, 3});
    ASSERT_NE(corner, nullptr);
    ASSERT_NE(free, nullptr);
    // The ids are read while everything still exists, because the room is destroyed between the
    // two moves.
    const arch::Id cornerId = corner->getId(), freeId = free->getId(), roomId = room->getId();
    house.beginGroup();
    MergeSolver solver(&storey());
    solver.openFrame();
    solver.undoFrame();
    solver.beginFrame();
    solver.beginMove({cornerId}, {roomId});
    storey().getControlPoint(cornerId)->moveNodes({4.5f, 3.5f});
    solver.endMove(false, {}, true);
    // Destroying the contour takes the room with it, as the next check confirms. The first move
    // has already named that room to the solver, so the validity pass at the end must cope with an
    // id that no longer resolves.
    storey().destroyNodeListRecursive(storey().getNodeList(contour->getId()));
    ASSERT_EQ(storey().getRooms().size(), 0u);
    // This move concerns only the separate wall at x = 6, yet it shares the frame with the first
    // move, and one updateValidity covers both.
    solver.beginMove({freeId}, {});
    storey().getControlPoint(freeId)->moveNodes({6.0f, 3.5f});
    solver.endMove(false, {}, true);
    solver.updateValidity();
    solver.keepFrame();
    house.endGroup();
    EXPECT_FALSE(storey().hasInvalidElement());
    // Both moves and the destruction sit in one group, so a single undo is enough to bring the
    // room back.
    house.undoStack().undo();
    EXPECT_EQ(storey().getRooms().size(), 1u);
}

TEST_F(MergeSolverTest, AMiddleJointMovedOntoTheStraightLineDissolvesIntoOneWall)
{
    house.addChain({{0, 0}, {2, 0.5f}, {4, 0}}, false);
    ASSERT_EQ(storey().getWalls().size(), 2u);
    arch::ControlPoint* middle = pointAt({2, 0.5f});
    ASSERT_NE(middle, nullptr);
    // At (2, 0) the joint lies on the line from (0, 0) to (4, 0), so it carries no bend: two walls
    // become one and three points become two.
    drag({middle}, {{2, 0}}, {middle->walls()[0], middle->walls()[1]});
    EXPECT_EQ(storey().getWalls().size(), 1u);
    EXPECT_EQ(storey().getControlPoints().size(), 2u);
    arch::Wall* wall = storey().getWalls().front();
    EXPECT_TRUE(wall->connects(pointAt({0, 0}), pointAt({4, 0})));

    // A bent joint stays.
    house.undoStack().undo();
    // The joint was dissolved by the first drag, so it is looked up again after the undo.
    middle = pointAt({2, 0.5f});
    ASSERT_NE(middle, nullptr);
    drag({middle}, {{2, 0.4f}}, {middle->walls()[0], middle->walls()[1]});
    EXPECT_EQ(storey().getWalls().size(), 2u);
}

TEST_F(MergeSolverTest, AMillimetreOffsetIsNeverChosenAsSnap)
{
    house.addFreeWall({0, 0}, {0, 3});
    arch::Wall* moved = house.addFreeWall({5, 0}, {9, 0});
    // The whole wall moves: its start lands (0.0008, -0.0005) from the other wall's end, its
    // far end far from anything. Snapping by that offset would shift the far end too.
    drag({moved->controlPoint(0), moved->controlPoint(1)}, {{-0.0008f, 0.0005f}, {4, 2}}, {moved});
    // Applying the near end's offset as a snap to the whole wall would have put this end at
    // (4.0008, 1.9995).
    EXPECT_NE(pointAt({4, 2}), nullptr) << "the far end stays where the drag put it";
    EXPECT_NE(pointAt({0, 0}), nullptr) << "the near end still merges";
    // Four points become three: only the near end joins the other wall.
    EXPECT_EQ(storey().getControlPoints().size(), 3u);
}

TEST_F(MergeSolverTest, ThePerpendicularSecondSnapClosesACornerOnTwoSegments)
{
    house.addFreeWall({-4, 0}, {4, 0});
    house.addFreeWall({0, -4}, {0, 4});
    // The ends of the two crossing walls are four units from the origin, so only their segments,
    // and no end point, are within reach of the drop.
    arch::Wall* moved = house.addFreeWall({3, 3}, {3, 2});
    // The nearest target is the horizontal wall (0.1 below); once there, the vertical one
    // is 0.15 away at right angles to the first move.
    drag({moved->controlPoint(1)}, {{0.15f, 0.1f}}, {moved});
    ASSERT_NE(moved->controlPoint(1), nullptr);
    EXPECT_EQ(moved->controlPoint(1)->position(), Vector2f(0, 0));
}

TEST_F(MergeSolverTest, AWallEndDroppedOnASegmentMakesATJunction)
{
    house.addFreeWall({0, 0}, {4, 0});
    arch::Wall* moved = house.addFreeWall({2, 3}, {2, 2});
    drag({moved->controlPoint(1)}, {{2.05f, 0.12f}}, {moved});
    // The foot of (2.05, 0.12) on the wall along y = 0 is (2.05, 0).
    arch::ControlPoint* joint = pointAt({2.05f, 0});
    ASSERT_NE(joint, nullptr) << "the end snaps onto the segment at its foot";
    // The three walls at the joint are the two halves of the met wall and the dragged one, which
    // are also all the walls of the storey.
    EXPECT_EQ(joint->wallCount(), 3u) << "the crossed wall is split in two at the joint";
    EXPECT_EQ(storey().getWalls().size(), 3u);
}

// A T splits the met segment with a node of its own: both halves keep the faces the segment
// had (thickness and height, as drawn) and what hangs on the wall stays where it was.
TEST_F(MergeSolverTest, ASegmentSplitAtATKeepsItsFacesAndTheObjectsOnIt)
{
    struct Case {
        const char* what;
        bool metWallMoves;
    };
    for (const Case& c : {Case{"a wall's end dropped on a wall", false}, Case{"a wall dropped on a wall's end", true}}) {
        SCOPED_TRACE(c.what);
        // This local house hides the fixture's member, so each case starts from an empty storey.
        dmvtest::HouseFixture house;
        // In the moving case the wall starts 0.4 below the other wall's end at (2.05, 0) and is
        // dragged up onto it. In the other case it already lies on y = 0 and the other wall's end
        // is dropped 0.02 above it.
        arch::Wall* met = house.addFreeWall({0, c.metWallMoves ? -0.4f : 0.0f}, {4, c.metWallMoves ? -0.4f : 0.0f},
                                            0.15f, 2.2f);
        arch::Wall* other = c.metWallMoves ? house.addFreeWall({2.05f, 0}, {2.05f, 3}) : house.addFreeWall({2.05f, 3}, {2.05f, 2});
        arch::ControlPoint* near = other->controlPoint(c.metWallMoves ? 0 : 1);
        std::vector<arch::NodeList*> lists;
        met->collectNodeLists(lists);
        ASSERT_EQ(lists.size(), 1u);
        // The door sits at x = 3.2, beyond the cut at x = 2.05, so after the split it belongs on
        // the far half and not on the part next to the wall's start.
        arch::Object* door = house.addObject(2, {3.2f, met->controlPoint(0)->position().y}, lists[0], lists[0]->firstNode());
        ASSERT_NE(door, nullptr);
        if (c.metWallMoves)
            dragIn(house, {met->controlPoint(0), met->controlPoint(1)}, {{0, 0}, {4, 0}}, {met}, false);
        else
            dragIn(house, {near}, {{2.05f, 0.02f}}, {other}, false);

        ASSERT_EQ(house.storey().getWalls().size(), 3u) << "no T" << geometryOf(house.storey());
        for (arch::Wall* wall : house.storey().getWalls()) {
            // The other wall was built without the 0.15 and 2.2 given to the met wall, so only the
            // two halves are checked, at both ends and on both sides.
            if (wall == other)
                continue;
            for (int end = 0; end < 2; ++end)
                for (int side : {arch::Wall::LeftSide, arch::Wall::RightSide}) {
                    const arch::NodeAnchorSide* face = wall->nodeAnchorSide(end, side);
                    ASSERT_NE(face, nullptr);
                    EXPECT_FLOAT_EQ(face->thickness(), 0.15f) << "end " << end << " side " << side;
                    EXPECT_FLOAT_EQ(face->height(), 2.2f) << "end " << end << " side " << side;
                }
        }
        // x must stay the same in both cases. In the moving case y starts at -0.4 and must follow
        // the wall to 0.
        EXPECT_NEAR(door->getTransform().position.x, 3.2f, 1e-4f) << "the door moved along its wall";
        EXPECT_NEAR(door->getTransform().position.y, 0.0f, 1e-4f);
    }
}

TEST_F(MergeSolverTest, AxisQueryKeepsTheNearestCandidateOnEachAxis)
{
    arch::ControlPoint* left = house.addControlPointAt({-0.03f, 5});
    arch::ControlPoint* right = house.addControlPointAt({0.01f, 7});
    arch::ControlPoint* low = house.addControlPointAt({3, 0.05f});
    // This point is nearer to the origin than the other candidates on both axes, so it would win
    // each of them if the exclusion list were ignored.
    arch::ControlPoint* excluded = house.addControlPointAt({0.001f, 0.001f});
    const struct {
        std::vector<arch::ControlPoint*> candidates;
        bool xFound, yFound;
        Vector2f snapped;
    } cases[] = {
        {{left, right, low}, true, true, {0.01f, 0.05f}}, // +0.01 beats -0.03 by distance
        {{left}, true, false, {-0.03f, 0}},
        {{low}, false, true, {0, 0.05f}},
        {{excluded}, false, false, {0, 0}},
        {{}, false, false, {0, 0}},
    };
    for (const auto& c : cases) {
        // The axes are decided separately, within a reach of 0.1. In the first row x can choose
        // between -0.03 and 0.01 and takes 0.01, while y finds only 0.05, since 5 and 7 are too
        // far. An axis without a candidate keeps the query's own coordinate, here 0.
        const core::AxisSnap snap = MergeSolver::computeAxisSnap({0, 0}, 0.1f, c.candidates, {excluded});
        EXPECT_EQ(snap.xFound, c.xFound);
        EXPECT_EQ(snap.yFound, c.yFound);
        EXPECT_EQ(snap.snapped, c.snapped);
    }
}

TEST_F(MergeSolverTest, AxisSnapAlignsTheDraggedEndAndSetsItsGuideFlag)
{
    arch::Wall* wall = house.addFreeWall({0, 0}, {4, 0});
    // The wall's other end at (0, 0) is 4 away on x and 2.05 away on y, so neither axis aligns.
    drag({wall->controlPoint(1)}, {{4, 2.05f}}, {wall}, true);
    EXPECT_EQ(wall->controlPoint(1)->position(), Vector2f(4, 2.05f)) << "nothing within reach to align with";
    arch::ControlPoint* end = wall->controlPoint(1);
    int guided = 0;
    // Now x is only 0.1 from the other end and aligns to 0, while y is still 2.05 away and keeps
    // its value. The callback runs in both frames, hence the expected count of two.
    dragIn(house, {end}, {{0.1f, 2.05f}}, {wall}, true, false, [&](const MergeSolver& solver) {
        // While the drag runs the guide shows on x only, and the solver names the point.
        guided += end->snappedX() && !end->snappedY();
        const std::vector<arch::Id>& aligned = solver.getAlignedControlPointIds();
        EXPECT_NE(std::find(aligned.begin(), aligned.end(), end->getId()), aligned.end());
    });
    EXPECT_EQ(guided, 2) << "no guide flag during the drag";
    EXPECT_EQ(end->position(), Vector2f(0, 2.05f)) << "aligned on x with its own other end";
    EXPECT_FALSE(end->snappedX()) << "the guide flags go with the kept frame";
}

// With the grid's snapping on, a dragged end aligns with the storey's other points as the
// tracer's start point does; without it only with its own wall's points.
TEST_F(MergeSolverTest, GridSnappingAlignsADraggedEndWithTheStoreysOtherPoints)
{
    for (const bool gridSnap : {false, true}) {
        SCOPED_TRACE(gridSnap ? "grid snapping on" : "grid snapping off");
        dmvtest::HouseFixture fresh;
        core::Settings settings;
        settings.setSnap(gridSnap);
        // Services refers to the settings by pointer, so both locals have to outlive the drag that
        // uses them.
        core::Services services;
        services.settings = &settings;
        arch::Wall* wall = fresh.addFreeWall({0, 0}, {4, 0});
        fresh.addFreeWall({8, 3}, {8, 6});
        // The dragged end at y = 3.04 is 0.04 from the y of the second wall's start at (8, 3),
        // although that point is 4 away on x. With the setting on, y becomes 3; with it off, the
        // wall's own start at y = 0 is too far to align with.
        dragIn(fresh, {wall->controlPoint(1)}, {{4, 3.04f}}, {wall}, true, false, {}, &services);
        EXPECT_EQ(wall->controlPoint(1)->position(), Vector2f(4, gridSnap ? 3.0f : 3.04f));
    }
}

TEST_F(MergeSolverTest, RoomValidityByOverlapNestingAndEqualGeometry)
{
    struct Case {
        const char* name;
        std::vector<Vector2f> second;
        bool firstValid, secondValid;
    } cases[] = {
        {"overlapping", {{2, 2}, {6, 2}, {6, 6}, {2, 6}}, false, false},

        {"inside", {{1, 1}, {2, 1}, {2, 2}, {1, 2}}, true, true},
        {"equal", {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, false, false},
        {"apart", {{10, 0}, {14, 0}, {14, 4}, {10, 4}}, true, true},
    };
    for (const Case& c : cases) {
        dmvtest::HouseFixture fresh;
        arch::Room* first = fresh.addRoom(fresh.addChain({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, true));
        arch::Room* second = fresh.addRoom(fresh.addChain(c.second, true));
        ASSERT_TRUE(first && second) << c.name;
        fresh.beginGroup();
        // Only the first room is passed in, yet the second one's flag is checked as well, so the
        // pass must also update the rooms that the given one conflicts with. A room wholly inside
        // another counts as valid, unlike a partial overlap or an equal outline.
        MergeSolver::solveOnce(false, {}, {first->getId()}, true, &fresh.storey());
        fresh.endGroup();
        EXPECT_EQ(first->isValid(), c.firstValid) << c.name;
        EXPECT_EQ(second->isValid(), c.secondValid) << c.name;
    }
}

TEST_F(MergeSolverTest, AFreeWallInsideOneRoomDoesNotEndTheChecksOfTheNextRooms)
{
    arch::Room* first = house.addRoom(house.addChain({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, true));
    // The free wall lies inside the first room and is created before the second, so the first
    // room's checks meet it before the equal pair is examined.
    house.addFreeWall({1, 1}, {3, 1});
    arch::Room* second = house.addRoom(house.addChain({{10, 0}, {14, 0}, {14, 4}, {10, 4}}, true));
    // On the same walls as the second: only the room pass can tell.
    arch::Room* third = house.addRoom(house.addChain({{10, 0}, {14, 0}, {14, 4}, {10, 4}}, true));
    // The third room is not named in the call; it must be marked through its conflict with the
    // second.
    house.inGroup([&] { MergeSolver::solveOnce(false, {}, {first->getId(), second->getId()}, true, &storey()); });
    EXPECT_TRUE(first->isValid());
    EXPECT_FALSE(second->isValid()) << "the equal room after the free wall is still found";
    EXPECT_FALSE(third->isValid());
}

TEST_F(MergeSolverTest, AStoreyWidePassReusesAnOrphanWallForAMissingOneAndDropsTheRest)
{
    house.addChain({{0, 0}, {4, 0}, {4, 3}}, false);
    arch::Wall* spare = house.addFreeWall({10, 0}, {12, 0});
    ASSERT_EQ(storey().getWalls().size(), 3u);
    // The chain's first wall loses its ends; the spare wall's own list goes.
    house.inGroup([&] {
        // Clearing both ends leaves the wall object without points, while the chain's nodes still
        // run from (0, 0) to (4, 0). The storey then lacks a wall for that stretch and has one
        // wall too many.
        arch::Wall* first = storey().findWallBetween(pointAt({0, 0}), pointAt({4, 0}));
        ASSERT_NE(first, nullptr);
        first->setControlPoints(nullptr, nullptr);
    });
    const arch::Id spareId = spare->getId();
    // With no points or elements named, the pass covers the whole storey.
    house.inGroup([&] { MergeSolver::solveOnce(false, {}, {}, true, &storey()); });
    EXPECT_NE(storey().findWallBetween(pointAt({0, 0}), pointAt({4, 0})), nullptr) << "the missing wall is back";
    EXPECT_NE(storey().findWallBetween(pointAt({4, 0}), pointAt({4, 3})), nullptr);
    EXPECT_NE(storey().getWall(spareId), nullptr) << "the spare keeps its own list and stays";
    // Still three walls, so the one that lost its ends does not linger beside a newly made one.
    EXPECT_EQ(storey().getWalls().size(), 3u);
}

TEST_F(MergeSolverTest, AWallDraggedAcrossAnotherMakesBothInvalidUntilItLeaves)
{
    arch::Wall* still = house.addFreeWall({0, 0}, {4, 0});
    arch::Wall* moved = house.addFreeWall({2, 1}, {2, 3});
    // The wall now runs from (2, 3) to (2, -1) and crosses the other at (2, 0), one unit from its
    // own end. That is too far to snap into a T, so both walls stay whole and become invalid.
    drag({moved->controlPoint(0)}, {{2, -1}}, {moved});
    EXPECT_FALSE(moved->isValid());
    EXPECT_FALSE(still->isValid());
    EXPECT_TRUE(storey().hasInvalidElement());
    drag({moved->controlPoint(0)}, {{2, 1.5f}}, {moved});
    EXPECT_TRUE(moved->isValid());
    // This wall is not part of either drag, so its flag recovers only because the validity pass
    // also looks at what the moved wall used to cross.
    EXPECT_TRUE(still->isValid());
}

// Every drag and every room attempt is one undo step, the model stays whole, undoing them one
// by one walks back through the same states and redoing them gives back the end.
TEST_F(MergeSolverTest, RandomDragsOverAGridHouseUndoStepByStep)
{
    std::vector<std::string> states;
    randomDrags(house, false, states);
    // One recorded state per undo step plus the starting grid. If this fails, the indices in the
    // loop below would not match.
    ASSERT_EQ(house.undoStack().size() + 1, states.size());
    // After undoing step k the storey must serialise exactly as it did before that step, down to
    // the starting grid at index 0.
    for (std::size_t k = states.size() - 1; k > 0; --k) {
        house.undoStack().undo();
        ASSERT_TRUE(house.serialise() == states[k - 1]) << "undo of step " << k;
    }
    while (house.undoStack().canRedo())
        house.undoStack().redo();
    EXPECT_TRUE(house.serialise() == states.back());
}

// The neighbourhood form of the storey-wide phases makes the same walls and rooms, step for
// step (which orphan wall is reused may differ, so ids are not compared).
TEST_F(MergeSolverTest, NeighbourhoodOnlyPhasesGiveTheSameWallsAndRoomsAsTheStoreyWideOnes)
{
    for (unsigned seed : {31u, 7u, 2027u, 99u}) {
        std::vector<std::string> bytes, wide, near;
        dmvtest::HouseFixture one, other;
        // Both runs share bytes because randomDrags resets it at the start; only the geometry
        // lists are compared.
        randomDrags(one, false, bytes, seed, &wide);
        randomDrags(other, true, bytes, seed, &near);
        // Equal lengths are checked first because the loop indexes both lists by the length of
        // one.
        ASSERT_EQ(wide.size(), near.size()) << "seed " << seed;
        for (std::size_t k = 0; k < wide.size(); ++k)
            ASSERT_EQ(wide[k], near[k]) << "seed " << seed << ", step " << k;
    }
}

TEST_F(MergeSolverTest, VanishedIdsAreSkipped)
{
    arch::Wall* wall = house.addFreeWall({0, 0}, {4, 0});
    const arch::Id gone(987654);
    house.beginGroup();
    MergeSolver solver(&storey());
    solver.openFrame();
    solver.undoFrame();
    solver.beginFrame();
    // The unknown id comes first in both lists, so the solver has to pass over it and still handle
    // the real point and wall behind it.
    solver.beginMove({gone, wall->controlPoint(1)->getId()}, {gone, wall->getId()});
    wall->controlPoint(1)->moveNodes({5, 0});
    solver.endMove(true, {}, false);
    solver.updateValidity();
    solver.keepFrame();
    house.endGroup();
    EXPECT_EQ(wall->controlPoint(1)->position(), Vector2f(5, 0));
    // No command group may remain open once the frame is kept and the outer group has ended.
    EXPECT_EQ(house.architecture().getCurrentCommandGroup(), nullptr);
}

} // namespace
