/*
 * Drives a camera manager through its setters, its saved record, its viewport callbacks and its
 * listeners, and compares what it hands back with numbers worked out beforehand. Each test builds
 * an editor first and then a manager on that editor's context, so it starts from the manager's own
 * defaults. Limits, wraps and refused inputs are largely checked from tables; where one manager
 * serves a whole table, the rows run in order and a later row may rest on the value an earlier one
 * left. Listeners are registered as plain pointers, so they have to leave the manager before they
 * go out of scope.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Core/Presentation/CameraManager.h"
#include "Core/core.pb.h"
#include "Engine3D/Scene/Camera.h"
#include "Engine3D/Scene/SceneNode.h"
#include "support/EditorFixture.h"

using core::CameraManager;

namespace {

// Tolerance for values that went through trigonometry, a unit conversion or a wrap by a full turn,
// where the last bits of a float may differ.
constexpr float kTol = 1e-5f;

// Keeps what the callbacks delivered, so that a test can count the calls as well as look at the
// values. With removeOnMove set it also unregisters itself from inside onCameraMoved, which
// changes the listener list in the middle of a broadcast.
struct RecordingListener : core::CameraManagerListener {
    std::vector<float> zooms;
    int moves = 0;
    std::vector<bool> transiting;
    std::vector<core::PerspectiveCameraState> states;
    // Null makes this an ordinary recorder; otherwise it is the manager to leave at the first
    // move. Not owned.
    CameraManager* removeOnMove = nullptr;

    void onOrthoZoomChanged(float v) override { zooms.push_back(v); }
    void onCameraMoved(const math::Transform3<float>&) override
    {
        // Counted before leaving, so the call that triggers the removal is part of the total.
        ++moves;
        if (removeOnMove)
            removeOnMove->removeListener(this);
    }
    void onTransitingChanged(CameraManager*, bool t) override { transiting.push_back(t); }
    void onPerspectiveCameraStateChanged(CameraManager*, core::PerspectiveCameraState s) override
    {
        states.push_back(s);
    }
};

} // namespace

// The inner block ends the manager's life before the last check, because instance() has to be null
// again once the destructor has run.
TEST(CameraManagerTest, ConstructionSetsTheInstanceMaskAndStartViews)
{
    dmvtest::Editor editor;
    {
        CameraManager manager(editor.context);
        EXPECT_EQ(CameraManager::instance(), &manager);
        ASSERT_NE(manager.getCamera(), nullptr);
        EXPECT_EQ(manager.getCamera()->renderMask, 0x45F03u);
        EXPECT_EQ(manager.getCamera()->getSceneNode(), manager.getCameraNode());
        EXPECT_EQ(manager.getCameraState(), core::CameraState2D);
        EXPECT_EQ(manager.getPerspectiveCameraState(), core::OrbitalCamera);
        EXPECT_FLOAT_EQ(manager.getOrthoZoom(), 5.0f);
        EXPECT_NEAR(manager.getPerspectiveProjection().getFieldOfView(), 60.000004f * 0.017453292f, kTol);
        EXPECT_FLOAT_EQ(manager.getOrthoProjection().getNear(), 0.4f);
        EXPECT_FLOAT_EQ(manager.getOrthoProjection().getFar(), 200.0f);
        // The plan looks straight down with +x up the screen.
        const math::Transform3<float>& plan = manager.getPlanTransform();
        EXPECT_EQ(plan.position, math::Vector3<float>(0, 100, 0));
        // A camera looks along its own -z and has +y as its up direction. Turning both axes by the
        // plan's orientation gives them in world space: look comes out near (0, -1, 0) and up near
        // (1, 0, 0).
        const math::Vector3<float> look = math::Quaternion<float>::rotatePoint(plan.orientation, {0, 0, -1});
        const math::Vector3<float> up = math::Quaternion<float>::rotatePoint(plan.orientation, {0, 1, 0});
        EXPECT_NEAR(look.y, -1.0f, kTol);
        EXPECT_NEAR(up.x, 1.0f, kTol);
        EXPECT_EQ(manager.getStateTransform(core::FPSCamera).position, math::Vector3<float>(-10, 0, 10));
        EXPECT_EQ(manager.getStateTransform(core::OrbitalCamera).position, math::Vector3<float>(-10, 10, 10));
    }
    EXPECT_EQ(CameraManager::instance(), nullptr);
}

// A change is judged on the clamped value, not on the one given. Non-finite input is refused
// rather than clamped: infinity leaves 20 in place and does not become 100.
TEST(CameraManagerTest, OrthoZoomIsClampedAndNotifiesOncePerChange)
{
    dmvtest::Editor editor;
    CameraManager manager(editor.context);
    RecordingListener listener;
    manager.addListener(&listener);
    // 1600 / 800 gives the aspect of 2 used by the height checks at the end. The first row expects
    // a single notification, so resizing must not announce a zoom of its own.
    manager.onViewportSizeChanged(1600, 800);

    struct Case {
        float given;
        float stored;
        std::size_t notifications;
    };
    // The rows run in order on one manager. 200 is cut to 100 and 1 is raised to 5, each
    // announced; the second 1 gives 5 again, which is no change, so the count stays at 2.
    const Case cases[] = {
        {200.0f, 100.0f, 1}, {1.0f, 5.0f, 2}, {1.0f, 5.0f, 2}, {20.0f, 20.0f, 3}, {20.0f, 20.0f, 3},
        {std::numeric_limits<float>::quiet_NaN(), 20.0f, 3}, {std::numeric_limits<float>::infinity(), 20.0f, 3},
    };
    for (const Case& c : cases) {
        manager.setOrthoZoom(c.given);
        EXPECT_FLOAT_EQ(manager.getOrthoZoom(), c.stored) << c.given;
        EXPECT_EQ(listener.zooms.size(), c.notifications) << c.given;
    }
    // The argument is 1 in all three notifications although the zoom became 100, 5 and 20, so a
    // listener that needs the zoom has to ask the manager for it.
    for (float v : listener.zooms)
        EXPECT_EQ(v, 1.0f);
    // The zoom is the visible width: height = zoom / aspect, and the 2D camera follows.
    EXPECT_FLOAT_EQ(manager.getOrthoViewHeight(), 10.0f);
    EXPECT_FLOAT_EQ(manager.getOrthoViewWidth(), 20.0f);
    EXPECT_FLOAT_EQ(manager.getOrthoViewExtent(), 20.0f);
    EXPECT_FLOAT_EQ(manager.getCamera()->getFrustum().getOrthoHeight(), 10.0f);
    // The listener is declared after the manager and is destroyed first; without this the manager
    // would be left holding a pointer to a dead object.
    manager.removeListener(&listener);
}

// Yaw wraps because a full turn more is the same direction: -7 + 6.2831853 = -0.7168147, and 7
// wraps to the same amount with the opposite sign. Pitch and distance stop at their limits
// instead.
TEST(CameraManagerTest, AnglesWrapAndPitchesAndDistancesClamp)
{
    dmvtest::Editor editor;
    CameraManager manager(editor.context);
    manager.setYaw(-7.0f);
    EXPECT_NEAR(manager.getYaw(), -0.7168145f, kTol);
    manager.setYaw(7.0f);
    EXPECT_NEAR(manager.getYaw(), 0.7168145f, kTol);
    manager.setPrint3DPreviewYaw(-7.0f);
    EXPECT_NEAR(manager.getPrint3DPreviewYaw(), -0.7168145f, kTol);

    struct Case {
        float given, orbit, preview, fps;
    };
    // The limit 1.5207964 is a quarter turn less 0.05, just short of straight up or down. The
    // orbit shares it downwards, but its upper limit is -0.5235988, or -30 degrees, so 3, 0 and
    // -0.4 all end there while the other two pitches keep 0 and -0.4.
    const Case pitches[] = {
        {0.0f, -0.5235988f, 0.0f, 0.0f}, // the orbit looks down 30 degrees at least
        {-3.0f, -1.5207964f, -1.5207964f, -1.5207964f},
        {3.0f, -0.5235988f, 1.5207964f, 1.5207964f},
        {-0.4f, -0.5235988f, -0.4f, -0.4f},
        {-1.0f, -1.0f, -1.0f, -1.0f},
    };
    for (const Case& c : pitches) {
        manager.setOrbitPitch(c.given);
        manager.setPrint3DPreviewPitch(c.given);
        manager.setFPSPitch(c.given);
        EXPECT_FLOAT_EQ(manager.getOrbitPitch(), c.orbit) << c.given;
        EXPECT_FLOAT_EQ(manager.getPrint3DPreviewPitch(), c.preview) << c.given;
        EXPECT_FLOAT_EQ(manager.getFPSPitch(), c.fps) << c.given;
    }
    // Comparisons with NaN are false, so a clamp cannot be relied on to catch it. The pitch left
    // by the last row, -1, has to survive.
    manager.setOrbitPitch(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(manager.getOrbitPitch(), -1.0f);

    manager.setOrbitDistance(1.0f);
    EXPECT_FLOAT_EQ(manager.getOrbitDistance(), 2.0f);
    manager.setOrbitDistance(30.0f);
    EXPECT_FLOAT_EQ(manager.getOrbitDistance(), 25.0f);
    // A maximum of 1 lies below the fixed minimum of 2 and leaves no valid range, so a distance of
    // 10 ends at 2. The maximum goes in first because the distance set next is cut to it.
    manager.setMaxPrint3DPreviewDistance(1.0f);
    manager.setPrint3DPreviewDistance(10.0f);
    EXPECT_FLOAT_EQ(manager.getPrint3DPreviewDistance(), 2.0f); // the lower limit wins
    manager.setMaxPrint3DPreviewDistance(40.0f);
    manager.setPrint3DPreviewDistance(50.0f);
    EXPECT_FLOAT_EQ(manager.getPrint3DPreviewDistance(), 40.0f);
}

TEST(CameraManagerTest, OrbitTargetIsHeldInsideTheSite)
{
    dmvtest::Editor editor;
    CameraManager manager(editor.context);
    // The site reaches 50 to each side here: x goes from 80 to 50 and z from -70 to -50, each axis
    // on its own.
    manager.setOrbitTarget({80.0f, 0.0f, -70.0f});
    EXPECT_EQ(manager.getOrbitTarget(), math::Vector3<float>(50, 0, -50));
    // One NaN component refuses the whole vector. x = 1 and z = 2 are finite, yet neither is
    // taken.
    manager.setOrbitTarget({1.0f, std::numeric_limits<float>::quiet_NaN(), 2.0f});
    EXPECT_EQ(manager.getOrbitTarget(), math::Vector3<float>(50, 0, -50));
}

TEST(CameraManagerTest, LoadTurnsUnstableStatesIntoOrbitAndResetsThePreview)
{
    dmvtest::Editor editor;
    struct Case {
        int stored;
        core::PerspectiveCameraState loaded;
    };
    // Of these stored numbers only 1 and 2 come back as themselves. 0, 3, the transit state 9 and
    // the negative -4 all load as the orbit, so a file cannot leave the camera halfway through a
    // move.
    const Case cases[] = {
        {0, core::OrbitalCamera}, {1, core::OrbitalCamera}, {2, core::FPSCamera},
        {3, core::OrbitalCamera}, {9, core::OrbitalCamera}, {-4, core::OrbitalCamera},
    };
    for (const Case& c : cases) {
        CameraManager manager(editor.context);
        // The preview is moved away from its starting values first; otherwise the checks below
        // could not tell a reset from values that were never touched.
        manager.setPrint3DPreviewYaw(1.0f);
        manager.setPrint3DPreviewPitch(1.0f);
        manager.setMaxPrint3DPreviewDistance(12.0f);
        proto::core::CameraManager message;
        message.set_perspective_camera_state(c.stored);
        // Loaded numbers pass the same limits as the setters: 300 is cut to 100, a yaw of 7 wraps
        // to 0.71681, an orbit pitch of 0 drops to -30 degrees, and a distance of 0.5 rises to 2.
        message.set_ortho_zoom(300.0f);
        message.set_perspective_yaw(7.0f);
        message.set_orbit_pitch(0.0f);
        message.set_orbit_distance(0.5f);
        message.set_fps_pitch(-2.0f);
        manager.loadFromProto(message);
        EXPECT_EQ(manager.getPerspectiveCameraState(), c.loaded) << c.stored;
        EXPECT_EQ(manager.getLastStablePerspectiveState(), int(c.loaded)) << c.stored;
        EXPECT_EQ(manager.getCameraState(), core::CameraState2D);
        EXPECT_FLOAT_EQ(manager.getOrthoZoom(), 100.0f);
        EXPECT_NEAR(manager.getYaw(), 0.7168145f, kTol);
        EXPECT_FLOAT_EQ(manager.getOrbitPitch(), -0.5235988f);
        EXPECT_FLOAT_EQ(manager.getOrbitDistance(), 2.0f);
        EXPECT_FLOAT_EQ(manager.getFPSPitch(), -1.5207964f);
        // The preview returns to -45 degrees of yaw and -30 degrees of pitch, although the record
        // carries neither.
        EXPECT_FLOAT_EQ(manager.getPrint3DPreviewYaw(), -0.7853982f);
        EXPECT_FLOAT_EQ(manager.getPrint3DPreviewPitch(), -0.5235988f);
        EXPECT_FLOAT_EQ(manager.getPrint3DPreviewDistance(), 12.0f); // the smaller maximum
        EXPECT_EQ(manager.getOrbitTarget(), math::Vector3<float>(0, 0, 0)); // no position stored
    }
}

TEST(CameraManagerTest, SaveLoadRoundTripIsEqualAndDamagedNumbersAreKept)
{
    dmvtest::Editor editor;
    CameraManager first(editor.context);
    // Each value lies inside its limits, so neither the setters nor the load alter it and the two
    // records can be compared byte for byte.
    first.setOrthoZoom(37.5f);
    first.setYaw(1.25f);
    first.setOrbitPitch(-0.9f);
    first.setOrbitDistance(12.0f);
    first.setFPSPitch(0.3f);
    first.setOrbitTarget({4.0f, 1.7f, -3.0f});
    first.setPerspectiveCameraState(core::FPSCamera);
    proto::core::CameraManager saved;
    first.saveToProto(&saved);
    EXPECT_FALSE(saved.has_deprecated_perspective_position());
    EXPECT_FALSE(saved.has_deprecated_perspective_initialized());
    // True only when every required field of the message has been written.
    ASSERT_TRUE(saved.IsInitialized());

    CameraManager second(editor.context);
    second.loadFromProto(saved);
    proto::core::CameraManager again;
    second.saveToProto(&again);
    EXPECT_EQ(saved.SerializeAsString(), again.SerializeAsString());
    EXPECT_EQ(second.getPerspectiveCameraState(), core::FPSCamera);

    // A print preview is saved as the orbit.
    second.setPerspectiveCameraState(core::Print3DPreview);
    // The message still holds the state from the earlier save, so saving has to overwrite it; 1 is
    // the orbit.
    second.saveToProto(&again);
    EXPECT_EQ(again.perspective_camera_state(), 1);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    proto::core::CameraManager damaged = saved;
    damaged.set_ortho_zoom(nan);
    damaged.set_perspective_yaw(std::numeric_limits<float>::infinity());
    damaged.set_orbit_pitch(nan);
    damaged.set_orbit_distance(nan);
    damaged.set_fps_pitch(nan);
    damaged.mutable_position()->set_x(nan);
    // The good record is loaded first to give each damaged field a known value to keep. The final
    // bytes match only if every NaN or infinity left the earlier number alone; a reset to a
    // default would show up as a difference.
    CameraManager third(editor.context);
    third.loadFromProto(saved);
    third.loadFromProto(damaged);
    third.saveToProto(&again);
    EXPECT_EQ(saved.SerializeAsString(), again.SerializeAsString());
}

TEST(CameraManagerTest, TransitingFollowsBothStates)
{
    dmvtest::Editor editor;
    CameraManager manager(editor.context);
    struct Case {
        core::CameraState camera;
        int perspective;
        bool transiting;
    };
    // In plain 3D the perspective state decides: 4, 7, 9 and 10 are moves, while 0 to 3 and 11 are
    // at rest. In the last three rows the camera state alone makes it transit, even with the orbit
    // at rest.
    const Case cases[] = {
        {core::CameraState2D, 1, false}, {core::CameraState3D, 0, false}, {core::CameraState3D, 1, false},
        {core::CameraState3D, 2, false}, {core::CameraState3D, 3, false}, {core::CameraState3D, 4, true},
        {core::CameraState3D, 7, true}, {core::CameraState3D, 10, true}, {core::CameraState3D, 11, false},
        {core::CameraState3D, 9, true}, {core::CameraStateRetarget2D, 1, true},
        {core::CameraState3DTo2D, 1, true}, {core::CameraState2DTo3D, 1, true},
    };
    for (const Case& c : cases) {
        manager.setCameraState(c.camera);
        manager.setPerspectiveCameraState(c.perspective);
        EXPECT_EQ(manager.isTransiting(), c.transiting) << c.camera << "/" << c.perspective;
    }
    manager.setPerspectiveCameraState(1);
    manager.setPerspectiveCameraState(12); // not a state: ignored
    EXPECT_EQ(manager.getPerspectiveCameraState(), core::OrbitalCamera);
}

TEST(CameraManagerTest, ViewportSizeKeepsBothProjectionsAtItsAspect)
{
    dmvtest::Editor editor;
    CameraManager manager(editor.context);
    RecordingListener listener;
    manager.addListener(&listener);
    // The zoom is set before the size, so the height of 20 / 2 = 10 can only be right if the
    // resize recomputes it.
    manager.setOrthoZoom(20.0f);
    manager.onViewportSizeChanged(1000, 500);
    EXPECT_FLOAT_EQ(manager.getPerspectiveProjection().aspectRatioValue(), 2.0f);
    EXPECT_FLOAT_EQ(manager.getOrthoViewHeight(), 10.0f);
    EXPECT_FLOAT_EQ(manager.getCamera()->getFrustum().getOrthoHeight(), 10.0f);
    // The listener was already registered when the zoom changed, so the single move counted here
    // belongs to the resize.
    EXPECT_EQ(listener.moves, 1);

    // A view without height changes nothing it cannot compute.
    manager.onViewportSizeChanged(1000, 0);
    EXPECT_FLOAT_EQ(manager.getOrthoViewHeight(), 10.0f);
    // The move is still announced for a height of zero, even though the projection stays as it
    // was.
    EXPECT_EQ(listener.moves, 2);
    // A null viewport camera must not replace the one the manager already has.
    manager.onViewportCameraChanged(nullptr);
    EXPECT_NE(manager.getCamera(), nullptr);
    manager.removeListener(&listener);
}

TEST(CameraManagerTest, AListenerLeavingDuringABroadcastIsSkippedThenErased)
{
    dmvtest::Editor editor;
    CameraManager manager(editor.context);
    RecordingListener leaving, staying;
    leaving.removeOnMove = &manager;
    // The leaving listener is registered ahead of the staying one. Were its entry erased while the
    // broadcast still walks the list, the entries behind it would shift and the staying one could
    // miss the first move.
    manager.addListener(&leaving);
    manager.addListener(&staying);
    manager.setCameraTransform(math::Transform3<float>({1, 2, 3}, {1, 0, 0, 0}, {1, 1, 1}));
    manager.setCameraTransform(math::Transform3<float>({4, 5, 6}, {1, 0, 0, 0}, {1, 1, 1}));
    EXPECT_EQ(leaving.moves, 1);
    EXPECT_EQ(staying.moves, 2);
    // The same transform again moves nothing.
    manager.setCameraTransform(math::Transform3<float>({4, 5, 6}, {1, 0, 0, 0}, {1, 1, 1}));
    EXPECT_EQ(staying.moves, 2);
    manager.removeListener(&staying);
}

TEST(CameraManagerTest, ScreenScaleFollowsTheZoom)
{
    dmvtest::Editor editor;
    CameraManager manager(editor.context);
    manager.onViewportSizeChanged(1000, 500);
    manager.setOrthoZoom(10.0f);
    // 10 m across 1000 px: one pixel covers 1 cm.
    EXPECT_NEAR(manager.projectLength(0.0f).x, 0.01f, 1e-5f);
    // At scale 1 the factor is the zoom over the width in pixels: 10 / 1000 = 0.01, and 20 / 1000
    // = 0.02 below. A smaller last argument, 0.98, makes the factor larger.
    EXPECT_NEAR(manager.computeScreenScaleFactor({0, 0, 0}, 1.0f), 0.01f, 1e-5f);
    manager.setOrthoZoom(20.0f);
    EXPECT_NEAR(manager.computeScreenScaleFactor({0, 0, 0}, 1.0f), 0.02f, 1e-5f);
    EXPECT_GT(manager.computeScreenScaleFactor({0, 0, 0}, 0.98f), 0.02f);
}

TEST(CameraManagerTest, FieldOfViewFollowsTheSettings)
{
    dmvtest::Editor editor;
    core::Settings settings;
    // The settings go into the context before the manager is built, since its constructor takes
    // the field of view from there. They live outside the inner block so that they outlast the
    // manager and can still change after it has gone.
    editor.context.services().settings = &settings;
    settings.setFov(72.0f);
    constexpr float kRad = 0.017453292f;
    {
        CameraManager manager(editor.context);
        EXPECT_NEAR(manager.getPerspectiveProjection().getFieldOfView(), 72.0f * kRad, kTol);
        settings.setFov(50.0f);
        EXPECT_NEAR(manager.getPerspectiveProjection().getFieldOfView(), 50.0f * kRad, kTol);
        // The 2D camera keeps its own projection until it goes 3D.
        EXPECT_NE(manager.getCamera()->getFrustum().getProjectionType(), engine3D::Perspective);
        // From here on a change has to reach the live camera as well as the stored perspective
        // projection.
        manager.setCameraState(core::CameraState3D);
        settings.setFov(40.0f);
        EXPECT_NEAR(manager.getCamera()->getFieldOfView(), 40.0f * kRad, kTol);
        // NaN falls back to the default angle; it does not keep the 40 degrees set just before.
        settings.setFov(std::numeric_limits<float>::quiet_NaN());
        EXPECT_NEAR(manager.getCamera()->getFieldOfView(), core::Settings::kDefaultFov * kRad, kTol);
    }
    // The manager left the settings' listeners when it went.
    settings.setFov(30.0f);
}

// A camera never placed frames the house: every corner of its box lands in the place kept for
// it (clear of the edges, under the view's top band), the view looks down no less than the
// orbit allows, and the first first-person visit starts at the indoor point given, once.
TEST(CameraManagerTest, FramingShowsTheWholeBoxWithinTheOrbitsLimits)
{
    dmvtest::Editor editor;
    // A box that does not fit needs more distance than the orbit allows. For it only the pitch
    // limit, the distance and the first-person start are checked, not where its corners land.
    struct Case {
        math::AABB3<float> box;
        bool fits;
    };
    const Case cases[] = {
        {{{-0.3f, 0.0f, -0.1f}, {4.3f, 2.5f, 8.8f}}, true},   // the default house
        {{{0.0f, -0.2f, 0.0f}, {7.0f, 2.5f, 12.0f}}, true},   // a grid of six rooms
        {{{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}}, true},      // a lone cube
        {{{0.0f, 0.0f, 0.0f}, {60.0f, 2.5f, 60.0f}}, false},   // beyond the orbit's reach
    };
    for (const Case& c : cases) {
        CameraManager manager(editor.context);
        manager.onViewportSizeChanged(1024, 600);
        const math::Vector3<float> indoor(2.0f, 0.0f, 3.0f);
        manager.frame(c.box, indoor);
        const math::Transform3<float>& orbit = manager.getStateTransform(core::OrbitalCamera);
        // Within the orbit's limit: looking down 30 degrees at least.
        const math::Vector3<float> ahead = math::Quaternion<float>::rotatePoint(orbit.orientation, {0.0f, 0.0f, -1.0f});
        // -0.5 is the sine of -30 degrees, the height component of a unit vector at the orbit's
        // upper pitch limit.
        EXPECT_LE(ahead.y, -0.5f + 1e-5f);
        // The inverse orientation turns offsets from the camera into its own space, where what
        // lies ahead has a negative z.
        const math::Quaternion<float> back = math::Quaternion<float>::inverse(orbit.orientation);
        const float t = std::tan(manager.getPerspectiveProjection().getFieldOfView() / 2.0f);
        const float aspect = 1024.0f / 600.0f;
        // The bounds start outside the expected range, so the first corner replaces them.
        float lowX = 9, highX = -9, lowY = 9, highY = -9;
        for (int i = 0; i < 8; ++i) {
            // The three bits of i choose the minimum or maximum per axis: i = 5, binary 101, takes
            // maximum x, minimum y and maximum z.
            const math::Vector3<float> corner((i & 1) ? c.box.maximum.x : c.box.minimum.x,
                                              (i & 2) ? c.box.maximum.y : c.box.minimum.y,
                                              (i & 4) ? c.box.maximum.z : c.box.minimum.z);
            const math::Vector3<float> p = math::Quaternion<float>::rotatePoint(back, corner - orbit.position);
            if (!c.fits)
                continue;
            ASSERT_LT(p.z, -0.4f) << "a corner behind the camera";
            // Dividing by the depth and the half-angle tangent puts the edges of the view at -1
            // and 1. At 60 degrees t is about 0.577, so a corner 10 ahead and 5 to the right lands
            // at 5 / (10 x 1.7067 x 0.577), about 0.51.
            lowX = std::min(lowX, p.x / (-p.z * aspect * t));
            highX = std::max(highX, p.x / (-p.z * aspect * t));
            lowY = std::min(lowY, p.y / (-p.z * t));
            highY = std::max(highY, p.y / (-p.z * t));
        }
        // The place kept for the box is 1.5 wide and 1.23 high. It is centred across but not
        // vertically, so only x is checked for symmetry, and filling either direction is enough
        // because the box's shape decides which one runs out first.
        if (c.fits) {
            EXPECT_GE(lowX, -0.75f);
            EXPECT_LE(highX, 0.75f);
            EXPECT_NEAR(lowX + highX, 0.0f, 0.05f) << "off the middle across";
            EXPECT_GE(lowY, -0.75f);
            EXPECT_LE(highY, 0.48f) << "into the view's top band";
            // It fills its place rather than sitting small in it, unless the orbit can come no
            // nearer.
            if (manager.getOrbitDistance() > CameraManager::kMinDistance)
                EXPECT_TRUE(highX - lowX > 1.3f || highY - lowY > 1.1f) << highX - lowX << " x " << highY - lowY;
        } else {
            EXPECT_FLOAT_EQ(manager.getOrbitDistance(), CameraManager::kMaxOrbitDistance);
        }

        // The start arrives through the orbit target, of which x and z are checked. The second
        // call comes after the target has moved to 5, so taking the start again would pull it back
        // to the indoor point.
        manager.takeFirstPersonStart();
        EXPECT_FLOAT_EQ(manager.getOrbitTarget().x, indoor.x);
        EXPECT_FLOAT_EQ(manager.getOrbitTarget().z, indoor.z);
        manager.setOrbitTarget({5.0f, 1.7f, 5.0f});
        manager.takeFirstPersonStart();
        EXPECT_FLOAT_EQ(manager.getOrbitTarget().x, 5.0f) << "the start is taken once";
    }
    // An empty box leaves the camera as it was.
    CameraManager manager(editor.context);
    const float distance = manager.getOrbitDistance();
    manager.frame(math::AABB3<float>(), {0, 0, 0});
    EXPECT_FLOAT_EQ(manager.getOrbitDistance(), distance);
}
