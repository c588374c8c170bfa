#include <gtest/gtest.h>

#include <vector>

#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Shallow.h"
#include "Architecture/Storey.h"
#include "support/HouseFixture.h"

using namespace arch;

namespace {

std::vector<Node*> nodesOf(const NodeList* list)
{
    std::vector<Node*> out;
    list->getNodes(out);
    return out;
}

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
    bool destroyed = true;
    house.inGroup([&] { destroyed = list->collapseCoincidentNodes(removed); });
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(list->nodeCount(), 2u);
    EXPECT_FALSE(list->isClosed());
    EXPECT_TRUE(removed.empty());

    // Every node on one point: the list goes.
    NodeList* dot = house.addChain({{9, 9}, {9, 9}}, false);
    const Id id = dot->getId();
    house.inGroup([&] { destroyed = dot->collapseCoincidentNodes(removed); });
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(house.storey().getNodeList(id), nullptr);
    EXPECT_EQ(removed.size(), 1u);
}

TEST(NodeListMergeTest, SplittingAfterTheSecondNodeMovesTheRestWithTheirObjects)
{
    dmvtest::HouseFixture house;
    NodeList* list = house.addChain({{0, 0}, {4, 0}, {8, 0}, {12, 0}}, false);
    const std::vector<Node*> nodes = nodesOf(list);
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
    EXPECT_EQ(late->getConstraint().positionFromCentre.x, -0.5f);
}

TEST(NodeListMergeTest, AnInsertedNodeHandsEachObjectToTheHalfThatHoldsIt)
{
    // A 4 m segment cut at 1 m: offsets are from the old centre (2 m).
    struct Case {
        float offset;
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
