#include <gtest/gtest.h>

#include <QtCore/qnamespace.h>

#include "Core/Presentation/CameraManagerTestRig.h"
#include "Engine3D/Scene/Camera.h"
#include "Engine3D/Scene/SceneNode.h"

using cameratest::AppRig;
using core::CameraManager;

namespace {

struct PreviewScene : core::CameraSceneServices {
    int entered = 0;
    int left = 0;
    void enterPrint3DPreviewScene() override { ++entered; }
    void leavePrint3DPreviewScene() override { ++left; }
};

} // namespace

TEST(CameraManagerModeTest, TwoDToThreeDAndBackTakeASecondEachAndSettleTheMode)
{
    AppRig rig;
    CameraManager& m = rig.manager;
    rig.setMode(core::EditionModeStateTransition2DTo3D);
    EXPECT_EQ(m.getCameraState(), core::CameraState2DTo3D);
    EXPECT_TRUE(m.isTransiting());
    const int redraws = rig.redraws;
    rig.run(500);
    EXPECT_EQ(m.getCameraState(), core::CameraState2DTo3D);
    EXPECT_GE(rig.redraws - redraws, 25); // every frame of a transition asks for the next
    rig.run(500);
    EXPECT_EQ(m.getCameraState(), core::CameraState3D);
    EXPECT_EQ(rig.app.getEditionModeState(), core::EditionModeStateEditionMode3D);
    EXPECT_EQ(m.getCamera()->getFrustum().getProjectionType(), engine3D::Perspective);
    EXPECT_EQ(m.getCameraNode()->getTransform(), m.getStateTransform(core::OrbitalCamera));

    rig.setMode(core::EditionModeStateTransition3DTo2D);
    EXPECT_EQ(m.getCameraState(), core::CameraState3DTo2D);
    rig.run(1000);
    EXPECT_EQ(m.getCameraState(), core::CameraState2D);
    EXPECT_EQ(rig.app.getEditionModeState(), core::EditionModeStateEditionMode2D);
    EXPECT_EQ(m.getCamera()->getFrustum().getProjectionType(), engine3D::Orthographic);
    EXPECT_FALSE(m.isTransiting());
}

TEST(CameraManagerModeTest, WheelAndRotateGestureWorkInThreeD)
{
    AppRig rig;
    CameraManager& m = rig.manager;
    rig.setMode(core::EditionModeStateEditionMode3D);
    ASSERT_EQ(m.getCameraState(), core::CameraState3D);
    m.onWheel(120);
    EXPECT_NEAR(m.getOrbitDistance(), 16.75f, 0.01f);
    EXPECT_FLOAT_EQ(m.getOrthoZoom(), 20.0f); // the plan zoom is left alone
    for (int i = 0; i < 40; ++i)
        m.onWheel(1200);
    EXPECT_FLOAT_EQ(m.getOrbitDistance(), 2.0f);
    for (int i = 0; i < 40; ++i)
        m.onWheel(-1200);
    EXPECT_FLOAT_EQ(m.getOrbitDistance(), 25.0f);

    // A rotate step of 30 on an 800 px high view: 320 degrees over four thirds of the height.
    const float yaw = m.getYaw();
    m.onRotateGesture(30);
    EXPECT_NEAR(m.getYaw() - yaw, 30.0f * 5.5850534f / (800.0f * 4.0f / 3.0f), 1e-5f);
    m.setPerspectiveCameraState(core::FPSCamera);
    m.onRotateGesture(30);
    EXPECT_NEAR(m.getYaw(), yaw, 1e-5f);
    // Not while the camera changes mode.
    rig.app.setEditionModeState(core::EditionModeStateTransition3DTo2D);
    m.update(0.0f);
    m.onRotateGesture(30);
    EXPECT_NEAR(m.getYaw(), yaw, 1e-5f);
}

TEST(CameraManagerModeTest, PrintPreviewToTwoDTakesNoTimeAndTheNextThreeDNeither)
{
    AppRig rig;
    CameraManager& m = rig.manager;
    PreviewScene scene;
    m.setSceneServices(&scene);
    // The change into the preview carries no duration of its own, and it replaces the
    // running one: the first update lands in 3D.
    rig.setMode(core::EditionModeStateTransition2DToPrint3D);
    EXPECT_EQ(m.getPerspectiveCameraState(), core::TransitionToPrint3DPreview);
    EXPECT_EQ(m.getCameraState(), core::CameraState3D);
    EXPECT_EQ(rig.app.getEditionModeState(), core::EditionModeStatePrint3D);
    // The preview presentation is held until the exporter enters the preview.
    rig.run(100);
    EXPECT_GT(scene.entered, 0);
    EXPECT_EQ(m.getPerspectiveCameraState(), core::TransitionToPrint3DPreview);
    m.enterPrint3DPreview();
    EXPECT_EQ(m.getPerspectiveCameraState(), core::Print3DPreview);

    // Print preview to 2D in no time; the last stable state stays the preview.
    rig.setMode(core::EditionModeStateTransitionPrint3DTo2D);
    EXPECT_EQ(m.getPerspectiveCameraState(), core::TransitionPrint3DPreviewTo2D);
    m.update(0.0f);
    EXPECT_EQ(m.getCameraState(), core::CameraState2D);
    EXPECT_EQ(rig.app.getEditionModeState(), core::EditionModeStateEditionMode2D);
    EXPECT_EQ(m.getLastStablePerspectiveState(), int(core::Print3DPreview));

    // So the next 2D-to-3D change takes no time, and its first update ends in the orbit.
    rig.setMode(core::EditionModeStateTransition2DTo3D);
    m.update(0.0f);
    EXPECT_EQ(m.getCameraState(), core::CameraState3D);
    m.update(0.0f);
    EXPECT_EQ(m.getPerspectiveCameraState(), core::OrbitalCamera);
    m.setSceneServices(nullptr);
}

TEST(CameraManagerModeTest, PrintPreviewToOrbitTakesNoTimeAndLeavesThePreviewScene)
{
    AppRig rig;
    CameraManager& m = rig.manager;
    PreviewScene scene;
    m.setSceneServices(&scene);
    rig.setMode(core::EditionModeStateEditionMode3D);
    m.enterPrint3DPreview();
    EXPECT_EQ(rig.app.getEditionModeState(), core::EditionModeStatePrint3D);
    m.setPerspectiveCameraState(core::TransitionToOrbital);
    EXPECT_EQ(scene.left, 1);
    EXPECT_GT(rig.updates, 0); // a transition asks for another update
    m.update(0.0f);
    EXPECT_EQ(m.getPerspectiveCameraState(), core::OrbitalCamera);
    m.setSceneServices(nullptr);
}

TEST(CameraManagerModeTest, CameraInputHidesTheDimensionLabels)
{
    AppRig rig;
    CameraManager& m = rig.manager;
    m.beginDrag({0, 0});
    EXPECT_EQ(rig.hiddenCotations, 1);
    EXPECT_TRUE(m.isInteracting());
    m.endDrag({0, 0});
    EXPECT_EQ(rig.hiddenCotations, 1); // the end does not show them again
    EXPECT_FALSE(m.isInteracting());
    m.onKeyPress(Qt::Key_Left, 0);
    EXPECT_EQ(rig.hiddenCotations, 2);
    m.onKeyPress(Qt::Key_C, 1); // a Ctrl shortcut does not
    EXPECT_EQ(rig.hiddenCotations, 2);
}
