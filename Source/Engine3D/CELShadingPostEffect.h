/*
 * Sets up a shader that reads the frame and the object-colour image together. The program is
 * loaded at the first renderPrePass, isEnabled or render, all of which go through loadProgram and
 * share its cached result. updateResolution supplies the pixel size that render hands to the
 * shader.
 */
#pragma once

#include <vector>

#include "Engine3D/PostEffect.h"

namespace engine3D {

class Camera;
class Renderable;

// A drawn look: flat shading bands and outlines along the borders between objects, found in
// the object-colour pre-pass image.
class CELShadingPostEffect : public PostEffect {
public:
    CELShadingPostEffect() = default;
    ~CELShadingPostEffect() override;

    void setCamera(Camera* camera) { m_camera = camera; }
    void addRenderable(Renderable* renderable) { m_renderables.push_back(renderable); }
    void removeRenderable(Renderable* renderable) { eraseFirst(m_renderables, renderable); }

    void updateResolution(int width, int height) override;
    void renderPrePass() override;
    void render(TextureHandle inputTexture, TextureHandle depthTexture, TextureHandle normalsTexture,
                TextureHandle objectColorTexture, TextureHandle auxiliaryTexture, int pass) override;
    bool isSupported() override;
    bool isEnabled() override;
    bool needsObjectColorPrePass() override { return true; }

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }

private:
    bool loadProgram();

    ShaderProgram* m_program = nullptr;
    int m_width = 0;
    int m_height = 0;
    std::vector<Renderable*> m_renderables;
    Camera* m_camera = nullptr;
    // Remembers a failed load, so that a broken shader is tried once and not again in each frame.
    bool m_loadFailed = false;
};

} // namespace engine3D
