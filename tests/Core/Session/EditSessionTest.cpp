#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Architecture/Architecture.h"
#include "Core/Session/EditSession.h"
#include "Core/core.pb.h"
#include "Platform/FileHelper.h"
#include "Utilities/UndoCommand.h"
#include "support/SceneFixture.h"
#include "support/TestSupport.h"

namespace {

using core::EditSession;
using core::Transaction;

// Adds its amount to a value; undo takes it back.
class AddCommand : public utilities::UndoCommand {
public:
    AddCommand(int* value, int amount) : m_value(value), m_amount(amount) {}
    void redo() override { *m_value += m_amount; }
    void undo() override { *m_value -= m_amount; }

private:
    int* m_value;
    int m_amount;
};

// A scene whose record carries one number: the value the commands change.
class ValueScene : public core::SessionScene {
public:
    void saveToProto(proto::core::SceneManager* record) const override
    {
        ++saves;
        dmvtest::fillScene(record, 0, 0, 0);
        record->set_protoversion(static_cast<std::uint32_t>(value));
    }
    bool doLoadFromProto(const proto::core::SceneManager& record) override
    {
        value = static_cast<int>(record.protoversion());
        return true;
    }
    int value = 0;
    mutable int saves = 0;
};

struct Recorder : core::EditSessionListener {
    void onHasCommandGroupChanged(bool open) override { events.push_back(open ? "open" : "closed"); }
    void onUndoIndexChanged(int index) override { events.push_back("index " + std::to_string(index)); }
    std::vector<std::string> events;
};

class EditSessionTest : public ::testing::Test {
protected:
    EditSessionTest()
    {
        session.setArchitecture(&architecture);
        session.setScene(&scene);
    }
    ~EditSessionTest() override { session.cancelAllCommandGroups(); }

    bool add(int amount) { return architecture.pushCommand(new AddCommand(&scene.value, amount)); }
    std::size_t steps() const { return session.getUndoStack().size(); }
    int savedValue(const std::string& path) const
    {
        std::string bytes;
        proto::core::SceneManager record;
        if (!platform::FileHelper::readFile(path, bytes) || !record.ParseFromString(bytes))
            return -1;
        return static_cast<int>(record.protoversion());
    }

