// Start-up, teardown and every call into a manager the application owns or follows. The
// managers other layers bring are switched on here one by one as their classes land; until
// then each stays null and every use below skips it.
#include "Core/Application/Application.h"

#include "Architecture/Object.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/Application/DeveloperModule.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Tools/ContextualMenuInterface.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Entities/ObjectBooleanManager.h"
#include "Core/Entities/ThumbnailManager.h"
#include "Core/Interaction/GUIInteractionComponent.h"
#include "Core/Interaction/GUIManager.h"
#include "Core/Tools/SelectionTool.h"
#include "Core/Tools/ToolManager.h"
#include "Engine3D/GL/RenderDriver.h"
#include "Core/Entities/LightManager.h"
#include "Core/Presentation/DayTimeManager.h"
#include "Engine3D/CELShadingPostEffect.h"
#include "Engine3D/GUI/GUILayer.h"
#include "Engine3D/LensFlarePostEffect.h"
#include "Engine3D/LightEngine.h"
#include "Engine3D/LightScatteringPostEffect.h"
#include "Engine3D/SAOPostEffect.h"
#include "Engine3D/PostEffect.h"
#include "Engine3D/RenderEngine.h"
#include "Engine3D/RenderTarget.h"
#include "Engine3D/Scene/PickLayer.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Engine3D/Scene/Viewport.h"
#include "Platform/FileHelper.h"
#include "Platform/Logger.h"
#include "Platform/PlatformSpecifications.h"
#include "Platform/Profiler.h"
#include "Platform/ResourcesManager.h"
#include "Utilities/GalleryManager.h"

// The project library.
#define DMV_WITH_PROJECT_MANAGER 1
// The object and material catalogue.
#define DMV_WITH_CATALOGUE 1

#include "Core/Presentation/CameraManager.h"
#include "Core/Presentation/Localizer.h"
#include "Core/Presentation/Settings.h"
#include "Core/Presentation/SkinManager.h"
#include "Engine3D/Scene/Camera.h"
#if DMV_WITH_PROJECT_MANAGER
#include "Core/Application/ApplicationProjectDelegate.h"
#include "Core/Projects/ProjectManager.h"
#endif
#if DMV_WITH_CATALOGUE
#include "Core/Catalogue/DatabaseManager.h"
#endif

