/*
 * Runs picking against a small scene: the fixture sets up a camera, a viewport and a pick layer,
 * and the tests add cubes and ask what lies under a pixel. pickAt returns the pickable that is hit
 * and can report the world point; pickInRect fills one result per group with depth grids. The
 * tests also check that picking leaves the camera and queues unchanged. The last test drives the
 * triangle rasteriser directly, without fixture or scene.
 */
#include "Engine3D/GLFixture.h"

#include <cmath>
#include <memory>
#include <vector>

#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/Material.h"
#include "Engine3D/Scene/Camera.h"
#include "Engine3D/Scene/PickLayer.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Engine3D/Scene/Scene.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Engine3D/Scene/Viewport.h"

using namespace engine3D;

namespace {

// A camera at (0, 0, 10) looking along -z through a 640 x 480 viewport, and its pick layer.
class PickLayerGLTest : public dmvtest::GLFixture {
protected:
    // Declared first and so destroyed last: the nodes below its root stay valid while the other
    // members go.
    Scene scene;
    SceneNode* cameraNode = new SceneNode("camera");
    Camera camera;
    Viewport viewport;
    // Shared by all cubes through a plain pointer, so TearDown removes the entities while it still
    // exists.
    Material opaque;
    std::vector<std::unique_ptr<RenderableEntity>> entities;
    std::unique_ptr<PickLayer> layer;

    void SetUp() override
    {
        GLFixture::SetUp();
        cameraNode->setParent(scene.getRootNode());
        cameraNode->setPosition({0, 0, 10});
        camera.setSceneNode(cameraNode);
        viewport.setCamera(&camera);
        // The size is set before the layer is made; the pick size starts from these 640 x 480
        // pixels.
        viewport.setSize(640, 480);
        layer = std::make_unique<PickLayer>(&viewport);
    }

    void TearDown() override
    {
        // The order matters: the layer goes while its viewport still lives, then the queue is
        // emptied so that it holds no entity about to be deleted, and the camera leaves its node
        // last.
        layer.reset();
        viewport.clearQueue();
        entities.clear();
        camera.setSceneNode(nullptr);
    }