    arch::Architecture architecture;
    ValueScene scene;
    Recorder recorder;
    EditSession session{recorder};
    dmvtest::ScratchDir scratch;
};

TEST_F(EditSessionTest, ATransactionEndsAsOneStepOrLeavesNoTrace)
{
    {
        Transaction move = session.begin("Move");
        EXPECT_TRUE(move.isOpen());
        EXPECT_EQ(architecture.getCurrentCommandGroup(), move.getGroup());
        ASSERT_TRUE(add(2));
        ASSERT_TRUE(add(3));
        EXPECT_EQ(scene.value, 5);
        EXPECT_TRUE(move.commit());
        EXPECT_FALSE(move.isOpen());
        EXPECT_FALSE(move.commit());
    }
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(architecture.getCurrentCommandGroup(), nullptr);

    // Cancelled, or dropped while open: the model is as it was and the history unchanged.
    {
        Transaction cancelled = session.begin("Move");
        ASSERT_TRUE(add(10));
        cancelled.cancel();
        Transaction dropped = session.begin("Move");
        ASSERT_TRUE(add(20));
    }
    EXPECT_EQ(scene.value, 5);
    EXPECT_EQ(steps(), 1u);
    EXPECT_FALSE(session.hasCommandGroup());

    ASSERT_TRUE(session.undo());
    EXPECT_EQ(scene.value, 0);
    ASSERT_TRUE(session.redo());
    EXPECT_EQ(scene.value, 5);
}

TEST_F(EditSessionTest, InnerTransactionsJoinTheOuterOneWhichCannotEndBeforeThem)
{
    dmvtest::LogCapture log;
    Transaction outer = session.begin("Paint");
    ASSERT_TRUE(add(1));
    Transaction inner = session.begin("Paint wall");
    ASSERT_TRUE(add(2));
    EXPECT_FALSE(outer.commit());
    EXPECT_TRUE(log.contains(Logger::WARNING, "stays open"));
    EXPECT_TRUE(outer.isOpen());
    EXPECT_TRUE(inner.commit());
    EXPECT_EQ(architecture.getCurrentCommandGroup(), outer.getGroup());
    EXPECT_EQ(steps(), 0u);
    EXPECT_TRUE(outer.commit());
    EXPECT_EQ(steps(), 1u);
    // Every group opened or closed is heard; only the outermost one's end adds a step.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"open", "open", "open", "closed", "index 0"}));
    ASSERT_TRUE(session.undo());
    EXPECT_EQ(scene.value, 0);
}

TEST_F(EditSessionTest, MergingTransactionsOfOneNameRightAfterEachOtherAreOneStep)
{
    struct Case {
        const char* what;
        std::vector<const char*> names; // "-" undoes and redoes between two transactions
        bool merge;
        std::size_t steps;
        int afterUndo;
    };
    const std::vector<Case> cases = {
        {"a slider dragged", {"Height", "Height", "Height"}, true, 1, 0},
        {"without merge", {"Height", "Height"}, false, 2, 1},
        {"another field between", {"Height", "Width", "Height"}, true, 3, 2},
        {"an undo between", {"Height", "-", "Height"}, true, 2, 1},
    };
    for (const Case& c : cases) {
        session.clearUndoStack();
        scene.value = 0;
        int expected = 0;
        for (const char* name : c.names) {
            if (std::string(name) == "-") {
                ASSERT_TRUE(session.undo());
                ASSERT_TRUE(session.redo());
                continue;
            }
            Transaction t = session.begin(name, c.merge);
            ASSERT_TRUE(add(1));
            ++expected;
            ASSERT_TRUE(t.commit());
        }
        EXPECT_EQ(steps(), c.steps) << c.what;
        EXPECT_EQ(scene.value, expected) << c.what;
        // A merged step takes every change it joined back at once.
        ASSERT_TRUE(session.undo());
        EXPECT_EQ(scene.value, c.afterUndo) << c.what;
    }
}

TEST_F(EditSessionTest, AStepReplacesTheLastStepOfItsNameWithWhatFollowedIt)
{
    struct Case {
        const char* what;
        std::vector<const char*> edits; // a step's name, or "+" for a change pushed in between
        int value;
        std::size_t children;
    };
    const std::vector<Case> cases = {
        {"a grip turned three times", {"Turn", "Turn", "Turn"}, 1, 1},
        {"a change the step set off", {"Turn", "+", "Turn"}, 1, 1},
        {"a change before the first step", {"+", "Turn", "Turn"}, 2, 2},
        {"another step between", {"Turn", "Scale", "Turn"}, 3, 3},
        {"two steps of one kind after another", {"Turn", "Scale", "Scale"}, 2, 2},
    };
    for (const Case& c : cases) {
        session.clearUndoStack();
        scene.value = 0;
        Transaction drag = session.begin("Drag");
        for (const char* edit : c.edits) {
            if (std::string(edit) == "+") {
                ASSERT_TRUE(add(1));
                continue;
            }
            Transaction step = session.beginStep(edit);
            ASSERT_TRUE(add(1));
            ASSERT_TRUE(step.commit());
        }
        EXPECT_EQ(scene.value, c.value) << c.what;
        EXPECT_EQ(drag.getGroup()->size(), c.children) << c.what;
        ASSERT_TRUE(drag.commit());
        EXPECT_EQ(steps(), 1u) << c.what;
        ASSERT_TRUE(session.undo());
        EXPECT_EQ(scene.value, 0) << c.what;
        ASSERT_TRUE(session.redo());
        EXPECT_EQ(scene.value, c.value) << c.what;
    }

    // Outside any transaction a step is one of its own: nothing before it is replaced.
    session.clearUndoStack();
    scene.value = 0;
    for (int i = 0; i < 2; ++i) {
        Transaction step = session.beginStep("Turn");
        ASSERT_TRUE(add(1));
        ASSERT_TRUE(step.commit());
    }
    EXPECT_EQ(scene.value, 2);
    EXPECT_EQ(steps(), 2u);
}

TEST_F(EditSessionTest, AnAbandonedDragLeavesNothingWhateverItsStepsDid)
{
    {
        Transaction drag = session.begin("Drag");
        for (int i = 0; i < 3; ++i) {
            Transaction step = session.beginStep("Turn");
            ASSERT_TRUE(add(5));
            ASSERT_TRUE(step.commit());
        }
        // A step dropped open is taken back as well, with the one it replaced.
        Transaction open = session.beginStep("Turn");
        ASSERT_TRUE(add(7));
    }
    EXPECT_EQ(scene.value, 0);
    EXPECT_EQ(steps(), 0u);
    EXPECT_FALSE(session.hasCommandGroup());
    EXPECT_FALSE(session.isModified());
}

// Within one user action a begin nests (a drag and the move it sets off are one step); an
// edit whose owner never closed it, still open when a later action begins one, is ended first
// as a step of its own.
TEST_F(EditSessionTest, AnEditLeftOpenByAnEarlierActionEndsWhenTheNextBegins)
{
    dmvtest::LogCapture log;
    session.startAction();
    Transaction drag = session.begin("Drag");
    ASSERT_TRUE(add(1));
    Transaction move = session.begin("Move object");
    ASSERT_TRUE(add(2));
    EXPECT_TRUE(move.commit());
    EXPECT_TRUE(drag.commit());
    EXPECT_EQ(steps(), 1u);
    EXPECT_FALSE(log.contains(Logger::WARNING, "A previous command group was not ended"));

    session.startAction();
    Transaction leftOpen = session.begin("Move object");
    ASSERT_TRUE(add(4));
    session.startAction();
    Transaction wall = session.begin("Draw wall");
    EXPECT_TRUE(log.contains(Logger::WARNING, "A previous command group was not ended"));
    EXPECT_FALSE(leftOpen.isOpen());
    EXPECT_EQ(steps(), 2u);
    EXPECT_EQ(architecture.getCurrentCommandGroup(), wall.getGroup());
    ASSERT_TRUE(add(8));
    EXPECT_TRUE(wall.commit());
    EXPECT_EQ(steps(), 3u);
    ASSERT_TRUE(session.undo());
    EXPECT_EQ(scene.value, 7);
    ASSERT_TRUE(session.undo());
    EXPECT_EQ(scene.value, 3);
    // Its owner closing it late changes nothing.
    leftOpen.cancel();
    EXPECT_EQ(scene.value, 3);
}

// A transaction restarted (`held = begin(...)`, the new one begun inside the old) or dropped
// while one begun inside it is open leaves no group without an owner: what it held goes, and
// the history and the saves carry on.
TEST_F(EditSessionTest, ARestartedOrDroppedTransactionTakesWhatWasBegunInsideIt)
{
    const std::string path = scratch.file("project.proto");
    struct Case {
        const char* what;
        bool restart;
        bool moveInside;
    };
    const Case cases[] = {
        {"restarted", true, false},
        {"restarted with a move inside", true, true},
        {"dropped with a move inside", false, true},
    };
    for (const Case& c : cases) {
        session.clearUndoStack();
        scene.value = 0;
        Transaction move;
        {
            Transaction held = session.begin("Add object");
            ASSERT_TRUE(add(1));
            if (c.moveInside) {
                move = session.begin("Move object");
                ASSERT_TRUE(add(2));
            }
            if (c.restart) {
                held = session.begin("Add object");
                EXPECT_EQ(scene.value, 0) << c.what;
                ASSERT_TRUE(held.isOpen()) << c.what;
                EXPECT_EQ(architecture.getCurrentCommandGroup(), held.getGroup()) << c.what;
                ASSERT_TRUE(add(4));
                EXPECT_TRUE(held.commit()) << c.what;
            }
        }
        EXPECT_FALSE(move.isOpen()) << c.what;
        EXPECT_FALSE(session.hasCommandGroup()) << c.what;
        const int kept = c.restart ? 4 : 0;
        EXPECT_EQ(scene.value, kept) << c.what;
        EXPECT_EQ(steps(), c.restart ? 1u : 0u) << c.what;

        Transaction next = session.begin("Move");
        ASSERT_TRUE(add(16));
        ASSERT_TRUE(next.commit());
        ASSERT_TRUE(session.save(path)) << c.what;
        EXPECT_EQ(savedValue(path), kept + 16) << c.what;
        ASSERT_TRUE(session.undo());
        EXPECT_EQ(scene.value, kept) << c.what;
    }
}

// A transaction whose commands leave the record as it was (a drag taken back to where it
// began) adds no step, so the next undo takes back the edit before it.
TEST_F(EditSessionTest, ATransactionThatChangesNothingAddsNoStep)
{
    struct Case {
        const char* what;
        std::vector<int> moves;
        std::size_t steps;
    };
    const Case cases[] = {
        {"away and back", {5, -5}, 1},
        {"away", {5}, 2},
        {"away, back and away again", {5, -5, 2}, 2},
    };
    for (const Case& c : cases) {
        session.clearUndoStack();
        scene.value = 0;
        Transaction first = session.begin("Move");
        ASSERT_TRUE(add(3));
        ASSERT_TRUE(first.commit());
        session.markSaved();
        Transaction drag = session.begin("Drag");
        for (int amount : c.moves)
            ASSERT_TRUE(add(amount));
        ASSERT_TRUE(drag.commit());
        EXPECT_EQ(steps(), c.steps) << c.what;
        EXPECT_EQ(session.isModified(), c.steps == 2) << c.what;
        ASSERT_TRUE(session.undo());
        EXPECT_EQ(scene.value, c.steps == 2 ? 3 : 0) << c.what;
    }
}

// Edits one after the other read the house once each: the form one leaves is where the next
// starts, until an undo, a redo or a load moves the house under it; a drag taken back is still
// seen as changing nothing.
TEST_F(EditSessionTest, EachEditReadsTheHouseOnceWhenItStartsWhereTheLastEnded)
{
    const auto edit = [&](std::vector<int> moves) {
        const int before = scene.saves;
        Transaction t = session.begin("Move");
        for (int amount : moves)
            EXPECT_TRUE(add(amount));
        EXPECT_TRUE(t.commit());
        return scene.saves - before;
    };
    EXPECT_EQ(edit({1}), 2) << "nothing known before the first edit";
    EXPECT_EQ(edit({2}), 1);
    EXPECT_EQ(edit({4, -4}), 1) << "a drag taken back";
    EXPECT_EQ(steps(), 2u);
    EXPECT_EQ(edit({1}), 1);
    ASSERT_TRUE(session.undo());
    EXPECT_EQ(edit({3, -3}), 2) << "after an undo";
    EXPECT_EQ(steps(), 3u) << "an edit that changed nothing keeps what can be redone";
    EXPECT_EQ(scene.value, 3);
    ASSERT_TRUE(session.undo());
    EXPECT_EQ(scene.value, 1);
}

TEST(EditSessionLifetime, ATransactionOutlivingItsSessionIsClosedAndHarmless)
{
    Recorder recorder;
    Transaction kept;
    {
        dmvtest::LogCapture log;
        EditSession session(recorder);
        kept = session.begin("Move");
        EXPECT_TRUE(kept.isOpen());
    }
    EXPECT_FALSE(kept.isOpen());
    EXPECT_EQ(kept.getGroup(), nullptr);
    EXPECT_FALSE(kept.commit());
    kept.cancel();
}

TEST_F(EditSessionTest, VersionsCountCommittedChangesUndoAndRedoButNotCancels)
{
    EXPECT_FALSE(session.isModified());
    Transaction cancelled = session.begin("Move");
    ASSERT_TRUE(add(1));
    cancelled.cancel();
    EXPECT_FALSE(session.isModified());

    Transaction move = session.begin("Move");
    ASSERT_TRUE(add(1));
    ASSERT_TRUE(move.commit());
    EXPECT_TRUE(session.isModified());
    const std::uint64_t afterMove = session.getVersion();
    session.markSaved();
    EXPECT_FALSE(session.isModified());
    ASSERT_TRUE(session.undo());
    EXPECT_GT(session.getVersion(), afterMove);
    EXPECT_TRUE(session.isModified());
}

TEST_F(EditSessionTest, ACommandOutsideAnyGroupIsRefusedAndLogged)
{
    dmvtest::LogCapture log;
    EXPECT_FALSE(add(7));
    EXPECT_TRUE(log.contains(Logger::ERROR, "no command group is open"));
    EXPECT_EQ(scene.value, 0);
    EXPECT_EQ(steps(), 0u);
    EXPECT_FALSE(session.isModified());
}

TEST_F(EditSessionTest, SavesWaitUntilNoGroupIsOpen)
{
    const std::string path = scratch.file("project.proto");
    Transaction first = session.begin("Move");
    ASSERT_TRUE(add(4));
    ASSERT_TRUE(first.commit());
    // The frame a drag begins in: a change is half made when the save comes.
    Transaction drag = session.begin("Drag");
    ASSERT_TRUE(add(100));
    // The transaction has read the record once, to tell a change from none.
    const int reads = scene.saves;
    EXPECT_FALSE(session.saveInBackground(path));
    EXPECT_FALSE(session.save(path));
    EXPECT_EQ(scene.saves, reads);
    EXPECT_FALSE(platform::FileHelper::exists(path));
    EXPECT_TRUE(session.isModified());

    drag.cancel();
    ASSERT_TRUE(session.saveInBackground(path));
    session.waitForSaves();
    EXPECT_EQ(savedValue(path), 4);
    EXPECT_FALSE(session.isModified());
}

TEST_F(EditSessionTest, LoadTakesTheRecordAndTheInterruptedSaveAsSaved)
{
    const std::string path = scratch.file("project.proto");
    scene.value = 9;
    ASSERT_TRUE(session.save(path));
    ASSERT_TRUE(platform::FileHelper::renameFile(path, path + "_tmp"));
    scene.value = 0;
    session.markModified();
    session.beginLoading();
    EXPECT_FALSE(session.save(path));
    EXPECT_EQ(session.load(path), EditSession::ELoad::Loaded);
    EXPECT_EQ(scene.value, 9);
    EXPECT_EQ(session.getScenePath(), path);
    EXPECT_FALSE(session.isLoading());
    EXPECT_FALSE(session.isModified());

    session.beginLoading();
    EXPECT_EQ(session.load(scratch.file("missing.proto")), EditSession::ELoad::NotOpened);
    EXPECT_TRUE(session.isLoading());
    EXPECT_EQ(session.getScenePath(), path);
}

} // namespace
