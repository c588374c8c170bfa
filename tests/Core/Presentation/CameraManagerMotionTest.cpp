#include <gtest/gtest.h>

#include <QtCore/qnamespace.h>

#include <cmath>

#include "Core/Presentation/CameraManagerTestRig.h"
#include "Engine3D/Scene/SceneNode.h"

using core::CameraManager;
using V3 = math::Vector3<float>;
using P = math::Vector2<int>;

using cameratest::PlanRig;
using cameratest::expectNear;

namespace {

// One pointer with the left button held, moved from the origin to `to`.
engine3D::GUIGestureState leftDragTo(const P& to)
{
    engine3D::GUIGestureState drag;
    drag.pointerCount = 1;
    drag.buttons = 1;
    drag.previous = {0, 0};
    drag.current = to;
    return drag;
}

} // namespace

TEST(CameraManagerMotionTest, PlanKeysPanWithTheZoom)
{
    struct Case {
        float zoom;
        int key;
        int secondKey;
        V3 moved;
    };
    const float d = 5.0f / std::sqrt(2.0f);
    const Case cases[] = {
        {20.0f, Qt::Key_Up, 0, {5.0f, 100.0f, 0.0f}},      // forwards is up the plan: +x
        {5.0f, Qt::Key_Up, 0, {1.25f, 100.0f, 0.0f}},
        {20.0f, Qt::Key_Right, 0, {0.0f, 100.0f, 5.0f}},   // sideways: +z
        {20.0f, Qt::Key_Down, 0, {-5.0f, 100.0f, 0.0f}},
        {20.0f, Qt::Key_Up, Qt::Key_Right, {d, 100.0f, d}}, // a diagonal is not faster
    };
    for (const Case& c : cases) {
        PlanRig rig(c.zoom);
        rig.manager.onKeyPress(c.key, 0);
        if (c.secondKey)
            rig.manager.onKeyPress(c.secondKey, 0);
        rig.run(1000);
        expectNear(rig.manager.getOrbitTarget(), c.moved, 1e-3f);
        // The camera looks down on the new target.
        expectNear(rig.manager.getCameraNode()->getTransform().position, {c.moved.x, 100.0f, c.moved.z}, 1e-3f);
        rig.manager.onKeyRelease(c.key, 0);
        rig.manager.onKeyRelease(c.secondKey, 0);
        rig.run(500);
        expectNear(rig.manager.getOrbitTarget(), c.moved, 1e-3f);
    }
}

TEST(CameraManagerMotionTest, DoubleTapInThePlanGlidesToThePoint)
{
    PlanRig rig;
    CameraManager& m = rig.manager;
    // 300 px right and 200 px up of the centre at 2 cm a pixel.
    m.moveToPoint({800, 200});
    EXPECT_EQ(m.getCameraState(), core::CameraStateRetarget2D);
    EXPECT_TRUE(m.isTransiting());
    // A second tap during the glide does nothing.
    m.moveToPoint({100, 100});
    rig.run(500);
    expectNear(m.getOrbitTarget(), {2.0f, 100.0f, 3.0f}, 1e-3f); // in-out cubic is half-way at half time
    rig.run(500);
    expectNear(m.getOrbitTarget(), {4.0f, 100.0f, 6.0f}, 1e-4f);
    EXPECT_EQ(m.getCameraState(), core::CameraState2D);
    expectNear(m.getCameraNode()->getTransform().position, {4.0f, 100.0f, 6.0f}, 1e-4f);
}

TEST(CameraManagerMotionTest, ADropAfterBorderScrollingRecentresWithAnOutCurve)
{
    PlanRig rig;
    CameraManager& m = rig.manager;
    m.setBorderZone(0, 50.0f);
    m.updateBorderScrolling({10, 400}, false, true);
    rig.run(1000);
    // Sideways -1 at zoom 20: 5 m a second along -z.
    expectNear(m.getOrbitTarget(), {0.0f, 100.0f, -5.0f}, 1e-3f);

    // Dropped at (10, 400): only the scrolled axis moves, to the ground under the pointer.
    m.stopBorderScrolling({10, 400}, true);
    EXPECT_EQ(m.getCameraState(), core::CameraStateRetarget2D);
    expectNear(m.getBorderScrollTotal(), {0, 0, 0}, 0.0f);
    rig.run(500);
    const float end = -5.0f + (10 - 500) * 0.02f;
    // Out-cubic at half time: 1 - 0.5^3 of the way.
    expectNear(m.getOrbitTarget(), {0.0f, 100.0f, -5.0f + 0.875f * (end + 5.0f)}, 1e-3f);
    rig.run(500);
    expectNear(m.getOrbitTarget(), {0.0f, 100.0f, end}, 1e-3f);
    EXPECT_EQ(m.getCameraState(), core::CameraState2D);

    // Without a drop, or without a pending step, nothing glides.
    m.updateBorderScrolling({10, 400}, false, true);
    m.stopBorderScrolling({10, 400}, false);
    EXPECT_EQ(m.getCameraState(), core::CameraState2D);
    m.stopBorderScrolling({10, 400}, true);
    EXPECT_EQ(m.getCameraState(), core::CameraState2D);
}

