#pragma once

#include <map>
#include <string>
#include <vector>

#include "Architecture/Object.h"
#include "Core/Entities/ElementEntity.h"
#include "Core/Entities/ObjectBooleanManager.h"
#include "Core/Session/EditSession.h"
#include "Math/Segment2.h"
#include "Math/Transform3.h"
#include "Utilities/Property.h"

namespace engine3D {
class Light;
class Pickable;
} // namespace engine3D

namespace core {

class JoinedMaterialTable;

// The scene object of one catalogue object: its model's parts dressed in the materials the
// user chose, its cut volumes for the walls it is set into, and the material drag over it.
class ObjectEntity : public ElementEntity, public arch::ObjectListener {
public:
    using MaterialNames = std::map<std::string, std::string>;
    using BooleanVolumes = std::map<int, std::vector<Boolean3D>>;

    ObjectEntity(arch::Object* object, StoreyNode* node);
    ~ObjectEntity() override;

    ObjectEntity* asObjectEntity() override { return this; }
    const ObjectEntity* asObjectEntity() const override { return this; }
    void setElement(arch::Element* element) override;
    void update() override;
    void onStoreyActivityChanged(bool active) override;
    // Visibility follows the bindings: a request only re-evaluates them.
    void setVisible(bool visible) override;
    bool acceptsMaterialDragTarget(SubEntity*, const void*, engine3D::Material*, bool) override { return true; }
    bool onMaterialDragEnter(SubEntity* part, const void* hit, engine3D::Material* material, bool flag) override;
    void onMaterialDragLeave(SubEntity* part, const void* hit, engine3D::Material* material, bool flag) override;
    void onMaterialDrop(SubEntity* part, const void* hit, engine3D::Material* material, bool flag) override;
    void onMaterialDragOver(SubEntity*, const void*, engine3D::Material*, bool) override {}

    // arch::ObjectListener
    void onTransformChanged(arch::Object* object, const math::Transform3f& transform) override;
    void onConstraintChanged(arch::Object* object, const arch::ObjectConstraint& constraint) override;

    void onSelected() override;
    void onDeselected() override;
    void onDragBegin(SubEntity* part, const math::Vector3<float>& point, bool flag) override;
    int onDragMove(SubEntity* part, const math::Vector3<float>& point, bool flag) override;
    int onDragEnd(SubEntity* part, const math::Vector3<float>& point, bool flag) override;
    void refreshVisibility();
    // A catalogue object dropped into the view: selected and dragged from the point; the part
    // that takes the moves, null for a model without parts.
    SubEntity* placeDroppedObject(const math::Vector3<float>& point);
    bool isDragging() const { return m_dragStartPosition.x != kNoDrag; }
    bool isScaling() const { return m_scaling; }
    void setScaling(bool scaling) { m_scaling = scaling; }
    // The wall face a camera at `camera` sees of a wall running along `wall` with the object
    // at `entity` (scene axes): 4 on the side of the wall's left normal, else 1.
    static int wallSideSeen(const math::Segment2f& wall, const math::Vector3<float>& camera,
                            const math::Vector3<float>& entity);
    // The object's scene transform with its altitude kept off the floor's surface.
    static math::Transform3<float> placedSceneTransform(const math::Transform3f& model, int constraintKind);

    arch::Object* getObject() const;
    // The object's transform in scene axes.
    math::Transform3<float> getTransform() const;
    BooleanVolumes& getBooleanVolumes() { return m_booleanVolumes; }
    const std::vector<SubEntity*>& getMaterialParts() const { return m_materialParts; }
    const std::vector<SubEntity*>& getVolumeParts() const { return m_volumeParts; }
    void clampAltitudeAfterLoad();
    // The pickables of the drawn parts' renderables.
    void collectPickables(std::vector<engine3D::Pickable*>& out) const;

    // The model the 3D print is made of, in parts of its own beside the drawn ones.
    bool hasPrintableModel() { return !getPrintableParts().empty(); }
    bool loadPrintableModel(const std::string& category, const std::string& path);
    void refreshPrintableMaterials();
    // The printable replacement goes: the object has nothing to print.
    void clearPrintableModel();
    void setPrintableVisible(bool visible);

