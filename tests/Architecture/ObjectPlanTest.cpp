/*
 * Checks objects and plans against a small house: undoable setters, visibility, anchor points,
 * saving, and loading of messages that use older fields. Each test builds its own HouseFixture, so
 * no state passes from one test to the next. Edits under test run in a command group, which a
 * single undo then takes back as one step. The loading tests fill a protobuf message by hand or
 * save one house and read the result into another element or house, then compare ids and values.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Architecture/Architecture.h"
#include "Architecture/Node.h"
#include "Architecture/NodeAnchor.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Plan.h"
#include "Architecture/Room.h"
#include "Architecture/Shallow.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Architecture/architecture.pb.h"
#include "Platform/Logger.h"
#include "support/FakeModelCatalogue.h"
#include "support/HouseFixture.h"
#include "support/TestSupport.h"

using namespace arch;

namespace {

// Four corners of a 4 by 3 contour. The first node is the origin, so its next wall runs along y =
// 0 to (4, 0) and has its middle at (2, 0), where the tests below place their openings.
const std::vector<math::Vector2f> Rectangle{{0, 0}, {4, 0}, {4, 3}, {0, 3}};

// The rotation about the vertical axis `axis` (1 y, 2 z) a quaternion holds.
float headingOf(const math::Quaternion<float>& q, int axis)
{
    // A quaternion holds the sine and cosine of half the angle, hence the doubling: a quarter turn
    // has 0.7071 in both parts, atan2 gives pi/4 and the result is pi/2. This holds only for a
    // rotation purely about the chosen axis.
    return 2.0f * std::atan2(axis == 1 ? q.y : q.z, q.w);
}

} // namespace

TEST(ObjectTest, SetTransformPushesEveryTimeAndUndoesToTheStoredValue)
{
    dmvtest::HouseFixture house;
    Object* chair = house.addObject(Object::FreeStanding, {1, 1});
    ASSERT_NE(chair, nullptr);
    math::Transform3f moved = chair->getTransform();
    moved.position = {2, 2, 0};
    house.beginGroup();
    utilities::UndoCommandGroup* group = house.architecture().getCurrentCommandGroup();
    chair->setTransform(moved);
    // The repeated call is deliberate: setTransform does not compare with the current value, so an
    // equal transform still adds a second command.
    chair->setTransform(moved);
    EXPECT_EQ(group->size(), 2u);
    house.endGroup();
    EXPECT_EQ(chair->getTransform().position, math::Vector3f(2, 2, 0));
    // The box follows the transform: the unit cube starts at -0.5 in x and y, so at (2, 2, 0) its
    // minimum is (1.5, 1.5, 0).
    EXPECT_EQ(chair->getAABB().minimum, math::Vector3f(1.5f, 1.5f, 0));
    house.undoStack().undo();
    EXPECT_EQ(chair->getTransform().position, math::Vector3f(1, 1, 0));
}

TEST(ObjectTest, MaterialsCompareResetAndSaveUnderTheirKeys)
{
    dmvtest::HouseFixture house;
    Object* sofa = house.addObject(Object::FreeStanding, {1, 1});
    const Object::Materials two{{"frame", "oak"}, {"seat", "linen"}};
    // Set in a group of its own, so that the group measured next starts with these materials
    // already held and its undo returns to them.
    house.inGroup([&] { sofa->setMaterials(two, true); });
    house.beginGroup();
    utilities::UndoCommandGroup* group = house.architecture().getCurrentCommandGroup();
    // With true as the second argument, equal materials are recognised and nothing is pushed; with
    // false the same materials push a command anyway.
    sofa->setMaterials(two, true);
    EXPECT_EQ(group->size(), 0u);
    sofa->setMaterials(two, false);
    EXPECT_EQ(group->size(), 1u);
    sofa->resetMaterials();
    EXPECT_EQ(group->size(), 2u);
    house.endGroup();
    // Resetting empties the values but keeps the keys, so the object still knows which parts can
    // take a material.
    EXPECT_EQ(sofa->getMaterials(), (Object::Materials{{"frame", ""}, {"seat", ""}}));
    house.undoStack().undo();
    EXPECT_EQ(sofa->getMaterials(), two);

    proto::arch::Object message;
    sofa->saveToProto(&message);
    ASSERT_EQ(message.meta_data().custom_data_size(), 2);
    EXPECT_EQ(message.meta_data().custom_data(0).key(), "frame.material");
    EXPECT_EQ(message.meta_data().custom_data(0).value_string(), "oak");
    // A key with the suffix doubled must still load as "seat", so the loader has to strip the
    // suffix more than once.
    message.mutable_meta_data()->mutable_custom_data(1)->set_key("seat.material.material");
    proto::arch::MetaDataKeyValue* other = message.mutable_meta_data()->add_custom_data();
    // A key without the ".material" suffix is not a material; were it taken as one, the loaded map
    // would have three entries and differ from the two expected.
    other->set_key("colour");
    other->set_value_string("blue");
    Object loaded(&house.storey());
    loaded.loadFromProto(message);
    EXPECT_EQ(loaded.getMaterials(), two);
}

TEST(ObjectTest, VisibilityFollowsTheHoldingWallOrCeiling)
{
    dmvtest::HouseFixture house;
    NodeList* contour = house.addChain(Rectangle, true);
    Room* room = house.addRoom(contour);
    Node* start = contour->firstNode();
    Object* window = house.addObject(Object::Opening, {2, 0}, contour, start);
    // Held by the same list and node as the window, so that only the kind can explain a different
    // visibility later.
    Object* wardrobe = house.addObject(Object::FreeStanding, {2, 0.4f}, contour, start);
    Object* lamp = house.addObject(Object::CeilingFixture, {2, 1.5f}, contour);
    Object* loose = house.addObject(Object::FreeStanding, {9, 9});
    ASSERT_TRUE(room && window && wardrobe && lamp && loose);
    EXPECT_TRUE(window->isVisible());
    Wall* wall = start->getNextWall();
    // Hides both sides at both ends of the wall, four anchor sides in all: anchor 1 of the start
    // node and anchor 0 of the next one.
    for (int side = 0; side < 2; ++side) {
        start->anchorSide(1, side)->setVisibleWithoutCommand(false);
        start->nextNode()->anchorSide(0, side)->setVisibleWithoutCommand(false);
    }
    ASSERT_FALSE(wall->isVisible());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(wardrobe->isVisible());
    EXPECT_TRUE(lamp->isVisible());
    // The lamp was given a contour but no node; it ignores the hidden wall and follows the ceiling
    // of the contour's room.
    room->setCeilingVisibleWithoutCommand(false);
    EXPECT_FALSE(lamp->isVisible());
    EXPECT_TRUE(loose->isVisible());
}

TEST(ObjectTest, TheOlder2DTransformKeepsItsHeadingWithUnitHeightScale)
{
    dmvtest::HouseFixture house;
    proto::arch::Object message;
    message.mutable_super()->mutable_super()->mutable_id()->set_value(77);
    // The altitude is stored apart from the 2D transform and becomes the z of the loaded position.
    message.mutable_super()->set_deprecated_altitude(1.5f);
    proto::math::Transform2f* old = message.mutable_deprecated_transform2();
    old->mutable_position()->set_x(2);
    old->mutable_position()->set_y(5);
    // The orientation is a sine and a cosine: s = 1 with c = 0 is a quarter turn, the pi/2
    // expected below.
    old->mutable_orientation()->set_s(1);
    old->mutable_orientation()->set_c(0);
    old->mutable_scale()->set_x(3);
    old->mutable_scale()->set_y(4);
    // Calling a mutable accessor marks a submessage as present even when no field in it is set.
    message.mutable_meta_data();
    message.mutable_constraint()->mutable_position_from_center();
    message.mutable_constraint()->set_node_anchor_side(0);
    message.set_type_name("lamp");

    proto::arch::Storey storey;
    *storey.add_objects() = message;
    house.storey().loadFromProto(storey);
    ASSERT_EQ(house.storey().getObjects().size(), 1u);
    const Object* object = house.storey().getObjects().front();
    EXPECT_EQ(object->getId(), Id(77));
    EXPECT_EQ(object->typeName(), "lamp");
    const math::Transform3f& t = object->getTransform();
    EXPECT_EQ(t.position, math::Vector3f(2, 5, 1.5f));
    EXPECT_NEAR(headingOf(t.orientation, 2), static_cast<float>(M_PI / 2), 1e-5f);
    EXPECT_EQ(t.scale, math::Vector3f(3, 4, 1));
    // The unset altitude of the constraint takes the height of the position.
    EXPECT_FLOAT_EQ(object->getConstraint().altitude, 1.5f);
}

TEST(ObjectTest, SaveAndLoadKeepTransformConstraintAndKind)
{
    dmvtest::FakeModelCatalogue catalogue;
    // Only the name "window" gives kind 2; every other name gives 0, so a kind of 2 after loading
    // cannot come from a default answer.
    catalogue.kinds = [](const std::string& name) { return name == "window" ? 2 : 0; };
    dmvtest::HouseFixture house;
    NodeList* contour = house.addChain(Rectangle, true);
    Object* window = house.addObject(Object::Opening, {2, 0}, contour, contour->firstNode());
    ShallowObject snapshot(*window);
    EXPECT_EQ(snapshot.constraintKind, 2);
    proto::arch::Storey message;
    house.storey().saveToProto(&message);
    ASSERT_EQ(message.objects_size(), 1);
    // Renamed in the message so that the second house's catalogue answers 2 for this object.
    message.mutable_objects(0)->set_type_name("window");

    dmvtest::HouseFixture other(catalogue);
    other.storey().loadFromProto(message);
    ASSERT_EQ(other.storey().getObjects().size(), 1u);
    const Object* back = other.storey().getObjects().front();
    EXPECT_EQ(back->constraintKind(), 2);
    EXPECT_EQ(back->getTransform().position, window->getTransform().position);
    ASSERT_NE(back->getConstraint().nodeList, nullptr);
    // The two houses own separate elements, so list and node are matched by id and not by pointer.
    EXPECT_EQ(back->getConstraint().nodeList->getId(), contour->getId());
    EXPECT_EQ(back->getConstraint().previousNode->getId(), contour->firstNode()->getId());
}

TEST(PlanTest, TheOlder2DTransformTurnsAboutTheVerticalAxis)
{
    dmvtest::HouseFixture house;
    proto::arch::Plan message;
    message.mutable_super()->mutable_super()->mutable_id()->set_value(5);
    proto::math::Transform2f* old = message.mutable_deprecated_transform2();
    old->mutable_position()->set_x(2);
    old->mutable_position()->set_y(5);
    old->mutable_orientation()->set_s(1);
    old->mutable_orientation()->set_c(0);
    old->mutable_scale()->set_x(3);
    old->mutable_scale()->set_y(4);
    message.mutable_echelle()->set_x(10);
    message.mutable_echelle()->set_y(8);
    message.set_imageratio(1.25f);
    message.set_opacity(0.6f);
    Plan plan(&house.storey());
    plan.loadFromProto(message);
    // The plan's vertical axis is y, and the old axes change places: old y becomes x and old x
    // becomes z. Position (2, 5) thus gives (5, 0, 2), and scale (3, 4) gives (4, 1, 3) with a
    // height scale of one.
    EXPECT_EQ(plan.transform().position, math::Vector3f(5, 0, 2));
    EXPECT_NEAR(headingOf(plan.transform().orientation, 1), static_cast<float>(M_PI / 2), 1e-5f);
    EXPECT_EQ(plan.transform().scale, math::Vector3f(4, 1, 3));
    EXPECT_FLOAT_EQ(plan.opacity(), 0.6f);

    // Round trip; the box is not written.
    proto::arch::Plan saved;
    plan.saveToProto(&saved);
    // A fresh plan, so that what it holds can only come from the saved message or from defaults.
    Plan again(&house.storey());
    again.loadFromProto(saved);
    EXPECT_EQ(again.transform(), plan.transform());
    EXPECT_EQ(again.echelle(), math::Vector2f(10, 8));
    EXPECT_FLOAT_EQ(again.imageRatio(), 1.25f);
    EXPECT_FALSE(again.bounds().isValid());
}

TEST(PlanTest, SettingTheCurrentTransformPushesACommandThatSendsNothing)
{
    struct Hook : PlanListener {
        int calls = 0;
        void onTransformChanged(Plan*, const math::Transform3f&) override { ++calls; }
    };
    dmvtest::HouseFixture house;
    Plan* plan = nullptr;
    house.inGroup([&] { plan = house.storey().createPlan(ShallowPlan()); });
    ASSERT_NE(plan, nullptr);
    Hook hook;
    plan->addListener(&hook);
    house.inGroup([&] { plan->setTransform(plan->transform()); });
    // Undo and redo both run the command, whose old and new transforms are equal; neither
    // direction may notify the listener.
    house.undoStack().undo();
    house.undoStack().redo();
    EXPECT_EQ(hook.calls, 0);
    // The hook is declared after the house and so is destroyed before it; detaching it here keeps
    // the plan from holding a pointer to a dead listener.
    plan->removeListener(&hook);
}

TEST(PlanTest, APlanMessageWithoutItsImageIsLoggedAndTheStoreyKept)
{
    dmvtest::HouseFixture house;
    house.addChain(Rectangle, true);
    proto::arch::Storey message;
    house.storey().saveToProto(&message);
    proto::arch::Plan* plan = message.add_plans();
    // The id is the only field given, so image ratio and echelle must fall back to 1 and (1, 1).
    plan->mutable_super()->mutable_super()->mutable_id()->set_value(500);
    dmvtest::HouseFixture other;
    // The capture has to exist before the load, or the warning would be missed.
    dmvtest::LogCapture log;
    other.storey().loadFromProto(message);
    EXPECT_TRUE(log.contains(Logger::WARNING, "no image"));
    ASSERT_NE(other.storey().getPlan(), nullptr);
    EXPECT_FLOAT_EQ(other.storey().getPlan()->imageRatio(), 1.0f);
    EXPECT_EQ(other.storey().getPlan()->echelle(), math::Vector2f(1, 1));
    // One wall for each side of the closed rectangle: the incomplete plan did not stop the rest of
    // the storey from loading.
    EXPECT_EQ(other.storey().getWalls().size(), 4u);
}

TEST(ObjectTest, AnchorPointAndInsideTests)
{
    dmvtest::HouseFixture house;
    NodeList* contour = house.addChain(Rectangle, true);
    Room* room = house.addRoom(contour);
    struct Case {
        int kind;
        bool onWall;
        math::Vector2f at;
        math::Vector3f anchor;
        bool inside;
    };
    // Bounds are the unit cube from (-0.5, -0.5, 0): the point nearest the origin is the origin,
    // except for a non-opening on a wall, held at the middle of its back face.
    const Case cases[] = {
        {Object::FreeStanding, false, {2, 1.5f}, {0, 0, 0}, true},
        {Object::Opening, true, {2, 0}, {0, 0, 0}, true},
        {Object::FreeStanding, true, {2, 0.5f}, {-0.5f, 0, 0}, true},
        {Object::FreeStanding, false, {6, 1}, {0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        Object* object = house.addObject(c.kind, c.at, c.onWall ? contour : nullptr,
                                         c.onWall ? contour->firstNode() : nullptr);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->getLocalAnchorPoint(), c.anchor) << c.kind << " at " << c.at.x;
        // A point on the contour itself, such as (2, 0), counts as inside; (6, 1) lies beyond the
        // side at x = 4 and does not.
        EXPECT_EQ(object->isInside(room), c.inside) << c.kind << " at " << c.at.x;
        EXPECT_FLOAT_EQ(computeAABBMinZ(*object), 0.0f);
        EXPECT_FLOAT_EQ(computeAABBHeight(*object), 1.0f);
    }
    // A null room is accepted and contains nothing.
    EXPECT_FALSE(house.storey().getObjects().front()->isInside(nullptr));
}