TEST(CameraManagerMotionTest, OrbitMovesFasterFarOut)
{
    struct Case {
        float distance;
        float speed;
    };
    for (const Case& c : {Case{20.0f, 11.5f}, Case{2.0f, 2.5f}}) {
        cameratest::OrbitRig rig;
        CameraManager& m = rig.manager;
        m.setOrbitDistance(c.distance);
        m.onKeyPress(Qt::Key_Up, 0);
        rig.run(1000);
        const V3 target = m.getOrbitTarget();
        EXPECT_NEAR(std::hypot(target.x, target.z), c.speed, 1e-3f) << c.distance;
        EXPECT_FLOAT_EQ(target.y, 1.7f);
        // Forwards is where the camera looks (yaw -45 degrees: towards +x, -z).
        EXPECT_GT(target.x, 0.0f);
        EXPECT_LT(target.z, 0.0f);
        // The eye orbits the target at the distance.
        const V3 eye = m.getCameraNode()->getTransform().position;
        EXPECT_NEAR((eye - V3(target.x, 1.7f, target.z)).length(), c.distance, 1e-3f);
    }
}

TEST(CameraManagerMotionTest, FirstPersonWalksAtEyeHeightWhateverThePitch)
{
    cameratest::OrbitRig rig;
    CameraManager& m = rig.manager;
    m.setPerspectiveCameraState(core::FPSCamera);
    m.setFPSPitch(-1.0f);
    m.onKeyPress(Qt::Key_W, 0);
    m.onKeyPress(Qt::Key_D, 0);
    rig.run(1000);
    const V3 p = m.getCameraNode()->getTransform().position;
    EXPECT_NEAR(std::hypot(p.x, p.z), 2.5f, 1e-3f);
    EXPECT_FLOAT_EQ(p.y, 1.7f);
}

TEST(CameraManagerMotionTest, RightStickTurnsAtTheLookSpeed)
{
    cameratest::OrbitRig rig;
    CameraManager& m = rig.manager;
    const float yaw = m.getYaw();
    m.onRightStickMoved(1.0f, 0.0f);
    rig.run(1000);
    EXPECT_NEAR(m.getYaw() - yaw, 0.5f, 1e-3f);
    m.onRightStickReleased();
    m.setPerspectiveCameraState(core::FPSCamera);
    m.onRightStickMoved(-1.0f, 0.0f);
    rig.run(1000);
    EXPECT_NEAR(m.getYaw() - yaw, 0.5f + 0.6283185f, 1e-3f);
}

TEST(CameraManagerMotionTest, PrintPreviewTurnsByItselfOnlyAfterThreeIdleSeconds)
{
    cameratest::OrbitRig rig;
    CameraManager& m = rig.manager;
    m.enterPrint3DPreview();
    EXPECT_EQ(m.getPerspectiveCameraState(), core::Print3DPreview);
    EXPECT_FLOAT_EQ(m.getPrint3DPreviewPitch(), -0.5235988f);

    // Idle from the start: the preview turns at a sixth of a radian a second.
    float yaw = m.getPrint3DPreviewYaw();
    rig.run(1200);
    EXPECT_NEAR(m.getPrint3DPreviewYaw() - yaw, 0.2f, 1e-3f);

    // A held key stops the turn at once and restarts the idle wait.
    m.onKeyPress(Qt::Key_Left, 0);
    rig.run(100);
    m.onKeyRelease(Qt::Key_Left, 0);
    yaw = m.getPrint3DPreviewYaw();
    rig.run(2900);
    EXPECT_FLOAT_EQ(m.getPrint3DPreviewYaw(), yaw);
    rig.run(1200);
    EXPECT_NEAR(m.getPrint3DPreviewYaw() - yaw, (1200 - 100) / 6000.0f, 0.01f);
    // A drag counts as an action too.
    engine3D::GUIGestureState drag;
    drag.pointerCount = 1;
    drag.buttons = 1;
    drag.previous = drag.current = {300, 300};
    m.updateDrag(drag);
    yaw = m.getPrint3DPreviewYaw();
    rig.run(2000);
    EXPECT_FLOAT_EQ(m.getPrint3DPreviewYaw(), yaw);
}