    // A cube of side `size` at p, pickable, in its own node.
    RenderableEntity* cube(const math::Vector3<float>& p, float size = 1.0f, int group = -1)
    {
        SceneNode* node = new SceneNode("cube");
        node->setParent(scene.getRootNode());
        node->setPosition(p);
        auto entity = std::make_unique<RenderableEntity>("cube");
        const float h = size / 2;
        // The buffer arrives as a unique_ptr, so the entity takes it over. The instancing test
        // passes a plain pointer instead, to share one buffer.
        entity->setGeometry(GeometryBuffer::createSolidBox({{-h, -h, -h}, {h, h, h}}));
        entity->setMaterial(&opaque);
        entity->setPickable(true);
        // -1 keeps the default groups. Otherwise the drawing group and the pick group are set
        // alike.
        if (group != -1) {
            entity->setRenderGroup(group);
            entity->getPickable()->setPickGroupId(group);
        }
        entity->setSceneNode(node);
        entities.push_back(std::move(entity));
        // Stays valid as more cubes are added: a growing vector moves the unique_ptrs, not the
        // entities they point to.
        return entities.back().get();
    }
};

TEST_F(PickLayerGLTest, RayPickFindsTheNearestFrontFace)
{
    // Preset to a recognisable value, to show that a miss leaves the output point untouched.
    math::Vector3<float> point(7, 7, 7);
    EXPECT_EQ(layer->pickAt(20, 20, &point), nullptr);
    EXPECT_EQ(point, math::Vector3<float>(7, 7, 7));

    RenderableEntity* far = cube({0, 0, -5});
    RenderableEntity* nearer = cube({0, 0, 0});
    EXPECT_EQ(layer->pickAt(320, 240, &point), nearer->getPickable());
    // The front face of a unit cube at the origin. x gets a wider tolerance because the pixel's
    // ray need not run exactly along the axis.
    EXPECT_NEAR(point.z, 0.5f, 1e-4f);
    EXPECT_NEAR(point.x, 0.0f, 0.02f);
    // Off the nearer cube's edge, only the farther one is under the pixel.
    nearer->getSceneNode()->setPosition({3, 0, 0});
    EXPECT_EQ(layer->pickAt(320, 240, &point), far->getPickable());
    EXPECT_NEAR(point.z, -4.5f, 1e-3f);

    // From inside a cube only back faces face the ray.
    cameraNode->setPosition({0, 0, -5});
    // The camera now stands at the centre of the farther cube; the other one is moved well aside
    // so that it cannot be hit.
    nearer->getSceneNode()->setPosition({30, 0, 0});
    EXPECT_EQ(layer->pickAt(320, 240), nullptr);
}

TEST_F(PickLayerGLTest, InstancesDrawingOneBufferArePickedEachWhereItStands)
{
    // Two instances of one model: one buffer, two nodes.
    std::unique_ptr<GeometryBuffer> shared = GeometryBuffer::createSolidBox({{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}});
    RenderableEntity* left = cube({-2, 0, 0});
    RenderableEntity* right = cube({2, 0, 0});
    for (RenderableEntity* instance : {left, right})
        instance->setGeometry(shared.get());
    // The compact round has to come second, since freeing the CPU copy is not undone.
    for (bool compact : {false, true}) {
        // Once the CPU copies go, picking reads the compact copy the buffer keeps.
        if (compact)
            shared->freeCpuCopy();
        // Across the middle row: each instance is hit around its own place, in order.
        std::vector<Pickable*> order;
        // 80 samples, from x = 4 to x = 636, eight pixels apart.
        for (float x = 4; x < 640; x += 8) {
            math::Vector3<float> point;
            Pickable* hit = layer->pickAt(x, 240, &point);
            if (!hit)
                continue;
            const float expected = hit == left->getPickable() ? -2.0f : 2.0f;
            // Half the cube's side plus a little rounding. Reporting the other instance's place
            // would be off by about 4.
            EXPECT_NEAR(point.x, expected, 0.51f) << compact << " at " << x;
            EXPECT_LE(std::fabs(point.z), 0.501f) << compact << " at " << x;
            // Notes only a change of target, so a run of hits on one cube counts once. Two entries
            // mean that each cube was hit in one unbroken stretch.
            if (order.empty() || order.back() != hit)
                order.push_back(hit);
        }
        EXPECT_EQ(order, (std::vector<Pickable*>{left->getPickable(), right->getPickable()})) << compact;
    }
    EXPECT_EQ(shared->indices(), nullptr);
    // Six faces of two triangles with three corners each.
    EXPECT_EQ(shared->pickIndices().size(), 36u);
    // The shared buffer dies with this test, the entities only in TearDown, so they let go of it
    // here. The cast selects the plain-pointer overload, as a bare nullptr would fit the
    // unique_ptr one too.
    for (RenderableEntity* instance : {left, right})
        instance->setGeometry(static_cast<GeometryBuffer*>(nullptr));
}

TEST_F(PickLayerGLTest, GuiGroupWinsOverANearer3DObject)
{
    // Its front face is 4.5 units from the camera, the overlay's 28. The group decides before the
    // distance does.
    cube({0, 0, 5});
    RenderableEntity* overlay = cube({0, 0, -20}, 4.0f, RENDER_GROUP_OVERLAY_3D);
    EXPECT_EQ(layer->pickAt(320, 240), overlay->getPickable());
}

TEST_F(PickLayerGLTest, HiddenOrUnpickableObjectsAreNeverHit)
{
    RenderableEntity* c = cube({0, 0, 0});
    c->setPickable(false);
    EXPECT_EQ(layer->pickAt(320, 240), nullptr);
    c->setPickable(true);
    c->setVisibilityMask(0x10);
    // An object can be picked only if the two masks share a bit: 0x10 and 0x1 share none.
    camera.pickMask = 0x1;
    EXPECT_EQ(layer->pickAt(320, 240), nullptr);
    camera.pickMask = 0x10;
    EXPECT_EQ(layer->pickAt(320, 240), c->getPickable());
}

TEST_F(PickLayerGLTest, PicksLeaveCameraAndQueuesAsTheyWere)
{
    cube({0, 0, 0});
    // A second cube in an orthographic group, so that the picks also deal with a group that has a
    // camera of its own.
    cube({0, 0, -20}, 4.0f, RENDER_GROUP_GUI_3D_ORTHO);
    const math::Matrix4<float> before = camera.getFrustum().getViewProjection();
    const std::vector<RenderQueue*> queues = camera.getQueues();
    const math::Matrix4<float> viewportGroup = viewport.findGroup(1)->second->getFrustum().getViewProjection();
    layer->pickAt(320, 240);
    std::vector<PickGroupResult> out;
    layer->pickInRect(320, 240, {}, out, 10);
    EXPECT_EQ(camera.getFrustum().getViewProjection(), before);
    EXPECT_EQ(camera.getQueues(), queues);
    EXPECT_EQ(viewport.findGroup(1)->second->getFrustum().getViewProjection(), viewportGroup);
    // The layer's own queue must end up empty as well, or it would keep pointers to entities that
    // may be deleted before the next pick.
    for (const auto& g : layer->getQueue()->getGroups())
        EXPECT_EQ(g.second->size(), 0u);
}

TEST_F(PickLayerGLTest, ZeroSizedViewportAndDetachedLayersPickNothing)
{
    cube({0, 0, 0});
    Viewport empty;
    empty.setCamera(&camera);
    PickLayer unsized(&empty);
    EXPECT_EQ(unsized.pickAt(0, 0), nullptr);
    std::vector<PickGroupResult> out;
    unsized.pickInRect(0, 0, {}, out, 4);
    EXPECT_TRUE(out.empty());
    // The camera belongs to the fixture and outlives this local viewport, so the two are parted
    // here.
    empty.setCamera(nullptr);

    // Deleting a layer while its viewport lives leaves no listener behind.
    const std::size_t listeners = viewport.getListeners().size();
    layer.reset();
    EXPECT_EQ(viewport.getListeners().size(), listeners - 1);
    // A resize notifies the listeners; one left behind would now be called on a deleted layer.
    viewport.setSize(320, 200);
}

TEST_F(PickLayerGLTest, PixelRatioScalesThePickSize)
{
    layer->setPixelRatio(2.0f);
    EXPECT_EQ(layer->getPickWidth(), 1280);
    // A ratio of zero is ignored and the old one kept: the width stays 640 x 2.
    layer->setPixelRatio(0.0f);
    EXPECT_EQ(layer->getPickWidth(), 1280);
    viewport.setSize(100, 50);
    // The layer follows the viewport's resize and keeps its ratio: 50 x 2.
    EXPECT_EQ(layer->getPickHeight(), 100);
    // A quarter of the way across in event pixels is the same place at any ratio.
    RenderableEntity* c = cube({0, 0, 0});
    // (50, 25) is the middle of the 100 x 50 viewport, given in unscaled pixels.
    EXPECT_EQ(layer->pickAt(50, 25), c->getPickable());
}

TEST_F(PickLayerGLTest, RegionPickGivesOneResultPerGroupAndHonoursExclusions)
{
    std::vector<PickGroupResult> out;
    layer->pickInRect(320, 240, {}, out, 10);
    // Groups without a hit still get an entry, with no records in it.
    ASSERT_EQ(out.size(), layer->getQueue()->getGroups().size());
    for (const PickGroupResult& g : out)
        EXPECT_TRUE(g.records.empty());

    RenderableEntity* c = cube({0, 0, 0}, 2.0f);
    out.clear();
    layer->pickInRect(320, 240, {}, out, 10);
    std::size_t records = 0;
    for (const PickGroupResult& g : out)
        for (const CoverageRecord& r : g.records) {
            ++records;
            EXPECT_EQ(r.pickable, c->getPickable());
            // The cube fills the whole square; its front face is 9 units from the eye.
            const float d = r.at(30, 30);
            ASSERT_LT(d, CoverageRecord::kEmpty);
            // Takes a grid cell and its stored depth back to camera space. The result is
            // homogeneous, so z has to be divided by w; the camera looks along -z, hence -9.
            const math::Vector4<float> view =
                math::Matrix4<float>::transformVector4(r.inverseGridProjection, {30.0f, 30.0f, d, 1.0f});
            EXPECT_NEAR(view.z / view.w, -9.0f, 0.05f);
            EXPECT_LT(r.at(5, 50), CoverageRecord::kEmpty);
            EXPECT_LT(r.at(55, 2), CoverageRecord::kEmpty);
        }
    // Without this count the checks in the loop would also pass if nothing had been recorded.
    EXPECT_EQ(records, 1u);

    out.clear();
    layer->pickInRect(320, 240, {c->getPickable()}, out, 10);
    for (const PickGroupResult& g : out)
        EXPECT_TRUE(g.records.empty());
}

} // namespace

