#include <gtest/gtest.h>

#include <QtCore/qnamespace.h>

#include <cmath>
#include <limits>

#include "Core/Presentation/CameraManagerTestRig.h"
#include "support/EditorFixture.h"

using core::CameraManager;
using V3 = math::Vector3<float>;
using P = math::Vector2<int>;

using cameratest::PlanRig;
using cameratest::expectNear;

TEST(CameraManagerControlTest, WheelEasesThePlanZoomWithinItsLimits)
{
    PlanRig rig;
    rig.manager.onWheel(120);
    EXPECT_NEAR(rig.manager.getOrthoZoom(), 15.71f, 0.01f);
    for (int i = 0; i < 50; ++i)
        rig.manager.onWheel(1200);
    EXPECT_FLOAT_EQ(rig.manager.getOrthoZoom(), 5.0f);
    for (int i = 0; i < 50; ++i)
        rig.manager.onWheel(-1200);
    EXPECT_FLOAT_EQ(rig.manager.getOrthoZoom(), 100.0f);
    // A wheel of absurd size still lands inside the limits.
    rig.manager.onWheel(std::numeric_limits<int>::max());
    EXPECT_GE(rig.manager.getOrthoZoom(), 5.0f);
    EXPECT_LE(rig.manager.getOrthoZoom(), 100.0f);
}

TEST(CameraManagerControlTest, BorderZonesStepTowardsTheEdgeAndAddUpInACorner)
{
    PlanRig rig;
    CameraManager& m = rig.manager;
    for (int side = 0; side < 4; ++side)
        m.setBorderZone(side, 50.0f);

    struct Case {
        P pixel;
        V3 total;
        P step;
    };
    const Case path[] = {
        {{500, 400}, {0, 0, 0}, {0, 0}},    // outside every zone
        {{10, 400}, {-1, 0, 0}, {-1, 0}},   // left zone: sideways -1
        {{30, 420}, {-1, 0, 0}, {-1, 0}},   // staying there adds nothing
        {{10, 10}, {-2, 0, 1}, {-1, -1}},   // on into the top-left corner: forwards +1 too
        {{500, 400}, {0, 0, 0}, {0, 0}},    // leaving every zone resets
        {{990, 790}, {1, 0, -1}, {1, 1}},   // bottom-right corner from the middle
        {{500, 10}, {1, 0, 0}, {0, -1}},    // the top zone alone: a new step adds
    };
    for (const Case& c : path) {
        m.updateBorderScrolling(c.pixel, false, true);
        expectNear(m.getBorderScrollTotal(), c.total, 0.0f);
        EXPECT_EQ(m.getBorderScrollStep(), c.step) << c.pixel.x << "," << c.pixel.y;
    }
    m.stopBorderScrolling({500, 10}, false);
    expectNear(m.getBorderScrollTotal(), {0, 0, 0}, 0.0f);
    EXPECT_EQ(m.getBorderScrollStep(), P(0, 0));

    // Inverted scrolling runs the other way.
    m.updateBorderScrolling({10, 400}, true, true);
    expectNear(m.getBorderScrollTotal(), {1, 0, 0}, 0.0f);
}

TEST(CameraManagerControlTest, ADragBegunInAZoneScrollsOnlyAfterLeavingEveryZone)
{
    PlanRig rig;
    CameraManager& m = rig.manager;
    m.setBorderZone(0, 50.0f);
    m.setBorderScrollSuppressed(true);
    m.updateBorderScrolling({10, 400}, false, true);
    EXPECT_EQ(m.getBorderScrollStep(), P(0, 0));
    EXPECT_TRUE(m.isBorderScrollSuppressed());
    m.updateBorderScrolling({500, 400}, false, true);
    EXPECT_FALSE(m.isBorderScrollSuppressed());
    m.updateBorderScrolling({10, 400}, false, true);
    EXPECT_EQ(m.getBorderScrollStep(), P(-1, 0));
    // Outside 2D and without force nothing happens.
    m.setCameraState(core::CameraState3D);
    m.stopBorderScrolling({10, 400}, false);
    m.updateBorderScrolling({10, 400}, false, false);
    EXPECT_EQ(m.getBorderScrollStep(), P(0, 0));
}

TEST(CameraManagerControlTest, KeysOfBothLayoutsMoveAndCtrlStopsAtZero)
{
    PlanRig rig;
    CameraManager& m = rig.manager;
    struct Case {
        int key;
        V3 move;
    };
    const Case keys[] = {
        {Qt::Key_Left, {-1, 0, 0}}, {Qt::Key_Q, {-1, 0, 0}}, {Qt::Key_A, {-1, 0, 0}},
        {Qt::Key_Right, {1, 0, 0}}, {Qt::Key_D, {1, 0, 0}},  {Qt::Key_Up, {0, 0, 1}},
        {Qt::Key_W, {0, 0, 1}},     {Qt::Key_Z, {0, 0, 1}},  {Qt::Key_Down, {0, 0, -1}},
        {Qt::Key_S, {0, 0, -1}},
    };
    for (const Case& c : keys) {
        EXPECT_TRUE(m.onKeyPress(c.key, 0)) << c.key;
        expectNear(m.getKeyboardMove(), c.move, 0.0f);
        EXPECT_TRUE(m.isInteracting());
        EXPECT_TRUE(m.onKeyRelease(c.key, 0));
        expectNear(m.getKeyboardMove(), {0, 0, 0}, 0.0f);
        EXPECT_FALSE(m.isInteracting());
    }
    for (int ignored : {int(Qt::Key_R), int(Qt::Key_T), int(Qt::Key_U), int(Qt::Key_V), int(Qt::Key_X), int(Qt::Key_Y)})
        EXPECT_FALSE(m.onKeyPress(ignored, 0));
    EXPECT_TRUE(m.onKeyPress(Qt::Key_C, 0)); // accepted in 2D, changes nothing there
    EXPECT_EQ(m.getPerspectiveCameraState(), core::OrbitalCamera);

    // Left held, then a Ctrl shortcut: the move stops, and the release does not push right.
    m.onKeyPress(Qt::Key_Left, 0);
    EXPECT_FALSE(m.onKeyPress(Qt::Key_S, 1));
    expectNear(m.getKeyboardMove(), {0, 0, 0}, 0.0f);
    m.onKeyRelease(Qt::Key_Left, 0);
    expectNear(m.getKeyboardMove(), {0, 0, 0}, 0.0f);
    // A plain key forgets Ctrl; a release never seen pressed moves nothing.
    m.onKeyRelease(Qt::Key_Shift, 0);
    m.onKeyRelease(Qt::Key_Right, 0);
    expectNear(m.getKeyboardMove(), {0, 0, 0}, 0.0f);
    // A press repeated without its release counts once.
    m.onKeyPress(Qt::Key_Up, 0);
    m.onKeyPress(Qt::Key_Up, 0);
    expectNear(m.getKeyboardMove(), {0, 0, 1}, 0.0f);
}

