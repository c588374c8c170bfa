/*
 * Checks how a control point takes its position from its nodes, merges, splits, dissolves, is
 * destroyed, saved and loaded, and how undo reverses those edits. Every test builds its own
 * HouseFixture, so no state passes from one to the next. Edits wrapped in house.inGroup form one
 * undo step, and the wall tests prove a full restore by comparing house.serialise() before the
 * edit and after the undo. Positions refresh lazily: a move marks the point stale, and reading
 * position() or querying the storey brings it up to date, so some tests make those calls purely
 * for that effect.
 */
#include <gtest/gtest.h>

#include "Architecture/Architecture.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/NodeList.h"
#include "Architecture/Shallow.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Architecture/architecture.pb.h"
#include "support/HouseFixture.h"
#include "support/TestSupport.h"

using namespace arch;

namespace {

struct MoveCounter : StoreyListener {
    int created = 0;
    int destroying = 0;
    void onControlPointCreated(ControlPoint*) override { ++created; }
    void onControlPointDestroying(ControlPoint*) override { ++destroying; }
};

// Goes through the storey's query, which also refreshes stale points, so calling this can change
// what isDirty() and lastPosition() report afterwards.
std::vector<ControlPoint*> near(Storey& storey, const math::Vector2f& p, float r)
{
    std::vector<ControlPoint*> out;
    storey.queryControlPointsNear(p, r, out);
    return out;
}

} // namespace

TEST(ControlPointTest, PositionFollowsTheFirstRegisteredNode)
{
    dmvtest::HouseFixture house;
    ControlPoint* point = house.addControlPoint();
    // With no nodes to follow, a point reports the origin.
    EXPECT_EQ(point->position(), math::Vector2f(0, 0));

    Node* first = house.addNode(point, {2, 3});
    // The second node sits elsewhere on purpose: an average would give (3.5, 4), while following
    // the first node keeps (2, 3).
    house.addNode(point, {5, 5});
    EXPECT_EQ(point->nodeCount(), 2u);
    EXPECT_EQ(first->controlPoint(), point);
    EXPECT_EQ(point->position(), math::Vector2f(2, 3));
    EXPECT_EQ(point->lastPosition(), math::Vector2f(2, 3));

    house.inGroup([&] { first->setPosition({4, 1}); });
    EXPECT_EQ(point->position(), math::Vector2f(4, 1));
    // The index follows the move at the next query.
    EXPECT_EQ(near(house.storey(), {4, 1}, 0.01f), std::vector<ControlPoint*>{point});
    EXPECT_TRUE(near(house.storey(), {2, 3}, 0.01f).empty());

    // Steps come off newest first: the grouped move, then one step for each addNode call, which
    // were made outside any group.
    house.undoStack().undo();
    EXPECT_EQ(point->position(), math::Vector2f(2, 3));
    house.undoStack().undo(); // second node's registration
    house.undoStack().undo(); // first node's registration
    EXPECT_EQ(point->nodeCount(), 0u);
    EXPECT_EQ(first->controlPoint(), nullptr);
    EXPECT_EQ(point->position(), math::Vector2f(0, 0));
}

TEST(ControlPointTest, MarkingANodeEntersThePointIntoTheStaleSetAtOnce)
{
    dmvtest::HouseFixture house;
    ControlPoint* point = house.addControlPointAt({1, 1});
    // Settles the position first, so the stale mark checked below can only come from the node
    // change.
    point->position();
    Node* node = point->node(0);
    node->setPositionWithoutCommand({2, 2});
    EXPECT_TRUE(house.storey().controlPointIndex().isDirty(point));
    // Still the old place: marking does not recompute anything, it only queues the point.
    EXPECT_EQ(point->lastPosition(), math::Vector2f(1, 1));
    // The query circle is far from both (1, 1) and (2, 2), which shows that a query refreshes
    // stale points wherever they are, not just those it returns.
    near(house.storey(), {0, 0}, 0.1f);
    EXPECT_FALSE(house.storey().controlPointIndex().isDirty(point));
    EXPECT_EQ(point->lastPosition(), math::Vector2f(2, 2));
}

