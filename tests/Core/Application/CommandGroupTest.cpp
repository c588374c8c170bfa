/*
 * Drives nested edit transactions through the application's session and checks the model, the undo
 * history and the notices sent to listeners. A transaction opens a command group, commands pushed
 * on the architecture run at once and are gathered in the innermost group, and a commit hands that
 * group to the one around it or, for the outermost, to the undo stack. Cancelling undoes what the
 * group holds and leaves the stack alone. The tests watch a shared counter that the commands move
 * up when they run and down when they are undone, so its value tells which commands are in effect.
 * Transactions must be closed from the inside out.
 */
#include <gtest/gtest.h>

#include "Architecture/NodeList.h"
#include "Architecture/Storey.h"
#include "Core/Application/ApplicationFixture.h"
#include "Core/Session/EditSession.h"
#include "support/EditorFixture.h"
#include "Utilities/UndoCommand.h"

namespace {

using dmvtest::ApplicationTest;

using Step = dmvtest::CountingCommand;

// Connects an application to a site manager of its own, with one site and an open project. Tests
// start with an empty stack, an unmodified project and no recorded events.
class CommandGroupTest : public ApplicationTest {
protected:
    CommandGroupTest()
    {
        // The application must listen before the site is created, or it would miss the creation
        // that gives it a current site.
        sites.addListener(app.get());
        site = sites.createArchitectureSite();
        app->addListener(&listener);
        app->projectOpen = true;
        // Drops whatever setting up the site and project has recorded, so that tests can compare
        // complete event lists.
        listener.take();
    }
    // The sites go while the application is normally still alive, since this body runs before the
    // base fixture is torn down.
    ~CommandGroupTest() override { sites.removeAllArchitectureSites(); }

    arch::Architecture* architecture() { return site->getArchitecture(); }
    arch::Storey* storey() { return site->getActiveStorey(); }
    // Runs one command and raises the counter by 1. A failed assertion returns from this helper
    // only; the calling test goes on.
    void change() { ASSERT_TRUE(architecture()->pushCommand(new Step(&counter))); }
    std::size_t steps() { return app->getUndoStack()->size(); }
    core::Transaction begin(const char* name = "Edit") { return app->getSession().begin(name); }

