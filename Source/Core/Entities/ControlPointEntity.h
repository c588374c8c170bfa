#pragma once

#include <memory>

#include "Architecture/ControlPoint.h"
#include "Core/Entities/ElementEntity.h"
#include "Math/Vector3.h"
#include "Utilities/Property.h"

namespace engine3D {
class SceneNode;
}

namespace core {

// A wall junction in the scene: its plan grip while a wall or room at it is selected, a thin
// vertical line in 3D down from the walls' top, and two guides along x and z while the dragged
// point is aligned with it.
class ControlPointEntity : public ElementEntity, public arch::ControlPointListener {
public:
    static constexpr float kGripHalfSide = 37.5f;
    static constexpr float kMinimumHeight = 0.02f;
    static constexpr float kGuideHalfLength = 400.0f;
    static constexpr int kPlanGroup = 6;
    static constexpr int kViewGroup = 5;

    ControlPointEntity(arch::ControlPoint* point, StoreyNode* node);
    ~ControlPointEntity() override;

    arch::ControlPoint* getControlPoint() const;
    engine3D::SceneNode* getNode() const { return m_node.get(); }
    // Null until the first update: parts take the engine.
    SubEntity* getPlanGripPart() const { return m_planGripPart; }
    SubEntity* get3DGripPart() const { return m_gripPart3D; }
    SubEntity* getGuidePart(int axis) const { return axis == 0 ? m_guideX : m_guideY; }
    // Set by the merge solver while a point is dragged into line with this one.
    void setAligned(int axis, bool aligned);
    // The render group the entity's renderables go to in a mode.
    static int renderGroupFor(EEditionModeState mode);

    void updateRenderQueue(engine3D::RenderQueue* queue, int pass, std::uint32_t mask) override;
    bool isVisible() const override;
    void update() override;
    void onSelected() override {}
    void onDeselected() override {}
    ControlPointEntity* asControlPointEntity() override { return this; }
    const ControlPointEntity* asControlPointEntity() const override { return this; }
    void onPositionChanged(arch::ControlPoint* point, const math::Vector2f& position) override;

    math::Vector3<float> positionBinding();
    void onPositionChangedSlot();
    bool visibleBinding();
    bool snapLineXVisibleBinding();
    bool snapLineYVisibleBinding();
    void onSnapLineXVisibleChanged();
    void onSnapLineYVisibleChanged();
    unsigned int snapLineXSubEntitiesDirtyBinding();
    unsigned int snapLineYSubEntitiesDirtyBinding();
    unsigned int scaleDirtyBinding();
    unsigned int renderingStateDirtyBinding();

private:
    void createParts();
    float wallHeight() const;
    void rebuildGuide(SubEntity* part, int axis);

    std::unique_ptr<engine3D::SceneNode> m_node;
    SubEntity* m_planGripPart = nullptr;
    SubEntity* m_gripPart3D = nullptr;
    SubEntity* m_guideX = nullptr;
    SubEntity* m_guideY = nullptr;
    utilities::BasicProperty<bool, ControlPointEntity, &ControlPointEntity::emptySlot> m_alignedX{this, false};
    utilities::BasicProperty<bool, ControlPointEntity, &ControlPointEntity::emptySlot> m_alignedY{this, false};
    utilities::Property<math::Vector3<float>, ControlPointEntity, &ControlPointEntity::positionBinding,
                        &ControlPointEntity::onPositionChangedSlot>
        m_position{this};
    utilities::Property<bool, ControlPointEntity, &ControlPointEntity::visibleBinding, &ControlPointEntity::emptySlot>
        m_visible{this};
    utilities::Property<bool, ControlPointEntity, &ControlPointEntity::snapLineXVisibleBinding,
                        &ControlPointEntity::onSnapLineXVisibleChanged>
        m_guideXVisible{this};
    utilities::Property<bool, ControlPointEntity, &ControlPointEntity::snapLineYVisibleBinding,
                        &ControlPointEntity::onSnapLineYVisibleChanged>
        m_guideYVisible{this};
    utilities::Property<unsigned int, ControlPointEntity, &ControlPointEntity::snapLineXSubEntitiesDirtyBinding,
                        &ControlPointEntity::emptySlot>
        m_guideXDirty{this};
    utilities::Property<unsigned int, ControlPointEntity, &ControlPointEntity::snapLineYSubEntitiesDirtyBinding,
                        &ControlPointEntity::emptySlot>
        m_guideYDirty{this};
    utilities::Property<unsigned int, ControlPointEntity, &ControlPointEntity::scaleDirtyBinding,
                        &ControlPointEntity::emptySlot>
        m_scaleDirty{this};
    utilities::Property<unsigned int, ControlPointEntity, &ControlPointEntity::renderingStateDirtyBinding,
                        &ControlPointEntity::emptySlot>
        m_renderingStateDirty{this};
};

} // namespace core