TEST(ControlPointTest, MergeNearbyAbsorbsOnlyTheFirstPointStrictlyWithinReach)
{
    dmvtest::HouseFixture house;
    ControlPoint* moved = house.addControlPointAt({0, 0});
    ControlPoint* a = house.addControlPointAt({0.1f, 0});
    ControlPoint* b = house.addControlPointAt({0, 0.15f});
    ControlPoint* edge = house.addControlPointAt({0.2f, 0});
    // Ids are kept because the absorbed point leaves the storey, and after the undo it is looked
    // up again rather than reached through the old pointer.
    const Id aId = a->getId(), bId = b->getId();

    std::vector<MergeCandidate> candidates;
    moved->collectNearby(candidates);
    ASSERT_EQ(candidates.size(), 2u);
    for (const MergeCandidate& c : candidates) {
        EXPECT_EQ(c.kind, 1);
        EXPECT_EQ(c.firstControlPoint, moved);
        EXPECT_NE(c.secondControlPoint, edge);
        // Displacement runs from the moved point to the candidate, so for the neighbour at (0.1,
        // 0) it is (0.1, 0).
        EXPECT_EQ(c.displacement, c.secondControlPoint->position() - moved->position());
    }
    // The order of candidates is not assumed; whichever comes first is the one the merge is
    // expected to take.
    ControlPoint* target = candidates.front().secondControlPoint;
    // Copied before the merge, since the target is no longer in the storey afterwards.
    const math::Vector2f targetPosition = target->position();

    std::vector<ControlPoint*> absorbed;
    house.inGroup([&] { moved->mergeNearby(absorbed); });
    ASSERT_EQ(absorbed.size(), 1u);
    // Compares addresses only; the absorbed point is not dereferenced.
    EXPECT_EQ(absorbed[0], target);
    // Exactly one of the two is gone; the point at exactly 0.2 stays.
    const bool aGone = house.storey().getControlPoint(aId) == nullptr;
    const bool bGone = house.storey().getControlPoint(bId) == nullptr;
    EXPECT_NE(aGone, bGone);
    EXPECT_NE(house.storey().getControlPoint(edge->getId()), nullptr);
    EXPECT_EQ(moved->nodeCount(), 2u);
    // The surviving point jumps to the place of the one it absorbed, not the reverse.
    EXPECT_EQ(moved->position(), targetPosition);

    // One undo restores both points and their nodes.
    house.undoStack().undo();
    ASSERT_NE(house.storey().getControlPoint(aId), nullptr);
    ASSERT_NE(house.storey().getControlPoint(bId), nullptr);
    EXPECT_EQ(moved->nodeCount(), 1u);
    EXPECT_EQ(moved->position(), math::Vector2f(0, 0));
    EXPECT_EQ(house.storey().getControlPoint(aId)->nodeCount(), 1u);
    EXPECT_EQ(house.storey().getControlPoint(aId)->position(), math::Vector2f(0.1f, 0));
}

TEST(ControlPointTest, MergeNearbyWithNobodyCloseDoesNothing)
{
    dmvtest::HouseFixture house;
    ControlPoint* moved = house.addControlPointAt({0, 0});
    house.addControlPointAt({0.2f, 0});
    // The size before the group is also the index at which the group will be stored, as used in
    // the lookup at the end.
    const std::size_t steps = house.undoStack().size();
    std::vector<ControlPoint*> absorbed;
    house.inGroup([&] { moved->mergeNearby(absorbed); });
    EXPECT_TRUE(absorbed.empty());
    // An empty group is still pushed on the stack, so the test checks that it holds no commands
    // rather than that the stack did not grow. The cast relies on this entry being the one inGroup
    // made.
    EXPECT_EQ(static_cast<utilities::UndoCommandGroup*>(house.undoStack().getChildren()[steps])->size(), 0u);
}

