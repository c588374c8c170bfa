#pragma once

#include <cstdint>
#include <string>

#include "Core/Entities/Entity.h"
#include "Utilities/Property.h"

namespace engine3D {
class Font;
} // namespace engine3D

namespace core {

class EditorContext;

// One piece of text in the scene (wall lengths, room names, comments): laid out by the
// engine's font into the mesh of its "text" part. The owner places it, feeds it and calls its
// update; the font is only known after the first update.
class TextEntity : public Entity {
public:
    static constexpr std::uint32_t kRenderMask = 4096u;
    static constexpr int kOverlayGroup = 5;

    // The context of what it labels; null for a label alone.
    explicit TextEntity(EditorContext* context);
    ~TextEntity() override;

    void setText(const std::string& text);
    const std::string& getText() const { return m_text; }
    // The atlas of "Fonts/<name>" at the size (scaled for the device); the font itself follows
    // at the next update.
    void setFont(const std::string& fontName, float size);
    // Horizontally 0 left, 1 right, 2 centred; vertically 2 centred, 0 and 1 the font's anchors.
    void setHorizontalAlignment(int alignment);
    void setVerticalAlignment(int alignment);
    void setColor(float r, float g, float b, float a);
    // The draw-order key of the text's renderable.
    void setRenderableScalar(float key);
    void setSubEntityPixelPerfect(bool on);
    engine3D::Font* getFont();
    float getTextWidth() const { return m_textWidth; }
    float getTextHeight() const { return m_textHeight; }
    SubEntity* getTextSubEntity() const { return m_textPart; }
    // Mesh rebuilds so far (diagnostics).
    std::uint64_t getRebuildCount() const { return m_rebuilds; }

    // The atlas scale of this device: pixel ratio x dpi / 100, less on phones and tablets.
    static float pixelScale();

    void setVisible(bool visible) override;
    bool isVisible() const override;
    bool getTextureSize(SubEntity* part, float& width, float& height) override;
    void update() override;

    unsigned int fontDirtyBinding();

private:
    void rebuildMesh();

    int m_horizontalAlignment = 0;
    int m_verticalAlignment = 1;
    engine3D::Font* m_font = nullptr;
    std::string m_text;
    float m_textWidth = 0.0f;
    float m_textHeight = 0.0f;
    float m_sortKey = 0.0f;
    float m_scale = 1.0f;
    std::uint64_t m_rebuilds = 0;
    SubEntity* m_textPart = nullptr;
    utilities::Property<unsigned int, TextEntity, &TextEntity::fontDirtyBinding, &Entity::emptySlot> m_fontDirty{this};
    utilities::BasicProperty<unsigned int, TextEntity, &Entity::emptySlot> m_visible{this, 1u};
};

} // namespace core
