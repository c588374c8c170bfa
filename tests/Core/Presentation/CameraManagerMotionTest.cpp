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
