#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Core/Presentation/ApplicationTypes.h"
#include "Core/Presentation/Services.h"
#include "Engine3D/Scene/MovableObject.h"
#include "Math/Flags.h"
#include "Utilities/Property.h"

namespace engine3D {
class Light;
class Material;
class RenderableEntity;
} // namespace engine3D

namespace core {

class EditorContext;
class SubEntity;

// Base of everything the editor places in the 3D scene: owns named parts (sub-entities),
// draws the visible ones in the order they became visible, and reacts to skin changes.
class Entity : public engine3D::MovableObject {
public:
    enum EKind : std::uint32_t {
        KindElement = 1,
        KindGrip = 2,
        KindText = 4,
        KindBackground = 8,
        KindGrid = 16,
        KindGround = 32,
        KindCotation = 256,
        KindWallGrip = 512,
        KindControlPoint = 1024,
        KindControlPointGrip = 2048,
        KindWire = 4096,
    };
    enum EFlags : std::uint32_t { FlagSelectable = 1, FlagDraggable = 2 };
    enum EState : std::uint32_t { StateSelected = 1, StateHighlighted = 2, StateGripInUse = 4 };
    using StateFlags = util::Flags<EState>;
    using SubEntityMap = std::map<std::string, SubEntity*>;

    // Mesh name classes of a model's meshes.
    enum EMeshClass { MeshOrdinary = 0, MeshOuterVolume = 1, MeshInnerVolume = 2, MeshCeilingVolume = 3,
                      MeshOtherVolume = 4, MeshHidden = 5 };

    // The context is the editor's the entity is drawn in; null for one made alone (a test's
    // label), which then finds every manager missing.
    Entity(std::uint32_t kind, EditorContext* context);
    ~Entity() override;

    EditorContext* getEditorContext() const { return m_editorContext; }
    // The context's managers; all null without one.
    const Services& services() const;

    std::uint32_t getKind() const { return m_kind; }
    void setKind(std::uint32_t kind) { m_kind = kind; }

    void updateRenderQueue(engine3D::RenderQueue* queue, int pass, std::uint32_t mask) override;

    virtual void onAddedToScene();
    virtual void onRemovedFromScene();
    virtual void setVisible(bool visible);
    virtual bool isVisible() const;
    virtual void addShadowLight(engine3D::Light* light);
    virtual void removeShadowLight(engine3D::Light* light);
    virtual void addPointLight(engine3D::Light* light);
    virtual void removePointLight(engine3D::Light* light);
    virtual void clearLights();
    // The material operations take the hit record as an opaque pointer: the picking layer
    // defines it.
    virtual bool acceptsMaterialDragTarget(SubEntity* current, const void* hit, engine3D::Material* material,
                                           bool flag);
    virtual void onDragBegin(SubEntity* part, const math::Vector3<float>& point, bool flag);
    virtual int onDragEnd(SubEntity* part, const math::Vector3<float>& point, bool flag);
    virtual int onDragMove(SubEntity* part, const math::Vector3<float>& point, bool flag);
    virtual void cancelDrag(SubEntity* part);
    virtual bool onMaterialDragEnter(SubEntity* part, const void* hit, engine3D::Material* material, bool flag);
    virtual void onMaterialDragLeave(SubEntity* part, const void* hit, engine3D::Material* material, bool flag);
    virtual void onMaterialDrop(SubEntity* part, const void* hit, engine3D::Material* material, bool flag);
    virtual void onMaterialDragOver(SubEntity* part, const void* hit, engine3D::Material* material, bool flag);
    virtual bool getTextureSize(SubEntity* part, float& width, float& height);
    virtual void onSkinDirtyChanged();
    virtual void onEnteredScene(EEditionModeState mode);
    virtual void update();
    virtual void onLeftScene(EEditionModeState mode);
    virtual void onSelected() {}
    virtual void onDeselected() {}
    virtual void setSubEntityRendered(SubEntity* part, bool rendered);

