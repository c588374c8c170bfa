/*
 * Checks how node lists collapse, split, take in extra nodes and join one another, and what
 * becomes of the objects that hang on their segments. An object is tied to a segment by the
 * segment's start node and an offset from the segment's centre, so an edit that cuts a segment has
 * to rewrite both values. The tests build lists through HouseFixture, run the edit inside an undo
 * group and read back nodes, constraints or the serialised house. The attach tests also undo the
 * edit and compare the serialised text with the one taken before it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Shallow.h"
#include "Architecture/Storey.h"
#include "Utilities/UndoCommand.h"
#include "Utilities/UndoStack.h"
#include "support/HouseFixture.h"

using namespace arch;

namespace {

std::vector<Node*> nodesOf(const NodeList* list)
{
    std::vector<Node*> out;
    list->getNodes(out);
    return out;
}

// The constraint is read back, changed and set again, so that only the offset differs from what
// addObject filled in. The offset is signed: on a segment from x = 0 to x = 4 the centre is 2, so
// 1.0 puts the object at x = 3.
Object* onSegment(dmvtest::HouseFixture& house, NodeList* list, Node* start, float offset)
{
    Object* object = house.addObject(Object::FreeStanding, start->position(), list, start);
    ObjectConstraint constraint = object->getConstraint();
    constraint.positionFromCentre = {offset, 0.0f};
    house.inGroup([&] { object->setConstraint(constraint); });
    return object;
}

} // namespace

TEST(NodeListMergeTest, CollapsingAZeroLengthSegmentOfATriangleLeavesAnOpenPair)
{
    dmvtest::HouseFixture house;
    NodeList* list = house.addChain({{0, 0}, {4, 0}, {4, 0}}, true);
    std::vector<ControlPoint*> removed;
    // Starts as true, so the false expected below has to come from the call itself.
    bool destroyed = true;
    house.inGroup([&] { destroyed = list->collapseCoincidentNodes(removed); });
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(list->nodeCount(), 2u);
    EXPECT_FALSE(list->isClosed());
    // The node that survives at (4, 0) still uses the control point there, so no control point is
    // reported as removed.
    EXPECT_TRUE(removed.empty());

    // Every node on one point: the list goes.
    NodeList* dot = house.addChain({{9, 9}, {9, 9}}, false);
    // The id is read before the collapse, because afterwards the list can be looked up only by its
    // id.
    const Id id = dot->getId();
    house.inGroup([&] { destroyed = dot->collapseCoincidentNodes(removed); });
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(house.storey().getNodeList(id), nullptr);
    // The two nodes share the point (9, 9), so one control point is reported for both. The vector
    // was still empty after the first collapse, so the entry comes from this one.
    EXPECT_EQ(removed.size(), 1u);
}

TEST(NodeListMergeTest, SplittingAfterTheSecondNodeMovesTheRestWithTheirObjects)
{
    dmvtest::HouseFixture house;
    NodeList* list = house.addChain({{0, 0}, {4, 0}, {8, 0}, {12, 0}}, false);
    const std::vector<Node*> nodes = nodesOf(list);
    // The early object stands at x = 2.5 on the segment from 0 to 4, the late one at x = 9.5 on
    // the segment from 8 to 12. The split drops the segment from 4 to 8, which carries neither of
    // them.
    Object* early = onSegment(house, list, nodes[0], 0.5f);
    Object* late = onSegment(house, list, nodes[2], -0.5f);
    NodeList* split = nullptr;
    house.inGroup([&] { split = list->splitAfter(nodes[1]); });
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(nodesOf(list), (std::vector<Node*>{nodes[0], nodes[1]}));
    EXPECT_EQ(nodesOf(split), (std::vector<Node*>{nodes[2], nodes[3]}));
    EXPECT_EQ(early->getConstraint().nodeList, list);
    EXPECT_EQ(late->getConstraint().nodeList, split);
    EXPECT_EQ(late->getConstraint().previousNode, nodes[2]);
    // The late object's segment keeps its start node and its length, so its offset holds and only
    // the list in its constraint changes.
    EXPECT_EQ(late->getConstraint().positionFromCentre.x, -0.5f);
}

TEST(NodeListMergeTest, AnInsertedNodeHandsEachObjectToTheHalfThatHoldsIt)
{
    // A 4 m segment cut at 1 m: offsets are from the old centre (2 m).
    struct Case {
        // The halves run from 0 to 1 m (centre 0.5) and from 1 to 4 m (centre 2.5). Offset 1.9 is
        // x = 3.9, which lies in the second half at 3.9 - 2.5 = 1.4. Offset -1.5 is x = 0.5, the
        // centre of the first half, so it becomes 0.
        float offset;
        // 0 is the half that still starts at the old start node, 1 the half that starts at the
        // inserted node.
        int half;
        float newOffset;
    } cases[] = {{-1.5f, 0, -1.5f + 1.5f}, {0.5f, 1, 0.5f - 0.5f}, {1.9f, 1, 1.9f - 0.5f}};
    for (const Case& c : cases) {
        dmvtest::HouseFixture house;
        NodeList* list = house.addChain({{0, 0}, {4, 0}}, false);
        const std::vector<Node*> nodes = nodesOf(list);
        Object* object = onSegment(house, list, nodes[0], c.offset);
        Node* inserted = nullptr;
        house.inGroup([&] {
            // The order matters: the node is created on its own, linked in behind nodes[0] and
            // then told to redistribute. The two halves it chooses between exist only once it has
            // both neighbours.
            ShallowNode snapshot;
            snapshot.position = {1, 0};
            inserted = house.storey().createNode(snapshot);
            list->addNodeAfter(inserted, nodes[0]);
            inserted->redistributeObjectsAfterInsert();
        });
        EXPECT_EQ(object->getConstraint().previousNode, c.half == 0 ? nodes[0] : inserted) << c.offset;
        EXPECT_NEAR(object->getConstraint().positionFromCentre.x, c.newOffset, 1e-5) << c.offset;
    }
}

TEST(NodeListMergeTest, ALineMeetsASegmentWithinItsTolerance)
{
    // On this 4 m segment an overshoot of 2 mm still meets and one of 10 mm does not, although the
    // tolerance passed is 0.001. That fits a tolerance measured as a share of the segment's
    // length, here 4 mm. The hit is not pulled back to the segment's end: 4.002 is returned as it
    // is.
    struct Case {
        math::Vector2f point;
        math::Vector2f direction;
        bool meets;
        float x;
    };
    const Case cases[] = {
        {{1, 1}, {0, 1}, true, 1.0f},        {{1, -2}, {0, -3}, true, 1.0f}, // either way along the line
        {{4.002f, 1}, {0, 1}, true, 4.002f}, {{4.01f, 1}, {0, 1}, false, 0},  // past the end
        {{-0.002f, 1}, {0, 1}, true, -0.002f}, {{-0.01f, 1}, {0, 1}, false, 0},
        {{1, 1}, {1, 0}, false, 0},          {{1, 1}, {0, 0}, false, 0},      // parallel, no direction
    };
    for (const Case& c : cases) {
        // Starts far from the expected hits, so a hit that fails to write the point is noticed. On
        // a miss the point is not examined.
        math::Vector2f out(-9, -9);
        EXPECT_EQ(intersectSegmentWithLine({0, 0}, {4, 0}, c.point, c.direction, 0.001f, &out), c.meets)
            << c.point.x << "," << c.point.y;
        if (c.meets) {
            EXPECT_NEAR(out.x, c.x, 1e-5f);
            EXPECT_NEAR(out.y, 0.0f, 1e-5f);
        }
    }
}

// A wall from (0,0) to (4,0) and another whose end stops 5 cm short of it, at x = 1.
struct TouchingLists {
    // The house has to stay the first member: members are initialised in the order of declaration,
    // and the initialisers below use it. It is also destroyed last.
    dmvtest::HouseFixture house;
    NodeList* along = house.addChain({{0, 0}, {4, 0}}, false);
    NodeList* across = house.addChain({{1, 0.05f}, {1, 3}}, false);
    Node* end = nodesOf(across).front();
};

TEST(NodeListMergeTest, ANodeOnAnotherListsSegmentBringsItsControlPointOntoIt)
{
    TouchingLists t;
    Object* object = onSegment(t.house, t.along, nodesOf(t.along).front(), 1.0f);
    // Taken after the object has been placed, so the undo at the end has to stop exactly here.
    const std::string before = t.house.serialise();
    t.house.inGroup([&] { t.across->attachCrossingNodes({}); });
    EXPECT_EQ(t.house.serialise(), before) << "lists outside the set are left alone";

    // The end node at (1, 0.05) drops straight down onto the segment, to (1, 0), and the other
    // list gets a node there on the same control point.
    t.house.inGroup([&] { t.across->attachCrossingNodes({t.along}); });
    EXPECT_FLOAT_EQ(t.end->position().x, 1.0f);
    EXPECT_FLOAT_EQ(t.end->position().y, 0.0f);
    const std::vector<Node*> nodes = nodesOf(t.along);
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[1]->controlPoint(), t.end->controlPoint());
    EXPECT_EQ(nodes[1]->position(), t.end->position());
    // The object at x = 3 is now on the half from x = 1, 0.5 past its centre.
    EXPECT_EQ(object->getConstraint().previousNode, nodes[1]);
    EXPECT_NEAR(object->getConstraint().positionFromCentre.x, 0.5f, 1e-5f);

    // Joined once: a second pass finds the node already there.
    const std::string joined = t.house.serialise();
    t.house.inGroup([&] { t.across->attachCrossingNodes({t.along}); });
    EXPECT_EQ(t.house.serialise(), joined);

    // Three groups were opened since the first snapshot: the call with the empty set, the join and
    // the repeated join. The first and the last changed nothing but still take a place on the undo
    // stack.
    for (int group = 0; group < 3; ++group)
        t.house.undoStack().undo();
    EXPECT_EQ(t.house.serialise(), before);
}

TEST(NodeListMergeTest, AControlPointOnThisListsSegmentGetsANodeOfThisListWhereItIs)
{
    TouchingLists t;
    const std::string before = t.house.serialise();
    // The roles are swapped here: the list that owns the segment does the attaching. It takes in a
    // node at the existing control point (1, 0.05), so its own line now bends by 5 cm instead of
    // the other end moving.
    t.house.inGroup([&] { t.along->attachCrossingNodes({t.across}); });
    EXPECT_FLOAT_EQ(t.end->position().y, 0.05f) << "the other list's point does not move";
    const std::vector<Node*> nodes = nodesOf(t.along);
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[1]->controlPoint(), t.end->controlPoint());
    EXPECT_FLOAT_EQ(nodes[1]->position().y, 0.05f);
    t.house.undoStack().undo();
    EXPECT_EQ(t.house.serialise(), before);
}

TEST(NodeListMergeTest, CollectingAttachCandidatesRecordsTheMovesAndChangesNothing)
{
    TouchingLists t;
    const std::string before = t.house.serialise();
    // inGroup leaves its group on the stack even when nothing was pushed into it, so the size has
    // to grow by one while that group stays empty.
    const std::size_t commands = t.house.undoStack().size();
    std::vector<MergeCandidate> moving, staying;
    t.house.inGroup([&] {
        t.across->collectAttachCandidates({t.along}, moving);
        t.along->collectAttachCandidates({t.across}, staying);
    });
    EXPECT_EQ(t.house.serialise(), before);
    ASSERT_EQ(t.house.undoStack().size(), commands + 1);
    EXPECT_TRUE(static_cast<const utilities::UndoCommandGroup*>(t.house.undoStack().getChildren().back())->empty())
        << "nothing pushed";

    Node* start = nodesOf(t.along).front();
    ASSERT_EQ(moving.size(), 1u);
    ASSERT_EQ(staying.size(), 1u);
    // Both directions name the same nodes in the same order, the touching end first and then the
    // start of the segment it touches. Which side would move shows only in the sign of the
    // displacement.
    for (const MergeCandidate* c : {&moving[0], &staying[0]}) {
        EXPECT_EQ(c->kind, 0);
        EXPECT_EQ(c->firstNode, t.end);
        EXPECT_EQ(c->secondNode, start);
        EXPECT_EQ(c->firstControlPoint, nullptr);
        EXPECT_EQ(c->secondControlPoint, nullptr);
        EXPECT_NEAR(c->displacement.x, 0.0f, 1e-6f);
    }
    // From the control point to the segment, and back.
    EXPECT_NEAR(moving[0].displacement.y, -0.05f, 1e-6f);
    EXPECT_NEAR(staying[0].displacement.y, 0.05f, 1e-6f);
}
