#include <gtest/gtest.h>

#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Storey.h"
#include "support/HouseFixture.h"

#include <algorithm>

using namespace arch;

// Merging a control point onto its neighbour collapses the short segment between them: an
// object standing on it leaves the wall where it stands, a door-like one goes, and one undo
// brings back the saved house.
TEST(MergeKeepsObjectsTest, ObjectsOnACollapsingSegmentKeepTheirPlace)
{
    dmvtest::HouseFixture house;
    NodeList* list = house.addChain({{0, 0}, {2, 0}, {2.1f, 0}, {5, 0}}, false);
    Node* shortStart = list->firstNode()->nextNode();
    Object* placed = house.addObject(0, {2.05f, 0.3f}, list, shortStart);
    Object* door = house.addObject(2, {2.05f, 0}, list, shortStart);
    Object* far = house.addObject(0, {0.5f, 0}, list, list->firstNode());
    const ObjectConstraint farBefore = far->getConstraint();
    const math::Vector3f placedAt = placed->getTransform().position;
    const std::string saved = house.serialise();

    std::vector<ControlPoint*> absorbed;
    house.inGroup([&] { house.controlPointAt({2.1f, 0})->mergeNearby(absorbed); });
    ASSERT_EQ(absorbed.size(), 1u);

    EXPECT_EQ(placed->getConstraint().previousNode, nullptr);
    EXPECT_NE(placed->getConstraint().nodeList, list);
    EXPECT_EQ(placed->getTransform().position, placedAt);
    const auto& objects = house.storey().getObjects();
    EXPECT_EQ(std::count(objects.begin(), objects.end(), door), 0);
    EXPECT_EQ(std::count(objects.begin(), objects.end(), placed), 1);
    EXPECT_EQ(far->getConstraint(), farBefore);

    house.undoStack().undo();
    EXPECT_EQ(house.serialise(), saved);
}

// A move that leaves the segment 1 cm long or more keeps the objects on it.
TEST(MergeKeepsObjectsTest, MoveShortOfTheThresholdKeepsObjects)
{
    dmvtest::HouseFixture house;
    NodeList* list = house.addChain({{0, 0}, {2, 0}, {3, 0}}, false);
    Node* middle = list->firstNode()->nextNode();
    Object* door = house.addObject(2, {2.5f, 0}, list, middle);
    house.inGroup([&] { middle->setPosition({2.98f, 0}); });
    EXPECT_EQ(door->getConstraint().previousNode, middle);
    const auto& objects = house.storey().getObjects();
    EXPECT_EQ(std::count(objects.begin(), objects.end(), door), 1);
}
