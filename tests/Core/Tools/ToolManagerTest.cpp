/*
 * Checks ToolManager's tool and browser states pair by pair against expected results, along with
 * what a listener hears, and then the state machine template on its own. The manager tests share
 * one pattern: bring the manager to a start state, empty the recorder, make one request, and
 * compare both the new state and the notifications. Emptying the recorder after the setup is what
 * leaves only the tested request in it. Listeners are registered by address, so each is removed
 * before it goes out of scope.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Tools/CommentTracer.h"
#include "Core/Tools/PipetteTool.h"
#include "Core/Tools/RoomTracer.h"
#include "Core/Tools/SelectionTool.h"
#include "Core/Tools/ToolManager.h"
#include "Core/Tools/WallTracer.h"
#include "Core/Tools/WireTracer.h"
#include "Utilities/StateMachine.h"
#include "support/EditorFixture.h"

using core::ToolManager;

namespace {

// Both kinds of notification go into one list, so a comparison also checks the order in which they
// arrive.
struct Recorder : core::ToolManagerListener {
    std::vector<std::string> heard;
    void onToolStateChanged(int state) override { heard.push_back("tool " + std::to_string(state)); }
    void onBrowserStateChanged(int state) override { heard.push_back("browser " + std::to_string(state)); }
};

// Brings the manager's tool machine to a state through allowed requests only.
void reachTool(ToolManager& manager, int state)
{
    // State 1 is the way through because each row of the table below gives 1 for a request of 1,
    // and row 1 grants whatever is requested. Asking directly could miss: from 0 a request for 4
    // is ignored, and from 4 a request for 4 falls back to 1.
    manager.setToolState(1);
    if (state != 1)
        manager.setToolState(static_cast<unsigned>(state));
}

} // namespace

TEST(ToolManagerTest, EveryToolCellGivesTheTablesResult)
{
    dmvtest::Editor editor;
    // Row = current, column = requested.
    const int table[8][8] = {
        {1, 1, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 1, 3, 4, 5, 6, 7}, {0, 1, 2, 1, 4, 5, 6, 7},
        {0, 1, 2, 3, 1, 5, 6, 7}, {0, 1, 2, 3, 4, 1, 6, 7}, {0, 1, 2, 3, 4, 5, 1, 7}, {0, 1, 2, 3, 4, 5, 6, 1},
    };
    // Asking for the current tool again returns to 1, so 4 -> 4 gives 1. Row 0 is the exception:
    // it leaves only for 1, on a request for 0 or 1, and keeps 0 for the rest.
    ToolManager manager(editor.context);
    Recorder recorder;
    manager.addListener(&recorder);
    for (int from = 0; from < 8; ++from)
        for (int to = 0; to < 8; ++to) {
            reachTool(manager, from);
            ASSERT_EQ(manager.getToolState(), from);
            recorder.heard.clear();
            manager.setToolState(static_cast<unsigned>(to));
            EXPECT_EQ(manager.getToolState(), table[from][to]) << from << " -> " << to;
            // A request that leaves the state as it was must be silent, so 0 -> 2 expects nothing,
            // while 4 -> 4 expects the single entry "tool 1".
            const std::vector<std::string> expected =
                table[from][to] == from ? std::vector<std::string>{}
                                        : std::vector<std::string>{"tool " + std::to_string(table[from][to])};
            EXPECT_EQ(recorder.heard, expected) << from << " -> " << to;
            EXPECT_EQ(manager.getCurrentTool(), manager.getTool(table[from][to]));
        }
    // Out of the table: kept, unheard.
    reachTool(manager, 4);
    recorder.heard.clear();
    manager.setToolState(9);
    EXPECT_EQ(manager.getToolState(), 4);
    EXPECT_TRUE(recorder.heard.empty());
    // The recorder is declared after the manager and so destroyed before it; left registered, it
    // would be a dangling pointer in the manager.
    manager.removeListener(&recorder);
}

TEST(ToolManagerTest, EveryBrowserCellGivesTheTablesResultAndPagesPutTheSelectionToolInCharge)
{
    dmvtest::Editor editor;
    ToolManager manager(editor.context);
    Recorder recorder;
    manager.addListener(&recorder);
    for (int from = 0; from < 5; ++from)
        for (int to = 0; to < 5; ++to) {
            // The previous round may have left a page open, and asking for an open page closes it.
            // Closing first makes the request for the start page count as an opening.
            manager.closeBrowser();
            if (from != 0)
                manager.setBrowserState(static_cast<unsigned>(from));
            ASSERT_EQ(manager.getBrowserState(), from);
            // The tool is set after the page, because opening a page switches the tool to 1 and
            // would undo the setup.
            reachTool(manager, 4);
            ASSERT_EQ(manager.getToolState(), 4);
            recorder.heard.clear();
            manager.setBrowserState(static_cast<unsigned>(to));
            // Requesting the open page closes it, so 3 -> 3 gives 0; other requests are granted as
            // they stand.
            const int result = from == to ? 0 : to;
            EXPECT_EQ(manager.getBrowserState(), result) << from << " -> " << to;
            std::vector<std::string> expected;
            // Only a page that newly opens changes the tool. From 0 to 3 the list is "tool 1",
            // "browser 3"; from 3 to 3 it is just "browser 0"; from 0 to 0 it is empty.
            if (result != 0 && result != from)
                expected.push_back("tool 1");
            if (result != from)
                expected.push_back("browser " + std::to_string(result));
            // Opening a page from the wall tracer: the tool change is heard first.
            EXPECT_EQ(recorder.heard, expected) << from << " -> " << to;
        }
    manager.removeListener(&recorder);
}

TEST(ToolManagerTest, AFreshManagerIsSilentAndAskingForTheSelectionToolAgainOnlyClearsTheSelection)
{
    dmvtest::Editor editor;
    EXPECT_EQ(ToolManager::instance(), nullptr);
    {
        // The inner scope ends the manager's life before the last check, so instance() is seen
        // null, then set, then null again.
        ToolManager manager(editor.context);
        Recorder recorder;
        manager.addListener(&recorder);
        EXPECT_EQ(ToolManager::instance(), &manager);
        EXPECT_EQ(manager.getToolState(), 1);
        EXPECT_EQ(manager.getBrowserState(), 0);
        EXPECT_TRUE(recorder.heard.empty());
        EXPECT_EQ(manager.getCurrentTool(), manager.getSelectionTool());
        EXPECT_NE(dynamic_cast<core::WallTracer*>(manager.getTool(4)), nullptr);
        // Terrain and room tracing are two states served by the same class, so the cast alone
        // can't tell them apart and isTerrain() is checked too.
        const auto* terrain = dynamic_cast<core::RoomTracer*>(manager.getTool(core::ToolStateTerrainTrace));
        const auto* room = dynamic_cast<core::RoomTracer*>(manager.getTool(core::ToolStateRoomTrace));
        ASSERT_NE(terrain, nullptr);
        ASSERT_NE(room, nullptr);
        EXPECT_TRUE(terrain->isTerrain());
        EXPECT_FALSE(room->isTerrain());
        EXPECT_NE(dynamic_cast<core::WireTracer*>(manager.getTool(core::ToolStateWireTrace)), nullptr);
        EXPECT_NE(dynamic_cast<core::CommentTracer*>(manager.getTool(core::ToolStateCommentTrace)), nullptr);
        EXPECT_NE(dynamic_cast<core::PipetteTool*>(manager.getTool(core::ToolStatePipette)), nullptr);

        struct Heard : core::SelectionModelListener {
            int count = 0;
            void onSelectionChanged() override { ++count; }
        } heard;
        core::SelectionModel* model = manager.getSelectionTool()->getSelectionModel();
        model->addListener(&heard);
        // State 1 is already current, so the tool listener stays silent, while the selection
        // listener still hears one change although the test selected nothing.
        manager.setToolState(1);
        EXPECT_EQ(manager.getToolState(), 1);
        EXPECT_EQ(heard.count, 1);
        EXPECT_TRUE(recorder.heard.empty());
        model->removeListener(&heard);
        manager.removeListener(&recorder);
    }
    EXPECT_EQ(ToolManager::instance(), nullptr);
}

TEST(StateMachineTest, EnterAndExitHearTheOtherStateAndAStoppedMachineIsMinusOne)
{
    struct Owner {
        std::vector<std::string> calls;
        // The other state arrives unsigned; the cast to a signed type turns the value used for "no
        // state" into a readable -1.
        void enter(std::uint64_t previous) { calls.push_back("enter from " + std::to_string(std::int64_t(previous))); }
        void exit(std::uint64_t next) { calls.push_back("exit to " + std::to_string(std::int64_t(next))); }
    } owner;
    utilities::StateMachine<Owner> machine(2);
    EXPECT_EQ(machine.getState(), -1);
    machine.setCallbacks(0, &Owner::enter, &Owner::exit);
    machine.setCallbacks(1, &Owner::enter, &Owner::exit);
    machine.addTransition(0, 1, 1);
    machine.start(&owner, 0);
    machine.requestState(0); // no cell: kept
    machine.requestState(1);
    machine.stop();
    EXPECT_EQ(machine.getState(), -1);
    // Start enters 0 from -1. The request for 0 adds no entry, the request for 1 runs the exit of
    // 0 before the entry of 1, and stop exits 1 towards -1.
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"enter from -1", "exit to 1", "enter from 0", "exit to -1"}));
}
