/*
 * Runs the day and year simulation and its four post effects inside a real application on an
 * offscreen OpenGL target, then checks the state, the notifications and the saved record. The
 * fixture starts the application first and builds the manager from its context and light manager;
 * teardown goes the other way round. A recorder turns each callback into a line of text, so a test
 * can compare both the order and the number of events. GLEW comes before the other headers because
 * it must precede any other OpenGL header.
 */
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <QThread>

#include <memory>
#include <string>
#include <vector>

#include "Core/Application/ApplicationFixture.h"
#include "Core/Entities/LightManager.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Presentation/DayTimeManager.h"
#include "Core/Presentation/Settings.h"
#include "Core/core.pb.h"
#include "Engine3D/CELShadingPostEffect.h"
#include "Engine3D/DayTimeSimulation.h"
#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/LensFlarePostEffect.h"
#include "Engine3D/Light.h"
#include "Engine3D/LightScatteringPostEffect.h"
#include "Engine3D/RenderEngine.h"
#include "Engine3D/RenderTarget.h"
#include "Engine3D/SAOPostEffect.h"
#include "Engine3D/Scene/Scene.h"
#include "Engine3D/Scene/Viewport.h"
#include "support/OffscreenGL.h"

namespace {

using core::DayTimeManager;

// Writes each callback as a name and a value in one list, which keeps the order between different
// kinds of event. Booleans print as 0 or 1 and floats with six decimals, for example "running 1"
// or "day 0.250000".
class Recorder : public core::DayTimeManagerListener {
public:
    void onLightScatteringChanged(DayTimeManager*, bool v) override { add("scattering", v); }
    void onLensFlareChanged(DayTimeManager*, bool v) override { add("flare", v); }
    void onSsaoChanged(DayTimeManager*, bool v) override { add("ssao", v); }
    void onCELShadingChanged(DayTimeManager*, bool v) override { add("cel", v); }
    void onPlanOrientationChanged(DayTimeManager*, float v) override { add("orientation", v); }
    void onTimeSimulationRunningChanged(DayTimeManager*, bool v) override { add("running", v); }
    void onTimeSimulationSpeedChanged(DayTimeManager*, int v) override { add("speed", v); }
    void onDayTimeFactorChanged(DayTimeManager*, float v) override { add("day", v); }
    void onYearTimeFactorChanged(DayTimeManager*, float v) override { add("year", v); }

    template <typename T> void add(const char* what, T v) { events.push_back(what + (" " + std::to_string(v))); }
    // Hands over the events so far and leaves the list empty, so each call covers only what
    // happened since the one before.
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(events);
        return out;
    }
    std::vector<std::string> events;
};

class DayTimeManagerGLTest : public dmvtest::ApplicationTest {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs; resetting the null
        // manager then does nothing.
        ASSERT_TRUE(startOnTarget(64, 48)) << "no GL context";
        ASSERT_NE(app->getMainViewport(), nullptr);
        manager = std::make_unique<DayTimeManager>(app->getContext(), app->getSceneManager()->getLightManager());
        manager->addListener(&recorder);
    }
    void TearDown() override
    {
        // The manager goes first: it was built on the application's context and light manager, and
        // its effects hang on the application's main viewport.
        manager.reset();
        app.reset();
    }
    bool depthTextures() const { return engine3D::RenderDriver::isDepthTextureSupported(); }

    std::unique_ptr<DayTimeManager> manager;
    Recorder recorder;
};

TEST_F(DayTimeManagerGLTest, StartsPausedAtNoonOfMidYearWithItsEffectsOnTheMainView)
{
    EXPECT_EQ(DayTimeManager::instance(), manager.get());
    EXPECT_FALSE(manager->isTimeSimulationRunning());
    EXPECT_EQ(manager->getTimeSimulationSpeed(), 1);
    EXPECT_FLOAT_EQ(manager->getDayTimeFactor(), 0.5f);
    engine3D::DayTimeSimulation* sim = manager->getSimulation();
    EXPECT_EQ(sim->dayOfYear, 183);
    EXPECT_FLOAT_EQ(sim->speed, 240.0f);
    EXPECT_FLOAT_EQ(sim->skyFactor, 0.0f);
    EXPECT_NEAR(sim->latitude, 48.851971f, 1e-4f);
    EXPECT_NEAR(sim->longitude, 2.425938f, 1e-4f);
    const std::vector<engine3D::PostEffect*>& effects = app->getMainViewport()->getPostEffects();
    const std::vector<engine3D::PostEffect*> mine = {manager->getLightScatteringEffect(), manager->getLensFlareEffect(),
                                                     manager->getCELShadingEffect(), manager->getSsaoEffect()};
    // Guards the end() - 4 below, which would be out of range on a shorter list.
    ASSERT_GE(effects.size(), 4u);
    // The manager's effects sit at the end of the chain in this fixed order: scattering, lens
    // flare, cel shading, SSAO.
    EXPECT_EQ(std::vector<engine3D::PostEffect*>(effects.end() - 4, effects.end()), mine);
    // Outside 3D every effect is off.
    for (engine3D::PostEffect* e : mine)
        EXPECT_FALSE(e->enabled);

    manager.reset();
    EXPECT_EQ(DayTimeManager::instance(), nullptr);
    // The old pointers are only compared as addresses here; after the reset they must not be
    // dereferenced.
    for (engine3D::PostEffect* e : app->getMainViewport()->getPostEffects())
        for (engine3D::PostEffect* gone : mine)
            EXPECT_NE(e, gone) << "effects leave the view with the manager";
}