TEST(CameraManagerMotionTest, ChangesThatTakeNoTime)
{
    struct Case {
        core::PerspectiveCameraState from;
        core::PerspectiveCameraState transition;
        core::PerspectiveCameraState to;
    };
    const Case cases[] = {
        {core::Print3DPreview, core::TransitionToOrbital, core::OrbitalCamera},
        {core::FreeCamera, core::TransitionToOrbital, core::OrbitalCamera},
        {core::OrbitalCamera, core::TransitionToFree, core::FreeCamera},
    };
    for (const Case& c : cases) {
        cameratest::OrbitRig rig;
        CameraManager& m = rig.manager;
        m.setPerspectiveCameraState(c.from);
        m.setPerspectiveCameraState(c.transition);
        EXPECT_TRUE(m.isTransiting());
        m.update(0.0f); // no time passes
        EXPECT_EQ(m.getPerspectiveCameraState(), c.to) << c.from;
        EXPECT_FALSE(m.isTransiting());
    }
}

TEST(CameraManagerMotionTest, OrbitToFirstPersonTakesASecondAlongTheEasedPath)
{
    cameratest::OrbitRig rig;
    CameraManager& m = rig.manager;
    m.onKeyPress(Qt::Key_C, 0);
    EXPECT_EQ(m.getPerspectiveCameraState(), core::TransitionToFPS);
    const V3 start = m.getStateTransform(core::OrbitalCamera).position;
    const V3 end = m.getStateTransform(core::FPSCamera).position;
    rig.run(500);
    cameratest::expectNear(m.getCameraNode()->getTransform().position, start + (end - start) * 0.5f, 1e-3f);
    rig.run(500);
    EXPECT_EQ(m.getPerspectiveCameraState(), core::FPSCamera);
    EXPECT_EQ(m.getLastStablePerspectiveState(), int(core::FPSCamera));
    m.onKeyPress(Qt::Key_C, 0);
    EXPECT_EQ(m.getPerspectiveCameraState(), core::TransitionToOrbital);
}

TEST(CameraManagerMotionTest, CameraDragRotatesAndPansByMode)
{
    cameratest::OrbitRig rig;
    CameraManager& m = rig.manager;
    engine3D::GUIGestureState drag = leftDragTo({800, 0}); // as long as the view is high
    const float yaw = m.getYaw();
    m.updateDrag(drag);
    EXPECT_NEAR(std::remainder(yaw - m.getYaw() - 240.0f * 0.017453292f, 6.2831855f), 0.0f, 1e-3f);

    m.setPerspectiveCameraState(core::FPSCamera);
    const float fpsYaw = m.getYaw();
    m.updateDrag(drag);
    EXPECT_NEAR(std::remainder(fpsYaw - m.getYaw() - 165.0f * 0.017453292f, 6.2831855f), 0.0f, 1e-3f);

    // Two pointers pan; the right button alone does nothing.
    m.setPerspectiveCameraState(core::OrbitalCamera);
    const V3 target = m.getOrbitTarget();
    drag.buttons = 2;
    m.updateDrag(drag);
    EXPECT_EQ(m.getOrbitTarget(), target);
    drag.pointerCount = 2;
    drag.buttons = 0;
    m.updateDrag(drag);
    EXPECT_NE(m.getOrbitTarget(), target);
    EXPECT_FLOAT_EQ(m.getOrbitTarget().y, 1.7f);
}

// A drag up tilts the orbit towards the horizon until the view looks down 30 degrees; a drag
// down tilts it until it looks nearly straight down.
TEST(CameraManagerMotionTest, AnOrbitTiltStopsThirtyDegreesDownAndJustShortOfStraightDown)
{
    struct Case {
        int dy;
        float lookingDown; // degrees below the horizon
    };
    for (const Case& c : {Case{-4000, 30.0f}, Case{4000, 87.135f}}) {
        cameratest::OrbitRig rig;
        CameraManager& m = rig.manager;
        m.updateDrag(leftDragTo({0, c.dy}));
        rig.run(100);
        const V3 ahead = math::Quaternion<float>::rotatePoint(m.getCameraNode()->getTransform().orientation, {0, 0, -1});
        EXPECT_NEAR(std::asin(-ahead.y) / 0.017453292f, c.lookingDown, 0.01f) << c.dy;
    }
}

