#pragma once

#include "Math/Vector2.h"
#include "Math/Vector3.h"

namespace arch {
class Wire;
} // namespace arch

namespace engine3D {
class Light;
} // namespace engine3D

namespace core {

class Entity;
class ObjectGrips;
class TranslateGrip;
class TranslateGripWall;
class TranslateGripWire;

// A plane n . p + d = 0 (n need not be unit length).
struct PickPlane {
    math::Vector3<float> normal{0, 1, 0};
    float d = 0.0f;
};

// What the entities tell the scene of themselves and ask of it: the suns they are lit by, the
// main view's projection, and the shared grips a selected element carries.
class SceneRegistry {
public:
    virtual void onEntityAddedToScene(Entity* entity) = 0;
    virtual void onEntityRemovedFromScene(Entity* entity) = 0;

    virtual engine3D::Light* getSunLight() const = 0;
    virtual engine3D::Light* getActiveSunLight() const = 0;

    virtual math::Vector3<float> screenToPlane(const math::Vector2<int>& pixel, const PickPlane& plane) const = 0;
    // The main view's pixel a world point shows at; false without a view or behind the eye.
    virtual bool worldToPixel(const math::Vector3<float>& point, math::Vector2<int>& pixel) const = 0;
    // Pulls the point onto the nearest end of another wire of the active storey within
    // radius, when snapping is on.
    virtual void snapNode(const arch::Wire* wire, math::Vector3<float>& point, float radius) const = 0;

    // Each null without a GL context.
    virtual TranslateGripWall* getWallGrip(int side) const = 0;
    virtual TranslateGripWire* getWireGrip(int end) = 0;
    virtual TranslateGrip* getRoomGrip() const = 0;
    virtual ObjectGrips* getObjectGrips() const = 0;

protected:
    ~SceneRegistry() = default;
};

} // namespace core
