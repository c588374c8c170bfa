/*
 * Renders a grey box into an off-screen target and checks that the edge highlight effect draws an
 * outline around it just while the box is registered with the effect. The fixture builds the
 * camera, viewport, target and box node under one scene; the test adds the effect to the viewport,
 * and edgePixels() draws the scene and counts pixels near the outline colour. The count taken with
 * nothing highlighted is the baseline for the later one.
 */
#include "Engine3D/GLFixture.h"
#include "Engine3D/FramebufferTarget.h"
#include "Engine3D/SlabGeometry.h"

#include <QColor>
#include <QImage>

#include <cstdlib>
#include <memory>

#include "Core/Presentation/EdgeHighlightPostEffect.h"
#include "Engine3D/Material.h"
#include "Engine3D/RenderTarget.h"
#include "Engine3D/Scene/Camera.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Engine3D/Scene/Scene.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Engine3D/Scene/Viewport.h"
#include "Platform/ResourcesManager.h"
#include "support/TestSupport.h"

using namespace engine3D;

namespace {

constexpr int kWidth = 320, kHeight = 240;

class EdgeHighlightGLTest : public dmvtest::GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        resources = std::make_unique<platform::ResourcesManager>(dmvtest::sourcePath("Resources"), std::string());
        cameraNode->setParent(scene.getRootNode());
        math::Transform3<float> t;
        math::Transform3<float>::lookAt(t, {3, 2, 3}, {0, 0.5f, 0}, {0, 1, 0});
        cameraNode->setTransform(t);
        camera.setSceneNode(cameraNode);
        viewport.setCamera(&camera);
        target = std::make_unique<dmvtest::FramebufferTarget<RenderTarget, kWidth, kHeight>>();
        target->addViewport(&viewport);
        viewport.setAutoResize(true);
        target->setSize(kWidth, kHeight);
        material.setShader("auto 3D");
        material.setDiffuseColor(0.5f, 0.5f, 0.5f, 1);
        SceneNode* node = new SceneNode("box");
        node->setParent(scene.getRootNode());
        box.setGeometry(dmvtest::slab({-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}));
        box.setMaterial(&material);
        box.setSceneNode(node);
    }
    void TearDown() override
    {
        // The vector is copied first, so that removePostEffect() can shrink the viewport's own
        // list without disturbing this loop.
        for (PostEffect* e : std::vector<PostEffect*>(viewport.getPostEffects()))
            viewport.removePostEffect(e);
        viewport.clearQueue();
        // The camera lets go of its node while the scene and its nodes still exist; members are
        // destroyed only after TearDown().
        camera.setSceneNode(nullptr);
    }

    // Pixels close to the edge colour.
    int edgePixels()
    {
        target->render();
        target->render();
        const QImage image = target->grab(dir.file("edges.png"));
        // Setting this variable to a file path keeps the rendered image for a look by eye.
        if (const char* keep = std::getenv("DMV_KEEP_EDGES"))
            image.save(QString::fromUtf8(keep));
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The comparison adds 0 or 1. With a tolerance below 12, a red of 60 to 82 passes
                // and 59 or 83 does not.
                n += std::abs(c.red() - 71) < 12 && std::abs(c.green() - 145) < 12 && std::abs(c.blue() - 235) < 12;
            }
        return n;
    }

    std::unique_ptr<platform::ResourcesManager> resources;
    Scene scene;
    SceneNode* cameraNode = new SceneNode("camera");
    Camera camera;
    Viewport viewport;
    std::unique_ptr<dmvtest::FramebufferTarget<RenderTarget, kWidth, kHeight>> target;
    Material material;
    RenderableEntity box{"box"};
    dmvtest::ScratchDir dir;
};

TEST_F(EdgeHighlightGLTest, OutlinesTheHighlightedBoxOnly)
{
    if (!RenderDriver::isDepthTextureSupported())
        GTEST_SKIP() << "no depth textures";
    core::EdgeHighlightPostEffect edges;
    edges.setCamera(&camera);
    viewport.addPostEffect(&edges);
    // The effect takes its size from the viewport it is added to, here 320 pixels wide.
    EXPECT_EQ(edges.getWidth(), kWidth);
    EXPECT_FALSE(edges.isEnabled()) << "nothing highlighted";
    const int none = edgePixels();
    edges.addHighlighted(box.getRenderable());
    EXPECT_TRUE(edges.isEnabled());
    const int outlined = edgePixels();
    // The margin of 100 pixels keeps a few stray matches from passing for an outline.
    EXPECT_GT(outlined, none + 100) << "an outline around the box";
    edges.removeHighlighted(box.getRenderable());
    EXPECT_FALSE(edges.isEnabled());

    // An empty size drops the image and keeps the effect harmless.
    edges.updateResolution(0, 600);
    // One zero dimension is enough: 0 x 600 leaves no texture, so the raw handle is 0.
    EXPECT_EQ(edges.silhouetteTexture().raw(), 0u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
