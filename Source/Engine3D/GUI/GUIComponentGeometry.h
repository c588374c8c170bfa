#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Engine3D/Scene/MovableObject.h"

namespace engine3D {

class GUIComponent;
class Material;
class Pickable;
class Renderable;

// The drawable and pickable face of one GUI component: the shared unit quad, scaled by the
// component's geometry node over its rectangle and clipped to its parent's rectangle.
class GUIComponentGeometry : public MovableObject {
public:
    // The visibility bit of every interface geometry, outside the scene's pick masks, so that
    // a scene pick looks through the interface laid over the view.
    static constexpr std::uint32_t kVisibilityBit = 0x80000000u;

    explicit GUIComponentGeometry(GUIComponent* component);
    ~GUIComponentGeometry() override;

    void updateRenderQueue(RenderQueue* queue, int pass, std::uint32_t mask) override;

    void setName(const std::string& name);
    void setDrawIn3D(std::int32_t value) { m_drawIn3D = value; }
    std::int32_t getDrawIn3D() const { return m_drawIn3D; }
    // GUI3D or GUI2D.
    int renderGroupId() const;

    GUIComponent* getComponent() const { return m_component; }
    Renderable* getRenderable() const { return m_renderable.get(); }
    Pickable* getPickable() const { return m_pickable.get(); }
    Material* getMaterial() const { return m_material.get(); }
    // The clip rectangle of the pick record, in pick pixels, measured from the bottom.
    const std::int32_t* getPickScissor() const { return m_pickScissor; }
    // Brings the world matrix and the clip rectangles up to date (a tracked read).
    unsigned int readTransformDirty() const { return m_transformDirty.get(); }

private:
    unsigned int transformDirtyBinding();
    // Program selection and the shared quad need GL; without it they wait for the first queue fill.
    void ensureGPUResources();

    utilities::Property<unsigned int, GUIComponentGeometry, &GUIComponentGeometry::transformDirtyBinding,
                        &GUIComponentGeometry::emptySlot>
        m_transformDirty;
    GUIComponent* m_component;
    std::int32_t m_drawIn3D = 0;
    std::unique_ptr<Material> m_material;
    std::unique_ptr<Renderable> m_renderable;
    std::unique_ptr<Pickable> m_pickable;
    std::int32_t m_pickScissor[4] = {0, 0, 0, 0};
    bool m_programSelected = false;
};

} // namespace engine3D
