/*
 * Attaches post effects to the main view and turns a point in device pixels into pick results. The
 * two region picks share one path: derive a radius from the screen's density, take the interface
 * out of the camera's pick mask, collect groups from the pick layer, then rank them into
 * candidates. Without a pick layer the picks find nothing, and without a main render target the
 * post effect calls do nothing.
 */
#include "Core/Presentation/EditorContext.h"

#include <cmath>

#include "Engine3D/GUI/GUIComponentGeometry.h"
#include "Engine3D/PostEffect.h"
#include "Engine3D/RenderTarget.h"
#include "Engine3D/Scene/Camera.h"
#include "Engine3D/Scene/PickLayer.h"
#include "Engine3D/Scene/Viewport.h"
#include "Platform/PlatformSpecifications.h"

namespace core {

namespace {

// The interface laid over the view is no part of what a scene pick sees, nor does it hide it.
class SceneOnlyPick {
public:
    explicit SceneOnlyPick(engine3D::Viewport* viewport) : m_camera(viewport ? viewport->getCamera() : nullptr)
    {
        if (m_camera) {
            // The whole mask is saved, so the destructor puts back the interface bit just as it
            // was, set or not.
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

EditorContext::EditorContext(EditSession& session, SelectionModel& selection, EditorHost& host)
    : m_session(session), m_selection(selection), m_host(host)
{
}

void EditorContext::setMainView(engine3D::Viewport* viewport, engine3D::PickLayer* pickLayer)
{
    m_mainViewport = viewport;
    m_pickLayer = pickLayer;
}

void EditorContext::addPostEffect(engine3D::PostEffect* effect)
{
    if (engine3D::Viewport* viewport = m_mainRenderTarget ? m_mainRenderTarget->getViewport(0) : nullptr)
        viewport->addPostEffect(effect);
}

void EditorContext::removePostEffect(engine3D::PostEffect* effect)
{
    if (engine3D::Viewport* viewport = m_mainRenderTarget ? m_mainRenderTarget->getViewport(0) : nullptr)
        viewport->removePostEffect(effect);
}

float EditorContext::pickRadiusPixels()
{
    platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance();
    if (!p)
        return 0.0f;
    // The factor is 2 mm in inches (2 / 25.4): at 96 dpi and a pixel ratio of 1 the radius is
    // about 7.56 pixels.
    const float r = static_cast<float>(p->devicePixelRatio() * p->getDpi() * 0.07874016);
    return std::isfinite(r) && r > 0.0f ? r : 0.0f;
}

// Unlike the region picks, this one leaves the camera's pick mask alone.
engine3D::Pickable* EditorContext::pickAt(float x, float y, math::Vector3<float>* worldPoint) const
{
    return m_pickLayer ? m_pickLayer->pickAt(x, y, worldPoint) : nullptr;
}

void EditorContext::pickInRadius(float x, float y, PickKeyOf keyOf, PickCandidateList& out) const
{
    if (!m_pickLayer)
        return;
    const float radius = pickRadiusPixels();
    // Cut to whole pixels: a radius of 7.56 gives 22.68, hence 22. A radius of 0 (no platform
    // data) ends at the next test, with out untouched.
    const float halfSide = static_cast<float>(static_cast<int>(3.0f * radius));
    if (halfSide < 1.0f)
        return;
    std::vector<engine3D::PickGroupResult> groups;
    // Must stay in scope until pickInRect has run, as the mask is restored when it is destroyed.
    const SceneOnlyPick sceneOnly(m_mainViewport);
    m_pickLayer->pickInRect(x, y, {}, groups, halfSide);
    rankPickCandidates(groups, radius, halfSide, keyOf, out);
}

void EditorContext::pickAllInRadius(float x, float y, const std::vector<engine3D::Pickable*>& excluded,
                                    PickKeyOf keyOf, PickCandidateList& out) const
{
    if (!m_pickLayer)
        return;
    const float radius = pickRadiusPixels();
    // Not cut to whole pixels here: the same radius of 7.56 keeps its 22.68.
    const float halfSide = 3.0f * radius;
    if (halfSide < 1.0f)
        return;
    std::vector<engine3D::PickGroupResult> groups;
    const SceneOnlyPick sceneOnly(m_mainViewport);
    m_pickLayer->pickInRect(x, y, excluded, groups, halfSide);
    rankPickCandidates(groups, radius, halfSide, keyOf, out);
}

} // namespace core