TEST(ControlPointTest, SplitNodesMovesTheOthersToANewPoint)
{
    dmvtest::HouseFixture house;
    ControlPoint* point = house.addControlPointAt({1, 1});
    Node* keep = point->node(0);
    Node* other = house.addNode(point, {1, 1});
    std::vector<ControlPoint*> created;

    const std::size_t points = house.storey().getControlPoints().size();
    // The list names the nodes that stay. Keeping none or keeping all leaves nothing to divide, so
    // neither call makes a point.
    house.inGroup([&] { point->splitNodes({}, created); });
    house.inGroup([&] { point->splitNodes({keep, other}, created); });
    EXPECT_TRUE(created.empty());
    EXPECT_EQ(house.storey().getControlPoints().size(), points);

    house.inGroup([&] { point->splitNodes({keep}, created); });
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(point->nodes(), std::vector<Node*>{keep});
    EXPECT_EQ(created[0]->nodes(), std::vector<Node*>{other});
    EXPECT_EQ(other->controlPoint(), created[0]);
    // The new point gets its place from the node moved into it, which was also at (1, 1).
    EXPECT_EQ(created[0]->position(), math::Vector2f(1, 1));
}

TEST(ControlPointTest, DestroyingUnregistersNodesAndUndoBringsThemBack)
{
    dmvtest::HouseFixture house;
    MoveCounter counter;
    house.storey().addListener(&counter);
    ControlPoint* point = house.addControlPointAt({3, 4});
    const Id id = point->getId();
    Node* node = point->node(0);
    house.inGroup([&] { house.storey().destroyControlPoint(point); });
    EXPECT_EQ(house.storey().getControlPoint(id), nullptr);
    // The node outlives its point and merely loses the link, which is what lets undo register it
    // again.
    EXPECT_EQ(node->controlPoint(), nullptr);
    EXPECT_TRUE(near(house.storey(), {3, 4}, 0.1f).empty());
    EXPECT_EQ(counter.destroying, 1);

    house.undoStack().undo();
    // Looked up by id, as the pointer from before the destruction is not relied on.
    ControlPoint* back = house.storey().getControlPoint(id);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->nodes(), std::vector<Node*>{node});
    EXPECT_EQ(near(house.storey(), {3, 4}, 0.1f), std::vector<ControlPoint*>{back});
    // The counter is declared after the house and so is destroyed first; it has to be taken off
    // the storey while both still exist.
    house.storey().removeListener(&counter);
}

// Order matters because the first node decides the position. The nodes have different x values, so
// if undo put them back reversed the point would land at (3, 0) instead of (1, 0).
TEST(ControlPointTest, UndoingADestructionKeepsTheFirstNodeFirst)
{
    dmvtest::HouseFixture house;
    ControlPoint* point = house.addControlPointAt({1, 0});
    house.addNode(point, {2, 0});
    house.addNode(point, {3, 0});
    const std::vector<Node*> nodes = point->nodes();
    const Id id = point->getId();
    house.inGroup([&] { house.storey().destroyControlPoint(point); });
    house.undoStack().undo();
    ControlPoint* back = house.storey().getControlPoint(id);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->nodes(), nodes);
    EXPECT_EQ(back->position(), math::Vector2f(1, 0));
}

TEST(ControlPointTest, SaveWritesNodeIdsAndLoadSkipsDanglingOnes)
{
    dmvtest::HouseFixture house;
    ControlPoint* point = house.addControlPointAt({1, 2});
    proto::arch::ControlPoint message;
    point->saveToProto(&message);
    ASSERT_EQ(message.node_ids_size(), 1);
    EXPECT_EQ(message.node_ids(0).value(), point->node(0)->getId().value());

    dmvtest::LogCapture log;
    // Ids are read from both the current and the deprecated list: 999 and 998 are the two that
    // name no node, and the saved id is the one already placed.
    message.add_node_ids()->set_value(999);
    message.add_deprecated_node_ids(998);
    // The message was saved from a point that is still in the storey, so the copy is given an id
    // of its own.
    message.mutable_super()->mutable_super()->mutable_id()->set_value(500);
    ControlPoint loaded(&house.storey(), Id());
    loaded.loadFromProto(message);
    // The node already belongs to `point`; the others do not exist. One warning for the point.
    EXPECT_EQ(loaded.nodeCount(), 0u);
    EXPECT_EQ(log.count(Logger::WARNING), 1);
    EXPECT_TRUE(log.contains(Logger::WARNING, "2 node entries name no node, 1 a node already placed"));
}