TEST_F(DayTimeManagerGLTest, SpeedStepsDaysAndOrientationNotifyOnChange)
{
    // Drops whatever was recorded before, so the exact list compared below holds only this test's
    // own events.
    recorder.take();
    // A level without a rate of its own is kept and announced as 7, but the simulation runs at
    // 240, the rate of level 1. Level 3 gives 2880, and setting it twice announces it once.
    manager->setTimeSimulationSpeed(7);
    EXPECT_EQ(manager->getTimeSimulationSpeed(), 7);
    EXPECT_FLOAT_EQ(manager->getSimulation()->speed, 240.0f);
    manager->setTimeSimulationSpeed(3);
    EXPECT_FLOAT_EQ(manager->getSimulation()->speed, 2880.0f);
    manager->setTimeSimulationSpeed(3);
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"speed 7", "speed 3"}));

    manager->setDayTimeFactor(0.5f);
    EXPECT_TRUE(recorder.take().empty()) << "the same factor notifies nobody";
    manager->setDayTimeFactor(0.25f);
    // A quarter of a day: 0.25 x 86400 seconds = 21600.
    EXPECT_FLOAT_EQ(manager->getSimulation()->timeOfDay, 21600.0f);
    manager->setPlanOrientation(30.0f);
    manager->setPlanOrientation(30.0f);
    // One event for the day factor and two for the orientation, although the second orientation
    // equals the first.
    EXPECT_EQ(recorder.take().size(), 3u) << "orientation notifies every time";

    // The end of the year: 365.25 rounds down to day 365, and the next midnight wraps to day 0.
    manager->setYearTimeFactor(1.0f);
    EXPECT_EQ(manager->getSimulation()->dayOfYear, 365);
    // One second before midnight at 10 simulated seconds per real one: 86399 + 10 = 86409 passes
    // 86400, so the day moves on from 365.
    manager->getSimulation()->timeOfDay = 86399.0f;
    manager->getSimulation()->speed = 10.0f;
    manager->getSimulation()->advance(1.0f);
    EXPECT_EQ(manager->getSimulation()->dayOfYear, 0);
}

TEST_F(DayTimeManagerGLTest, RunningClockAnnouncesEachFramePausedItStaysStill)
{
    // A first update, whose events are thrown away, so that the paused check starts from a settled
    // state.
    manager->update(0.016f);
    recorder.take();
    const float before = manager->getDayTimeFactor();
    manager->update(0.016f);
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_EQ(manager->getDayTimeFactor(), before);

    manager->setTimeSimulationRunning(true);
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"running 1"}));
    QThread::msleep(20);
    // The step passed in is zero, yet the time has to move on, so the clock goes by the real time
    // elapsed. 20 ms x 240 is 4.8 simulated seconds, about 0.000056 of a day, which a float near
    // 0.5 can still show.
    manager->update(0.0f);
    const std::vector<std::string> events = recorder.take();
    ASSERT_EQ(events.size(), 2u);
    // Only the start of the text is compared, since the value depends on how long the sleep really
    // took.
    EXPECT_EQ(events[0].rfind("day ", 0), 0u);
    EXPECT_EQ(events[1].rfind("year ", 0), 0u);
    EXPECT_GT(manager->getDayTimeFactor(), before) << "at least 20 ms x 240";
}

