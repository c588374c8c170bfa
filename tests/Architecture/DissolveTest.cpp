/*
 * Checks that dissolving a straight junction recomputes the offsets of objects on both joined
 * segments so that they stay where they were, and that one undo brings back the earlier state.
 */
#include <gtest/gtest.h>

#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Storey.h"
#include "support/HouseFixture.h"

using namespace arch;

namespace {
// Where along the x axis an object sits: its segment's centre plus its offset.
float absoluteX(const Object* object)
{
    const ObjectConstraint& c = object->getConstraint();
    const Node* from = c.previousNode;
    const Node* to = from ? from->nextNode() : nullptr;
    // NAN fails the float comparisons below, so an object that lost its segment cannot pass by
    // accident.
    if (!from || !to)
        return NAN;
    return (from->position().x + to->position().x) / 2.0f + c.positionFromCentre.x;
}
} // namespace

// Objects on both segments of a dissolved straight junction keep their place on the joined
// segment, and one undo restores their constraints too.
TEST(DissolveTest, ObjectsKeepTheirPlaceOnTheJoinedSegment)
{
    dmvtest::HouseFixture house;
    NodeList* list = house.addChain({{0, 0}, {2, 0}, {5, 0}}, false);
    Node* first = list->firstNode();
    Node* middle = first->nextNode();
    Object* before = house.addObject(2, {0.8f, 0}, list, first);
    Object* after = house.addObject(2, {4.0f, 0}, list, middle);
    // Offsets are measured from the segment's centre: the first segment's is 1, so -0.2 gives 0.8,
    // and the second's is 3.5, so 0.5 gives 4.0.
    house.inGroup([&] {
        ObjectConstraint c = before->getConstraint();
        c.positionFromCentre = {-0.2f, 0};
        before->setConstraint(c);
        c = after->getConstraint();
        c.positionFromCentre = {0.5f, 0};
        after->setConstraint(c);
    });
    ASSERT_FLOAT_EQ(absoluteX(before), 0.8f);
    ASSERT_FLOAT_EQ(absoluteX(after), 4.0f);
    const std::string saved = house.serialise();

    std::vector<Node*> removed;
    house.inGroup([&] { ASSERT_TRUE(house.controlPointAt({2, 0})->dissolveIfStraight(removed)); });
    EXPECT_EQ(list->nodeCount(), 2u);
    EXPECT_EQ(before->getConstraint().previousNode, first);
    // The middle node is gone, so the object that hung from it must now refer to the first node.
    EXPECT_EQ(after->getConstraint().previousNode, first);
    // The joined segment runs from 0 to 5 with its centre at 2.5, hence 0.8 - 2.5 = -1.7 and 4.0 -
    // 2.5 = 1.5.
    EXPECT_NEAR(before->getConstraint().positionFromCentre.x, -1.7f, 1e-5f);
    EXPECT_NEAR(after->getConstraint().positionFromCentre.x, 1.5f, 1e-5f);
    EXPECT_NEAR(absoluteX(before), 0.8f, 1e-5f);
    EXPECT_NEAR(absoluteX(after), 4.0f, 1e-5f);

    house.undoStack().undo();
    EXPECT_EQ(house.serialise(), saved);
}