TEST(CameraManagerMotionTest, PinchSetsTheOrbitDistanceWithinItsLimits)
{
    cameratest::OrbitRig rig;
    CameraManager& m = rig.manager;
    m.beginPinch();
    m.updatePinch({500, 400}, 2.0f);
    EXPECT_FLOAT_EQ(m.getOrbitDistance(), 10.0f);
    m.updatePinch({500, 400}, 0.1f);
    EXPECT_FLOAT_EQ(m.getOrbitDistance(), 25.0f);
    m.endPinch();
}

namespace {

struct FixedPick : core::CameraSceneServices {
    bool hits = false;
    V3 point;
    int previewEntered = 0;
    int previewLeft = 0;
    bool pickSubEntityAt(int, int, V3& hit) override
    {
        if (hits)
            hit = point;
        return hits;
    }
    void enterPrint3DPreviewScene() override { ++previewEntered; }
    void leavePrint3DPreviewScene() override { ++previewLeft; }
    // Where the house stands a visitor, when it has a room.
    bool hasRoom = false;
    V3 standing;
    float facing = 0.0f;
    bool visitStart(const V3&, float, V3& at, float& yaw) override
    {
        if (hasRoom) {
            at = standing;
            yaw = facing;
        }
        return hasRoom;
    }
};

} // namespace

// A first-person walk starts standing where the scene puts a visitor, level and facing the way
// it says, wherever the orbit looked; a house without a room keeps the orbit's target.
TEST(CameraManagerMotionTest, AVisitStartsWhereTheSceneStandsTheVisitor)
{
    cameratest::OrbitRig rig;
    CameraManager& m = rig.manager;
    FixedPick scene;
    m.setSceneServices(&scene);
    m.setOrbitTarget({1.0f, 1.7f, 1.0f});
    m.setYaw(0.5f);
    m.setFPSPitch(-0.8f);
    m.setPerspectiveCameraState(core::TransitionToFPS);
    rig.run(1100);
    ASSERT_EQ(m.getPerspectiveCameraState(), core::FPSCamera);
    expectNear(m.getOrbitTarget(), {1.0f, 1.7f, 1.0f}, 1e-5f);
    EXPECT_FLOAT_EQ(m.getYaw(), 0.5f);

    m.setPerspectiveCameraState(core::TransitionToOrbital);
    rig.run(1100);
    scene.hasRoom = true;
    scene.standing = {3.0f, 0.2f, 5.0f};
    scene.facing = 2.0f;
    m.setPerspectiveCameraState(core::TransitionToFPS);
    rig.run(1100);
    ASSERT_EQ(m.getPerspectiveCameraState(), core::FPSCamera);
    expectNear(m.getOrbitTarget(), {3.0f, 1.7f, 5.0f}, 1e-5f);
    EXPECT_FLOAT_EQ(m.getYaw(), 2.0f);
    EXPECT_FLOAT_EQ(m.getFPSPitch(), 0.0f) << "a visit starts looking level";
    expectNear(m.getCameraPosition(), {3.0f, 1.7f, 5.0f}, 1e-4f);
    m.setSceneServices(nullptr);
}

TEST(CameraManagerMotionTest, OrbitDoubleTapOnEmptySkyGlidesToTheOrigin)
{
    cameratest::OrbitRig rig;
    CameraManager& m = rig.manager;
    FixedPick pick;
    m.setSceneServices(&pick);
    m.setOrbitTarget({5.0f, 1.7f, 5.0f});
    m.moveToPoint({500, 100});
    EXPECT_EQ(m.getPerspectiveCameraState(), core::TransitionOrbitRetarget);
    rig.run(500);
    cameratest::expectNear(m.getOrbitTarget(), {2.5f, 1.7f, 2.5f}, 1e-3f);
    rig.run(500);
    cameratest::expectNear(m.getOrbitTarget(), {0.0f, 1.7f, 0.0f}, 1e-4f);
    EXPECT_EQ(m.getPerspectiveCameraState(), core::OrbitalCamera);

    // A hit far outside the site is held at its edge.
    pick.hits = true;
    pick.point = {80.0f, 3.0f, -70.0f};
    m.moveToPoint({500, 100});
    rig.run(1000);
    cameratest::expectNear(m.getOrbitTarget(), {50.0f, 1.7f, -50.0f}, 1e-4f);
    m.setSceneServices(nullptr);
}

