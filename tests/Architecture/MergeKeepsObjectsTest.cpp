#include <gtest/gtest.h>

#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Storey.h"
#include "support/HouseFixture.h"

#include <algorithm>
#include <cmath>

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

// A triangle's corner dragged onto its neighbour leaves a closed pair that opens into one
// segment running the other way along the closing side: what stands on that side keeps its
// place and its face, a door as well as a cupboard against the wall.
TEST(MergeKeepsObjectsTest, ACollapsedTriangleKeepsTheObjectsOfItsClosingSide)
{
    dmvtest::HouseFixture house;
    NodeList* list = house.addChain({{0, 0}, {5, 0}, {2.5f, 3}}, true);
    Node* a = list->firstNode();
    Node* c = a->previousNode();
    // On the closing side, which runs from (5, 0) back to the origin once the corner is moved.
    Object* cupboard = house.addObject(Object::FreeStanding, {2.5f, 3}, list, c);
    Object* door = house.addObject(Object::Opening, {2.5f, 3}, list, c);
    Object* onBase = house.addObject(Object::FreeStanding, {4, 0}, list, a);
    ControlPoint* corner = c->controlPoint();
    std::vector<ControlPoint*> absorbed;
    house.inGroup([&] {
        corner->moveNodes({5, 0});
        // Where the objects stood at the end of the drag, along the side (5, 0) to (0, 0).
        const auto place = [&](Object* object, float along) {
            ObjectConstraint constraint = object->getConstraint();
            constraint.positionFromCentre.x = along;
            object->setConstraint(constraint);
        };
        place(cupboard, 1.5f);
        place(door, -1.0f);
    });
    struct Case {
        Object* object;
        const char* what;
        math::Transform3f before;
    } cases[] = {{cupboard, "cupboard", {}}, {door, "door", {}}, {onBase, "base", {}}};
    for (Case& e : cases)
        e.before = e.object->getTransform();
    ASSERT_NEAR(cases[0].before.position.x, 1.0f, 1e-4f);
    ASSERT_NEAR(cases[1].before.position.x, 3.5f, 1e-4f);

    bool destroyed = true;
    house.inGroup([&] {
        corner->mergeNearby(absorbed);
        destroyed = list->collapseCoincidentNodes(absorbed);
    });
    ASSERT_FALSE(destroyed);
    ASSERT_EQ(list->nodeCount(), 2u);
    ASSERT_FALSE(list->isClosed());
    for (const Case& e : cases) {
        EXPECT_NE(e.object->getConstraint().previousNode, nullptr) << e.what;
        const math::Transform3f now = e.object->getTransform();
        const math::Vector3f& was = e.before.position;
        EXPECT_LT((now.position - was).length(), 1e-4f) << e.what << " went from (" << was.x << ", " << was.y
                                                        << ") to (" << now.position.x << ", " << now.position.y << ")";
        const math::Quaternion<float>& p = now.orientation;
        const math::Quaternion<float>& q = e.before.orientation;
        EXPECT_NEAR(std::fabs(p.w * q.w + p.x * q.x + p.y * q.y + p.z * q.z), 1.0f, 1e-4f)
            << e.what << " turned to the other face";
    }
    house.undoStack().undo();
    EXPECT_TRUE(list->isClosed());
    for (const Case& e : cases)
        EXPECT_LT((e.object->getTransform().position - e.before.position).length(), 1e-4f) << e.what << " undone";
}
