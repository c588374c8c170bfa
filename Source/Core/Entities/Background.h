#pragma once

#include "Core/Entities/Entity.h"
#include "Engine3D/RenderTarget.h"
#include "Math/Vector2.h"
#include "Math/Vector3.h"
#include "Utilities/Property.h"

namespace core {

class EditorContext;

// The skin's background behind the 2D plan: a picture stretched over the view, a picture
// tiled so that the tiles stay on the plan while it pans, or a plain colour.
class Background : public Entity, public engine3D::RenderTargetListener {
public:
    static constexpr std::uint32_t kRenderMask = 2048u;

    // The quad of one build, in the node's frame (y = 0).
    struct Quad {
        math::Vector3<float> corners[4];
        math::Vector2<float> uvs[4];
        bool textured = false;
        float tileWidth = 0.0f;
        float tileHeight = 0.0f;
    };

    explicit Background(EditorContext& context);
    ~Background() override;
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    void update() override;
    void onRenderTargetResized(int width, int height) override;

    // Target size in pixels, texture size in pixels (0 for none), screen dpi.
    static Quad computeQuad(int targetWidth, int targetHeight, float textureWidth, float textureHeight, double dpi,
                            bool tiled);

    SubEntity* getImageSubEntity() const { return m_image; }
    float getTileWidth() const { return m_tileWidth; }
    float getTileHeight() const { return m_tileHeight; }
    unsigned getQuadBuildCount() const { return m_builds; }

    bool visibleBinding();
    void onVisibleChanged();
    unsigned subEntityDirtyBinding();
    unsigned transformDirtyBinding();
    unsigned materialDirtyBinding();

private:
    void updateTextureOffset();

    EditorContext& m_context;
    SubEntity* m_image = nullptr;
    float m_tileWidth = 0.0f;
    float m_tileHeight = 0.0f;
    bool m_tiled = false;
    unsigned m_builds = 0;
    engine3D::RenderTarget* m_target = nullptr;
    utilities::Property<bool, Background, &Background::visibleBinding, &Background::onVisibleChanged> m_visible{this};
    utilities::Property<unsigned, Background, &Background::subEntityDirtyBinding, &Background::emptySlot>
        m_subEntityDirty{this};
    utilities::Property<unsigned, Background, &Background::transformDirtyBinding, &Background::emptySlot>
        m_transformDirty{this};
    utilities::Property<unsigned, Background, &Background::materialDirtyBinding, &Background::emptySlot>
        m_materialDirty{this};
};

} // namespace core
