#pragma once

#include <array>
#include <vector>

#include "Engine3D/PostEffect.h"
#include "Math/Matrix4.h"

namespace engine3D {

class Camera;
class Renderable;

// Darkens creases and corners from the depth of the off-screen scene: obscurance into the
// auxiliary pair, a horizontal and a vertical blur there, then the scene times the result.
class SAOPostEffect : public PostEffect {
public:
    SAOPostEffect() = default;
    ~SAOPostEffect() override;

    void setCamera(Camera* camera) { m_camera = camera; }
    Camera* getCamera() const { return m_camera; }
    void addRenderable(Renderable* renderable) { m_renderables.push_back(renderable); }
    void removeRenderable(Renderable* renderable) { eraseFirst(m_renderables, renderable); }

    void updateResolution(int width, int height) override;
    void renderPrePass() override;
    void render(TextureHandle inputTexture, TextureHandle depthTexture, TextureHandle normalsTexture,
                TextureHandle objectColorTexture, TextureHandle auxiliaryTexture, int pass) override;
    bool isSupported() override;
    bool isEnabled() override;
    int passCount() override { return 4; }
    bool writesAuxiliaryBuffer(int pass) override { return pass != 3; }

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }

    // The shader's constants for rebuilding camera-space positions from pixels and depth.
    static std::array<float, 4> projectionInfo(const math::Matrix4<float>& P, int width, int height);
    static std::array<float, 3> clipInfo(float nearPlane, float farPlane);
    // Pixels covered by one world unit at distance one.
    static float projectionScale(const math::Matrix4<float>& P, int height);

private:
    bool loadPrograms();

    ShaderProgram* m_aoProgram = nullptr;
    ShaderProgram* m_blurProgram = nullptr;
    ShaderProgram* m_composerProgram = nullptr;
    int m_width = 0;
    int m_height = 0;
    std::vector<Renderable*> m_renderables;
    Camera* m_camera = nullptr;
    bool m_loadFailed = false;
};

} // namespace engine3D
