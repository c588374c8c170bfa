/*
 * Tests what a component's geometry shares, when it is drawn or picked, and which pixels it may
 * touch. A test hangs components under a layer's root, lets the layer's node fill a render queue
 * for the draw or the pick pass, and reads back the entries, pick records or rendered pixels.
 * Tests that need a camera build a CameraView of their own beside the fixture's viewport and
 * layer. Queues and passes hold plain pointers, so they are cleared before the components or
 * textures they point to are destroyed.
 */
#include "Engine3D/GLFixture.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/GL/Texture.h"
#include "Engine3D/GL/VertexFormat.h"
#include "Engine3D/GUI/GUIComponent.h"
#include "Engine3D/GUI/GUIComponentGeometry.h"
#include "Engine3D/GUI/GUILayer.h"
#include "Engine3D/Material.h"
#include "Engine3D/Scene/Camera.h"
#include "Engine3D/Scene/PickLayer.h"
#include "Engine3D/Scene/Renderable.h"
#include "Engine3D/Scene/Scene.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Engine3D/Scene/Viewport.h"

using namespace engine3D;

namespace {

// Collects what the pick pass offers, group by group.
class PickGroup : public RenderableGroup {
public:
    using RenderableGroup::RenderableGroup;
    std::vector<PickRecord> records;
    void addRecord(const PickRecord& r) override { records.push_back(r); }
};

// Stands in for a viewport's queue during a pick pass, so the offered records can be read
// directly, with the 2D and 3D groups kept apart.
class PickQueue : public RenderableQueue {
public:
    PickQueue() : RenderableQueue(nullptr)
    {
        gui2D = new PickGroup(this, RENDER_GROUP_GUI_2D, "GUI2D");
        gui3D = new PickGroup(this, RENDER_GROUP_GUI_3D, "GUI3D");
    }
    PickGroup* gui2D;
    PickGroup* gui3D;
};

// A GUI layer on a camera and view of its own, as the interface draws and picks it.
struct CameraView {
    Scene scene;
    SceneNode* cameraNode = new SceneNode("camera");
    Camera camera;
    Viewport view;
    GUILayer gui;

    CameraView(int width, int height)
    {
        cameraNode->setParent(scene.getRootNode());
        camera.setSceneNode(cameraNode);
        view.setCamera(&camera);
        view.setSize(width, height);
        gui.setViewport(&view);
        gui.attachToNode(cameraNode);
    }
    ~CameraView()
    {
        // The body runs while the members are still alive: queue entries go before the renderables
        // they point to, and the layer and camera leave the camera node before the scene goes.
        view.clearQueue();
        gui.attachToNode(nullptr);
        camera.setSceneNode(nullptr);
    }
};

// Gives each test a 1600 by 900 view and a new layer. The shorter side spans two GUI units, so one
// unit is 450 pixels and a component left at its default size of 1 by 1 is 450 pixels square.
class GUIComponentGeometryGLTest : public dmvtest::GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        viewport.setSize(1600, 900);
        layer.reset(new GUILayer());
        layer->setViewport(&viewport);
    }
    void TearDown() override
    {
        viewport.clearQueue();
        layer.reset();
    }

    GUIComponent* add(GUIComponent* parent)
    {
        auto* c = new GUIComponent();
        parent->addChild(c);
        return c;
    }
    // Runs a draw pass and lists the renderables that reached the 2D group. Clearing first keeps
    // entries of an earlier call out of the result. The group lookup is dereferenced unchecked, so
    // the queue must already have that group.
    std::vector<Renderable*> drawn()
    {
        viewport.clearQueue();
        layer->getNode()->updateRenderQueue(viewport.getRenderQueue(), RENDER_PASS_DRAW, ~0u);
        std::vector<Renderable*> out;
        for (const RenderableEntry& e : viewport.findGroup(RENDER_GROUP_GUI_2D)->second->asRenderableGroup()->getEntries())
            out.push_back(e.renderable);
        return out;
    }
    // The pick counterpart of drawn(). Its queue is local, so nothing carries over between calls.
    // Records in the 3D group are left out.
    std::vector<Pickable*> picked()
    {
        PickQueue queue;
        layer->getNode()->updateRenderQueue(&queue, RENDER_PASS_PICKING, ~0u);
        std::vector<Pickable*> out;
        for (const PickRecord& r : queue.gui2D->records)
            out.push_back(r.pickable);
        return out;
    }
    static bool has(const std::vector<Pickable*>& v, GUIComponent* c)
    {
        return std::find(v.begin(), v.end(), c->getGeometry()->getPickable()) != v.end();
    }
    static bool has(const std::vector<Renderable*>& v, GUIComponent* c)
    {
        return std::find(v.begin(), v.end(), c->getGeometry()->getRenderable()) != v.end();
    }

    Viewport viewport;
    std::unique_ptr<GUILayer> layer;
};

} // namespace