    // The model's extents formatted by the localisation; "" for a model without meshes.
    static std::string modelDimensionsText(const Services& services, const std::string& typeName);
    static std::string modelPath(const std::string& typeName);
    // The key of `names` a part takes (four passes, each counting only a unique match), else
    // the joined name of the table's last entry naming the part that itself resolves.
    static std::string resolvePartKey(const JoinedMaterialTable& table, const std::string& typeName,
                                      const MaterialNames& names, const std::string& part);
    // A model transform in scene axes: positions and scales (x, y, z) -> (y, z, x), rotations
    // (w, x, y, z) -> (w, y, z, x).
    static math::Transform3<float> toSceneTransform(const math::Transform3f& model);
    // Model files hold a model in the object's own axes, as its bounds are read: z up, the
    // width along y (along a wall it is set into), x across. Its parts take the same axes
    // as its transform: (x, y, z) -> (y, z, x), a turn about (1, 1, 1).
    static const math::Quaternion<float>& modelToSceneAxes();
    static math::Vector3<float> toSceneAxes(const math::Vector3<float>& p) { return {p.y, p.z, p.x}; }
    // The transform of a model part under the object's node, whose scale is in scene axes: the
    // node's scale reaches the part in the part's own (model) axes, so the part's scale turns
    // it back into the object's own, and a width stretched or mirrored in the plan is one in 3D.
    static math::Transform3<float> modelPartTransform(const math::Vector3<float>& sceneScale);

    MaterialNames materialNamesBinding();
    void onMaterialNamesChanged();
    unsigned int visibleDirtyBinding();
    int attachedWallSideSeenBinding();
    math::Transform3<float> transformBinding();
    unsigned int renderingStateDirtyBinding();
    unsigned int bayViewSubEntityDirtyBinding();
    engine3D::Light* assignedLightBinding();
    // The lights of a room reach the model only, not its plan pictures.
    void addShadowLight(engine3D::Light* light) override;
    void removeShadowLight(engine3D::Light* light) override;
    void addPointLight(engine3D::Light* light) override;
    void removePointLight(engine3D::Light* light) override;

private:
    static constexpr float kNoDrag = 3.4028235e38f;
    // The plan pictures stand in scene axes; every other part is the model's.
    static constexpr const char* kPlanPartNames[] = {"bayView", "topView", "bayTopView"};
    static bool isPlanPart(const std::string& name);

    arch::Wall* attachedWall() const;
    void buildPlanPictures(const arch::Object& object);
    void setHighlightedWall(arch::Wall* wall);
    void completeMaterialNames(arch::Object* object);
    void showModel(bool shown);
    // The plan pictures (the top view and the swing of an opening's leaves): 2D only.
    void showPlanParts(bool shown);
    void forgetListenedObject();
    void applyMaterial(SubEntity* part, const MaterialNames& names);

    BooleanVolumes m_booleanVolumes;
    std::vector<SubEntity*> m_materialParts;
    std::vector<SubEntity*> m_volumeParts;
    Transaction m_materialDrag;
    arch::Object* m_listenedObject = nullptr;
    Transaction m_move;
    math::Transform3<float> m_dragStartTransform;
    math::Vector3<float> m_grabOffset{kNoDrag, kNoDrag, kNoDrag};
    math::Vector3<float> m_dragStartPosition{kNoDrag, kNoDrag, kNoDrag};
    // By id: the wall may go while it is highlighted.
    arch::Id m_highlightedWall;
    bool m_scaling = false;
    utilities::Property<engine3D::Light*, ObjectEntity, &ObjectEntity::assignedLightBinding,
                        &ObjectEntity::emptySlot>
        m_assignedLight{this};
    utilities::Property<int, ObjectEntity, &ObjectEntity::attachedWallSideSeenBinding, &ObjectEntity::emptySlot>
        m_attachedWallSideSeen{this};
    utilities::Property<math::Transform3<float>, ObjectEntity, &ObjectEntity::transformBinding,
                        &ObjectEntity::emptySlot>
        m_transform{this};
    utilities::Property<unsigned int, ObjectEntity, &ObjectEntity::renderingStateDirtyBinding,
                        &ObjectEntity::emptySlot>
        m_renderingStateDirty{this};
    utilities::Property<unsigned int, ObjectEntity, &ObjectEntity::bayViewSubEntityDirtyBinding,
                        &ObjectEntity::emptySlot>
        m_bayViewDirty{this};
    utilities::Property<unsigned int, ObjectEntity, &ObjectEntity::visibleDirtyBinding, &ObjectEntity::emptySlot>
        m_visibleDirty{this};
    utilities::Property<MaterialNames, ObjectEntity, &ObjectEntity::materialNamesBinding,
                        &ObjectEntity::onMaterialNamesChanged>
        m_materialNames{this};
};

} // namespace core
