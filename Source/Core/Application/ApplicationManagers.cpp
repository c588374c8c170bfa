// Start-up, teardown and every call into a manager the application owns or follows. The
// managers other layers bring are switched on here one by one as their classes land; until
// then each stays null and every use below skips it.
#include "Core/Application/Application.h"

#include "Architecture/Object.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/Entities/CatalogueModels.h"
#include "Core/Application/DeveloperModule.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Tools/ContextualMenuInterface.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Entities/ObjectBooleanManager.h"
#include "Core/Entities/ThumbnailManager.h"
#include "Core/Interaction/GUIInteractionComponent.h"
#include "Core/Interaction/GUIManager.h"
#include "Core/Print/PrintExportSession.h"
#include "Core/Print/PrintOrderScreen.h"
#include "Core/Projects/Project.h"
#include "Core/Projects/ProjectManager.h"
#include "Core/Tools/PipetteTool.h"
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
#include "Engine3D/MeshManager.h"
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
#include "Utilities/ServiceSettings.h"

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
    Managers& m = *m_managers;
    if (m.resources || m.renderEngine) {
        LOG_WARNING("Application managers created twice: the second call is ignored");
        return;
    }
    m.resources = std::make_unique<platform::ResourcesManager>();
    m.settings = std::make_unique<Settings>();
    m.localizer = std::make_unique<Localizer>(m.settings.get());
    m.settings->setHost(this);
    platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance();
    m.settings->setCameraControl("Arrow");
    m.settings->setSkin("AllterranThemeMilli");
    m.settings->setInMeters(!(p && p->usesImperialUnits()));
    m.settings->setRoomNameDisplayed(false);
    m.settings->setWallCotationsDisplayed(true);
    m.settings->setSnap(true);
    m_settingsLoaded = m.settings->loadFile(backupFile("settings.proto"));
    // A first run counts as an update too; the next save records this build.
    const std::string build = p ? p->getBuildNumber() : std::string();
    m_justUpdated = m.settings->getLastBuildNumber() != build;
    m.settings->setLastBuildNumber(build);
    m.localizer->load(m.resources->getResourcePath("Localization"), getInterfaceLanguage());
    m.renderEngine = std::make_unique<engine3D::RenderEngine>();
    // Before any model is read, so that every model's cut volumes are built on its first load.
    m.booleans = std::make_unique<ObjectBooleanManager>();
#if DMV_WITH_PROJECT_MANAGER
    m.projectDelegate = std::make_unique<ApplicationProjectDelegate>(*this);
    m.projects = std::make_unique<ProjectManager>(m.projectDelegate.get());
    m_context->setProjectManager(m.projects.get());
    m.projects->loadProjects();
#endif
    m.skins = std::make_unique<SkinManager>(m.settings.get());
    Services& services = m_context->services();
    services.settings = m.settings.get();
    services.localizer = m.localizer.get();
    services.skins = m.skins.get();
    services.booleans = m.booleans.get();
    m.gallery = std::make_unique<utilities::GalleryManager>();
    loadApplicationData();
}

void Application::initializeRenderEngine()
{
    if (m_managers->renderEngine && !m_managers->renderEngine->initialized())
        m_managers->renderEngine->initialize();
}

void Application::createShadowMaps()
{
    engine3D::LightEngine::instance().createDefaultShadowMaps(m_maxTextureSizeLimit);
}

