#pragma once

#include <memory>

#include "Core/Entities/ElementEntity.h"
#include "Engine3D/MeshData.h"
#include "Utilities/Property.h"

namespace arch {
class Wire;
}

namespace engine3D {
class SceneNode;
}

namespace core {

class TranslateGripWire;

// The plan's picture of one electric wire: a red line (the accent colour while selected) over
// an invisible strip that makes it easy to pick, and the two end grips while selected.
class WireEntity : public ElementEntity {
public:
    static constexpr float kLineWidth = 2.0f;
    static constexpr float kLift = 10.0f;
    static constexpr int kRenderGroup = 6;

    WireEntity(arch::Wire* wire, StoreyNode* node);
    ~WireEntity() override;

    arch::Wire* getWire() const;
    SubEntity* getLinePart() const { return m_linePart; }
    SubEntity* getPickingPart() const { return m_pickingPart; }
    engine3D::SceneNode* getGripNode(int end) const { return m_gripNodes[end & 1]; }

    WireEntity* asWireEntity() override { return this; }
    const WireEntity* asWireEntity() const override { return this; }
    bool acceptsMaterialDragTarget(SubEntity*, const void*, engine3D::Material*, bool) override { return false; }
    bool onMaterialDragEnter(SubEntity*, const void*, engine3D::Material*, bool) override { return false; }
    void onMaterialDragLeave(SubEntity*, const void*, engine3D::Material*, bool) override {}
    void onMaterialDrop(SubEntity*, const void*, engine3D::Material*, bool) override {}
    void onMaterialDragOver(SubEntity*, const void*, engine3D::Material*, bool) override {}
    void update() override;
    void onStoreyActivityChanged(bool active) override;
    void onSelected() override;
    void onDeselected() override;

    void showGrips();
    void hideGrips();

    // The strip across a wire from s to e, lifted with it; half as wide as `halfWidth` either
    // side times two. Coincident ends give a strip across x.
    static engine3D::MeshData pickingStrip(const math::Vector3<float>& s, const math::Vector3<float>& e,
                                           float halfWidth);

    unsigned int lineEntityDirtyBinding();
    unsigned int renderingStateDirtyBinding();

private:
    void createParts();

    // Null until the first update.
    SubEntity* m_linePart = nullptr;
    SubEntity* m_pickingPart = nullptr;
    std::unique_ptr<engine3D::SceneNode> m_node;
    engine3D::SceneNode* m_gripNodes[2] = {nullptr, nullptr};
    utilities::Property<unsigned int, WireEntity, &WireEntity::lineEntityDirtyBinding, &WireEntity::emptySlot>
        m_lineDirty{this};
    utilities::Property<unsigned int, WireEntity, &WireEntity::renderingStateDirtyBinding, &WireEntity::emptySlot>
        m_renderingStateDirty{this};
};

} // namespace core