    // A context of its own: one test deletes the application while its sites live on.
    dmvtest::Editor editor;
    // Declared after the editor because members are initialised in order and this one takes the
    // editor's context.
    core::ArchitectureSiteManager sites{nullptr, editor.context};
    core::ArchitectureSite* site = nullptr;
    dmvtest::ApplicationRecorder listener;
    int counter = 0;
};

TEST_F(CommandGroupTest, NestedTransactionsEndAsOneStepHoldingTheChild)
{
    core::Transaction outer = begin("Outer");
    core::Transaction inner = begin("Inner");
    EXPECT_EQ(architecture()->getCurrentCommandGroup(), inner.getGroup());
    change();
    // Both pointers are read while the transactions are open, so the checks after the commits
    // don't depend on what a closed transaction returns.
    utilities::UndoCommandGroup* innerGroup = inner.getGroup();
    utilities::UndoCommandGroup* outerGroup = outer.getGroup();
    ASSERT_TRUE(inner.commit());
    EXPECT_EQ(architecture()->getCurrentCommandGroup(), outerGroup);
    // An inner commit is not yet an edit of the project; the modified flag waits for the outermost
    // commit.
    EXPECT_FALSE(app->isProjectModified());
    ASSERT_TRUE(outer.commit());

    EXPECT_TRUE(app->isProjectModified());
    ASSERT_EQ(steps(), 1u);
    EXPECT_EQ(outerGroup->size(), 1u);
    EXPECT_EQ(outerGroup->getChildren().front(), innerGroup);
    EXPECT_EQ(architecture()->getCurrentCommandGroup(), nullptr);
    // The notices are, in order, the outer begin, the inner begin, the inner commit (still true,
    // as the outer group remains open) and the outer commit.
    EXPECT_EQ(listener.only("group"),
              (std::vector<std::string>{"group true", "group true", "group true", "group false"}));
    EXPECT_EQ(counter, 1);

    // One undo reaches through the outer group into the child group, and redo runs the same way
    // back.
    app->undo();
    EXPECT_EQ(counter, 0);
    app->redo();
    EXPECT_EQ(counter, 1);
}

TEST_F(CommandGroupTest, ABeginWhileOneIsOpenLiesInsideIt)
{
    dmvtest::LogCapture log;
    core::Transaction first = begin();
    change();
    core::Transaction second = begin();
    change();
    EXPECT_TRUE(second.commit());
    EXPECT_TRUE(first.isOpen());
    // The committed second group now lies in the first, so the stack stays empty until the first
    // one commits.
    EXPECT_EQ(steps(), 0u);
    EXPECT_TRUE(first.commit());
    EXPECT_EQ(steps(), 1u);
    EXPECT_FALSE(app->hasCommandGroup());
    EXPECT_EQ(log.count(Logger::WARNING), 0);
    app->undo();
    EXPECT_EQ(counter, 0);
}

TEST_F(CommandGroupTest, CancelRestoresTheModelAndLeavesTheHistory)
{
    // A history with a redo step, which a cancelled transaction must not drop.
    {
        core::Transaction t = begin();
        change();
        ASSERT_TRUE(t.commit());
    }
    app->undo();
    app->projectOpen = true;
    // Kept for comparison because what matters is that the cancel doesn't alter the flag,
    // whichever value the undo left.
    const bool modifiedBefore = app->isProjectModified();
    ASSERT_TRUE(app->canRedo());
    ASSERT_FALSE(app->canUndo());

    core::Transaction t = begin();
    // This edit records itself in the open group without an explicit push, which is why the cancel
    // can take it back.
    storey()->createNodeList();
    EXPECT_EQ(storey()->getNodeLists().size(), 1u);
    t.cancel();

    EXPECT_TRUE(storey()->getNodeLists().empty());
    // The single step is the one undone earlier, still there to be redone. Had the begin or the
    // cancel cut off the redo tail, the count would be 0.
    EXPECT_EQ(steps(), 1u);
    EXPECT_TRUE(app->canRedo());
    EXPECT_FALSE(app->canUndo());
    EXPECT_EQ(app->isProjectModified(), modifiedBefore);
    EXPECT_EQ(architecture()->getCurrentCommandGroup(), nullptr);
}

TEST_F(CommandGroupTest, ANotModifiedProjectStaysSoAfterACancel)
{
    core::Transaction t = begin();
    change();
    t.cancel();
    EXPECT_FALSE(app->isProjectModified());
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(steps(), 0u);
}

TEST_F(CommandGroupTest, NestedCancelKeepsTheOuterTransactionOpen)
{
    core::Transaction outer = begin("Outer");
    change();
    core::Transaction inner = begin("Inner");
    change();
    change();
    EXPECT_EQ(counter, 3);
    // Takes back the two inner changes only: the counter goes from 3 to 1, and the outer group
    // becomes current again with its own single command.
    inner.cancel();
    EXPECT_EQ(counter, 1);
    EXPECT_TRUE(app->hasCommandGroup());
    EXPECT_EQ(app->getCurrentCommandGroup(), outer.getGroup());
    EXPECT_EQ(architecture()->getCurrentCommandGroup(), outer.getGroup());
    EXPECT_EQ(outer.getGroup()->size(), 1u);
    ASSERT_TRUE(outer.commit());
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(counter, 1);
}

// An outer transaction commits only once those begun inside it are closed; cancelled, it
// takes them with it, so no group is left open without its owner.
TEST_F(CommandGroupTest, AnOuterTransactionCommitsAfterItsInnerOnesAndCancelsThemWithIt)
{
    dmvtest::LogCapture log;
    core::Transaction outer = begin("Outer");
    core::Transaction inner = begin("Inner");
    change();
    // Clears the begin notices so that the refused commit below can be shown to send none.
    listener.take();

    // The refusal has no side effect beyond one warning: both transactions stay open, the inner
    // group stays current and the change stays applied.
    EXPECT_FALSE(outer.commit());
    EXPECT_EQ(log.count(Logger::WARNING), 1);
    EXPECT_TRUE(listener.events.empty());
    EXPECT_TRUE(outer.isOpen());
    EXPECT_EQ(app->getCurrentCommandGroup(), inner.getGroup());
    EXPECT_EQ(counter, 1);

    outer.cancel();
    EXPECT_FALSE(outer.isOpen());
    EXPECT_FALSE(inner.isOpen());
    EXPECT_FALSE(app->hasCommandGroup());
    EXPECT_EQ(architecture()->getCurrentCommandGroup(), nullptr);
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(steps(), 0u);
    // The inner object outlives its group. Its commit must report failure instead of reaching for
    // the group the outer cancel closed.
    EXPECT_FALSE(inner.commit());
}

TEST_F(CommandGroupTest, HistoryKeepsTheLast250Steps)
{
    // One step more than the history holds. The oldest is dropped without being undone, so 250
    // steps remain, the zero-based index ends at 249 and the counter still reads 251.
    for (int i = 0; i < 251; ++i) {
        core::Transaction t = begin();
        change();
        ASSERT_TRUE(t.commit());
    }
    EXPECT_EQ(steps(), 250u);
    EXPECT_EQ(app->getUndoStack()->getIndex(), 249);
    EXPECT_EQ(counter, 251);
}

TEST_F(CommandGroupTest, EmptyTransactionLeavesNoStep)
{
    core::Transaction t = begin();
    // Committing an empty group counts as success, yet it adds no step and doesn't mark the
    // project modified.
    EXPECT_TRUE(t.commit());
    EXPECT_EQ(steps(), 0u);
    EXPECT_FALSE(app->isProjectModified());
}

TEST_F(CommandGroupTest, UndoAndRedoWaitForTheOpenTransaction)
{
    {
        core::Transaction t = begin();
        change();
        ASSERT_TRUE(t.commit());
    }
    core::Transaction t = begin();
    change();
    EXPECT_FALSE(app->canUndo());
    EXPECT_FALSE(app->canRedo());
    // Both calls do nothing while a transaction is open, although a committed step is waiting: the
    // counter stays at 2, one from that step and one from the open group.
    app->undo();
    app->redo();
    EXPECT_EQ(counter, 2);
    EXPECT_EQ(steps(), 1u);
    ASSERT_TRUE(t.commit());
    EXPECT_TRUE(app->canUndo());
    app->undo();
    EXPECT_EQ(counter, 1);
    EXPECT_TRUE(app->canRedo());
}

TEST_F(CommandGroupTest, UndoWithoutAProjectChangesTheModelOnly)
{
    app->projectOpen = false;
    core::Transaction t = begin();
    change();
    ASSERT_TRUE(t.commit());
    app->undo();
    EXPECT_EQ(counter, 0);
    EXPECT_FALSE(app->isProjectModified());
}

TEST_F(CommandGroupTest, AClosedOrEmptyTransactionIgnoresEveryClose)
{
    // Never begun, so there is no group to close: commit returns false, and cancel and end have no
    // effect.
    core::Transaction none;
    EXPECT_FALSE(none.commit());
    none.cancel();
    none.end(true);
    core::Transaction done = begin();
    ASSERT_TRUE(done.commit());
    listener.take();
    EXPECT_FALSE(done.commit());
    done.cancel();
    done.end(false);
    EXPECT_TRUE(listener.events.empty());
    EXPECT_EQ(steps(), 0u);
}

TEST_F(CommandGroupTest, ARepeatedStepTakesThePlaceOfTheOneBefore)
{
    core::Transaction drag = begin("Drag");
    change();
    // Each pass takes back the step before it. The drag's own change gives 1 and a step adds 2, so
    // the counter ends at 3 where three kept steps would give 7.
    for (int i = 0; i < 3; ++i) {
        core::Transaction step = app->getSession().beginStep("Rotate");
        change();
        change();
        ASSERT_TRUE(step.commit());
    }
    // The drag holds its own change and the last step only.
    EXPECT_EQ(counter, 3);
    EXPECT_EQ(drag.getGroup()->size(), 2u);
    // A step that changed nothing replaces the last one with nothing.
    {
        core::Transaction step = app->getSession().beginStep("Rotate");
        ASSERT_TRUE(step.commit());
    }
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(drag.getGroup()->size(), 1u);
    EXPECT_EQ(architecture()->getCurrentCommandGroup(), drag.getGroup());
    ASSERT_TRUE(drag.commit());
    EXPECT_EQ(steps(), 1u);
    app->undo();
    EXPECT_EQ(counter, 0);
    app->redo();
    EXPECT_EQ(counter, 1);
}

TEST_F(CommandGroupTest, ClearingTheHistoryCancelsEveryOpenTransactionFirst)
{
    core::Transaction outer = begin("Outer");
    change();
    core::Transaction inner = begin("Inner");
    change();
    listener.take();
    // Both open groups are undone, taking the counter from 2 to 0, before the stack is emptied.
    app->clearUndoStack();
    EXPECT_FALSE(app->hasCommandGroup());
    EXPECT_FALSE(outer.isOpen());
    EXPECT_FALSE(inner.isOpen());
    EXPECT_EQ(app->getCurrentCommandGroup(), nullptr);
    EXPECT_EQ(architecture()->getCurrentCommandGroup(), nullptr);
    EXPECT_EQ(counter, 0);
    const auto groups = listener.only("group");
    ASSERT_FALSE(groups.empty());
    // Only the last notice is fixed: however many are sent on the way, listeners must end up
    // knowing that no group is open.
    EXPECT_EQ(groups.back(), "group false");
    EXPECT_EQ(listener.only("index"), (std::vector<std::string>{"index -1"}));
}

TEST_F(CommandGroupTest, ClosingTheProjectAndSwitchingSitesCancelOpenTransactions)
{
    core::Transaction t = begin();
    storey()->createNodeList();
    app->closeCurrentProject();
    EXPECT_FALSE(app->hasCommandGroup());
    EXPECT_FALSE(t.isOpen());
    EXPECT_TRUE(storey()->getNodeLists().empty());
    EXPECT_EQ(architecture()->getCurrentCommandGroup(), nullptr);

    // The same variable can take a new transaction because closing the project has already closed
    // the one it held.
    t = begin();
    storey()->createNodeList();
    core::ArchitectureSite* first = site;
    // Creating a site also makes it current, and that switch cancels the transaction on the first
    // site, whose node list must go as well.
    core::ArchitectureSite* second = sites.createArchitectureSite();
    EXPECT_FALSE(app->hasCommandGroup());
    EXPECT_TRUE(first->getActiveStorey()->getNodeLists().empty());
    EXPECT_EQ(first->getArchitecture()->getCurrentCommandGroup(), nullptr);
    EXPECT_EQ(app->getCurrentSite(), second);
}

} // namespace

namespace {

TEST_F(CommandGroupTest, AnApplicationDeletedWithAnOpenTransactionUndoesItAndTellsNobody)
{
    auto* gone = new dmvtest::ApplicationRecorder();
    app->addListener(gone);
    core::Transaction t = begin();
    storey()->createNodeList();
    // It is deleted while still registered, so a notice sent during the application's destruction
    // would reach a dead object.
    delete gone; // the interface objects go before the application
    // The sites use the editor's context and not the application's, so the storey can still be
    // inspected afterwards.
    app.reset();
    EXPECT_TRUE(storey()->getNodeLists().empty());
    EXPECT_EQ(architecture()->getCurrentCommandGroup(), nullptr);
    // Its session gone, the transaction is closed and going out of scope touches nothing.
    EXPECT_FALSE(t.isOpen());
}

} // namespace