    SubEntity* createSubEntity(const std::string& name);
    void destroySubEntity(SubEntity* part);
    bool hasSubEntity(const SubEntity* part) const;
    SubEntity* findEmptySubEntity() const;
    SubEntity* getSubEntity(const std::string& name) const;
    const SubEntityMap& getSubEntities() const { return m_subEntities; }
    const std::vector<SubEntity*>& getRenderList() const { return m_renderList; }

    std::uint32_t getFlags() const { return m_flags; }
    bool isSelectable() const { return (m_flags & FlagSelectable) != 0; }
    bool isDraggable() const { return (m_flags & FlagDraggable) != 0; }
    void setSelectable(bool on);
    void setDraggable(bool on);
    void setSelected(bool selected);
    // Tracked read.
    StateFlags getState() const { return m_state.get(); }
    bool isSelected() const { return getState().test(StateSelected); }
    void setState(EState bit, bool on);
    void setHighlighted(bool on) { setState(StateHighlighted, on); }
    void setGripInUse(bool on) { setState(StateGripInUse, on); }

    void computeBoundingBox();

    void setSubEntitiesShadowCasting(bool on);
    void setSubEntitiesSunLit(bool on);
    void setSubEntitiesTinted(bool on);
    void setSubEntitiesOpacity(float value);
    void setSubEntitiesOpacityFactor(float value);
    void setSubEntitiesShadingParamA(float value);
    void setSubEntitiesAmbientRatio(float value);
    void setSubEntitiesSunAmbientRatio(float value);
    void setSubEntitiesShadowCosTheta(float value);

    // One part per sub-mesh of the model ("<mesh>_<sub-mesh>", or the mesh's name when it has
    // one); false, with nothing made, when the model gave no mesh.
    bool createSubEntitiesFromModel(const std::string& category, const std::string& model, bool applyMaterials,
                                    std::vector<SubEntity*>* materialParts = nullptr,
                                    std::vector<SubEntity*>* volumeParts = nullptr);

    static int classifyMeshName(const std::string& name);
    static bool isBooleanVolume(const std::string& name);
    static bool isHiddenMesh(const std::string& name);
    // The name a dropped material is remembered under: its texture's file stem, else its name.
    static std::string droppedMaterialName(const engine3D::Material* material);
    // Lists a renderable with the screen effects that redraw the scene (light scattering, SAO,
    // CEL shading), or takes it out before it goes.
    void listInScreenEffects(engine3D::RenderableEntity* renderable, bool listed) const;
    // A picture of the current skin; without a skin manager, the one under "GUI/<fallbackSkin>".
    std::string skinPicturePath(const std::string& name, const std::string& fallbackSkin) const;
    // Where dropped materials are remembered (the scene manager's recently used list).
    using MaterialHistoryRecorder = void (*)(const std::string& name);
    static void setMaterialHistoryRecorder(MaterialHistoryRecorder recorder);

    unsigned int skinDirtyBinding();
    // Reads the counter (re-evaluating it after a skin change).
    unsigned int getSkinDirty() const { return m_skinDirty.get(); }
    void onSkinDirtyChangedSlot() { onSkinDirtyChanged(); }
    void emptySlot() {}

protected:
    template <typename Fn>
    void forEachSubEntity(Fn&& fn) const
    {
        for (const auto& entry : m_subEntities)
            fn(entry.second);
    }

private:
    static MaterialHistoryRecorder s_materialHistory;
    EditorContext* m_editorContext;
    std::uint32_t m_kind;
    SubEntityMap m_subEntities;
    std::vector<SubEntity*> m_renderList;
    std::uint32_t m_flags = 0;
    // What the last setSubEntitiesOpacityFactor gave; parts made later take it too.
    float m_opacityFactor = 1.0f;
    utilities::BasicProperty<StateFlags, Entity, &Entity::emptySlot> m_state{this, StateFlags()};
    utilities::Property<unsigned int, Entity, &Entity::skinDirtyBinding, &Entity::onSkinDirtyChangedSlot>
        m_skinDirty{this};
};

} // namespace core