TEST_F(DayTimeManagerGLTest, EffectSwitchesFollowModeQualityAndSettingsInThatPrecedence)
{
    core::Settings* settings = app->getSettings();
    ASSERT_NE(settings, nullptr);
    settings->setGraphicalQuality(0);
    settings->setCELShading(1);
    // The argument tells whether the view is in 3D. At quality 0 that leaves scattering and SSAO
    // off but turns the lens flare on.
    manager->applyQuality(true);
    EXPECT_FALSE(manager->getLightScatteringEffect()->enabled);
    EXPECT_FALSE(manager->getSsaoEffect()->enabled);
    EXPECT_TRUE(manager->getLensFlareEffect()->enabled);
    // The level is refused where the driver cannot run it; the effect follows what was kept.
    const bool cel = settings->getCELShading() != 0;
    EXPECT_EQ(manager->getCELShadingEffect()->enabled, cel);
    // The effect and the engine's flag have to change together, both here and when leaving 3D
    // below.
    EXPECT_EQ((engine3D::RenderEngine::instance()->flags() & engine3D::RenderEngine::FLAG_CEL_SHADING) != 0, cel);
    // This can be false while the effect itself is enabled: it also depends on the driver's
    // support for depth textures.
    EXPECT_EQ(manager->isLensFlareEnabled(), depthTextures());

    manager->applyQuality(false);
    EXPECT_FALSE(manager->getLensFlareEffect()->enabled);
    EXPECT_FALSE(manager->getCELShadingEffect()->enabled);
    EXPECT_FALSE(engine3D::RenderEngine::instance()->flags() & engine3D::RenderEngine::FLAG_CEL_SHADING);
    // The lens-flare setting turns it on even in 2D, until the next mode change.
    settings->setLensFlare(false);
    settings->setLensFlare(true);
    EXPECT_TRUE(manager->getLensFlareEffect()->enabled);
    // A change of quality re-applies the last mode (2D here).
    if (app->isGraphicalQualityAvailable(1)) {
        settings->setGraphicalQuality(1);
        EXPECT_FALSE(manager->getLensFlareEffect()->enabled);
        manager->applyQuality(true);
        EXPECT_TRUE(manager->getLightScatteringEffect()->enabled);
        EXPECT_TRUE(manager->getSsaoEffect()->enabled);
    }
}

TEST_F(DayTimeManagerGLTest, RecordRoundTripAndMissingFieldsLoadTheDefaults)
{
    manager->setPlanOrientation(45.0f);
    manager->setTimeSimulationSpeed(2);
    manager->setDayTimeFactor(0.75f);
    manager->setYearTimeFactor(0.25f);
    manager->setTimeSimulationRunning(true);
    proto::core::DayTimeManager saved;
    manager->saveToProto(saved);
    EXPECT_FLOAT_EQ(saved.plan_orientation(), 45.0f);
    EXPECT_TRUE(saved.is_time_simulation_running());
    EXPECT_EQ(saved.time_simulation_speed(), 2);
    EXPECT_FLOAT_EQ(saved.day_time_factor(), 0.75f);
    // The year is saved from the whole day, not from the factor given: 0.25 x 365.25 = 91.3
    // becomes day 91, which is stored as 91 / 365.25, about 0.2491.
    EXPECT_NEAR(saved.year_time_factor(), 91 / 365.25f, 1e-6f);

    DayTimeManager other(app->getContext(), nullptr);
    other.loadFromProto(saved);
    EXPECT_FLOAT_EQ(other.getPlanOrientation(), 45.0f);
    EXPECT_TRUE(other.isTimeSimulationRunning());
    EXPECT_EQ(other.getTimeSimulationSpeed(), 2);
    EXPECT_FLOAT_EQ(other.getDayTimeFactor(), 0.75f);
    EXPECT_EQ(other.getSimulation()->dayOfYear, 91);

    // This record is loaded over a manager that already runs at speed 2 on day 91, so the fields
    // left out have to be set back to their defaults rather than skipped.
    proto::core::DayTimeManager bare;
    bare.set_plan_orientation(10.0f);
    other.loadFromProto(bare);
    EXPECT_FALSE(other.isTimeSimulationRunning());
    EXPECT_EQ(other.getTimeSimulationSpeed(), 1);
    EXPECT_FLOAT_EQ(other.getDayTimeFactor(), 0.5f);
    EXPECT_EQ(other.getSimulation()->dayOfYear, 183);
}

TEST_F(DayTimeManagerGLTest, SimulationFollowsTheTargetScene)
{
    engine3D::Scene first, second;
    manager->setSimulationTarget(&first);
    EXPECT_EQ(first.getSunLight()->getSceneNode(), manager->getSimulation()->getSunNode());
    // Changing the target has to release the first scene's sun light from the simulation's node
    // before the second scene's light is the one that follows it.
    manager->setSimulationTarget(&second);
    EXPECT_EQ(first.getSunLight()->getSceneNode(), nullptr);
    EXPECT_EQ(second.getSunLight()->getSceneNode(), manager->getSimulation()->getSunNode());
    // Both scenes end with the test body while the manager lives until TearDown, so the link is
    // cut here, before the scenes are destroyed.
    manager->setSimulationTarget(nullptr);
    EXPECT_EQ(second.getSunLight()->getSceneNode(), nullptr);
}

} // namespace
