/*
 * Tests how AutomaticRoomCreator turns a ring of walls into a room, starting from the ids of
 * control points on that ring. A test lays free walls in a HouseFixture, looks up control points
 * by position, runs the creator inside a command group and then checks the room's contour, area,
 * walls and neighbours. The walls must stand before the seeds are looked up, because the seeds are
 * ids of existing points. The lattice test at the end compares the creator's choice with a
 * separate walk over a plain graph of the same walls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "Architecture/Architecture.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Room.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Core/Tools/AutomaticRoomCreator.h"
#include "support/HouseFixture.h"

using core::AutomaticRoomCreator;
using math::Vector2f;

namespace {

// GoogleTest builds a new fixture object for each test, so walls, rooms and undo steps from one
// test don't reach the next.
class AutomaticRoomCreatorTest : public ::testing::Test {
protected:
    arch::Storey& storey() { return house.storey(); }

    // Compares positions exactly, so a test must pass the same coordinates it built the wall with.
    // Returns null if no control point lies there.
    arch::ControlPoint* pointAt(const Vector2f& at)
    {
        for (const auto& entry : storey().getControlPoints())
            if (entry.second->position() == at)
                return entry.second;
        return nullptr;
    }

    // Free walls through consecutive points, one wall per pair, as the wall tracer leaves them.
    void freeWalls(const std::vector<Vector2f>& points, bool closed)
    {
        // Writing the bound as i + 1 < size() keeps an empty list from wrapping round, which
        // size() - 1 would do. Four points give three walls here, and closing the ring adds the
        // fourth.
        for (std::size_t i = 0; i + 1 < points.size(); ++i)
            house.addFreeWall(points[i], points[i + 1]);
        // A closed ring needs at least one point, since back() and front() have no meaning on an
        // empty vector.
        if (closed)
            house.addFreeWall(points.back(), points.front());
    }

    // What a tool does at the end of its drag, in one undo step.
    arch::Room* create(const std::vector<Vector2f>& seeds, bool terrain = false)
    {
        // A seed with no control point at its position is skipped without a failure, so a mistyped
        // coordinate shows up only as a missing id.
        std::vector<arch::Id> ids;
        for (const Vector2f& p : seeds)
            if (arch::ControlPoint* point = pointAt(p))
                ids.push_back(point->getId());
        arch::Room* room = nullptr;
        // The room comes out through the captured reference. The last two flags are passed as
        // opposites, so a terrain call has the final one off.
        house.inGroup([&] { room = AutomaticRoomCreator(&storey()).createRoomsFromWalls(ids, "", "", terrain, !terrain); });
        return room;
    }

    // The sign of the polygon's area depends on which way the contour runs, so the absolute value
    // is taken and tests needn't know the direction.
    static float area(const arch::Room* room)
    {
        std::vector<arch::Node*> nodes;
        room->contour()->getNodes(nodes);
        math::Polygon2f ring;
        for (const arch::Node* n : nodes)
            ring.push_back(n->position());
        return std::fabs(ring.getSignedArea());
    }

    dmvtest::HouseFixture house;
};

TEST_F(AutomaticRoomCreatorTest, AClosedSquareOfFreeWallsBecomesOneNamedRoomUndoneInOneStep)
{
    freeWalls({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, true);
    // Counted after the free walls are laid, so the difference checked below comes from the room's
    // creation alone.
    const std::size_t steps = house.undoStack().size();
    arch::Room* room = create({{0, 0}, {4, 0}, {4, 3}, {0, 3}});
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(storey().getRooms().size(), 1u);
    EXPECT_EQ(room->name(), "<2D_VIEW_ROOM> 1");
    EXPECT_FLOAT_EQ(area(room), 12.0f);
    EXPECT_TRUE(room->contour()->isClosed());
    EXPECT_FLOAT_EQ(room->getHeight(), 2.5f) << "the walls' height";
    EXPECT_EQ(storey().getWalls().size(), 4u) << "the ring's walls now bound the room";
    EXPECT_FALSE(storey().hasInvalidElement());
    EXPECT_EQ(house.undoStack().size(), steps + 1);

    // Undo must take back the room but leave the four free walls, which were added in earlier
    // steps.
    house.undoStack().undo();
    EXPECT_TRUE(storey().getRooms().empty());
    EXPECT_EQ(storey().getWalls().size(), 4u);

    // A second square gets the next free name; terrain keeps its own numbering.
    house.undoStack().redo();
    freeWalls({{10, 0}, {14, 0}, {14, 3}, {10, 3}}, true);
    // Two neighbouring corners are enough as seeds; the creator has to find the other two itself.
    arch::Room* second = create({{10, 0}, {14, 0}});
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->name(), "<2D_VIEW_ROOM> 2");
    freeWalls({{20, 0}, {24, 0}, {24, 3}, {20, 3}}, true);
    arch::Room* ground = create({{20, 0}, {24, 0}}, true);
    ASSERT_NE(ground, nullptr);
    EXPECT_TRUE(ground->isTerrain());
    EXPECT_EQ(ground->name(), "<2D_VIEW_TERRAIN> 1");
}

TEST_F(AutomaticRoomCreatorTest, ASquareSplitByAWallYieldsTheSmallerHalf)
{
    // The points at x = 1 are corners of the outer ring, so the dividing wall added next meets
    // existing control points at both ends.
    freeWalls({{0, 0}, {1, 0}, {4, 0}, {4, 3}, {1, 3}, {0, 3}}, true);
    house.addFreeWall({1, 0}, {1, 3});
    // Both seeds lie on both halves, so the seeds don't decide between them. The halves measure 1
    // x 3 = 3 and 3 x 3 = 9, and the smaller is expected.
    arch::Room* room = create({{1, 0}, {1, 3}});
    ASSERT_NE(room, nullptr);
    EXPECT_FLOAT_EQ(area(room), 3.0f);
    EXPECT_EQ(storey().getRooms().size(), 1u) << "one room per call";
}

TEST_F(AutomaticRoomCreatorTest, ARingOverlappingARoomIsRejectedAndOneBorderingItAccepted)
{
    arch::Room* existing = house.addRoom(house.addChain({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, true));
    ASSERT_NE(existing, nullptr);
    // This square shares the area from (2, 2) to (4, 4) with the room. The seeds used are its two
    // corners at x = 6, outside the room, so the refusal must come from the ring and not from
    // where the seeds lie.
    freeWalls({{2, 2}, {6, 2}, {6, 6}, {2, 6}}, true);
    EXPECT_EQ(create({{6, 2}, {6, 6}}), nullptr);
    EXPECT_EQ(storey().getRooms().size(), 1u);

    // A separate house keeps the walls of the rejected ring out of the second case.
    dmvtest::HouseFixture other;
    other.addRoom(other.addChain({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, true));
    // Three sides of a square, left open at x = 4, where the room's own wall from (4, 0) to (4, 4)
    // has to serve as the fourth.
    for (const auto& w : std::vector<std::pair<Vector2f, Vector2f>>{{{4, 0}, {8, 0}}, {{8, 0}, {8, 4}}, {{8, 4}, {4, 4}}})
        other.addFreeWall(w.first, w.second);
    std::vector<arch::Id> ids;
    // pointAt() searches the fixture's own house, so the ids for this second house are gathered by
    // hand.
    for (const auto& entry : other.storey().getControlPoints())
        if (entry.second->position() == Vector2f(8, 0) || entry.second->position() == Vector2f(8, 4))
            ids.push_back(entry.second->getId());
    arch::Room* bordering = nullptr;
    other.inGroup([&] {
        bordering = AutomaticRoomCreator(&other.storey()).createRoomsFromWalls(ids, "", "", false, true);
    });
    ASSERT_NE(bordering, nullptr) << "the ring closes along the room's wall";
    EXPECT_FLOAT_EQ(area(bordering), 16.0f);
    EXPECT_TRUE(bordering->isValid());
}

// A ring of free walls closed against a room, with a spur leaving one of its corners (three
// walls at that node): the new room takes the ring only, the wall it shares with the room then
// bounds both, and the spur and the old room stay as they were.
TEST_F(AutomaticRoomCreatorTest, ARingClosedAgainstARoomWithASpurAtACornerBoundsBothSidesOfTheSharedWall)
{
    arch::Room* existing = house.addRoom(house.addChain({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, true));
    ASSERT_NE(existing, nullptr);
    freeWalls({{4, 0}, {8, 0}, {8, 4}, {4, 4}}, false);
    house.addFreeWall({8, 0}, {11, 0});
    // Matches a wall whichever end is its first control point, so callers needn't know the
    // direction it was drawn in.
    const auto wallAt = [&](const Vector2f& a, const Vector2f& b) -> arch::Wall* {
        for (arch::Wall* w : storey().getWalls()) {
            const Vector2f p = w->controlPoint(0)->position(), q = w->controlPoint(1)->position();
            if ((p == a && q == b) || (p == b && q == a))
                return w;
        }
        return nullptr;
    };
    ASSERT_NE(wallAt({4, 0}, {4, 4}), nullptr);
    ASSERT_NE(pointAt({8, 0}), nullptr);
    // The three are the ring's walls to (4, 0) and (8, 4) and the spur to (11, 0). Without the
    // third, the search would have no wrong turn to take here.
    ASSERT_EQ(pointAt({8, 0})->walls().size(), 3u) << "no three-wall corner";
    // An equal count afterwards shows that the shared wall was not doubled and the spur not
    // removed.
    const std::size_t walls = storey().getWalls().size();
    arch::Room* room = create({{8, 0}, {8, 4}});
    ASSERT_NE(room, nullptr);
    EXPECT_FLOAT_EQ(area(room), 16.0f);
    EXPECT_FLOAT_EQ(area(existing), 16.0f);
    EXPECT_TRUE(room->isValid() && existing->isValid());
    EXPECT_EQ(storey().getRooms().size(), 2u);
    EXPECT_EQ(storey().getWalls().size(), walls);
    const arch::Wall* shared = wallAt({4, 0}, {4, 4});
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->rooms().size(), 2u);
    const arch::Wall* spur = wallAt({8, 0}, {11, 0});
    ASSERT_NE(spur, nullptr);
    EXPECT_TRUE(spur->rooms().empty());
}

TEST_F(AutomaticRoomCreatorTest, DoorsOnTheFreeWallsKeepTheirPlaceAndFlipWhereTheContourRunsBack)
{
    // The bottom wall runs one way round the square, the top wall the other.
    house.addFreeWall({0, 0}, {4, 0});
    house.addFreeWall({4, 0}, {4, 3});
    // Going round from the bottom wall, this side would run from (4, 3) to (0, 3); it is laid the
    // other way on purpose, so bottom and top can't both agree with the contour.
    house.addFreeWall({0, 3}, {4, 3});
    house.addFreeWall({0, 3}, {0, 0});
    // A free wall's node list may hang on either side, so the left is tried first and then the
    // right. Both points and the wall between them must exist, as nothing here checks for null.
    auto listOf = [&](const Vector2f& a, const Vector2f& b) {
        return pointAt(a)->getWallTo(pointAt(b))->leftNodeList() ? pointAt(a)->getWallTo(pointAt(b))->leftNodeList()
                                                                 : pointAt(a)->getWallTo(pointAt(b))->rightNodeList();
    };
    const math::AABB3f bounds{{0, 0, 0}, {0.9f, 0.2f, 2.1f}};
    arch::Object* bottom = house.addWallObject(2, "Door", bounds, listOf({0, 0}, {4, 0}), 0.5f);
    arch::Object* top = house.addWallObject(2, "Door", bounds, listOf({0, 3}, {4, 3}), 0.5f);
    ASSERT_TRUE(bottom && top);
    // Both sides are read before the room is created, because creation may rewrite the constraints
    // they are compared with.
    const std::uint32_t bottomSide = bottom->getConstraint().nodeAnchorSide;
    const std::uint32_t topSide = top->getConstraint().nodeAnchorSide;

    arch::Room* room = create({{0, 0}, {4, 0}, {4, 3}, {0, 3}});
    ASSERT_NE(room, nullptr);
    int flipped = 0;
    for (const auto& c : {std::make_tuple(bottom, Vector2f(0, 0), Vector2f(4, 0), bottomSide),
                          std::make_tuple(top, Vector2f(0, 3), Vector2f(4, 3), topSide)}) {
        const arch::ObjectConstraint& constraint = std::get<0>(c)->getConstraint();
        // The door has to move from the free wall's node list to the contour of the new room.
        ASSERT_EQ(constraint.nodeList, room->contour());
        arch::Node* start = room->contour()->findNodeNear(std::get<1>(c), 0.001f);
        ASSERT_NE(start, nullptr);
        // If the node after the wall's first end is its second end, the contour runs the way the
        // wall was drawn and the constraint must be unchanged.
        if (start->nextNode() && start->nextNode()->position() == std::get<2>(c)) {
            EXPECT_EQ(constraint.previousNode, start);
            EXPECT_FLOAT_EQ(constraint.positionFromCentre.x, 0.5f);
            EXPECT_EQ(constraint.nodeAnchorSide, std::get<3>(c));
        } else {
            ++flipped;
            EXPECT_EQ(constraint.previousNode->position(), std::get<2>(c)) << "the segment is named from its other end";
            EXPECT_FLOAT_EQ(constraint.positionFromCentre.x, -0.5f);
            // The exclusive or with 1 swaps the side, 0 to 1 and 1 to 0. Together with the offset
            // going from 0.5 to -0.5, it keeps the door in the same place when its segment is read
            // backwards.
            EXPECT_EQ(constraint.nodeAnchorSide, std::get<3>(c) ^ 1u);
        }
    }
    EXPECT_EQ(flipped, 1) << "exactly one of the two walls runs against the contour";
}

TEST_F(AutomaticRoomCreatorTest, NothingHappensWithoutSeedsOrWithOneSeedOfTwoOnTheRing)
{
    freeWalls({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, true);
    // A wall apart from the square, so that (12, 0) is a real control point that the ring can't
    // pass through.
    house.addFreeWall({10, 0}, {12, 0});
    const std::size_t steps = house.undoStack().size();
    std::vector<arch::Id> none;
    EXPECT_EQ(AutomaticRoomCreator(&storey()).createRoomsFromWalls(none, "", "", false, true), nullptr);
    EXPECT_EQ(house.undoStack().size(), steps);
    EXPECT_EQ(create({{0, 0}, {12, 0}}), nullptr) << "the ring passes only one of the two seeds";
    EXPECT_TRUE(storey().getRooms().empty());
}

// The smaller bounded faces beside the edge a-b of a plane graph (both when they tie), walked by
// taking at each corner the next edge clockwise from the way back (the face on the left).
std::vector<std::vector<Vector2f>> smallerFacesBeside(const std::map<std::pair<int, int>, std::vector<std::pair<int, int>>>& graph,
                                        std::pair<int, int> a, std::pair<int, int> b)
{
    auto walk = [&](std::pair<int, int> from, std::pair<int, int> to) {
        std::vector<Vector2f> face{Vector2f(float(from.first), float(from.second))};
        // The walk ends when this directed edge comes up again, not merely the first corner, since
        // a face can touch one corner more than once.
        const std::pair<int, int> start = from, second = to;
        for (int guard = 0; guard < 1000; ++guard) {
            face.emplace_back(float(to.first), float(to.second));
            const double back = std::atan2(from.second - to.second, from.first - to.first);
            std::pair<int, int> best = from;
            // Larger than a full turn of about 6.28, so the first neighbour looked at replaces it.
            double bestTurn = 10;
            for (const auto& c : graph.at(to)) {
                double turn = back - std::atan2(c.second - to.second, c.first - to.first);
                // Brings the turn above zero, so the way back counts as a full turn and is taken
                // only at a dead end. Arriving at (1, 0) from (0, 0), back is pi: (1, 1) gives
                // pi/2, (2, 0) gives pi and (1, -1) gives 3pi/2, so the walk turns left to (1, 1).
                while (turn <= 1e-9)
                    turn += 2 * M_PI;
                if (turn < bestTurn) {
                    bestTurn = turn;
                    best = c;
                }
            }
            from = to;
            to = best;
            if (from == start && to == second)
                break;
        }
        // The closing step adds the first corner a second time. A unit square is collected as five
        // points and returned as four.
        face.pop_back();
        return face;
    };
    std::vector<std::vector<Vector2f>> best;
    float bestArea = 1e30f;
    // Walking the edge in both directions gives the face on each side of it.
    for (const auto& face : {walk(a, b), walk(b, a)}) {
        const float area = math::Polygon2f(face).getSignedArea();
        // The outer face is walked the opposite way round, so its signed area is negative and it
        // drops out here, as does a face with almost no area.
        if (area <= 0.001f || area > bestArea + 1e-4f)
            continue;
        // Only a clearly smaller face discards those kept so far; one within the tolerance joins
        // them. Two unit squares beside an inner wall are therefore both returned.
        if (area < bestArea - 1e-4f)
            best.clear();
        bestArea = std::min(bestArea, area);
        best.push_back(face);
    }
    return best;
}

// On n x n lattices of free walls the room is the face a planar walk finds beside the wall of
// the seed's first node: the smallest ring through that wall.
TEST_F(AutomaticRoomCreatorTest, LatticesPickTheFaceAPlanarWalkFinds)
{
    for (int n = 3; n <= 7; ++n) {
        // The seeds cover an inner crossing, a corner of the lattice, its right edge and a point
        // one row below the top.
        for (const std::pair<int, int>& seed : {std::make_pair(1, 1), std::make_pair(0, 0), std::make_pair(n, 2),
                                                std::make_pair(2, n - 1)}) {
            dmvtest::HouseFixture lattice;
            std::map<std::pair<int, int>, std::vector<std::pair<int, int>>> graph;
            // Adds each wall to the house and to the graph together, in both directions, so that
            // the walk can leave a corner along any of its walls.
            auto wall = [&](int x0, int y0, int x1, int y1) {
                lattice.addFreeWall({float(x0), float(y0)}, {float(x1), float(y1)});
                graph[{x0, y0}].push_back({x1, y1});
                graph[{x1, y1}].push_back({x0, y0});
            };
            // Lays 2 * n * (n + 1) walls, 24 for n = 3.
            for (int i = 0; i <= n; ++i)
                for (int j = 0; j < n; ++j) {
                    wall(j, i, j + 1, i);
                    wall(i, j, i, j + 1);
                }
            arch::ControlPoint* point = lattice.controlPointAt({float(seed.first), float(seed.second)});
            arch::Node* first = point->nodes().front();
            // The first node may be the last of its list, in which case the wall leads to the
            // previous node.
            arch::Node* other = first->nextNode() ? first->nextNode() : first->previousNode();
            ASSERT_NE(other, nullptr);
            // The positions are rounded back to integers because the graph is keyed by them, and
            // graph.at() throws on a key it doesn't hold.
            const std::vector<std::vector<Vector2f>> faces = smallerFacesBeside(
                graph, seed, {int(std::lround(other->position().x)), int(std::lround(other->position().y))});

            std::vector<arch::Id> ids{point->getId()};
            arch::Room* room = nullptr;
            lattice.inGroup([&] {
                room = AutomaticRoomCreator(&lattice.storey()).createRoomsFromWalls(ids, "", "", false, true);
            });
            ASSERT_NE(room, nullptr) << n;
            std::vector<arch::Node*> nodes;
            room->contour()->getNodes(nodes);
            // Sets of corners are compared, so neither the contour's starting node nor its
            // direction matters.
            std::set<std::pair<float, float>> got;
            for (const arch::Node* node : nodes)
                got.insert({node->position().x, node->position().y});
            // With two faces of equal size beside the wall, either one is accepted.
            bool matches = false;
            for (const auto& face : faces) {
                std::set<std::pair<float, float>> want;
                for (const Vector2f& p : face)
                    want.insert({p.x, p.y});
                matches = matches || got == want;
            }
            EXPECT_TRUE(matches) << "n " << n << ", seed " << seed.first << "," << seed.second;
        }
    }
}

} // namespace
