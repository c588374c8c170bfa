/*
 * Checks the handles that scale an object: which picture a kind shows, when a handle is visible,
 * and what a drag reports to its listener. The fixture places a thumbnail manager and a camera
 * manager in the application's context, and the grips are built from that same context, which is
 * how a capture can hide them. Drags are fed in as world points between a begin and an end call,
 * and a recorder collects the callbacks. The last test covers the node and chain entities, which
 * draw nothing of their own here.
 */
#include "Engine3D/GLFixture.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "Architecture/NodeList.h"
#include "Core/Application/Application.h"
#include "Core/Entities/NodeEntity.h"
#include "Core/Entities/NodeListEntity.h"
#include "Core/Entities/ScaleGrip.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Entities/ThumbnailManager.h"
#include "Core/Presentation/CameraManager.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Platform/ResourcesManager.h"
#include "support/HouseFixture.h"
#include "support/TestSupport.h"

using core::ScaleGrip;

namespace {

// Counts the begin and end callbacks and keeps each update in order, so a test can check both the
// number of reports and their values.
struct Recorder : core::ScaleGripListener {
    int begins = 0;
    int ends = 0;
    std::vector<math::Vector3<float>> updates;
    void onScaleBegin(ScaleGrip*) override { ++begins; }
    void onScaleUpdate(ScaleGrip*, const math::Vector3<float>& d) override { updates.push_back(d); }
    void onScaleEnd(ScaleGrip*) override { ++ends; }
};

class ScaleGripGLTest : public dmvtest::GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        resources = std::make_unique<platform::ResourcesManager>(dmvtest::sourcePath("Resources"), scratch.path());
        application = std::make_unique<core::Application>();
        // The grips never receive this manager directly. They see its capturing mode through the
        // context it was built with.
        thumbnails = std::make_unique<core::ThumbnailManager>(application->getContext());
        camera = std::make_unique<core::CameraManager>(application->getContext());
    }
    void TearDown() override
    {
        // Both managers were built on the application's context, so they go before the
        // application, and the resources go last.
        camera.reset();
        thumbnails.reset();
        application.reset();
        resources.reset();
    }

    dmvtest::ScratchDir scratch;
    std::unique_ptr<platform::ResourcesManager> resources;
    std::unique_ptr<core::Application> application;
    std::unique_ptr<core::ThumbnailManager> thumbnails;
    std::unique_ptr<core::CameraManager> camera;
};

// Compares by component with a small tolerance, because rotated axes carry rounding errors. A
// component that is not a number fails the check.
void expectNear(const math::Vector3<float>& a, const math::Vector3<float>& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

} // namespace

TEST_F(ScaleGripGLTest, KindsNameTheirPicture)
{
    struct Case {
        int kind;
        const char* name;
    };
    // Covers each of the three pictures with several kinds, since the kind number alone does not
    // follow an obvious order: 2, 8 and 17 share the vertical one, while 4, 16 and 25 share the
    // corner one.
    for (const Case& c : {Case{0, "horizontal"}, Case{1, "horizontal"}, Case{2, "vertical"}, Case{8, "vertical"},
                          Case{17, "vertical"}, Case{4, "corner"}, Case{16, "corner"}, Case{25, "corner"}}) {
        ScaleGrip grip(c.kind, application->getContext());
        EXPECT_EQ(grip.getKind(), c.kind);
        ASSERT_NE(grip.getSubEntity(), nullptr);
        EXPECT_EQ(grip.getSubEntity()->getName(), c.name);
        ASSERT_NE(grip.getSubEntity()->getRenderable(0), nullptr);
        EXPECT_EQ(grip.getSubEntity()->getRenderable(0)->getName(), std::string("scaleGrip2D_") + c.name);
        EXPECT_EQ(grip.getEntity()->getVisibilityMask(), ScaleGrip::kRenderMask);
    }
}

