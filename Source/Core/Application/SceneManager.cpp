/*
 * Owns the 3D scene together with its camera and site managers, lights it according to the edition
 * mode, saves and loads it as one record, and turns screen pixels into points of the scene. The
 * constructor builds the scene first, because the nodes and managers hang on its root, and the
 * destructor takes them off again before the scene goes. In each frame, update settles a pending
 * mode change, then advances the camera, the sites and the wall grips. Picking goes from pixel to
 * camera ray to plane, with a point in front of the camera standing in when nothing is hit.
 */
#include "Core/Application/SceneManager.h"

#include <algorithm>
#include <cmath>

#include "Architecture/Architecture.h"
#include "Architecture/Object.h"
#include "Architecture/Storey.h"
#include "Core/Application/Application.h"
#include "Core/Entities/TranslateGripWall.h"
#include "Core/Presentation/Localizer.h"
#include "Core/Presentation/Settings.h"
#include "Core/core.pb.h"
#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/Light.h"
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

SceneManager* g_instance = nullptr;

constexpr float kPlanAmbient[3] = {0.768235f, 0.805882f, 0.840392f};
// Objects of older records that sit this close above the floor, or below it, are put on it.
constexpr float kFloorSnapHeight = 0.03f;

// The zero result avoids a division by a vanishing length. In intersectRayPlane it makes the
// denominator zero, so a degenerate ray or normal ends as kNoHit.
math::Vector3<float> normalizedOrZero(const math::Vector3<float>& v)
{
    const float length = v.length();
    if (length < math::kEpsilon)
        return {0, 0, 0};
    return v * (1.0f / length);
}

// Unlinks a node without deleting it, for nodes that are owned elsewhere but hang in this scene.
void detachFromParent(engine3D::SceneNode* node)
{
    if (node)
        node->setParent(nullptr);
}

} // namespace

SceneManager* SceneManager::instance() { return g_instance; }

SceneManager::SceneManager() : m_editionModeState(this)
{
    if (g_instance)
        LOG_ERROR("A second scene manager replaces the first");
    g_instance = this;
    // Has to come before the nodes and the site manager below, which take its root node.
    m_scene = std::make_unique<engine3D::Scene>();

    // Held by a raw pointer, like the grid node, and deleted by hand in the destructor.
    m_backgroundNode = new engine3D::SceneNode();
    m_backgroundNode->setPosition({0.0f, -10.0f, 0.0f});
    m_backgroundNode->setParent(m_scene->getRootNode());

    m_siteManager = std::make_unique<ArchitectureSiteManager>(m_scene->getRootNode());
    if (Application* application = Application::instance())
        m_siteManager->addListener(application);
    m_siteManager->addListener(this);

    m_cameraManager = std::make_unique<CameraManager>();

    m_gridNode = new engine3D::SceneNode();
    m_gridNode->setParent(m_scene->getRootNode());

    // The light manager and the day-time manager with its quality effects are created here
    // once the lighting lands.
    if (engine3D::SceneNode* cameraNode = m_cameraManager->getCameraNode())
        cameraNode->setParent(m_scene->getRootNode());
    m_cameraManager->addListener(this);
    m_cameraManager->setOrthoZoom(20.0f);
    // Grips are drawn things: without a GL context (the model-only tests) there are none.
    if (engine3D::RenderDriver::capabilitiesDetected())
        for (int side = 0; side < 2; ++side)
            m_wallGrips[side] = std::make_unique<TranslateGripWall>(side);
    // The other selection grips are created here once their entities land.
    if (SkinManager* skins = SkinManager::instance())
        skins->addListener(this);
}

