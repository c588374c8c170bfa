/*
 * Checks how the application moves between the plan, the 3D view and the print preview, and what
 * follows from a change: broadcasts, clear colour, visitor mode and the choice of camera. A switch
 * request moves the state to a transition and not straight to the destination; the tests set the
 * final states directly. The compass tests cover the signed angle between two orientations,
 * including the rounding and degenerate cases, and the degrees told to listeners. Tests that lend
 * the application a local camera or screen take it back before that object goes out of scope.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Core/Application/ApplicationFixture.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Print/PrintOrderScreen.h"
#include "support/TestSupport.h"

namespace {

using dmvtest::ApplicationTest;
using Strings = std::vector<std::string>;

class EditionModeTest : public ApplicationTest {
protected:
    EditionModeTest() { app->addListener(&listener); }
    dmvtest::ApplicationRecorder listener;
};

// Each row sets a state, makes one call and names the state expected right after it. Asking for
// the plan during the way out of the preview changes to the ordinary 3D to 2D transition, and
// asking again during that one keeps it.
TEST_F(EditionModeTest, SwitchesFollowTheTransitionTable)
{
    struct Case {
        core::EEditionModeState from;
        // A pointer to member function lets the three switch calls and the print button share one
        // table.
        void (core::Application::*call)();
        core::EEditionModeState to;
    };
    using A = core::Application;
    const Case cases[] = {
        {core::EditionModeStateEditionMode2D, &A::switchTo3DMode, core::EditionModeStateTransition2DTo3D},
        {core::EditionModeStatePrint3D, &A::switchTo3DMode, core::EditionModeStateTransition2DTo3D},
        {core::EditionModeStateEditionMode3D, &A::switchTo2DMode, core::EditionModeStateTransition3DTo2D},
        {core::EditionModeStateTransition2DTo3D, &A::switchTo2DMode, core::EditionModeStateTransition3DTo2D},
        {core::EditionModeStatePrint3D, &A::switchTo2DMode, core::EditionModeStateTransitionPrint3DTo2D},
        {core::EditionModeStateTransitionPrint3DTo2D, &A::switchTo2DMode, core::EditionModeStateTransition3DTo2D},
        {core::EditionModeStateTransition3DTo2D, &A::switchTo2DMode, core::EditionModeStateTransition3DTo2D},
        {core::EditionModeStateEditionMode2D, &A::activateEditionModePrint3D,
         core::EditionModeStateTransition2DToPrint3D},
        {core::EditionModeStateEditionMode3D, &A::activateEditionModePrint3D,
         core::EditionModeStateTransition3DToPrint3D},
        {core::EditionModeStateEditionMode2D, &A::switchEditionMode, core::EditionModeStateTransition2DTo3D},
        {core::EditionModeStateEditionMode3D, &A::switchEditionMode, core::EditionModeStateTransition3DTo2D},
        {core::EditionModeStatePrint3D, &A::switchEditionMode, core::EditionModeStateTransitionPrint3DTo2D},
    };
    // A content server the preview would fetch from, read when the preview is first entered.
    ASSERT_TRUE(dmvtest::writeContentServer(platformObject->getInternalStoragePath(), "http://127.0.0.1:9"));
    for (const Case& c : cases) {
        // Set directly, so a row doesn't depend on where the one before it ended.
        app->setEditionModeState(c.from);
        (app.get()->*c.call)();
        EXPECT_EQ(app->getEditionModeState(), c.to) << "from " << c.from;
    }
}

// What the order screen is told of the preview's notices.
class NoticeRecorder : public core::PrintOrderScreen {
public:
    void setWelcome(bool welcome) override { this->welcome = welcome; }
    void setNoInternetConnection(bool offline) override { this->offline = offline; }
    // Both members start at the opposite of what the test expects, so a notice that never arrives
    // is noticed on the first pass.
    bool welcome = true;
    bool offline = false;
};

// Without a content server the print button leaves the view and its camera as they are: the
// order screen shows why, over the plan or the 3D view the user was in.
TEST_F(EditionModeTest, WithoutAContentServerThePrintButtonLeavesTheViewAlone)
{
    core::CameraManager camera{app->getContext()};
    app->setCameraManager(&camera);
    NoticeRecorder screen;
    app->setPrintOrderScreen(&screen);
    ASSERT_TRUE(dmvtest::writeContentServer(platformObject->getInternalStoragePath(), ""));
    for (core::EEditionModeState from : {core::EditionModeStateEditionMode2D, core::EditionModeStateEditionMode3D}) {
        app->setEditionModeState(from);
        camera.setOrbitTarget({3.0f, 100.0f, -2.0f});
        // Read back from the camera, so the later comparison is with what it really stored and not
        // with what was asked for.
        const math::Vector3<float> target = camera.getOrbitTarget();
        const int perspective = camera.getPerspectiveCameraState();
        screen.offline = false;
        // Drops the notice of the state just set; what remains afterwards can only come from the
        // print button.
        listener.take();
        app->activateEditionModePrint3D();
        EXPECT_EQ(app->getEditionModeState(), from);
        EXPECT_TRUE(listener.only("mode").empty()) << from;
        EXPECT_EQ(camera.getOrbitTarget(), target) << from;
        EXPECT_EQ(camera.getPerspectiveCameraState(), perspective) << from;
        EXPECT_TRUE(screen.offline) << from;
        EXPECT_FALSE(screen.welcome) << from;
    }
    // The screen and the camera are locals while the application belongs to the fixture, so its
    // pointers are cleared before they die.
    app->setPrintOrderScreen(nullptr);
    app->setCameraManager(nullptr);
}

TEST_F(EditionModeTest, LeavingThePrintPreviewFor3DTakesTheOrbitalCamera)
{
    core::CameraManager camera{app->getContext()};
    app->setCameraManager(&camera);
    app->setEditionModeState(core::EditionModeStatePrint3D);
    camera.setPerspectiveCameraState(core::Print3DPreview);
    ASSERT_EQ(camera.getPerspectiveCameraState(), core::Print3DPreview);
    // The preview's camera makes no sense outside the preview, so the switch replaces it with the
    // orbital one at once, while the state is still the transition.
    app->switchTo3DMode();
    EXPECT_EQ(app->getEditionModeState(), core::EditionModeStateTransition2DTo3D);
    EXPECT_EQ(camera.getPerspectiveCameraState(), core::OrbitalCamera);
    // From 3D the preview is left alone.
    app->setEditionModeState(core::EditionModeStateEditionMode2D);
    // The first-person camera isn't the preview's, so the switch to 3D must keep it.
    camera.setPerspectiveCameraState(core::FPSCamera);
    app->switchTo3DMode();
    EXPECT_EQ(camera.getPerspectiveCameraState(), core::FPSCamera);
    app->setCameraManager(nullptr);
}

TEST_F(EditionModeTest, ASwitchDuringATransitionDoesNothing)
{
    // Walks the transitions as integers, so their enumerators have to stay next to each other,
    // with these two at the ends.
    for (int mode = core::EditionModeStateTransition2DTo3D; mode <= core::EditionModeStateTransitionPrint3DTo2D;
         ++mode) {
        app->setEditionModeState(static_cast<core::EEditionModeState>(mode));
        listener.take();
        // The toggle has no settled mode to turn around during a transition, so neither the state
        // nor the listeners hear of it. The explicit switchTo2DMode differs: it may redirect a
        // running transition.
        app->switchEditionMode();
        EXPECT_EQ(app->getEditionModeState(), mode);
        EXPECT_TRUE(listener.events.empty()) << mode;
    }
}

TEST_F(EditionModeTest, EveryWriteIsBroadcastAndARepeatIsNot)
{
    app->setEditionModeState(core::EditionModeStateTransition2DTo3D);
    app->setEditionModeState(core::EditionModeStateTransition2DTo3D);
    app->setEditionModeState(core::EditionModeStateEditionMode3D);
    // Three writes give two notices: 3 is the transition, whose second write is dropped, and 1 is
    // the 3D mode.
    EXPECT_EQ(listener.only("mode"), (Strings{"mode 3", "mode 1"}));
    app->switchTo3DMode(); // already there
    EXPECT_EQ(listener.only("mode").size(), 2u);
}

TEST_F(EditionModeTest, ClearColourFollowsTheMode)
{
    for (int mode = 0; mode <= 7; ++mode) {
        const float* c = core::Application::clearColorFor(static_cast<core::EEditionModeState>(mode));
        // Modes 2, 5 and 6 share the light background, with 0.96 in red; the others have 0 there.
        // Alpha is 1 for all eight.
        const bool print = mode == 2 || mode == 5 || mode == 6;
        EXPECT_FLOAT_EQ(c[0], print ? 0.96f : 0.0f) << mode;
        EXPECT_FLOAT_EQ(c[3], 1.0f);
    }
}

TEST_F(EditionModeTest, VisitorModeIsBroadcast)
{
    app->setVisitorMode(true);
    app->setVisitorMode(true);
    app->setVisitorMode(false);
    // Of three calls the second repeats the current value, so only entering and leaving are heard.
    EXPECT_EQ(listener.only("visitor").size(), 2u);
    EXPECT_FALSE(app->isInVisitorMode());
}

// A visit is a first-person walk in 3D with the editing tools put away: the plan ends it.
TEST_F(EditionModeTest, ThePlanEndsAVisit)
{
    core::CameraManager camera{app->getContext()};
    app->setCameraManager(&camera);
    // Starting the way to the plan, or entering the preview, keeps the visit and its first-person
    // camera. Only arriving in the 2D mode ends the visit and brings back the orbital camera.
    const struct {
        core::EEditionModeState to;
        bool visiting;
    } cases[] = {
        {core::EditionModeStateTransition3DTo2D, true},
        {core::EditionModeStatePrint3D, true},
        {core::EditionModeStateEditionMode2D, false},
    };
    for (const auto& c : cases) {
        // Each row starts again from a visit in 3D, since the row before may have ended it or
        // changed the camera.
        app->setEditionModeState(core::EditionModeStateEditionMode3D);
        app->setVisitorMode(true);
        camera.setPerspectiveCameraState(core::FPSCamera);
        app->setEditionModeState(c.to);
        EXPECT_EQ(app->isInVisitorMode(), c.visiting) << c.to;
        EXPECT_EQ(camera.getPerspectiveCameraState(), c.visiting ? core::FPSCamera : core::OrbitalCamera) << c.to;
    }
    app->setVisitorMode(false);
    app->setCameraManager(nullptr);
}

TEST_F(EditionModeTest, QualityLevelsBeyondOneAreNeverAvailable)
{
    EXPECT_TRUE(app->isGraphicalQualityAvailable(0));
    EXPECT_TRUE(app->isCELShadingAvailable(0));
    EXPECT_FALSE(app->isGraphicalQualityAvailable(2));
    EXPECT_FALSE(app->isCELShadingAvailable(2));
    // A negative level is refused as well, so the check has a lower bound as well as an upper one.
    EXPECT_FALSE(app->isGraphicalQualityAvailable(-1));
}

// Builds a turn about the vertical y axis, scalar part first. A quaternion holds half the angle:
// 0.5 radians gives about 0.969 and 0.247 for the two non-zero parts.
math::Quaternion<float> yaw(float radians)
{
    return {std::cos(radians / 2), 0, std::sin(radians / 2), 0};
}

TEST(CompassTest, SignedAngleBetweenPlanAndCamera)
{
    EXPECT_FLOAT_EQ(core::Application::compassAngle(yaw(0), yaw(0)), 0.0f);
    // A camera turned left about the up axis (positive yaw) reads a negative angle.
    EXPECT_NEAR(core::Application::compassAngle(yaw(0), yaw(0.5f)), -0.5f, 1e-5f);
    // Swapping plan and camera flips the sign, so the order of the arguments matters.
    EXPECT_NEAR(core::Application::compassAngle(yaw(0.5f), yaw(0)), 0.5f, 1e-5f);
    // At half a turn either sign describes the same direction, so only the size is compared, with
    // a wider tolerance.
    EXPECT_NEAR(std::fabs(core::Application::compassAngle(yaw(0), yaw(3.14159265f))), 3.14159265f, 1e-3f);
}

// The compass hears the angle in degrees, the value the application keeps for it.
TEST_F(EditionModeTest, TheCompassIsToldInDegrees)
{
    struct Compass : core::ApplicationListener {
        void onCompassCameraOrientationChanged(core::Application*, float degrees) override { heard.push_back(degrees); }
        std::vector<float> heard;
    } compass;
    app->addListener(&compass);
    core::ArchitectureSiteManager sites{nullptr, app->getContext()};
    // Lets the application follow the current site, whose plan the compass compares with the
    // camera.
    sites.addListener(app.get());
    sites.setCurrentArchitectureSite(sites.createArchitectureSite());
    core::CameraManager camera{app->getContext()};
    app->setCameraManager(&camera);
    camera.setYaw(0.3f);
    // Called by hand to stand for the camera's own notice after the turn.
    app->onCameraMoved();
    ASSERT_FALSE(compass.heard.empty());
    EXPECT_FLOAT_EQ(compass.heard.back(), app->getCompassCameraOrientation());
    // The yaw of 0.3 radians is about 17 degrees, well beyond the margin of 5, so a compass stuck
    // at 90 would fail.
    EXPECT_GT(std::fabs(compass.heard.back() - 90.0f), 5.0f) << "a turned camera reads away from 90";
    // The application outlives these locals, so the camera, the sites and the listener are each
    // detached before the scope ends.
    app->setCameraManager(nullptr);
    sites.removeAllArchitectureSites();
    app->removeListener(&compass);
}

TEST(CompassTest, RoundingNeverGivesNaN)
{
    // Equal directions whose unit dot product rounds just above 1.
    for (float a = 0.0f; a < 6.3f; a += 0.0137f) {
        const float angle = core::Application::compassAngle(yaw(a), yaw(a));
        EXPECT_FALSE(std::isnan(angle)) << a;
        EXPECT_NEAR(angle, 0.0f, 1e-3f);
        // Opposite directions test the other end of the range, where the dot product may round to
        // just below -1.
        const float opposite = core::Application::compassAngle(yaw(a), yaw(a + 3.14159265f));
        EXPECT_FALSE(std::isnan(opposite)) << a;
    }
    // A degenerate orientation (no horizontal direction) stays a number.
    const math::Quaternion<float> down{std::cos(0.785398f), std::sin(0.785398f), 0, 0};
    // A quarter turn about the x axis points the view straight up or down, so its horizontal part
    // has almost no length and normalising it could divide by zero.
    EXPECT_FALSE(std::isnan(core::Application::compassAngle(down, yaw(0.3f))));
}

} // namespace
