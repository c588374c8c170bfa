/*
 * Tests wires and comments as elements of a storey: how their setters fill undo steps, how create
 * and destroy behave under undo and redo, and what loading makes of absent fields. Edits run
 * inside inGroup, after which lastStep tells how many commands the group collected. Journal
 * listens to the storey and counts creations and destructions, including those caused by undo and
 * redo. A wire's validity depends on its length, and a comment's number on the other comments of
 * the storey.
 */
#include <gtest/gtest.h>

#include "Architecture/Architecture.h"
#include "Architecture/Comment.h"
#include "Architecture/ElementCommands.h"
#include "Architecture/Shallow.h"
#include "Architecture/Storey.h"
#include "Architecture/Wire.h"
#include "Architecture/architecture.pb.h"
#include "support/HouseFixture.h"
#include "support/TestSupport.h"

using namespace arch;

namespace {

// Returns the newest undo step, so at least one group must have been pushed. The cast is unchecked
// and holds because the callers have just closed a group with inGroup.
utilities::UndoCommandGroup* lastStep(dmvtest::HouseFixture& house)
{
    return static_cast<utilities::UndoCommandGroup*>(house.undoStack().getChildren().back());
}

// Must be removed from the storey before it goes out of scope. The tests declare it after the
// house, so it is destroyed first and the storey would be left with a pointer to a dead listener.
struct Journal : StoreyListener {
    int commentsCreated = 0, commentsDestroyed = 0, wiresCreated = 0, wiresDestroyed = 0;
    void onCommentCreated(Comment*) override { ++commentsCreated; }
    void onCommentDestroyed(Comment*) override { ++commentsDestroyed; }
    void onWireCreated(Wire*) override { ++wiresCreated; }
    void onWireDestroyed(Wire*) override { ++wiresDestroyed; }
};

} // namespace

TEST(WireTest, ValidityFollowsLengthInTheSameUndoStep)
{
    struct Case {
        float length;
        bool valid;
    };
    // The limit is 0.2 and is inclusive: 0.19 is too short, while exactly 0.2 is valid.
    for (const Case& c : {Case{0.19f, false}, Case{0.2f, true}, Case{0.0f, false}, Case{3.0f, true}}) {
        dmvtest::HouseFixture house;
        Wire* wire = house.addWire({1, 1, 0}, {1, 1, 2});
        ASSERT_TRUE(wire->isValid());
        house.inGroup([&] { wire->setEndPoints({0, 0, 0}, {c.length, 0, 0}); });
        EXPECT_EQ(wire->isValid(), c.valid) << c.length;
        // The step holds two commands in all four cases, also where the wire was valid before and
        // stays so. One undo therefore brings back the points and the validity together.
        EXPECT_EQ(lastStep(house)->size(), 2u);
        house.undoStack().undo();
        EXPECT_TRUE(wire->isValid());
        EXPECT_EQ(wire->endPoint(), math::Vector3f(1, 1, 2));
        house.undoStack().redo();
        EXPECT_EQ(wire->isValid(), c.valid);
        EXPECT_EQ(wire->endPoint(), math::Vector3f(c.length, 0, 0));
    }
}

TEST(WireTest, AnInvalidWireBecomesValidAgainAndEqualPointsPushNothing)
{
    dmvtest::HouseFixture house;
    // Validity is already worked out at creation: a length of 0.1 is below the limit. Setting the
    // same points again leaves an empty group, and only the real change to length 5 makes the wire
    // valid.
    Wire* wire = house.addWire({0, 0, 0}, {0.1f, 0, 0});
    EXPECT_FALSE(wire->isValid());
    house.inGroup([&] { wire->setEndPoints({0, 0, 0}, {0.1f, 0, 0}); });
    EXPECT_EQ(lastStep(house)->size(), 0u);
    house.inGroup([&] { wire->setEndPoints({0, 0, 0}, {5, 0, 0}); });
    EXPECT_TRUE(wire->isValid());
    // There is one wire in one storey, so the storey's total and the architecture's total are the
    // same 5.
    EXPECT_FLOAT_EQ(house.storey().getWiresLength(), 5.0f);
    EXPECT_FLOAT_EQ(house.architecture().getWiresLength(), 5.0f);
}

TEST(WireTest, BoxSaveAndLoad)
{
    dmvtest::HouseFixture house;
    Wire* wire = house.addWire({0, 0, 0}, {1, 2, 3});
    EXPECT_EQ(wire->getAABB().minimum, math::Vector3f(0, 0, 0));
    EXPECT_EQ(wire->getAABB().maximum, math::Vector3f(1, 2, 3));

    proto::arch::Wire message;
    wire->saveToProto(&message);
    // An absent end point loads as the origin, which here gives a wire of length 0. It is still
    // valid afterwards, because loading does not work out validity from the points as setEndPoints
    // does.
    message.clear_end_point();
    Wire loaded(&house.storey());
    loaded.loadFromProto(message);
    EXPECT_EQ(loaded.startPoint(), math::Vector3f(0, 0, 0));
    EXPECT_EQ(loaded.endPoint(), math::Vector3f(0, 0, 0));
    EXPECT_TRUE(loaded.isValid());
    // Drops the identifier, which the loaded copy shares with the wire still in the storey, before
    // the copy goes out of scope.
    loaded.setId(Id());
}

