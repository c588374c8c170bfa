/*
 * Shares the light engine's limited shadow maps between the sun and the lamps of the current
 * site's active storey. assignLights collects the camera and room data and passes them to assign,
 * which takes back all maps and deals them out afresh, so no placement carries over from the run
 * before. The sun comes first, then in first person the room around the camera and its neighbours,
 * then the remaining lamps by distance. Rooms name their neighbours by index into the list from
 * collectRoomLights, so its order matters.
 */
#include "Core/Entities/LightManager.h"

#include <algorithm>
#include <map>
#include <set>

#include "Architecture/Room.h"
#include "Architecture/Wall.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/Entities/SceneRegistry.h"
#include "Core/Entities/RoomEntity.h"
#include "Core/Entities/StoreyNode.h"
#include "Engine3D/Frustum.h"
#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/Light.h"
#include "Engine3D/LightEngine.h"
#include "Engine3D/RenderEngine.h"
#include "Engine3D/Scene/Camera.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Platform/Logger.h"

namespace core {

namespace {

LightManager* g_instance = nullptr;

constexpr float kContourTolerance = 1.1920929e-7f;

bool shadowsOn()
{
    const engine3D::RenderEngine* engine = engine3D::RenderEngine::instance();
    return engine && (engine->flags() & engine3D::RenderEngine::FLAG_SHADOWS);
}

// The light engine's slots are its shadow maps, at most as many as it has shadow slots.
class Slots {
public:
    // Holds a reference to the engine's own vector, and lights are given pointers into it, so it
    // must not be resized while they are in use.
    Slots() : m_maps(engine3D::LightEngine::instance().getShadowMaps())
    {
        const int count = engine3D::LightEngine::instance().getShadowCount();
        // A negative count gives no slots, and a count of 4 with only 3 maps gives 3.
        m_count = count < 0 ? 0 : std::min(static_cast<std::size_t>(count), m_maps.size());
    }

    std::size_t count() const { return m_count; }
    bool free() const { return m_next < m_count; }
    std::size_t next() const { return m_next; }

    // Goes through all maps, even those past the usable count. This also detaches lights that are
    // no longer in the room list, such as those of a storey left since. An owner that has moved on
    // to another map keeps it.
    void freeAll()
    {
        for (engine3D::ShadowMap& map : m_maps) {
            if (map.owner && map.owner->getShadowMap() == &map)
                map.owner->setShadowMap(nullptr);
            map.owner = nullptr;
        }
    }

    // Does not check the range: the caller must have seen a free slot first. Map and light are
    // linked both ways, which freeAll relies on.
    void give(engine3D::Light* light)
    {
        engine3D::ShadowMap& map = m_maps[m_next++];
        map.owner = light;
        light->setShadowMap(&map);
        m_placed.insert(light);
    }