// --- with walls ----------------------------------------------------------------------------------

TEST(ControlPointWallTest, SnapshotListsTheWallEndsHere)
{
    dmvtest::HouseFixture house;
    house.addChain({{0, 0}, {4, 0}, {4, 3}}, false);
    ControlPoint* corner = house.controlPointAt({4, 0});
    ShallowControlPoint snapshot(*corner);
    ASSERT_EQ(snapshot.walls.size(), 2u);
    EXPECT_EQ(snapshot.walls[0].wallId, corner->walls()[0]->getId());
    // Walls follow the chain's direction: the first runs from (0, 0) and finishes here, giving end
    // 1, and the second starts here, giving end 0.
    EXPECT_EQ(snapshot.walls[0].end, 1);
    EXPECT_EQ(snapshot.walls[1].end, 0);
    EXPECT_EQ(corner->getWallTo(house.controlPointAt({0, 0})), corner->walls()[0]);
    EXPECT_FLOAT_EQ(corner->maxWallValue(), 2.5f);
}

TEST(ControlPointWallTest, UnregisteringANodeDetachesTheWallsOnEitherSide)
{
    dmvtest::HouseFixture house;
    NodeList* list = house.addChain({{0, 0}, {4, 0}, {4, 3}}, false);
    ControlPoint* corner = house.controlPointAt({4, 0});
    const std::string before = house.serialise();
    Node* middle = list->firstNode()->nextNode();
    // Only the node is named, yet both walls that meet at it let go of the corner as well.
    house.inGroup([&] { corner->unregisterNode(middle); });
    EXPECT_TRUE(corner->hasNoWalls());
    EXPECT_EQ(middle->controlPoint(), nullptr);
    house.undoStack().undo();
    EXPECT_EQ(corner->wallCount(), 2u);
    EXPECT_EQ(house.serialise(), before);
}

TEST(ControlPointWallTest, DissolveIfStraightRemovesAStraightJunctionAndUndoBringsItBack)
{
    dmvtest::HouseFixture house;
    NodeList* list = house.addChain({{0, 0}, {2, 0}, {4, 0}, {4, 3}}, false);
    ControlPoint* straight = house.controlPointAt({2, 0});
    ControlPoint* corner = house.controlPointAt({4, 0});
    ControlPoint* end = house.controlPointAt({0, 0});
    const std::string before = house.serialise();
    std::vector<Node*> removed;

    // A turn, an open end and a kept node all refuse.
    house.inGroup([&] { EXPECT_FALSE(corner->dissolveIfStraight(removed)); });
    house.inGroup([&] { EXPECT_FALSE(end->dissolveIfStraight(removed)); });
    // Set and cleared without commands, so the flag leaves no undo step, and clearing it again
    // keeps the final comparison with the saved text valid.
    straight->node(0)->setFlagsWithoutCommand(Node::KeepFlag);
    house.inGroup([&] { EXPECT_FALSE(straight->dissolveIfStraight(removed)); });
    straight->node(0)->setFlagsWithoutCommand(0);
    EXPECT_TRUE(removed.empty());

    const Id pointId = straight->getId();
    house.inGroup([&] { EXPECT_TRUE(straight->dissolveIfStraight(removed)); });
    EXPECT_EQ(removed.size(), 1u);
    EXPECT_EQ(house.storey().getControlPoint(pointId), nullptr);
    // The chain drops from four nodes to three, and (0, 0) is now followed directly by (4, 0).
    EXPECT_EQ(list->nodeCount(), 3u);
    EXPECT_EQ(list->firstNode()->nextNode()->position(), math::Vector2f(4, 0));
    EXPECT_EQ(corner->wallCount(), 1u); // the wall to the dissolved point is detached

    house.undoStack().undo();
    EXPECT_EQ(house.serialise(), before);
    EXPECT_EQ(list->nodeCount(), 4u);
}