// The quad comes from the layer registry, a singleton, so components with materials of their own
// still point to one geometry buffer.
TEST_F(GUIComponentGeometryGLTest, FiftyComponentsShareOneQuad)
{
    std::vector<GUIComponent*> components;
    for (int i = 0; i < 50; ++i)
        components.push_back(add(layer->getRoot()));
    GeometryBuffer* quad = GUILayerRegistry::instance().getQuad();
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(GUILayerRegistry::instance().quadBuildCount(), 1);
    for (GUIComponent* c : components)
        EXPECT_EQ(c->getGeometry()->getRenderable()->getGeometry(), quad);
    EXPECT_GE(quad->users().size(), 51u) << "the root and the fifty";
    EXPECT_EQ(quad->vertexCount(), 4u);
    EXPECT_EQ(quad->indexCount(), 6u);
    EXPECT_EQ(quad->mode(), 4u);
    EXPECT_EQ(quad->format(), VertexFormat::get(VAM_POSITION3D | VAM_TEXCOORD0));
    EXPECT_EQ(quad->getBounds().minimum, math::Vector3<float>(-1, -1, 0));
    EXPECT_EQ(quad->getBounds().maximum, math::Vector3<float>(1, 1, 0));
    // Four corners make two triangles, 0-1-2 and 0-2-3, sharing the diagonal from 0 to 2; hence
    // six indices for four vertices.
    EXPECT_EQ(quad->pickIndices(), (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3}));

    Material* m = components[0]->getGeometry()->getMaterial();
    EXPECT_EQ(m->getPass()->autoSelectionMask(), 18);
    EXPECT_NE(m->getPass()->program(), nullptr);
    EXPECT_TRUE(m->getPass()->hasFeatureFlags(PassData::BlendFunction | PassData::Scissor));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The two components differ in the texture on unit 0 alone. Without one, a component stays out of
// the draw group but is still offered for picking, as the root is too.
TEST_F(GUIComponentGeometryGLTest, AnUntexturedComponentIsPickedButNotDrawn)
{
    GUIComponent* plain = add(layer->getRoot());
    GUIComponent* textured = add(layer->getRoot());
    std::vector<unsigned char> white(4 * 4 * 4, 255);
    Texture texture;
    texture.create("white", 4, 4, true, false, PIXEL_FORMAT_RGBA, 0, white.data(), false);
    textured->getGeometry()->getMaterial()->getPass()->setTexture(0, &texture);

    const std::vector<Renderable*> d = drawn();
    const std::vector<Pickable*> p = picked();
    EXPECT_FALSE(has(d, plain));
    EXPECT_TRUE(has(d, textured));
    EXPECT_TRUE(has(p, plain));
    EXPECT_TRUE(has(p, textured));
    EXPECT_TRUE(has(p, layer->getRoot()));
    // The texture is a local and dies at the end of this body, before TearDown drops the layer, so
    // the pass has to let go of it here.
    textured->getGeometry()->getMaterial()->getPass()->setTexture(0, nullptr);
    viewport.clearQueue();
}

TEST_F(GUIComponentGeometryGLTest, AHiddenAncestorHidesDrawingAndPicking)
{
    GUIComponent* parent = add(layer->getRoot());
    GUIComponent* child = add(parent);
    std::vector<unsigned char> white(4 * 4 * 4, 255);
    Texture texture;
    texture.create("white", 4, 4, true, false, PIXEL_FORMAT_RGBA, 0, white.data(), false);
    child->getGeometry()->getMaterial()->getPass()->setTexture(0, &texture);
    // Both must hold before the parent is hidden, or the negative checks below would prove
    // nothing.
    ASSERT_TRUE(has(drawn(), child));
    ASSERT_TRUE(has(picked(), child));

    parent->setVisible(false);
    EXPECT_FALSE(has(drawn(), child));
    EXPECT_FALSE(has(picked(), child));
    EXPECT_FALSE(has(picked(), parent));
    EXPECT_TRUE(has(picked(), layer->getRoot()));

    parent->setVisible(true);
    // Moves the child from the 2D to the 3D group. Since picked() reads just the 2D group, a queue
    // is filled by hand; the parent stays in 2D, which leaves a single 3D record.
    child->setDrawIn3D(1);
    PickQueue queue;
    layer->getNode()->updateRenderQueue(&queue, RENDER_PASS_PICKING, ~0u);
    ASSERT_EQ(queue.gui3D->records.size(), 1u);
    EXPECT_EQ(queue.gui3D->records[0].pickable, child->getGeometry()->getPickable());
    child->getGeometry()->getMaterial()->getPass()->setTexture(0, nullptr);
    viewport.clearQueue();
}

