/*
 * Fills a viewport's render queue from real entities on a live GL context, then checks which
 * groups the cubes land in, in what order they are drawn, and how geometry is shared. The usual
 * path is cube(), which builds an entity under the scene root, then viewport.prepare(), which
 * fills the groups, then inGroup() or renderGroup(), which read the entries back. Group entries
 * are raw Renderable pointers, so the queue must be emptied before the entities die. The pick and
 * shadow tests skip the viewport and call updateRenderQueue on a hand-made queue that records what
 * it is offered.
 */
#include "Engine3D/GLFixture.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/Material.h"
#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/RenderEngine.h"
#include "Engine3D/Scene/Camera.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Engine3D/Scene/Scene.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Engine3D/Scene/Viewport.h"

using namespace engine3D;

namespace {

// A scene with a camera at (0, 0, 10) looking along -z, shown by a 640 x 480 viewport.
class SceneRenderGLTest : public dmvtest::GLFixture {
protected:
    // Members are destroyed in reverse order, so the entities go before the materials and the
    // viewport they refer to, and the scene goes last.
    Scene scene;
    // Created with new and never deleted by the fixture; SetUp hangs it under the scene's root
    // node.
    SceneNode* cameraNode = new SceneNode("camera");
    Camera camera;
    Viewport viewport;
    Material opaque, glass;
    std::vector<std::unique_ptr<RenderableEntity>> entities;

    void SetUp() override
    {
        GLFixture::SetUp();
        cameraNode->setParent(scene.getRootNode());
        cameraNode->setPosition({0, 0, 10});
        camera.setSceneNode(cameraNode);
        viewport.setCamera(&camera);
        viewport.setSize(640, 480);
        // An alpha of 0.5 is what sends cubes with this material to group 2 instead of group 1.
        glass.getPass()->data.diffuseColor[3] = 0.5f;
    }

    void TearDown() override
    {
        // The queue is emptied first because its entries point at renderables that the next line
        // destroys.
        viewport.clearQueue();
        entities.clear();
        // Detached while both the node and the scene still exist.
        camera.setSceneNode(nullptr);
    }

