#pragma once

#include <cstdint>
#include <vector>

#include "Engine3D/Frustum.h"
#include "Engine3D/Scene/MovableObject.h"
#include "Math/Matrix4.h"
#include "Math/Vector2.h"
#include "Math/Vector3.h"

namespace engine3D {

class RenderQueue;

// The eye of a viewport: turns its node's world transform into a view matrix, owns its
// projection, and keeps every render queue that uses it in step after each change.
class Camera : public MovableObject {
public:
    Camera();
    ~Camera() override;

    const math::Vector3<float>& getDirection() const;
    const math::Matrix4<float>& getViewMatrix() const;
    const math::Matrix4<float>& getViewRotation() const;
    Frustum& getFrustum();
    float getAspectRatio() const;
    float getNear() const;
    float getFar() const;
    float getFieldOfView() const;
    const math::Vector3<float>& getPosition() const;

    void setAspectRatio(float v);
    void setNear(float v);
    void setFar(float v);
    void setFieldOfView(float v);
    void copyFrustum(const Frustum& other);

    void addQueue(RenderQueue* q) { queues.push_back(q); }
    void removeQueue(RenderQueue* q);
    const std::vector<RenderQueue*>& getQueues() const { return queues; }
    void notifyQueues();

    Ray unprojectRay(float x, float y) const;
    // Without division by w, and without re-evaluating the camera first.
    math::Vector2<float> transformPoint(const math::Vector3<float>& p);

    std::uint32_t renderMask = 0xFFFFFFFFu;
    std::uint32_t pickMask = 0xFFFFFFFFu;

    // The values of the last evaluation, for the groups synchronised from its change slot.
    const Frustum& frustumValue() const { return frustum; }
    const math::Matrix4<float>& viewMatrixValue() const { return viewMatrix; }
    const math::Matrix4<float>& viewRotationValue() const { return viewRotation; }
    // Evaluations of the view binding (diagnostics).
    std::uint64_t evaluationCount() const { return evaluations; }

    void onTransformDirtyChanged() { notifyQueues(); }

private:
    unsigned int transformDirtyBinding();
    void refresh() const { transformDirty.get(); }

    utilities::BasicProperty<math::Vector3<float>, Camera, &Camera::emptySlot> position;
    std::vector<RenderQueue*> queues;
    Frustum frustum;
    math::Vector3<float> direction;
    math::Matrix4<float> viewMatrix;
    math::Matrix4<float> viewRotation;
    std::uint64_t evaluations = 0;
    utilities::Property<unsigned int, Camera, &Camera::transformDirtyBinding, &Camera::onTransformDirtyChanged>
        transformDirty;
};

} // namespace engine3D
