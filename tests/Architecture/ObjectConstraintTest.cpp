/*
 * Checks where objects end up, given a constraint made of a list, a segment's start node, an
 * offset from the segment's centre and an altitude. The constraint kind decides the rule: stand
 * against a wall's face, sit on its axis between its ends, or hang at the ceiling. The position is
 * worked out again when the wall's thickness or the storey's altitude changes. In the other
 * direction, updateConstraint starts from a position and looks for a wall to hold the object. The
 * expected numbers rest on the fixture's walls, which reach 0.1 m to either side of the axis and
 * are 2.5 m high.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Architecture/Architecture.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Room.h"
#include "Architecture/Shallow.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "support/HouseFixture.h"

using namespace arch;

namespace {

// On a list with several segments the object goes onto the first one, so offsets count from that
// segment's centre.
Object* placeOnWall(dmvtest::HouseFixture& house, int kind, NodeList* list, float offset, const math::AABB3f& bounds)
{
    return house.addWallObject(kind, "test::object", bounds, list, offset);
}

} // namespace

TEST(ObjectConstraintTest, AWardrobeStandsOnTheWallFaceAndFollowsItsThickness)
{
    dmvtest::HouseFixture house;
    Wall* wall = house.addFreeWall({0, 0}, {4, 0});
    NodeList* list = house.controlPointAt({0, 0})->node(0)->nodeList();
    // Local x of the bounds points across the wall and local y along it. The wardrobe therefore
    // stands at 0.1 for the wall's face plus 0.3 for half its depth, which gives y = 0.4.
    Object* wardrobe = placeOnWall(house, Object::FreeStanding, list, 0.0f, math::AABB3f({-0.3f, -1, 0}, {0.3f, 1, 2}));
    EXPECT_NEAR(wardrobe->getTransform().position.x, 2.0f, 1e-5);
    EXPECT_NEAR(wardrobe->getTransform().position.y, 0.4f, 1e-5);
    const std::size_t steps = house.undoStack().size();
    // This is the full thickness: the face moves from 0.1 to 0.15, and the wardrobe from 0.4 to
    // 0.45.
    house.inGroup([&] { wall->setThickness(0.3f); });
    EXPECT_NEAR(wardrobe->getTransform().position.y, 0.45f, 1e-5);
    EXPECT_EQ(house.undoStack().size(), steps + 1) << "only the thickness change is a step";
}

TEST(ObjectConstraintTest, AWindowIsHeldWithinItsWallAndUnderItsTop)
{
    dmvtest::HouseFixture house;
    house.addFreeWall({0, 0}, {3, 0});
    NodeList* list = house.controlPointAt({0, 0})->node(0)->nodeList();
    // The wanted centre is 1.5 + 1.1 = 2.6, which would put the window's edge at 3.2 on a 3 m
    // wall. It is pushed back until the edge meets the end: 3 - 0.6 = 2.4.
    Object* window = placeOnWall(house, Object::Opening, list, 1.1f, math::AABB3f({-0.1f, -0.6f, 0}, {0.1f, 0.6f, 1}));
    EXPECT_NEAR(window->getTransform().position.x, 1.5f + 0.9f, 1e-5) << "its edge at the wall end";
    EXPECT_NEAR(window->getTransform().position.y, 0.0f, 1e-5);

    // A shelf on a 2.5 m wall: its top stays under the wall's top, its bottom above the floor.
    struct Case {
        // The shelf is 0.3 high, so 2.5 - 0.3 = 2.2 is the highest place for its origin. A value
        // between 0 and 2.2 is kept.
        float altitude, z;
    } cases[] = {{2.4f, 2.2f}, {-1.0f, 0.0f}, {1.0f, 1.0f}};
    for (const Case& c : cases) {
        // A new shelf for each case, so that one case's altitude does not carry over into the
        // next.
        Object* shelf = placeOnWall(house, Object::WallOpening, list, 0.0f, math::AABB3f({-0.1f, -0.5f, 0}, {0.1f, 0.5f, 0.3f}));
        ObjectConstraint constraint = shelf->getConstraint();
        constraint.altitude = c.altitude;
        house.inGroup([&] { shelf->setConstraint(constraint); });
        EXPECT_NEAR(shelf->getTransform().position.z, c.z, 1e-5) << c.altitude;
    }
}

TEST(ObjectConstraintTest, CeilingLightsHangAtTheCeilingAndMissingTargetsKeepTheStoredPlace)
{
    dmvtest::HouseFixture house;
    Storey* upper = house.architecture().createStorey(3.0f);
    // From here on the builders work in this storey, so the heights below count from an altitude
    // of 3.
    house.useStorey(upper);
    NodeList* contour = house.addChain({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, true);
    Room* room = house.addRoom(contour);
    Object* light = house.addObject(Object::CeilingFixture, {1, 1}, contour);
    // The room's ceiling is at 3 + 2.5 = 5.5. In plan the light keeps the point it was given.
    EXPECT_NEAR(light->getTransform().position.z, 5.5f, 1e-5);
    EXPECT_NEAR(light->getTransform().position.x, 1.0f, 1e-5);
    EXPECT_NEAR(light->getTransform().position.y, 1.0f, 1e-5);
    // Without a contour there is no room to take the ceiling from, so the storey's altitude plus a
    // default height of 2.7 is used.
    Object* unattached = house.addObject(Object::CeilingFixture, {7, 7});
    EXPECT_NEAR(unattached->getTransform().position.z, 5.7f, 1e-5);

    // The room goes without its cascade: the light's list bounds no room, and it stays where it was.
    const math::Vector3f before = light->getTransform().position;
    house.storey().destroyRoomWithoutCommand(room);
    ASSERT_EQ(contour->getRoom(), nullptr);
    EXPECT_EQ(light->getTransform().position, before);

    // A wall constraint whose previous node lost its next one keeps the position too.
    ObjectConstraint dangling;
    dangling.nodeList = contour;
    // With a list but no start node the constraint names no segment, so there is nothing to work a
    // position out from.
    dangling.previousNode = nullptr;
    house.inGroup([&] { light->setConstraint(dangling); });
    EXPECT_EQ(light->getTransform().position, before);
}

TEST(ObjectConstraintTest, UpdatingAConstraintFindsTheNearestWallFaceOrMarksTheWindowInvalid)
{
    dmvtest::HouseFixture house;
    house.addFreeWall({0, 0}, {4, 0});
    house.addFreeWall({0, 2}, {4, 2});
    // Makes an object that has a position and a kind but no list, then lets updateConstraint
    // search for a wall. Both steps run in one group because the object must exist in the storey
    // before it can be updated.
    auto make = [&](int kind, const math::Vector3f& at, float half = 0.3f) {
        Object* object = nullptr;
        house.inGroup([&] {
            ShallowObject snapshot;
            snapshot.transform.position = at;
            snapshot.bounds = math::AABB3f({-half, -half, 0}, {half, half, 1});
            snapshot.constraintKind = kind;
            object = house.storey().createObject(snapshot);
            object->updateConstraint(true, false);
        });
        return object;
    };
    // Halfway between the walls and touching both: the earlier wall wins; the object stands
    // on its left face.
    Object* chair = make(Object::FreeStanding, {1, 1, 0}, 1.0f);
    ASSERT_NE(chair->getConstraint().previousNode, nullptr);
    EXPECT_NEAR(chair->getConstraint().previousNode->position().y, 0.0f, 1e-6);
    // The wall's centre is at x = 2, so x = 1 becomes an offset of -1. The distance from the axis
    // is 0.1 for the face plus 1.0 for half the chair's depth, hence y = 1.1.
    EXPECT_NEAR(chair->getConstraint().positionFromCentre.x, -1.0f, 1e-5);
    EXPECT_NEAR(chair->getTransform().position.y, 1.1f, 1e-5);
    EXPECT_TRUE(chair->isValid());

    Object* window = make(Object::Opening, {3, 2.1f, 0.9f});
    ASSERT_NE(window->getConstraint().previousNode, nullptr);
    // The window was dropped 0.1 beside the axis and is drawn onto it, whereas free-standing
    // objects stop at the face. Its place along the wall is kept.
    EXPECT_NEAR(window->getTransform().position.y, 2.0f, 1e-5);
    EXPECT_NEAR(window->getTransform().position.x, 3.0f, 1e-5);
    EXPECT_TRUE(window->isValid());

    Object* lost = make(Object::Opening, {20, 20, 0});
    EXPECT_EQ(lost->getConstraint().previousNode, nullptr);
    // An opening cannot exist without a wall, so finding none marks it invalid.
    EXPECT_FALSE(lost->isValid());
}

TEST(ObjectConstraintTest, AWindowKeepsToTheSpanBothFacesShareAndToItsStoreysFloor)
{
    dmvtest::HouseFixture house;
    house.useStorey(house.architecture().createStorey(3.0f));
    const math::AABB3f oneMetre({-0.1f, -0.5f, 0}, {0.1f, 0.5f, 1});

    // Wider than its wall: centred.
    house.addFreeWall({10, 0}, {10.8f, 0});
    NodeList* shortList = house.controlPointAt({10, 0})->node(0)->nodeList();
    // The window is 1.2 wide and the wall 0.8 long, so it cannot be held within both ends at once.
    // The offset of 0.3 is dropped in favour of the wall's middle.
    Object* wide = placeOnWall(house, Object::Opening, shortList, 0.3f, math::AABB3f({-0.1f, -0.6f, 0}, {0.1f, 0.6f, 1}));
    EXPECT_NEAR(wide->getTransform().position.x, 10.4f, 1e-5);

    // At an L corner it stops at the crossing wall's face, not at its axis.
    NodeList* corner = house.addChain({{0, 0}, {4, 0}, {4, 3}}, false);
    // The wanted centre is 2 + 1.5 = 3.5, with the window's edge at 4.0. The crossing wall's near
    // face is at 4 - 0.1 = 3.9, so the centre goes back to 3.4.
    Object* window = placeOnWall(house, Object::Opening, corner, 1.5f, oneMetre);
    EXPECT_NEAR(window->getTransform().position.x, 3.9f - 0.5f, 1e-5);

    // Heights are altitudes: 4.0 on a storey at 3 under a 2.5 m wall stays; below the floor
    // it comes up to the floor, above the top it comes down under it.
    struct Case {
        // The wall reaches from 3 to 5.5 and the window is 1 high, so its origin may lie between 3
        // and 4.5.
        float altitude, z;
    } cases[] = {{4.0f, 4.0f}, {1.0f, 3.0f}, {5.0f, 4.5f}};
    for (const Case& c : cases) {
        // The same window serves all three cases. Reading its constraint afresh keeps the list and
        // the node and changes just the altitude.
        ObjectConstraint constraint = window->getConstraint();
        constraint.altitude = c.altitude;
        house.inGroup([&] { window->setConstraint(constraint); });
        EXPECT_NEAR(window->getTransform().position.z, c.z, 1e-5) << c.altitude;
    }
}

TEST(ObjectConstraintTest, ObjectsAndBoxesFollowAStoreyToItsNewAltitude)
{
    dmvtest::HouseFixture house;
    Storey* upper = house.architecture().createStorey(3.0f);
    house.useStorey(upper);
    NodeList* contour = house.addChain({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, true);
    house.addRoom(contour);
    Object* light = house.addObject(Object::CeilingFixture, {1, 1}, contour);
    // Has no contour, so its height depends on the storey alone. It has to be moved even though no
    // wall or room leads to it.
    Object* loose = house.addObject(Object::CeilingFixture, {7, 7});
    Wall* wall = upper->getWalls().front();
    EXPECT_NEAR(light->getTransform().position.z, 5.5f, 1e-5);
    EXPECT_NEAR(contour->getAABB().minimum.z, 3.0f, 1e-5);
    EXPECT_NEAR(wall->volumes().front()->bottom(), 3.0f, 1e-5);

    // Everything checked below has to rise by the same 1 m: the light, the list's box and the
    // bottom of the wall's volume.
    house.architecture().changeStoreyAltitude(upper, 4.0f);
    EXPECT_NEAR(light->getTransform().position.z, 6.5f, 1e-5);
    EXPECT_NEAR(loose->getTransform().position.z, 4.0f + Object::DefaultCeilingHeight, 1e-5);
    EXPECT_NEAR(contour->getAABB().minimum.z, 4.0f, 1e-5);
    EXPECT_NEAR(wall->volumes().front()->bottom(), 4.0f, 1e-5);
}

// A storey moved from 3 to 4 m: a window hung 1 m above its floor, a wardrobe on the floor and a
// light hanging under the 2.5 m ceiling keep their heights above it, and the storey's top is
// its walls' top, the light reaching no higher than the ceiling it hangs from.
TEST(ObjectConstraintTest, AMovedStoreyTakesItsObjectsAlongAndItsTopFollows)
{
    dmvtest::HouseFixture house;
    Storey* upper = house.architecture().createStorey(3.0f);
    house.useStorey(upper);
    NodeList* contour = house.addChain({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, true);
    house.addRoom(contour);
    Object* window = placeOnWall(house, Object::Opening, contour, 0.0f, math::AABB3f({-0.1f, -0.5f, 0}, {0.1f, 0.5f, 1}));
    ObjectConstraint raised = window->getConstraint();
    // The altitude is absolute, so 4.0 is 1 m above this storey's floor at 3.
    raised.altitude = 4.0f;
    house.inGroup([&] { window->setConstraint(raised); });
    Object* wardrobe = placeOnWall(house, Object::FreeStanding, contour, 1.0f, math::AABB3f({-0.3f, -0.5f, 0}, {0.3f, 0.5f, 2}));
    math::Transform3f onFloor = wardrobe->getTransform();
    // The wardrobe's height is set through its transform and not through the constraint's
    // altitude, so the move has to carry over a height given in this way too.
    onFloor.position.z = 3.0f;
    house.inGroup([&] { wardrobe->setTransform(onFloor); });
    // The bounds run from -0.3 to 0, so the light hangs down from its position, and its top is
    // level with the ceiling.
    Object* light = placeOnWall(house, Object::CeilingFixture, contour, 0.0f,
                                math::AABB3f({-0.2f, -0.2f, -0.3f}, {0.2f, 0.2f, 0.0f}));
    ASSERT_NEAR(window->getTransform().position.z, 4.0f, 1e-5);
    ASSERT_NEAR(light->getTransform().position.z, 5.5f, 1e-5);
    // The walls end at 3 + 2.5 = 5.5 and the light reaches no higher, so it must not raise the
    // top.
    EXPECT_NEAR(house.architecture().getTopAltitude(), 5.5f, 1e-5);

    house.architecture().changeStoreyAltitude(upper, 4.0f);
    EXPECT_NEAR(window->getTransform().position.z, 5.0f, 1e-5);
    EXPECT_NEAR(wardrobe->getTransform().position.z, 4.0f, 1e-5);
    EXPECT_NEAR(light->getTransform().position.z, 6.5f, 1e-5);
    EXPECT_NEAR(house.architecture().getTopAltitude(), 6.5f, 1e-5);
}