// The parent, 400 by 300 and centred, starts at x (1600 - 400) / 2 = 600 and y (900 - 300) / 2 =
// 300. The child takes that rectangle as its clip, with the pass's scissor counted from the bottom
// of the view.
TEST_F(GUIComponentGeometryGLTest, EachComponentIsClippedToItsParentAndFollowsItsNode)
{
    GUIComponent* parent = add(layer->getRoot());
    parent->setPixelSize(400, 300);
    GUIComponent* child = add(parent);
    GUIComponentGeometry* g = child->getGeometry();
    g->readTransformDirty();
    // Points into the pass's own data, not at a copy, so it shows the new clip once the parent has
    // moved.
    const std::int32_t* clip = g->getMaterial()->getPass()->data.scissorRect;
    const GUIPixelRect r = parent->pixelRect();
    EXPECT_EQ(r, (GUIPixelRect{600, 300, 400, 300}));
    EXPECT_EQ((std::vector<std::int32_t>(clip, clip + 4)), (std::vector<std::int32_t>{600, 900 - 300 - 300, 400, 300}))
        << "measured from the bottom";
    EXPECT_EQ((std::vector<std::int32_t>(g->getPickScissor(), g->getPickScissor() + 4)),
              (std::vector<std::int32_t>{600, 300, 400, 300}));
    // Picking keeps to it: a pixel beside the parent, or above it, picks nothing of the child.
    const Pickable* pickable = g->getPickable();
    // The clip covers x 600 to 999 and y 300 to 599. So 599 is one pixel short of its left edge,
    // and y 600 = 300 + 300 is the first row past its end.
    EXPECT_TRUE(pickable->pickClipContains(700, 400));
    EXPECT_FALSE(pickable->pickClipContains(599, 400));
    EXPECT_FALSE(pickable->pickClipContains(700, 600));
    EXPECT_TRUE(parent->getGeometry()->getPickable()->pickClipContains(5, 5)) << "the root's children: the view";
    const std::int32_t* rootClip = parent->getGeometry()->getMaterial()->getPass()->data.scissorRect;
    parent->getGeometry()->readTransformDirty();
    EXPECT_EQ((std::vector<std::int32_t>(rootClip, rootClip + 4)), (std::vector<std::int32_t>{0, 0, 1600, 900}))
        << "the root's children clip to the viewport";

    // The returned count rises when the transform is evaluated again. Moving the parent by one
    // unit must add exactly one, and it shifts the clip's left edge by 450 pixels.
    const unsigned int before = g->readTransformDirty();
    parent->setPosition({1.0f, 0.0f});
    EXPECT_EQ(g->readTransformDirty(), before + 1) << "moving the parent re-evaluates the child";
    EXPECT_EQ(clip[0], 600 + 450);
    const math::Matrix4<float>& world = g->getRenderable()->getWorldMatrix();
    const math::Vector3<float> node = child->getGeometryNode()->getWorldTransform().position;
    EXPECT_EQ(math::Matrix4<float>::transformPoint(world, {0, 0, 0}), node);
}

// Picked as the interface picks, through the view's pick layer: a child wider than its parent
// answers inside the parent only; beside it the pick finds what lies under the child there.
TEST_F(GUIComponentGeometryGLTest, APickOutsideAComponentsClipMissesIt)
{
    CameraView v(160, 90);
    v.camera.pickMask = GUIComponentGeometry::kVisibilityBit;
    GUILayer& gui = v.gui;
    PickLayer pick(&v.view);
    GUIComponent* parent = add(gui.getRoot());
    parent->setPixelSize(40, 30);
    GUIComponent* wide = add(parent);
    wide->setPixelSize(120, 30);
    gui.getRoot()->updateTree(0.0f);
    // The parent spans x 60 to 100 and y 30 to 60 in event pixels; the child, centred on it,
    // x 20 to 140.
    const auto at = [&](float x, float y) { return pick.pickAt(x, y); };
    EXPECT_EQ(at(80, 45), wide->getGeometry()->getPickable()) << "inside both";
    EXPECT_EQ(at(95, 40), wide->getGeometry()->getPickable()) << "inside both";
    // Both points lie within the child's 20 to 140 but outside the parent's 60 to 100, one on
    // either side. The child's quad is there, so its clip alone has to reject them.
    for (const float x : {30.0f, 130.0f}) {
        SCOPED_TRACE(x);
        const Pickable* hit = at(x, 45);
        EXPECT_NE(hit, wide->getGeometry()->getPickable()) << "the child outside its parent";
        EXPECT_NE(hit, parent->getGeometry()->getPickable());
    }
}