TEST(ControlPointWallTest, MergingDetachesTheAbsorbedPointsWalls)
{
    dmvtest::HouseFixture house;
    house.addChain({{0, 0}, {4, 0}}, false);
    // The second chain starts 0.1 from the end of the first, inside the merge reach of 0.2.
    house.addChain({{4.1f, 0}, {8, 0}}, false);
    ControlPoint* moved = house.controlPointAt({4, 0});
    ControlPoint* other = house.controlPointAt({4.1f, 0});
    Wall* otherWall = other->walls()[0];
    const std::string before = house.serialise();
    std::vector<ControlPoint*> absorbed;
    house.inGroup([&] { moved->mergeNearby(absorbed); });
    ASSERT_EQ(absorbed.size(), 1u);
    EXPECT_EQ(otherWall->controlPoint(0), nullptr);
    // The wall is released at its far end (8, 0) too, not just at the absorbed point.
    EXPECT_EQ(otherWall->controlPoint(1), nullptr);
    EXPECT_EQ(moved->nodeCount(), 2u);
    // Both nodes now share the surviving point, but it keeps only the wall it had before.
    EXPECT_EQ(moved->wallCount(), 1u);
    house.undoStack().undo();
    EXPECT_EQ(house.serialise(), before);
}

namespace {

// Counts what it hears; leaves the point or wall from inside its first call when asked.
struct CountingListener : ControlPointListener, WallListener {
    int moves = 0;
    int wallMoves = 0;
    int heights = 0;
    ControlPoint* leavePoint = nullptr;
    // Removing itself during the callback changes the listener list while the point is still
    // notifying from it; the listeners after it must still be called.
    void onPositionChanged(ControlPoint* point, const math::Vector2f&) override
    {
        ++moves;
        if (leavePoint == point)
            point->removeListener(this);
    }
    void onControlPointMoved(ControlPoint*) override { ++wallMoves; }
    void onHeightChanged(float) override { ++heights; }
};

} // namespace

TEST(ControlPointTest, ListenersOfPointsAndWallsHearMovesOnceEachAndMayLeave)
{
    dmvtest::HouseFixture house;
    Wall* wall = house.addFreeWall({0, 0}, {4, 0});
    ControlPoint* point = wall->controlPoint(1);
    // Settles the starting position, so the first move counted is the one made below.
    point->position();
    CountingListener first, second;
    point->addListener(&first);
    // Adding the same listener twice must not double its calls, and one removal must be enough to
    // take it off.
    point->addListener(&first);
    point->addListener(&second);
    wall->addListener(&first);
    wall->addListener(&first);
    EXPECT_TRUE(point->hasListener(&first));
    EXPECT_TRUE(wall->hasListener(&first));
    first.leavePoint = point;

    house.inGroup([&] { point->moveNodes({5, 0}); });
    // Reading the position makes sure the pending move has been processed and reported before the
    // counts are checked.
    point->position();
    EXPECT_EQ(first.moves, 1);
    // The second listener is still reached although the first left during the same round.
    EXPECT_EQ(second.moves, 1);
    EXPECT_EQ(first.wallMoves, 1);
    EXPECT_FALSE(point->hasListener(&first));

    house.inGroup([&] { point->moveNodes({6, 0}); });
    point->position();
    EXPECT_EQ(first.moves, 1);
    EXPECT_EQ(second.moves, 2);

    house.inGroup([&] { wall->setHeight(3.0f); });
    EXPECT_FLOAT_EQ(wall->getHeight(), 3.0f);
    EXPECT_EQ(first.heights, 1);
    wall->removeListener(&first);
    EXPECT_FALSE(wall->hasListener(&first));
    house.inGroup([&] { wall->setHeight(3.5f); });
    EXPECT_FLOAT_EQ(wall->getHeight(), 3.5f);
    EXPECT_EQ(first.heights, 1);
}
