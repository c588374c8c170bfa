/*
 * Checks how a renderable, and the entity that wraps it, turn node transforms, materials, lights
 * and listeners into render state. The plain tests drive a Renderable directly and read its
 * getters. The entity tests hang a RenderableEntity on a SceneNode, change the node, and then call
 * readTransformDirty(), because the renderable receives the transform at that moment and not when
 * the node changes. Lights, materials and owners are linked by raw pointer, so several tests
 * delete one end of a link and look at what the other end still holds.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Engine3D/Light.h"
#include "Engine3D/Material.h"
#include "Engine3D/RenderEngine.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Engine3D/Scene/RenderGroup.h"
#include "Engine3D/Scene/SceneNode.h"

using namespace engine3D;

namespace {

class Listener : public RenderableListener {
public:
    int calls = 0;
    void onGeometryChanged(GeometryBuffer*) override { ++calls; }
};

} // namespace

TEST(RenderableTest, MirroredScalesCullTheFrontFace)
{
    // In this table a single negative axis switches culling to the front face, whatever its size
    // (-1 and -2 behave alike), while the rows with two or three negative axes keep Back.
    struct Case {
        math::Vector3<float> scale;
        EFace cullFace;
        bool mirrored;
    } cases[] = {
        {{1, 1, 1}, EFace::Back, false},
        {{-1, 1, 1}, EFace::Front, true},
        {{1, 1, -2}, EFace::Front, true},
        {{-1, -1, 1}, EFace::Back, false},
        {{-1, -1, -1}, EFace::Back, false},
    };
    SceneNode node;
    RenderableEntity entity("e");
    entity.setSceneNode(&node);
    for (const Case& c : cases) {
        node.setScale(c.scale);
        // Must sit between setScale and the checks: this call carries the node's new scale to the
        // renderable.
        entity.readTransformDirty();
        EXPECT_EQ(entity.getRenderable()->getCullFace(), c.cullFace) << c.scale.x << c.scale.y << c.scale.z;
        EXPECT_EQ(entity.isMirrored(), c.mirrored);
    }
    entity.setSceneNode(nullptr);
}

TEST(RenderableTest, TransformPushFollowsTheNodeLazily)
{
    SceneNode node;
    RenderableEntity entity("e");
    entity.setSceneNode(&node);
    // The counter is static and shared by all entities, so the test compares differences. Reading
    // it after setSceneNode keeps any work done while attaching out of the sum.
    const std::uint64_t before = RenderableEntity::transformEvaluationCount();
    entity.readTransformDirty();
    // The second call finds nothing changed since the first, so the count stays at one.
    entity.readTransformDirty();
    EXPECT_EQ(RenderableEntity::transformEvaluationCount() - before, 1u);
    // The braces hold position, orientation as w, x, y, z (here the identity) and scale.
    node.setTransform({{1, 2, 3}, {1, 0, 0, 0}, {2, 4, 0.5f}});
    EXPECT_EQ(RenderableEntity::transformEvaluationCount() - before, 1u);
    entity.readTransformDirty();
    EXPECT_EQ(RenderableEntity::transformEvaluationCount() - before, 2u);
    const Renderable& r = *entity.getRenderable();
    EXPECT_EQ(r.getWorldMatrix()[0], 2.0f);
    EXPECT_EQ(r.getWorldMatrix()[5], 4.0f);
    // The matrix is stored column by column: index 13 is column 3, row 1, the y translation of 2.
    // The scales sit on the diagonal at 0 and 5.
    EXPECT_EQ(r.getWorldMatrix()[13], 2.0f);
    // Inverse transpose of a diagonal scale.
    EXPECT_FLOAT_EQ(r.getNormalMatrix()(0, 0), 0.5f);
    // For a pure scale each diagonal entry is the reciprocal: 1 / 4 = 0.25 for y and 1 / 0.5 = 2
    // for z.
    EXPECT_FLOAT_EQ(r.getNormalMatrix()(1, 1), 0.25f);
    EXPECT_FLOAT_EQ(r.getNormalMatrix()(2, 2), 2.0f);
    entity.setSceneNode(nullptr);
}

TEST(RenderableTest, NormalMatrixOfAShearAndOfASingularMatrix)
{
    Renderable r;
    math::Matrix4<float> shear;
    shear(0, 1) = 1.0f; // x += y
    r.setTransform(shear);
    // (M^-1)^T of [[1,1],[0,1]] is [[1,0],[-1,1]].
    EXPECT_FLOAT_EQ(r.getNormalMatrix()(1, 0), -1.0f);
    EXPECT_FLOAT_EQ(r.getNormalMatrix()(0, 1), 0.0f);
    math::Matrix4<float> flat;
    // Flattening z makes the determinant zero, so no inverse exists. The normal matrix is then
    // expected to be all zeros instead of holding infinities or NaN.
    flat(2, 2) = 0.0f;
    r.setTransform(flat);
    for (float v : r.getNormalMatrix().m)
        EXPECT_EQ(v, 0.0f);
    EXPECT_FALSE(r.getWorldAABB().isValid());
}

TEST(RenderableTest, RenderGroupChoice)
{
    Material opaque, glass;
    // Just below 1 is enough to leave the opaque group: the result goes from 1 to 2. Passing 1
    // instead of 0 moves either result up by two, and a forced group overrides both inputs.
    glass.getPass()->data.opacity = 0.99f;
    Renderable r;
    EXPECT_EQ(r.getRenderGroup(0), 1);
    r.setMaterial(&opaque);
    EXPECT_EQ(r.getRenderGroup(0), 1);
    EXPECT_EQ(r.getRenderGroup(1), 3);
    r.setMaterial(&glass);
    EXPECT_EQ(r.getRenderGroup(0), 2);
    EXPECT_EQ(r.getRenderGroup(1), 4);
    r.setForcedRenderGroup(5);
    EXPECT_EQ(r.getRenderGroup(0), 5);
    EXPECT_EQ(r.getRenderGroup(1), 5);
}

TEST(RenderableTest, LightListsAndCounts)
{
    Material m;
    Light sun, lamp, other;
    Renderable r;
    r.setMaterial(&m);
    r.addShadowLight(&sun);
    r.addPointLight(&lamp);
    EXPECT_EQ(m.getPass()->data.shadowMapCount, 1);
    EXPECT_EQ(m.getPass()->data.pointLightCount, 1);
    EXPECT_EQ(sun.shadowRenderables().count(&r), 1u);

    // A deliberately wrong value makes the next write visible: it returns to 1 only if removing an
    // unknown light sends the count again.
    m.getPass()->data.shadowMapCount = 7;
    r.removeShadowLight(&other); // unknown: the count is re-sent all the same
    EXPECT_EQ(m.getPass()->data.shadowMapCount, 1);
    r.removeShadowLight(&sun);
    EXPECT_EQ(m.getPass()->data.shadowMapCount, 0);
    EXPECT_TRUE(sun.shadowRenderables().empty());

    // Adding the light again brings the count back to 1, which is the value clearLights then
    // leaves in the pass.
    r.addShadowLight(&sun);
    r.clearLights();
    EXPECT_TRUE(sun.shadowRenderables().empty());
    EXPECT_TRUE(r.getPointLights().empty());
    EXPECT_EQ(m.getPass()->data.shadowMapCount, 1) << "clearLights leaves the counts";
}

TEST(RenderableTest, NeitherSideOfAShadowLinkDangles)
{
    // Heap objects let the test choose which end dies first: the renderable in the first half, the
    // light in the second.
    Light* light = new Light;
    auto* r = new Renderable;
    r->addShadowLight(light);
    delete r;
    EXPECT_TRUE(light->shadowRenderables().empty());
    Renderable kept;
    kept.addShadowLight(light);
    delete light;
    EXPECT_TRUE(kept.getShadowLights().empty());
}

TEST(RenderableTest, ADeletedPointLightLeavesEveryRenderable)
{
    // Declared first so that it exists before a and b are constructed and is destroyed after them.
    RenderEngine engine; // keeps the list of live renderables
    Renderable a, b;
    auto* lamp = new Light;
    a.addPointLight(lamp);
    b.addPointLight(lamp);
    delete lamp;
    EXPECT_TRUE(a.getPointLights().empty());
    EXPECT_TRUE(b.getPointLights().empty());
}

TEST(RenderableTest, ListenersComeAndGo)
{
    Renderable r;
    Listener a, b;
    r.addListener(&a);
    r.addListener(&b);
    // Listeners are told even though the renderable has no geometry. The first update reaches a
    // and b, the second only b, the third neither, hence 1 and 2.
    r.updateBoundingBox();
    r.removeListener(&a);
    r.updateBoundingBox();
    r.removeListener(&b);
    r.updateBoundingBox();
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.calls, 2);
}

TEST(RenderableTest, EntityForwardersAndPickState)
{
    RenderableEntity entity("table");
    EXPECT_EQ(entity.getRenderable()->getName(), "table");
    EXPECT_EQ(entity.getPickable()->getRecord(), nullptr) << "no geometry, no record";
    entity.setRenderGroup(5);
    entity.setFaceCulling(false);
    entity.setSortOrder(2.5f);
    entity.setCastsShadows(true);
    EXPECT_EQ(entity.getRenderable()->getForcedRenderGroup(), 5);
    EXPECT_FALSE(entity.getRenderable()->getFaceCulling());
    EXPECT_EQ(entity.getRenderable()->getSortKey(), 2.5f);
    EXPECT_TRUE(entity.getRenderable()->getCastsShadows());

    entity.setPickTag(3);
    EXPECT_EQ(entity.getPickable()->getPickTag(), 3);
    SceneNode owner;
    entity.setPickOwner(&owner);
    EXPECT_EQ(entity.getPickable()->getOwner(), &owner);
    EXPECT_EQ(*entity.getPickOwnerType(), typeid(SceneNode));
    // Setting a tag and an owner leaves the group id at 1.
    EXPECT_EQ(entity.getPickable()->getPickGroupId(), 1);
}

TEST(RenderableTest, EntityWithoutGeometryDrawsNothing)
{
    Material m;
    RenderableEntity entity("e");
    // With a material set and every mask bit passed below, the missing geometry is what keeps the
    // group empty.
    entity.setMaterial(&m);
    RenderableQueue queue(nullptr);
    auto* g = static_cast<RenderableGroup*>(queue.createGroup(1, "OpaqueObjects"));
    entity.updateRenderQueue(&queue, RENDER_PASS_DRAW, ~0u);
    entity.updateRenderQueue(nullptr, RENDER_PASS_DRAW, ~0u);
    EXPECT_EQ(g->size(), 0u);
}

TEST(RenderableTest, CoarseRayBoxTest)
{
    const math::AABB3<float> box({-1, -1, -1}, {1, 1, 1});
    struct Case {
        const char* what;
        // A ray is written direction first, then origin. Directions need not have unit length: the
        // diagonal one enters the box at 4 / 0.6, about 6.7 steps from its origin. A ray lying
        // exactly in a face counts as a hit.
        Ray ray;
        bool hit;
    } cases[] = {
        {"origin inside", {{0, 0, 1}, {0.5f, 0, 0}}, true},
        {"straight at it", {{0, 0, -1}, {0, 0, 5}}, true},
        {"pointing away", {{0, 0, 1}, {0, 0, 5}}, false},
        {"passing beside", {{0, 0, -1}, {1.5f, 0, 5}}, false},
        {"diagonal through a corner region", {{-0.6f, -0.6f, -0.6f}, {5, 5, 5}}, true},
        {"parallel to an axis outside the slab", {{0, 0, -1}, {0, 5, 5}}, false},
        {"grazing a face", {{0, 0, -1}, {1, 0, 5}}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RenderableEntity::rayHitsBox(c.ray, box), c.hit) << c.what;
}

TEST(RenderableTest, ADeletedMaterialLeavesTheGroups)
{
    RenderableQueue queue(nullptr);
    auto* g = static_cast<RenderableGroup*>(queue.createGroup(1, "OpaqueObjects"));
    Renderable r;
    auto* m = new Material;
    r.setMaterial(m);
    g->addRenderable(&r);
    // The entry holds the pass obtained from the material, so it must be gone once the material is
    // deleted.
    ASSERT_EQ(g->getEntries()[0].pass, m->getPass());
    r.setMaterial(nullptr);
    delete m;
    EXPECT_EQ(g->size(), 0u);
}
