/*
 * Checks that objects keep their place and constraint through saving, loading, undo and redo. A
 * fake catalogue derives kind and bounds from the type name, and both houses of the reload test
 * share it, so that they resolve a type alike. The undo tests compare positions exactly, because a
 * held object's position is computed from its room and may differ from the stored one in the last
 * bits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Architecture/Architecture.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Storey.h"
#include "Architecture/architecture.pb.h"
#include "support/FakeModelCatalogue.h"
#include "support/HouseFixture.h"

using namespace arch;

namespace {

// The fixture's catalogue: a type name ends in its placement kind; two model sizes.
int kindOf(const std::string& typeName)
{
    // Turns the final digit into a number: "test::window2" gives 2 and "test::wardrobe0" gives 0.
    // The name must not be empty and must end in a digit.
    return typeName.back() - '0';
}

math::AABB3f boundsOf(const std::string& typeName)
{
    // The window reaches 0.6 to either side in y, and this half width decides how near a wall's
    // end it can stand. Any other name gets the larger box below.
    if (typeName == "test::window2")
        return math::AABB3f({-0.1f, -0.6f, 0}, {0.1f, 0.6f, 1});
    return math::AABB3f({-0.3f, -1, 0}, {0.3f, 1, 2});
}

// The catalogue the houses' objects come from.
dmvtest::FakeModelCatalogue fixtureCatalogue()
{
    dmvtest::FakeModelCatalogue catalogue;
    catalogue.kinds = &kindOf;
    catalogue.bounds = &boundsOf;
    return catalogue;
}

Object* placeOnWall(dmvtest::HouseFixture& house, const std::string& typeName, NodeList* list, float offset)
{
    // Kind and bounds come from the same functions the catalogue calls, so an object placed here
    // and its reloaded copy start from equal data.
    return house.addWallObject(kindOf(typeName), typeName, boundsOf(typeName), list, offset);
}

} // namespace

TEST(ObjectSaveLoadTest, LoadedObjectsKeepTheirEffectiveTransform)
{
    const dmvtest::FakeModelCatalogue catalogue = fixtureCatalogue();
    dmvtest::HouseFixture house(catalogue);
    house.addFreeWall({0, 0}, {3, 0});
    NodeList* list = house.controlPointAt({0, 0})->node(0)->nodeList();
    // A wardrobe off the wall's face, a window clamped at the wall's end.
    Object* wardrobe = placeOnWall(house, "test::wardrobe0", list, -0.5f);
    Object* window = placeOnWall(house, "test::window2", list, 1.25f);
    // The wardrobe's box reaches 0.3 back from its origin, and the remaining 0.1 is the distance
    // from the wall's line to its face.
    ASSERT_NEAR(wardrobe->getTransform().position.y, 0.4f, 1e-5f);
    // The wall ends at x = 3 and the window needs 0.6 on each side, so its centre can go no
    // further than 3 - 0.6 = 2.4. A copy that lost the clamping on loading would stand elsewhere.
    ASSERT_NEAR(window->getTransform().position.x, 2.4f, 1e-5f);

    proto::arch::Architecture message;
    house.architecture().saveToProto(&message);
    dmvtest::HouseFixture other(catalogue);
    other.architecture().loadFromProto(message);
    const Storey& loaded = *other.architecture().getStoreys().begin()->second;
    ASSERT_EQ(loaded.getObjects().size(), 2u);
    for (const Object* original : {wardrobe, window}) {
        // Looked up by id, so the order in which the objects were loaded does not matter.
        const Object* copy = loaded.getObject(original->getId());
        ASSERT_NE(copy, nullptr);
        const math::Vector3f a = original->getTransform().position, b = copy->getTransform().position;
        EXPECT_NEAR(a.x, b.x, 1e-6f) << original->typeName();
        EXPECT_NEAR(a.y, b.y, 1e-6f) << original->typeName();
        EXPECT_NEAR(a.z, b.z, 1e-6f) << original->typeName();
    }
}

TEST(ObjectSaveLoadTest, TheConstraintIsWrittenAsTheSchemaSaysAndTheOlderFieldsWin)
{
    dmvtest::HouseFixture house;
    Object* free = house.addObject(Object::FreeStanding, {20, 20});
    proto::arch::Object saved;
    free->saveToProto(&saved);
    ASSERT_TRUE(saved.constraint().has_nodelist_id());
    // An object without a list or node still writes both fields, with all 32 bits set to mean
    // none, instead of leaving them out.
    EXPECT_EQ(saved.constraint().nodelist_id().value(), 0xFFFFFFFFu);
    ASSERT_TRUE(saved.constraint().has_prev_node_id());
    EXPECT_EQ(saved.constraint().prev_node_id().value(), 0xFFFFFFFFu);
    EXPECT_TRUE(saved.constraint().has_side());

    // A file carrying both forms: the older one is read.
    NodeList* a = house.addChain({{0, 0}, {4, 0}}, false);
    NodeList* b = house.addChain({{0, 5}, {4, 5}}, false);
    proto::arch::ObjectConstraint both;
    both.mutable_position_from_center();
    both.set_node_anchor_side(0);
    // The newer fields name list a and the older ones list b, so the ids read back tell which form
    // was used.
    both.mutable_nodelist_id()->set_value(a->getId().value());
    both.set_deprecated_nodelist_id(b->getId().value());
    both.mutable_prev_node_id()->set_value(a->firstNode()->getId().value());
    both.set_deprecated_prev_node_id(b->firstNode()->getId().value());
    ShallowObjectConstraint read;
    read.loadFromProto(both);
    EXPECT_EQ(read.nodeListId, b->getId());
    EXPECT_EQ(read.previousNodeId, b->firstNode()->getId());
}

TEST(ObjectSaveLoadTest, SettingTheSameConstraintPushesNothing)
{
    dmvtest::HouseFixture house;
    NodeList* list = house.addChain({{0, 0}, {4, 0}}, false);
    Object* object = house.addObject(Object::FreeStanding, {1, 1});
    ObjectConstraint constraint;
    constraint.nodeList = list;
    constraint.previousNode = list->firstNode();
    constraint.altitude = 0.0f;
    // Applied once in a group of its own, so that the next group starts with this constraint
    // already stored.
    house.inGroup([&] { object->setConstraint(constraint); });
    house.beginGroup();
    const std::size_t pushed = house.architecture().getCurrentCommandGroup()->size();
    object->setConstraint(constraint);
    EXPECT_EQ(house.architecture().getCurrentCommandGroup()->size(), pushed);
    // A change in one field is enough to make the constraint differ, and it costs exactly one
    // command.
    constraint.positionFromCentre = {0.5f, 0.0f};
    object->setConstraint(constraint);
    EXPECT_EQ(house.architecture().getCurrentCommandGroup()->size(), pushed + 1);
    house.endGroup();
}

TEST(ObjectSaveLoadTest, UndoingAFloorConstraintPutsTheObjectBackExactlyWhereItStood)
{
    // Held by a room, the object stands at the room's centre plus its offset, which rounds;
    // the undo must not keep that rounding.
    dmvtest::HouseFixture house;
    NodeList* contour = house.addChain({{0, 0}, {3.7f, 0}, {3.7f, 2.9f}, {0, 2.9f}}, true);
    house.inGroup([&] { house.addRoom(contour); });
    // Small coordinates show the rounding best. The centre is near 1.85, where floats lie about
    // 1e-7 apart, while near 0.0137 they lie about 1e-9 apart; going to an offset from the centre
    // and back can lose the last bits.
    const std::vector<math::Vector2f> spots{{0.0137f, 0.0274f}, {0.0411f, 2.87f}, {3.61f, 0.0548f}};
    int rounded = 0;
    for (const math::Vector2f& at : spots) {
        Object* object = house.addObject(Object::FreeStanding, at);
        // Frees the object first, so that the position taken next is its own and not one computed
        // from a room.
        house.inGroup([&] { object->setConstraint(ObjectConstraint()); });
        const math::Vector3f before = object->getTransform().position;
        house.inGroup([&] { object->setConstraint(object->computeFloorConstraint()); });
        ASSERT_NE(object->getConstraint().nodeList, nullptr);
        // Adds one when the position changed at all; the comparison is exact on purpose.
        rounded += object->getTransform().position != before;
        house.undoStack().undo();
        EXPECT_EQ(object->getTransform().position, before) << at.x << ", " << at.y;
        // The second undo checks that the redo did not record the rounded position as the one to
        // return to.
        house.undoStack().redo();
        house.undoStack().undo();
        EXPECT_EQ(object->getTransform().position, before) << "after a redo, " << at.x << ", " << at.y;
    }
    // The case is real: some spot does not come back by itself.
    EXPECT_GT(rounded, 0);
}

TEST(ObjectSaveLoadTest, ARedoLeavesAnObjectWhereTheStepLeftItWhateverWasLookedAtBetween)
{
    // The step moves the room under the object, then frees the object. The first time the
    // position is looked at between the two (a frame drew it), the redo replays without.
    dmvtest::HouseFixture house;
    NodeList* contour = house.addChain({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, true);
    house.inGroup([&] { house.addRoom(contour); });
    Object* object = house.addObject(Object::FreeStanding, {1, 1});
    house.inGroup([&] { object->setConstraint(object->computeFloorConstraint()); });
    ASSERT_NE(object->getConstraint().nodeList, nullptr);
    const math::Vector3f start = object->getTransform().position;
    std::vector<Node*> corners;
    // The corners are collected before the first move, so the loop does not walk the list while
    // its nodes are being moved.
    contour->getNodes(corners);
    house.inGroup([&] {
        // Every corner moves by the same (0.5, 0.25), so the room keeps its shape and its centre
        // moves as much, taking the object from about (1, 1) to (1.5, 1.25).
        for (Node* corner : corners)
            corner->controlPoint()->moveNodes(corner->position() + math::Vector2f(0.5f, 0.25f));
        // The result is dropped on purpose: the call itself is the look between the two edits, and
        // the test loses its point without it.
        object->getTransform();
        object->setConstraint(ObjectConstraint());
    });
    const math::Vector3f left = object->getTransform().position;
    EXPECT_NE(left, start) << "the object went with the room";
    house.undoStack().undo();
    EXPECT_EQ(object->getTransform().position, start);
    house.undoStack().redo();
    // The redo runs the same commands without that look, so the position must not depend on a
    // value the read refreshed.
    EXPECT_EQ(object->getTransform().position, left);
}
