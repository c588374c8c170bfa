/*
 * Exercises the chain of nodes that a list holds: closing, opening, adding and removing, then what
 * is derived from it, such as polygons, boxes, nesting, text and the nearest segment. The nodes
 * are linked to one another while the list knows its first node, its last node and a count, so the
 * tests compare these views after an edit. On a closed list the last node is the first one again.
 * Edits that can be undone run inside a group and are checked once more after undo, while the
 * WithoutCommand calls change the lists directly and may be made outside a group. The later tests
 * feed in conflicting or damaged links to show that loading and walking still end in a known
 * state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Architecture/Architecture.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/NodeList.h"
#include "Architecture/Room.h"
#include "Architecture/Shallow.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Architecture/architecture.pb.h"
#include "support/HouseFixture.h"
#include "support/TestSupport.h"

using namespace arch;

namespace {

// Gathers the rooms reported as destroyed. The pointers serve for comparison only and must not be
// followed, as the rooms may be gone.
struct RoomHook : StoreyListener {
    std::vector<Room*> destroyed;
    void onRoomDestroyed(Room* room) override { destroyed.push_back(room); }
};

std::vector<Node*> chain(const NodeList* list)
{
    std::vector<Node*> nodes;
    list->getNodes(nodes);
    return nodes;
}

} // namespace

TEST(NodeListTest, ClosingATwoNodeListLinksBothWays)
{
    dmvtest::HouseFixture house;
    NodeList* list = house.addChain({{0, 0}, {4, 0}}, false);
    Node* a = list->firstNode();
    Node* b = list->lastNode();
    house.inGroup([&] { list->close(); });
    EXPECT_TRUE(list->isClosed());
    // With two nodes the ring runs a, b, a, so the next and the previous node of each are the same
    // node.
    EXPECT_EQ(a->nextNode(), b);
    EXPECT_EQ(b->nextNode(), a);
    EXPECT_EQ(a->previousNode(), b);
    EXPECT_EQ(b->previousNode(), a);
    // A closed list has no end of its own: lastNode() gives the node the ring started from.
    EXPECT_EQ(list->lastNode(), a);
    list->closeWithoutCommand(); // again: nothing changes
    EXPECT_EQ(chain(list), (std::vector<Node*>{a, b}));

    // One undo is enough to open the list again, which shows that the repeated close above left no
    // step behind.
    house.undoStack().undo();
    EXPECT_FALSE(list->isClosed());
    EXPECT_EQ(list->firstNode(), a);
    EXPECT_EQ(list->lastNode(), b);
    EXPECT_EQ(b->nextNode(), nullptr);
    EXPECT_EQ(a->previousNode(), nullptr);

    NodeList* single = house.addChain({{9, 9}}, false);
    // One node cannot form a ring, so the call leaves the list open.
    single->closeWithoutCommand();
    EXPECT_FALSE(single->isClosed());
}

TEST(NodeListTest, OpenAfterCutsTheRingAfterTheNodeAndDestroysTheRoom)
{
    dmvtest::HouseFixture house;
    NodeList* list = house.addChain({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, true);
    // A copy of the order before the cut. The checks below use these pointers after the list has
    // chosen a new first node.
    std::vector<Node*> before = chain(list);
    Room* room = house.addRoom(list);
    ASSERT_NE(room, nullptr);
    RoomHook hook;
    house.storey().addListener(&hook);

    // Cutting after the second of four nodes makes the third one the new start, so the order 0, 1,
    // 2, 3 becomes 2, 3, 0, 1.
    Node* n = before[1];
    house.inGroup([&] { list->openAfter(n); });
    // The hook lives on the stack, so it has to be taken off the storey before the test ends.
    // Doing it before the undo also keeps the record down to what the cut caused.
    house.storey().removeListener(&hook);
    EXPECT_FALSE(list->isClosed());
    EXPECT_EQ(list->firstNode(), before[2]);
    EXPECT_EQ(list->lastNode(), n);
    EXPECT_EQ(n->nextNode(), nullptr);
    EXPECT_EQ(before[2]->previousNode(), nullptr);
    EXPECT_EQ(chain(list), (std::vector<Node*>{before[2], before[3], before[0], before[1]}));
    EXPECT_EQ(hook.destroyed, std::vector<Room*>{room});
    EXPECT_EQ(list->getRoom(), nullptr);

    house.undoStack().undo();
    EXPECT_TRUE(list->isClosed());
    EXPECT_EQ(chain(list), before);
    // The room came back under its identifier on the same contour.
    ASSERT_EQ(house.storey().getRooms().size(), 1u);
    // Compared with the storey's own entry and not with the old pointer, since that room was
    // reported as destroyed and may have been built anew.
    EXPECT_EQ(list->getRoom(), house.storey().getRooms().front());
}

TEST(NodeListTest, RemovingNodesKeepsTheChainSound)
{
    dmvtest::HouseFixture house;
    NodeList* ring = house.addChain({{0, 0}, {4, 0}, {4, 3}}, true);
    std::vector<Node*> nodes = chain(ring);
    // Removing the first node of the ring is the harder case: the start has to move on to
    // nodes[1], and the link from nodes[2] back to the old start has to be turned to the new one.
    house.inGroup([&] { ring->removeNode(nodes[0]); });
    EXPECT_EQ(ring->firstNode(), nodes[1]);
    EXPECT_EQ(ring->lastNode(), nodes[1]);
    EXPECT_EQ(ring->nodeCount(), 2u);
    EXPECT_EQ(nodes[2]->nextNode(), nodes[1]);
    house.undoStack().undo();
    // The whole order is compared, so the undo must also make nodes[0] the first node again and
    // not just link it in somewhere.
    EXPECT_EQ(chain(ring), nodes);
    EXPECT_EQ(ring->nodeCount(), 3u);

    NodeList* single = house.addChain({{9, 9}}, false);
    Node* only = single->firstNode();
    // The list may end up with no nodes at all. The node outlives its removal and merely forgets
    // its list.
    single->removeNodeWithoutCommand(only);
    EXPECT_EQ(single->firstNode(), nullptr);
    EXPECT_EQ(single->nodeCount(), 0u);
    EXPECT_EQ(only->nodeList(), nullptr);
}

TEST(NodeListTest, AddingAfterANodeWithAWallDetachesThatWall)
{
    dmvtest::HouseFixture house;
    NodeList* list = house.addChain({{0, 0}, {4, 0}}, false);
    // The wall was built by addChain for the segment from (0, 0) to (4, 0). Once a node sits
    // between the ends, that segment no longer exists, so the wall is let go at both ends. It is
    // not destroyed, which is why the pointer can still be read.
    Wall* wall = house.controlPointAt({0, 0})->getWallTo(house.controlPointAt({4, 0}));
    ASSERT_NE(wall, nullptr);
    ShallowNode snapshot;
    snapshot.position = {2, 0};
    // Created outside the group, so the undo takes back the linking and the wall's release but not
    // the node's creation.
    Node* middle = house.storey().createNodeWithoutCommand(snapshot);
    house.inGroup([&] { list->addNodeAfter(middle, list->firstNode()); });
    EXPECT_EQ(wall->controlPoint(0), nullptr);
    EXPECT_EQ(wall->controlPoint(1), nullptr);
    EXPECT_EQ(list->firstNode()->nextNode(), middle);
    house.undoStack().undo();
    EXPECT_EQ(wall->controlPoint(0), house.controlPointAt({0, 0}));
    EXPECT_EQ(list->nodeCount(), 2u);
}

TEST(NodeListTest, PolygonsAreCounterClockwiseOrEmpty)
{
    dmvtest::HouseFixture house;
    // Listed clockwise, these corners give a signed area of -12. unorderedPolygon() keeps that
    // order, while polygon() reverses it to get +12.
    NodeList* clockwise = house.addChain({{0, 0}, {0, 3}, {4, 3}, {4, 0}}, true);
    const math::Polygon2f& unordered = clockwise->unorderedPolygon();
    const math::Polygon2f& polygon = clockwise->polygon();
    ASSERT_EQ(polygon.size(), 4u);
    EXPECT_LT(unordered.getSignedArea(), 0.0f);
    EXPECT_GT(polygon.getSignedArea(), 0.0f);
    EXPECT_EQ(polygon, unordered.reversed());

    // The three points lie on one line, so the closed contour has no area, and both polygons come
    // back empty rather than degenerate.
    NodeList* flat = house.addChain({{10, 0}, {11, 0}, {12, 0}}, true);
    EXPECT_TRUE(flat->unorderedPolygon().empty());
    EXPECT_TRUE(flat->polygon().empty());
    NodeList* open = house.addChain({{20, 0}, {21, 0}, {21, 1}}, false);
    EXPECT_TRUE(open->polygon().empty());
}

TEST(NodeListTest, ExternalAndSidePolygonsFollowTheOuterAndInnerFaces)
{
    dmvtest::HouseFixture house;
    // The last argument is the distance from the axis to each face, so a wall is 0.2 thick in
    // total.
    NodeList* room = house.addChain({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, true, 0.1f);
    const math::Polygon2f& outer = room->externalPolygon();
    math::Polygon2f inner;
    room->computeSidePolygon(inner);
    // Square ends: each face edge runs between the control points' offsets.
    EXPECT_NEAR(outer.getSignedArea(), 4.0f * 3.0f + 2 * 0.1f * (4 + 3), 0.05f);
    // The line above expects 12 + 1.4 = 13.4. Corners filled out square would give 4.2 * 3.2 =
    // 13.44, and the tolerance of 0.05 covers that difference of four 0.1 by 0.1 squares.
    EXPECT_GT(outer.getSignedArea(), 12.0f);
    EXPECT_LT(inner.getSignedArea(), 12.0f);
    EXPECT_GT(inner.getSignedArea(), 0.0f);
}

TEST(NodeListTest, BoxCoversTheFacesAtTheStoreyAltitude)
{
    dmvtest::HouseFixture house;
    NodeList* list = house.addChain({{0, 0}, {4, 0}}, false, 0.1f);
    const math::AABB3f& box = list->getAABB();
    // The box grows by the face distance across the wall but not along it: x stays from 0 to 4
    // while y runs from -0.1 to 0.1.
    EXPECT_FLOAT_EQ(box.minimum.x, 0.0f);
    EXPECT_FLOAT_EQ(box.maximum.x, 4.0f);
    EXPECT_FLOAT_EQ(box.minimum.y, -0.1f);
    EXPECT_FLOAT_EQ(box.maximum.y, 0.1f);
    EXPECT_FLOAT_EQ(box.minimum.z, 0.0f);
}

TEST(NodeListTest, NestedListTakesTheInnerContourAsItsConstraint)
{
    dmvtest::HouseFixture house;
    NodeList* outer = house.addChain({{0, 0}, {20, 0}, {20, 20}, {0, 20}}, true);
    NodeList* inner = house.addChain({{5, 5}, {15, 5}, {15, 15}, {5, 15}}, true);
    NodeList* nested = house.addChain({{8, 8}, {12, 8}, {12, 12}, {8, 12}}, true);
    NodeList* freeWall = house.addChain({{9, 10}, {11, 10}}, false);
    // The parent is the innermost closed contour around a list, not just one that contains it: the
    // nested square lies in both larger ones and takes the nearer. An open list gets a parent in
    // the same way.
    EXPECT_EQ(outer->constraint().parent, nullptr);
    EXPECT_EQ(inner->constraint().parent, outer);
    EXPECT_EQ(nested->constraint().parent, inner);
    EXPECT_EQ(freeWall->constraint().parent, nested);
    std::vector<NodeList*> all;
    outer->collectConstrainedNodeListsRecursive(all);
    // The walk goes down through the levels and leaves out the list it started from, so it finds
    // the inner contour, the nested one and the free wall.
    EXPECT_EQ(all.size(), 3u);

    // Moving the inner contour away hands the nested one to the outer.
    house.inGroup([&] {
        // The corners move one after another, so for a while the contour is stretched between its
        // old and new places. The parent is therefore checked after the group has ended.
        for (Node* node : chain(inner))
            node->setPosition(node->position() + math::Vector2f(100, 0));
    });
    EXPECT_EQ(nested->constraint().parent, outer);
}

TEST(NodeListTest, TextForms)
{
    dmvtest::HouseFixture house;
    NodeList* open = house.addChain({{0, 0}, {1, 0}, {1, 1}}, false);
    // An open list is written as one segment for each pair of neighbours, so an inner point
    // appears twice. A closed list is written as a polygon that names a corner once and does not
    // repeat the first.
    EXPECT_EQ(open->toGeometryScript(), "{Segment[Point[{0.000000,0.000000}],Point[{1.000000,0.000000}]],"
                                        "Segment[Point[{1.000000,0.000000}],Point[{1.000000,1.000000}]]}");
    NodeList* ring = house.addChain({{5, 5}, {6, 5}, {6, 6}}, true);
    EXPECT_EQ(ring->toGeometryScript(), "Polygon[(5.000000,5.000000),(6.000000,5.000000),(6.000000,6.000000)]");
    NodeList* empty = house.storey().createNodeListWithoutCommand(ShallowNodeList());
    EXPECT_EQ(empty->toGeometryScript(), "{}");
    EXPECT_EQ(empty->toNodeIdString(), "{}");
}

TEST(NodeListTest, TheNearestSegmentIsTheFirstOfEqualOnesWithinTheDistance)
{
    dmvtest::HouseFixture house;
    // (1, 1) lies 1 from both legs of the L.
    NodeList* ell = house.addChain({{0, 0}, {2, 0}, {2, 2}}, false);
    const std::vector<Node*> nodes = chain(ell);
    // For (1.9, 1.5) the first leg is 1.5 away and the second 0.1, so the second wins. For (3, -1)
    // both legs are nearest at (2, 0), about 1.41 away, and the tie goes to the first.
    const struct {
        math::Vector2f point;
        float maximum;
        int start; // index of the segment's start node, -1 for none
        math::Vector2f foot;
    } cases[] = {
        {{1, 1}, 2.0f, 0, {1, 0}},       // a tie: the first segment in chain order
        {{1, 1}, 1.0f, 0, {1, 0}},       // exactly at the distance still counts
        {{1, 1}, 0.999f, -1, {0, 0}},    // beyond it, nothing
        {{1.9f, 1.5f}, 2.0f, 1, {2, 1.5f}}, // strictly nearer to the second
        {{3, -1}, 2.0f, 0, {2, 0}},      // both reach their shared end; the first wins
    };
    for (const auto& c : cases) {
        // Set to a place that no case expects, so a miss can be told from a hit that wrote the
        // point.
        math::Vector2f foot(-7, -7);
        Node* start = ell->findNearestSegment(c.point, &foot, c.maximum);
        SCOPED_TRACE(std::to_string(c.point.x) + "," + std::to_string(c.point.y) + " within " + std::to_string(c.maximum));
        if (c.start < 0) {
            EXPECT_EQ(start, nullptr);
            EXPECT_EQ(foot, math::Vector2f(-7, -7)) << "the out point is left alone";
            continue;
        }
        EXPECT_EQ(start, nodes[static_cast<std::size_t>(c.start)]);
        EXPECT_NEAR(foot.x, c.foot.x, 1e-6f);
        EXPECT_NEAR(foot.y, c.foot.y, 1e-6f);
    }
}

TEST(NodeListTest, LoadingNeverTakesANodeFromAnotherList)
{
    dmvtest::HouseFixture house;
    NodeList* first = house.addChain({{0, 0}, {4, 0}}, false);
    proto::arch::NodeList message;
    // The message carries the node ids of the first list. With a new list id it poses as another
    // list that claims the same two nodes.
    first->saveToProto(&message);
    message.mutable_super()->mutable_super()->mutable_id()->set_value(9999);
    message.set_closed(true);

    NodeList* second = house.storey().createNodeListWithoutCommand(ShallowNodeList());
    // The capture starts right before the load, so that the single warning expected below is the
    // load's own.
    dmvtest::LogCapture log;
    second->loadFromProto(message);
    EXPECT_EQ(second->nodeCount(), 0u);
    // The message asks for a closed list, but both nodes were refused, and without nodes there is
    // no ring to close.
    EXPECT_FALSE(second->isClosed());
    EXPECT_EQ(first->nodeCount(), 2u);
    EXPECT_EQ(first->lastNode()->nextNode(), nullptr);
    // Two refused nodes give one warning that carries their number, not one warning for each node.
    EXPECT_EQ(log.count(Logger::WARNING), 1);
    EXPECT_TRUE(log.contains(Logger::WARNING, "2 a node already listed"));
}

TEST(NodeListTest, WalksStopAfterTheNodeCountOnADamagedRing)
{
    dmvtest::HouseFixture house;
    NodeList* list = house.addChain({{0, 0}, {4, 0}, {4, 3}}, false);
    std::vector<Node*> nodes = chain(list);
    // A ring that the count does not know of: the last node links back to the second.
    nodes[2]->setNextNode(nodes[1]);
    // The links now run 0, 1, 2, 1, 2 and so on without reaching null. The walk ends because it
    // takes no more steps than the count of three.
    EXPECT_EQ(chain(list).size(), 3u);
    EXPECT_EQ(list->countNodes(), 3u);
    proto::arch::NodeList message;
    list->saveToProto(&message);
    EXPECT_EQ(message.node_ids_size(), 3);
    EXPECT_NO_FATAL_FAILURE(list->getAABB());
    // The link is put right again so that the list is sound when the house is torn down.
    nodes[2]->setNextNode(nullptr);

    // Zero-length segments on one control point looping past the start: the wall searches
    // give up after the count instead of going round for ever.
    NodeList* stacked = house.addChain({{9, 9}, {9, 9}, {9, 9}}, false);
    std::vector<Node*> same = chain(stacked);
    same[2]->setNextNode(same[1]);
    same[1]->setPreviousNode(same[2]);
    // From the first node the search passes on to nodes 1 and 2 and then circles between them. The
    // segments have no length, so no wall is found, and the node count is what ends the search.
    EXPECT_EQ(same[0]->getNextWall(), nullptr);
    EXPECT_EQ(same[1]->getPrevWall(), nullptr);
    same[2]->setNextNode(nullptr);
    same[1]->setPreviousNode(same[0]);
}

TEST(NodeListTest, StoreyDestructionsKeepListsAndNodesApart)
{
    dmvtest::HouseFixture house;
    NodeList* list = house.addChain({{0, 0}, {4, 0}, {4, 3}}, true);
    std::vector<Node*> nodes = chain(list);
    ControlPoint* point = nodes[1]->controlPoint();
    // Destroying a node has to unhook it twice: its neighbours in the list are joined to each
    // other, and its control point drops it. The control point itself stays, now without nodes.
    // nodes[1] must not be used from here on.
    house.storey().destroyNodeWithoutCommand(nodes[1]);
    EXPECT_EQ(list->nodeCount(), 2u);
    EXPECT_EQ(nodes[0]->nextNode(), nodes[2]);
    EXPECT_EQ(point->nodeCount(), 0u);

    // The list goes but its nodes stay in the storey, with their links to the list and to one
    // another cleared.
    house.storey().destroyNodeListWithoutCommand(list);
    EXPECT_EQ(house.storey().getNodeLists().size(), 0u);
    EXPECT_EQ(nodes[0]->nodeList(), nullptr);
    EXPECT_EQ(nodes[0]->nextNode(), nullptr);
    EXPECT_EQ(nodes[2]->previousNode(), nullptr);
    EXPECT_EQ(house.storey().getNode(nodes[0]->getId()), nodes[0]);
}