SceneManager::~SceneManager()
{
    // Leaves the skin and camera managers' listener lists first, so neither can call into an
    // object that is being taken apart.
    if (SkinManager* skins = SkinManager::instance())
        skins->removeListener(this);
    m_cameraManager->removeListener(this);
    // The camera node hangs under the scene's root but comes from the camera manager, so it is
    // unlinked while both still exist.
    detachFromParent(m_cameraManager->getCameraNode());
    for (std::unique_ptr<TranslateGripWall>& grip : m_wallGrips)
        grip.reset();
    // The sites go while this object and the application are still registered with the site
    // manager; the listeners are taken off afterwards.
    m_siteManager->removeAllArchitectureSites();
    m_siteManager->removeListener(this);
    if (Application* application = Application::instance())
        m_siteManager->removeListener(application);
    // Both nodes are children of the scene's root, so they are deleted before m_scene is reset.
    delete m_gridNode;
    m_gridNode = nullptr;
    delete m_backgroundNode;
    m_backgroundNode = nullptr;
    m_cameraManager.reset();
    m_siteManager.reset();
    m_scene.reset();
    g_instance = nullptr;
}

engine3D::SceneNode* SceneManager::getRootSceneNode() const { return m_scene->getRootNode(); }

engine3D::Light* SceneManager::getSunLight() const { return m_scene->getSunLight(); }

engine3D::Light* SceneManager::getActiveSunLight() const { return m_scene->getActiveSunLight(); }

// ---------------------------------------------------------------------------------------------
// Frame

EEditionModeState SceneManager::editionModeStateBinding()
{
    // Without an application the scene counts as being in 2D edition mode.
    Application* application = Application::instance();
    return application ? application->getEditionModeState() : EditionModeStateEditionMode2D;
}

void SceneManager::update(EEditionModeState mode, float dt, float /*value*/)
{
    // A mode set between frames relights the scene before anything else of this frame.
    m_editionModeState.get();
    // The two transitions between 2D and 3D count as 3D here, as the building is already or still
    // seen in space. In the print modes neither branch runs, and just the camera, the sites and
    // the grips are updated.
    if (mode == EditionModeStateEditionMode3D || mode == EditionModeStateTransition2DTo3D
        || mode == EditionModeStateTransition3DTo2D)
        m_siteManager->updateArchitectures();
    else if (mode == EditionModeStateEditionMode2D)
        m_siteManager->updateStoreys();
    m_cameraManager->update(dt);
    m_siteManager->update(dt);
    // The entries stay null when the constructor found no GL capabilities.
    for (const std::unique_ptr<TranslateGripWall>& grip : m_wallGrips)
        if (grip)
            grip->update();
    // The ground, the ruler, the background, the grid and the other grips are updated here
    // as they land.
}

// Removes the sites alone; the camera, the recently-used lists and the kept day-time record stay.
void SceneManager::clear() { m_siteManager->removeAllArchitectureSites(); }

// ---------------------------------------------------------------------------------------------
// Lighting by mode

void SceneManager::setLightListed(engine3D::Light* light, bool listed)
{
    // Calls setActive only on a real change, so applying the same mode twice does not switch the
    // light again.
    if (light && light->isActive() != listed)
        light->setActive(listed);
}

void SceneManager::onEditionModeStateChanged() { applyModeLighting(m_editionModeState.get()); }

void SceneManager::applyModeLighting(EEditionModeState mode)
{
    switch (mode) {
    case EditionModeStateEditionMode2D: {
        // The impostor is switched before getActiveSunLight is asked, because the answer depends
        // on that switch: here it is the impostor, in the 3D modes below the sun itself.
        m_scene->setImpostorActive(true);
        engine3D::Light* impostor = m_scene->getActiveSunLight();
        setLightListed(impostor, false);
        impostor->intensity = 1.0f;
        m_scene->setAmbientColor({kPlanAmbient[0], kPlanAmbient[1], kPlanAmbient[2]});
        break;
    }
    case EditionModeStateEditionMode3D:
    case EditionModeStateTransition2DTo3D:
    case EditionModeStateTransition3DTo2D:
        m_scene->setImpostorActive(false);
        setLightListed(m_scene->getActiveSunLight(), true);
        break;
    case EditionModeStateTransition2DToPrint3D:
    case EditionModeStateTransition3DToPrint3D:
        enterPrint3DLighting();
        break;
    // Modes not named above leave the lighting as it is.
    default:
        break;
    }
    // The sky dome and the quality effects follow the mode here once the lighting lands;
    // the entities hear of the mode once the storey nodes keep them.
}

