/*
 * Builds and owns the editor's scene (sites, camera, lights, day time, grid, grips) and publishes
 * itself through the context's services. Each frame update() first reads the edition mode, whose
 * change switches the lighting between plan, 3D and print, and then brings house, camera and grips
 * up to date. Loading hands the record to the camera, site and day time managers and repairs older
 * content once the sites are in. The picking functions turn pixels into rays, plane points and
 * sub-entities, with a point ahead of the camera as the fallback. Plan (x, y, z) becomes scene (y,
 * z, x) wherever house geometry meets the camera.
 */
#include "Core/Entities/SceneManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "Architecture/Architecture.h"
#include "Architecture/Object.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Room.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Architecture/Wire.h"
#include "Core/Entities/ObjectGrips.h"
#include "Core/Entities/RoomGrips.h"
#include "Core/Entities/WallGrips.h"
#include "Core/Entities/WireGrips.h"
#include "Core/Presentation/EditorContext.h"
#include "Core/Entities/Background.h"
#include "Core/Entities/ElementEntity.h"
#include "Core/Entities/Entity.h"
#include "Core/Entities/EntityPicking.h"
#include "Core/Entities/Grid.h"
#include "Core/Entities/GroundEntity.h"
#include "Core/Entities/LightManager.h"
#include "Core/Entities/ObjectEntity.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Entities/TranslateGripWall.h"
#include "Core/Presentation/DayTimeManager.h"
#include "Core/Entities/TranslateGripWire.h"
#include "Core/Presentation/Localizer.h"
#include "Core/Presentation/Settings.h"
#include "Core/core.pb.h"
#include "Engine3D/CELShadingPostEffect.h"
#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/LensFlarePostEffect.h"
#include "Engine3D/Light.h"
#include "Engine3D/LightScatteringPostEffect.h"
#include "Engine3D/RenderEngine.h"
#include "Engine3D/SAOPostEffect.h"
#include "Engine3D/DayTimeSimulation.h"
#include "Engine3D/SkyDome.h"
#include "Engine3D/RenderTarget.h"
#include "Engine3D/Scene/Camera.h"
#include "Engine3D/Scene/PickLayer.h"
#include "Engine3D/Scene/Scene.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Math/MathConstants.h"
#include "Platform/Logger.h"
#include "Platform/PlatformSpecifications.h"

