#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Core/Presentation/ApplicationListener.h"
#include "Core/Presentation/ApplicationTypes.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/Entities/AxisSnap.h"
#include "Core/Entities/SceneRegistry.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Presentation/SkinManager.h"
#include "Core/Session/EditSession.h"
#include "Math/Vector2.h"
#include "Math/Vector3.h"
#include "Utilities/Property.h"

namespace proto {
namespace core {
class DayTimeManager;
class SceneManager;
} // namespace core
} // namespace proto

namespace arch {
class Storey;
class Wire;
class ControlPoint;
} // namespace arch

namespace engine3D {
class Light;
class Pickable;
class Scene;
class SceneNode;
} // namespace engine3D

namespace core {

class Background;
class EditorContext;
class ObjectGrips;
class RoomGrips;
class WallGrips;
class WireGrips;
class DayTimeManager;
class Entity;
class Grid;
class LightManager;
class Settings;
class SubEntity;
class TranslateGrip;
class TranslateGripWall;
class TranslateGripWire;

// Everything the editor's views draw around the model: the engine scene with its suns, the
// background, the sites, the camera, the grid; the per-frame step, lighting by mode, the
// scene record, the picking questions of tools and entities and the recently-used lists.
class SceneManager : public ApplicationListener,
                     public SkinManagerListener,
                     public CameraManagerListener,
                     public CameraSceneServices,
                     public ArchitectureSiteManagerListener,
                     public SessionScene,
                     public SceneRegistry {
public:
    static constexpr std::uint32_t kSceneVersion = 3;
    static constexpr std::size_t kHistoryLength = 40;
    static constexpr std::uint32_t kScenePickMask = 0x45F00u;
    static constexpr float kNoHit = 3.4028235e38f;

    explicit SceneManager(EditorContext& context);
    ~SceneManager() override;
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    // Null outside the life of the one manager.
    static SceneManager* instance();

    void update(EEditionModeState mode, float dt, float value);
    // Removes every site; day time, camera and histories stay until a record replaces them.
    void clear();

    void saveToProto(proto::core::SceneManager* record) const override;

    void addMaterialToHistory(const std::string& name) { addToHistory(m_histories.materials, name); }
    void addObjectToHistory(const std::string& name) { addToHistory(m_histories.objects, name); }
    void addJoineryToHistory(const std::string& name) { addToHistory(m_histories.joineries, name); }
    const SceneHistoryLists& getHistories() const { return m_histories; }
    // Move-to-front insertion keeping at most kHistoryLength distinct names.
    static void addToHistory(std::vector<std::string>& list, const std::string& name);

    // ---- Picking ----
    math::Vector3<float> screenToPlane(const math::Vector2<int>& pixel, const PickPlane& plane) const override;
    bool worldToPixel(const math::Vector3<float>& point, math::Vector2<int>& pixel) const override;
    // The ray parameter, or kNoHit when the ray runs parallel to the plane.
    static float intersectRayPlane(const PickPlane& plane, const math::Vector3<float>& origin,
                                   const math::Vector3<float>& direction);
    math::Vector3<float> pickWorldPoint(const math::Vector2<int>& pixel, PickPlane* planeOut = nullptr);
    // What the main view shows under the pixel (null for nothing), with the world hit point.
    engine3D::Pickable* pickAt(const math::Vector2<int>& pixel, math::Vector3<float>* hit);
    SubEntity* pickSubEntity(const math::Vector2<int>& pixel, math::Vector3<float>* hit);
    // The best candidate of the pick within 2 mm of the pixel.
    SubEntity* pickEntityAt(const math::Vector2<int>& pixel, math::Vector3<float>* hit = nullptr);
    void snapNode(const arch::Wire* wire, math::Vector3<float>& point, float radius) const override;
    static AxisSnap computeAxisSnap(arch::Storey* storey, const std::vector<arch::ControlPoint*>& extra,
                                    const std::vector<arch::ControlPoint*>& excluded, const math::Vector2<float>& point,
                                    float tolerance, const Settings* settings);
    // Screen pixels per metre, or per foot with imperial units.
    float getPlanPixelsPerUnit() const;
    static float planPixelsPerUnit(int targetHeight, float orthoViewHeight, bool inMeters);
    float computeScreenDistance(const math::Vector3<float>& a, const math::Vector3<float>& b) const;
    float getPickFallbackDistance() const { return m_pickFallbackDistance; }

    // ---- Lighting by mode ----
    void onEditionModeStateChanged();
    void enterPrint3DLighting();
    void leavePrint3DLighting();
    engine3D::Light* getSunLight() const override;
    engine3D::Light* getActiveSunLight() const override;

    void onEntityAddedToScene(Entity* entity) override;
    void onEntityRemovedFromScene(Entity* entity) override;

    void onSkinChanged(const std::string& skin) override;
    void onArchitectureSiteAdded(ArchitectureSite* site) override;

    engine3D::Scene* getScene() const { return m_scene.get(); }
    engine3D::SceneNode* getRootSceneNode() const;
    ArchitectureSiteManager* getArchitectureSiteManager() const { return m_siteManager.get(); }
    CameraManager* getCameraManager() const { return m_cameraManager.get(); }
    Grid* getGrid() const { return m_grid.get(); }
    Background* getBackground() const { return m_background.get(); }
    engine3D::SceneNode* getGridSceneNode() const { return m_gridNode; }
    engine3D::SceneNode* getBackgroundSceneNode() const { return m_backgroundNode; }
    // Null without an OpenGL context (the sky and the effects need one).
    DayTimeManager* getDayTimeManager() const { return m_dayTimeManager.get(); }
    LightManager* getLightManager() const { return m_lightManager.get(); }
    // The box of every visible wall, room and object of the current site, in the engine
    // frame, for the real sun's shadow; its centre (or the origin) centres the sun.
    void updateSunShadowBounds();
    // The scene box of the current site's visible walls, its rooms and objects; empty when
    // there are none.
    math::AABB3<float> houseBounds() const;
    // The camera of a project that never placed it: the whole house in view, orbiting a point
    // inside one of its rooms nearest the house's middle, so that the first-person visit
    // starts indoors.
    void frameHouse();
    // A visit stands in the active storey's room around the camera's target (or nearest to
    // it), back from its middle, facing the way that sees across the room.
    bool visitStart(const math::Vector3<float>& near, float yaw, math::Vector3<float>& at, float& facing) override;
    float visitFloorHeight() const override;
    // The two grips a selected wall stands on its faces (null without a GL context).
    TranslateGripWall* getWallGrip(int side) const override;
    // The grip at a selected wire's start (0) or end (1); null without an OpenGL context.
    TranslateGripWire* getWireGrip(int end) override;
    // The move handle a selected room carries; null without a GL context.
    TranslateGrip* getRoomGrip() const override;
    // The handles of a selected object or plan; null without a GL context.
    ObjectGrips* getObjectGrips() const override { return m_objectGrips.get(); }
    EEditionModeState getEditionModeState() const { return m_editionModeState.get(); }
    EditorContext& getContext() const { return m_context; }

    void emptySlot() {}

private:
    // False (nothing applied) for a record of a newer version.
    bool doLoadFromProto(const proto::core::SceneManager& record) override;
    EEditionModeState editionModeStateBinding();
    void applyModeLighting(EEditionModeState mode);
    void setLightListed(engine3D::Light* light, bool listed);
    math::Vector3<float> fallbackPoint() const;
    bool pixelRay(const math::Vector2<int>& pixel, math::Vector3<float>& origin, math::Vector3<float>& direction) const;
    void migrateObjectHeights();
    template <typename Fn> void forEachStoreyEntity(Fn&& fn) const;

    void setSkyVisible(bool visible);
    void applyQuality(bool in3D);

    EditorContext& m_context;
    // The skins it follows, from when it was made.
    SkinManager* m_skins = nullptr;
    std::unique_ptr<LightManager> m_lightManager;
    std::unique_ptr<DayTimeManager> m_dayTimeManager;
    // Without a day-time manager the day-time record of the last load is written back
    // unchanged, so nothing of it is lost.
    std::unique_ptr<proto::core::DayTimeManager> m_dayTimeRecord;
    // The loaded scene never placed the camera: the first visit to 3D frames the house.
    bool m_cameraUnplaced = false;
    std::unique_ptr<ArchitectureSiteManager> m_siteManager;
    std::unique_ptr<CameraManager> m_cameraManager;
    // Made on first use (they need the engine); gone after the sites.
    std::unique_ptr<WireGrips> m_wireGrips;
    std::unique_ptr<engine3D::Scene> m_scene;
    std::unique_ptr<Background> m_background;
    std::unique_ptr<WallGrips> m_wallGrips;
    std::unique_ptr<RoomGrips> m_roomGrips;
    std::unique_ptr<ObjectGrips> m_objectGrips;
    engine3D::SceneNode* m_backgroundNode = nullptr;
    std::unique_ptr<Grid> m_grid;
    engine3D::SceneNode* m_gridNode = nullptr;
    float m_pickFallbackDistance = 100.0f;
    utilities::Property<EEditionModeState, SceneManager, &SceneManager::editionModeStateBinding,
                        &SceneManager::onEditionModeStateChanged>
        m_editionModeState;
    SceneHistoryLists m_histories;
};

} // namespace core
