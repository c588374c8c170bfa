/*
 * Lays a string out with a cached font and keeps the result in the one renderable of a sub-entity.
 * The text and alignment setters rebuild the mesh at once with the font held at that time, while
 * setFont gives the material its atlas and marks the font property dirty. Reading that property,
 * from update or getFont, runs fontDirtyBinding, which looks the font up by the atlas name and
 * rebuilds. Until a font is found the text measures 0 by 0.
 */
#include "Core/Entities/TextEntity.h"

#include <algorithm>

#include "Core/Entities/SubEntity.h"
#include "Core/Presentation/Settings.h"
#include "Engine3D/Font.h"
#include "Engine3D/FontCache.h"
#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/GL/RenderEnums.h"
#include "Engine3D/GL/Texture.h"
#include "Engine3D/Material.h"
#include "Engine3D/MeshData.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Platform/PlatformSpecifications.h"
#include "Platform/PlatformTypes.h"

namespace core {

namespace {

float clampChannel(float value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : (value == value ? value : 0.0f)); }

} // namespace

TextEntity::TextEntity(EditorContext* context) : Entity(KindText, context)
{
    setVisibilityMask(kRenderMask);
    m_textPart = createSubEntity("text");
    m_textPart->getMaterial()->setShader("Text");
    m_textPart->setPixelPerfect(true);
}

TextEntity::~TextEntity()
{
    setText(std::string());
    // The font is dropped before the last rebuild, so that rebuild lays out nothing and the
    // extents end at 0.
    m_font = nullptr;
    rebuildMesh();
}

float TextEntity::pixelScale()
{
    platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance();
    if (!p)
        return 1.0f;
    // A ratio of 2 at 96 dpi gives 1.92, which a tablet reduces to 1.344 and a phone to 0.864.
    float base = static_cast<float>(p->devicePixelRatio() * p->getDpi() / 100.0);
    // A platform that reports no ratio or density would rasterise glyphs at size 0.
    if (!(base > 0.0f) || base > 64.0f)
        base = 1.0f;
    switch (p->getDeviceType()) {
    case platform::DeviceTypePhone:
        return base * 0.45f;
    case platform::DeviceTypeTablet:
        return base * 0.7f;
    default:
        return base;
    }
}

void TextEntity::setText(const std::string& text)
{
    if (text == m_text)
        return;
    m_text = text;
    rebuildMesh();
}

void TextEntity::setFont(const std::string& fontName, float size)
{
    m_scale = pixelScale();
    engine3D::Material* material = m_textPart->getMaterial();
    material->setFontTexture(fontName, size, m_scale);
    // The line width carries the font size: fontDirtyBinding reads it back as the size to look up.
    material->setLineWidth(size);
    m_fontDirty.markDirty();
}

void TextEntity::setHorizontalAlignment(int alignment)
{
    if (alignment == m_horizontalAlignment)
        return;
    m_horizontalAlignment = alignment;
    rebuildMesh();
}

void TextEntity::setVerticalAlignment(int alignment)
{
    if (alignment == m_verticalAlignment)
        return;
    m_verticalAlignment = alignment;
    rebuildMesh();
}

void TextEntity::setColor(float r, float g, float b, float a)
{
    m_textPart->getMaterial()->setDiffuseColor(clampChannel(r), clampChannel(g), clampChannel(b), clampChannel(a));
}

void TextEntity::setRenderableScalar(float key)
{
    // Kept as well as applied, because rebuildMesh may create the renderable later and gives it
    // this key.
    m_sortKey = key;
    if (engine3D::RenderableEntity* renderable = m_textPart->getRenderableEntity(0))
        renderable->setSortOrder(key);
}

void TextEntity::setSubEntityPixelPerfect(bool on) { m_textPart->setPixelPerfect(on); }

engine3D::Font* TextEntity::getFont()
{
    m_fontDirty.get();
    return m_font;
}

void TextEntity::setVisible(bool visible)
{
    const unsigned int value = visible ? 1u : 0u;
    if (value != m_visible.getStoredValue())
        m_visible.set(value);
    Entity::setVisible(visible);
}

bool TextEntity::isVisible() const { return m_visible.get() != 0; }

bool TextEntity::getTextureSize(SubEntity* part, float& width, float& height)
{
    if (m_font) {
        width = 1.0f;
        height = 1.0f;
        return true;
    }
    return Entity::getTextureSize(part, width, height);
}

void TextEntity::update()
{
    m_fontDirty.get();
    Entity::update();
}

unsigned int TextEntity::fontDirtyBinding()
{
    // Both skin reads are made for their tracking, as the results are not used: a skin change then
    // runs this binding again.
    getSkinDirty();
    if (Settings* settings = services().settings)
        settings->getSkin();
    // The skin is the only dependency: what the rebuild reads and writes is not.
    utilities::ScopedCaptureOff off;
    engine3D::Material* material = m_textPart->getMaterial();
    // The old font goes first, so that a failed lookup leaves no glyphs laid out for the previous
    // atlas.
    if (m_font) {
        m_font = nullptr;
        rebuildMesh();
    }
    if (const engine3D::Texture* atlas = material->texture(0)) {
        const std::string& name = atlas->name();
        // The extension is cut off: "Sans.png" looks up "Sans". Without a dot, rfind gives npos
        // and substr keeps the whole name.
        const std::size_t dot = name.rfind('.');
        engine3D::Font* font =
            engine3D::FontCache::instance().getFont(name.substr(0, dot), material->lineWidth(), m_scale);
        if (font && font->hasFace() && font != m_font) {
            m_font = font;
            rebuildMesh();
        }
    }
    // A count that moves on with each run, 0 the first time, so the property's value changes even
    // if the same font comes back.
    return m_fontDirty.isNeverEvaluated() ? 0u : m_fontDirty.getStoredValue() + 1u;
}

void TextEntity::rebuildMesh()
{
    ++m_rebuilds;
    engine3D::MeshData mesh;
    m_textWidth = 0.0f;
    m_textHeight = 0.0f;
    if (m_font)
        m_font->layoutText(m_text, mesh, m_horizontalAlignment, m_verticalAlignment, &m_textWidth, &m_textHeight);
    engine3D::RenderableEntity* renderable = m_textPart->getRenderableEntity(0);
    if (!renderable) {
        renderable = new engine3D::RenderableEntity("Text");
        renderable->setGeometry(engine3D::buildGeometryBuffer(mesh, false, engine3D::EBufferUsage::DynamicDraw));
        renderable->setSortOrder(m_sortKey);
        renderable->setRenderGroup(kOverlayGroup);
        m_textPart->addRenderable(renderable);
        return;
    }
    engine3D::GeometryBuffer* geometry = renderable->getGeometry();
    // The existing buffer is refilled when it can take the new mesh; a missing buffer or a refused
    // fill leads to a new one.
    if (!geometry || !engine3D::fillGeometryBuffer(mesh, *geometry))
        renderable->setGeometry(engine3D::buildGeometryBuffer(mesh, false, engine3D::EBufferUsage::DynamicDraw));
    if (renderable->getGeometry())
        renderable->updateBoundingBox();
    m_textPart->refreshRenderable(0);
}

} // namespace core
