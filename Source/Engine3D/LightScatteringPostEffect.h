#pragma once

#include <vector>

#include "Engine3D/PostEffect.h"
#include "Math/Vector2.h"
#include "Math/Vector3.h"

namespace engine3D {

class Camera;
class Light;
class Renderable;

// Sun rays: the occluders drawn black on white into an image of its own, then smeared radially
// from the sun's place on screen over the scene, strongest when looking into the sun.
class LightScatteringPostEffect : public PostEffect {
public:
    LightScatteringPostEffect();
    ~LightScatteringPostEffect() override;

    void setCamera(Camera* camera) { m_camera = camera; }
    void addOccluder(Renderable* renderable) { m_occluders.push_back(renderable); }
    void removeOccluder(Renderable* renderable) { eraseFirst(m_occluders, renderable); }
    const std::vector<Renderable*>& occluders() const { return m_occluders; }

    void updateResolution(int width, int height) override;
    void renderPrePass() override;
    void render(TextureHandle inputTexture, TextureHandle depthTexture, TextureHandle normalsTexture,
                TextureHandle objectColorTexture, TextureHandle auxiliaryTexture, int pass) override;
    bool isSupported() override { return true; }
    bool isEnabled() override;

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    TextureHandle occlusionTexture() const { return m_occlusionTexture; }

    // 0 from 60 degrees away from the sun on, 1 looking straight at it; both axes unit length,
    // `towardsSun` pointing at the sun and `cameraZ` the camera's own +Z (behind it).
    static float scatteringRatio(const math::Vector3<float>& towardsSun, const math::Vector3<float>& cameraZ);
    // Where the sun direction lands in texture coordinates of the camera's image.
    static math::Vector2<float> sunTexturePosition(Camera* camera, const math::Vector3<float>& towardsSun);

    // The sun light whose direction places the rays (written by the scene manager).
    Light* light = nullptr;

private:
    std::vector<Renderable*> m_occluders;
    ShaderProgram* m_occlusionProgram = nullptr;
    Camera* m_camera = nullptr;
    ShaderProgram* m_program;
    TextureHandle m_occlusionTexture;
    int m_width = 0;
    int m_height = 0;
};

} // namespace engine3D