// The rasteriser on its own, in grid coordinates (w = 1).
TEST(PickLayerRaster, NearerDepthWinsAndTinyOrBackFacingTrianglesLeaveNoTrace)
{
    // A grid of 61 x 61 points, numbered 0 to 60 each way and stored row by row: point (x, y) is
    // at y * 61 + x.
    const auto empty = [] {
        return std::vector<float>(CoverageRecord::kGridSize * CoverageRecord::kGridSize, CoverageRecord::kEmpty);
    };
    // A counter-clockwise right triangle at constant depth, covering the points where x + y is
    // below 60.
    const auto tri = [](float z) {
        return std::vector<math::Vector4<float>>{{0, 0, z, 1}, {60, 0, z, 1}, {0, 60, z, 1}};
    };
    std::vector<float> grid = empty();
    PickLayer::rasterizeTriangle(tri(1.5f).data(), true, EFace::Back, grid);
    PickLayer::rasterizeTriangle(tri(0.5f).data(), true, EFace::Back, grid);
    // The farthest triangle came first and the middle one comes last, so neither "last wins" nor
    // "first wins" would leave 0.5.
    PickLayer::rasterizeTriangle(tri(1.0f).data(), true, EFace::Back, grid);
    EXPECT_FLOAT_EQ(grid[10 * 61 + 10], 0.5f);
    EXPECT_EQ(grid[60 * 61 + 60], CoverageRecord::kEmpty);

    // Clockwise: dropped with back-face culling, drawn without culling.
    const std::vector<math::Vector4<float>> back{{0, 0, 1, 1}, {0, 60, 1, 1}, {60, 0, 1, 1}};
    std::vector<float> culled = empty();
    PickLayer::rasterizeTriangle(back.data(), true, EFace::Back, culled);
    EXPECT_EQ(culled, empty());
    PickLayer::rasterizeTriangle(back.data(), false, EFace::Back, culled);
    EXPECT_FLOAT_EQ(culled[10 * 61 + 10], 1.0f);

    // Lies wholly between grid points 10 and 11 in both directions, so it covers none of them.
    const std::vector<math::Vector4<float>> tiny{{10.1f, 10.1f, 1, 1}, {10.9f, 10.1f, 1, 1}, {10.1f, 10.9f, 1, 1}};
    std::vector<float> small = empty();
    PickLayer::rasterizeTriangle(tiny.data(), false, EFace::Back, small);
    EXPECT_EQ(small, empty());

    // Depth at or behind the near plane is not written.
    std::vector<float> behind = empty();
    PickLayer::rasterizeTriangle(tri(-0.5f).data(), true, EFace::Back, behind);
    EXPECT_EQ(behind, empty());
}
