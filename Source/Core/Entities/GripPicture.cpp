/*
 * Turns an entity into a draggable picture made of a plain part and an overlay part. The build
 * step creates the parts, gives both the same quad and texture, and hands them back through main
 * and overlay, hidden. From then on the caller works out shown, passes the result to
 * applyVisibility and sizes the picture with screenScale. No state is kept here, so the caller has
 * to hold the two pointers.
 */
#include "Core/Entities/GripPicture.h"

#include <memory>

#include "Core/Entities/Entity.h"
#include "Core/Entities/SceneQueries.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Entities/ThumbnailManager.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Presentation/SkinManager.h"
#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/MeshData.h"
#include "Engine3D/Scene/RenderableEntity.h"

namespace core {

void GripPicture::build(Entity& entity, const std::string& mainPart, const std::string& overlayPart,
                        const std::string& mainRenderable, const std::string& overlayRenderable,
                        const std::string& picture, const math::Vector3<float> corners[4],
                        const math::Vector2<float> uvs[4], SubEntity*& main, SubEntity*& overlay)
{
    entity.setVisibilityMask(kRenderMask);
    main = entity.createSubEntity(mainPart);
    overlay = entity.createSubEntity(overlayPart);
    SkinManager* skins = entity.services().skins;
    // Without a skin manager the picture name itself serves as the texture path.
    const std::string texture = skins ? skins->resolvePath(picture) : picture;
    engine3D::MeshData quad;
    quad.appendTexturedQuad(corners, uvs);
    SubEntity* parts[2] = {main, overlay};
    const std::string names[2] = {mainRenderable, overlayRenderable};
    // Index 0 is the plain part and index 1 the overlay; the tests on i below depend on that
    // order.
    for (int i = 0; i < 2; ++i) {
        if (!parts[i])
            continue;
        parts[i]->getMaterial()->setShader("DiffuseTexture");
        parts[i]->getMaterial()->setTexture(texture, false, false);
        auto* renderable = new engine3D::RenderableEntity(names[i]);
        renderable->setSortOrder(0.0f);
        if (i == 1) {
            renderable->setRenderGroup(kOverlayGroup);
            renderable->setPickGroupId(kOverlayGroup);
        }
        renderable->setGeometry(engine3D::buildGeometryBuffer(quad, false, engine3D::EBufferUsage::StaticDraw));
        parts[i]->addRenderable(renderable);
        // The plain picture is seen from below as well; the overlay keeps culling.
        if (i == 0)
            renderable->setFaceCulling(false);
        parts[i]->setPickable(true);
        // Hidden as the grip's request starts: a frame drawn before the first update shows none.
        parts[i]->setVisible(false);
    }
    entity.setDraggable(true);
}

bool GripPicture::shown(const Services& services, bool requested)
{
    // Read before the request is tested: inside the && below, a false request would skip this
    // read, and a property using the result would miss the end of a capture.
    const bool capturing = SceneQueries::capturingMode(services) != ThumbnailManager::CapturingNone;
    return requested && !capturing;
}

void GripPicture::applyVisibility(SubEntity* main, SubEntity* overlay, bool shown)
{
    // Either part may be null, just as build skips a part that was not created.
    if (main)
        main->setVisible(shown);
    if (overlay)
        overlay->setVisible(shown);
}

float GripPicture::screenScale(const Services& services, const math::Vector3<float>& point, float damping)
{
    CameraManager* camera = services.camera;
    return camera ? camera->computeScreenScaleFactor(point, damping) : 1.0f;
}

} // namespace core
