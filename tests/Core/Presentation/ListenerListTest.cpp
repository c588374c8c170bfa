#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Core/Presentation/ListenerList.h"

namespace {

struct Probe;
using List = core::ListenerList<Probe>;

// Records its calls into a shared log; a hook runs on each call.
struct Probe {
    Probe(std::string n, std::vector<std::string>& l) : name(std::move(n)), log(l) {}
    void hear()
    {
        log.push_back(name);
        if (hook)
            hook();
    }
    std::string name;
    std::vector<std::string>& log;
    std::function<void()> hook;
};

void ring(List& list)
{
    list.broadcast([](Probe* p) { p->hear(); });
}

TEST(ListenerListTest, RemovalDuringAWalkSkipsTheEntryThenErasesIt)
{
    std::vector<std::string> log;
    Probe a("a", log), b("b", log), c("c", log);
    List list;
    list.add(&a);
    list.add(&b);
    list.add(&c);
    // a leaves itself, b takes c out before the walk reaches it.
    a.hook = [&] { list.remove(&a); };
    b.hook = [&] { list.remove(&c); };
    ring(list);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(list.size(), 1u);
    EXPECT_FALSE(list.contains(&a));
    log.clear();
    ring(list);
    EXPECT_EQ(log, (std::vector<std::string>{"b"}));
}

TEST(ListenerListTest, ADoubleRegistrationHearsTwiceAndOneRemovalTakesOnlyTheFirst)
{
    std::vector<std::string> log;
    Probe a("a", log), b("b", log);
    List list;
    list.add(&a);
    list.add(&b);
    list.add(&a);
    list.add(nullptr);
    ring(list);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "a"}));
    list.remove(&a);
    list.remove(nullptr);
    log.clear();
    ring(list);
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a"}));
}

TEST(ListenerListTest, ListenersAppendedDuringAWalkOrANestedWalkAreReachedByTheSameWalk)
{
    std::vector<std::string> log;
    Probe outer("outer", log), nested("nested", log), late("late", log), later("later", log);
    List list;
    list.add(&outer);
    bool once = true;
    outer.hook = [&] {
        if (!once)
            return;
        once = false;
        list.add(&nested);
        ring(list); // outer(skipped by once), nested
    };
    nested.hook = [&] {
        if (!list.contains(&late))
            list.add(&late);
    };
    late.hook = [&] {
        if (!list.contains(&later))
            list.add(&later);
    };
    ring(list);
    // The nested walk reaches everything appended during it; the outer walk, reading the end
    // at every step, then reaches the same entries.
    EXPECT_EQ(log, (std::vector<std::string>{"outer", "outer", "nested", "late", "later", "nested", "late",
                                             "later"}));
    EXPECT_EQ(list.size(), 4u);
}

// Under AddressSanitizer this is the use-after-free a walk over a copy of the list would do:
// a listener removed and deleted by an earlier one must not be called.
TEST(ListenerListTest, AListenerRemovedAndDeletedDuringAWalkIsNeverCalled)
{
    std::vector<std::string> log;
    Probe killer("killer", log);
    Probe* victim = new Probe("victim", log);
    Probe after("after", log);
    List list;
    list.add(&killer);
    list.add(victim);
    list.add(&after);
    killer.hook = [&] {
        list.remove(victim);
        delete victim;
        victim = nullptr;
    };
    ring(list);
    EXPECT_EQ(log, (std::vector<std::string>{"killer", "after"}));
    EXPECT_EQ(list.size(), 2u);
}

// A nested walk that takes out the entry the outer walk stands on, and the ones before it,
// must not shift the outer walk: it goes on with the next entry, once each.
TEST(ListenerListTest, ANestedWalkErasingEntriesLeavesTheOuterWalkInPlace)
{
    std::vector<std::string> log;
    Probe a("a", log), b("b", log), c("c", log), d("d", log);
    List list;
    for (Probe* p : {&a, &b, &c, &d})
        list.add(p);
    bool nestedOnce = true;
    c.hook = [&] {
        if (!nestedOnce)
            return;
        nestedOnce = false;
        list.remove(&a);
        list.remove(&b);
        list.remove(&c);
        ring(list); // d only
    };
    ring(list);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "d", "d"}));
    EXPECT_EQ(list.size(), 1u);
}

TEST(ListenerListTest, ClearDuringAWalkStopsItSafely)
{
    std::vector<std::string> log;
    Probe a("a", log), b("b", log);
    List list;
    list.add(&a);
    list.add(&b);
    a.hook = [&] { list.clear(); };
    ring(list);
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    EXPECT_TRUE(list.empty());
}

} // namespace
