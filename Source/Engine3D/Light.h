#pragma once

#include <set>
#include <string>

#include "Engine3D/Frustum.h"
#include "Engine3D/Scene/MovableObject.h"
#include "Math/Matrix4.h"
#include "Math/Vector3.h"

namespace engine3D {

class Renderable;
struct ShadowMap;

enum ELightType { LIGHT_TYPE_DIRECTIONAL = 0, LIGHT_TYPE_POINT = 1, LIGHT_TYPE_SPOT = 2 };

// A light placed in the scene: the sun, a room lamp. It draws nothing itself; its values feed
// the lighting shaders, and while active it renders the shadow map it was given.
class Light : public MovableObject {
public:
    Light();
    ~Light() override;

    const std::string& getName() const { return name; }
    void setName(const std::string& n) { name = n; }
    std::set<Renderable*>& shadowRenderables() { return m_shadowRenderables; }

    void setType(int type);
    int getType() const { return type; }
    void setActive(bool on);
    bool isActive() const { return active; }
    void setSwitch(bool on) { switchedOn = on; }
    bool isSwitchedOn() const { return switchedOn; }
    void setShadowMap(ShadowMap* map) { shadowMap = map; }
    ShadowMap* getShadowMap() const { return shadowMap; }
    void setShadowIntensity(float v);
    float getShadowIntensity() const { return shadowIntensity; }
    Frustum& getFrustum() { return frustum; }

    // World position (with the offset) and the view matrix built from it.
    math::Vector3<float> worldPosition() const;
    const math::Matrix4<float>& updateViewMatrix();
    // The negated, normalised third axis of the world orientation (zero when degenerate).
    math::Vector3<float> forwardDirection() const;

    // The shadow pass of this light; nothing without a map, when inactive or detached.
    void renderShadowMap();
    void fitDirectionalShadowFrustum();

    math::Vector3<float> positionOffset{0, 0, 0};
    float color[3] = {1, 1, 1};
    float attenuation[3] = {0.06f, 0.04f, 0.02f};
    float intensity = 1.0f;
    float shadowBaseBias = 0.05f;
    math::AABB3<float> shadowReceiverBox;

private:
    void renderShadowCasters(int width, int height);

    std::set<Renderable*> m_shadowRenderables;
    int type = 3;
    float shadowIntensity = 1.0f;
    Frustum frustum;
    math::Matrix4<float> viewMatrix;
    ShadowMap* shadowMap = nullptr;
    bool active = false;
    bool switchedOn = true;
    std::string name = "Light";
};

} // namespace engine3D
