#pragma once

#include <string>

#include "Math/AABB3.h"
#include "Math/Matrix4.h"
#include "Math/Vector3.h"
#include "Utilities/Property.h"

namespace engine3D {

enum EProjectionType { Blended = 0, Perspective = 1, Orthographic = 2 };

// A ray as the picking code uses it.
struct Ray {
    math::Vector3<float> direction;
    math::Vector3<float> origin;
};

// A projection (perspective or orthographic) with the view matrix it is used with, the six
// world clipping planes and the box test. The parameters are bound properties, so a camera
// binding that reads them follows their changes. Matrices and planes are rebuilt lazily.
class Frustum {
public:
    enum EDirty { DIRTY_PROJECTION = 2, DIRTY_PLANES = 4, DIRTY_VIEW_PROJECTION = 8 };
    enum EPlane { PLANE_NEAR = 0, PLANE_FAR, PLANE_LEFT, PLANE_RIGHT, PLANE_TOP, PLANE_BOTTOM };

    Frustum();
    explicit Frustum(float fieldOfView);
    Frustum(float fieldOfView, float aspectRatio);
    Frustum(float fieldOfView, float aspectRatio, float nearPlane, float farPlane);
    // Orthographic.
    Frustum(float fieldOfView, float orthoHeight, float aspectRatio, float nearPlane, float farPlane);
    Frustum(const Frustum& other);
    Frustum& operator=(const Frustum& other);

    void setFieldOfView(float value);
    void setAspectRatio(float value);
    void setNear(float value);
    void setFar(float value);
    void setOrthoHeight(float value);
    void setOrthographicWidth(float width);
    void setProjectionType(EProjectionType type);
    void setViewMatrix(const math::Matrix4<float>& m);
    void setProjectionMatrix(const math::Matrix4<float>& m);

    // Through the property setters (only changed values notify); no update.
    void copyFrom(const Frustum& other);

    void updateProjection();
    void update();
    const math::Matrix4<float>& getViewProjection();

    bool intersects(const math::AABB3<float>& box);
    // For callers that know the frustum is current.
    bool intersectsNoUpdate(const math::AABB3<float>& box) const;

    void interpolate(Frustum& a, Frustum& b, float t);

    Ray getViewRay(float x, float y) const;
    math::Vector3<float> getPixelWorldSize(float width, float height, float depth);

    std::string toString();
    void logToString();

    // Tracked reads.
    EProjectionType getProjectionType() const { return projectionType.get(); }
    float getFieldOfView() const { return fieldOfView.get(); }
    float getFar() const { return farPlane.get(); }
    float getNear() const { return nearPlane.get(); }
    float getAspectRatio() const { return aspectRatio.get(); }
    float getOrthoHeight() const { return orthoHeight.get(); }

    // Untracked reads.
    EProjectionType projectionTypeValue() const { return projectionType.getStoredValue(); }
    float aspectRatioValue() const { return aspectRatio.getStoredValue(); }

    const math::AABB3<float>& getViewBox() const { return viewBox; }
    const float* getPlane(int i) const { return planes[i]; }
    const math::Matrix4<float>& getProjectionMatrix() const { return projectionMatrix; }
    const math::Matrix4<float>& getViewMatrix() const { return viewMatrix; }
    // The stored product, without refreshing or tracking.
    const math::Matrix4<float>& getViewProjectionValue() const { return viewProjection.getStoredValue(); }
    int getDirtyFlags() const { return dirtyFlags; }

    void emptySlot() {}

private:
    void init(EProjectionType type, float fov, float aspect, float nearP, float farP, float height);
    void markAll() { dirtyFlags |= DIRTY_PROJECTION | DIRTY_PLANES | DIRTY_VIEW_PROJECTION; }
    void refreshProjectionAndProduct();
    void computePlanes();

    utilities::BasicProperty<EProjectionType, Frustum, &Frustum::emptySlot> projectionType;
    utilities::BasicProperty<float, Frustum, &Frustum::emptySlot> fieldOfView;
    utilities::BasicProperty<float, Frustum, &Frustum::emptySlot> farPlane;
    utilities::BasicProperty<float, Frustum, &Frustum::emptySlot> nearPlane;
    utilities::BasicProperty<float, Frustum, &Frustum::emptySlot> aspectRatio;
    utilities::BasicProperty<float, Frustum, &Frustum::emptySlot> orthoHeight;
    math::AABB3<float> viewBox;
    float planes[6][4] = {};
    math::Matrix4<float> projectionMatrix;
    math::Matrix4<float> viewMatrix;
    utilities::BasicProperty<math::Matrix4<float>, Frustum, &Frustum::emptySlot> viewProjection;
    int dirtyFlags = ~0;
};

// All sixteen entries zero (the state of a matrix that was never built).
math::Matrix4<float> zeroMatrix4();

} // namespace engine3D
