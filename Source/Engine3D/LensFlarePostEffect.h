#pragma once

#include <memory>
#include <vector>

#include "Engine3D/PostEffect.h"
#include "Math/Vector2.h"

namespace engine3D {

class Camera;
class GeometryBuffer;
class Light;
class Texture;

// One ghost of the lens: where it sits on the line from the sun through the screen centre
// (0 at the sun, 1/3 at the centre, 1 at the far end), its size and its colour.
struct LensFlareElement {
    Texture* texture = nullptr;
    float position = 0.0f;
    float size = 1.0f;
    float color[3] = {1, 1, 1};
};

// The ghosts of a camera lens facing the sun, drawn into an image of their own and laid over
// the scene unless the sun is hidden in depth.
class LensFlarePostEffect : public PostEffect {
public:
    static constexpr int kElementCount = 15;

    LensFlarePostEffect();
    ~LensFlarePostEffect() override;

    void setCamera(Camera* camera) { m_camera = camera; }

    void updateResolution(int width, int height) override;
    void renderPrePass() override;
    void render(TextureHandle inputTexture, TextureHandle depthTexture, TextureHandle normalsTexture,
                TextureHandle objectColorTexture, TextureHandle auxiliaryTexture, int pass) override;
    bool isSupported() override;
    bool isEnabled() override;

    const std::vector<LensFlareElement>& elements() const { return m_elements; }
    const math::Vector2<float>& lightTexcoordPos() const { return m_lightTexcoordPos; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    // How strongly the flare shows: 0 from about 53 degrees away from the sun, 1 facing it.
    static float visibility(float cosineToSun);

    // The sun light (written by the scene manager).
    Light* light = nullptr;

private:
    ShaderProgram* m_elementProgram = nullptr;
    Camera* m_camera = nullptr;
    ShaderProgram* m_program;
    std::vector<LensFlareElement> m_elements;
    math::Vector2<float> m_lightTexcoordPos{0, 0};
    std::unique_ptr<GeometryBuffer> m_quad;
    TextureHandle m_flareTexture;
    int m_width = 0;
    int m_height = 0;
};

} // namespace engine3D
