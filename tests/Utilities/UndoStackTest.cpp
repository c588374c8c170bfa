#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Utilities/UndoStack.h"
#include "support/TestSupport.h"

using utilities::UndoCommand;
using utilities::UndoCommandGroup;
using utilities::UndoStack;

namespace {

// Appends "+name" on redo, "-name" on undo and "~name" on deletion to a shared journal.
struct Journal {
    std::vector<std::string> events;
    std::string text() const
    {
        std::string s;
        for (const auto& e : events)
            s += (s.empty() ? "" : " ") + e;
        return s;
    }
};

class Recorded : public UndoCommand {
public:
    Recorded(Journal& j, std::string name) : m_j(j), m_name(std::move(name)) {}
    ~Recorded() override { m_j.events.push_back("~" + m_name); }
    void undo() override { m_j.events.push_back("-" + m_name); }
    void redo() override { m_j.events.push_back("+" + m_name); }

private:
    Journal& m_j;
    std::string m_name;
};

struct Listener : utilities::UndoStackListener {
    std::vector<int> heard;
    void onUndoStackChanged(std::int32_t index) override { heard.push_back(index); }
};

} // namespace

TEST(UndoStack, GroupUndoesLastFirstAndRedoesFirstFirst)
{
    Journal j;
    UndoStack stack;
    Listener l;
    stack.addListener(&l);
    auto* group = new UndoCommandGroup;
    stack.push(group); // empty: its redo does nothing
    group->push(new Recorded(j, "A"));
    group->push(new Recorded(j, "B"));
    group->push(new Recorded(j, "C"));
    EXPECT_EQ(j.text(), "+A +B +C"); // live group: executed at once
    j.events.clear();
    stack.undo();
    EXPECT_EQ(j.text(), "-C -B -A");
    j.events.clear();
    stack.redo();
    EXPECT_EQ(j.text(), "+A +B +C");

    // A group nested in a live group is live too: its children run when pushed, and the
    // outer group's undo takes them back with the rest.
    auto* nested = new UndoCommandGroup;
    group->push(nested);
    EXPECT_TRUE(nested->isLive());
    j.events.clear();
    nested->push(new Recorded(j, "D"));
    EXPECT_EQ(j.text(), "+D");
    j.events.clear();
    stack.undo();
    stack.redo();
    EXPECT_EQ(j.text(), "-D -C -B -A +A +B +C +D");
    EXPECT_EQ(l.heard, (std::vector<int> { 0, -1, 0, -1, 0 }));
    l.heard.clear();

    // At the ends nothing happens and nobody hears.
    stack.redo();
    stack.goToIndex(0);
    EXPECT_TRUE(l.heard.empty());
    stack.undo();
    stack.undo();
    EXPECT_EQ(l.heard, (std::vector<int> { -1 }));
}

TEST(UndoStack, DetachedGroupOnlyStores)
{
    Journal j;
    UndoCommandGroup loose;
    loose.push(new Recorded(j, "A"));
    EXPECT_FALSE(loose.isLive());
    EXPECT_TRUE(j.events.empty());
    loose.undoAndClear();
    EXPECT_EQ(j.text(), "-A ~A");
}

TEST(UndoStack, HistoryIsCappedAt250)
{
    Journal j;
    UndoStack stack;
    Listener l;
    stack.addListener(&l);
    for (int i = 0; i < 251; ++i)
        stack.push(new Recorded(j, std::to_string(i)));
    EXPECT_EQ(stack.size(), 250u);
    EXPECT_EQ(stack.getIndex(), 249);
    EXPECT_EQ(l.heard.back(), 249);
    EXPECT_EQ(j.events.back(), "~0"); // the oldest deleted, not undone
    EXPECT_EQ(j.events[j.events.size() - 2], "+250");
}

TEST(UndoStack, PushDropsTheRedoTailWithoutUndoing)
{
    Journal j;
    UndoStack stack;
    stack.push(new Recorded(j, "A"));
    stack.push(new Recorded(j, "B"));
    stack.push(new Recorded(j, "C"));
    stack.goToIndex(0);
    j.events.clear();
    stack.push(new Recorded(j, "D"));
    EXPECT_EQ(j.text(), "~C ~B +D");
    EXPECT_EQ(stack.getIndex(), 1);
    EXPECT_EQ(stack.getChildren().back()->getParent(), &stack);
    EXPECT_TRUE(stack.canUndo());
    EXPECT_FALSE(stack.canRedo());

    Listener l;
    stack.addListener(&l);
    j.events.clear();
    stack.clear();
    EXPECT_EQ(j.text(), "~D ~A");
    EXPECT_EQ(stack.getIndex(), -1);
    EXPECT_TRUE(l.heard.empty());
}

