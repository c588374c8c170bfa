/*
 * Gives application tests a common ground: a platform rooted in scratch folders, an application
 * whose open project is a plain flag, and a recorder that turns notifications into text to
 * compare. The fixture builds the platform first and the application on it. startOnTarget then
 * adds the boot and a render target for tests that need a view. A test acts on the application and
 * reads the recorded events and saves, and the fixture takes its parts down in a fixed order.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Core/Application/Application.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Engine3D/RenderTarget.h"
#include "Platform/PlatformSpecificationsQtPlatforms.h"
#include "Utilities/UndoCommand.h"
#include "support/AppBoot.h"
#include "support/OffscreenGL.h"
#include "support/TestSupport.h"

namespace dmvtest {

// The application with a project that can be declared open and saves that are counted.
class TestApplication : public core::Application {
public:
    bool hasCurrentProject() const override { return projectOpen; }
    bool doSaveCurrentProject(bool thumbnail) override
    {
        // Stores the thumbnail flag of the call, so the size of the vector counts the saves and
        // its values tell their kind.
        saves.push_back(thumbnail);
        return false;
    }
    bool projectOpen = false;
    std::vector<bool> saves;
};

// Every notification as one line of text, in order.
class ApplicationRecorder : public core::ApplicationListener {
public:
    void onInitialized() override { add("initialized"); }
    void onApplicationTerminating() override { add("terminating"); }
    void onSceneGraphInitialized() override { add("sceneGraph"); }
    void onProjectClosed() override { add("projectClosed"); }
    void onEditionModeChanged(core::EEditionModeState mode) override { add("mode " + std::to_string(mode)); }
    void update(core::EEditionModeState, float) override { add("update"); }
    void onApplicationDeviceStateChanged(int from, int to) override
    {
        add("device " + std::to_string(from) + " " + std::to_string(to));
    }
    void onUndoableChanged() override { add("undoable"); }
    void onRedoableChanged() override { add("redoable"); }
    void onUndoIndexChanged(int index) override { add("index " + std::to_string(index)); }
    void onDefaultWallThicknessChanged(float) override { add("thickness"); }
    void onDefaultWallHeightChanged(float) override { add("height"); }
    void onRedrawRequested(core::Application*) override { add("redraw"); }
    void onHasCommandGroupChanged(core::Application*, bool open) override
    {
        add(open ? "group true" : "group false");
    }
    void onVisitorModeChanged(core::Application*) override { add("visitor"); }
    void onContactPicked(std::map<std::string, std::string>& contact) override
    {
        // operator[] adds an empty name when the contact has none, so the line is then "contact "
        // alone.
        add("contact " + contact["name"]);
        // The map comes by reference: the change lets a test see that what a listener writes
        // reaches the sender.
        contact["name"] = "changed";
    }

    void add(const std::string& event) { events.push_back(event); }
    std::vector<std::string> take()
    {
        // Swapping with an empty vector hands over the events and leaves the recorder empty, so
        // the next check sees just what follows.
        std::vector<std::string> out;
        out.swap(events);
        return out;
    }
    // Only the events that start with prefix.
    std::vector<std::string> only(const std::string& prefix) const
    {
        // Copies without emptying the recorder. With "device", "device -1 3" is kept and "redraw"
        // is not; an empty prefix keeps all events.
        std::vector<std::string> out;
        for (const std::string& e : events)
            if (e.compare(0, prefix.size(), prefix) == 0)
                out.push_back(e);
        return out;
    }

    std::vector<std::string> events;
};

// A platform over scratch folders and the application on top of it.
class ApplicationTest : public ::testing::Test {
protected:
    ApplicationTest()
    {
        // Scratch is declared above the other members, so it already exists when its paths are
        // taken here.
        platform::PlatformSpecificationsQtPlatforms::Locations l;
        l.tempRoot = scratch.file("tmp");
        l.dataFolder = scratch.file("data");
        l.homeFolder = scratch.file("home");
        l.applicationDir = sourcePath("Source");
        platformObject.reset(new platform::PlatformSpecificationsQtPlatforms(l));
        platformObject->init();
        app.reset(new TestApplication());
    }
    // Member order alone would destroy the target and the boot before the application. The resets
    // put the application first and the platform last; the scratch folder, a member without a
    // reset, outlives them all.
    ~ApplicationTest() override
    {
        app.reset();
        boot.reset();
        target.reset();
        platformObject.reset();
    }

    // The application started over an offscreen target of that size, as the front end starts
    // it; false without a GL context.
    bool startOnTarget(int width, int height)
    {
        AppBoot::Options options;
        // Captures width and height by reference, so it may be called only until startOnTarget
        // returns. The fixture keeps ownership of the target and hands out a bare pointer.
        options.makeTarget = [&] {
            target = std::make_unique<engine3D::RenderTarget>();
            target->setSize(width, height);
            return target.get();
        };
        boot = std::make_unique<AppBoot>(*app, options);
        return boot->isStarted();
    }

    ScratchDir scratch;
    std::unique_ptr<platform::PlatformSpecificationsQtPlatforms> platformObject;
    std::unique_ptr<TestApplication> app;
    std::unique_ptr<AppBoot> boot;
    std::unique_ptr<engine3D::RenderTarget> target;
};

// Adds one to a counter; undo takes it back.
class CountingCommand : public utilities::UndoCommand {
public:
    // The counter belongs to the caller and must outlive the command.
    explicit CountingCommand(int* counter) : counter(counter) {}
    void redo() override { ++*counter; }
    void undo() override { --*counter; }
    int* counter;
};

} // namespace dmvtest