void Application::initialize()
{
    Managers& m = *m_managers;
    engine3D::RenderTarget* target = m_context->getMainRenderTarget();
    DMV_CHECK(target, , "Application initialised without a main render target");
    if (m.mainViewport) {
        LOG_WARNING("Application initialised twice: the second call is ignored");
        return;
    }
    m.mainViewport = std::make_unique<engine3D::Viewport>();
    target->addViewport(m.mainViewport.get());
    m.mainViewport->setAutoResize(true);
    m.mainViewport->setClearColor(clearColorFor(m_context->getEditionModeState()));
    m.pickLayer = std::make_unique<engine3D::PickLayer>(m.mainViewport.get());
    m_context->setMainView(m.mainViewport.get(), m.pickLayer.get());

    engine3D::RenderDriver::pushState();
    createShadowMaps();
    for (int pass = 0; pass < 2; ++pass) {
        m.blooms[pass] = std::make_unique<engine3D::BloomPostEffect>(pass == 1);
        m.blooms[pass]->enabled = false;
        addPostEffect(m.blooms[pass].get());
    }
    m.profiler = std::make_unique<Profiler>();
    // A scene manager made ahead (a scene without a view) already follows the application.
    const bool sceneListening = m.scene != nullptr;
    if (!m.scene)
        makeSceneManager();
    m.developer = std::make_unique<DeveloperModule>(*this);
    m.tools = std::make_unique<ToolManager>(*m_context);
    m.menu = std::make_unique<ContextualMenuInterface>(*m_context, m.tools.get());
    m.gui = std::make_unique<GUIManager>(*m_context, m.tools.get());
    m.thumbnails = std::make_unique<ThumbnailManager>(*m_context);
    setCameraManager(m.scene->getCameraManager());
    m.gui->setPickLayer(m.pickLayer.get());
    if (engine3D::GUILayer* layer = m.gui->getGUILayer())
        layer->attachToNode(getCameraManager() ? getCameraManager()->getCameraNode() : nullptr);
    addListener(m.gui.get());
    if (!sceneListening)
        addListener(m.scene.get());
    engine3D::RenderDriver::popState();

    broadcast([](ApplicationListener* l) { l->onInitialized(); });
#if DMV_WITH_PROJECT_MANAGER
    // Null when initialize runs without createManagers (a bare view, the benchmarks).
    if (m.projects)
        m.projects->createNewProjectTemplate();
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
    if (m_managers->scene)
        return;
    makeSceneManager();
    setCameraManager(m_managers->scene->getCameraManager());
    addListener(m_managers->scene.get());
}

void Application::makeSceneManager()
{
    m_managers->scene = std::make_unique<SceneManager>(*m_context);
    m_session->setScene(m_managers->scene.get());
    m_managers->scene->getArchitectureSiteManager()->addListener(this);
}

// ---------------------------------------------------------------------------------------------
// Teardown

void Application::terminate()
{
    saveSettings();
    m_initialized = false;
    markProjectModified();
    // Without a GL context (nothing was ever drawn) there is no state to keep.
    const bool gl = m_managers->renderEngine && m_managers->renderEngine->initialized();
    if (gl)
        engine3D::RenderDriver::pushState();
    destroyManagers();
    if (gl)
        engine3D::RenderDriver::popState();
    broadcast([](ApplicationListener* l) { l->onApplicationTerminating(); });
}

void Application::destroyManagers()
{
    Managers& m = *m_managers;
    // A running print export ends before the scene it was taken from goes.
    m.printExport.reset();
    // First what joins the managers to the application and to each other; then they go, the
    // last made first.
    setCameraManager(nullptr);
    if (m.gui)
        removeListener(m.gui.get());
    waitForSaves();
    m_session->setScene(nullptr);
    if (m.scene) {
        // The house goes with the scene: its history and the hold on it go while it lives.
        if (m_currentSite)
            onCurrentArchitectureSiteChanged(nullptr);
        m.scene->getArchitectureSiteManager()->removeListener(this);
        removeListener(m.scene.get());
    }
    // Through the viewport itself: the target may be gone already.
    for (const std::unique_ptr<engine3D::BloomPostEffect>& bloom : m.blooms)
        if (bloom && m.mainViewport)
            m.mainViewport->removePostEffect(bloom.get());
    m_context->setMainView(nullptr, nullptr);
    m_context->setProjectManager(nullptr);
    // Nothing handed on may point at a manager once it has gone: the scene's parts, the sites
    // and the thumbnails leave the services as they go, the camera went first, the catalogue
    // (made by the program alone) leaves here; the scene's entities still reach the rest.
    Services& services = m_context->services();
    services.catalogue = nullptr;
    // The pick layer leaves its viewport's listeners, and the viewport its target, as they go.
    m_managers = std::make_unique<Managers>();
    services = Services{};
}

Application::Managers::Managers() = default;

Application::Managers::~Managers() = default;

// ---------------------------------------------------------------------------------------------
// Projects

bool Application::hasCurrentProject() const
{
#if DMV_WITH_PROJECT_MANAGER
    if (m_managers->projects && m_managers->projects->getCurrentProject())
        return true;
#endif
    return !m_session->getScenePath().empty();
}

bool Application::doSaveCurrentProject(bool thumbnail)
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
    if (m_deviceState != ApplicationDeviceStateSuspended && !saveCurrentProject(true) && isProjectModified())
        LOG_ERROR("Project closed with changes not saved");
    resetSelectedTool();
    broadcast([](ApplicationListener* l) { l->onProjectClosed(); });
    clearScene();
    m_session->setScenePath(std::string());
    if (m_context->getEditionModeState() != EditionModeStateEditionMode2D)
        setEditionModeState(EditionModeStateEditionMode2D);
}

