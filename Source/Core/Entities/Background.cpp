/*
 * Draws the image or plain colour behind the 2D edition view as one quad that follows the camera.
 * update() reads three counter properties whose bindings do the work: one rebuilds the mesh and
 * texture, one moves and scales the node, one sets the shader and colour. The mesh step comes
 * first because it decides m_tiled and the tile size, which the texture offset in the transform
 * step needs. Without detected GL capabilities the mesh and material steps leave the engine
 * objects alone.
 */
#include "Core/Entities/Background.h"

#include <cmath>
#include <limits>

#include "Core/Presentation/EditorContext.h"
#include "Core/Entities/SceneQueries.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Entities/ThumbnailManager.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Presentation/Settings.h"
#include "Core/Presentation/SkinManager.h"
#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/GL/Texture.h"
#include "Engine3D/Material.h"
#include "Engine3D/MeshData.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Platform/PlatformSpecifications.h"

namespace core {

Background::Background(EditorContext& context) : Entity(KindBackground, &context), m_context(context)
{
    setVisibilityMask(kRenderMask);
    m_image = createSubEntity("image");
    m_target = m_context.getMainRenderTarget();
    if (m_target)
        m_target->addListener(this);
}

Background::~Background()
{
    if (m_target)
        m_target->removeListener(this);
}

void Background::update()
{
    Entity::update();
    const bool visible = m_visible.get();
    if (visible != isVisible())
        setVisible(visible);
    m_subEntityDirty.get();
    m_transformDirty.get();
    m_materialDirty.get();
}

// The target's size goes into the tile counts, so a resize needs a new mesh.
void Background::onRenderTargetResized(int /*width*/, int /*height*/)
{
    onSkinDirtyChanged();
    m_subEntityDirty.markDirty();
}

Background::Quad Background::computeQuad(int targetWidth, int targetHeight, float textureWidth, float textureHeight,
                                         double dpi, bool tiled)
{
    Quad quad;
    quad.textured = textureWidth > 0.0f && textureHeight > 0.0f;
    // A dpi of 0 leaves the texture size unscaled; 132 gives k = 0.5, which doubles the tile
    // counts.
    const float k = dpi > 0.0 ? static_cast<float>(dpi / 264.0) : 1.0f;
    if (tiled && quad.textured && targetWidth > 0 && targetHeight > 0) {
        const float w = static_cast<float>(targetWidth);
        const float h = static_cast<float>(targetHeight);
        // For a 1000 by 500 target, a 100 by 100 texture and k = 1, a is 10 tiles and b is 5; m is
        // 2 and t is 0.1. With one tile of margin on each side x runs to 0.35 and z to 0.6 either
        // way, and the uvs reach 7 and 12, so a tile stays 0.1 long on both axes.
        const float a = w / (textureWidth * k);
        const float b = h / (textureHeight * k);
        quad.tileWidth = 1.0f / a;
        quad.tileHeight = 1.0f / b;
        const float m = w / h;
        const float t = 1.0f / a;
        quad.corners[0] = {-0.5f / m - t, 0.0f, -0.5f - t};
        quad.corners[1] = {0.5f / m + t, 0.0f, -0.5f - t};
        quad.corners[2] = {0.5f / m + t, 0.0f, 0.5f + t};
        quad.corners[3] = {-0.5f / m - t, 0.0f, 0.5f + t};
        // The target's width lies along z and its height along x, so u grows with z and v with x.
        quad.uvs[0] = {0.0f, 0.0f};
        quad.uvs[1] = {0.0f, b + 2.0f};
        quad.uvs[2] = {a + 2.0f, b + 2.0f};
        quad.uvs[3] = {a + 2.0f, 0.0f};
        return quad;
    }
    // One unit square with the texture stretched once over it, which also serves a tiled image
    // while the target has no size.
    quad.corners[0] = {-0.5f, 0.0f, -0.5f};
    quad.corners[1] = {0.5f, 0.0f, -0.5f};
    quad.corners[2] = {0.5f, 0.0f, 0.5f};
    quad.corners[3] = {-0.5f, 0.0f, 0.5f};
    quad.uvs[0] = {0.0f, 0.0f};
    quad.uvs[1] = {0.0f, 1.0f};
    quad.uvs[2] = {1.0f, 1.0f};
    quad.uvs[3] = {1.0f, 0.0f};
    return quad;
}

bool Background::visibleBinding()
{
    const int capturing = SceneQueries::capturingMode(services());
    return capturing != 1 && capturing != 2 && m_context.getEditionModeState() == EditionModeStateEditionMode2D;
}

void Background::onVisibleChanged() { setVisible(m_visible.get()); }

unsigned Background::subEntityDirtyBinding()
{
    getSkinDirty();
    if (Settings* settings = services().settings)
        settings->getSkin();
    SkinManager* skins = services().skins;
    const std::string image = skins ? skins->view2DBackgroundImage.get() : std::string();
    m_tiled = skins && skins->view2DBackgroundRepeatImage.get();
    // The count means nothing by itself: adding one gives the property a new value after each run.
    const unsigned next = m_subEntityDirty.getStoredValue() + 1;
    // Buffers and textures need the engine's GL entry points.
    if (!engine3D::RenderDriver::capabilitiesDetected())
        return next;
    engine3D::Material* material = m_image->getMaterial();
    material->setTexture(image, false, m_tiled);
    engine3D::Texture* texture = image.empty() ? nullptr : material->diffuseTexture();
    const float tw = texture ? static_cast<float>(texture->width()) : 0.0f;
    const float th = texture ? static_cast<float>(texture->height()) : 0.0f;
    engine3D::RenderTarget* target = m_target ? m_target : m_context.getMainRenderTarget();
    platform::PlatformSpecifications* platformSpec = platform::PlatformSpecifications::instance();
    const Quad quad = computeQuad(target ? target->getWidth() : 0, target ? target->getHeight() : 0, tw, th,
                                  platformSpec ? platformSpec->getDpi() : 0.0, m_tiled);
    // computeQuad falls back to the stretched quad when the texture or the target has no size, and
    // then there is no tile to offset by.
    m_tiled = m_tiled && quad.tileWidth > 0.0f;
    if (m_tiled) {
        m_tileWidth = quad.tileWidth;
        m_tileHeight = quad.tileHeight;
    }
    engine3D::MeshData mesh;
    if (quad.textured)
        mesh.appendTexturedQuad(quad.corners, quad.uvs);
    else
        mesh.appendQuad(quad.corners);
    auto renderable = new engine3D::RenderableEntity("Background");
    renderable->setSortOrder(std::numeric_limits<float>::max());
    renderable->setFaceCulling(false);
    renderable->setGeometry(engine3D::buildGeometryBuffer(mesh, false, engine3D::EBufferUsage::StaticDraw));
    renderable->updateBoundingBox();
    // The old renderable goes before the new one comes, so rebuilds do not pile up quads.
    m_image->removeAllRenderables();
    m_image->addRenderable(renderable);
    m_image->setShadowCasting(false);
    ++m_builds;
    // A rebuilt quad may have another tile size or no tiling at all, so the offset set earlier no
    // longer fits.
    updateTextureOffset();
    return next;
}

void Background::updateTextureOffset()
{
    if (m_context.getEditionModeState() != EditionModeStateEditionMode2D)
        return;
    // An untiled image or a zoom of zero gets this zero offset, which clears an earlier one.
    math::Vector2<float> offset(0.0f, 0.0f);
    CameraManager* cameras = services().camera;
    if (m_tiled && cameras && m_tileWidth > 0.0f) {
        const math::Vector3<float> p = cameras->getCameraPosition();
        const float zoom = cameras->getOrthoZoom();
        // Whole tiles are dropped because a repeated texture looks the same after them, and fmod
        // keeps the sign: -0.25 with a tile of 0.1 leaves -0.05.
        if (zoom > 0.0f)
            offset = {std::fmod(-p.x / zoom, m_tileWidth), std::fmod(-p.z / zoom, m_tileWidth)};
    }
    m_image->getMaterial()->setTextureTransform(offset, math::Rotation2<float>(), math::Vector2<float>(1.0f, 1.0f));
}

unsigned Background::transformDirtyBinding()
{
    const unsigned next = m_transformDirty.getStoredValue() + 1;
    CameraManager* cameras = services().camera;
    engine3D::SceneNode* node = getSceneNode();
    if (!cameras || !node || !cameras->getCameraNode())
        return next;
    const math::Vector3<float> p = cameras->getCameraNode()->getTransform().position;
    cameras->getOrthoZoom();
    const float e = cameras->getOrthoViewExtent();
    // Slightly below y = 0, so the quad does not share its depth with what is drawn on that plane.
    node->setPosition({p.x, -0.001f, p.z});
    node->setScale({e, e, e});
    if (m_tiled)
        updateTextureOffset();
    return next;
}

unsigned Background::materialDirtyBinding()
{
    const unsigned next = m_materialDirty.getStoredValue() + 1;
    SkinManager* skins = services().skins;
    if (!skins || !engine3D::RenderDriver::capabilitiesDetected())
        return next;
    engine3D::Material* material = m_image->getMaterial();
    // No image name means no texture to sample, so the quad is drawn with the diffuse colour
    // alone.
    material->setShader(skins->view2DBackgroundImage.get().empty() ? "DiffuseColor" : "Background");
    const math::Vector4<float> c = skins->view2DBackgroundColor.get();
    material->setDiffuseColor(c.x, c.y, c.z, c.w);
    return next;
}

} // namespace core
