// The object preview's orbit camera: its fitted distance, its turn by drag and the model file
// it shows, without a window.
#include <gtest/gtest.h>

#include <cmath>

#include "GUI_QML/ObjectPreviewItem.h"

namespace {

using qml::ObjectPreviewScene;

TEST(ObjectPreview, AUnitCubeIsFittedAtTheDistanceOfItsLargerFit)
{
    const math::AABB3<float> cube({-0.5f, 0.0f, -0.5f}, {0.5f, 1.0f, 0.5f});
    const float f = ObjectPreviewScene::kFieldOfView;
    const float g = std::sqrt(2.0f);
    for (float aspect : {1.0f, 0.5f, 2.0f}) {
        const float across = (g / 2) / std::tan(f * aspect / 2) + g / 2;
        const float up = 0.5f / std::tan(f / 2) + 0.5f;
        EXPECT_NEAR(ObjectPreviewScene::fitDistance(cube, f, aspect), 0.85f * std::max(across, up), 1e-5f) << aspect;
    }
    // A square view: the box's diagonal decides, 0.85 x 1.7170.
    EXPECT_NEAR(ObjectPreviewScene::fitDistance(cube, f, 1.0f), 1.45945f, 1e-4f);
}

TEST(ObjectPreview, DraggingTurnsTheCameraTwoDegreesPerNinetiethOfAPixelWithinItsLimits)
{
    ObjectPreviewScene scene;
    EXPECT_FLOAT_EQ(scene.yaw(), ObjectPreviewScene::kInitialYaw);
    EXPECT_FLOAT_EQ(scene.pitch(), ObjectPreviewScene::kInitialPitch);
    scene.onMousePress(10, 10);
    scene.onMouseMove(10, 100, true);
    EXPECT_NEAR(scene.pitch(), ObjectPreviewScene::kInitialPitch + 1.0f, 1e-5f);
    scene.onMouseMove(10, 400, true);
    EXPECT_FLOAT_EQ(scene.pitch(), ObjectPreviewScene::kMaxPitch);
    scene.onMouseMove(10, -600, true);
    EXPECT_FLOAT_EQ(scene.pitch(), -ObjectPreviewScene::kMaxPitch);
    // Moves without the left button turn nothing, but are where the next drag starts.
    scene.onMouseMove(500, 500, false);
    EXPECT_FLOAT_EQ(scene.pitch(), -ObjectPreviewScene::kMaxPitch);
    EXPECT_FLOAT_EQ(scene.yaw(), ObjectPreviewScene::kInitialYaw);
    // Past a full turn the yaw starts again at 0; below 0 it is a full turn.
    scene.onMouseMove(500 - 45, 500, true);
    EXPECT_NEAR(scene.yaw(), ObjectPreviewScene::kInitialYaw + 0.5f, 1e-5f);
    scene.onMouseMove(500 - 90, 500, true);
    EXPECT_FLOAT_EQ(scene.yaw(), 0.0f);
    scene.onMouseMove(500 - 89, 500, true);
    EXPECT_FLOAT_EQ(scene.yaw(), 6.2831855f);
}

TEST(ObjectPreview, AModelThatLoadsNothingLeavesTheCameraFinite)
{
    ObjectPreviewScene scene;
    scene.onMousePress(0, 0);
    scene.onMouseMove(0, 30, true);
    scene.loadModel("Database/Models/no_such_object.mod");
    EXPECT_EQ(scene.modelPath(), "Database/Models/no_such_object.mod");
    // Loading turns back to the first angles; the distance stays a number.
    EXPECT_FLOAT_EQ(scene.pitch(), ObjectPreviewScene::kInitialPitch);
    EXPECT_TRUE(std::isfinite(scene.distance()));
    EXPECT_FLOAT_EQ(scene.distance(), 4.0f);
    const math::Vector3<float> d = ObjectPreviewScene::orbitDirection(0.3f, 0.2f);
    EXPECT_NEAR(d.x * d.x + d.y * d.y + d.z * d.z, 1.0f, 1e-6f);
    EXPECT_NEAR(d.y, std::sin(0.2f), 1e-6f);
}

TEST(ObjectPreview, ThePreviewVariantReplacesTheModelsSuffix)
{
    EXPECT_EQ(ObjectPreviewScene::previewVariant("Database/Models/sofa_3.mod"), "Database/Models/sofa_3_preview.mod");
    EXPECT_EQ(ObjectPreviewScene::previewVariant("noSuffix"), "noSuffix_preview.mod");
}

} // namespace
