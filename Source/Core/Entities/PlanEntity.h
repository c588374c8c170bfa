#pragma once

#include <string>

#include "Architecture/Plan.h"
#include "Core/Entities/ElementEntity.h"
#include "Core/Presentation/ApplicationTypes.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Presentation/Settings.h"
#include "Core/Session/EditSession.h"
#include "Math/AABB3.h"
#include "Math/Transform3.h"
#include "Utilities/Property.h"

namespace engine3D {
class SceneNode;
} // namespace engine3D

namespace core {

// The picture of an existing floor plan laid under a storey's drawing ("plan.png" of the
// project): one textured rectangle at the plan's transform and opacity, dragged as one undo step.
class PlanEntity : public ElementEntity, public CameraManagerListener, public arch::PlanListener, public SettingsListener {
public:
    static constexpr const char* kImageName = "/plan.png";
    // Over the rooms' floors (0.001), which would hide it, and under the walls' fill (0.0015),
    // which it would otherwise tie with and cover.
    static constexpr float kLift = 0.00125f;

    PlanEntity(arch::Plan* plan, StoreyNode* node);
    ~PlanEntity() override;

    void onAddedToScene() override;
    void onRemovedFromScene() override;
    // The picture's visibility is not switched from outside.
    void setVisible(bool) override {}
    void onDragBegin(SubEntity* part, const math::Vector3<float>& point, bool flag) override;
    int onDragMove(SubEntity* part, const math::Vector3<float>& point, bool flag) override;
    int onDragEnd(SubEntity* part, const math::Vector3<float>& point, bool flag) override;
    // A material dropped on the picture is taken and ignored.
    bool onMaterialDragEnter(SubEntity*, const void*, engine3D::Material*, bool) override { return true; }
    void onMaterialDragLeave(SubEntity*, const void*, engine3D::Material*, bool) override {}
    void onMaterialDrop(SubEntity*, const void*, engine3D::Material*, bool) override {}
    void onMaterialDragOver(SubEntity*, const void*, engine3D::Material*, bool) override {}
    void update() override;
    void onStoreyActivityChanged(bool active) override;
    void onSelected() override;
    void onDeselected() override;
    PlanEntity* asPlanEntity() override { return this; }
    const PlanEntity* asPlanEntity() const override { return this; }
    void onValidChanged(arch::Element* element, bool valid) override;
    void onTransformChanged(arch::Plan* plan, const math::Transform3f& transform) override;

    // Tracked read; null when unbound.
    arch::Plan* getPlan() const;
    void updateTransform();
    math::AABB3<float> getWorldBounds();
    bool isScaling() const { return false; }
    // Clamped to [0, 1], set on the plan directly; a non-finite value changes nothing.
    void setOpacity(float opacity);
    // One undoable change back to the remembered position and scale, unrotated.
    void resetTransform();
    // A material named in a plan key "<part>.material" onto that part.
    void onPlanMaterialAssigned(const std::string& key, const std::string& material);
    bool isDragging() const { return m_dragStart.x != kNoDrag; }
    engine3D::SceneNode* getFollowerNode() const { return m_followerNode; }

    // The frame change between the plan's z-up model and the engine's y-up scene.
    static math::Transform3<float> toEngine(const math::Transform3f& model);
    static math::Transform3f toModel(const math::Transform3<float>& engine);

    float opacityBinding();
    void onOpacityChanged();
    EEditionModeState editionModeBinding();
    void onEditionModeChanged();

    // Whether the picture file could be read; without it the plan shows a pale stand-in.
    bool hasPicture() const { return m_hasPicture; }

private:
    static constexpr float kNoDrag = 3.4028235e38f;
    float storeyAltitude() const;
    // The selection's rotation grip never snaps a plan it shows for, and follows the grid otherwise.
    void refreshRotateGripSnapMode();

    math::Transform3<float> m_rememberedTransform;
    math::Vector3<float> m_dragOffset{kNoDrag, kNoDrag, kNoDrag};
    math::Vector3<float> m_dragStart{kNoDrag, kNoDrag, kNoDrag};
    Transaction m_drag;
    engine3D::SceneNode* m_followerNode = nullptr;
    SubEntity* m_planPart = nullptr;
    arch::Plan* m_listenedPlan = nullptr;
    // What it follows, from when it was made or entered the scene.
    CameraManager* m_camera = nullptr;
    Settings* m_settings = nullptr;
    bool m_hasPicture = false;
    utilities::Property<float, PlanEntity, &PlanEntity::opacityBinding, &PlanEntity::onOpacityChanged> m_opacity{this};
    utilities::Property<EEditionModeState, PlanEntity, &PlanEntity::editionModeBinding, &PlanEntity::onEditionModeChanged>
        m_editionMode{this};
};

} // namespace core