    // A unit cube at p, in its own node under the root.
    RenderableEntity* cube(const math::Vector3<float>& p, Material* material, int forcedGroup = -1)
    {
        SceneNode* node = new SceneNode("cube");
        node->setParent(scene.getRootNode());
        node->setPosition(p);
        auto entity = std::make_unique<RenderableEntity>("cube");
        entity->setGeometry(GeometryBuffer::createSolidBox({{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}));
        entity->setMaterial(material);
        // -1 means that no group is forced, and the material then decides between the opaque and
        // the transparent group.
        if (forcedGroup != -1)
            entity->setRenderGroup(forcedGroup);
        entity->setSceneNode(node);
        // The vector may move its unique_ptrs when it grows, but the entities stay where they are,
        // so pointers returned by earlier calls remain valid.
        entities.push_back(std::move(entity));
        return entities.back().get();
    }

    // The id must belong to an existing group: the iterator is dereferenced without a check
    // against groupsEnd().
    std::size_t groupSize(int id) { return viewport.findGroup(id)->second->size(); }

    bool inGroup(int id, RenderableEntity* e)
    {
        // Entries hold renderables rather than entities, so the match is made on the entity's
        // renderable.
        const auto& entries = viewport.findGroup(id)->second->asRenderableGroup()->getEntries();
        return std::any_of(entries.begin(), entries.end(),
                           [e](const RenderableEntry& x) { return x.renderable == e->getRenderable(); });
    }

    // Draws the group and answers its entries in the order they were handed to the draw list.
    std::vector<Renderable*> renderGroup(int id)
    {
        RenderDriver::pushState();
        // The final false keeps the entries after drawing. With true the group would be empty by
        // the time the loop below reads it.
        viewport.findGroup(id)->second->renderWithCamera(&camera, EPassMode::Normal, nullptr, false);
        RenderDriver::popState();
        std::vector<Renderable*> order;
        for (const RenderableEntry& e : viewport.findGroup(id)->second->asRenderableGroup()->getEntries())
            order.push_back(e.renderable);
        return order;
    }
};

} // namespace

TEST_F(SceneRenderGLTest, RenderablesLandInTheirGroups)
{
    RenderableEntity* solid = cube({0, 0, 0}, &opaque);
    RenderableEntity* clear = cube({1, 0, 0}, &glass);
    // Glass alone would put this cube in group 2; the forced group takes precedence over the
    // material.
    RenderableEntity* overlay = cube({0, 1, 0}, &glass, RENDER_GROUP_OVERLAY_3D);
    viewport.prepare();
    EXPECT_TRUE(inGroup(1, solid));
    EXPECT_TRUE(inGroup(2, clear));
    EXPECT_TRUE(inGroup(5, overlay));
    EXPECT_EQ(viewport.findGroup(5)->second->getName(), "Overlay3D");
    // Together with the three checks above, a sum of 3 proves that no cube was queued twice or in
    // a second one of these groups.
    EXPECT_EQ(groupSize(1) + groupSize(2) + groupSize(5), 3u);
    EXPECT_TRUE(solid->getRenderable()->isQueued());
    // Clearing the queue also resets the queued flag on the renderables, which draining a single
    // group does not do.
    viewport.clearQueue();
    EXPECT_FALSE(solid->getRenderable()->isQueued());
}

TEST_F(SceneRenderGLTest, CullingAgainstTheCameraOrTheGroupsOwnProjection)
{
    // The camera at z = 10 looks towards -z, so a cube at z = 20 is 10 units behind it.
    RenderableEntity* behind = cube({0, 0, 20}, &opaque);
    // On the view axis but 510 units away, so distance alone has to cull it.
    RenderableEntity* beyond = cube({0, 0, -500}, &opaque);
    // Inside the perspective view, far outside the 2-unit-high orthographic GUI view.
    RenderableEntity* wideGui = cube({30, 0, -40}, &opaque, RENDER_GROUP_GUI_2D);
    // Same place as wideGui, but this group is culled with the camera's perspective. At 640 x 480
    // the GUI view reaches only 2 * (4 / 3) / 2 = 1.33 units to either side, far short of x = 30.
    RenderableEntity* wideOverlay = cube({30, 0, -40}, &opaque, RENDER_GROUP_OVERLAY_3D);
    RenderableEntity* centreGui = cube({0, 0, 5}, &opaque, RENDER_GROUP_GUI_2D);
    viewport.prepare();
    EXPECT_FALSE(inGroup(1, behind));
    EXPECT_FALSE(inGroup(1, beyond));
    EXPECT_FALSE(inGroup(10, wideGui));
    EXPECT_TRUE(inGroup(5, wideOverlay));
    EXPECT_TRUE(inGroup(10, centreGui));

    // Moving the camera node is enough: the next fill sees the new view.
    viewport.clearQueue();
    // From z = 30 the cube at z = 20 is 10 units in front of the camera.
    cameraNode->setPosition({0, 0, 30});
    viewport.prepare();
    EXPECT_TRUE(inGroup(1, behind));
}

TEST_F(SceneRenderGLTest, HiddenLayersAreNotVisited)
{
    RenderableEntity* hidden = cube({0, 0, 0}, &opaque);
    // The cube is visited when its mask shares a bit with the camera's: 0x8000 & 0x1 is 0, so the
    // first fill skips it, while 0x8000 & 0x8000 is not.
    hidden->setVisibilityMask(0x8000);
    camera.renderMask = 0x1;
    viewport.prepare();
    EXPECT_FALSE(inGroup(1, hidden));
    camera.renderMask = 0x8000;
    // No clearQueue is needed between the fills, since the first one queued nothing.
    viewport.prepare();
    EXPECT_TRUE(inGroup(1, hidden));
}

TEST_F(SceneRenderGLTest, TransparentGroupDrawsFarthestFirst)
{
    // Added as mid, far, near, so neither the order of addition nor its reverse matches the
    // expected result. From the camera at z = 10 the distances are 10, 30 and 5.
    RenderableEntity* mid = cube({0, 0, 0}, &glass);
    RenderableEntity* far = cube({0, 0, -20}, &glass);
    RenderableEntity* near = cube({0, 0, 5}, &glass);
    viewport.prepare();
    EXPECT_EQ(renderGroup(RENDER_GROUP_TRANSPARENT_OBJECTS),
              (std::vector<Renderable*>{far->getRenderable(), mid->getRenderable(), near->getRenderable()}));
    // Drawing sorted the entries in place, so the first is now the far cube: 10 - (-20) = 30, and
    // 30 squared is 900.
    EXPECT_NEAR(viewport.findGroup(2)->second->asRenderableGroup()->getEntries()[0].squaredDistance, 900.0f, 1e-2f);

    // Nearest first on request.
    viewport.findGroup(2)->second->asRenderableGroup()->setSortMode(RenderableGroup::SORT_NEAREST_FIRST);
    // The same entries are sorted again on the next draw, without refilling the queue.
    EXPECT_EQ(renderGroup(RENDER_GROUP_TRANSPARENT_OBJECTS).front(), near->getRenderable());
}

TEST_F(SceneRenderGLTest, OrthographicViewKeepsTheOrderOfAddition)
{
    Frustum ortho(1.0f, 100.0f, 4.0f / 3.0f, 0.1f, 100.0f);
    // Has to come before prepare(), which culls with the camera's current frustum.
    camera.copyFrustum(ortho);
    // This cube is 5 units from the camera and the next one 30, so a farthest-first sort would
    // swap them. The expected order shows that no such sort happens in an orthographic view.
    RenderableEntity* a = cube({0, 0, 5}, &glass);
    RenderableEntity* b = cube({0, 0, -20}, &glass);
    viewport.prepare();
    EXPECT_EQ(renderGroup(RENDER_GROUP_TRANSPARENT_OBJECTS), (std::vector<Renderable*>{a->getRenderable(), b->getRenderable()}));
}

TEST_F(SceneRenderGLTest, ClearAfterEmptiesButLeavesTheFlags)
{
    RenderableEntity* solid = cube({0, 0, 0}, &opaque);
    viewport.prepare();
    RenderDriver::pushState();
    // The final true empties the group once it is drawn.
    viewport.findGroup(1)->second->renderWithCamera(&camera, EPassMode::Normal, nullptr, true);
    RenderDriver::popState();
    EXPECT_EQ(groupSize(1), 0u);
    // isQueued() therefore does not tell whether a group still holds the renderable; the flag
    // stays set until the queue itself is cleared.
    EXPECT_TRUE(solid->getRenderable()->isQueued());
}

TEST_F(SceneRenderGLTest, GeometryOwnershipAndUsers)
{
    RenderableEntity* e = cube({0, 0, 0}, &opaque);
    Renderable* r = e->getRenderable();
    // cube() passed its geometry as a unique_ptr, so the renderable owns this buffer. The raw
    // pointer overload of setGeometry only borrows.
    GeometryBuffer* owned = r->getGeometry();
    ASSERT_NE(e->getPickable()->getRecord(), nullptr);
    EXPECT_EQ(e->getPickable()->getRecord()->geometry, owned);
    EXPECT_NE(std::find(RenderEngine::instance()->renderables().begin(), RenderEngine::instance()->renderables().end(), r),
              RenderEngine::instance()->renderables().end());

    e->setGeometry(owned); // borrowing the same geometry: nothing changes, not even ownership
    EXPECT_TRUE(r->getOwnsGeometry());

    std::unique_ptr<GeometryBuffer> shared = GeometryBuffer::createSolidBox({{0, 0, 0}, {2, 2, 2}});
    e->setGeometry(shared.get()); // the owned one is deleted here
    // The buffer keeps a list of the renderables that use it, and borrowing is enough to be
    // listed.
    EXPECT_EQ(shared->users(), (std::vector<Renderable*>{r}));
    EXPECT_EQ(e->getLocalAABB().maximum.x, 2.0f);
    EXPECT_EQ(e->getPickable()->getRecord()->geometry, shared.get());
    EXPECT_FALSE(r->getOwnsGeometry());
    // Dropping the geometry also takes the renderable off the buffer's user list, removes the pick
    // record and invalidates the world box.
    e->setGeometry(nullptr);
    EXPECT_TRUE(shared->users().empty());
    EXPECT_EQ(e->getPickable()->getRecord(), nullptr);
    EXPECT_FALSE(r->getWorldAABB().isValid());

    // A borrowed buffer handed over afterwards is owned from then on (and deleted once).
    GeometryBuffer* handed = shared.get();
    e->setGeometry(handed);
    // The move leaves shared empty, so handed is the pointer to use from here on; it stays valid
    // for as long as e keeps the buffer.
    e->setGeometry(std::move(shared));
    EXPECT_TRUE(r->getOwnsGeometry());
    EXPECT_EQ(r->getGeometry(), handed);
    // Borrowing and then taking over the same buffer must leave one entry in the list, not two.
    EXPECT_EQ(handed->users(), (std::vector<Renderable*>{r}));
    // Two entities on one buffer: only its owner deletes it.
    RenderableEntity* other = cube({1, 0, 0}, &opaque);
    // This replaces the box that other owned with a borrowed one, so both renderables are now
    // users of handed.
    other->setGeometry(handed);
    EXPECT_FALSE(other->getRenderable()->getOwnsGeometry());
    EXPECT_EQ(handed->users().size(), 2u);
    other->setGeometry(nullptr);
    EXPECT_EQ(handed->users(), (std::vector<Renderable*>{r}));
}

TEST_F(SceneRenderGLTest, WorldBoxFollowsTheNode)
{
    RenderableEntity* e = cube({0, 0, 0}, &opaque);
    // Scaling by 2 turns the half size of 0.5 into 1, so around x = 5 the box runs from 4 to 6.
    e->getSceneNode()->setTransform({{5, 0, 0}, {1, 0, 0, 0}, {2, 2, 2}});
    // No viewport fill runs in this test, so the new transform is read by hand before the boxes
    // are checked.
    e->readTransformDirty();
    EXPECT_EQ(e->getWorldAABB().minimum.x, 4.0f);
    EXPECT_EQ(e->getRenderable()->getWorldAABB().maximum.x, 6.0f);
    EXPECT_EQ(e->getSceneNode()->getWorldAABB().maximum.x, 6.0f);
}

namespace {

// A queue that carries a pick ray, a light frustum and a caster list, with one recording group.
class ProbeGroup : public RenderableGroup {
public:
    using RenderableGroup::RenderableGroup;
    // Copies of the offered records, in the order they arrive.
    std::vector<PickRecord> records;
    void addRecord(const PickRecord& r) override { records.push_back(r); }
};

class ProbeQueue : public RenderableQueue {
public:
    // Id 1 is the group that opaque cubes go to. Constructing the group with this queue is enough
    // for records to reach it.
    ProbeQueue() : RenderableQueue(nullptr) { group = new ProbeGroup(this, 1, "OpaqueObjects"); }
    // Returning true tells the caller that there is a ray, so ray and pickRadius must be set
    // before a picking pass.
    bool getPickRay(Ray& r, float& radius) const override
    {
        r = ray;
        radius = pickRadius;
        return true;
    }
    // Hands out the member itself, so a view matrix set on light applies to the next pass.
    Frustum* getLightFrustum() override { return &light; }
    void addShadowCaster(Renderable* r) override { casters.push_back(r); }

