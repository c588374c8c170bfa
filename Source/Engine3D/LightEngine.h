#pragma once

#include <cstdint>
#include <vector>

#include "Engine3D/GL/GLHandle.h"
#include "Math/Matrix4.h"
#include "Math/Vector3.h"

namespace engine3D {

class Light;
class Scene;
class ShaderProgram;

// One shadow-map buffer: a depth texture behind a framebuffer, given to at most one light.
// A slot of the default set has its size from the start and its GL objects from the first
// shadow drawn into it (the plan and the low quality never draw one).
struct ShadowMap {
    Light* owner = nullptr;
    FramebufferHandle framebuffer;
    TextureHandle depthTexture;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool made() const { return framebuffer && depthTexture; }
};

// The process-wide owner of what shadows need: the maps, the lights casting shadows, the
// shadow-map program and the per-shadow arrays the material passes upload.
class LightEngine {
public:
    static LightEngine& instance();

    void setMaxShadowCount(int n);
    int getMaxShadowCount() const { return maxShadowCount; }
    void setShadowCount(int n);
    int getShadowCount() const { return shadowCount; }
    void addShadowMap(int width, int height);
    // The map's texture and framebuffer made if they are not yet (a GL context current);
    // false when they could not be.
    bool makeShadowMap(ShadowMap& map);
    // Start-up: the slots and maps the engine's flags and the driver allow; a positive
    // textureSizeLimit lowers the driver's maximum texture size for the maps.
    void createDefaultShadowMaps(int textureSizeLimit = 0);
    // Deletes every map (their lights lose them first); the slots stay.
    void destroyShadowMaps();
    void addShadowLight(Light* light);
    void removeShadowLight(Light* light);
    ShaderProgram* shadowMapShaderProgram();
    void renderShadowMaps(Scene* scene);

    std::vector<ShadowMap>& getShadowMaps() { return shadowMaps; }
    const std::vector<Light*>& getShadowLights() const { return shadowLights; }
    // Shadow passes run since the process started (diagnostics).
    std::uint64_t shadowPassCount() const { return passes; }

    std::vector<TextureHandle> shadowTextures;
    std::vector<math::Matrix4<float>> shadowMatrices;
    std::vector<std::int32_t> shadowLightTypes;
    std::vector<math::Vector3<float>> shadowLightVectors;
    std::vector<float> shadowIntensities;
    std::vector<float> shadowBaseBiases;

private:
    LightEngine() = default;
    static math::Matrix4<float> zeroMatrix();
    static void destroyShadowMap(ShadowMap& map);

    ShaderProgram* shadowMapProgram = nullptr;
    int shadowCount = 0;
    int maxShadowCount = 0;
    std::vector<ShadowMap> shadowMaps;
    std::vector<Light*> shadowLights;
    std::uint64_t passes = 0;
};

} // namespace engine3D