TEST(CameraManagerControlTest, PlanPinchZoomsAroundTheGroundPointUnderItsCentre)
{
    PlanRig rig;
    CameraManager& m = rig.manager;
    const P centre(800, 200);
    // Ground under the centre before: at zoom 20 on a 1000 px view, 2 cm a pixel.
    const V3 before(0.02f * 200.0f, 0.0f, 0.02f * 300.0f);
    m.beginPinch();
    EXPECT_TRUE(m.isInteracting());
    m.updatePinch(centre, 2.0f);
    EXPECT_FLOAT_EQ(m.getOrthoZoom(), 10.0f);
    // The point stays under the centre: the target moved half-way towards it.
    expectNear(m.getOrbitTarget(), {before.x / 2.0f, 100.0f, before.z / 2.0f}, 1e-3f);
    m.updatePinch(centre, 0.0f); // never divides by zero
    EXPECT_FLOAT_EQ(m.getOrthoZoom(), 10.0f);
    m.updatePinch(centre, 0.01f);
    EXPECT_FLOAT_EQ(m.getOrthoZoom(), 100.0f);
    m.endPinch();
    EXPECT_FALSE(m.isInteracting());
}

TEST(CameraManagerControlTest, PlanDragFollowsTheGroundAndTheRightButtonDoesNothing)
{
    PlanRig rig;
    CameraManager& m = rig.manager;
    engine3D::GUIGestureState drag;
    drag.pointerCount = 1;
    drag.previous = {500, 400};
    drag.current = {550, 400};
    drag.buttons = 2;
    m.updateDrag(drag);
    expectNear(m.getOrbitTarget(), {0, 100, 0}, 0.0f);
    for (int buttons : {0, 1, 4}) {
        m.setOrbitTarget({0, 100, 0});
        drag.buttons = buttons;
        m.updateDrag(drag);
        // 50 px right on a 20 m wide view is 1 m along +z; the view follows the hand.
        expectNear(m.getOrbitTarget(), {0, 100, -1}, 1e-4f);
    }
    // Rotating gestures belong to 3D only.
    m.onRotateGesture(30);
    EXPECT_FLOAT_EQ(m.getYaw(), -0.7853982f);
}

TEST(CameraManagerControlTest, NothingMovesWithoutAView)
{
    dmvtest::Editor editor;
    FakeCameraClock clock;
    CameraManager m(editor.context);
    m.setClock(&clock);
    engine3D::GUIGestureState drag;
    drag.pointerCount = 1;
    drag.previous = {0, 0};
    drag.current = {10, 10};
    m.updateDrag(drag);
    m.moveToPoint({10, 10});
    m.updatePinch({10, 10}, 2.0f);
    m.updateBorderScrolling({0, 0}, false, true);
    m.stopBorderScrolling({0, 0}, true);
    m.update(0.016f);
    expectNear(m.getOrbitTarget(), {0, 100, 0}, 0.0f);
    EXPECT_EQ(m.getCameraState(), core::CameraState2D);
}

TEST(CameraManagerControlTest, EventsReachTheSameOperations)
{
    PlanRig rig;
    CameraManager& m = rig.manager;
    engine3D::GUIPositions at;
    m.onWheel(engine3D::GUIWheelEvent(0, at, 0, 2, 120));
    EXPECT_NEAR(m.getOrthoZoom(), 15.71f, 0.01f);

    engine3D::GUIKeyEvent press(engine3D::KeyPress, 0, Qt::Key_Up, 0);
    m.onKeyPress(press);
    EXPECT_TRUE(press.accepted);
    engine3D::GUIKeyEvent other(engine3D::KeyPress, 0, Qt::Key_R, 0);
    m.onKeyPress(other);
    EXPECT_FALSE(other.accepted);
    engine3D::GUIKeyEvent release(engine3D::KeyRelease, 0, Qt::Key_Up, 0);
    m.onKeyRelease(release);
    EXPECT_TRUE(release.accepted);
    expectNear(m.getKeyboardMove(), {0, 0, 0}, 0.0f);

    // A gesture whose positions the recognizer never filled moves nothing.
    engine3D::GUIGestureState unset;
    unset.pointerCount = 1;
    m.updateDrag(unset);
    m.moveToPoint(unset);
    m.updatePinch(unset);
    EXPECT_EQ(m.getCameraState(), core::CameraState2D);
    expectNear(m.getOrbitTarget(), {0, 100, 0}, 0.0f);
}