bool Application::createEmptyProjectFile(const std::string& path)
{
    ArchitectureSiteManager* sites = ArchitectureSiteManager::instance();
    DMV_CHECK(sites, false, "Can't create an empty project without a scene: \"%s\"", path.c_str());
    sites->createArchitectureSite();
    const bool written = saveProject(path, false);
    if (!written)
        LOG_ERROR("Can't write the empty project \"%s\"", path.c_str());
    const unsigned char blank[4] = {255, 255, 255, 0};
    const std::string thumbnail = path + ".bmp";
    if (!platform::FileHelper::saveImage(blank, 1, 1, thumbnail.c_str(), 1, 1, true))
        LOG_ERROR("Can't save file : \"%s\"", thumbnail.c_str());
    return written;
}

void Application::uploadCurrentProjectToCloud()
{
#if DMV_WITH_PROJECT_MANAGER
    if (m_managers->projects)
        m_managers->projects->uploadCurrentProjectToCloud();
#endif
}

void Application::reloadObjectDatabase()
{
#if DMV_WITH_CATALOGUE
    // The catalogue is one at a time: the old one goes before the new one is made.
    m_context->services().catalogue = nullptr;
    m_managers->catalogue.reset();
    m_managers->catalogue = std::make_unique<DatabaseManager>(m_managers->localizer.get());
    m_context->services().catalogue = m_managers->catalogue.get();
    m_managers->catalogue->load(m_managers->resources ? m_managers->resources->getResourcePath("Database") : "Database",
                                getInterfaceLanguage());
#endif
}

bool Application::lookUpImportedMaterial(const std::string& name, bool* imported, std::string* filePath) const
{
    // A name is one file name, never a way out of the folder.
    if (name.empty() || name.find_first_of("/\\") != std::string::npos || name == "." || name == "..")
        return false;
    const auto found = [&](const std::string& path) {
        if (imported)
            *imported = true;
        if (filePath)
            *filePath = path;
        return true;
    };
#if DMV_WITH_CATALOGUE
    if (m_managers->catalogue)
        if (const DatabaseManager::MaterialInformation* material = m_managers->catalogue->findMaterial(name))
            if (material->imported)
                return found(material->filePath);
#endif
#if DMV_WITH_PROJECT_MANAGER
    // The user's imported materials live in the library's folder of them.
    if (m_managers->projects) {
        const std::string path = m_managers->projects->getImportedMaterialsPath() + "/" + name + ".mat";
        if (platform::FileHelper::exists(path))
            return found(path);
    }
#endif
    return false;
}

// ---------------------------------------------------------------------------------------------
// Per frame

void Application::updateSceneManagers(EEditionModeState mode, float dt)
{
    m_session->takeSaveOutcomes();
    if (m_managers->scene)
        m_managers->scene->update(mode, dt, 0.0f);
}

void Application::refreshContextualMenu()
{
    if (m_managers->menu)
        m_managers->menu->update();
}

void Application::assignDynamicLights()
{
    // The light manager gives the engine's light slots to the sun and the nearest rooms.
    if (LightManager* lights = LightManager::instance())
        lights->assignLights();
}

void Application::clearScene()
{
    if (m_managers->scene)
        m_managers->scene->clear();
}

// ---------------------------------------------------------------------------------------------
// Settings, tools, cameras

void Application::saveSettings()
{
    if (m_managers->settings)
        m_managers->settings->save();
}

bool Application::isWindowFullscreen() const { return m_managers->settings && m_managers->settings->isWindowFullscreen(); }

Tool* Application::getCurrentTool() const { return m_managers->tools ? m_managers->tools->getCurrentTool() : nullptr; }

int Application::getSelectedTool() const { return m_managers->tools ? m_managers->tools->getToolState() : kNoTool; }

int Application::getSelectedBrowser() const { return m_managers->tools ? m_managers->tools->getBrowserState() : kNoBrowser; }

void Application::applySelectedTool(int toolState)
{
    if (m_managers->tools && toolState >= 0)
        m_managers->tools->setToolState(static_cast<unsigned>(toolState));
}

void Application::applySelectedBrowser(int browserState)
{
    if (m_managers->tools && browserState >= 0)
        m_managers->tools->setBrowserState(static_cast<unsigned>(browserState));
}

void Application::abortDragAndDrop()
{
    if (GUIInteractionComponent* interaction = m_managers->gui ? m_managers->gui->getInteractionComponent() : nullptr)
        interaction->abortDrag();
}