void SceneManager::enterPrint3DLighting()
{
    // Lights the print view from the camera: the impostor follows the camera node as a white light
    // of half intensity, with the ambient colour at black. leavePrint3DLighting is the counterpart
    // that puts it back on the sun's node.
    m_scene->setImpostorActive(true);
    m_scene->moveImpostorToCamera(m_cameraManager->getCameraNode());
    engine3D::Light* impostor = m_scene->getActiveSunLight();
    setLightListed(impostor, false);
    impostor->intensity = 0.5f;
    impostor->color[0] = impostor->color[1] = impostor->color[2] = 1.0f;
    m_scene->setAmbientColor({0.0f, 0.0f, 0.0f});
}

void SceneManager::leavePrint3DLighting()
{
    // Once the impostor is off, getActiveSunLight gives the sun again, which is then made active;
    // asking earlier would give the impostor.
    m_scene->setImpostorActive(false);
    m_scene->moveImpostorToSunNode();
    setLightListed(m_scene->getActiveSunLight(), true);
}

void SceneManager::onSkinChanged(const std::string& /*skin*/)
{
    // The storey nodes' entities and the ground re-apply the skin once they land.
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
    m_cameraManager->saveToProto(record->mutable_camera_manager());
    m_siteManager->saveToProto(record->mutable_architecture_site_manager());
    proto::core::DayTimeManager* dayTime = record->mutable_day_time_manager();
    // The day-time record read by loadFromProto is written back as it came, so its settings
    // survive a load and save. Without one, a plan orientation of zero is filled in unless the
    // record already has a value.
    if (m_dayTimeRecord)
        dayTime->CopyFrom(*m_dayTimeRecord);
    else if (!dayTime->has_plan_orientation())
        dayTime->set_plan_orientation(0.0f);
    record->set_protoversion(kSceneVersion);
}

