#pragma once

#include <string>
#include <vector>

#include "Architecture/Room.h"
#include "Core/Presentation/ApplicationTypes.h"
#include "Core/Entities/RoomGeometry.h"
#include "Core/Entities/StructureEntity.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Presentation/Settings.h"
#include "Core/Session/EditSession.h"
#include "Engine3D/MeshData.h"
#include "Math/AABB3.h"
#include "Utilities/Property.h"

namespace engine3D {
class Light;
class RenderableEntity;
class SceneNode;
} // namespace engine3D

namespace core {

class TextEntity;

// The scene object of one room or piece of terrain: a tinted fill and a name-and-area label in
// the plan; floor, ceiling and the ceiling's top in 3D, cut around the objects standing in it;
// a lamp of its own lighting a closed room. Every part is rebuilt by a bound counter in the
// update after what it read changed.
class RoomEntity : public StructureEntity,
                   public arch::RoomListener,
                   public SettingsListener,
                   public CameraManagerListener {
public:
    static constexpr float kCeilingTopLift = 0.025f;
    // The floor drawn a hair over its slab: the walls of the storey below end level with it,
    // and their tops would show through it in stripes. The print keeps the exact height.
    static constexpr float kFloorLift = 0.004f;

    RoomEntity(arch::Room* room, StoreyNode* node);
    ~RoomEntity() override;

    void onAddedToScene() override { StructureEntity::onAddedToScene(); }
    void onRemovedFromScene() override;
    bool onMaterialDragEnter(SubEntity* part, const void* hit, engine3D::Material* material, bool flag) override;
    void onMaterialDragLeave(SubEntity* part, const void* hit, engine3D::Material* material, bool flag) override;
    void onMaterialDrop(SubEntity* part, const void* hit, engine3D::Material* material, bool flag) override;
    void onMaterialDragOver(SubEntity*, const void*, engine3D::Material*, bool) override {}
    void update() override;
    void onStoreyActivityChanged(bool active) override;
    void onSelected() override;
    void onDeselected() override;
    RoomEntity* asRoomEntity() override { return this; }
    const RoomEntity* asRoomEntity() const override { return this; }

    // The first "<Room word> n" (or terrain word) no room of that kind of the current site bears.
    static std::string formatRoomLabel(const Services& services, bool terrain);
    // The material drop by name: what a drag enter does with the dragged material's name.
    bool beginMaterialDrag(SubEntity* part, const std::string& name);
    void endMaterialDrag(bool keep);

    // Tracked read; null when unbound.
    arch::Room* getRoom() const;
    void fillPrintGeometry(engine3D::MeshData& mesh);
    void getFloorMaterialInfo(std::string& name, math::Vector3<float>& transform) const;
    void getCeilingMaterialInfo(std::string& name, math::Vector3<float>& transform) const;
    // The light manager's refresh: brighter under shadows.
    void refreshLightIntensity();
    // The room's box in engine axes; empty without a room.
    math::AABB3<float> getLightBounds() const;
    engine3D::Light* getLight() const { return m_light; }
    // Tracked reads: the lamp lighting the room (null for a room open to the sky), and
    // whether the room is closed by a ceiling.
    engine3D::Light* getAssignedLight() const { return m_assignedLight.get(); }
    // The lamp of the room's entity, null when the room has none or is open to the sky. A
    // tracked read, so a binding that asks follows the room closing, opening or gaining its
    // entity.
    static engine3D::Light* lampOf(const arch::Room* room);
    // Where the lamps of a closed room stand on the plan, the first being getLight()'s; a wall
    // standing in the room may need more than one (tracked).
    const std::vector<math::Vector2f>& getLampPoints() const { return m_lampPoints.get(); }
    // The lamps lighting the room now: none for a room open to the sky (tracked).
    std::vector<engine3D::Light*> getLamps() const;
    // The lamp of the room that lights the wall's face on that side, the nearest of those the
    // face looks at; the first lamp when it looks at none. Null as lampOf is (tracked).
    static engine3D::Light* lampFacing(const arch::Room* room, const arch::Wall& wall, int side);
    // The lamp of the room nearest the plan point; null as lampOf is (tracked).
    static engine3D::Light* lampNear(const arch::Room* room, const math::Vector2f& at);
    bool isCeilingVisible() const { return m_isCeilingVisible.get(); }
    TextEntity* getLabel() const { return m_label; }
    engine3D::SceneNode* getLabelNode() const { return m_labelNode; }
    engine3D::SceneNode* getLabelRootNode() const { return m_labelRootNode; }
    engine3D::SceneNode* getHandleNode() const { return m_handleNode; }
    engine3D::SceneNode* getLightNode() const { return m_lightNode; }
    // Rebuild counts of the 3D surfaces (diagnostics and tests).
    unsigned int getThreeDRebuildCount() const { return m_threeDRebuilds; }
    // Plan areas of the last floor and ceiling built, openings cut (square metres).
    float getFloorArea() const { return m_floorArea; }
    float getCeilingArea() const { return m_ceilingArea; }

    EEditionModeState editionModeStateBinding();
    void onEditionModeStateChanged();
    unsigned int textDirtyBinding();
    unsigned int subEntititesVisibleDirtyBinding();
    unsigned int fillSubEntityDirtyBinding();
    unsigned int threeDSubEntitiesDirtyBinding();
    unsigned int renderingStateDirtyBinding();
    std::string floorMaterialBinding();
    void onFloorMaterialChanged();
    std::string ceilingMaterialBinding();
    void onCeilingMaterialChanged();
    bool isCeilingVisibleBinding();
    void onIsCeilingVisibleChanged();
    bool isFloorVisibleBinding();
    void onIsFloorVisibleChanged();
    bool isTerrainBinding();
    void onIsTerrainChanged();
    engine3D::Light* assignedLightBinding();
    std::vector<math::Vector2f> lampPointsBinding();

private:
    unsigned int next(const utilities::PropertyDirty& counter, unsigned int stored) const
    {
        return counter.isNeverEvaluated() ? 0u : stored + 1u;
    }
    void createSurfaceRenderable(SubEntity* part, const char* name);
    void releaseSurfaceRenderables(SubEntity* part);
    void uploadSurface(SubEntity* part, const char* name, const RoomGeometry::Triangles& triangles, float height,
                       const math::Vector3<float>& normal);
    void gatherFootprints(int kind, RoomGeometry::MultiPolygonList& out) const;
    void loadFloorMaterial();
    void placeHandle();
    void releaseRoomGrip();
    // A lamp as the room hangs it, switched off, on a node of its own under the site's.
    struct Lamp {
        engine3D::Light* light = nullptr;
        engine3D::SceneNode* node = nullptr;
    };
    Lamp newLamp();
    void switchLamps(bool on);
    // The lamps standing at the lamp points: the first and as many more as there are points.
    std::size_t lampsInUse() const;

    // What it follows, from when it was made.
    CameraManager* m_camera = nullptr;
    Settings* m_settings = nullptr;
    engine3D::Light* m_light = nullptr;
    engine3D::SceneNode* m_lightNode = nullptr;
    // The lamps after the first, made when a lamp point first needs them and kept.
    std::vector<Lamp> m_moreLamps;
    engine3D::SceneNode* m_labelRootNode = nullptr;
    engine3D::SceneNode* m_labelNode = nullptr;
    engine3D::SceneNode* m_handleNode = nullptr;
    std::vector<SubEntity*> m_threeDParts;
    TextEntity* m_label = nullptr;
    SubEntity* m_floor = nullptr;
    SubEntity* m_ceiling = nullptr;
    SubEntity* m_ceilingTop = nullptr;
    SubEntity* m_side = nullptr;
    SubEntity* m_bayFrameCeiling = nullptr;
    SubEntity* m_fill = nullptr;
    SubEntity* m_floorThickness = nullptr;
    Transaction m_materialDrag;
    arch::Room* m_listenedRoom = nullptr;
    unsigned int m_threeDRebuilds = 0;
    float m_floorArea = 0.0f;
    float m_ceilingArea = 0.0f;

    utilities::Property<EEditionModeState, RoomEntity, &RoomEntity::editionModeStateBinding,
                        &RoomEntity::onEditionModeStateChanged>
        m_editionModeState{this};
    utilities::Property<unsigned int, RoomEntity, &RoomEntity::textDirtyBinding, &RoomEntity::emptySlot>
        m_textDirty{this};
    utilities::Property<unsigned int, RoomEntity, &RoomEntity::subEntititesVisibleDirtyBinding,
                        &RoomEntity::emptySlot>
        m_subEntitiesVisibleDirty{this};
    utilities::Property<unsigned int, RoomEntity, &RoomEntity::fillSubEntityDirtyBinding, &RoomEntity::emptySlot>
        m_fillSubEntityDirty{this};
    utilities::Property<unsigned int, RoomEntity, &RoomEntity::threeDSubEntitiesDirtyBinding,
                        &RoomEntity::emptySlot>
        m_threeDSubEntitiesDirty{this};
    utilities::Property<unsigned int, RoomEntity, &RoomEntity::renderingStateDirtyBinding, &RoomEntity::emptySlot>
        m_renderingStateDirty{this};
    utilities::Property<std::string, RoomEntity, &RoomEntity::floorMaterialBinding,
                        &RoomEntity::onFloorMaterialChanged>
        m_floorMaterial{this};
    utilities::Property<std::string, RoomEntity, &RoomEntity::ceilingMaterialBinding,
                        &RoomEntity::onCeilingMaterialChanged>
        m_ceilingMaterial{this};
    utilities::Property<bool, RoomEntity, &RoomEntity::isCeilingVisibleBinding, &RoomEntity::onIsCeilingVisibleChanged>
        m_isCeilingVisible{this};
    utilities::Property<bool, RoomEntity, &RoomEntity::isFloorVisibleBinding, &RoomEntity::onIsFloorVisibleChanged>
        m_isFloorVisible{this};
    utilities::Property<bool, RoomEntity, &RoomEntity::isTerrainBinding, &RoomEntity::onIsTerrainChanged>
        m_isTerrain{this};
    utilities::Property<std::vector<math::Vector2f>, RoomEntity, &RoomEntity::lampPointsBinding, &RoomEntity::emptySlot>
        m_lampPoints{this};
    utilities::Property<engine3D::Light*, RoomEntity, &RoomEntity::assignedLightBinding, &RoomEntity::emptySlot>
        m_assignedLight{this};
};

} // namespace core
