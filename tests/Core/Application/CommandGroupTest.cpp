#include <gtest/gtest.h>

#include "Architecture/NodeList.h"
#include "Architecture/Storey.h"
#include "Core/Application/ApplicationFixture.h"
#include "Utilities/UndoCommand.h"

namespace {

using dmvtest::ApplicationTest;

using Step = dmvtest::CountingCommand;

class CommandGroupTest : public ApplicationTest {
protected:
    CommandGroupTest()
    {
        sites.addListener(app.get());
        site = sites.createArchitectureSite();
        app->addListener(&listener);
        app->projectOpen = true;
        listener.take();
    }
    ~CommandGroupTest() override { sites.removeAllArchitectureSites(); }

    arch::Architecture* architecture() { return site->getArchitecture(); }
    arch::Storey* storey() { return site->getActiveStorey(); }
    void change() { ASSERT_TRUE(architecture()->pushCommand(new Step(&counter))); }
    std::size_t steps() { return app->getUndoStack()->size(); }

    core::ArchitectureSiteManager sites{nullptr, app->getContext()};
    core::ArchitectureSite* site = nullptr;
    dmvtest::ApplicationRecorder listener;
    int counter = 0;
};

TEST_F(CommandGroupTest, NestedGroupsEndAsOneStepHoldingTheChild)
{
    utilities::UndoCommandGroup* outer = app->beginCommandGroup();
    utilities::UndoCommandGroup* inner = app->beginCommandGroup(true);
    EXPECT_EQ(architecture()->getCurrentCommandGroup(), inner);
    change();
    app->endCommandGroup(inner);
    EXPECT_EQ(architecture()->getCurrentCommandGroup(), outer);
    EXPECT_FALSE(app->isProjectModified());
    app->endCommandGroup(outer);

    EXPECT_TRUE(app->isProjectModified());
    ASSERT_EQ(steps(), 1u);
    EXPECT_EQ(outer->size(), 1u);
    EXPECT_EQ(outer->getChildren().front(), inner);
    EXPECT_EQ(architecture()->getCurrentCommandGroup(), nullptr);
    EXPECT_EQ(listener.only("group"),
              (std::vector<std::string>{"group true", "group true", "group true", "group false"}));
    EXPECT_EQ(counter, 1);

    app->undo();
    EXPECT_EQ(counter, 0);
    app->redo();
    EXPECT_EQ(counter, 1);
}

TEST_F(CommandGroupTest, NonNestedBeginEndsTheOpenGroupWithAWarning)
{
    dmvtest::LogCapture log;
    app->beginCommandGroup();
    change();
    app->beginCommandGroup(false);
    EXPECT_TRUE(log.contains(Logger::WARNING, "A previous command group was not ended"));
    change();
    app->endCommandGroup();
    EXPECT_EQ(steps(), 2u);
    EXPECT_FALSE(app->hasCommandGroup());
}

TEST_F(CommandGroupTest, CancelRestoresTheModelAndLeavesTheHistory)
{
    // A history with a redo step, which a cancelled group must not drop.
    app->beginCommandGroup();
    change();
    app->endCommandGroup();
    app->undo();
    app->projectOpen = true;
    const bool modifiedBefore = app->isProjectModified();
    ASSERT_TRUE(app->canRedo());
    ASSERT_FALSE(app->canUndo());

    app->beginCommandGroup();
    storey()->createNodeList();
    EXPECT_EQ(storey()->getNodeLists().size(), 1u);
    app->cancelCommandGroup();

    EXPECT_TRUE(storey()->getNodeLists().empty());
    EXPECT_EQ(steps(), 1u);
    EXPECT_TRUE(app->canRedo());
    EXPECT_FALSE(app->canUndo());
    EXPECT_EQ(app->isProjectModified(), modifiedBefore);
    EXPECT_EQ(architecture()->getCurrentCommandGroup(), nullptr);
}

TEST_F(CommandGroupTest, ANotModifiedProjectStaysSoAfterACancel)
{
    app->beginCommandGroup();
    change();
    app->cancelCommandGroup();
    EXPECT_FALSE(app->isProjectModified());
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(steps(), 0u);
}

TEST_F(CommandGroupTest, NestedCancelKeepsTheOuterGroupOpen)
{
    utilities::UndoCommandGroup* outer = app->beginCommandGroup();
    change();
    utilities::UndoCommandGroup* inner = app->beginCommandGroup(true);
    change();
    change();
    EXPECT_EQ(counter, 3);
    app->cancelCommandGroup(inner);
    EXPECT_EQ(counter, 1);
    EXPECT_TRUE(app->hasCommandGroup());
    EXPECT_EQ(app->getCurrentCommandGroup(), outer);
    EXPECT_EQ(architecture()->getCurrentCommandGroup(), outer);
    EXPECT_EQ(outer->size(), 1u);
    app->endCommandGroup(outer);
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(counter, 1);
}

TEST_F(CommandGroupTest, OnlyTheInnermostGroupCanBeEndedOrCancelledByItsOpener)
{
    dmvtest::LogCapture log;
    utilities::UndoCommandGroup* outer = app->beginCommandGroup();
    utilities::UndoCommandGroup* inner = app->beginCommandGroup(true);
    change();
    listener.take();

    app->endCommandGroup(outer);
    app->cancelCommandGroup(outer);
    EXPECT_EQ(log.count(Logger::WARNING), 2);
    EXPECT_TRUE(listener.events.empty());
    EXPECT_EQ(app->getCurrentCommandGroup(), inner);
    EXPECT_EQ(counter, 1);

    app->endCommandGroup(inner);
    app->endCommandGroup(outer);
    EXPECT_EQ(steps(), 1u);
}

TEST_F(CommandGroupTest, HistoryKeepsTheLast250Steps)
{
    for (int i = 0; i < 251; ++i) {
        app->beginCommandGroup();
        change();
        app->endCommandGroup();
    }
    EXPECT_EQ(steps(), 250u);
    EXPECT_EQ(app->getUndoStack()->getIndex(), 249);
    EXPECT_EQ(counter, 251);
}

TEST_F(CommandGroupTest, EmptyGroupLeavesNoStep)
{
    app->beginCommandGroup();
    app->endCommandGroup();
    EXPECT_EQ(steps(), 0u);
    EXPECT_FALSE(app->isProjectModified());
}

TEST_F(CommandGroupTest, UndoAndRedoWaitForTheOpenGroup)
{
    app->beginCommandGroup();
    change();
    app->endCommandGroup();
    app->beginCommandGroup();
    change();
    EXPECT_FALSE(app->canUndo());
    EXPECT_FALSE(app->canRedo());
    app->undo();
    app->redo();
    EXPECT_EQ(counter, 2);
    EXPECT_EQ(steps(), 1u);
    app->endCommandGroup();
    EXPECT_TRUE(app->canUndo());
    app->undo();
    EXPECT_EQ(counter, 1);
    EXPECT_TRUE(app->canRedo());
}

TEST_F(CommandGroupTest, UndoWithoutAProjectChangesTheModelOnly)
{
    app->projectOpen = false;
    app->beginCommandGroup();
    change();
    app->endCommandGroup();
    app->undo();
    EXPECT_EQ(counter, 0);
    EXPECT_FALSE(app->isProjectModified());
}

TEST_F(CommandGroupTest, WithoutAGroupEveryCloseIsANoOp)
{
    app->endCommandGroup();
    app->cancelCommandGroup();
    app->revertCommandGroup();
    app->clearCommandGroup();
    EXPECT_TRUE(listener.events.empty());
    EXPECT_EQ(steps(), 0u);
}

TEST_F(CommandGroupTest, RevertUndoesAndClearKeepsTheGatheredCommands)
{
    utilities::UndoCommandGroup* group = app->beginCommandGroup();
    change();
    change();
    app->revertCommandGroup();
    EXPECT_EQ(counter, 0);
    EXPECT_TRUE(group->empty());
    change();
    app->clearCommandGroup();
    EXPECT_EQ(counter, 1);
    EXPECT_TRUE(group->empty());
    EXPECT_TRUE(app->hasCommandGroup());
    EXPECT_EQ(architecture()->getCurrentCommandGroup(), group);
    app->endCommandGroup();
    EXPECT_EQ(steps(), 0u);
}

TEST_F(CommandGroupTest, ClearingTheHistoryCancelsEveryOpenGroupFirst)
{
    app->beginCommandGroup();
    change();
    app->beginCommandGroup(true);
    change();
    listener.take();
    app->clearUndoStack();
    EXPECT_FALSE(app->hasCommandGroup());
    EXPECT_EQ(app->getCurrentCommandGroup(), nullptr);
    EXPECT_EQ(architecture()->getCurrentCommandGroup(), nullptr);
    EXPECT_EQ(counter, 0);
    const auto groups = listener.only("group");
    ASSERT_FALSE(groups.empty());
    EXPECT_EQ(groups.back(), "group false");
    EXPECT_EQ(listener.only("index"), (std::vector<std::string>{"index -1"}));
}

TEST_F(CommandGroupTest, ClosingTheProjectAndSwitchingSitesCancelOpenGroups)
{
    app->beginCommandGroup();
    storey()->createNodeList();
    app->closeCurrentProject();
    EXPECT_FALSE(app->hasCommandGroup());
    EXPECT_TRUE(storey()->getNodeLists().empty());
    EXPECT_EQ(architecture()->getCurrentCommandGroup(), nullptr);

    app->beginCommandGroup();
    storey()->createNodeList();
    core::ArchitectureSite* first = site;
    core::ArchitectureSite* second = sites.createArchitectureSite();
    EXPECT_FALSE(app->hasCommandGroup());
    EXPECT_TRUE(first->getActiveStorey()->getNodeLists().empty());
    EXPECT_EQ(first->getArchitecture()->getCurrentCommandGroup(), nullptr);
    EXPECT_EQ(app->getCurrentSite(), second);
}

} // namespace

namespace {

TEST_F(CommandGroupTest, AnApplicationDeletedWithAnOpenGroupUndoesItAndTellsNobody)
{
    auto* gone = new dmvtest::ApplicationRecorder();
    app->addListener(gone);
    app->beginCommandGroup();
    storey()->createNodeList();
    delete gone; // the interface objects go before the application
    app.reset();
    EXPECT_TRUE(storey()->getNodeLists().empty());
    EXPECT_EQ(architecture()->getCurrentCommandGroup(), nullptr);
}

} // namespace