TEST_F(ScaleGripGLTest, AVisibleGripHidesWhileACaptureRuns)
{
    ScaleGrip grip(0, application->getContext());
    // A new grip stays hidden after an update until it is asked to be visible.
    grip.update();
    EXPECT_FALSE(grip.getSubEntity()->isVisible());
    grip.setVisible(true);
    grip.update();
    EXPECT_TRUE(grip.getSubEntity()->isVisible());
    for (int mode : {core::ThumbnailManager::CapturingThumbnail, core::ThumbnailManager::CapturingPlan,
                     core::ThumbnailManager::CapturingView3D}) {
        // The wish to be visible is kept during a capture: only the mode changes here, and once it
        // returns to none the next update shows the grip without another setVisible call.
        thumbnails->setCapturingMode(static_cast<core::ThumbnailManager::ECapturingMode>(mode));
        grip.update();
        EXPECT_FALSE(grip.getSubEntity()->isVisible()) << mode;
    }
    thumbnails->setCapturingMode(core::ThumbnailManager::CapturingNone);
    grip.update();
    EXPECT_TRUE(grip.getSubEntity()->isVisible());
}

// Each move is measured from the point where the drag began and projected on the grip's axis. From
// (1, 0, 2) to (0, 0, 4) the offset is (-1, 0, 2), and along world +x that leaves (-1, 0, 0).
TEST_F(ScaleGripGLTest, OnlyTheDragAlongTheAxisIsReported)
{
    ScaleGrip grip(2, application->getContext());
    Recorder recorder;
    grip.setListener(&recorder);
    // Turned a quarter about y: the grip points along world +x, its own x along world -z.
    grip.getSceneNode()->setPosition({1, 0, 2});
    grip.getSceneNode()->setOrientation(math::Quaternion<float>(0.70710677f, 0.0f, 0.70710677f, 0.0f));
    expectNear(grip.getAxis(), {1, 0, 0});

    grip.dragBeginAt({1, 0, 2});
    EXPECT_TRUE(grip.isDragging());
    grip.dragMoveAt({1, 0, 5});  // sideways
    grip.dragMoveAt({3.5f, 0, 2});  // along the axis
    grip.dragMoveAt({0, 0, 4});  // both
    // A point that is not a number is dropped without a callback, so four moves give three
    // updates, and the drag can still end normally.
    grip.dragMoveAt({std::numeric_limits<float>::quiet_NaN(), 0, 0});
    grip.dragEnd();
    EXPECT_FALSE(grip.isDragging());
    EXPECT_EQ(recorder.begins, 1);
    EXPECT_EQ(recorder.ends, 1);
    ASSERT_EQ(recorder.updates.size(), 3u);
    expectNear(recorder.updates[0], {0, 0, 0});
    expectNear(recorder.updates[1], {2.5f, 0, 0});
    expectNear(recorder.updates[2], {-1, 0, 0});
}

// With a zero scale there is no direction to normalize. The axis must come out as zero, not as
// values that are not numbers.
TEST_F(ScaleGripGLTest, ADegenerateNodeHasNoAxis)
{
    ScaleGrip grip(4, application->getContext());
    grip.getSceneNode()->setScale({0, 0, 0});
    expectNear(grip.getAxis(), {0, 0, 0});
}

TEST_F(ScaleGripGLTest, NodeAndChainEntitiesOnlyListen)
{
    // Declared first so that the chain and its nodes outlive the entities that point at them.
    dmvtest::HouseFixture house;
    arch::NodeList* chain = house.addChain({{0, 0}, {4, 0}, {4, 3}}, false);
    core::NodeListEntity list(chain, nullptr);
    EXPECT_EQ(list.asNodeListEntity(), &list);
    EXPECT_EQ(list.getNodeList(), chain);
    ASSERT_NE(list.getLinks(), nullptr);
    EXPECT_FALSE(list.getLinks()->isVisible());
    EXPECT_EQ(list.getLinks()->getRenderableCount(), 0u);
    // Nothing is checked after these two calls. They only have to return, also when the
    // notification carries a null node.
    list.update();
    list.onNodePositionChanged(nullptr, {1, 1});

    core::NodeEntity node(chain->firstNode(), nullptr);
    node.onAddedToScene();
    EXPECT_EQ(node.asNodeEntity(), &node);
    EXPECT_EQ(node.getNode(), chain->firstNode());
    EXPECT_TRUE(node.getSubEntities().empty());
    node.onRemovedFromScene();
}