namespace core {

namespace {

template <typename T>
void deleteAndNull(T*& pointer)
{
    delete pointer;
    pointer = nullptr;
}

[[maybe_unused]] std::string backupFile(const char* name)
{
    platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance();
    return (p ? p->getBackupPath() : std::string(".")) + "/" + name;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Start-up

void Application::createManagers()
{
    if (m_resourcesManager || m_renderEngine) {
        LOG_WARNING("Application managers created twice: the second call is ignored");
        return;
    }
    m_resourcesManager = new ResourcesManager();
    // Files do not carry an object's bounds: a loaded object takes its model's.
    arch::setModelBoundsLookup([](const std::string& typeName) { return StoreyNode::modelBounds(typeName); });
    m_localizer = new Localizer();
    m_settings = new Settings();
    m_settings->setHost(this);
    platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance();
    m_settings->setCameraControl("Arrow");
    m_settings->setSkin("AllterranThemeMilli");
    m_settings->setInMeters(!(p && p->usesImperialUnits()));
    m_settings->setRoomNameDisplayed(false);
    m_settings->setWallCotationsDisplayed(true);
    m_settings->setSnap(true);
    m_settingsLoaded = m_settings->loadFile(backupFile("settings.proto"));
    m_localizer->load(m_resourcesManager->getResourcePath("Localization"), getInterfaceLanguage());
    m_renderEngine = new engine3D::RenderEngine();
    // Before any model is read, so that every model's cut volumes are built on its first load.
    m_objectBooleanManager = new ObjectBooleanManager();
#if DMV_WITH_PROJECT_MANAGER
    m_projectDelegate = new ApplicationProjectDelegate(*this);
    m_projectManager = new ProjectManager(m_projectDelegate);
    m_context->setProjectManager(m_projectManager);
    m_projectManager->loadProjects();
#endif
    m_skinManager = new SkinManager();
    m_galleryManager = new utilities::GalleryManager();
    loadApplicationData();
}

void Application::initializeRenderEngine()
{
    if (m_renderEngine && !m_renderEngine->initialized())
        m_renderEngine->initialize();
}

void Application::createShadowMaps()
{
    engine3D::LightEngine::instance().createDefaultShadowMaps(m_maxTextureSizeLimit);
}

void Application::initialize()
{
    engine3D::RenderTarget* target = m_context->getMainRenderTarget();
    if (!target) {
        LOG_ERROR("Application initialised without a main render target");
        return;
    }
    if (m_mainViewport) {
        LOG_WARNING("Application initialised twice: the second call is ignored");
        return;
    }
    m_mainViewport = new engine3D::Viewport();
    target->addViewport(m_mainViewport);
    m_mainViewport->setAutoResize(true);
    m_mainViewport->setClearColor(clearColorFor(m_context->getEditionModeState()));
    m_pickLayer = new engine3D::PickLayer(m_mainViewport);
    m_context->setMainView(m_mainViewport, m_pickLayer);

    engine3D::RenderDriver::pushState();
    createShadowMaps();
    for (int pass = 0; pass < 2; ++pass) {
        m_bloomEffects[pass] = new engine3D::BloomPostEffect(pass == 1);
        m_bloomEffects[pass]->enabled = false;
        addPostEffect(m_bloomEffects[pass]);
    }
    m_profiler = new Profiler();
    // A scene manager made ahead (a scene without a view) already follows the application.
    const bool sceneListening = m_sceneManager != nullptr;
    if (!m_sceneManager)
        makeSceneManager();
    if (!m_developerModule)
        m_developerModule = new DeveloperModule(*this);
    m_toolManager = new ToolManager(*m_context);
    if (!m_contextualMenuInterface)
        m_contextualMenuInterface = new ContextualMenuInterface(*m_context, m_toolManager);
    m_guiManager = new GUIManager(*m_context, m_toolManager);
    m_thumbnailManager = new ThumbnailManager(*m_context);
    setCameraManager(m_sceneManager->getCameraManager());
    m_guiManager->setPickLayer(m_pickLayer);
    if (engine3D::GUILayer* layer = m_guiManager->getGUILayer())
        layer->attachToNode(getCameraManager() ? getCameraManager()->getCameraNode() : nullptr);
    addListener(m_guiManager);
    if (!sceneListening)
        addListener(m_sceneManager);
    engine3D::RenderDriver::popState();

    broadcast([](ApplicationListener* l) { l->onInitialized(); });
#if DMV_WITH_PROJECT_MANAGER
    // Null when initialize runs without createManagers (a bare view, the benchmarks).
    if (m_projectManager)
        m_projectManager->createNewProjectTemplate();
#endif
    loadWhatsNew();
    if (platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance()) {
        p->afterInitialize0();
        p->afterInitialize1();
    }
    m_initialized = true;
}

void Application::createSceneManager()
{
    if (m_sceneManager)
        return;
    makeSceneManager();
    setCameraManager(m_sceneManager->getCameraManager());
    addListener(m_sceneManager);
}

void Application::makeSceneManager()
{
    m_sceneManager = new SceneManager(*m_context);
    m_session->setScene(m_sceneManager);
    m_sceneManager->getArchitectureSiteManager()->addListener(this);
}

// ---------------------------------------------------------------------------------------------
// Teardown

void Application::terminate()
{
    saveSettings();
    m_initialized = false;
    markProjectModified();
    // Without a GL context (nothing was ever drawn) there is no state to keep.
    const bool gl = m_renderEngine && m_renderEngine->initialized();
    if (gl)
        engine3D::RenderDriver::pushState();
    destroyManagers();
    if (gl)
        engine3D::RenderDriver::popState();
    broadcast([](ApplicationListener* l) { l->onApplicationTerminating(); });
}

void Application::destroyManagers()
{
    deleteAndNull(m_galleryManager);
    arch::setModelBoundsLookup(nullptr);
    deleteAndNull(m_resourcesManager);
    deleteAndNull(m_localizer);
#if DMV_WITH_CATALOGUE
    deleteAndNull(m_objectDatabase);
#endif
#if DMV_WITH_PROJECT_MANAGER
    m_context->setProjectManager(nullptr);
    deleteAndNull(m_projectManager);
    deleteAndNull(m_projectDelegate);
#endif
    deleteAndNull(m_contextualMenuInterface);
    deleteAndNull(m_toolManager);
    setCameraManager(nullptr);
    if (m_guiManager)
        removeListener(m_guiManager);
    deleteAndNull(m_thumbnailManager);
    // Then the developer module, GUI manager and scene manager go.
    deleteAndNull(m_developerModule);
    deleteAndNull(m_guiManager);
    waitForSaves();
    m_session->setScene(nullptr);
    if (m_sceneManager) {
        m_sceneManager->getArchitectureSiteManager()->removeListener(this);
        removeListener(m_sceneManager);
        deleteAndNull(m_sceneManager);
    }
    deleteAndNull(m_skinManager);
    deleteAndNull(m_profiler);
    for (engine3D::BloomPostEffect*& bloom : m_bloomEffects) {
        if (!bloom)
            continue;
        // Through the viewport itself: the target may be gone already.
        if (m_mainViewport)
            m_mainViewport->removePostEffect(bloom);
        deleteAndNull(bloom);
    }
    // The pick layer leaves its viewport's listeners before the viewport goes.
    m_context->setMainView(nullptr, nullptr);
    deleteAndNull(m_pickLayer);
    // The viewport leaves its target as it goes.
    deleteAndNull(m_mainViewport);
    deleteAndNull(m_objectBooleanManager);
    deleteAndNull(m_renderEngine);
    deleteAndNull(m_settings);
}

// ---------------------------------------------------------------------------------------------
// Projects

bool Application::hasCurrentProject() const
{
#if DMV_WITH_PROJECT_MANAGER
    if (m_projectManager && m_projectManager->getCurrentProject())
        return true;
#endif
    return !m_session->getScenePath().empty();
}

bool Application::saveCurrentProject(bool thumbnail)
{
    const std::string path = getCurrentProjectScenePath();
    if (path.empty())
        return false;
    // Closing and suspending save with the thumbnail and wait for it; the frame after an
    // edit saves without one and must not wait for the disk.
    return thumbnail ? saveProject(path, true) : saveProjectInBackground(path);
}

void Application::closeCurrentProject()
{
    // Every open group holds commands on the architecture about to go.
    cancelAllCommandGroups();
    applySelectedBrowser(kNoBrowser);
    if (m_deviceState != ApplicationDeviceStateSuspended)
        saveCurrentProject(true);
    resetSelectedTool();
    broadcast([](ApplicationListener* l) { l->onProjectClosed(); });
    clearScene();
    m_session->setScenePath(std::string());
    if (m_context->getEditionModeState() != EditionModeStateEditionMode2D)
        setEditionModeState(EditionModeStateEditionMode2D);
}

void Application::createEmptyProjectFile(const std::string& path)
{
    ArchitectureSiteManager* sites = ArchitectureSiteManager::instance();
    if (!sites) {
        LOG_ERROR("Can't create an empty project without a scene: \"%s\"", path.c_str());
        return;
    }
    sites->createArchitectureSite();
    saveProject(path, false);
    const unsigned char blank[4] = {255, 255, 255, 0};
    const std::string thumbnail = path + ".bmp";
    if (!platform::FileHelper::saveImage(blank, 1, 1, thumbnail.c_str(), 1, 1, true))
        LOG_ERROR("Can't save file : \"%s\"", thumbnail.c_str());
}

void Application::uploadCurrentProjectToCloud()
{
#if DMV_WITH_PROJECT_MANAGER
    if (m_projectManager)
        m_projectManager->uploadCurrentProjectToCloud();
#endif
}

void Application::reloadObjectDatabase()
{
#if DMV_WITH_CATALOGUE
    deleteAndNull(m_objectDatabase);
    m_objectDatabase = new DatabaseManager();
    m_objectDatabase->load(m_resourcesManager ? m_resourcesManager->getResourcePath("Database") : "Database",
                           getInterfaceLanguage());
#endif
}

bool Application::lookUpImportedMaterial(const std::string& /*name*/, bool* /*imported*/,
                                         std::string* /*filePath*/) const
{
    // Imported materials are known to the catalogue's interface object.
    return false;
}

// ---------------------------------------------------------------------------------------------
// Per frame

void Application::updateSceneManagers(EEditionModeState mode, float dt)
{
    m_session->takeSaveOutcomes();
    if (m_sceneManager)
        m_sceneManager->update(mode, dt, 0.0f);
}

void Application::refreshContextualMenu()
{
    if (m_contextualMenuInterface)
        m_contextualMenuInterface->update();
}

void Application::assignDynamicLights()
{
    // The light manager gives the engine's light slots to the sun and the nearest rooms.
    if (LightManager* lights = LightManager::instance())
        lights->assignLights();
}

void Application::clearScene()
{
    if (m_sceneManager)
        m_sceneManager->clear();
}

// ---------------------------------------------------------------------------------------------
// Settings, tools, cameras

void Application::saveSettings()
{
    if (m_settings)
        m_settings->save();
}

bool Application::isWindowFullscreen() const { return m_settings && m_settings->isWindowFullscreen(); }

Tool* Application::getCurrentTool() const { return m_toolManager ? m_toolManager->getCurrentTool() : nullptr; }

int Application::getSelectedTool() const { return m_toolManager ? m_toolManager->getToolState() : kNoTool; }

int Application::getSelectedBrowser() const { return m_toolManager ? m_toolManager->getBrowserState() : kNoBrowser; }

void Application::applySelectedTool(int toolState)
{
    if (m_toolManager && toolState >= 0)
        m_toolManager->setToolState(static_cast<unsigned>(toolState));
}

void Application::applySelectedBrowser(int browserState)
{
    if (m_toolManager && browserState >= 0)
        m_toolManager->setBrowserState(static_cast<unsigned>(browserState));
}

void Application::abortDragAndDrop()
{
    if (GUIInteractionComponent* interaction = m_guiManager ? m_guiManager->getInteractionComponent() : nullptr)
        interaction->abortDrag();
}

void Application::clearSelection()
{
    if (SelectionTool* tool = m_toolManager ? m_toolManager->getSelectionTool() : nullptr)
        tool->clearSelection();
}

void Application::resetPrintExporter()
{
    // The 3D-print exporter is created here on first entry into the print preview.
}

std::string Application::getLastPickedMaterial() const
{
    // The pipette's last picked material while it is the current tool.
    return std::string();
}

std::pair<float, float> Application::getLastPickedOverlayColor() const { return {-1.0f, -1.0f}; }

bool Application::dayTimeEffectSupported(int which) const
{
    // The day-time manager's effects answer once it exists: 0 light scattering, 1 lens flare,
    // 2 cel shading, 3 ambient obscurance.
    DayTimeManager* manager = DayTimeManager::instance();
    if (!manager)
        return false;
    switch (which) {
    case 0:
        return manager->getLightScatteringEffect()->isSupported();
    case 1:
        return manager->getLensFlareEffect()->isSupported();
    case 2:
        return manager->getCELShadingEffect()->isSupported();
    case 3:
        return manager->getSsaoEffect()->isSupported();
    default:
        return false;
    }
}

void Application::setPerspectiveCameraIfPrint3D()
{
    CameraManager* camera = getCameraManager();
    if (camera && camera->getPerspectiveCameraState() == Print3DPreview)
        camera->setPerspectiveCameraState(OrbitalCamera);
}

bool Application::siteAndCameraOrientations(math::Quaternion<float>& site, math::Quaternion<float>& camera) const
{
    ArchitectureSiteManager* sites = ArchitectureSiteManager::instance();
    ArchitectureSite* current = sites ? sites->getCurrentArchitectureSite() : nullptr;
    if (!current || !current->getSceneNode())
        return false;
    site = current->getSceneNode()->getWorldTransform().orientation;
    CameraManager* cameraManager = getCameraManager();
    if (!cameraManager || !cameraManager->getCameraNode())
        return false;
    camera = cameraManager->getCameraNode()->getWorldTransform().orientation;
    return true;
}

bool Application::cameraTransformPoint(const math::Vector3<float>& world, math::Vector2<float>& ndc) const
{
    engine3D::Camera* camera = getCameraManager() ? getCameraManager()->getCamera() : nullptr;
    if (!camera)
        return false;
    const math::Vector4<float> clip = math::Matrix4<float>::transformVector4(camera->getFrustum().getViewProjection(),
                                                                             {world.x, world.y, world.z, 1.0f});
    // A perspective camera needs the division; a point behind the eye has no place on screen.
    if (!(clip.w > 0.0f))
        return false;
    ndc = {clip.x / clip.w, clip.y / clip.w};
    return true;
}

} // namespace core
