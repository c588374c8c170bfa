#pragma once

#include <cstdint>

#include "Math/Vector3.h"

namespace engine3D {

class Light;
class RenderQueue;
class SceneNode;

// The world one or more viewports show: the root of the scene graph and its sun lighting,
// a real sun and a fixed "impostor" one for the plan view, of which one is active.
class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    void setImpostorActive(bool b) { impostorActive = b; }
    bool isImpostorActive() const { return impostorActive; }

    void moveImpostorToCamera(SceneNode* cameraNode);
    void moveImpostorToSunNode();

    void fillRenderQueue(RenderQueue* queue, int pass, std::uint32_t mask);

    SceneNode* getRootNode() const { return rootNode; }
    SceneNode* getSunNode() const { return sunNode; }
    Light* getSunLight() const { return sunLight; }
    Light* getImpostorSunLight() const { return impostorSunLight; }
    Light* getActiveSunLight() const { return impostorActive ? impostorSunLight : sunLight; }

    const math::Vector3<float>& getAmbientColor() const
    {
        return impostorActive ? impostorAmbientColor : ambientColor;
    }
    // The scene manager writes the active ambient colour directly.
    void setAmbientColor(const math::Vector3<float>& c) { (impostorActive ? impostorAmbientColor : ambientColor) = c; }
    const math::Vector3<float>& getSkyColor() const { return skyColor; }
    void setSkyColor(const math::Vector3<float>& c) { skyColor = c; }

    bool isSuspended() const { return suspended; }
    void setSuspended(bool b) { suspended = b; }

private:
    bool impostorActive = false;
    Light* sunLight = nullptr;
    Light* impostorSunLight = nullptr;
    SceneNode* sunNode = nullptr;
    SceneNode* rootNode = nullptr;
    math::Vector3<float> ambientColor{0.2f, 0.2f, 0.2f};
    math::Vector3<float> impostorAmbientColor{1.0f, 1.0f, 1.0f};
    math::Vector3<float> skyColor{1.0f, 1.0f, 1.0f};
    bool suspended = false;
};

} // namespace engine3D
