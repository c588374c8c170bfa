/*
 * Builds the interface layer over a pick layer, with one interaction component that fills it, and
 * hangs a blur and a colour effect on the same viewport. setPickLayer() is the centre: it takes
 * the previous set-up apart before building the next, and the destructor calls it with null to
 * finish. The effects belong to the manager while the viewport holds plain pointers to them, so
 * they have to leave the viewport before they are deleted.
 */
#include "Core/Interaction/GUIManager.h"

#include <typeinfo>

#include "Core/Presentation/EditorContext.h"
#include "Core/Interaction/GUIInteractionComponent.h"
#include "Engine3D/GUI/GUIComponentGeometry.h"
#include "Engine3D/PostEffect.h"
#include "Engine3D/Scene/Camera.h"
#include "Engine3D/Scene/PickLayer.h"
#include "Engine3D/Scene/Renderable.h"
#include "Engine3D/Scene/Viewport.h"
#include "Platform/Logger.h"

namespace core {

namespace {
// The manager constructed last, or null once that one is gone.
GUIManager* g_instance = nullptr;
}

engine3D::Viewport* GUIManager::PickSource::getPickViewport() const
{
    return pickLayer ? pickLayer->getViewport() : nullptr;
}

// Without a pick layer the scale is 1, so pixel sizes pass unchanged.
float GUIManager::PickSource::getPickPixelScale() const { return pickLayer ? pickLayer->getPixelRatio() : 1.0f; }

GUIManager::GUIManager(EditorContext& context, ToolManager* tools)
    : m_context(context), m_tools(tools), m_blurEffect(new engine3D::BlurPostEffect()),
      m_colorEffect(new engine3D::SimplePostEffect("MultiplyByColor.vsh", "MultiplyByColor.fsh"))
{
    if (g_instance)
        LOG_ERROR("A second GUI manager replaces the first");
    g_instance = this;
    m_blurEffect->setBlurScale(kBlurSize);
    m_blurEffect->enabled = false;
    m_colorEffect->setVec4Uniform(0, "color", 0.5f, 0.5f, 0.5f, 1.0f);
    m_colorEffect->enabled = false;
}

GUIManager::~GUIManager()
{
    // An earlier manager that was replaced must not clear the pointer to its successor.
    if (g_instance == this)
        g_instance = nullptr;
    // Has to come before the resets, since the viewport still points at both effects. The same
    // call inside setPickLayer() then finds no viewport and returns at once.
    removeEffects();
    m_blurEffect.reset();
    m_colorEffect.reset();
    setPickLayer(nullptr);
}

GUIManager* GUIManager::instance() { return g_instance; }

void GUIManager::removeEffects()
{
    if (!m_effectsViewport)
        return;
    m_effectsViewport->removePostEffect(m_blurEffect.get());
    m_effectsViewport->removePostEffect(m_colorEffect.get());
    m_effectsViewport = nullptr;
}

// Passing the present layer again rebuilds everything, with a new interaction component; pointers
// to the old one are invalid afterwards.
void GUIManager::setPickLayer(engine3D::PickLayer* pickLayer)
{
    if (m_layer) {
        // The component leaves the tree before the layer (and its root) goes.
        if (m_interaction && m_layer->getRoot())
            m_layer->getRoot()->removeChild(m_interaction);
        delete m_interaction;
        m_interaction = nullptr;
        m_layer.reset();
    }
    removeEffects();
    // Set before the GUI layer is created, because that layer is given the address of this source.
    m_pickSource.pickLayer = pickLayer;
    if (!pickLayer)
        return;
    m_layer.reset(new engine3D::GUILayer(&m_pickSource));
    m_interaction = new GUIInteractionComponent(m_context, m_tools);
    engine3D::Viewport* viewport = pickLayer->getViewport();
    if (viewport)
        m_interaction->setPixelSize(viewport->getWidth(), viewport->getHeight());
    // Its edges follow the root's, which the layer sizes to the viewport: the component, and
    // the pixels its events are relocated to, cover the view through every resize.
    for (int edge = 0; edge < 4; ++edge)
        m_interaction->setEdgeFixed(edge, false);
    if (m_layer->getRoot())
        m_layer->getRoot()->addChild(m_interaction);
    // The layer hands keys to its focus: the shortcuts live in the interaction component.
    m_interaction->setKeyFocusable(true);
    m_interaction->requestKeyFocus();
    m_interaction->updateTree(0.0f);
    if (viewport) {
        viewport->addPostEffect(m_blurEffect.get());
        viewport->addPostEffect(m_colorEffect.get());
        // Remembered apart from the pick layer, so that removeEffects() reaches the viewport that
        // got the effects even after the layer has changed.
        m_effectsViewport = viewport;
    }
}

void GUIManager::setEffectsEnabled(bool enabled)
{
    m_blurEffect->enabled = enabled;
    m_colorEffect->enabled = enabled;
}

engine3D::GUIComponent* GUIManager::componentAt(const math::Vector2<int>& pixel) const
{
    engine3D::PickLayer* layer = m_pickSource.pickLayer;
    if (!layer)
        return nullptr;
    // Only the interface: the scene under it answers to the scene's own picks.
    engine3D::Viewport* viewport = m_context.getMainViewport();
    engine3D::Camera* camera = viewport ? viewport->getCamera() : nullptr;
    // The camera's mask is borrowed for one pick and put back before any result is examined, so no
    // return path leaves the scene's picks restricted to the interface.
    const std::uint32_t mask = camera ? camera->pickMask : 0u;
    if (camera)
        camera->pickMask = engine3D::GUIComponentGeometry::kVisibilityBit;
    engine3D::Pickable* pickable = layer->pickAt(static_cast<float>(pixel.x), static_cast<float>(pixel.y));
    if (camera)
        camera->pickMask = mask;
    // The recorded owner type must be exactly GUIComponent, which the static_cast below relies on.
    // A hit recorded under another type, even a derived one, gives null.
    if (!pickable || !pickable->getOwner() || !pickable->getOwnerType()
        || *pickable->getOwnerType() != typeid(engine3D::GUIComponent))
        return nullptr;
    auto* component = static_cast<engine3D::GUIComponent*>(pickable->getOwner());
    return component->isPickable() ? component : nullptr;
}

// Updates the layers in the shared registry, not just the one made here, and does so alike in each
// edition mode.
void GUIManager::update(EEditionModeState, float dt) { engine3D::GUILayerRegistry::instance().updateAll(dt); }

} // namespace core
