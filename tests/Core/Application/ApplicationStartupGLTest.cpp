/*
 * Starts the whole application over an offscreen target of 64 by 48 and checks what start-up
 * builds, what frames change and what terminate takes away. The fixture makes a GL context
 * current, then start() boots the application and adjusts the shadow flag and texture limit before
 * the view is made. The tests drive frames by hand with a fake clock, so a change of mode takes a
 * bounded number of steps. The light engine is a shared instance whose shadow maps can remain from
 * an earlier test, so map counts are compared with the number found before the view.
 */
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "Core/Application/ApplicationFixture.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Entities/LightManager.h"
#include "Core/Interaction/GUIInteractionComponent.h"
#include "Core/Interaction/GUIManager.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Presentation/DayTimeManager.h"
#include "Core/Presentation/FakeCameraClock.h"
#include "Core/Presentation/Settings.h"
#include "Engine3D/Light.h"
#include "Engine3D/LightEngine.h"
#include "Engine3D/PostEffect.h"
#include "Engine3D/RenderEngine.h"
#include "Engine3D/RenderTarget.h"
#include "Engine3D/Scene/Camera.h"
#include "Engine3D/Scene/Scene.h"
#include "Engine3D/SkyDome.h"
#include "Engine3D/Scene/Viewport.h"
#include "Platform/FileHelper.h"
#include "support/OffscreenGL.h"

namespace {

using engine3D::LightEngine;

// Keeps the recorder as its own member. It would be destroyed before the base class releases the
// application, which is why TearDown releases the application earlier.
class ApplicationStartupGLTest : public dmvtest::ApplicationTest {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the test body be skipped, so no test runs GL calls
        // without a context.
        ASSERT_TRUE(dmvtest::makeOffscreenGLCurrent()) << "no GL context";
        app->addListener(&listener);
    }
    void TearDown() override
    {
        // The application goes before the target it draws into, as in the program.
        app.reset();
        // These resets leave the pointers null, and the base destructor then has only the platform
        // left to release.
        boot.reset();
        target.reset();
    }

    // Start-up as the front end drives it; `shadows` false clears the engine's shadow bit.
    void start(int textureLimit, bool shadows)
    {
        dmvtest::AppBoot::Options options;
        // The size fixed here is what the tests count on: a viewport 64 wide, and (32, 24) as the
        // middle of the view.
        options.makeTarget = [&] {
            target = std::make_unique<engine3D::RenderTarget>();
            target->setSize(64, 48);
            return target.get();
        };
        options.beforeView = [&](core::Application& application) {
            // A failed ASSERT leaves only this callback, not start() or the test. That is why
            // tests check after start() that the application is initialised or that its managers
            // exist.
            ASSERT_NE(application.getRenderEngine(), nullptr);
            ASSERT_TRUE(application.getRenderEngine()->initialized());
            std::uint32_t flags = application.getRenderEngine()->flags();
            // Sets or clears the one shadow bit and keeps the other flags as the engine chose
            // them.
            flags = shadows ? flags | engine3D::RenderEngine::FLAG_SHADOWS : flags & ~engine3D::RenderEngine::FLAG_SHADOWS;
            application.getRenderEngine()->setDebugFlags(flags);
            application.setMaxTextureSizeLimit(textureLimit);
            // Taken before the view exists, so the difference later is the number of maps this
            // start-up added.
            mapsBefore = LightEngine::instance().getShadowMaps().size();
        };
        boot = std::make_unique<dmvtest::AppBoot>(*app, options);
    }
    dmvtest::ApplicationRecorder listener;
    std::size_t mapsBefore = 0;
};

TEST_F(ApplicationStartupGLTest, ShadowMapsFollowTheTextureLimit)
{
    start(2048, true);
    ASSERT_TRUE(app->isInitialized());
    const auto& maps = LightEngine::instance().getShadowMaps();
    // Counts only the maps added by this start: with 0 before there must be 8, with 8 before there
    // must be 16.
    ASSERT_EQ(maps.size() - mapsBefore, 8u);
    EXPECT_EQ(LightEngine::instance().getShadowCount(), 8);
    // The sizes are checked only when the engine began empty; otherwise index 0 would be a map
    // from before this start. With a limit of 2048, the first map gets the full 2048 and the
    // others half, 1024.
    if (mapsBefore == 0) {
        EXPECT_EQ(maps[0].width, 2048);
        EXPECT_EQ(maps[0].height, 2048);
        for (std::size_t i = 1; i < maps.size(); ++i)
            EXPECT_EQ(maps[i].width, 1024) << i;
    }
    // Sized, but made only by the first shadow drawn into them: the plan draws none.
    for (const engine3D::ShadowMap& map : maps)
        EXPECT_FALSE(map.made());
}

