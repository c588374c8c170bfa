#pragma once

#include <cstddef>
#include <vector>

#include "Core/Presentation/CameraManager.h"
#include "Core/Presentation/DayTimeManager.h"
#include "Math/AABB3.h"
#include "Math/MultiPolygon.h"
#include "Math/Vector3.h"

namespace engine3D {
class Frustum;
class Light;
} // namespace engine3D

namespace core {

class ArchitectureSite;
class ArchitectureSiteManager;
class SceneRegistry;

// A room's lamp as the light manager weighs it.
struct RoomLight {
    engine3D::Light* light = nullptr;
    // Open rooms and terrain have none and never get a slot.
    bool ceilingVisible = false;
    // The room's outline in the plan frame.
    math::MultiPolygonf contour;
    // The room's box in the engine frame.
    math::AABB3<float> box;
    // Per wall around the room: the rooms on that wall, as indices into the same list, in
    // the wall's order.
    std::vector<std::vector<std::size_t>> wallRooms;
};

// Once per frame, gives the engine's shadow slots to the sun first, then (in first person)
// to the room around the viewer and the rooms behind its walls, then to the nearest visible
// room lamps. Also switches the engine's shadows.
class LightManager : public CameraManagerListener, public ShadowSwitch {
public:
    // The scene's own, which outlive it.
    LightManager(SceneRegistry& scene, ArchitectureSiteManager& sites, CameraManager& camera);
    ~LightManager();
    LightManager(const LightManager&) = delete;
    LightManager& operator=(const LightManager&) = delete;

    // Null outside the life of the one manager.
    static LightManager* instance();

    // Turning shadows on is refused by a driver without depth textures.
    void setShadowsEnabled(bool on) override;
    // Nothing while shadows are off: the slots stay as the last frame left them.
    void assignLights();

    // The assignment itself, over the rooms of the active storey in their order.
    // `camera` is the viewer's position in the engine frame.
    static void assign(engine3D::Light* sun, const std::vector<RoomLight>& rooms,
                       const math::Vector3<float>& camera, bool firstPerson, engine3D::Frustum* view);

private:
    std::vector<RoomLight> collectRoomLights() const;
    ArchitectureSite* currentSite() const;

    SceneRegistry& m_scene;
    ArchitectureSiteManager& m_sites;
    CameraManager& m_camera;
};

} // namespace core