    ProbeGroup* group;
    Ray ray;
    float pickRadius = 0.0f;
    Frustum light{1.0f, 1.0f, 0.5f, 50.0f};
    std::vector<Renderable*> casters;
};

} // namespace

TEST_F(SceneRenderGLTest, PickPassOffersRecordsNearTheRay)
{
    RenderableEntity* e = cube({0, 0, 0}, &opaque);
    ProbeQueue q;
    q.setCamera(&camera);
    // Passes 1.2 units from the cube's centre: 0.7 beyond its face.
    q.ray = {{0, 0, -1}, {1.2f, 0, 10}};
    e->updateRenderQueue(&q, RENDER_PASS_PICKING, ~0u);
    EXPECT_TRUE(q.group->records.empty()) << "not pick-enabled";
    e->setPickable(true);
    e->updateRenderQueue(&q, RENDER_PASS_PICKING, ~0u);
    EXPECT_TRUE(q.group->records.empty()) << "missed without a radius";
    // A radius of 1.0 covers the 0.7 gap between the ray and the cube's face, where a radius of 0
    // did not.
    q.pickRadius = 1.0f;
    e->updateRenderQueue(&q, RENDER_PASS_PICKING, ~0u);
    ASSERT_EQ(q.group->records.size(), 1u);
    EXPECT_EQ(q.group->records[0].pickable, e->getPickable());
    // The queue is local and goes before the fixture's camera, so it lets go of the camera first.
    q.setCamera(nullptr);
}

TEST_F(SceneRenderGLTest, ShadowPassesCollectCasters)
{
    RenderableEntity* caster = cube({0, 0, -10}, &opaque);
    // Casts shadows but lies behind the light, which looks along -z from the origin. The third
    // cube shares the first one's place but has no shadow flag.
    RenderableEntity* outside = cube({0, 0, 100}, &opaque);
    RenderableEntity* plain = cube({0, 0, -10}, &opaque);
    caster->setCastsShadows(true);
    outside->setCastsShadows(true);
    ProbeQueue q;
    q.light.setViewMatrix(math::Matrix4<float>());
    for (RenderableEntity* e : {caster, outside, plain})
        e->updateRenderQueue(&q, RENDER_PASS_LIGHT_FRUSTUM, ~0u);
    EXPECT_EQ(q.casters, (std::vector<Renderable*>{caster->getRenderable()}));
    q.casters.clear();
    for (RenderableEntity* e : {caster, outside, plain})
        e->updateRenderQueue(&q, RENDER_PASS_SHADOW_CASTERS, ~0u);
    // This pass does not cull against the light frustum, so outside is collected too, while plain
    // still is not.
    EXPECT_EQ(q.casters.size(), 2u);
}

TEST_F(SceneRenderGLTest, AnEmptyGroupClearsOnlyWhenAskedTo)
{
    const float green[4] = {0, 1, 0, 1};
    RenderableQueue queue(nullptr);
    auto* g = static_cast<RenderableGroup*>(queue.createGroup(5, "Overlay3D"));
    g->setClearMask(GL_COLOR_BUFFER_BIT);
    g->setClearColor(green);
    dmvtest::SmallTarget target;
    // Filled with red, so the green channel reads 0 until a clear with the green colour takes
    // place.
    target.fill(1, 0, 0);
    g->render(&camera, g->getFrustum(), EPassMode::Normal, nullptr, false);
    EXPECT_EQ(target.green(), 0);
    g->setClearWhenEmpty(true);
    g->render(&camera, g->getFrustum(), EPassMode::Normal, nullptr, false);
    EXPECT_EQ(target.green(), 255);

    // Red again, so that the green left by the previous clear cannot satisfy the next check.
    target.fill(1, 0, 0);
    g->setClearWhenEmpty(false);
    RenderableEntity* e = cube({0, 0, 0}, &opaque);
    g->addRenderable(e->getRenderable());
    // The final true drops the entry after drawing, so the local queue keeps no pointer to the
    // cube.
    g->render(&camera, g->getFrustum(), EPassMode::Normal, nullptr, true);
    EXPECT_EQ(target.green(), 255) << "a group with entries clears";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SceneRenderGLTest, ApplyViewportScalesAndOffsets)
{
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
    viewport.setClearColor(grey);
    viewport.setPosition(1, 2);
    viewport.setSize(10, 20);
    RenderDriver::pushState();
    // Arguments are offset x, offset y, scale x and scale y. Position: 3 + 1 * 2 = 5 and 4 + 2 *
    // 0.5 = 5; size: 10 * 2 = 20 and 20 * 0.5 = 10.
    viewport.applyViewport(3, 4, 2, 0.5f);
    GLint rect[4] = {0, 0, 0, 0};
    // Read back before popState, while the values set by applyViewport are still in force.
    glGetIntegerv(GL_VIEWPORT, rect);
    GLfloat clear[4] = {0, 0, 0, 0};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    RenderDriver::popState();
    EXPECT_EQ(rect[0], 5);
    EXPECT_EQ(rect[1], 5);
    EXPECT_EQ(rect[2], 20);
    EXPECT_EQ(rect[3], 10);
    EXPECT_FLOAT_EQ(clear[0], 0.5f);
}

TEST_F(SceneRenderGLTest, OwnProjectionGroupsFollowACameraMovedSinceTheLastFrame)
{
    // The scene's single cube is in a group with its own projection, so that group has to pick up
    // the camera's new position itself.
    RenderableEntity* gui = cube({0, 0, 5}, &opaque, RENDER_GROUP_GUI_2D);
    viewport.prepare();
    EXPECT_TRUE(inGroup(10, gui));
    viewport.clearQueue();
    // Moved sideways out of the 2-unit-high view before anything else reads the camera.
    cameraNode->setPosition({40, 0, 10});
    // The view is now centred on x = 40 and reaches about 1.33 units to either side, so the cube
    // at x = 0 is out.
    viewport.prepare();
    EXPECT_FALSE(inGroup(10, gui));
}