// In an 8 by 8 view one unit is 4 pixels. The face first fills the view with its texture, then
// shrinks to 4 by 4 and serves just as the clip of a larger child.
TEST_F(GUIComponentGeometryGLTest, ATexturedComponentDrawsOverTheViewInGUI2D)
{
    CameraView v(8, 8);
    Camera& camera = v.camera;
    Viewport& small = v.view;
    GUILayer& gui = v.gui;
    GUIComponent* face = add(gui.getRoot());
    for (int edge = 0; edge < 4; ++edge)
        face->setEdgeFixed(edge, false);
    face->setPixelSize(8, 8);
    std::vector<unsigned char> green(4 * 4 * 4, 0);
    for (std::size_t i = 0; i < green.size(); i += 4) {
        green[i + 1] = 255;
        green[i + 3] = 255;
    }
    Texture texture;
    // With its mipmaps: the pass binds it under GL's default filter, which samples them.
    texture.create("green", 4, 4, true, false, PIXEL_FORMAT_RGBA, 0, green.data(), true);
    face->getGeometry()->getMaterial()->getPass()->setTexture(0, &texture);

    // Drawn with the program's lighting shader, which shoulders full white a little short of it;
    // a face taking the scene's light, which the GUI groups do not pass, would come out black.
    const auto isTexture = [](int x, int y) {
        // Starts at zero, which neither check accepts, so a read that writes nothing makes the
        // test fail.
        unsigned char px[4] = {0, 0, 0, 0};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        return px[0] < 10 && px[1] > 200 && px[2] < 10;
    };
    const auto isBackground = [](int x, int y) {
        unsigned char px[4] = {0, 0, 0, 0};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        return px[0] == 255 && px[1] == 0 && px[2] == 0;
    };
    dmvtest::SmallTarget target;
    target.fill(1, 0, 0);
    gui.getNode()->updateRenderQueue(small.getRenderQueue(), RENDER_PASS_DRAW, ~0u);
    RenderGroup* group = small.findGroup(RENDER_GROUP_GUI_2D)->second;
    ASSERT_EQ(group->size(), 1u);
    group->renderWithCamera(&camera, EPassMode::Normal, nullptr, true);
    for (const auto& at : {std::make_pair(4, 4), std::make_pair(0, 0), std::make_pair(7, 7)})
        EXPECT_TRUE(isTexture(at.first, at.second)) << at.first << ", " << at.second;

    // A child twice its parent's size is clipped to the parent's rectangle.
    face->getGeometry()->getMaterial()->getPass()->setTexture(0, nullptr);
    // Centred, the face now spans pixels 2 to 5 on both axes. Without a texture it no longer
    // draws, yet it still clips its child.
    face->setPixelSize(4, 4);
    GUIComponent* wide = add(face);
    wide->setPixelSize(8, 8);
    wide->getGeometry()->getMaterial()->getPass()->setTexture(0, &texture);
    target.fill(1, 0, 0);
    gui.getNode()->updateRenderQueue(small.getRenderQueue(), RENDER_PASS_DRAW, ~0u);
    // Nothing here clears the queue between the two passes, so a count of 1 also shows that the
    // face's entry from the first pass is gone.
    ASSERT_EQ(group->size(), 1u);
    group->renderWithCamera(&camera, EPassMode::Normal, nullptr, true);
    EXPECT_TRUE(isTexture(4, 4));
    EXPECT_TRUE(isTexture(2, 5));
    EXPECT_TRUE(isBackground(0, 0)) << "outside the parent";
    EXPECT_TRUE(isBackground(7, 3)) << "outside the parent";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The texture is declared after v and so is destroyed before it; the pass must drop the
    // pointer first.
    wide->getGeometry()->getMaterial()->getPass()->setTexture(0, nullptr);
}
