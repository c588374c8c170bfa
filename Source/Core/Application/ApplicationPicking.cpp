// Picking under the pointer: the single-pixel pick and the region pick with its scoring.
#include <cmath>
#include <typeinfo>

#include "Core/Application/Application.h"
#include "Core/Entities/Entity.h"
#include "Core/Entities/SubEntity.h"
#include "Engine3D/GUI/GUIComponentGeometry.h"
#include "Engine3D/Scene/Camera.h"
#include "Engine3D/Scene/PickLayer.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Engine3D/Scene/Viewport.h"
#include "Platform/PlatformSpecifications.h"

namespace core {

namespace {

SubEntity* subEntityOf(const engine3D::Pickable* pickable)
{
    if (!pickable || !pickable->getOwner() || !pickable->getOwnerType() || *pickable->getOwnerType() != typeid(SubEntity))
        return nullptr;
    return static_cast<SubEntity*>(pickable->getOwner());
}

const void* subEntityKey(const engine3D::Pickable* pickable) { return subEntityOf(pickable); }

const void* entityKey(const engine3D::Pickable* pickable)
{
    SubEntity* part = subEntityOf(pickable);
    return part ? static_cast<const void*>(part->getOwner()) : nullptr;
}

// The interface laid over the view is no part of what a scene pick sees, nor does it hide it.
class SceneOnlyPick {
public:
    explicit SceneOnlyPick(engine3D::Viewport* viewport) : m_camera(viewport ? viewport->getCamera() : nullptr)
    {
        if (m_camera) {
            m_mask = m_camera->pickMask;
            m_camera->pickMask &= ~engine3D::GUIComponentGeometry::kVisibilityBit;
        }
    }
    ~SceneOnlyPick()
    {
        if (m_camera)
            m_camera->pickMask = m_mask;
    }
    SceneOnlyPick(const SceneOnlyPick&) = delete;
    SceneOnlyPick& operator=(const SceneOnlyPick&) = delete;

private:
    engine3D::Camera* m_camera;
    std::uint32_t m_mask = 0;
};

} // namespace

float Application::pickRadiusPixels()
{
    platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance();
    if (!p)
        return 0.0f;
    const float r = static_cast<float>(p->devicePixelRatio() * p->getDpi() * 0.07874016);
    return std::isfinite(r) && r > 0.0f ? r : 0.0f;
}

engine3D::Pickable* Application::pickAt(float x, float y, math::Vector3<float>* worldPoint)
{
    return m_pickLayer ? m_pickLayer->pickAt(x, y, worldPoint) : nullptr;
}

void Application::pickInRadius(float x, float y, PickCandidateList& out)
{
    if (!m_pickLayer)
        return;
    const float radius = pickRadiusPixels();
    const float halfSide = static_cast<float>(static_cast<int>(3.0f * radius));
    if (halfSide < 1.0f)
        return;
    std::vector<engine3D::PickGroupResult> groups;
    const SceneOnlyPick sceneOnly(m_mainViewport);
    m_pickLayer->pickInRect(x, y, {}, groups, halfSide);
    rankPickCandidates(groups, radius, halfSide, &subEntityKey, out);
}

void Application::pickAllInRadius(float x, float y, const std::vector<Entity*>& excludedEntities,
                                  PickCandidateList& out)
{
    if (!m_pickLayer)
        return;
    const float radius = pickRadiusPixels();
    const float halfSide = 3.0f * radius;
    if (halfSide < 1.0f)
        return;
    std::vector<engine3D::Pickable*> exclusions;
    for (Entity* entity : excludedEntities) {
        if (!entity)
            continue;
        for (const auto& entry : entity->getSubEntities())
            for (std::size_t i = 0; i < entry.second->getRenderableCount(); ++i)
                if (engine3D::RenderableEntity* renderable = entry.second->getRenderableEntity(i))
                    if (renderable->getPickable())
                        exclusions.push_back(renderable->getPickable());
    }
    std::vector<engine3D::PickGroupResult> groups;
    const SceneOnlyPick sceneOnly(m_mainViewport);
    m_pickLayer->pickInRect(x, y, exclusions, groups, halfSide);
    rankPickCandidates(groups, radius, halfSide, &entityKey, out);
}

} // namespace core
