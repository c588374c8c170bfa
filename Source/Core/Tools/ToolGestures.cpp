#include "Core/Tools/ToolGestures.h"

#include <algorithm>
#include <cmath>

#include "Core/Application/ArchitectureSite.h"
#include "Core/Application/ArchitectureSiteManager.h"
#include "Core/Application/SceneManager.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Presentation/CameraManager.h"

namespace core {
namespace toolGestures {

bool isPrimary(const engine3D::GUIGestureState& gesture) { return gesture.buttons == 0 || (gesture.buttons & 1) != 0; }

bool isSingleDrag(const engine3D::GUIGestureState& gesture) { return isPrimary(gesture) && gesture.pointerCount <= 1; }

float clampToSite(float value)
{
    if (!std::isfinite(value))
        return 0.0f;
    return std::max(-kSiteHalfExtent, std::min(kSiteHalfExtent, value));
}

math::Vector2<int> pixelOf(const engine3D::GUIPixel& pixel) { return {pixel.x, pixel.y}; }

math::Vector3<float> castOnPlane(const math::Vector2<int>& pixel, float height)
{
    SceneManager* scene = sceneManager();
    if (!scene)
        return {0, 0, 0};
    PickPlane plane;
    plane.normal = {0, 1, 0};
    plane.d = -height;
    return scene->screenToPlane(pixel, plane);
}

SceneManager* sceneManager() { return SceneManager::instance(); }

CameraManager* cameraManager()
{
    SceneManager* scene = sceneManager();
    return scene ? scene->getCameraManager() : nullptr;
}

StoreyNode* activeStoreyNode()
{
    ArchitectureSiteManager* sites = ArchitectureSiteManager::instance();
    ArchitectureSite* site = sites ? sites->getCurrentArchitectureSite() : nullptr;
    return site ? site->getActiveStoreyNode() : nullptr;
}

arch::Storey* activeStorey()
{
    StoreyNode* node = activeStoreyNode();
    return node ? node->getStorey() : nullptr;
}

float orthoViewWidth()
{
    CameraManager* camera = cameraManager();
    const float width = camera ? camera->getOrthoViewWidth() : 0.0f;
    return std::isfinite(width) && width > 0.0f ? width : 20.0f;
}

} // namespace toolGestures
} // namespace core
