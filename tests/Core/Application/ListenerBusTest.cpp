/*
 * Drives the application's listener list through broadcasts that change the list while it is being
 * walked. A hook listener first records the notification and then runs a lambda, which adds or
 * removes listeners or starts a second broadcast inside the first. The tests then compare the
 * recorded events, their order and the listener count. The order of registration matters
 * throughout, because it decides who has already been reached when a hook runs.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Core/Application/ApplicationFixture.h"

namespace {

using dmvtest::ApplicationTest;
using dmvtest::RecordingListener;

// Runs a hook on a chosen notification.
class HookListener : public RecordingListener {
public:
    void onApplicationTerminating() override
    {
        // Recording comes before the hook, so events that a nested broadcast causes land after the
        // one that started it.
        RecordingListener::onApplicationTerminating();
        if (onTerminating)
            onTerminating();
    }
    void onSceneGraphInitialized() override
    {
        RecordingListener::onSceneGraphInitialized();
        if (onSceneGraph)
            onSceneGraph();
    }
    void onRedrawRequested(core::Application* sender) override
    {
        RecordingListener::onRedrawRequested(sender);
        if (onRedraw)
            onRedraw();
    }
    void onInitialized() override
    {
        RecordingListener::onInitialized();
        if (onInit)
            onInit();
    }
    void update(core::EEditionModeState mode, float dt) override
    {
        RecordingListener::update(mode, dt);
        if (onUpdate)
            onUpdate();
    }
    // A hook left unset is skipped, since calling an empty std::function throws.
    std::function<void()> onTerminating, onSceneGraph, onRedraw, onInit, onUpdate;
};

using ListenerBusTest = ApplicationTest;

TEST_F(ListenerBusTest, SelfRemovalDuringABroadcastIsCalledOnce)
{
    HookListener a, b;
    a.onTerminating = [&] { app->removeListener(&a); };
    app->addListener(&a);
    app->addListener(&b);
    app->terminate();
    app->terminate();
    EXPECT_EQ(a.only("terminating").size(), 1u);
    // b stands behind the entry that vanished in the first broadcast and must still hear both.
    EXPECT_EQ(b.only("terminating").size(), 2u);
    EXPECT_EQ(app->getListenerCount(), 1u);
}

TEST_F(ListenerBusTest, ADoubleRegistrationHearsTwiceAndOneRemovalNullsTheFirst)
{
    RecordingListener twice, other;
    app->addListener(&twice);
    app->addListener(&other);
    app->addListener(&twice);
    app->requestRedraw();
    EXPECT_EQ(twice.take().size(), 2u);
    app->removeListener(&twice);
    // Three registrations less one: a removal takes out a single entry, not each one held for that
    // pointer.
    EXPECT_EQ(app->getListenerCount(), 2u);
    app->requestRedraw();
    EXPECT_EQ(twice.take().size(), 1u);
    // other was never drained with take(), so both redraws are still there, while twice shows only
    // the second.
    EXPECT_EQ(other.take().size(), 2u);
}

TEST_F(ListenerBusTest, ListenersAppendedDuringANestedBroadcastAreReached)
{
    // The front end's start-up: onInitialized is sent from inside onSceneGraphInitialized,
    // and the managers join during it.
    HookListener first, second;
    RecordingListener gui, scene;
    first.onSceneGraph = [&] {
        app->addListener(&gui);
        app->addListener(&scene);
        app->requestRedraw(); // stands for initialize()'s onInitialized broadcast
    };
    app->addListener(&first);
    app->addListener(&second);
    app->notifySceneGraphInitialized();
    EXPECT_EQ(first.events, (std::vector<std::string>{"sceneGraph", "redraw"}));
    // The nested redraw runs to its end before the outer walk moves past first, so everyone behind
    // it hears the redraw first.
    EXPECT_EQ(second.events, (std::vector<std::string>{"redraw", "sceneGraph"}));
    EXPECT_EQ(gui.events, (std::vector<std::string>{"redraw", "sceneGraph"}));
    EXPECT_EQ(scene.events, (std::vector<std::string>{"redraw", "sceneGraph"}));
}

TEST_F(ListenerBusTest, ANestedBroadcastErasingTheOuterWalksEntryIsSafe)
{
    // The outer walk stands on `self` when a nested broadcast started from its own
    // notification removes it; under ASan any touch of an erased entry fails here.
    auto* self = new HookListener();
    auto* before = new HookListener();
    HookListener after, tail;
    self->onSceneGraph = [&] {
        app->removeListener(self);
        // This entry lies ahead of the one the outer walk stands on. If its removal shifted the
        // walk's position, after or tail would be missed.
        app->removeListener(before);
        app->requestRedraw();
    };
    app->addListener(before);
    app->addListener(self);
    app->addListener(&after);
    app->addListener(&tail);
    app->notifySceneGraphInitialized();
    // Deleted only once the broadcast has returned, because the running lambda is stored inside
    // self.
    delete self;
    delete before;
    EXPECT_EQ(after.events, (std::vector<std::string>{"redraw", "sceneGraph"}));
    EXPECT_EQ(tail.events, (std::vector<std::string>{"redraw", "sceneGraph"}));
    EXPECT_EQ(app->getListenerCount(), 2u);
    app->requestRedraw();
    // One redraw came from the nested broadcast and one from the call above.
    EXPECT_EQ(after.only("redraw").size(), 2u);
}

TEST_F(ListenerBusTest, UpdateSkipsListenersThatLeftAndReachesThoseThatJoined)
{
    HookListener leaving, joining;
    RecordingListener late;
    leaving.onUpdate = [&] {
        app->removeListener(&leaving);
        // joining is registered behind leaving, so it goes before its turn and must get no update;
        // late is the one that joins, and is reached in the same pass.
        app->removeListener(&joining);
        app->addListener(&late);
    };
    app->addListener(&leaving);
    app->addListener(&joining);
    app->update(0.016f);
    EXPECT_EQ(leaving.only("update").size(), 1u);
    EXPECT_TRUE(joining.only("update").empty());
    EXPECT_EQ(late.only("update").size(), 1u);
    // Two registered, two removed, one added.
    EXPECT_EQ(app->getListenerCount(), 1u);
}

TEST_F(ListenerBusTest, EachListenerGetsItsOwnCopyOfAContact)
{
    RecordingListener a, b;
    app->addListener(&a);
    app->addListener(&b);
    app->notifyContactPicked({{"name", "Ada"}});
    EXPECT_EQ(a.events, (std::vector<std::string>{"contact Ada"}));
    EXPECT_EQ(b.events, (std::vector<std::string>{"contact Ada"}));
}

TEST_F(ListenerBusTest, RemovingAnUnknownOrNullListenerChangesNothing)
{
    RecordingListener a, stranger;
    app->addListener(&a);
    // A null registration must neither raise the count nor disturb the redraw below.
    app->addListener(nullptr);
    app->removeListener(&stranger);
    app->removeListener(nullptr);
    app->requestRedraw();
    EXPECT_EQ(a.events.size(), 1u);
    EXPECT_EQ(app->getListenerCount(), 1u);
}

} // namespace
