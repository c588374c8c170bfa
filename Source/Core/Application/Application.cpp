/*
 * Runs the editor's frame and passes events between the edit session, the current site, the
 * platform and the registered listeners. Session and architecture callbacks arrive here and go out
 * again through broadcast, while undo, redo and the modified state are handed to the session. Each
 * frame, update tells the listeners and then the scene managers, and render draws and afterwards
 * tries to save a modified project. The constructor and destructor fix the order in which session,
 * selection, context and managers come and go, since these hold references to one another.
 */
#include "Core/Application/Application.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "Core/Catalogue/DatabaseManager.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/CatalogueModels.h"
#include "Core/Entities/PartMaterialPool.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Presentation/Localizer.h"
#include "Core/Presentation/Settings.h"
#include "Engine3D/RenderTarget.h"
#include "Engine3D/Scene/Camera.h"
#include "Engine3D/Scene/Viewport.h"
#include "Platform/Logger.h"
#include "Platform/PlatformSpecifications.h"
#include "Platform/Profiler.h"
#include "Platform/ResourcesManager.h"

namespace core {

Application* Application::s_instance = nullptr;

// The application hears the camera of its main view through this.
class Application::CameraRelay : public CameraManagerListener {
public:
    explicit CameraRelay(Application& application) : m_application(application) {}
    // The transform is dropped: the application is told just that the camera moved.
    void onCameraMoved(const math::Transform3<float>&) override { m_application.onCameraMoved(); }

private:
    // The application owns the relay, so this reference stays valid for the relay's whole life.
    Application& m_application;
};

Application::Application()
{
    // Set before anything else is built, so that constructors called below can already reach
    // instance().
    s_instance = this;
    // Made before the first LOG_INFO below.
    m_logger = new Logger(getProductName());
    if (platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance()) {
        LOG_INFO("Version %s-%s", p->getVersion().c_str(), p->getBuildNumber().c_str());
        LOG_INFO("Platform : \"%s\"", p->getOS().c_str());
        LOG_INFO("Resource path : \"%s\"", p->getResourcePath().c_str());
        LOG_INFO("User path : \"%s\"", p->getUserPath().c_str());
        LOG_INFO("Backup path : \"%s\"", p->getBackupPath().c_str());
        LOG_INFO("Temp path : \"%s\"", p->getTempPath().c_str());
    }
    // The order follows the dependencies: the session is given the catalogue models, and the
    // context takes references to both session and selection.
    m_catalogueModels = std::make_unique<CatalogueModels>();
    m_session = std::make_unique<EditSession>(*this);
    m_session->setModelCatalogue(m_catalogueModels.get());
    m_selection = std::make_unique<SelectionModel>();
    m_context = std::make_unique<EditorContext>(*m_session, *m_selection, *this);
    // The services belong to the context, so the models can get them only now, although they were
    // built first.
    m_catalogueModels->setServices(&m_context->getServices());
    m_cameraRelay = std::make_unique<CameraRelay>(*this);
    m_managers = std::make_unique<Managers>();
}

Application::~Application()
{
    // Listeners are often gone by now: nothing is told from here on.
    m_listeners.clear();
    // Open groups hold commands on the current architecture: drop them while it lives.
    cancelAllCommandGroups();
    // Without terminate (a failed start) the managers still go.
    destroyManagers();
    // The site outlives this object when others own it, so its architecture must not keep a
    // pointer to this listener.
    if (m_currentSite && m_currentSite->getArchitecture())
        m_currentSite->getArchitecture()->removeListener(this);
    if (ArchitectureSiteManager* sites = ArchitectureSiteManager::instance())
        sites->removeListener(this);
    // Reverse of construction: the context refers to the session and the selection, so it goes
    // before them. The catalogue models go last, as a member, after this body has run.
    m_context.reset();
    m_selection.reset();
    m_session.reset();
    // Deleted after the managers and the session, whose teardown may still log.
    delete m_logger;
    m_logger = nullptr;
    // A later instance may have taken the pointer over; it is then left alone.
    if (s_instance == this)
        s_instance = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The camera of the main view

void Application::setCameraManager(CameraManager* cameraManager)
{
    // The context holds the current camera manager, so the old one must be read before the context
    // is given the new one.
    CameraManager* previous = getCameraManager();
    if (cameraManager == previous)
        return;
    // Both links to the old manager are cut: it no longer reports to the relay, and it no longer
    // hears the viewport. The viewport's camera is nulled too, so that passing null here leaves it
    // without a camera instead of with the old one.
    if (previous) {
        previous->removeListener(m_cameraRelay.get());
        if (m_managers->mainViewport) {
            m_managers->mainViewport->removeListener(previous);
            m_managers->mainViewport->setCamera(nullptr);
        }
    }
    m_context->setCameraManager(cameraManager);
    if (!cameraManager)
        return;
    cameraManager->addListener(m_cameraRelay.get());
    if (m_managers->mainViewport) {
        m_managers->mainViewport->addListener(cameraManager);
        // A viewport that already has its size won't announce it again, so the new manager is told
        // at once. A size of zero, before the first layout, is held back.
        if (m_managers->mainViewport->getWidth() > 0 && m_managers->mainViewport->getHeight() > 0)
            cameraManager->onViewportSizeChanged(m_managers->mainViewport->getWidth(), m_managers->mainViewport->getHeight());
        m_managers->mainViewport->setCamera(cameraManager->getCamera());
    }
}

// ---------------------------------------------------------------------------------------------
// Listeners

void Application::addListener(ApplicationListener* listener) { m_listeners.add(listener); }

void Application::removeListener(ApplicationListener* listener) { m_listeners.remove(listener); }

std::size_t Application::getListenerCount() const { return m_listeners.size(); }

void Application::notifyContactPicked(const std::map<std::string, std::string>& contact)
{
    // Each listener gets its own copy, so one that changes the map doesn't alter what the next one
    // sees.
    broadcast([&](ApplicationListener* l) {
        std::map<std::string, std::string> copy = contact;
        l->onContactPicked(copy);
    });
}

void Application::notifyMemoryWarning()
{
    broadcast([](ApplicationListener* l) { l->onMemoryWarning(); });
}

void Application::setDeviceAndInputType(int /*deviceType*/, int /*inputType*/)
{
    // The desktop platform derives the input type from its own device type.
    if (platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance())
        p->SwitchDeviceType();
    broadcast([](ApplicationListener* l) { l->onDeviceOrInputTypeChanged(); });
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void Application::notifySceneGraphInitialized()
{
    broadcast([](ApplicationListener* l) { l->onSceneGraphInitialized(); });
}

// Saving comes before the broadcast, so listeners hear of the new state once the settings or the
// project have been dealt with. Setting the current state again does nothing.
void Application::setApplicationDeviceState(int state)
{
    if (state == m_deviceState)
        return;
    const int old = m_deviceState;
    // Stored before the work below, so code called from there already reads the new state.
    m_deviceState = state;
    platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance();
    if (p)
        p->crashLog("Application::setApplicationDeviceState '%d'", state);
    if (state == ApplicationDeviceStateInactive) {
        // Only once the scene (and its day-time manager) is built.
        if (m_managers->scene)
            saveSettings();
    } else if (state == ApplicationDeviceStateSuspended) {
        // False also means there was nothing to save, so an error is logged only if the project is
        // still marked modified afterwards.
        if (!saveCurrentProject(true) && isProjectModified())
            LOG_ERROR("Suspended with changes to the project not saved");
        if (p)
            p->flushBeforeExit();
        // Comes after the save, so that the upload takes the file just written.
        waitForCloudUpload();
    }
    broadcast([&](ApplicationListener* l) { l->onApplicationDeviceStateChanged(old, state); });
}

// Blocks the calling thread until the platform reports the upload done, for at most 50 waits of
// 100 ms, about 5 seconds. Running out of time isn't reported, and without a platform object there
// is no wait.
void Application::waitForCloudUpload()
{
    if (!hasCurrentProject())
        return;
    uploadCurrentProjectToCloud();
    platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance();
    for (int i = 0; i < 50 && p && p->isSavingToCloud(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

void Application::setAboutToQuit(bool aboutToQuit)
{
    m_aboutToQuit = aboutToQuit;
    broadcast([&](ApplicationListener* l) { l->onAboutToQuitChanged(nullptr, aboutToQuit); });
}

void Application::killApp()
{
    // Written before the flush, so that the flush covers it, and before quit, after which nothing
    // more may run.
    saveWhatsNew();
    if (platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance()) {
        p->flushBeforeExit();
        p->quit();
    }
}

// ---------------------------------------------------------------------------------------------
// Frame

void Application::update(float dt)
{
    Profiler::begin("Application::update");
    // The mode is read again for each listener and once more for the managers, so a switch made by
    // one listener is seen by those after it in the same frame.
    broadcast([&](ApplicationListener* l) { l->update(m_context->getEditionModeState(), dt); });
    updateSceneManagers(m_context->getEditionModeState(), dt);
    refreshContextualMenu();
    // Here nothing holds a part's material: parts that look alike share theirs again.
    PartMaterialPool::instance().settle();
    Profiler::end("Application::update");
}

void Application::render()
{
    Profiler::begin("Application::render");
    // Lights are assigned before the target draws, so the frame uses this frame's choice.
    assignDynamicLights();
    if (engine3D::RenderTarget* target = m_context->getMainRenderTarget())
        target->render();
    Profiler::end("Application::render");
    // A save refused (a change half made) or failed leaves the project modified, to be
    // tried again next frame; the session tells of a failed write once.
    if (isProjectModified() && m_deviceState != ApplicationDeviceStateSuspended)
        static_cast<void>(saveCurrentProject(false));
    // Counts calls, including those without a render target.
    ++m_renderCount;
}

void Application::requestRedraw()
{
    broadcast([](ApplicationListener* l) { l->onRedrawRequested(nullptr); });
}

void Application::notifyUpdateRequested()
{
    broadcast([](ApplicationListener* l) { l->onUpdateRequested(nullptr); });
}

// ---------------------------------------------------------------------------------------------
// Command groups

arch::Architecture* Application::getCurrentArchitecture() const
{
    // Follows m_currentSite, so during a site change it gives the old architecture until that
    // member is replaced.
    return m_currentSite ? m_currentSite->getArchitecture() : nullptr;
}

void Application::cancelAllCommandGroups() { m_session->cancelAllCommandGroups(); }

bool Application::hasCommandGroup() const { return m_session->hasCommandGroup(); }

utilities::UndoCommandGroup* Application::getCurrentCommandGroup() const { return m_session->getCurrentCommandGroup(); }

void Application::undo()
{
    // A redraw is asked for only when the session really stepped; with nothing to undo the
    // listeners aren't disturbed.
    if (m_session->undo())
        requestRedraw();
}

void Application::redo()
{
    if (m_session->redo())
        requestRedraw();
}

bool Application::canUndo() const { return m_session->canUndo(); }

bool Application::canRedo() const { return m_session->canRedo(); }

void Application::clearUndoStack() { m_session->clearUndoStack(); }

utilities::UndoStack* Application::getUndoStack() const { return &m_session->getUndoStack(); }

void Application::markProjectModified()
{
    // Without an open project there is no file to save to, so the mark is not set.
    if (hasCurrentProject())
        m_session->markModified();
}

// Both conditions count: a session changed while no project is open reads as unmodified, which
// keeps render from trying to save it.
bool Application::isProjectModified() const { return hasCurrentProject() && m_session->isModified(); }

void Application::onHasCommandGroupChanged(bool open)
{
    broadcast([&](ApplicationListener* l) { l->onHasCommandGroupChanged(this, open); });
}

void Application::onUndoableChanged()
{
    broadcast([](ApplicationListener* l) { l->onUndoableChanged(); });
}

void Application::onRedoableChanged()
{
    broadcast([](ApplicationListener* l) { l->onRedoableChanged(); });
}

void Application::onUndoIndexChanged(int index)
{
    broadcast([&](ApplicationListener* l) { l->onUndoIndexChanged(index); });
}

// ---------------------------------------------------------------------------------------------
// Sites and notifications

void Application::onCurrentArchitectureSiteChanged(ArchitectureSite* site)
{
    // Commands in the history act on the old architecture, so they are dropped while it is still
    // the current one. Announcing the same site again keeps the history.
    if (site != m_currentSite)
        clearUndoStack();
    // Must run before m_currentSite changes, since the old architecture is found through it. For
    // the same site this also keeps the listener from being added twice below.
    if (arch::Architecture* old = getCurrentArchitecture())
        old->removeListener(this);
    m_currentSite = site;
    m_session->setArchitecture(site ? site->getArchitecture() : nullptr);
    if (!site)
        return;
    // The undo index, both undo states and the wall defaults are sent out unasked, so that an
    // interface showing the previous site's values catches up.
    onUndoIndexChanged(m_session->getUndoStack().getIndex());
    onUndoableChanged();
    onRedoableChanged();
    arch::Architecture* architecture = site->getArchitecture();
    architecture->addListener(this);
    const float thickness = architecture->getDefaultWallThickness();
    const float height = architecture->getDefaultWallHeight();
    broadcast([&](ApplicationListener* l) { l->onDefaultWallThicknessChanged(thickness); });
    broadcast([&](ApplicationListener* l) { l->onDefaultWallHeightChanged(height); });
}

std::string Application::fontFileForLanguage(const std::string& language)
{
    // Codes are compared whole: "zh-Hans" gets the CJK font, while a bare "zh" gets the general
    // one.
    if (language == "ja" || language == "zh-Hans" || language == "zh-Hant" || language == "ko")
        return "NotoSansCJKjp-Regular.otf";
    return "NotoSans-Regular.ttf";
}

std::string Application::getFontFileForLanguage() const { return fontFileForLanguage(getInterfaceLanguage()); }

namespace {
std::string systemLanguage()
{
    platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance();
    // English stands in when there is no platform to ask.
    return p ? p->getUserLanguage() : std::string("en");
}
} // namespace

std::string Application::getInterfaceLanguage() const
{
    // An empty stored language means "follow the system", as does a missing settings object, so
    // this also works early in the start-up.
    return m_managers->settings && !m_managers->settings->getLanguage().empty() ? m_managers->settings->getLanguage() : systemLanguage();
}

// The empty code is resolved for loading but stored as given. With a system language of "fr", ""
// loads the French texts and stores "", so a later change of the system language is still
// followed.
bool Application::setInterfaceLanguage(const std::string& code)
{
    if (!m_managers->settings || !m_managers->localizer || !m_managers->resources)
        return false;
    // The texts and the catalogue's names first: those who hear of the change ask for them at once.
    const std::string language = code.empty() ? systemLanguage() : code;
    m_managers->localizer->load(m_managers->resources->getResourcePath("Localization"), language);
    // The catalogue appears only on demand, so its absence is no failure.
    if (m_managers->catalogue)
        m_managers->catalogue->setLanguage(language);
    m_managers->settings->setLanguage(code);
    return true;
}

void Application::setAdBannerSize(int size)
{
    // Listeners are told of real changes only.
    if (size == m_adBannerSize)
        return;
    m_adBannerSize = size;
    broadcast([this](ApplicationListener* l) { l->onAdBannerSizeChanged(this); });
}

float Application::centimetersToPixels(float centimeters) const
{
    platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance();
    if (!p)
        return 0;
    // Centimetres to inches, then to dots, then to device pixels: 2.54 cm at 96 dpi with a pixel
    // ratio of 2 gives about 192.
    return centimeters * 0.39370078f * static_cast<float>(p->getDpi()) * static_cast<float>(p->devicePixelRatio());
}

void Application::notifyLastPickedMaterialChanged(const std::string& material)
{
    broadcast([&](ApplicationListener* l) { l->onLastPickedMaterialChanged(this, std::string(material)); });
}

void Application::notifyLastPickedOverlayColorChanged(const std::pair<float, float>& color)
{
    broadcast([&](ApplicationListener* l) { l->onLastPickedOverlayColorChanged(this, color); });
}

void Application::setCurrentOverlayColor(int red, int green, int blue)
{
    // Reads the whole overlay, changes the colour and writes it back, so the picker indexes keep
    // their values. The components stay on the 0 to 255 scale.
    PickedOverlay overlay = m_context->getLastPickedOverlay();
    overlay.colour[0] = static_cast<float>(red);
    overlay.colour[1] = static_cast<float>(green);
    overlay.colour[2] = static_cast<float>(blue);
    m_context->setLastPickedOverlay(overlay);
}

void Application::setCurrentOverlayColorIndexes(float colourIndex, float contrastIndex)
{
    // Counterpart of setCurrentOverlayColor: changes the two indexes and keeps the colour.
    PickedOverlay overlay = m_context->getLastPickedOverlay();
    overlay.colourIndex = colourIndex;
    overlay.contrastIndex = contrastIndex;
    m_context->setLastPickedOverlay(overlay);
}

void Application::showCotation(CotationEntity* entity, const math::Vector3<float>& worldPoint, bool flag,
                               float value, float secondValue)
{
    // Stays at (0, 0) when there is no entity or target, or when the point can't be projected; the
    // listeners are called all the same.
    math::Vector2<float> screen(0, 0);
    math::Vector2<float> ndc;
    engine3D::RenderTarget* target = m_context->getMainRenderTarget();
    if (entity && target && cameraTransformPoint(worldPoint, ndc)) {
        platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance();
        const float ratio = p ? static_cast<float>(p->devicePixelRatio()) : 1.0f;
        const float w = static_cast<float>(target->getWidth());
        const float h = static_cast<float>(target->getHeight());
        // Maps -1..1 to the target's size, flips y because screen rows run downwards, and divides
        // by the pixel ratio to leave device pixels. On an 800 by 600 target with ratio 2, the
        // centre (0, 0) becomes (200, 150), and ndc y = 1 becomes 0, the top edge.
        screen = {(ndc.x * 0.5f + 0.5f) * w / ratio, (1.0f - (ndc.y * 0.5f + 0.5f)) * h / ratio};
    }
    broadcast([&](ApplicationListener* l) { l->onShowCotation(entity, screen, flag, value, secondValue); });
}

void Application::hideCotation()
{
    broadcast([](ApplicationListener* l) { l->onHideCotation(); });
}

void Application::notifyFilePicked(const std::string& path)
{
    LOG_INFO("picked file: %s", path.c_str());
    broadcast([&](ApplicationListener* l) { l->onFilePicked(std::string(path)); });
}

void Application::onWebViewFinished(const std::string& url)
{
    // A finished page is passed on as the current URL; a committed one, in onWebViewCommitted, as
    // the next URL.
    broadcast([&](ApplicationListener* l) { l->onWebViewCurrentURLChanged(url); });
}

bool Application::isWebViewAvailable() const
{
    platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance();
    // Without a platform object the answer is no.
    return p && p->isWebViewAvailable();
}

void Application::onWebViewCommitted(const std::string& url)
{
    broadcast([&](ApplicationListener* l) { l->onWebViewNextURLChanged(url); });
}

void Application::setScreenRecording(bool recording)
{
    broadcast([&](ApplicationListener* l) { l->onScreenRecordingChanged(recording); });
}

void Application::setExportFor3DPrintProgress(float progress)
{
    // Stored before the broadcast, so a listener that calls the getter reads the value it was just
    // told. Equal values are sent again, unlike the banner size.
    m_exportProgress = progress;
    broadcast([&](ApplicationListener* l) { l->onExportFor3DPrintProgressChanged(progress); });
}

void Application::setExportFor3DPrintProgressVisible(bool visible)
{
    // Kept apart from the progress value: hiding the bar doesn't reset it.
    m_exportProgressVisible = visible;
    broadcast([&](ApplicationListener* l) { l->onExportFor3DPrintProgressVisibilityChanged(visible); });
}

} // namespace core