bool SceneManager::loadFromProto(const proto::core::SceneManager& record)
{
    // The version is checked before anything is loaded, so a record that is too new leaves the
    // present scene untouched. A record without a version passes.
    if (record.has_protoversion() && record.protoversion() > kSceneVersion) {
        Localizer* localizer = Localizer::instance();
        const std::string title =
            localizer ? localizer->translate("PROJECT_NOT_READABLE_TITLE_WARNING") : "PROJECT_NOT_READABLE_TITLE_WARNING";
        // Without a localizer the key itself serves as the text.
        std::string text = localizer ? localizer->translate("PROJECT_NOT_READABLE_WARNING") : "PROJECT_NOT_READABLE_WARNING";
        const std::string product = Application::getProductTitle();
        // The search goes on behind the inserted title, so a title that contained the placeholder
        // could not loop forever. The 9 is the length of %PRODUCT%.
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
    // Runs after the sites are loaded, since it changes the objects just read. A record with no
    // version field is not migrated.
    if (record.has_protoversion() && record.protoversion() <= 2)
        migrateObjectHeights();
    if (record.has_day_time_manager())
        m_dayTimeRecord = std::make_unique<proto::core::DayTimeManager>(record.day_time_manager());
    return true;
}

// Works on the active storey of the current site. A height of 0.02 or -0.5 becomes 0, while one of
// exactly kFloorSnapHeight stays; objects that need no change are not applied again.
void SceneManager::migrateObjectHeights()
{
    ArchitectureSite* site = m_siteManager->getCurrentArchitectureSite();
    arch::Storey* storey = site ? site->getActiveStorey() : nullptr;
    if (!storey)
        return;
    for (arch::Object* object : storey->getObjects()) {
        math::Transform3f transform = object->getTransform();
        if (transform.position.z < kFloorSnapHeight) {
            transform.position.z = 0.0f;
            object->applyTransform(transform);
        }
    }
}

// Moves the name to the front: adding c to a, b, c gives c, a, b. Erasing the old entry first
// keeps the name from appearing twice, and the cut at kHistoryLength drops the oldest names.
void SceneManager::addToHistory(std::vector<std::string>& list, const std::string& name)
{
    auto found = std::find(list.begin(), list.end(), name);
    if (found != list.end())
        list.erase(found);
    list.insert(list.begin(), name);
    if (list.size() > kHistoryLength)
        list.resize(kHistoryLength);
}

// ---------------------------------------------------------------------------------------------
// Picking

bool SceneManager::pixelRay(const math::Vector2<int>& pixel, math::Vector3<float>& origin,
                            math::Vector3<float>& direction) const
{
    engine3D::Camera* camera = m_cameraManager->getCamera();
    Application* application = Application::instance();
    engine3D::RenderTarget* target = application ? application->getMainRenderTarget() : nullptr;
    // The size check also protects the divisions below from a target of zero width or height.
    if (!camera || !target || target->getWidth() <= 0 || target->getHeight() <= 0)
        return false;
    const float w = static_cast<float>(target->getWidth());
    const float h = static_cast<float>(target->getHeight());
    // Maps pixels to the range -1 to 1, with y turned over because pixel rows count downwards. On
    // an 800 by 600 target, pixel (0, 0) gives (-1, 1) and pixel (400, 300) gives (0, 0).
    const float u = static_cast<float>(pixel.x) / w * 2.0f - 1.0f;
    const float v = (h - static_cast<float>(pixel.y)) / h * 2.0f - 1.0f;
    const engine3D::Ray ray = camera->unprojectRay(u, v);
    origin = ray.origin;
    direction = ray.direction;
    return true;
}

math::Vector3<float> SceneManager::fallbackPoint() const
{
    engine3D::Camera* camera = m_cameraManager->getCamera();
    if (!camera)
        return {0, 0, 0};
    return camera->getPosition() + camera->getDirection() * m_pickFallbackDistance;
}

// The plane holds the points p with n.p + d = 0, where d belongs to the unit normal. A ray from
// (0, 0, 5) along (0, 0, -1) meets normal (0, 0, 1) with d = -2 at (2 - 5) / -1 = 3, which is the
// height 2. The result is a length, as the direction is normalized, and is negative for a plane
// behind the origin.
float SceneManager::intersectRayPlane(const PickPlane& plane, const math::Vector3<float>& origin,
                                      const math::Vector3<float>& direction)
{
    const math::Vector3<float> d = normalizedOrZero(direction);
    const math::Vector3<float> n = normalizedOrZero(plane.normal);
    const float denominator = d.dot(n);
    // A ray parallel to the plane has no single meeting point.
    if (std::fabs(denominator) <= math::kEpsilon)
        return kNoHit;
    return (n * -plane.d - origin).dot(n) / denominator;
}

math::Vector3<float> SceneManager::screenToPlane(const math::Vector2<int>& pixel, const PickPlane& plane) const
{
    math::Vector3<float> origin, direction;
    if (!pixelRay(pixel, origin, direction))
        return fallbackPoint();
    const float t = intersectRayPlane(plane, origin, direction);
    if (t == kNoHit || t < 0.0f)
        return fallbackPoint();
    // The direction is normalized here too, because t was measured along the unit direction.
    return origin + normalizedOrZero(direction) * t;
}

engine3D::Pickable* SceneManager::pickAt(const math::Vector2<int>& pixel, math::Vector3<float>* hit)
{
    Application* application = Application::instance();
    engine3D::PickLayer* layer = application ? application->getPickLayer() : nullptr;
    engine3D::Camera* camera = m_cameraManager->getCamera();
    if (!layer || !camera)
        return nullptr;
    // The mask is written to the camera before the pick and stays there afterwards.
    camera->pickMask = kScenePickMask;
    return layer->pickAt(static_cast<float>(pixel.x), static_cast<float>(pixel.y), hit);
}

math::Vector3<float> SceneManager::pickWorldPoint(const math::Vector2<int>& pixel, PickPlane* planeOut)
{
    // Filled with kNoHit beforehand, so that a pick that writes nothing, or pickAt returning
    // early, can be told from a hit by all three coordinates.
    math::Vector3<float> hit(kNoHit, kNoHit, kNoHit);
    pickAt(pixel, &hit);
    if (hit.x == kNoHit && hit.y == kNoHit && hit.z == kNoHit)
        hit = fallbackPoint();
    engine3D::Camera* camera = m_cameraManager->getCamera();
    const math::Vector3<float> view = camera ? camera->getDirection() : math::Vector3<float>(0, -1, 0);
    // The plane faces the camera and passes through the hit. With view (0, 0, -1) and hit (1, 2,
    // 3), d is 3, and -3 + 3 = 0 confirms the point. A caller that keeps planeOut can pass it to
    // screenToPlane and follow the pointer at the same depth.
    PickPlane plane;
    plane.normal = view;
    plane.d = -hit.dot(view);
    if (planeOut)
        *planeOut = plane;
    // A pixel next to the picked one keeps the depth of the pick.
    return screenToPlane(pixel, plane);
}

float SceneManager::planPixelsPerUnit(int targetHeight, float orthoViewHeight, bool inMeters)
{
    // Written as a negation so that a NaN height is turned away along with zero and negative ones.
    if (!(orthoViewHeight > 0.0f))
        return 0.0f;
    const float h = static_cast<float>(targetHeight);
    // A target 600 pixels high showing a height of 20 gives 30 pixels per unit in metres, and 600
    // * 0.3048 / 20 = 9.144 otherwise.
    return inMeters ? h / orthoViewHeight : h * 0.3048f / orthoViewHeight;
}

float SceneManager::getPlanPixelsPerUnit() const
{
    Application* application = Application::instance();
    engine3D::RenderTarget* target = application ? application->getMainRenderTarget() : nullptr;
    Settings* settings = Settings::instance();
    // A missing target counts as height 0 and so gives 0; missing settings count as metres.
    return planPixelsPerUnit(target ? target->getHeight() : 0, m_cameraManager->getOrthoViewHeight(),
                             !settings || settings->isInMeters());
}

float SceneManager::computeScreenDistance(const math::Vector3<float>& a, const math::Vector3<float>& b) const
{
    engine3D::Camera* camera = m_cameraManager->getCamera();
    Application* application = Application::instance();
    engine3D::RenderTarget* target = application ? application->getMainRenderTarget() : nullptr;
    if (!camera || !target)
        return 0.0f;
    // The view matrix applies first, then the projection. Both points go through the same matrix,
    // and the division by w below brings perspective into the distance.
    const math::Matrix4<float> m = camera->getFrustum().getProjectionMatrix() * camera->getViewMatrix();
    const math::Vector4<float> pa = math::Matrix4<float>::transformVector4(m, {a.x, a.y, a.z, 1.0f});
    const math::Vector4<float> pb = math::Matrix4<float>::transformVector4(m, {b.x, b.y, b.z, 1.0f});
    // A point with w = 0 cannot be divided through; the distance is then reported as 0, the same
    // as without a camera or target.
    if (pa.w == 0.0f || pb.w == 0.0f)
        return 0.0f;
    const float dx = (pa.x / pa.w - pb.x / pb.w) * static_cast<float>(target->getWidth());
    const float dy = (pa.y / pa.w - pb.y / pb.w) * static_cast<float>(target->getHeight());
    SkinManager* skins = SkinManager::instance();
    // A missing skin manager or a factor that is not positive counts as 1, which keeps the final
    // division valid.
    const float scale = skins && skins->getScaleFactor() > 0.0 ? static_cast<float>(skins->getScaleFactor()) : 1.0f;
    return std::sqrt(dx * dx + dy * dy) / scale;
}

} // namespace core
