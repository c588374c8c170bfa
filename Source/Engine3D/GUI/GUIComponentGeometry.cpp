/*
 * Keeps one GUI component's quad ready for drawing and picking. The constructor ties material,
 * renderable and pickable together. Each call of updateRenderQueue for a visible component then
 * fetches missing GPU resources, refreshes the world matrix and clip rectangles through
 * m_transformDirty, and hands the queue either the renderable or a pick record, depending on the
 * pass. Both passes use the same group id, so a component is picked in the group it is drawn in.
 */
#include "Engine3D/GUI/GUIComponentGeometry.h"

#include <typeinfo>

#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/GUI/GUIComponent.h"
#include "Engine3D/GUI/GUILayer.h"
#include "Engine3D/Material.h"
#include "Engine3D/RenderEngine.h"
#include "Engine3D/Scene/RenderGroup.h"
#include "Engine3D/Scene/Renderable.h"
#include "Engine3D/Scene/Viewport.h"

namespace engine3D {

namespace {

constexpr int kShaderSelectionMask = 18;

bool engineReady()
{
    const RenderEngine* engine = RenderEngine::instance();
    return engine && engine->initialized();
}

} // namespace

GUIComponentGeometry::GUIComponentGeometry(GUIComponent* component)
    : m_transformDirty(this), m_component(component), m_material(new Material()), m_renderable(new Renderable())
{
    setVisibilityMask(kVisibilityBit);
    Pass* pass = m_material->getPass();
    pass->setFeatureFlag(PassData::BlendFunction | PassData::Scissor, true);
    // The GUI groups pass no scene light: lit by it, every textured face would draw black.
    pass->setFeatureFlag(PassData::SceneAmbient, false);
    pass->setColor(1.0f, 1.0f, 1.0f, 1.0f);
    pass->setLightColor(1.0f, 1.0f, 1.0f);
    m_renderable->setMaterial(m_material.get());
    // The component travels as void* beside its typeid, so it may only be cast back to
    // GUIComponent*, not straight to a derived class.
    m_pickable.reset(new Pickable(m_renderable.get(), static_cast<void*>(component), &typeid(GUIComponent), 0));
    ensureGPUResources();
}

// Defaulted here because the header only forward-declares the types that its unique_ptr members
// delete.
GUIComponentGeometry::~GUIComponentGeometry() = default;

void GUIComponentGeometry::ensureGPUResources()
{
    if ((m_programSelected && m_renderable->getGeometry()) || !engineReady())
        return;
    if (!m_programSelected) {
        m_material->getPass()->setShaderProgramAutoSelectionMask(kShaderSelectionMask);
        m_programSelected = true;
    }
    // Checked apart from the program: if the registry has no quad yet, the next call asks for it
    // again without selecting the program twice.
    if (!m_renderable->getGeometry()) {
        if (GeometryBuffer* quad = GUILayerRegistry::instance().getQuad()) {
            m_renderable->setGeometry(quad);
            setLocalAABB(quad->getBounds());
        }
    }
}

void GUIComponentGeometry::setName(const std::string& name) { m_renderable->setName(name); }

int GUIComponentGeometry::renderGroupId() const { return m_drawIn3D != 0 ? RENDER_GROUP_GUI_3D : RENDER_GROUP_GUI_2D; }

// Does its work as side effects and returns a change counter: 0 on the first evaluation, then the
// stored value plus one, so a reader that compares values notices each re-evaluation.
unsigned int GUIComponentGeometry::transformDirtyBinding()
{
    const math::Transform3<float>& t = transform.get();
    m_renderable->setTransform(math::composeTransformMatrix(t.position, t.scale, t.orientation));
    Pass* pass = m_material->getPass();
    GUILayer* layer = m_component ? m_component->getLayer() : nullptr;
    Viewport* viewport = layer ? layer->getViewport() : nullptr;
    // With no layer or viewport, both clip rectangles keep their last values.
    if (pass->hasFeatureFlags(PassData::Scissor) && viewport) {
        GUIPixelRect clip;
        if (GUIComponent* parent = m_component->getParent())
            clip = parent->pixelRect();
        else
            clip = {viewport->getX(), viewport->getY(), viewport->getWidth(), viewport->getHeight()};
        // GL measures scissor rectangles from the bottom.
        const std::int32_t fromBottom = viewport->getHeight() - clip.y - clip.height;
        // In a viewport 600 high, a clip with y 100 and height 50 starts 600 - 100 - 50 = 450 from
        // the bottom. At a pick scale of 0.5 the pick clip starts at 225; fractions are cut off.
        pass->setScissorRect(clip.x, fromBottom, clip.width, clip.height);
        const float scale = layer->getPickLayer() ? layer->getPickLayer()->getPickPixelScale() : 1.0f;
        const std::int32_t values[4] = {clip.x, fromBottom, clip.width, clip.height};
        for (int i = 0; i < 4; ++i)
            m_pickScissor[i] = static_cast<std::int32_t>(float(values[i]) * scale);
        m_pickable->setPickClip(m_pickScissor[0], m_pickScissor[1], m_pickScissor[2], m_pickScissor[3]);
    }
    return m_transformDirty.isNeverEvaluated() ? 0u : m_transformDirty.getStoredValue() + 1u;
}

void GUIComponentGeometry::updateRenderQueue(RenderQueue* queue, int pass, std::uint32_t)
{
    if (!queue || !m_component || !m_component->isVisible())
        return;
    ensureGPUResources();
    // The value is dropped on purpose: the read brings matrix and clips up to date before anything
    // enters the queue.
    m_transformDirty.get();
    const int groupId = renderGroupId();
    if (pass == RENDER_PASS_DRAW) {
        // Untextured components serve input and picking only.
        if (!m_material->getPass()->hasTexture(0) || !m_renderable->getGeometry())
            return;
        RenderGroup* group = queue->getGroup(groupId);
        if (RenderableGroup* renderables = group ? group->asRenderableGroup() : nullptr)
            renderables->addRenderable(m_renderable.get());
    } else if (pass == RENDER_PASS_PICKING) {
        if (!m_component->isPickable())
            return;
        // Set before getRecord, since setDrawIn3D may have moved the component to the other group.
        m_pickable->setPickGroupId(groupId);
        const PickRecord* record = m_pickable->getRecord();
        RenderGroup* group = record ? queue->getGroup(groupId) : nullptr;
        if (group)
            group->addRecord(*record);
    }
}

} // namespace engine3D
