/*
 * Checks the viewport's bookkeeping without drawing: its named groups and their states, aspect
 * ratios, listener broadcasts, readiness, automatic resizing, and the scene's sun rig. Listeners
 * write to one shared log, so a single comparison covers both what was sent and in which order.
 * Several tests destroy a camera, scene, listener or viewport while others still refer to it, to
 * show that the links are undone from either side.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Engine3D/GL/RenderEnums.h"
#include "Engine3D/Light.h"
#include "Engine3D/Scene/Camera.h"
#include "Engine3D/Scene/Scene.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Engine3D/Scene/Viewport.h"

using namespace engine3D;

namespace {

constexpr std::uint32_t kColor = kClearColorBuffer, kDepth = kClearDepthBuffer;
// Key of the depth test in a render state's table of enabled capabilities.
constexpr GLEnumValue kDepthTest = rawValue(ECapability::DepthTest);

// Logs one line per notification, prefixed with its name so that several recorders can share a
// log. The two optional pointers make it change the listener list from inside a size broadcast.
class Recorder : public ViewportListener {
public:
    std::vector<std::string>* log;
    std::string name;
    Viewport* removeOnSize = nullptr;
    Recorder* deleteOnSize = nullptr;

    Recorder(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
    void onViewportPositionChanged(int x, int y) override
    {
        log->push_back(name + " pos " + std::to_string(x) + "," + std::to_string(y));
    }
    void onViewportSizeChanged(int w, int h) override
    {
        log->push_back(name + " size " + std::to_string(w) + "x" + std::to_string(h));
        // The line is logged first, so a listener that removes itself still shows that it was
        // called.
        if (removeOnSize)
            removeOnSize->removeListener(this);
        if (deleteOnSize) {
            delete deleteOnSize;
            // Reset so that a second size change does not delete the same recorder again.
            deleteOnSize = nullptr;
        }
    }
    void onViewportCameraChanged(Camera* c) override { log->push_back(name + (c ? " camera" : " no camera")); }
};

// Answers null for an id without a group, which lets a test assert on the result before using it.
RenderableGroup* group(Viewport& v, int id)
{
    auto it = v.findGroup(id);
    return it == v.groupsEnd() ? nullptr : it->second->asRenderableGroup();
}

} // namespace

TEST(ViewportTest, NamedGroups)
{
    Viewport v;
    std::vector<int> ids;
    for (auto it = v.groupsBegin(); it != v.groupsEnd(); ++it)
        ids.push_back(it->first);
    // Iteration goes by ascending id, and there is no group 7.
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 8, 9, 10}));
    EXPECT_EQ(v.findGroup(7), v.groupsEnd());

    // The expected defaults, one row per group. Sort mode 2 is the one that draws the farthest
    // entry first, and group 2 alone starts with it.
    struct Row {
        int id;
        const char* name;
        std::uint32_t clearMask;
        bool depthTest;
        bool depthWrites;
        std::uint32_t cameraFlags;
        int sortMode;
        bool lighting;
    } rows[] = {
        {0, "Sky", kColor | kDepth, false, false, 1, 0, true},
        {1, "OpaqueObjects", 0, true, true, 0, 0, true},
        {2, "TransparentObjects", 0, true, true, 0, 2, true},
        {3, "PostPostProcessOpaqueObjects", 0, false, true, 0, 0, true},
        {4, "PostPostProcessTransparentObjects", 0, false, true, 0, 0, true},
        {5, "Overlay3D", kDepth, true, true, 0, 0, true},
        {6, "Overlay3DOrtho", kDepth, true, true, 0, 0, true},
        {8, "GUI3D", kDepth, true, true, 0, 0, false},
        {9, "GUI3DOrtho", 0, false, true, 4, 0, true},
        {10, "GUI2D", kDepth, false, true, 4, 0, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        RenderableGroup* g = group(v, r.id);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->getName(), r.name);
        EXPECT_EQ(g->getClearMask(), r.clearMask);
        // at() throws when the key is absent, so a group has to state its depth test explicitly,
        // even when it is off.
        EXPECT_EQ(g->getRenderState().enables.at(kDepthTest), r.depthTest ? 1u : 0u);
        EXPECT_EQ(g->getRenderState().depthWriteMask, r.depthWrites);
        EXPECT_EQ(g->getCameraFlags(), r.cameraFlags);
        EXPECT_EQ(g->getSortMode(), r.sortMode);
        EXPECT_EQ(g->getUseSceneLighting(), r.lighting);
        // The sky group clears even without entries, so a frame with no sky still starts from a
        // cleared target.
        EXPECT_EQ(g->getClearWhenEmpty(), r.id == 0);
    }
    EXPECT_NE(dynamic_cast<TransparentRenderableGroup*>(group(v, 2)), nullptr);
    for (int id : {9, 10}) {
        // These two groups bring an orthographic projection of their own instead of using the
        // camera's.
        Frustum& f = group(v, id)->getFrustum();
        EXPECT_EQ(f.getProjectionType(), Orthographic);
        EXPECT_EQ(f.getOrthoHeight(), 2.0f);
        EXPECT_EQ(f.getNear(), 0.05f);
        EXPECT_EQ(f.getFar(), 100.0f);
    }
}

TEST(ViewportTest, ZeroSizesKeepAFiniteAspectRatio)
{
    Viewport v;
    Camera camera;
    v.setCamera(&camera);
    // No size has been set yet, and the ratio falls back to 1.
    EXPECT_EQ(camera.getAspectRatio(), 1.0f);
    v.setSize(800, 400);
    EXPECT_EQ(camera.getAspectRatio(), 2.0f);
    // 800 / 0 has no finite value, so the ratio falls back to 1 and the projection matrix stays
    // finite.
    v.setSize(800, 0);
    EXPECT_EQ(camera.getAspectRatio(), 1.0f);
    EXPECT_TRUE(std::isfinite(camera.getFrustum().getProjectionMatrix()[0]));
    // 0 / 300 would be finite but 0, and a projection divides by the ratio, so this falls back to
    // 1 as well.
    v.setSize(0, 300);
    EXPECT_EQ(camera.getAspectRatio(), 1.0f);
    // The groups that keep their own projection follow the camera's ratio.
    v.setSize(300, 100);
    // 300 / 100 = 3. The height stays at 2, so the view becomes 6 units wide.
    EXPECT_EQ(group(v, 10)->getFrustum().getAspectRatio(), 3.0f);
    EXPECT_EQ(group(v, 10)->getFrustum().getOrthoHeight(), 2.0f);
}

TEST(ViewportTest, ListenersHearChangesOnlyWhenSomethingChanged)
{
    std::vector<std::string> log;
    Viewport v;
    Recorder a(&log, "a"), b(&log, "b");
    v.addListener(&a);
    v.addListener(&b);
    // Equals the position the viewport starts with, so nothing is sent. The repeated setSize and
    // setCamera below are silent for the same reason.
    v.setPosition(0, 0);
    v.setPosition(3, 4);
    v.setSize(10, 20);
    v.setSize(10, 20);
    Camera camera;
    v.setCamera(&camera);
    v.setCamera(&camera);
    v.setCamera(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"a pos 3,4", "b pos 3,4", "a size 10x20", "b size 10x20", "a camera",
                                             "b camera", "a no camera", "b no camera"}));
    // The log stays at its 8 lines (four changes heard by two listeners), although the size does
    // change.
    v.setSizeSilently(1, 1);
    EXPECT_EQ(log.size(), 8u);
    EXPECT_EQ(v.getWidth(), 1);
}

TEST(ViewportTest, ListenersMayLeaveOrBeDeletedDuringABroadcast)
{
    std::vector<std::string> log;
    Viewport v;
    Recorder a(&log, "a");
    auto* b = new Recorder(&log, "b");
    Recorder c(&log, "c");
    // Called first, a takes itself off the list and deletes b, which is still waiting for its
    // turn. The broadcast must neither call b nor skip c.
    a.removeOnSize = &v;
    a.deleteOnSize = b;
    v.addListener(&a);
    v.addListener(b);
    v.addListener(&c);
    v.setSize(5, 5);
    EXPECT_EQ(log, (std::vector<std::string>{"a size 5x5", "c size 5x5"}));
    // The test never removes b itself; its destructor took it off the list.
    ASSERT_EQ(v.getListeners().size(), 1u);
    EXPECT_EQ(v.getListeners()[0], &c);
}

TEST(ViewportTest, ListenerAndViewportMayDieInEitherOrder)
{
    std::vector<std::string> log;
    auto* listener = new Recorder(&log, "l");
    {
        Viewport v;
        v.addListener(listener);
    }
    // The viewport is already gone, so the listener's destructor must not reach back to it.
    delete listener;
    Viewport w;
    auto* gone = new Recorder(&log, "g");
    w.addListener(gone);
    delete gone;
    EXPECT_TRUE(w.getListeners().empty());
    // Would call a deleted object if the list still held it.
    w.setSize(2, 2);
    EXPECT_TRUE(log.empty());
}

TEST(ViewportTest, Readiness)
{
    Viewport v;
    EXPECT_FALSE(v.isReady());
    Camera camera;
    v.setCamera(&camera);
    v.setSize(100, 100);
    // A camera and a size are not enough: the camera also has to sit on a node that belongs to a
    // scene.
    EXPECT_FALSE(v.isReady()) << "camera in no scene";
    Scene scene;
    SceneNode* node = new SceneNode("camera");
    node->setParent(scene.getRootNode());
    camera.setSceneNode(node);
    EXPECT_TRUE(v.isReady());
    // Suspending the scene makes the viewport unready without touching the camera or the size, and
    // resuming it is enough to undo that.
    scene.setSuspended(true);
    EXPECT_FALSE(v.isReady());
    scene.setSuspended(false);
    // One zero dimension is enough to make the viewport unready.
    v.setSize(100, 0);
    EXPECT_FALSE(v.isReady());
    // The scene is declared after the camera and so dies first; the camera leaves its node before
    // that.
    camera.setSceneNode(nullptr);
}

TEST(ViewportTest, AutoResize)
{
    std::vector<std::string> log;
    Viewport v;
    Recorder r(&log, "r");
    v.addListener(&r);
    v.setAutoResize(true);
    EXPECT_TRUE(log.empty()) << "no target yet";
    v.setAutoResize(false);
    v.setRenderTarget(nullptr, 0, 0);
    // Takes effect because automatic resizing is off. The second call, with it on, leaves the
    // width at 30.
    v.resizeUnlessAuto(30, 40);
    EXPECT_EQ(v.getWidth(), 30);
    v.setAutoResize(true);
    v.resizeUnlessAuto(50, 60);
    EXPECT_EQ(v.getWidth(), 30);

    // In a target: switching on takes the target's size at once, switching on again nothing.
    Viewport inTarget;
    Recorder t(&log, "t");
    inTarget.addListener(&t);
    int standIn = 0; // the viewport only keeps the target's address until it is told otherwise
    inTarget.setRenderTarget(reinterpret_cast<RenderTarget*>(&standIn), 640, 480);
    // Drops whatever setRenderTarget logged, so the comparison covers the two switches alone.
    log.clear();
    inTarget.setAutoResize(true);
    inTarget.setAutoResize(true);
    EXPECT_EQ(log, (std::vector<std::string>{"t size 640x480"}));
    EXPECT_TRUE(inTarget.isAutoResize());
    // standIn is a plain int, so its address must be gone before the viewport's destructor would
    // treat it as a real target.
    inTarget.setRenderTarget(nullptr, 0, 0); // a deleted viewport leaves its target
}

TEST(ViewportTest, ClearColourReachesEveryGroup)
{
    Viewport v;
    const float c[4] = {0.1f, 0.2f, 0.3f, 0.5f};
    v.setClearColor(c);
    int groups = 0;
    for (auto it = v.groupsBegin(); it != v.groupsEnd(); ++it, ++groups)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(it->second->getRenderState().clearColor[i], c[i]) << it->second->getName() << " channel " << i;
    // Guards against the loop passing because it found no groups to look at.
    EXPECT_GT(groups, 5) << "every named group";
}

TEST(ViewportTest, ADeletedCameraLeavesTheViewportWithout)
{
    Viewport v;
    auto* camera = new Camera;
    v.setCamera(camera);
    delete camera;
    EXPECT_EQ(v.getCamera(), nullptr);
    EXPECT_FALSE(v.isReady());
    // Neither this nor the resize below may touch the deleted camera; reaching the end of the test
    // is the check.
    v.prepare();
    v.setSize(4, 4);
}

TEST(ViewportTest, ADeletedSceneLeavesTheCameraDetached)
{
    Viewport v;
    Camera camera;
    v.setCamera(&camera);
    v.setSize(10, 10);
    auto* scene = new Scene;
    // Not deleted by the test: the node hangs in the scene's tree and goes with it.
    SceneNode* node = new SceneNode("camera");
    node->setParent(scene->getRootNode());
    camera.setSceneNode(node);
    EXPECT_TRUE(v.isReady());
    delete scene;
    // The camera itself survives and loses both its node and its scene.
    EXPECT_EQ(camera.getSceneNode(), nullptr);
    EXPECT_EQ(camera.getScene(), nullptr);
    EXPECT_FALSE(v.isReady());
    v.prepare();
}

TEST(ViewportTest, SceneRig)
{
    Scene scene;
    EXPECT_EQ(scene.getSunLight()->getName(), "SunLight");
    EXPECT_EQ(scene.getImpostorSunLight()->getName(), "ImpostorSunLight");
    EXPECT_EQ(scene.getActiveSunLight(), scene.getSunLight());
    EXPECT_EQ(scene.getAmbientColor(), math::Vector3<float>(0.2f, 0.2f, 0.2f));
    // Switches two things at once: which sun light is active, and the ambient colour, which
    // becomes white.
    scene.setImpostorActive(true);
    EXPECT_EQ(scene.getActiveSunLight(), scene.getImpostorSunLight());
    EXPECT_EQ(scene.getAmbientColor(), math::Vector3<float>(1, 1, 1));
    EXPECT_EQ(scene.getImpostorSunLight()->getSceneNode(), scene.getSunNode());
    EXPECT_EQ(scene.getSunNode()->getScene(), &scene);

    // The sun node looks along the sun's direction (its local -z).
    const math::Vector3<float> down =
        math::Quaternion<float>::rotatePoint(scene.getSunNode()->getWorldTransform().orientation, {0, 0, -1});
    // The y part of a unit vector, so the light falls at about 70 degrees below the horizontal.
    EXPECT_NEAR(down.y, -0.940721f, 1e-4f);

    SceneNode* cameraNode = new SceneNode("camera");
    cameraNode->setParent(scene.getRootNode());
    scene.moveImpostorToCamera(cameraNode);
    // Repeated on purpose: moving to the node it already sits on must not list the light there
    // twice.
    scene.moveImpostorToCamera(cameraNode);
    EXPECT_EQ(scene.getImpostorSunLight()->getSceneNode(), cameraNode);
    EXPECT_EQ(cameraNode->getObjects().size(), 1u);
    // The light is moved and not copied, so its former node is left without objects.
    EXPECT_TRUE(scene.getSunNode()->getObjects().empty());
    scene.moveImpostorToSunNode();
    EXPECT_EQ(scene.getImpostorSunLight()->getSceneNode(), scene.getSunNode());
    EXPECT_TRUE(cameraNode->getObjects().empty());
}
