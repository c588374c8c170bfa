/*
 * Declares a post effect that keeps one list of renderables to outline and one of those that may
 * hide them, along with the image and programs that trace the outline. Callers set the camera and
 * fill the lists, which the overrides read when a frame is drawn. Without a camera the silhouette
 * is not drawn, and isEnabled is false while nothing is highlighted.
 */
#pragma once

#include <vector>

#include "Engine3D/PostEffect.h"

namespace engine3D {
class Camera;
class Renderable;
} // namespace engine3D

namespace core {

// Outlines selected renderables: they are drawn white (occluders black) into a silhouette image
// of the effect's own, and an edge detector lays the edge colour over the scene where it changes.
class EdgeHighlightPostEffect : public engine3D::PostEffect {
public:
    EdgeHighlightPostEffect() = default;
    ~EdgeHighlightPostEffect() override;

    void setCamera(engine3D::Camera* camera) { m_camera = camera; }
    // The lists hold bare pointers that drawFlat dereferences, so a renderable must be taken out
    // before it is destroyed.
    void addHighlighted(engine3D::Renderable* r) { m_highlighted.push_back(r); }
    void removeHighlighted(engine3D::Renderable* r) { eraseFirst(m_highlighted, r); }
    void addOccluder(engine3D::Renderable* r) { m_occluders.push_back(r); }
    void removeOccluder(engine3D::Renderable* r) { eraseFirst(m_occluders, r); }
    // The image keeps its size until the next updateResolution, but isEnabled reads the scale at
    // once: zero or less turns the effect off.
    void setScale(float scale) { m_scale = scale; }

    void updateResolution(int width, int height) override;
    void renderPrePass() override;
    void render(engine3D::TextureHandle inputTexture, engine3D::TextureHandle depthTexture,
                engine3D::TextureHandle normalsTexture, engine3D::TextureHandle objectColorTexture,
                engine3D::TextureHandle auxiliaryTexture, int pass) override;
    bool isSupported() override;
    bool isEnabled() override;

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    engine3D::TextureHandle silhouetteTexture() const { return m_texture; }

private:
    void drawFlat(const std::vector<engine3D::Renderable*>& list, const float* viewProjection, float level);

    std::vector<engine3D::Renderable*> m_highlighted;
    std::vector<engine3D::Renderable*> m_occluders;
    engine3D::ShaderProgram* m_flatProgram = nullptr;
    engine3D::Camera* m_camera = nullptr;
    float m_edgeColor[4] = {0.28f, 0.57f, 0.92f, 1.0f};
    engine3D::ShaderProgram* m_edgeProgram = nullptr;
    engine3D::FramebufferHandle m_framebuffer;
    engine3D::TextureHandle m_texture;
    engine3D::RenderbufferHandle m_depthRenderbuffer;
    int m_width = 0;
    int m_height = 0;
    float m_scale = 1.0f;
    bool m_loadFailed = false;
};

} // namespace core