TEST(CameraManagerMotionTest, FirstPersonDoubleTapStopsTwoMetresShortLookingAtThePoint)
{
    cameratest::OrbitRig rig;
    CameraManager& m = rig.manager;
    FixedPick pick;
    m.setSceneServices(&pick);
    m.setPerspectiveCameraState(core::FPSCamera);
    rig.run(20);

    // Nothing under the tap: nothing happens.
    m.moveToPoint({500, 400});
    EXPECT_EQ(m.getPerspectiveCameraState(), core::FPSCamera);

    pick.hits = true;
    pick.point = {8.0f, 0.7f, 6.0f}; // 10 m away on the ground, a metre below the eyes
    m.moveToPoint({500, 400});
    EXPECT_EQ(m.getPerspectiveCameraState(), core::TransitionFPSMoveToPoint);
    // No second move while one runs.
    m.moveToPoint({10, 10});
    rig.run(1000);
    EXPECT_EQ(m.getPerspectiveCameraState(), core::FPSCamera);
    const V3 end(6.4f, 1.7f, 4.8f);
    cameratest::expectNear(m.getOrbitTarget(), end, 1e-4f);
    EXPECT_NEAR(m.getFPSPitch(), -std::atan(0.5f), 1e-4f);
    // Where the camera now looks is the tapped point.
    rig.run(20);
    const math::Transform3<float>& t = m.getCameraNode()->getTransform();
    cameratest::expectNear(t.position, end, 1e-4f);
    const V3 look = math::Quaternion<float>::rotatePoint(t.orientation, {0, 0, -1});
    cameratest::expectNear(look, (pick.point - end).normalizedOrZero(), 1e-4f);
    m.setSceneServices(nullptr);
}

TEST(CameraManagerMotionTest, PreviewTargetStaysInsideItsSphere)
{
    cameratest::OrbitRig rig;
    CameraManager& m = rig.manager;
    m.previewPanRadius = 1.0f;
    m.previewCentre = {0.0f, 1.0f, 0.0f};
    m.setOrbitTarget({0.0f, 0.0f, 0.0f});
    m.enterPrint3DPreview();
    // Keys: a step that would leave the sphere is refused.
    m.onKeyPress(Qt::Key_Up, 0);
    rig.run(2000);
    m.onKeyRelease(Qt::Key_Up, 0);
    const V3 keyed = m.getOrbitTarget();
    EXPECT_LE((keyed - m.previewCentre).length(), 1.0f + 1e-4f);
    // A drag is pulled back onto the sphere.
    engine3D::GUIGestureState drag;
    drag.pointerCount = 2;
    drag.previous = {0, 0};
    drag.current = {0, 800};
    for (int i = 0; i < 5; ++i)
        m.updateDrag(drag);
    EXPECT_NEAR((m.getOrbitTarget() - m.previewCentre).length(), 1.0f, 1e-4f);
}

TEST(CameraManagerMotionTest, OrbitBorderDropRetargetsToThePickAndLaterTransitionsEaseOut)
{
    cameratest::OrbitRig rig;
    CameraManager& m = rig.manager;
    FixedPick pick;
    pick.hits = true;
    pick.point = {6.0f, 0.0f, -4.0f};
    m.setSceneServices(&pick);
    m.setBorderZone(1, 50.0f);
    m.updateBorderScrolling({990, 400}, false, true);
    rig.run(200);
    const V3 start = m.getOrbitTarget();
    m.stopBorderScrolling({990, 400}, true);
    EXPECT_EQ(m.getPerspectiveCameraState(), core::TransitionOrbitRetarget);
    rig.run(500);
    cameratest::expectNear(m.getOrbitTarget(), start + (V3(6.0f, 1.7f, -4.0f) - start) * 0.875f, 1e-3f);
    rig.run(500);
    cameratest::expectNear(m.getOrbitTarget(), {6.0f, 1.7f, -4.0f}, 1e-4f);

    // The out curve stays: orbit to first person is 87.5 % there at half time.
    m.onKeyPress(Qt::Key_C, 0);
    const V3 from = m.getStateTransform(core::OrbitalCamera).position;
    const V3 to = m.getStateTransform(core::FPSCamera).position;
    rig.run(500);
    cameratest::expectNear(m.getCameraNode()->getTransform().position, from + (to - from) * 0.875f, 1e-3f);
    m.setSceneServices(nullptr);
}