TEST_F(ApplicationStartupGLTest, NoShadowMapsWithShadowsOff)
{
    start(0, false);
    ASSERT_TRUE(app->isInitialized());
    // With the shadow bit off no map is added, though maps from before may still be there; the
    // shadow count is 0 all the same.
    EXPECT_EQ(LightEngine::instance().getShadowMaps().size(), mapsBefore);
    EXPECT_EQ(LightEngine::instance().getShadowCount(), 0);
}

TEST_F(ApplicationStartupGLTest, StartUpBuildsTheViewAndTeardownUndoesIt)
{
    start(0, true);
    engine3D::Viewport* viewport = app->getMainViewport();
    ASSERT_NE(viewport, nullptr);
    EXPECT_EQ(target->getViewport(0), viewport);
    EXPECT_TRUE(viewport->isAutoResize());
    EXPECT_EQ(viewport->getWidth(), 64);
    // There are two blooms, one for each pass index. Both are in the viewport's list from the
    // start but switched off.
    for (int pass = 0; pass < 2; ++pass) {
        engine3D::BloomPostEffect* bloom = app->getBloomEffect(pass);
        ASSERT_NE(bloom, nullptr);
        EXPECT_FALSE(bloom->enabled);
        const auto& effects = viewport->getPostEffects();
        EXPECT_NE(std::find(effects.begin(), effects.end(), bloom), effects.end());
    }
    EXPECT_EQ(listener.only("initialized").size(), 1u);
    // The GUI manager's effects come last (after the blooms and the day time's effects), off
    // until the interface asks.
    core::GUIManager* gui = app->getGUIManager();
    ASSERT_NE(gui, nullptr);
    ASSERT_NE(gui->getInteractionComponent(), nullptr);
    const auto& effects = viewport->getPostEffects();
    // Two blooms and the two effects of the GUI manager make at least four. The check also guards
    // the indices last and last - 1 below.
    ASSERT_GE(effects.size(), 4u);
    const std::size_t last = effects.size() - 1;
    EXPECT_EQ(effects[last - 1], gui->getBlurEffect());
    EXPECT_EQ(effects[last], gui->getColorEffect());
    EXPECT_FALSE(effects[last - 1]->enabled || effects[last]->enabled);

    // A second start-up changes nothing.
    const std::size_t maps = LightEngine::instance().getShadowMaps().size();
    // Both calls must do nothing on a started application: same viewport, still one in the target,
    // no more shadow maps and no second "initialized".
    app->createManagers();
    app->initialize();
    EXPECT_EQ(app->getMainViewport(), viewport);
    EXPECT_EQ(target->getViewports().size(), 1u);
    EXPECT_EQ(LightEngine::instance().getShadowMaps().size(), maps);
    EXPECT_EQ(listener.only("initialized").size(), 1u);

    // The clear colour follows the mode from now on.
    app->setEditionModeState(core::EditionModeStatePrint3D);
    EXPECT_FLOAT_EQ(viewport->getClearColor()[0], 0.96f);

    // The application's own camera draws the view.
    ASSERT_NE(app->getCameraManager(), nullptr);
    EXPECT_EQ(core::CameraManager::instance(), app->getCameraManager());
    EXPECT_EQ(viewport->getCamera(), app->getCameraManager()->getCamera());
    app->update(0.016f);
    app->render();
    // The count is 1 after this render, so start-up itself rendered no frame through the
    // application.
    EXPECT_EQ(app->getRenderCount(), 1u);
    // The entities tell the scene of themselves through the context it was made in.
    const core::Services& services = app->getContext().getServices();
    // The services are held by reference, so the same variable shows their state again after
    // terminate.
    EXPECT_EQ(services.sceneRegistry, static_cast<core::SceneRegistry*>(app->getSceneManager()));
    EXPECT_EQ(services.sites, app->getSceneManager()->getArchitectureSiteManager());

    app->terminate();
    // Nothing is handed on once the managers have gone (a struct of pointers: all null).
    const core::Services none;
    // Comparing bytes works because the struct holds only pointers, with no padding to differ. The
    // reference is still good here, since the application object lives until the reset at the end.
    EXPECT_EQ(std::memcmp(&services, &none, sizeof none), 0);
    // This application was initialised, so terminate writes the settings file.
    EXPECT_TRUE(platform::FileHelper::exists(platformObject->getBackupPath() + "/settings.proto"));
    EXPECT_FALSE(app->isInitialized());
    EXPECT_EQ(app->getMainViewport(), nullptr);
    // The target belongs to the fixture and stays; only the viewport the application had put in it
    // is gone.
    EXPECT_EQ(target->getViewport(0), nullptr);
    EXPECT_EQ(app->getBloomEffect(0), nullptr);
    EXPECT_EQ(app->getRenderEngine(), nullptr);
    EXPECT_EQ(app->getCameraManager(), nullptr);
    EXPECT_EQ(core::CameraManager::instance(), nullptr);
    EXPECT_EQ(app->getGUIManager(), nullptr);
    EXPECT_EQ(core::GUIManager::instance(), nullptr);
    EXPECT_EQ(listener.only("terminating").size(), 1u);
    app.reset();
}

