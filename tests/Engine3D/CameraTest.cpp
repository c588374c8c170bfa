/*
 * Checks how a camera derives its view matrix, direction and picking rays from the scene node it
 * is attached to, and how it passes its frustum on to the render queues that use it. The view is
 * worked out on demand: changing the node or the frustum does not compute anything until a getter
 * asks. Camera and queue know each other, so the last tests destroy either side first and check
 * that the other drops its link.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Engine3D/Scene/Camera.h"
#include "Engine3D/Scene/RenderGroup.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Math/Quaternion.h"

using namespace engine3D;
using math::Vector3;

namespace {

constexpr float kTol = 1e-5f;

void expectNear(const Vector3<float>& a, const Vector3<float>& b)
{
    EXPECT_NEAR(a.x, b.x, kTol);
    EXPECT_NEAR(a.y, b.y, kTol);
    EXPECT_NEAR(a.z, b.z, kTol);
}

// Components are ordered w, x, y, z and use half the angle: a quarter turn gives about (0.707, 0,
// 0.707, 0).
math::Quaternion<float> aboutY(float radians)
{
    return {std::cos(radians / 2), 0.0f, std::sin(radians / 2), 0.0f};
}

// The node is declared before the camera, so it is destroyed after it and the camera's node
// pointer stays valid throughout.
struct Rig {
    SceneNode node{"camera"};
    Camera camera;
    Rig() { camera.setSceneNode(&node); }
};

} // namespace

TEST(CameraTest, DefaultsAtTheOrigin)
{
    Rig rig;
    expectNear(rig.camera.getDirection(), {0, 0, -1});
    EXPECT_EQ(rig.camera.getViewMatrix(), math::Matrix4<float>());
    // 1.2217305 radians are 70 degrees, and the aspect ratio below is 4:3.
    EXPECT_NEAR(rig.camera.getFieldOfView(), 1.2217305f, kTol);
    EXPECT_NEAR(rig.camera.getAspectRatio(), 1.3333334f, kTol);
    EXPECT_NEAR(rig.camera.getNear(), 0.4f, kTol);
    EXPECT_NEAR(rig.camera.getFar(), 150.0f, kTol);
    EXPECT_EQ(rig.camera.renderMask, 0xFFFFFFFFu);
}

TEST(CameraTest, ViewTranslationAndRotation)
{
    Rig rig;
    rig.node.setPosition({0, 0, 10});
    const math::Matrix4<float>& v = rig.camera.getViewMatrix();
    // Elements 12 to 14 hold the translation. The view is the inverse of the node's transform, so
    // a node at z = 10 gives -10.
    EXPECT_EQ(v[12], 0.0f);
    EXPECT_EQ(v[13], 0.0f);
    EXPECT_EQ(v[14], -10.0f);
    EXPECT_EQ(rig.camera.getViewRotation(), math::Matrix4<float>());
    expectNear(rig.camera.getPosition(), {0, 0, 10});

    // Turned to look along -x: a point ahead of it lands on the view's -z axis.
    rig.node.setOrientation(aboutY(math::kHalfPi));
    expectNear(rig.camera.getDirection(), {-1, 0, 0});
    // The point lies 5 units along -x from the camera at (0, 0, 10), hence a depth of 5 in view
    // space.
    const Vector3<float> ahead = math::Matrix4<float>::transformPoint(rig.camera.getViewMatrix(), {-5, 0, 10});
    expectNear(ahead, {0, 0, -5});
}

TEST(CameraTest, ViewIsComputedOncePerChange)
{
    Rig rig;
    rig.camera.getViewMatrix();
    rig.camera.getViewMatrix();
    rig.camera.getDirection();
    // Three reads, of the matrix and of the direction, share a single evaluation.
    EXPECT_EQ(rig.camera.evaluationCount(), 1u);
    rig.node.translate({1, 0, 0});
    // Moving the node leaves the count alone; the next read does the work.
    EXPECT_EQ(rig.camera.evaluationCount(), 1u);
    rig.camera.getViewMatrix();
    rig.camera.getViewMatrix();
    EXPECT_EQ(rig.camera.evaluationCount(), 2u);
    // A frustum change also calls for a new evaluation, even though the node has not moved.
    rig.camera.setFar(0.0f);
    rig.camera.getFrustum();
    EXPECT_EQ(rig.camera.evaluationCount(), 3u);
}

TEST(CameraTest, QueuesFollowTheCamera)
{
    Rig rig;
    RenderableQueue queue(nullptr);
    RenderableGroup* plain = static_cast<RenderableGroup*>(queue.createGroup(1, "plain"));
    RenderableGroup* sky = static_cast<RenderableGroup*>(queue.createGroup(0, "sky"));
    RenderableGroup* gui = static_cast<RenderableGroup*>(queue.createGroup(10, "gui"));
    // The sky group takes the rotation without the translation, so it stays centred on the camera;
    // the gui group keeps its own projection.
    sky->setCameraFlags(RenderGroup::CAMERA_ROTATION_ONLY);
    gui->setCameraFlags(RenderGroup::CAMERA_KEEP_PROJECTION);
    gui->getFrustum().setProjectionType(Orthographic);
    queue.setCamera(&rig.camera);
    ASSERT_EQ(rig.camera.getQueues().size(), 1u);

    rig.node.setPosition({0, 0, 10});
    rig.camera.getViewMatrix();
    EXPECT_EQ(plain->getFrustum().getViewMatrix(), rig.camera.getViewMatrix());
    EXPECT_EQ(plain->getFrustum().getProjectionMatrix(), rig.camera.getFrustum().getProjectionMatrix());
    EXPECT_EQ(sky->getFrustum().getViewMatrix(), rig.camera.getViewRotation());
    EXPECT_EQ(gui->getFrustum().getProjectionType(), Orthographic);

    rig.camera.setAspectRatio(2.0f);
    // The aspect ratio reaches the gui group too, although that group keeps its orthographic
    // projection.
    EXPECT_EQ(gui->getFrustum().getAspectRatio(), 2.0f);
    EXPECT_EQ(plain->getFrustum().getAspectRatio(), 2.0f);

    // The same field of view still re-sends the camera's frustum to the groups.
    plain->getFrustum().setFieldOfView(0.5f);
    rig.camera.setFieldOfView(rig.camera.getFieldOfView());
    EXPECT_NEAR(plain->getFrustum().getFieldOfView(), 1.2217305f, kTol);
}

TEST(CameraTest, UnprojectPerspective)
{
    Rig rig;
    rig.node.setTransform({{1, 2, 3}, aboutY(0.7f), {1, 1, 1}});
    const Ray r = rig.camera.unprojectRay(0, 0);
    expectNear(r.origin, {1, 2, 3});
    // The centre looks along -z turned by 0.7 about y.
    expectNear(r.direction, {-std::sin(0.7f), 0.0f, -std::cos(0.7f)});
}

TEST(CameraTest, UnprojectOrthographic)
{
    Rig rig;
    Frustum ortho(1.0f, 20.0f, 1.0f, 1.0f, 100.0f);
    rig.camera.copyFrustum(ortho);
    rig.node.setTransform({{0, 0, 10}, aboutY(math::kHalfPi), {1, 1, 1}});
    // x = 1 is the right edge of a view 20 units wide, so the origin moves 10 units along -z, from
    // (0, 0, 10) to (0, 0, 0). Unlike in perspective, the origin shifts and the direction stays
    // the same.
    const Ray r = rig.camera.unprojectRay(1, 0);
    // The camera looks along -x, so its right is -z.
    expectNear(r.origin, {0, 0, 0});
    expectNear(r.direction, rig.camera.getDirection());
    const Ray up = rig.camera.unprojectRay(0, 1);
    expectNear(up.origin, {0, 10, 10});
}

TEST(CameraTest, DetachedCameraReturnsTheViewRay)
{
    Camera camera;
    const Ray r = camera.unprojectRay(0, 0);
    expectNear(r.origin, {0, 0, 0});
    expectNear(r.direction, {0, 0, -1});
}

TEST(CameraTest, DeletedCameraLeavesNoQueuePointingAtIt)
{
    RenderableQueue a(nullptr), b(nullptr);
    // Allocated on the heap so that it can be destroyed while both queues still exist.
    Camera* camera = new Camera;
    a.setCamera(camera);
    b.setCamera(camera);
    delete camera;
    EXPECT_EQ(a.getCamera(), nullptr);
    EXPECT_EQ(b.getCamera(), nullptr);
    // Setting another camera must not reach the deleted one.
    Camera next;
    // The queue must have dropped its old pointer by now, or detaching from the previous camera
    // would touch freed memory.
    a.setCamera(&next);
    EXPECT_EQ(next.getQueues().size(), 1u);
}

TEST(CameraTest, DeletedQueueLeavesTheCamera)
{
    Camera camera;
    {
        RenderableQueue q(nullptr);
        q.setCamera(&camera);
        EXPECT_EQ(camera.getQueues().size(), 1u);
    }
    EXPECT_TRUE(camera.getQueues().empty());
    camera.setAspectRatio(3.0f); // notifies nobody, touches nothing freed
}
