/*
 * Derives a camera's view matrix, rotation-only view and direction from its inherited transform,
 * and passes changes on to the render queues that use it. One lazy binding, transformDirtyBinding,
 * computes them all, and the getters run it through refresh before they return a member. The
 * projection setters write the frustum and then call notifyQueues, which syncs the groups of the
 * registered queues. unprojectRay and transformPoint work on the frustum as it stands, without a
 * refresh.
 */
#include "Engine3D/Scene/Camera.h"

#include <algorithm>

#include "Engine3D/Scene/RenderGroup.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Math/Quaternion.h"

namespace engine3D {

// Both matrices stay zero until the first evaluation fills them.
Camera::Camera()
    : position(this), frustum(1.2217305f, 1.3333334f), viewMatrix(zeroMatrix4()), viewRotation(zeroMatrix4()),
      transformDirty(this)
{
}

Camera::~Camera()
{
    // A queue must not keep a camera that no longer exists.
    const std::vector<RenderQueue*> copy = queues;
    // Walks the copy, because a removeQueue call from inside the callback would erase from queues
    // and invalidate the iteration.
    for (RenderQueue* q : copy)
        q->onCameraDestroyed(this);
    queues.clear();
}

const math::Vector3<float>& Camera::getDirection() const
{
    refresh();
    return direction;
}

const math::Matrix4<float>& Camera::getViewMatrix() const
{
    refresh();
    return viewMatrix;
}

const math::Matrix4<float>& Camera::getViewRotation() const
{
    refresh();
    return viewRotation;
}

Frustum& Camera::getFrustum()
{
    refresh();
    return frustum;
}

float Camera::getAspectRatio() const
{
    refresh();
    return frustum.getAspectRatio();
}

float Camera::getNear() const
{
    refresh();
    return frustum.getNear();
}

float Camera::getFar() const
{
    refresh();
    return frustum.getFar();
}

float Camera::getFieldOfView() const
{
    refresh();
    return frustum.getFieldOfView();
}

const math::Vector3<float>& Camera::getPosition() const
{
    refresh();
    return position.get();
}

void Camera::setAspectRatio(float v)
{
    frustum.setAspectRatio(v);
    notifyQueues();
}

void Camera::setNear(float v)
{
    frustum.setNear(v);
    notifyQueues();
}

void Camera::setFar(float v)
{
    frustum.setFar(v);
    notifyQueues();
}

void Camera::setFieldOfView(float v)
{
    frustum.setFieldOfView(v);
    notifyQueues();
}

void Camera::copyFrustum(const Frustum& other) { frustum.copyFrom(other); }

// Erases one entry at most: addQueue accepts duplicates, so a queue added twice needs two
// removals. An unknown queue is ignored.
void Camera::removeQueue(RenderQueue* q)
{
    auto it = std::find(queues.begin(), queues.end(), q);
    if (it != queues.end())
        queues.erase(it);
}

void Camera::notifyQueues()
{
    // A group's sync never registers queues, but work over a copy all the same.
    const std::vector<RenderQueue*> copy = queues;
    for (RenderQueue* q : copy)
        for (const auto& g : q->getGroups())
            if (g.second)
                g.second->syncCamera(this);
}

unsigned int Camera::transformDirtyBinding()
{
    ++evaluations;
    // Every projection parameter becomes a source.
    frustum.getProjectionType();
    frustum.getFieldOfView();
    frustum.getFar();
    frustum.getNear();
    frustum.getAspectRatio();
    frustum.getOrthoHeight();

    const math::Transform3<float>& t = transform.get();
    const math::Matrix3<float> R = math::Quaternion<float>::toMatrix3(t.orientation);
    const math::Vector3<float>& p = t.position;
    // Without rotation this gives (0, 0, -1): the camera looks along its negative z axis.
    direction = {-R.m[6], -R.m[7], -R.m[8]};
    position.set(p);

    math::Matrix4<float> rot;
    // The inverse of a rotation is its transpose, so swapping row and column yields
    // world-to-camera.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            rot(r, c) = R(c, r);
    rot.m[3] = rot.m[7] = rot.m[11] = 0.0f;
    rot.m[12] = rot.m[13] = rot.m[14] = 0.0f;
    rot.m[15] = 1.0f;
    viewRotation = rot;
    viewMatrix = rot;
    // The translation is minus the rotated position: for an unrotated camera at (0, 0, 5), m[14]
    // is -5.
    viewMatrix.m[12] = -(rot.m[0] * p.x + rot.m[4] * p.y + rot.m[8] * p.z);
    viewMatrix.m[13] = -(rot.m[1] * p.x + rot.m[5] * p.y + rot.m[9] * p.z);
    viewMatrix.m[14] = -(rot.m[2] * p.x + rot.m[6] * p.y + rot.m[10] * p.z);
    frustum.setViewMatrix(viewMatrix);
    // Counts up so that each evaluation differs from the stored value, even if the matrices came
    // out the same.
    return transformDirty.isNeverEvaluated() ? 0u : transformDirty.getStoredValue() + 1u;
}

Ray Camera::unprojectRay(float x, float y) const
{
    Ray ray = frustum.getViewRay(x, y);
    SceneNode* node = sceneNode.get();
    // Without a node the ray stays in view space.
    if (!node)
        return ray;
    const math::Transform3<float>& w = node->getWorldTransform();
    ray.origin = math::Quaternion<float>::rotatePoint(w.orientation, ray.origin) + w.position;
    // Only rotated, since a direction has no position to offset.
    ray.direction = math::Quaternion<float>::rotatePoint(w.orientation, ray.direction).normalizedOrZero(math::kEpsilon);
    return ray;
}

math::Vector2<float> Camera::transformPoint(const math::Vector3<float>& p)
{
    const math::Vector4<float> r =
        math::Matrix4<float>::transformVector4(frustum.getViewProjection(), {p.x, p.y, p.z, 1.0f});
    return {r.x, r.y};
}

} // namespace engine3D