namespace core {

namespace {

// Not an owner. The material recorder below is a plain function with no object of its own, so it
// finds the manager here; the constructor sets the pointer and the destructor clears it.
SceneManager* g_instance = nullptr;

constexpr float kPlanAmbient[3] = {0.768235f, 0.805882f, 0.840392f};
// Objects of older records that sit this close above the floor, or below it, are put on it.
constexpr float kFloorSnapHeight = 0.03f;

// A vector too short to have a direction becomes zero, which intersectRayPlane() then sees as a
// zero denominator and reports as no hit.
math::Vector3<float> normalizedOrZero(const math::Vector3<float>& v)
{
    const float length = v.length();
    if (length < math::kEpsilon)
        return {0, 0, 0};
    return v * (1.0f / length);
}

void detachFromParent(engine3D::SceneNode* node)
{
    if (node)
        node->setParent(nullptr);
}

// The model is z-up, the scene y-up: a scene vector is the model vector rotated one place.
math::Vector3<float> toScene(const math::Vector3<float>& v) { return {v.y, v.z, v.x}; }

// Swapping axes keeps the smaller corner smaller on each axis, so the two corners are enough.
// Model corner (1, 2, 3) enters the box as scene (2, 3, 1). An element without a valid box adds
// nothing.
void includeBox(math::AABB3<float>& box, const math::AABB3f& element)
{
    if (!element.isValid())
        return;
    box.include(toScene(element.minimum));
    box.include(toScene(element.maximum));
}

// Where the entities' default material drop records what was dropped.
void recordDroppedMaterial(const std::string& name)
{
    if (g_instance)
        g_instance->addMaterialToHistory(name);
}

} // namespace

SceneManager* SceneManager::instance() { return g_instance; }

SceneManager::SceneManager(EditorContext& context) : m_context(context), m_editionModeState(this)
{
    if (g_instance)
        LOG_ERROR("A second scene manager replaces the first");
    g_instance = this;
    // Each part in the context as soon as it is made: what is made after it, and the entities
    // from their first step, reach it there. The camera the view follows is the program's to
    // hand on.
    Services& services = m_context.services();
    services.scene = this;
    services.sceneRegistry = this;
    m_scene = std::make_unique<engine3D::Scene>();

    // The plan aids draw with the engine's GL entry points; headless record work goes without.
    const bool drawable = engine3D::RenderDriver::capabilitiesDetected();
    if (drawable)
        m_background = std::make_unique<Background>(m_context);
    m_backgroundNode = new engine3D::SceneNode();
    m_backgroundNode->setPosition({0.0f, -10.0f, 0.0f});
    m_backgroundNode->setParent(m_scene->getRootNode());
    if (m_background)
        m_backgroundNode->attachObject(m_background.get());

    // Comes after the scene, whose root node it is given, and before the light manager, which
    // takes a reference to it.
    m_siteManager = std::make_unique<ArchitectureSiteManager>(m_scene->getRootNode(), m_context);
    m_siteManager->addListener(this);

    m_cameraManager = std::make_unique<CameraManager>(m_context);

    // The node is made even when there is no grid to hang on it, so the destructor can delete it
    // in either case.
    m_gridNode = new engine3D::SceneNode();
    if (drawable) {
        m_grid = std::make_unique<Grid>(m_context, *m_cameraManager);
        m_gridNode->attachObject(m_grid.get());
    }
    m_gridNode->setParent(m_scene->getRootNode());

    m_lightManager = std::make_unique<LightManager>(*this, *m_siteManager, *m_cameraManager);
    // The sky and the effects build GPU resources: without a context there is no day time.
    const engine3D::RenderEngine* engine = engine3D::RenderEngine::instance();
    if (engine && engine->initialized()) {
        m_dayTimeManager = std::make_unique<DayTimeManager>(m_context, m_lightManager.get());
        services.dayTime = m_dayTimeManager.get();
        m_dayTimeManager->setSimulationTarget(m_scene.get());
        m_dayTimeManager->getLightScatteringEffect()->light = m_scene->getActiveSunLight();
        m_dayTimeManager->getLensFlareEffect()->light = m_scene->getActiveSunLight();
    }
    if (m_background)
        m_background->onSkinDirtyChanged();
    if (engine3D::SceneNode* cameraNode = m_cameraManager->getCameraNode())
        cameraNode->setParent(m_scene->getRootNode());
    if (m_dayTimeManager) {
        engine3D::Camera* camera = m_cameraManager->getCamera();
        m_dayTimeManager->getLightScatteringEffect()->setCamera(camera);
        m_dayTimeManager->getLensFlareEffect()->setCamera(camera);
        m_dayTimeManager->getSsaoEffect()->setCamera(camera);
        m_dayTimeManager->getCELShadingEffect()->setCamera(camera);
    }
    m_cameraManager->addListener(this);
    m_cameraManager->setSceneServices(this);
    m_cameraManager->setOrthoZoom(20.0f);
    // Grips are drawn things: without a GL context (the model-only tests) there are none.
    if (drawable) {
        // The wire grips are not made here: getWireGrip() builds them the first time one is asked
        // for.
        m_wallGrips = std::make_unique<WallGrips>(m_context);
        m_roomGrips = std::make_unique<RoomGrips>(m_context);
        m_objectGrips = std::make_unique<ObjectGrips>(m_context);
        m_objectGrips->enterScene(m_scene->getRootNode());
    }
    // The pointer is kept so that the destructor unregisters from the very object registered with
    // here, whatever the services entry holds by then. There may be no skin manager at all.
    m_skins = services.skins;
    if (m_skins)
        m_skins->addListener(this);
    Entity::setMaterialHistoryRecorder(&recordDroppedMaterial);
}

SceneManager::~SceneManager()
{
    // The ways back into this object are cut first: the material hook, the skin listener, the
    // simulation's target and the camera's listener and services. The tear-down below then does
    // not call into a manager that is half gone.
    Entity::setMaterialHistoryRecorder(nullptr);
    if (m_skins)
        m_skins->removeListener(this);
    if (m_dayTimeManager)
        m_dayTimeManager->setSimulationTarget(nullptr);
    m_cameraManager->removeListener(this);
    m_cameraManager->setSceneServices(nullptr);
    detachFromParent(m_cameraManager->getCameraNode());
    if (m_objectGrips)
        m_objectGrips->exitScene();
    m_objectGrips.reset();
    m_wallGrips.reset();
    // The sites are emptied while the scene, the camera manager and the services entries still
    // stand, since entities on their way out may still reach for them.
    m_siteManager->removeAllArchitectureSites();
    m_roomGrips.reset();
    m_wireGrips.reset();
    m_siteManager->removeListener(this);
    m_grid.reset();
    m_background.reset();
    // The two nodes were made with new and belong to this class. The grid and the background that
    // were attached to them are already gone at this point.
    delete m_gridNode;
    m_gridNode = nullptr;
    delete m_backgroundNode;
    m_backgroundNode = nullptr;
    m_lightManager.reset();
    m_cameraManager.reset();
    // Done before the reset, while m_dayTimeManager can still name the object that the services
    // entry points to.
    forget(m_context.services().dayTime, m_dayTimeManager.get());
    m_dayTimeManager.reset();
    m_siteManager.reset();
    // Goes after the managers that were given its root node or its lights.
    m_scene.reset();
    forget(m_context.services().scene, this);
    forget<SceneRegistry>(m_context.services().sceneRegistry, this);
    g_instance = nullptr;
}

engine3D::SceneNode* SceneManager::getRootSceneNode() const { return m_scene->getRootNode(); }

engine3D::Light* SceneManager::getSunLight() const { return m_scene->getSunLight(); }

engine3D::Light* SceneManager::getActiveSunLight() const { return m_scene->getActiveSunLight(); }

// ---------------------------------------------------------------------------------------------
// Frame

EEditionModeState SceneManager::editionModeStateBinding() { return m_context.getEditionModeState(); }

// Visits the entities of every storey of every site, passing over null sites, nodes and entities.
// Ground entities hang on the site instead, so callers that mean those too loop over the sites
// once more. The callback should not add or remove entities, since the loops may be running over
// live lists.
template <typename Fn>
void SceneManager::forEachStoreyEntity(Fn&& fn) const
{
    for (ArchitectureSite* site : m_siteManager->getArchitectureSites()) {
        if (!site)
            continue;
        for (const auto& entry : site->getStoreyNodes())
            if (StoreyNode* node = entry.second)
                for (ElementEntity* entity : node->getEntities())
                    if (entity)
                        fn(entity);
    }
}

void SceneManager::update(EEditionModeState mode, float dt, float value)
{
    // A mode set between frames relights the scene before anything else of this frame.
    m_editionModeState.get();
    // The transitions count as 3D, so the full architecture and the daylight are current while the
    // camera is still flying. Modes named in neither branch, such as the print transitions,
    // refresh neither architectures nor storeys here.
    if (mode == EditionModeStateEditionMode3D || mode == EditionModeStateTransition2DTo3D
        || mode == EditionModeStateTransition3DTo2D) {
        // Sets the sun's receiver box and the simulation's centre before the day time manager
        // advances further down.
        updateSunShadowBounds();
        m_siteManager->updateArchitectures();
        if (m_dayTimeManager)
            m_dayTimeManager->update(dt);
    } else if (mode == EditionModeStateEditionMode2D) {
        // The plan needs the storeys alone; day time stands still until a 3D mode returns.
        m_siteManager->updateStoreys();
    }
    // The camera moves before the sites, the grid and the grips, so that what depends on its
    // position or zoom works with this frame's view and does not trail by one frame.
    m_cameraManager->update(dt);
    // Each site updates its storey node and its ground here.
    m_siteManager->update(dt);
    if (m_background)
        m_background->update();
    if (m_grid)
        m_grid->update();
    if (m_wallGrips)
        m_wallGrips->update();
    if (m_roomGrips)
        m_roomGrips->update();
    if (m_wireGrips)
        m_wireGrips->update();
    if (m_objectGrips)
        m_objectGrips->update(mode, dt, value);
}

void SceneManager::onEntityAddedToScene(Entity* entity)
{
    // An entity that joins between two mode changes learns the current mode here, through the same
    // call applyModeLighting() makes on a change.
    if (entity)
        entity->onEnteredScene(getEditionModeState());
}

void SceneManager::onEntityRemovedFromScene(Entity* entity)
{
    if (entity)
        entity->onLeftScene(getEditionModeState());
}

math::AABB3<float> SceneManager::houseBounds() const
{
    // Covers the current site alone, across its storeys, in scene coordinates. With no
    // architecture or no elements the box stays invalid, and callers have to test isValid() before
    // using its centre.
    math::AABB3<float> box;
    ArchitectureSite* site = m_siteManager->getCurrentArchitectureSite();
    arch::Architecture* architecture = site ? site->getArchitecture() : nullptr;
    if (!architecture)
        return box;
    for (const auto& entry : architecture->getStoreys()) {
        const arch::Storey* storey = entry.second;
        if (!storey)
            continue;
        for (const arch::Object* object : storey->getObjects())
            includeBox(box, object->getAABB());
        for (const arch::Room* room : storey->getRooms())
            includeBox(box, room->getAABB());
        // Hidden walls are left out, so they stretch neither the shadow map nor the camera's
        // framing.
        for (const arch::Wall* wall : storey->getWalls())
            if (wall->isVisible())
                includeBox(box, wall->getAABB());
    }
    return box;
}

void SceneManager::updateSunShadowBounds()
{
    const math::AABB3<float> box = houseBounds();
    if (engine3D::Light* sun = m_scene->getSunLight()) {
        // The sun's map also covers the ground the house throws its shadow on, up to a reach
        // that keeps a low sun's map from thinning out; cut at the house itself, shadows would
        // stop short of their end.
        constexpr float kMaxReach = 40.0f;
        math::AABB3<float> receivers = box;
        const math::Vector3<float> toSun = sun->forwardDirection() * -1.0f;
        // A sun at or under the horizon throws no usable shadow, and the test also keeps the
        // division by toSun.y away from zero. The receivers are then just the house box.
        if (box.isValid() && toSun.y > 0.01f)
            for (int i = 0; i < 4; ++i) {
                // The two bits of i pick the four upper corners of the box: 0 takes minimum x and
                // z, 1 maximum x, 2 maximum z, 3 both.
                const math::Vector3<float> top((i & 1) ? box.maximum.x : box.minimum.x, box.maximum.y,
                                               (i & 2) ? box.maximum.z : box.minimum.z);
                // The distance along the sun's ray from the corner down to height zero. A corner 3
                // high under a sun with toSun.y 0.5 gives 6, and 3 - 0.5 * 6 is 0; with toSun.y
                // 0.05 it would be 60 and is cut to 40. Corners below zero have no reach.
                const float reach = std::min(std::max(top.y, 0.0f) / toSun.y, kMaxReach);
                receivers.include(top - toSun * reach);
            }
        sun->shadowReceiverBox = receivers;
    }
    // An empty house centres the simulation on the origin, as an invalid box has no meaningful
    // centre.
    if (m_dayTimeManager)
        m_dayTimeManager->setSimulationCentre(box.isValid() ? box.center() : math::Vector3<float>(0, 0, 0));
}

namespace {

// Whether a viewer standing at the plan point has the room around them, that far clear of its
// walls on four sides.
bool standsIn(const arch::Room& room, const math::Vector2f& at, float clearance)
{
    if (!room.containsPointIndoor(at))
        return false;
    for (const math::Vector2f& step : {math::Vector2f(clearance, 0), math::Vector2f(-clearance, 0),
                                       math::Vector2f(0, clearance), math::Vector2f(0, -clearance)})
        if (!room.containsPointIndoor(at + step))
            return false;
    return true;
}

// The nearest point to `from` where a viewer stands in the room, on square rings a quarter
// metre apart out to ten metres; none when no point is that clear.
std::optional<math::Vector2f> nearestStandingPoint(const arch::Room& room, const math::Vector2f& from,
                                                   float clearance)
{
    constexpr float kStep = 0.25f;
    constexpr int kRings = 40;
    // A starting point that is already clear is returned unchanged, without any search.
    if (standsIn(room, from, clearance))
        return from;
    // Growing rings mean the first hit is nearest to within one ring's shape, a ring's corners
    // being farther out than its sides. A search that fails has tried 6560 points besides the
    // start, so it is the costly case for small or narrow rooms.
    for (int ring = 1; ring <= kRings; ++ring)
        for (int k = 0; k < 8 * ring; ++k) {
            // The ring's perimeter walked side by side from its corner (-ring, -ring).
            const int side = k / (2 * ring), along = k % (2 * ring) - ring;
            // Each side stops one short of its last corner, which opens the next side, so no point
            // is tried twice. Ring 1 gives (-1,-1), (0,-1), (1,-1), (1,0), (1,1), (0,1), (-1,1),
            // (-1,0).
            const int i = side == 0 ? along : side == 1 ? ring : side == 2 ? -along : -ring;
            const int j = side == 0 ? -ring : side == 1 ? along : side == 2 ? ring : -along;
            const math::Vector2f at(from.x + i * kStep, from.y + j * kStep);
            if (standsIn(room, at, clearance))
                return at;
        }
    return std::nullopt;
}

// The room around the plan point, or failing one the room whose middle is nearest; null
// without rooms (terrains are no rooms here).
const arch::Room* roomNear(const arch::Storey& storey, const math::Vector2f& near)
{
    const arch::Room* chosen = nullptr;
    float best = std::numeric_limits<float>::max();
    for (const arch::Room* room : storey.getRooms()) {
        if (room->isTerrain())
            continue;
        // A room that contains the point scores zero and cannot be beaten, because the comparison
        // below is strict; among equals the first in the storey's list stays.
        const float d = room->containsPointIndoor(near) ? 0.0f : (room->getContourCentroid() - near).length();
        if (d < best) {
            best = d;
            chosen = room;
        }
    }
    return chosen;
}

// Where a viewer stands in the room towards the side behind them, so that the view looks
// across it: half a metre clear of its walls, or a quarter in a narrow room; its middle when
// no place is that clear.
math::Vector2f standingPoint(const arch::Room& room, const math::Vector2f& behind)
{
    // The direction has to be of unit length, since it is multiplied by distances in metres. The
    // centroid is the base of the search and the last resort.
    const math::Vector2f c = room.getContourCentroid();
    const math::AABB3f box = room.getAABB();
    const float size = std::max(box.maximum.x - box.minimum.x, box.maximum.y - box.minimum.y);
    // The wide clearance is tried completely, including the ring search, before the narrow one.
    // For a room 5 m long the steps back start at 2 m and shrink by a quarter metre, so the first
    // clear place is the farthest back.
    for (float clearance : {0.5f, 0.25f}) {
        for (float back = 0.4f * size; back > 0.0f; back -= 0.25f)
            if (standsIn(room, c + behind * back, clearance))
                return c + behind * back;
        if (const std::optional<math::Vector2f> near = nearestStandingPoint(room, c, clearance))
            return *near;
    }
    return c;
}

// Where the visit starts: in the room at (or nearest to) the house's middle, towards the side
// behind the viewer, so that the first view looks across the room.
math::Vector2f framedVisitStart(const arch::Storey& storey, const math::Vector2f& middle, const math::Vector2f& behind)
{
    const arch::Room* chosen = roomNear(storey, middle);
    // Without any room on the storey the given middle is returned as it stands, clear of walls or
    // not.
    return chosen ? standingPoint(*chosen, behind) : middle;
}

// How far a viewer at the plan point sees that way before the room ends (20 m at the most).
float depthAhead(const arch::Room& room, const math::Vector2f& at, const math::Vector2f& ahead)
{
    constexpr float kStep = 0.1f, kFar = 20.0f;
    float depth = 0.0f;
    // Looks one step ahead before counting it, so a viewer facing a wall closer than a step gets
    // 0. The result is good to about a step: an edge 3.05 m away gives about 3.0.
    while (depth < kFar && room.containsPointIndoor(at + ahead * (depth + kStep)))
        depth += kStep;
    return depth;
}

} // namespace

// Returns false, leaving both outputs untouched, when there is no active storey or it has no room
// to stand in.
bool SceneManager::visitStart(const math::Vector3<float>& near, float yaw, math::Vector3<float>& at, float& facing)
{
    ArchitectureSite* site = m_siteManager->getCurrentArchitectureSite();
    const arch::Storey* storey = site ? site->getActiveStorey() : nullptr;
    // Scene (x, z) is plan (y, x).
    const arch::Room* room = storey ? roomNear(*storey, {near.z, near.x}) : nullptr;
    if (!room)
        return false;
    // The orbit's own heading first, then the seven others an eighth of a turn apart: the
    // first that sees nearly as deep into the room as the deepest one.
    constexpr int kHeadings = 8;
    // A full turn shared out among the headings: 45 degrees each, in radians.
    constexpr float kTurn = 6.2831855f / kHeadings;
    math::Vector2f places[kHeadings];
    float depths[kHeadings];
    float deepest = 0.0f;
    for (int k = 0; k < kHeadings; ++k) {
        const float heading = yaw + kTurn * float(k);
        // In plan axes the viewer stands towards this direction and looks the opposite way, which
        // is why the depth is measured along its negative.
        const math::Vector2f behind(std::cos(heading), std::sin(heading));
        places[k] = standingPoint(*room, behind);
        depths[k] = depthAhead(*room, places[k], behind * -1.0f);
        deepest = std::max(deepest, depths[k]);
    }
    int chosen = 0;
    // Stops at the first heading within 80 percent of the deepest, favouring one close to the
    // orbit's. With depths 3, 6 and 7 first and 7 the deepest, the limit is 5.6 and the second
    // heading wins. The deepest passes its own test, so the search ends there at the latest.
    while (chosen < kHeadings - 1 && depths[chosen] < 0.8f * deepest)
        ++chosen;
    // Back from plan to scene axes; the height is the caller's, not the floor's.
    at = {places[chosen].y, near.y, places[chosen].x};
    facing = yaw + kTurn * float(chosen);
    return true;
}

float SceneManager::visitFloorHeight() const
{
    ArchitectureSite* site = m_siteManager->getCurrentArchitectureSite();
    const arch::Storey* storey = site ? site->getActiveStorey() : nullptr;
    // Without an active storey the floor counts as height zero.
    return storey ? storey->getAltitude() : 0.0f;
}

void SceneManager::frameHouse()
{
    const math::AABB3<float> bounds = houseBounds();
    // An empty house leaves the camera where it is.
    if (!bounds.isValid())
        return;
    const math::Vector3<float> centre = bounds.center();
    // The middle of the house stands in as the indoor point when no storey is active.
    math::Vector3<float> indoor = centre;
    ArchitectureSite* site = m_siteManager->getCurrentArchitectureSite();
    if (const arch::Storey* storey = site ? site->getActiveStorey() : nullptr) {
        // Scene (x, z) is plan (y, x); the framed camera stands towards (sin yaw, cos yaw).
        const math::Vector2f behind(std::cos(CameraManager::kFramingYaw), std::sin(CameraManager::kFramingYaw));
        const math::Vector2f at = framedVisitStart(*storey, {centre.z, centre.x}, behind);
        indoor = {at.y, centre.y, at.x};
    }
    m_cameraManager->frame(bounds, indoor);
}

void SceneManager::clear() { m_siteManager->removeAllArchitectureSites(); }

TranslateGripWire* SceneManager::getWireGrip(int end)
{
    // A grip builds GPU resources: without a context there is none to make.
    const engine3D::RenderEngine* engine = engine3D::RenderEngine::instance();
    // Made on the first request that finds the engine ready. Earlier requests return null and the
    // next call tries again, so callers must accept null and should not remember it.
    if (!m_wireGrips && engine && engine->initialized())
        m_wireGrips = std::make_unique<WireGrips>(m_context, *this, *m_cameraManager);
    return m_wireGrips ? m_wireGrips->get(end) : nullptr;
}

TranslateGripWall* SceneManager::getWallGrip(int side) const { return m_wallGrips ? m_wallGrips->get(side) : nullptr; }

TranslateGrip* SceneManager::getRoomGrip() const { return m_roomGrips ? m_roomGrips->get() : nullptr; }

// ---------------------------------------------------------------------------------------------
// Lighting by mode

void SceneManager::setLightListed(engine3D::Light* light, bool listed)
{
    // Passes on real changes only; a light already in the wanted state, or a missing one, is left
    // alone.
    if (light && light->isActive() != listed)
        light->setActive(listed);
}

void SceneManager::onEditionModeStateChanged()
{
    const EEditionModeState mode = m_editionModeState.get();
    // Before the camera builds its way into 3D from the orbit.
    if (m_cameraUnplaced && (mode == EditionModeStateTransition2DTo3D || mode == EditionModeStateEditionMode3D)) {
        // Cleared before framing, so the house is framed once after a load and later trips into 3D
        // keep the camera where the user left it.
        m_cameraUnplaced = false;
        frameHouse();
    }
    applyModeLighting(mode);
}

void SceneManager::applyModeLighting(EEditionModeState mode)
{
    switch (mode) {
    case EditionModeStateEditionMode2D: {
        m_scene->setImpostorActive(true);
        engine3D::Light* impostor = m_scene->getActiveSunLight();
        setLightListed(impostor, false);
        impostor->intensity = 1.0f;
        setSkyVisible(false);
        applyQuality(false);
        m_scene->setAmbientColor({kPlanAmbient[0], kPlanAmbient[1], kPlanAmbient[2]});
        break;
    }
    case EditionModeStateEditionMode3D:
    case EditionModeStateTransition2DTo3D:
    case EditionModeStateTransition3DTo2D:
        // The same order the other way round: with the impostor off, the active light is the sun,
        // which is then listed again.
        m_scene->setImpostorActive(false);
        setLightListed(m_scene->getActiveSunLight(), true);
        setSkyVisible(true);
        applyQuality(true);
        break;
    case EditionModeStateTransition2DToPrint3D:
    case EditionModeStateTransition3DToPrint3D:
        enterPrint3DLighting();
        break;
    // Other modes keep the lighting they find, but the entities below still hear of the change.
    default:
        break;
    }
    // Runs after the switch, so the entities react to the mode with its lighting already in place.
    // The ground entities are told separately, through their sites.
    forEachStoreyEntity([mode](Entity* entity) { entity->onEnteredScene(mode); });
    for (ArchitectureSite* site : m_siteManager->getArchitectureSites())
        if (site && site->getGroundEntity())
            site->getGroundEntity()->onEnteredScene(mode);
}

void SceneManager::enterPrint3DLighting()
{
    if (m_grid)
        m_grid->setVisible(false);
    m_scene->setImpostorActive(true);
    // Moves the impostor to the camera's node, so the model is lit from the viewer's side.
    // leavePrint3DLighting() takes it back.
    m_scene->moveImpostorToCamera(m_cameraManager->getCameraNode());
    engine3D::Light* impostor = m_scene->getActiveSunLight();
    setLightListed(impostor, false);
    impostor->intensity = 0.5f;
    impostor->color[0] = impostor->color[1] = impostor->color[2] = 1.0f;
    m_scene->setAmbientColor({0.0f, 0.0f, 0.0f});
    setSkyVisible(false);
    applyQuality(false);
}

void SceneManager::leavePrint3DLighting()
{
    if (m_grid)
        m_grid->setVisible(false);
    m_scene->setImpostorActive(false);
    // applyModeLighting() does not move the impostor, so without this step it would stay with the
    // camera after print mode.
    m_scene->moveImpostorToSunNode();
    setLightListed(m_scene->getActiveSunLight(), true);
    setSkyVisible(true);
    applyQuality(true);
}

void SceneManager::setSkyVisible(bool visible)
{
    if (!m_dayTimeManager)
        return;
    m_dayTimeManager->getSkyDome()->setVisible(visible);
    // While the impostor lit the plan the simulation left the sky, sun and ambient alone; a paused
    // clock would otherwise show them unset (a black sky, an unlit sun) until the time changes.
    if (visible)
        m_dayTimeManager->getSimulation()->recompute();
}

void SceneManager::applyQuality(bool in3D)
{
    if (m_dayTimeManager)
        m_dayTimeManager->applyQuality(in3D);
}

void SceneManager::onSkinChanged(const std::string& /*skin*/)
{
    forEachStoreyEntity([](Entity* entity) { entity->onSkinDirtyChanged(); });
    // The ground is reached through its site, not through a storey node, and would keep its old
    // skin if this loop were missing.
    for (ArchitectureSite* site : m_siteManager->getArchitectureSites())
        if (site && site->getGroundEntity())
            site->getGroundEntity()->onSkinDirtyChanged();
}

void SceneManager::onArchitectureSiteAdded(ArchitectureSite* site)
{
    // A site saves and loads the recently-used lists with its record.
    if (site)
        site->setHistoryLists(&m_histories);
}

// ---------------------------------------------------------------------------------------------
// Scene record

void SceneManager::saveToProto(proto::core::SceneManager* record) const
{
    // The mutable accessors create their sub-messages, so a saved record holds camera, site and
    // day time parts even where there was little to put in them.
    m_cameraManager->saveToProto(record->mutable_camera_manager());
    m_siteManager->saveToProto(record->mutable_architecture_site_manager());
    proto::core::DayTimeManager* dayTime = record->mutable_day_time_manager();
    // A session without a day time manager writes back the record it was loaded with, so opening
    // and saving a project there does not lose its day time. With neither at hand, a plan
    // orientation of zero is written unless one is already set.
    if (m_dayTimeManager)
        m_dayTimeManager->saveToProto(*dayTime);
    else if (m_dayTimeRecord)
        dayTime->CopyFrom(*m_dayTimeRecord);
    else if (!dayTime->has_plan_orientation())
        dayTime->set_plan_orientation(0.0f);
    record->set_protoversion(kSceneVersion);
}

bool SceneManager::doLoadFromProto(const proto::core::SceneManager& record)
{
    // Checked before anything is loaded, so a refused record leaves the current scene as it was. A
    // record without a version passes.
    if (record.has_protoversion() && record.protoversion() > kSceneVersion) {
        Localizer* localizer = m_context.getServices().localizer;
        // Without a localizer the message keys themselves are shown.
        const std::string title =
            localizer ? localizer->translate("PROJECT_NOT_READABLE_TITLE_WARNING") : "PROJECT_NOT_READABLE_TITLE_WARNING";
        std::string text = localizer ? localizer->translate("PROJECT_NOT_READABLE_WARNING") : "PROJECT_NOT_READABLE_WARNING";
        const std::string product = Localizer::kApplicationName;
        // The search resumes behind the inserted name, so a name that contained the placeholder
        // could not keep the loop going forever. The 9 is the placeholder's length.
        for (std::size_t at = text.find("%PRODUCT%"); at != std::string::npos;
             at = text.find("%PRODUCT%", at + product.size()))
            text.replace(at, 9, product);
        if (platform::PlatformSpecifications* platform = platform::PlatformSpecifications::instance())
            platform->showMessage(title, text);
        LOG_ERROR("Can't parse project created with a newer version.");
        return false;
    }
    m_cameraManager->loadFromProto(record.camera_manager());
    m_siteManager->loadFromProto(record.architecture_site_manager());
    // A record that never placed the camera (written by a tool, imported) gets one framing
    // the house, instead of a look at the origin, when the view first goes to 3D.
    m_cameraUnplaced = !record.camera_manager().has_position();
    // The plan of such a record opens on the middle of the house, not on the origin.
    if (m_cameraUnplaced) {
        // Has to follow the site manager's load, since the bounds are measured on the loaded
        // house. The target is set at height zero; only its x and z come from the house.
        const math::AABB3<float> bounds = houseBounds();
        if (bounds.isValid())
            m_cameraManager->setOrbitTarget({bounds.center().x, 0.0f, bounds.center().z});
    }
    // A record that carries no version is not migrated, as the field must be present and at most
    // 2.
    if (record.has_protoversion() && record.protoversion() <= 2)
        migrateObjectHeights();
    // Objects saved just above their floor are set on it, whatever the file's version.
    for (ArchitectureSite* site : m_siteManager->getArchitectureSites())
        for (const auto& entry : site->getStoreyNodes())
            for (ElementEntity* entity : entry.second->getEntities())
                if (ObjectEntity* object = entity->asObjectEntity())
                    object->clampAltitudeAfterLoad();
    // With no manager to take it, the part is copied and kept for saveToProto().
    if (record.has_day_time_manager()) {
        if (m_dayTimeManager)
            m_dayTimeManager->loadFromProto(record.day_time_manager());
        else
            m_dayTimeRecord = std::make_unique<proto::core::DayTimeManager>(record.day_time_manager());
    }
    return true;
}

void SceneManager::migrateObjectHeights()
{
    ArchitectureSite* site = m_siteManager->getCurrentArchitectureSite();
    arch::Storey* storey = site ? site->getActiveStorey() : nullptr;
    if (!storey)
        return;
    for (arch::Object* object : storey->getObjects()) {
        math::Transform3f transform = object->getTransform();
        // The height is the model's z. An object at 0.02 or at -0.5 goes to 0, one at 0.05 keeps
        // its height. Objects that need no change are not written to, so applyTransform() runs for
        // the moved ones alone.
        if (transform.position.z < kFloorSnapHeight) {
            transform.position.z = 0.0f;
            object->applyTransform(transform);
        }
    }
}

void SceneManager::addToHistory(std::vector<std::string>& list, const std::string& name)
{
    // A name that is already listed moves to the front instead of appearing twice: adding c to a,
    // b, c gives c, a, b.
    auto found = std::find(list.begin(), list.end(), name);
    if (found != list.end())
        list.erase(found);
    list.insert(list.begin(), name);
    // The length is checked first because resize() would otherwise pad a short list with empty
    // names. What falls off is the oldest entry.
    if (list.size() > kHistoryLength)
        list.resize(kHistoryLength);
}

// ---------------------------------------------------------------------------------------------
// Picking

bool SceneManager::pixelRay(const math::Vector2<int>& pixel, math::Vector3<float>& origin,
                            math::Vector3<float>& direction) const
{
    engine3D::Camera* camera = m_cameraManager->getCamera();
    engine3D::RenderTarget* target = m_context.getMainRenderTarget();
    // A target without an area would lead to a division by zero below. On false the outputs are
    // left as they were.
    if (!camera || !target || target->getWidth() <= 0 || target->getHeight() <= 0)
        return false;
    const float w = static_cast<float>(target->getWidth());
    const float h = static_cast<float>(target->getHeight());
    // Pixels become the camera's -1 to 1 range, with v turned over because pixel rows count
    // downwards. On an 800 by 600 target, pixel (200, 150) gives u = -0.5 and v = 0.5.
    const float u = static_cast<float>(pixel.x) / w * 2.0f - 1.0f;
    const float v = (h - static_cast<float>(pixel.y)) / h * 2.0f - 1.0f;
    const engine3D::Ray ray = camera->unprojectRay(u, v);
    origin = ray.origin;
    direction = ray.direction;
    return true;
}

bool SceneManager::worldToPixel(const math::Vector3<float>& point, math::Vector2<int>& pixel) const
{
    engine3D::Camera* camera = m_cameraManager->getCamera();
    engine3D::RenderTarget* target = m_context.getMainRenderTarget();
    if (!camera || !target || target->getWidth() <= 0 || target->getHeight() <= 0)
        return false;
    const math::Matrix4<float> m = camera->getFrustum().getProjectionMatrix() * camera->getViewMatrix();
    const math::Vector4<float> q = math::Matrix4<float>::transformVector4(m, {point.x, point.y, point.z, 1.0f});
    // In perspective a point behind the camera has a w that is not positive, and dividing by it
    // would mirror the point onto the screen. The negated test also turns away a w that is not a
    // number.
    if (!(q.w > 0.0f))
        return false;
    const float w = static_cast<float>(target->getWidth()), h = static_cast<float>(target->getHeight());
    // The inverse of the mapping in pixelRay(): (-0.5, 0.5) on an 800 by 600 target comes back as
    // pixel (200, 150).
    const float x = (q.x / q.w + 1.0f) * 0.5f * w, y = h - (q.y / q.w + 1.0f) * 0.5f * h;
    // Values outside the range of int must not reach the cast. The limit also keeps results far
    // from INT_MIN, which the scale grip uses to mean "no pixel".
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e6f || std::fabs(y) > 1e6f)
        return false;
    pixel = {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
    return true;
}

// Lies a fixed distance ahead of the camera, or at the origin when there is none. screenToPlane()
// returns it like any other point, so its callers cannot tell a miss from a hit.
math::Vector3<float> SceneManager::fallbackPoint() const
{
    engine3D::Camera* camera = m_cameraManager->getCamera();
    if (!camera)
        return {0, 0, 0};
    return camera->getPosition() + camera->getDirection() * m_pickFallbackDistance;
}

float SceneManager::intersectRayPlane(const PickPlane& plane, const math::Vector3<float>& origin,
                                      const math::Vector3<float>& direction)
{
    // Both vectors are made unit length here, so the result is a distance, whatever length the
    // direction came in. The plane's d is not rescaled and has to belong to a normal of unit
    // length.
    const math::Vector3<float> d = normalizedOrZero(direction);
    const math::Vector3<float> n = normalizedOrZero(plane.normal);
    const float denominator = d.dot(n);
    // The ray runs along the plane, or one of the vectors was zero.
    if (std::fabs(denominator) <= math::kEpsilon)
        return kNoHit;
    // The plane holds the points p with n.p + d = 0, so n * -d lies on it. From height 10 straight
    // down onto the floor (normal (0, 1, 0), d 0) this is -10 / -1 = 10. A negative result lies
    // behind the origin.
    return (n * -plane.d - origin).dot(n) / denominator;
}

math::Vector3<float> SceneManager::screenToPlane(const math::Vector2<int>& pixel, const PickPlane& plane) const
{
    math::Vector3<float> origin, direction;
    if (!pixelRay(pixel, origin, direction))
        return fallbackPoint();
    const float t = intersectRayPlane(plane, origin, direction);
    // An intersection behind the camera counts as a miss, just like a parallel plane.
    if (t == kNoHit || t < 0.0f)
        return fallbackPoint();
    // The direction is normalised again because t was measured along the unit vector.
    return origin + normalizedOrZero(direction) * t;
}

engine3D::Pickable* SceneManager::pickAt(const math::Vector2<int>& pixel, math::Vector3<float>* hit)
{
    engine3D::PickLayer* layer = m_context.getPickLayer();
    engine3D::Camera* camera = m_cameraManager->getCamera();
    if (!layer || !camera)
        return nullptr;
    // Set before each pick, as the mask lives on the camera and may have been changed since.
    camera->pickMask = kScenePickMask;
    return layer->pickAt(static_cast<float>(pixel.x), static_cast<float>(pixel.y), hit);
}

math::Vector3<float> SceneManager::pickWorldPoint(const math::Vector2<int>& pixel, PickPlane* planeOut)
{
    // Filled with the no-hit value beforehand: pickAt() can return without writing the point, and
    // the test below recognises a miss by all three components still holding it.
    math::Vector3<float> hit(kNoHit, kNoHit, kNoHit);
    pickAt(pixel, &hit);
    if (hit.x == kNoHit && hit.y == kNoHit && hit.z == kNoHit)
        hit = fallbackPoint();
    engine3D::Camera* camera = m_cameraManager->getCamera();
    const math::Vector3<float> view = camera ? camera->getDirection() : math::Vector3<float>(0, -1, 0);
    PickPlane plane;
    plane.normal = view;
    // Places the plane through the hit, square to the view: for p = hit, view.p + d comes to 0.
    // Handed out through planeOut, it lets a caller follow the pointer at this depth with
    // screenToPlane().
    plane.d = -hit.dot(view);
    if (planeOut)
        *planeOut = plane;
    // A pixel next to the picked one keeps the depth of the pick.
    return screenToPlane(pixel, plane);
}

float SceneManager::planPixelsPerUnit(int targetHeight, float orthoViewHeight, bool inMeters)
{
    // Written as a negated test so that a height that is not a number ends here as well.
    if (!(orthoViewHeight > 0.0f))
        return 0.0f;
    const float h = static_cast<float>(targetHeight);
    // The view height is in metres. On a target 1000 pixels high showing 20 m, a metre takes 50
    // pixels and a foot 50 * 0.3048 = 15.24.
    return inMeters ? h / orthoViewHeight : h * 0.3048f / orthoViewHeight;
}

float SceneManager::getPlanPixelsPerUnit() const
{
    engine3D::RenderTarget* target = m_context.getMainRenderTarget();
    Settings* settings = m_context.getServices().settings;
    // No target counts as zero pixels and so gives 0; missing settings count as metres.
    return planPixelsPerUnit(target ? target->getHeight() : 0, m_cameraManager->getOrthoViewHeight(),
                             !settings || settings->isInMeters());
}

float SceneManager::computeScreenDistance(const math::Vector3<float>& a, const math::Vector3<float>& b) const
{
    engine3D::Camera* camera = m_cameraManager->getCamera();
    engine3D::RenderTarget* target = m_context.getMainRenderTarget();
    if (!camera || !target)
        return 0.0f;
    const math::Matrix4<float> m = camera->getFrustum().getProjectionMatrix() * camera->getViewMatrix();
    const math::Vector4<float> pa = math::Matrix4<float>::transformVector4(m, {a.x, a.y, a.z, 1.0f});
    const math::Vector4<float> pb = math::Matrix4<float>::transformVector4(m, {b.x, b.y, b.z, 1.0f});
    // A point in the camera's own plane has no place on screen, and the division below would fail.
    if (pa.w == 0.0f || pb.w == 0.0f)
        return 0.0f;
    const float dx = (pa.x / pa.w - pb.x / pb.w) * static_cast<float>(target->getWidth());
    const float dy = (pa.y / pa.w - pb.y / pb.w) * static_cast<float>(target->getHeight());
    SkinManager* skins = m_context.getServices().skins;
    // A missing skin manager or a factor that is not positive counts as 1. Dividing by the factor
    // gives the distance in unscaled units: 40 at a factor of 2 comes back as 20.
    const float scale = skins && skins->getScaleFactor() > 0.0 ? static_cast<float>(skins->getScaleFactor()) : 1.0f;
    return std::sqrt(dx * dx + dy * dy) / scale;
}

SubEntity* SceneManager::pickSubEntity(const math::Vector2<int>& pixel, math::Vector3<float>* hit)
{
    return EntityPicking::subEntityOf(pickAt(pixel, hit));
}

SubEntity* SceneManager::pickEntityAt(const math::Vector2<int>& pixel, math::Vector3<float>* hit)
{
    engine3D::Camera* camera = m_cameraManager->getCamera();
    if (!camera)
        return nullptr;
    camera->pickMask = kScenePickMask;
    PickCandidateList candidates;
    EntityPicking::pickSubEntities(m_context, static_cast<float>(pixel.x), static_cast<float>(pixel.y), candidates);
    if (candidates.empty())
        return nullptr;
    // The front candidate supplies both the point and the sub-entity, so the two belong together.
    // When nothing is picked, the caller's point is left untouched.
    if (hit)
        *hit = candidates.front()->worldPoint;
    // The candidate carries its sub-entity as an untyped constant key, and the casts turn it back.
    // This holds only as long as pickSubEntities() stores SubEntity pointers there.
    return static_cast<SubEntity*>(const_cast<void*>(candidates.front()->key));
}

void SceneManager::snapNode(const arch::Wire* wire, math::Vector3<float>& point, float radius) const
{
    if (!Grid::isSnapEnabled(m_context.getServices().settings))
        return;
    ArchitectureSite* site = m_siteManager->getCurrentArchitectureSite();
    StoreyNode* node = site ? site->getActiveStoreyNode() : nullptr;
    arch::Storey* storey = node ? node->getStorey() : nullptr;
    if (!storey)
        return;
    // Distances are compared squared, which saves the roots. Starting from the point itself means
    // it stays unchanged if the storey has no other wire.
    float best = kNoHit;
    math::Vector3<float> bestPoint = point;
    for (const arch::Wire* other : storey->getWires()) {
        // The wire being moved is passed over, or its own end, at distance zero, would win each
        // time.
        if (!other || other == wire)
            continue;
        for (const math::Vector3<float>& end : {other->startPoint(), other->endPoint()}) {
            const math::Vector3<float> d = end - point;
            const float squared = d.dot(d);
            if (squared < best) {
                best = squared;
                bestPoint = end;
            }
        }
    }
    // The radius is squared to match: with radius 0.1, an end 0.08 away snaps (0.0064 against
    // 0.01) and one 0.12 away does not (0.0144).
    if (best <= radius * radius)
        point = bestPoint;
}

AxisSnap SceneManager::computeAxisSnap(arch::Storey* storey, const std::vector<arch::ControlPoint*>& extra,
                                       const std::vector<arch::ControlPoint*>& excluded,
                                       const math::Vector2<float>& p, float tol, const Settings* settings)
{
    // With snapping off the storey is passed as null, while the extra points, the exclusions and
    // the tolerance go through unchanged.
    return alignOnAxes(Grid::isSnapEnabled(settings) ? storey : nullptr, extra, excluded, p, tol);
}

} // namespace core