TEST(UndoStack, PopTakesBackTheCommandAndRefusesStrangers)
{
    Journal j;
    UndoStack stack;
    Listener l;
    stack.addListener(&l);
    stack.push(new Recorded(j, "A"));
    auto* top = new Recorded(j, "B");
    stack.push(top);
    l.heard.clear();
    j.events.clear();

    stack.pop(top);
    EXPECT_EQ(j.text(), "-B");
    EXPECT_EQ(stack.getIndex(), 0);
    EXPECT_EQ(stack.size(), 1u);
    EXPECT_EQ(top->getParent(), nullptr);
    EXPECT_TRUE(l.heard.empty());

    // Not held (any more): nothing happens, an error is logged, A is not undone.
    dmvtest::LogCapture log;
    j.events.clear();
    stack.pop(top);
    Recorded stranger(j, "S");
    stack.pop(&stranger);
    EXPECT_TRUE(j.events.empty());
    EXPECT_EQ(log.count(Logger::ERROR), 2);
    EXPECT_EQ(stack.size(), 1u);
    EXPECT_EQ(stack.getIndex(), 0);
    delete top;

    // A group refuses anything but its last child.
    UndoCommandGroup group;
    auto* first = new Recorded(j, "F");
    group.push(first);
    group.push(new Recorded(j, "G"));
    group.pop(first);
    EXPECT_EQ(group.size(), 2u);
    EXPECT_EQ(log.count(Logger::ERROR), 3);
}

TEST(UndoStack, PoppingARedoTailOrAMiddleCommandKeepsTheIndexRight)
{
    Journal j;
    UndoStack stack;
    auto* a = new Recorded(j, "A");
    auto* b = new Recorded(j, "B");
    auto* c = new Recorded(j, "C");
    stack.push(a);
    stack.push(b);
    stack.push(c);
    stack.undo();
    j.events.clear();
    // C is undone already: popping it undoes nothing more.
    stack.pop(c);
    EXPECT_EQ(j.text(), "");
    EXPECT_EQ(stack.getIndex(), 1);
    // A is executed: it is undone, and B stays the current command.
    stack.pop(a);
    EXPECT_EQ(j.text(), "-A");
    EXPECT_EQ(stack.getIndex(), 0);
    EXPECT_EQ(stack.getChildren().front(), b);
    EXPECT_FALSE(stack.canRedo());
    delete a;
    delete c;
}

TEST(UndoStack, UndoAndClearUndoesOnlyWhatIsExecutedOnce)
{
    Journal j;
    UndoStack stack;
    Listener l;
    stack.addListener(&l);
    stack.push(new Recorded(j, "A"));
    stack.push(new Recorded(j, "B"));
    stack.push(new Recorded(j, "C"));
    stack.undo();
    j.events.clear();
    l.heard.clear();
    stack.undoAndClear();
    EXPECT_EQ(j.text(), "-B -A ~C ~B ~A");
    EXPECT_EQ(stack.getIndex(), -1);
    EXPECT_EQ(stack.size(), 0u);
    EXPECT_EQ(l.heard, std::vector<int>{-1});
    // The history goes on from empty.
    j.events.clear();
    stack.push(new Recorded(j, "D"));
    EXPECT_EQ(stack.getIndex(), 0);
    stack.undo();
    EXPECT_EQ(j.text(), "+D -D");
}

TEST(UndoStack, ListenerLeavingDuringBroadcastIsSkipped)
{
    Journal j;
    UndoStack stack;
    struct Leaver : utilities::UndoStackListener {
        UndoStack* stack = nullptr;
        utilities::UndoStackListener* other = nullptr;
        void onUndoStackChanged(std::int32_t) override { stack->removeListener(other); }
    } leaver;
    Listener second;
    leaver.stack = &stack;
    leaver.other = &second;
    stack.addListener(&leaver);
    stack.addListener(&second);
    stack.push(new Recorded(j, "A"));
    EXPECT_TRUE(second.heard.empty());
    stack.removeListener(&leaver);
    stack.push(new Recorded(j, "B"));
}