    bool placed(const engine3D::Light* light) const { return m_placed.count(light) != 0; }

private:
    std::vector<engine3D::ShadowMap>& m_maps;
    std::size_t m_count = 0;
    std::size_t m_next = 0;
    std::set<const engine3D::Light*> m_placed;
};

std::vector<RoomEntity*> roomEntitiesOf(const StoreyNode* node)
{
    std::vector<RoomEntity*> out;
    if (node)
        for (ElementEntity* entity : node->getEntities())
            if (RoomEntity* room = entity ? entity->asRoomEntity() : nullptr)
                out.push_back(room);
    return out;
}

// Without a frustum nothing counts as visible, so only the sun and the lamp of the room around the
// camera can get a map.
bool visible(engine3D::Frustum* view, const math::AABB3<float>& box) { return view && view->intersects(box); }

} // namespace

LightManager* LightManager::instance() { return g_instance; }

LightManager::LightManager(SceneRegistry& scene, ArchitectureSiteManager& sites, CameraManager& camera)
    : m_scene(scene), m_sites(sites), m_camera(camera)
{
    m_camera.addListener(this);
    if (g_instance)
        LOG_ERROR("A second light manager replaces the first");
    g_instance = this;
}

LightManager::~LightManager()
{
    m_camera.removeListener(this);
    // A manager that has been replaced must not clear the pointer to its successor.
    if (g_instance == this)
        g_instance = nullptr;
}

ArchitectureSite* LightManager::currentSite() const { return m_sites.getCurrentArchitectureSite(); }

void LightManager::setShadowsEnabled(bool on)
{
    // Only switching on is refused without depth textures; switching off still goes through.
    if (on && !engine3D::RenderDriver::isDepthTextureSupported())
        return;
    engine3D::RenderEngine* engine = engine3D::RenderEngine::instance();
    if (!engine)
        return;
    const std::uint32_t bit = engine3D::RenderEngine::FLAG_SHADOWS;
    engine->setDebugFlags(on ? engine->flags() | bit : engine->flags() & ~bit);
    // Done after the flag has changed, and for the rooms of all storeys rather than just the
    // active one.
    if (ArchitectureSite* site = currentSite())
        for (const auto& entry : site->getStoreyNodes())
            for (RoomEntity* room : roomEntitiesOf(entry.second))
                room->refreshLightIntensity();
}

std::vector<RoomLight> LightManager::collectRoomLights() const
{
    ArchitectureSite* site = currentSite();
    const std::vector<RoomEntity*> entities = roomEntitiesOf(site ? site->getActiveStoreyNode() : nullptr);
    std::map<const arch::Room*, std::size_t> indexOf;
    // The size before insertion is the room's index. Both loops skip entities without a room, so
    // the index equals the room's position in out as long as no room has two entities.
    for (RoomEntity* entity : entities)
        if (const arch::Room* room = entity->getRoom())
            indexOf.emplace(room, indexOf.size());
    std::vector<RoomLight> out;
    std::vector<std::vector<engine3D::Light*>> more;
    out.reserve(indexOf.size());
    for (RoomEntity* entity : entities) {
        const arch::Room* room = entity->getRoom();
        if (!room)
            continue;
        // Pushed after the same skip, so more[i] belongs to out[i].
        more.push_back(entity->getLamps());
        RoomLight light;
        light.light = entity->getLight();
        light.ceilingVisible = entity->isCeilingVisible();
        light.contour = room->getGeometry();
        light.box = entity->getLightBounds();
        std::vector<arch::Element*> segments;
        room->collectSegmentElements(segments);
        for (arch::Element* element : segments) {
            const arch::Wall* wall = dynamic_cast<const arch::Wall*>(element);
            if (!wall)
                continue;
            // The list includes the room itself, which assign filters out. Rooms that are not on
            // this storey have no index and are dropped.
            std::vector<std::size_t> across;
            for (const arch::Room* other : wall->rooms()) {
                const auto found = indexOf.find(other);
                if (found != indexOf.end())
                    across.push_back(found->second);
            }
            light.wallRooms.push_back(std::move(across));
        }
        out.push_back(std::move(light));
    }
    // A room's further lamps come after every room's first, which the walls' indices count.
    const std::size_t firsts = out.size();
    // Starts at 1 because the first lamp is taken to be the one already listed. Three rooms with
    // 1, 3 and 2 lamps fill entries 0 to 2, then 3 and 4 for the second room and 5 for the third.
    for (std::size_t i = 0; i < firsts; ++i)
        for (std::size_t k = 1; k < more[i].size(); ++k) {
            RoomLight lamp = out[i];
            lamp.light = more[i][k];
            out.push_back(std::move(lamp));
        }
    return out;
}

void LightManager::assignLights()
{
    if (!shadowsOn())
        return;
    const bool hasSite = currentSite() != nullptr;
    engine3D::Camera* camera = m_camera.getCamera();
    // Without a camera node, distances are measured from the origin.
    math::Vector3<float> eye(0, 0, 0);
    if (m_camera.getCameraNode())
        eye = m_camera.getCameraNode()->getWorldTransform().position;
    const bool firstPerson = m_camera.getPerspectiveCameraState() == FPSCamera;
    assign(hasSite ? m_scene.getSunLight() : nullptr, collectRoomLights(), eye, firstPerson,
           camera ? &camera->getFrustum() : nullptr);
}

void LightManager::assign(engine3D::Light* sun, const std::vector<RoomLight>& rooms,
                          const math::Vector3<float>& camera, bool firstPerson, engine3D::Frustum* view)
{
    for (const RoomLight& room : rooms)
        if (room.light)
            room.light->setShadowMap(nullptr);
    Slots lightSlots;
    lightSlots.freeAll();

    if (sun && lightSlots.count() > 0)
        lightSlots.give(sun);

    if (firstPerson) {
        // Scene z is plan x and scene x is plan y: a camera at (5, 1.7, 2) stands at (2, 5) in the
        // plan.
        const math::Vector2<float> planPoint(camera.z, camera.x);
        const RoomLight* around = nullptr;
        std::size_t aroundIndex = 0;
        for (std::size_t i = 0; i < rooms.size(); ++i) {
            const RoomLight& room = rooms[i];
            if (!room.ceilingVisible || !math::MultiPolygonf::hitTest(room.contour, planPoint, kContourTolerance))
                continue;
            // Remembered even if the room has no light, so its walls can still lead to neighbours.
            // The view is not tested for this room, as the camera stands in it.
            around = &room;
            aroundIndex = i;
            if (lightSlots.free() && room.light) {
                lightSlots.give(room.light);
                break;
            }
        }
        if (around) {
            // Each wall offers at most one neighbour, the first other room with a visible ceiling.
            for (const std::vector<std::size_t>& wall : around->wallRooms) {
                if (!lightSlots.free())
                    break;
                const RoomLight* neighbour = nullptr;
                for (std::size_t index : wall)
                    if (index != aroundIndex && index < rooms.size() && rooms[index].ceilingVisible) {
                        neighbour = &rooms[index];
                        break;
                    }
                // Two walls may border the same room; its lamp must not take a second map.
                if (!neighbour || !neighbour->light || lightSlots.placed(neighbour->light))
                    continue;
                if (visible(view, neighbour->box))
                    lightSlots.give(neighbour->light);
            }
        }
    }

    if (!lightSlots.free())
        return;
    // Nearest first; of two lamps at exactly the same distance only the first counts.
    std::map<float, const RoomLight*> byDistance;
    for (const RoomLight& room : rooms) {
        if (!room.ceilingVisible || !room.light || lightSlots.placed(room.light))
            continue;
        const math::Vector3<float> d = room.light->getTransform().position - camera;
        // Squared distance orders the lamps just as well without a root: an offset of (1, 2, 2)
        // gives 9.
        byDistance.emplace(d.x * d.x + d.y * d.y + d.z * d.z, &room);
    }
    // The map runs from the smallest key up, so the nearest lamps in view use up the slots that
    // are left. With 4 slots, one taken by the sun and no first person, that is three lamps.
    for (const auto& entry : byDistance) {
        if (!lightSlots.free())
            break;
        if (visible(view, entry.second->box))
            lightSlots.give(entry.second->light);
    }
}

} // namespace core