TEST_F(ApplicationStartupGLTest, TheApplicationsCameraMovesEachFrameAndSettlesTheModeTransition)
{
    start(0, false);
    core::CameraManager* camera = app->getCameraManager();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(app->getSettings()->getHost(), app.get());
    FakeCameraClock clock;
    // The camera now points to a local of the test. The terminate at the end destroys the camera
    // manager before the clock goes out of scope.
    camera->setClock(&clock);
    app->update(0.0f);
    EXPECT_EQ(camera->getCameraState(), core::CameraState2D);

    app->switchTo3DMode();
    ASSERT_EQ(app->getEditionModeState(), core::EditionModeStateTransition2DTo3D);
    // Each turn moves the clock by 20 and the update by 0.02, so both advance together. The limit
    // of 300 frames, 6 seconds of update time, turns a transition that never settles into a failed
    // check instead of an endless loop.
    for (int frame = 0; frame < 300 && app->getEditionModeState() != core::EditionModeStateEditionMode3D; ++frame) {
        clock.advance(20);
        app->update(0.02f);
        app->render();
    }
    EXPECT_EQ(app->getEditionModeState(), core::EditionModeStateEditionMode3D);
    EXPECT_EQ(camera->getCameraState(), core::CameraState3D);
    EXPECT_EQ(app->getMainViewport()->getCamera(), camera->getCamera());

    // A dimension editor is placed where the camera shows its point: the orbit looks at eye
    // height, so a point on its line of sight is at the middle of the target and the floor's
    // origin below it, inside the target (the perspective divides), in logical pixels.
    struct CotationListener : core::ApplicationListener {
        void onShowCotation(core::CotationEntity*, const math::Vector2<float>& p, bool, float, float) override
        {
            point = p;
        }
        // Starts at a value off the target, so that a callback that never came is not mistaken for
        // the point (0, 0).
        math::Vector2<float> point{-1, -1};
    } cotation;
    app->addListener(&cotation);
    // A null entity would give (0, 0) at once, so an address that is not null is needed. There is
    // no entity behind it: the pointer may be passed on but never read through.
    static char entityStandIn;
    auto* standIn = reinterpret_cast<core::CotationEntity*>(&entityStandIn);
    const float ratio = float(platformObject->devicePixelRatio());
    engine3D::Camera* eye = camera->getCamera();
    // A point on the line of sight projects to the middle at any distance. The result is divided
    // by the device ratio: at a ratio of 2, the middle (32, 24) is reported as (16, 12).
    app->showCotation(standIn, eye->getPosition() + eye->getDirection() * 10.0f, false, 1, 0);
    EXPECT_NEAR(cotation.point.x, 32.0f / ratio, 0.5f);
    EXPECT_NEAR(cotation.point.y, 24.0f / ratio, 0.5f);
    app->showCotation(standIn, {0, 0, 0}, false, 1, 0);
    EXPECT_NEAR(cotation.point.x, 32.0f / ratio, 0.5f);
    // y grows downwards: the floor's origin must lie more than one pixel below the middle and
    // still above the lower edge.
    EXPECT_GT(cotation.point.y, 24.0f / ratio + 1.0f);
    EXPECT_LT(cotation.point.y, 48.0f / ratio);
    // Behind the eye there is no place on screen.
    app->showCotation(standIn, eye->getPosition() - eye->getDirection() * 10.0f, false, 1, 0);
    EXPECT_EQ(cotation.point, math::Vector2<float>(0, 0));
    // The listener is a local and the application outlives it, so it must be removed before the
    // body ends.
    app->removeListener(&cotation);

    // The scene manager's camera is the one the application follows; no second one is made.
    EXPECT_EQ(camera, app->getSceneManager()->getCameraManager());
    EXPECT_EQ(core::CameraManager::instance(), camera);
    app->terminate();
}