void Application::clearSelection()
{
    if (SelectionTool* tool = m_managers->tools ? m_managers->tools->getSelectionTool() : nullptr)
        tool->clearSelection();
}

void Application::setPrintOrderScreen(PrintOrderScreen* screen)
{
    m_printOrderScreen = screen;
    if (m_managers->printExport)
        m_managers->printExport->setOrderScreen(screen);
}

PrintExportSession& Application::printExportSession()
{
    Managers& m = *m_managers;
    if (!m.printExport) {
        platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance();
        PrintExportSession::Context context;
        // The program's own temporary folder, closed to other users.
        context.tempFolder = p ? p->getTempPath() : std::string();
        context.dataFolder = p ? p->getBackupPath() : std::string();
        context.activeStoreyNode = [this]() { return m_currentSite ? m_currentSite->getActiveStoreyNode() : nullptr; };
        context.camera = [this]() { return m_context->getCameraManager(); };
        context.architecture = [this]() -> const arch::Architecture* { return getCurrentArchitecture(); };
        context.setProgress = [this](float progress) { setExportFor3DPrintProgress(progress); };
        context.setProgressVisible = [this](bool visible) { setExportFor3DPrintProgressVisible(visible); };
        const utilities::ServiceSettings services = utilities::ServiceSettings::load();
        context.contentBaseAddress = services.contentBaseAddress;
        context.contentCaFile = services.contentCaFile;
        context.version = QString::fromStdString(p ? p->getVersion() : std::string());
        context.switchTo2DMode = [this]() { switchTo2DMode(); };
        context.refreshScene = [this]() { update(0.0f); };
        context.captureView = [this](const std::string& path) {
            return m_managers->thumbnails && m_managers->thumbnails->captureView(path);
        };
        context.projectName = [this]() {
            const Project* project = m_managers->projects ? m_managers->projects->getCurrentProject() : nullptr;
            return project ? project->getName() : std::string();
        };
        context.exportProjectArchive = [this](const std::string& path) {
            return m_managers->projects ? exportProjectArchive(m_managers->projects->getCurrentProjectIndex(), path)
                                        : std::string();
        };
        context.importedTexturesFolder = [this]() {
            return m_managers->projects ? m_managers->projects->getImportedTexturesPath() : std::string();
        };
        context.editor = m_context.get();
        context.orderScreen = m_printOrderScreen;
        // The latest made, as the rest of the program reaches them: an application started
        // without managers of its own works with those a test brought.
        context.localizer = []() -> const Localizer* { return Localizer::instance(); };
        context.catalogue = []() -> const DatabaseManager* { return DatabaseManager::getInstance(); };
        context.meshes = []() { return engine3D::MeshManager::instance(); };
        m.printExport = std::make_unique<PrintExportSession>(std::move(context));
    }
    return *m.printExport;
}

void Application::resetPrintExporter() { (void)printExportSession().beginPrint3D(); }

bool Application::isPrintContentSetUp()
{
    PrintExportSession& session = printExportSession();
    if (session.content().isConfigured())
        return true;
    LOG_INFO("No content server is set up (content/baseAddress in services.ini): the print preview stays closed");
    if (PrintOrderScreen* screen = session.orderScreen()) {
        screen->setWelcome(false);
        screen->setNoInternetConnection(true);
    }
    return false;
}

namespace {
const PipetteTool* currentPipette(const ToolManager* tools)
{
    if (!tools || tools->getToolState() != ToolStatePipette)
        return nullptr;
    return dynamic_cast<const PipetteTool*>(tools->getTool(ToolStatePipette));
}
} // namespace

std::string Application::getLastPickedMaterial() const
{
    const PipetteTool* pipette = currentPipette(m_managers->tools.get());
    return pipette ? pipette->getLastPickedMaterial() : std::string();
}

std::pair<float, float> Application::getLastPickedOverlayColor() const
{
    const PipetteTool* pipette = currentPipette(m_managers->tools.get());
    return pipette ? pipette->getLastPickedOverlayColor() : std::pair<float, float>(-1.0f, -1.0f);
}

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

void Application::leaveFirstPersonCamera()
{
    CameraManager* camera = getCameraManager();
    if (!camera)
        return;
    const PerspectiveCameraState state = camera->getPerspectiveCameraState();
    // Out of 3D already: the next 3D view opens on the orbit with no glide out of the visit.
    if (state == FPSCamera || state == TransitionToFPS || state == TransitionFPSMoveToPoint)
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