TEST(WireTest, CreateUndoRedoKeepsTheIdentifier)
{
    dmvtest::HouseFixture house;
    Journal journal;
    house.storey().addListener(&journal);
    Wire* wire = house.addWire({0, 0, 0}, {2, 0, 0});
    // Taken before the wire is destroyed. From there on the test finds the wire by identifier,
    // since the old pointer cannot be relied on after a destroy and a re-creation.
    const Id id = wire->getId();
    house.inGroup([&] { house.storey().destroyWire(wire); });
    EXPECT_EQ(house.storey().getWire(id), nullptr);
    house.undoStack().undo();
    ASSERT_NE(house.storey().getWire(id), nullptr);
    EXPECT_EQ(house.storey().getWire(id)->endPoint(), math::Vector3f(2, 0, 0));
    // The first undo took back the destruction; this one takes back the creation, so the wire is
    // gone again.
    house.undoStack().undo();
    EXPECT_EQ(house.storey().getWire(id), nullptr);
    house.undoStack().redo();
    ASSERT_NE(house.storey().getWire(id), nullptr);
    EXPECT_EQ(house.storey().getWire(id)->endPoint(), math::Vector3f(2, 0, 0));
    // Created three times: by addWire, by undoing the destruction and by the redo. Destroyed
    // twice: by destroyWire and by undoing the creation.
    EXPECT_EQ(journal.wiresCreated, 3);
    EXPECT_EQ(journal.wiresDestroyed, 2);
    house.storey().removeListener(&journal);
}

TEST(CommentTest, CreationAndDeletionRenumberFromOne)
{
    dmvtest::HouseFixture house;
    Comment* c1 = house.addComment({0, 0, 0}, "one");
    Comment* c2 = house.addComment({1, 0, 0}, "two");
    Comment* c3 = house.addComment({2, 0, 0}, "three");
    EXPECT_EQ(c1->number(), 1);
    EXPECT_EQ(c2->number(), 2);
    EXPECT_EQ(c3->number(), 3);

    dmvtest::LogCapture log;
    // Numbers have no gaps: with the second comment gone, the third moves from 3 to 2. Undoing the
    // deletion has to restore the old numbers along with the comment.
    house.inGroup([&] { house.storey().destroyComment(c2); });
    EXPECT_EQ(c1->number(), 1);
    EXPECT_EQ(c3->number(), 2);
    // Renumbering is silent: the user's comment texts do not go to the log.
    EXPECT_FALSE(log.contains(Logger::INFO, "one"));
    EXPECT_FALSE(log.contains(Logger::INFO, "three"));

    house.undoStack().undo();
    ASSERT_EQ(house.storey().getComments().size(), 3u);
    EXPECT_EQ(c3->number(), 3);
}

TEST(CommentTest, CreateCommandRedoUndoRedo)
{
    dmvtest::HouseFixture house;
    Journal journal;
    house.storey().addListener(&journal);
    ShallowComment snapshot;
    // The identifier is allocated before the command runs and kept in the snapshot, so both calls
    // of redo create the comment under the same one.
    snapshot.id = house.architecture().allocateId();
    snapshot.storey = &house.storey();
    snapshot.position = {1, 2, 3};
    snapshot.text = "note";
    snapshot.color = {1, 0, 0, 1};
    snapshot.number = 7;
    CreateCommentCommand command(snapshot, &house.storey());
    // The command is driven by hand, without the undo stack. After undo it must forget the comment
    // it created, or getCreatedComment would return a pointer to a destroyed object.
    command.redo();
    EXPECT_NE(command.getCreatedComment(), nullptr);
    command.undo();
    EXPECT_EQ(command.getCreatedComment(), nullptr);
    command.redo();
    Comment* comment = house.storey().getComment(snapshot.id);
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(house.storey().getComments().size(), 1u);
    EXPECT_EQ(comment->position(), math::Vector3f(1, 2, 3));
    EXPECT_EQ(comment->text(), "note");
    EXPECT_EQ(comment->color(), math::Vector4f(1, 0, 0, 1));
    // The number comes from the snapshot: it stays 7 although this is the only comment in the
    // storey.
    EXPECT_EQ(comment->number(), 7);
    EXPECT_EQ(journal.commentsCreated, 2);
    EXPECT_EQ(journal.commentsDestroyed, 1);
    house.storey().removeListener(&journal);
}

TEST(CommentTest, SettersPushOnlyChangesAndLoadDefaultsAreTransparentBlack)
{
    dmvtest::HouseFixture house;
    Comment* comment = house.addComment({0, 0, 0}, "a");
    // Each setter gets the value the comment already has, so none of them adds a command and the
    // group stays empty.
    house.inGroup([&] {
        comment->setText("a");
        comment->setPosition({0, 0, 0});
        comment->setColor(comment->color());
        comment->setNumber(comment->number());
    });
    EXPECT_EQ(lastStep(house)->size(), 0u);
    house.inGroup([&] { comment->setText("b"); });
    EXPECT_EQ(comment->text(), "b");
    house.undoStack().undo();
    EXPECT_EQ(comment->text(), "a");

    // A comment made through the storey gets this opaque blue, while a loaded one whose message
    // has no colour gets zeros, including alpha. The creation default is not applied on load.
    EXPECT_EQ(comment->color(), math::Vector4f(0, 0.34f, 0.78f, 1.0f));
    proto::arch::Comment message;
    // Only the identifier is set, two base levels up; everything else is left absent to show what
    // loading falls back to.
    message.mutable_super()->mutable_super()->mutable_id()->set_value(77);
    Comment loaded(&house.storey());
    loaded.loadFromProto(message);
    EXPECT_EQ(loaded.color(), math::Vector4f(0, 0, 0, 0));
    EXPECT_EQ(loaded.number(), 0);
    EXPECT_EQ(loaded.text(), "");
}