TEST_F(ApplicationStartupGLTest, TheSunAndSkyLightThe3DViewAndThePlanGetsItsFixedLightBack)
{
    start(0, true);
    core::SceneManager* scenes = app->getSceneManager();
    ASSERT_NE(scenes, nullptr);
    core::DayTimeManager* dayTime = scenes->getDayTimeManager();
    ASSERT_NE(dayTime, nullptr) << "a GL context exists, so the sky and the effects are built";
    EXPECT_EQ(core::DayTimeManager::instance(), dayTime);
    ASSERT_NE(scenes->getLightManager(), nullptr);
    EXPECT_EQ(core::LightManager::instance(), scenes->getLightManager());
    engine3D::Scene* scene = scenes->getScene();
    engine3D::SkyDome* sky = dayTime->getSkyDome();
    EXPECT_EQ(sky->getSceneFromNode(), scene) << "the sky hangs in the editor's scene";
    EXPECT_EQ(scenes->getSunLight()->getSceneFromNode(), scene);
    // A reference to the engine's own list, not a copy: listed() sees the lights as they are at
    // the time of each call.
    const auto& lights = LightEngine::instance().getShadowLights();
    auto listed = [&](engine3D::Light* l) { return std::find(lights.begin(), lights.end(), l) != lights.end(); };

    FakeCameraClock clock;
    app->getCameraManager()->setClock(&clock);
    auto settle = [&](core::EEditionModeState mode) {
        // The same bounded loop serves both directions. If the mode does not settle, the ASSERT
        // below records the failure and leaves only the lambda.
        for (int frame = 0; frame < 300 && app->getEditionModeState() != mode; ++frame) {
            clock.advance(20);
            app->update(0.02f);
            app->render();
        }
        ASSERT_EQ(app->getEditionModeState(), mode);
        // The scene relights at the start of the frame after the one that settled the mode.
        app->update(0.02f);
    };
    app->getSettings()->setGraphicalQuality(1);
    // One frame in the plan comes first, to have a state to compare with: impostor lighting on,
    // sky hidden.
    app->update(0.0f);
    app->render();
    EXPECT_TRUE(scene->isImpostorActive());
    EXPECT_FALSE(sky->isVisible());
    // Kept as a copy, because the scene's ambient colour changes later and the 3D value is
    // compared with this one.
    const math::Vector3<float> plan = scene->getAmbientColor();
    // Takes a snapshot with one flag for each map, in the engine's order, so that a whole frame
    // can be compared at once.
    auto made = [] {
        std::vector<bool> out;
        for (const engine3D::ShadowMap& map : LightEngine::instance().getShadowMaps())
            out.push_back(map.made());
        return out;
    };
    const std::vector<bool> none(LightEngine::instance().getShadowMaps().size(), false);
    EXPECT_EQ(made(), none) << "the plan draws no shadow";

    app->switchTo3DMode();
    settle(core::EditionModeStateEditionMode3D);
    app->render();
    // In 3D only a map given to a light is made (the house-look tests see its shadow drawn).
    for (const engine3D::ShadowMap& map : LightEngine::instance().getShadowMaps())
        EXPECT_TRUE(!map.made() || map.owner);
    EXPECT_FALSE(scene->isImpostorActive());
    EXPECT_TRUE(sky->isVisible());
    // In 3D the real sun is among the shadow lights and the impostor sun is not.
    EXPECT_TRUE(listed(scenes->getSunLight()));
    EXPECT_FALSE(listed(scene->getImpostorSunLight()));
    EXPECT_TRUE(dayTime->isLensFlareEnabled()) << "lens flare follows the 3D mode at any quality";
    EXPECT_NE(scene->getAmbientColor(), plan) << "the simulation's ambient lights the 3D view";

    app->switchTo2DMode();
    settle(core::EditionModeStateEditionMode2D);
    EXPECT_TRUE(scene->isImpostorActive());
    EXPECT_FALSE(sky->isVisible());
    EXPECT_FALSE(listed(scene->getImpostorSunLight()));
    EXPECT_FALSE(dayTime->isLensFlareEnabled());
    // This test started with shadows on, so the bit was cleared by the way back to the plan and
    // not by start().
    EXPECT_FALSE(app->getRenderEngine()->flags() & engine3D::RenderEngine::FLAG_SHADOWS) << "no shadows in the plan";
    const math::Vector3<float>& ambient = scene->getAmbientColor();
    // The plan's ambient light is a fixed colour, so it is compared with exact numbers and not
    // with the earlier copy.
    EXPECT_FLOAT_EQ(ambient.x, 0.768235f);
    EXPECT_FLOAT_EQ(ambient.y, 0.805882f);
    EXPECT_FLOAT_EQ(ambient.z, 0.840392f);

    // With shadows off the frame leaves the slots as they were.
    auto& maps = LightEngine::instance().getShadowMaps();
    ASSERT_FALSE(maps.empty());
    engine3D::Light* sun = scenes->getSunLight();
    // Puts a mark in the first slot: a frame that shared out the maps again could change it, and
    // the check after the render shows that it did not.
    maps[0].owner = sun;
    app->render();
    EXPECT_EQ(maps[0].owner, sun);
    // The light engine is shared between tests while the sun belongs to this scene, so the mark is
    // taken back before terminate.
    maps[0].owner = nullptr;
    app->terminate();
}

} // namespace
