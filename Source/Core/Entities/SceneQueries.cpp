/*
 * Answers entities' questions about the program's state by reading the context or the services,
 * with a fixed fallback in three of the queries when the manager asked is null.
 */
#include "Core/Entities/SceneQueries.h"

#include "Core/Presentation/EditorContext.h"
#include "Core/Entities/ThumbnailManager.h"
#include "Core/Presentation/CameraManager.h"

namespace core {

int SceneQueries::editionMode(const EditorContext& context) { return context.getEditionModeState(); }

int SceneQueries::capturingMode(const Services& services)
{
    ThumbnailManager* thumbnails = services.thumbnails;
    return thumbnails ? thumbnails->getCapturingMode() : ThumbnailManager::CapturingNone;
}

int SceneQueries::perspectiveState(const EditorContext& context)
{
    CameraManager* camera = context.getCameraManager();
    return camera ? camera->getPerspectiveCameraState() : OrbitalCamera;
}

math::Vector4<float> SceneQueries::skinColour(const Services& services, SkinManager::Color SkinManager::*member,
                                              float alpha)
{
    SkinManager* skins = services.skins;
    math::Vector4<float> colour = skins ? (skins->*member).get() : math::Vector4<float>(1, 1, 1, 1);
    // Zero counts as a replacement: alpha 0 gives a fully transparent colour, while the default -1
    // keeps the skin's own alpha.
    if (alpha >= 0.0f)
        colour.w = alpha;
    return colour;
}

// The two transitions into print count as print already, so callers switch when the transition
// starts.
bool SceneQueries::isPrintMode(int mode)
{
    return mode == EditionModeStatePrint3D || mode == EditionModeStateTransition2DToPrint3D ||
           mode == EditionModeStateTransition3DToPrint3D;
}

} // namespace core
