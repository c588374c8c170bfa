/*
 * Runs the desktop program around the core and serves as the interface's "application" object.
 * Control goes from run, through the answer to the storage permission, to initialize, which takes
 * the library, creates the core and loads the main QML file; onSceneGraphInitialized2 later adds
 * the 3D view and the wrappers that need an initialized core. After that, data flows both ways:
 * QML properties and calls are passed to the core, and the core's listener calls come back as
 * signals. Much of this works through m_core, which is null before initialize and after the
 * teardown, so the getters that read it answer with a neutral value then. Window position, size
 * and state go through the settings, written as they change and read back at the next start.
 */
#include "GUI_QML/ApplicationWrapper.h"

#include <QDebug>
#include <QDir>
#include <QGuiApplication>
#include <QPrinterInfo>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <QStandardPaths>
#include <QTextCodec>
#include <QTime>
#include <QtQml>

#include <clocale>
#include <cmath>

#include "Core/Application/Application.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/Tools/ContextFields.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Entities/ThumbnailManager.h"
#include "Core/Interaction/GUIInteractionComponent.h"
#include "Core/Interaction/GUIManager.h"
#include "Core/Presentation/Settings.h"
#include "Core/Projects/ProjectManager.h"
#include "Core/Catalogue/DatabaseManager.h"
#include "GUI_QML/CameraManagerWrapper.h"
#include "GUI_QML/ContextualMenuInterfaceWrapper.h"
#include "GUI_QML/CrashReportWrapper.h"
#include "GUI_QML/PrintPreviewWrapper.h"
#include "Engine3D/GL/RenderDriver.h"
#include "GUI_QML/PrintableObjExporterWrapper.h"
#include "GUI_QML/CatalogueProperties.h"
#include "GUI_QML/EnumWrappers.h"
#include "GUI_QML/InputItem.h"
#include "GUI_QML/InstanceChannel.h"
#include "GUI_QML/LibraryFaces.h"
#include "GUI_QML/ProjectModel.h"
#include "GUI_QML/LocalizerWrapper.h"
#include "GUI_QML/MainWindow.h"
#include "GUI_QML/OnlineDatabaseWrapper.h"
#include "GUI_QML/QmlTypes.h"
#include "GUI_QML/QtText.h"
#include "Utilities/ServiceSettings.h"
#include "GUI_QML/RenderItem.h"
#include "GUI_QML/SessionProbe.h"
#include "GUI_QML/SettingsWrapper.h"
#include "GUI_QML/SharingWrapper.h"
#include "GUI_QML/SkinManagerWrapper.h"
#include "GUI_QML/SyncWrapper.h"
#include "GUI_QML/SmallTypes.h"
#include "GUI_QML/StartupSequence.h"
#include "GUI_QML/WebViewHost.h"
#include "GUI_QML/WebViewWrapper.h"
#include "Platform/Logger.h"
#include "Platform/PlatformSpecificationsQtPlatforms.h"
#include "Platform/ResourcesManager.h"
#include "Platform/VCardReader.h"

namespace qml {

namespace {

// The wrapper constructed last, for the static functions that have no object at hand. It is not
// owned here: the constructor sets it and the destructor of the same wrapper clears it.
ApplicationWrapper* g_wrapper = nullptr;

// Can be null before run has created the platform and after the destructor has deleted it, so
// callers test the result at each use.
platform::PlatformSpecifications* platformObject() { return platform::PlatformSpecifications::instance(); }

// Walks from the site manager to the current site to its architecture and gives null as soon as
// one is absent, for instance while no site is current. Ask for it anew at each use instead of
// keeping it, since the current site can change.
arch::Architecture* currentArchitecture()
{
    core::ArchitectureSiteManager* sites = core::ArchitectureSiteManager::instance();
    core::ArchitectureSite* site = sites ? sites->getCurrentArchitectureSite() : nullptr;
    return site ? site->getArchitecture() : nullptr;
}

core::DayTimeManager* dayTime() { return core::DayTimeManager::instance(); }

// Takes the pointer by reference, so the member itself becomes null and a later test or second
// delete does nothing. The member is cleared after the delete: while the object's own destructor
// runs, the member still points to it. A null pointer is accepted, which the teardown needs for
// objects that were never created.
template <typename T>
void deleteAndNull(T*& pointer)
{
    delete pointer;
    pointer = nullptr;
}

// Asks the resources manager first. Without one it joins the platform's resource folder and the
// relative path with a slash, and without a platform it starts from the working directory: "fonts"
// then gives "./fonts".
std::string resourcePath(const std::string& relative)
{
    if (platform::ResourcesManager* resources = platform::ResourcesManager::instance())
        return resources->getResourcePath(relative);
    platform::PlatformSpecifications* p = platformObject();
    return (p ? p->getResourcePath() : std::string(".")) + "/" + relative;
}

// Called before the step it names, so when a teardown stops halfway the last such line in the log
// tells which step was running. It needs the logger, hence the switch to qDebug once the core is
// deleted.
void teardownStep(const char* step) { LOG_INFO("Teardown: %s", step); }

} // namespace

// Works before any Qt application object exists: these setters are static and keep their values
// for the one that run creates. The name and organization also take part in the folders Qt derives
// for settings and standard locations, so changing them moves where Qt looks.
ApplicationWrapper::ApplicationWrapper(int argc, char** argv) : QObject(nullptr), m_argc(argc), m_argv(argv)
{
    g_wrapper = this;
    QCoreApplication::setApplicationName(QStringLiteral("Domovia"));
    QCoreApplication::setApplicationVersion(QString());
    QCoreApplication::setOrganizationName(QStringLiteral("Velmor Interactive"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("velmor-interactive.example"));
}

// Takes down what run and initialize built, in an order that matters: first whatever still uses
// the open project, then the interface objects, the core, the platform, and last the window and
// the Qt application. Start-up may have ended early, at a refused permission or a library held by
// another program, so each step accepts that its object was never created.
ApplicationWrapper::~ApplicationWrapper()
{
    // A later start now waits for the library, and takes it once this program is gone.
    if (m_instance)
        m_instance->close();
    // The sync sends the open project once more while the project is still open.
    m_sync.reset();
    m_sharing.reset();
    if (m_core) {
        teardownStep("close the current project");
        m_core->closeCurrentProject();
    }
    // These wrappers were built on the core or its managers, so they go while m_core is still
    // alive. The preview goes before the print order, because it was constructed with a pointer to
    // that order.
    teardownStep("delete the interface objects");
    m_sessionProbe.reset();
    deleteAndNull(m_startup);
    m_webView.reset();
    m_crashReport.reset();
    deleteAndNull(m_libraryFaces);
    deleteAndNull(m_settingsWrapper);
    deleteAndNull(m_localizerWrapper);
    deleteAndNull(m_skinManagerWrapper);
    deleteAndNull(m_contextualMenuWrapper);
    deleteAndNull(m_cameraManagerWrapper);
    deleteAndNull(m_printPreviewWrapper);
    deleteAndNull(m_textureImportWrapper);
    deleteAndNull(m_onlineDatabaseWrapper);
    deleteAndNull(m_printOrderWrapper);
    // Listeners leave while the managers still exist, before terminate. Each manager is looked up
    // again and tested, since this object joined them only in onSceneGraphInitialized2 and the
    // teardown can come before that stage.
    if (m_core) {
        teardownStep("leave the managers and terminate the core");
        if (core::DayTimeManager* d = dayTime())
            d->removeListener(this);
        if (core::CameraManager* camera = core::CameraManager::instance())
            camera->removeListener(this);
        if (core::Settings* s = settings())
            s->removeListener(this);
        if (core::ToolManager* tools = m_core->getToolManager())
            tools->removeListener(this);
        m_core->terminate();
        teardownStep("delete the core");
        deleteAndNull(m_core);
    }
    // Nothing writes the library any more.
    m_instance.reset();
    // The logger went with the core: the last steps reach the debug stream only.
    qDebug() << "Teardown: delete the platform";
    deleteAndNull(m_platform);
    // The web engine stops its threads only as the Qt application goes; left to the exit, they
    // go on drawing while the libraries' statics are torn down. The window and its scene go
    // first: nothing of theirs may answer the application's end.
    m_terminationSignals.reset();
    deleteAndNull(m_view);
    deleteAndNull(m_qtApplication);
    // Cleared last, so that static calls made during the teardown still find this object, with its
    // deleted members already null. The comparison keeps a wrapper constructed later registered.
    if (g_wrapper == this)
        g_wrapper = nullptr;
}

ApplicationWrapper* ApplicationWrapper::getInstance() { return g_wrapper; }

// Prefers the core owned by the wrapper and falls back to the core's own instance when there is no
// wrapper or it has no core yet. The result can still depend on that instance being null, so
// callers have to test it.
core::Application* ApplicationWrapper::coreApplication()
{
    if (g_wrapper && g_wrapper->m_core)
        return g_wrapper->m_core;
    return core::Application::instance();
}

// Has to run before the Qt application and the first window are created, because Qt reads these
// variables while it sets itself up. The basic render loop draws on the interface's thread, which
// the rendering slots of this class rely on: they touch the core and the interface objects without
// locking. Values the user set for the same variables are replaced. The screen factor of 0 keeps
// Qt from scaling by screen density on its own.
void ApplicationWrapper::prepareEnvironment()
{
    qputenv("QT_LOGGING_RULES", "qt.qpa.gl=true");
    qputenv("QSG_INFO", "1");
    qputenv("QML_FORCE_THREADED_RENDERER", "0");
    qputenv("QML_BAD_GUI_RENDER_LOOP", "1");
    qputenv("QSG_RENDER_LOOP", "basic");
    qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "0");
}

// Returns the process exit code. The steps build on each other: environment before the Qt
// application, Qt application before the platform, callback before the permission request that
// triggers it.
int ApplicationWrapper::run()
{
    m_crashReporter.checkCrashes();
    std::setlocale(LC_ALL, "C");
    prepareEnvironment();
    WebViewHost::prepareEngine();
    m_qtApplication = new DMVGuiApplication(m_argc, m_argv);
    m_terminationSignals = std::make_unique<TerminationSignals>();
    m_platform = new platform::PlatformSpecificationsQtPlatforms();
    // The callback captures nothing, so it finds its way back to the object through the static
    // permissionCallback and g_wrapper. It must be set before requestPermission, whose answer
    // starts the whole initialization.
    platform::PlatformSpecifications::setPermissionCallback([](platform::Permissions kind, bool granted) {
        permissionCallback(static_cast<int>(kind), granted);
    });
    m_platform->requestPermission(platform::ExternalStorageReadWrite);
    // The core exists here only if the storage permission was granted during the request above and
    // holdLibrary let the start go on. Otherwise the event loop is never entered and m_exitCode is
    // returned, for example 0 after the files were handed to a running program and 1 when they
    // were not taken.
    if (!m_core)
        return m_exitCode;
    m_qtApplication->openFilesOfArguments();
    return QApplication::exec();
}

void ApplicationWrapper::permissionCallback(int kind, bool granted)
{
    if (g_wrapper)
        g_wrapper->onPermissionAnswered(kind, granted);
}

// Kind 0 is the storage permission and kind 1 the camera. The camera's signal goes out only when
// the answer differs from the one known. The first storage answer, granted or refused, leads to
// startInitialization; later ones just update m_storagePermission, because m_startupRan keeps a
// second core and window from being created.
void ApplicationWrapper::onPermissionAnswered(int kind, bool granted)
{
    if (kind == 1) {
        const int state = granted ? 1 : 0;
        if (state != m_cameraPermission) {
            m_cameraPermission = state;
            emit cameraPermissionGrantedChanged();
        }
    } else if (kind == 0) {
        m_storagePermission = granted;
        if (!m_startupRan) {
            m_startupRan = true;
            startInitialization();
        }
    }
}

// A refusal creates no core, so run ends after the error has been shown.
void ApplicationWrapper::startInitialization()
{
    if (m_storagePermission) {
        initialize();
        return;
    }
    if (platform::PlatformSpecifications* p = platformObject())
        p->showFatalError("ERROR", "You have to accept the permission to allow the application to load his files.");
}

// First stage of the start: library, core, window and interface, but no 3D rendering yet. The
// result is true even when holdLibrary ends the start, so look at m_core to know whether the
// program goes on.
bool ApplicationWrapper::initialize()
{
    if (m_qtApplication)
        connect(m_qtApplication, &QGuiApplication::applicationStateChanged, this,
                &ApplicationWrapper::onApplicationDeviceStateChanged);
    if (platform::PlatformSpecifications* p = platformObject())
        p->init();
    // Comes before the core is created because the core's managers work on the library that this
    // call reserves. When it answers false nothing further is built, and m_exitCode already holds
    // the code for run.
    if (!holdLibrary())
        return true;
    m_core = new core::Application();
    m_core->addListener(this);
    m_core->createManagers();
    m_crashReport = std::make_unique<CrashReportWrapper>();
    m_sharing = std::make_unique<SharingWrapper>(*m_core, *m_crashReport);
    m_sync = std::make_unique<SyncWrapper>(*m_core);
    m_libraryFaces = new LibraryFaces(*m_core);

    qDebug() << "Working dir =" << QDir::currentPath();
    qDebug() << "Resource path =" << resourcePath("").c_str();
    qDebug() << "Qt Version =" << qVersion();
    if (platform::PlatformSpecifications* p = platformObject())
        LOG_INFO("Platform type : %s", p->getDeviceTypeName().c_str());

    // The view comes after the core and before the web view, which is given the core, the window
    // and the window's QML engine.
    m_view = new DMVDeclarativeView();
    if (m_platform)
        m_platform->setMainWindow(m_view);
    connect(m_view, &QQuickWindow::sceneGraphInitialized, this, &ApplicationWrapper::onViewSceneGraphInitialized);
    connect(m_view, &QWindow::windowStateChanged, this, &ApplicationWrapper::onWindowStateChanged);
    // From here on each move or resize of the window is written to the settings, including those
    // the program causes itself. That is why the stored place is read before the QML file is
    // loaded.
    connect(m_view, &QWindow::xChanged, this, &ApplicationWrapper::onXChanged);
    connect(m_view, &QWindow::yChanged, this, &ApplicationWrapper::onYChanged);
    connect(m_view, &QWindow::widthChanged, this, &ApplicationWrapper::onWidthChanged);
    connect(m_view, &QWindow::heightChanged, this, &ApplicationWrapper::onHeightChanged);

    m_webView = std::make_unique<WebViewWrapper>(*m_core, m_view, m_view->engine(),
                                                 fromUtf8(resourcePath("/qml/EmbeddedWebView.qml")));

    // Types, image provider and context properties must be in place before setMainQmlFile: the
    // file is evaluated while it loads, and names unknown at that moment leave imports failing or
    // bindings undefined. The engine takes ownership of the image provider, so nothing here
    // deletes it.
    registerQmlTypes();
    m_view->engine()->addImageProvider(QLatin1String(ProjectCardImages::kName), new ProjectCardImages());

    // A touch that no item accepts is not repeated as a mouse event, so items that handle only the
    // mouse do not react to it.
    QCoreApplication::setAttribute(Qt::AA_SynthesizeMouseForUnhandledTouchEvents, false);
    platform::disableMomentumScroll();
    m_translator = new Translator();
    QCoreApplication::installTranslator(m_translator);
    updateTitle();

    // Created here but published as "localizer" only in onSceneGraphInitialized2, so the files
    // loaded first cannot count on that name.
    m_localizerWrapper = new LocalizerWrapper();
    QQmlContext* context = m_view->rootContext();
    context->setContextProperty(QStringLiteral("application"), this);
    context->setContextProperty(QStringLiteral("sharing"), m_sharing.get());
    context->setContextProperty(QStringLiteral("sync"), m_sync.get());
    context->setContextProperty(QStringLiteral("crashReport"), m_crashReport.get());
    context->setContextProperty(QStringLiteral("webView"), m_webView.get());
    m_onlineDatabaseWrapper = new OnlineDatabaseWrapper(m_core);
    context->setContextProperty(QStringLiteral("onlineDatabase"), m_onlineDatabaseWrapper);
    m_skinManagerWrapper = new SkinManagerWrapper();
    context->setContextProperty(QStringLiteral("skinManager"), m_skinManagerWrapper);
    // Without a settings instance the "settings" name is not published at all, and
    // m_settingsWrapper stays null.
    if (core::Settings::instance()) {
        m_settingsWrapper = new SettingsWrapper();
        context->setContextProperty(QStringLiteral("settings"), m_settingsWrapper);
    }
    // Created now so that the interface can bind to "startup" and handed files have a place to go;
    // its begin waits for the end of onSceneGraphInitialized2.
    m_startup = new StartupSequence(*this, *m_view);
    m_sessionProbe = SessionProbe::startFromEnvironment(*m_view);
    context->setContextProperty(QStringLiteral("startup"), m_startup);

    // Loading sizes the window to the interface's root, which the geometry slots would
    // store over the place the user left it: restore from what was stored before.
    const WindowPlace stored = storedWindowPlace();
    m_view->setMainQmlFile(fromUtf8(resourcePath("/qml/MainLoader.qml")));
    // QML errors are logged and the start goes on, so a broken interface file shows up in the log
    // and not in the returned value.
    if (m_view->status() == QQuickView::Error)
        for (const QQmlError& error : m_view->errors())
            LOG_ERROR("QML: %s", toUtf8(error.toString()).c_str());
    restoreWindow(stored);
    m_skinManagerWrapper->setRootObject(m_view->rootObject());
    m_skinManagerWrapper->connectSkinProperties();
    return true;
}

// Qt can set up the scene graph again during the life of the window, for instance after its
// graphics resources were released. The unique connection keeps frameSwapped from then running
// twice for each frame.
void ApplicationWrapper::onViewSceneGraphInitialized()
{
    connect(m_view, &QQuickWindow::frameSwapped, this, &ApplicationWrapper::frameSwapped, Qt::UniqueConnection);
}

// Arms onBeforeRendering for the next frame. That slot disconnects itself, so it runs once per
// arming, and the unique connection prevents a double one. At count 0 another frame is requested,
// since a window with nothing changing would draw no second frame and the start would stall. The
// count is raised after this test, which must see the value before the first frame is counted.
void ApplicationWrapper::frameSwapped()
{
    connect(m_view, &QQuickWindow::beforeRendering, this, &ApplicationWrapper::onBeforeRendering,
            static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::UniqueConnection));
    if (m_core->getFrameSwappedCount() == 0)
        m_view->update();
    m_core->incrementFrameSwappedCount();
    emit frameSwappedCountChanged();
}

// Second link of the start, run directly inside the rendering signal. It returns at once when the
// 3D view exists, so the repeated arming costs little afterwards.
void ApplicationWrapper::onBeforeRendering()
{
    disconnect(m_view, &QQuickWindow::beforeRendering, this, &ApplicationWrapper::onBeforeRendering);
    if (m_renderWindow)
        return;
    // The flag is static, so the online catalogue gets onFirstFrame once per process. With the
    // online database on, the first pass starts that update and leaves the core unnotified; a
    // later pass, still without a render window, finds the flag set and notifies the core. With it
    // off, or without the wrapper, the first pass notifies at once.
    static bool onlineUpdateStarted = false;
    OnlineDatabaseWrapper* online = m_onlineDatabaseWrapper;
    if (!m_core->isOnlineDatabaseEnabled() || !online || onlineUpdateStarted) {
        m_core->notifySceneGraphInitialized();
        return;
    }
    onlineUpdateStarted = true;
    online->onFirstFrame();
}

// Second stage of the start, for everything that needs a drawn window and an initialized core.
// m_renderWindow serves as the mark that it has run, so a repeated notification changes nothing.
void ApplicationWrapper::onSceneGraphInitialized2()
{
    if (m_renderWindow || !m_core)
        return;
    LOG_INFO("ApplicationWrapper::onSceneGraphInitialized2");
    // The order is fixed: the engine first, then the render window with its samples and size, then
    // its registration as main target, and only then initialize, which runs with a target already
    // set. Listeners are added after that, so this object gets none of the managers' notices from
    // initialize itself.
    m_core->initializeRenderEngine();
    m_renderWindow = new RenderWindow_QML();
    // The 3D view goes through the effects off screen: it takes the window's samples there.
    m_renderWindow->setSamples(m_view->requestedFormat().samples());
    m_renderWindow->setSize(m_view->width(), m_view->height());
    m_core->setMainRenderTarget(m_renderWindow);
    m_core->initialize();
    if (core::ToolManager* tools = m_core->getToolManager())
        tools->addListener(this);
    if (core::DayTimeManager* d = dayTime())
        d->addListener(this);
    if (core::CameraManager* camera = core::CameraManager::instance())
        camera->addListener(this);
    if (core::Settings* s = settings())
        s->addListener(this);

    QQmlContext* context = m_view->rootContext();
    context->setContextProperty(QStringLiteral("mViewerWidget"), m_view);
    // A platform object reports the density of its screen; without one the interface gets 96.
    context->setContextProperty(QStringLiteral("dpi"),
                                platformObject() ? platformObject()->getDpi() : 96.0);
    context->setContextProperty(QStringLiteral("localizer"), m_localizerWrapper);
    m_libraryFaces->publish(context);
    // The contextual menu, the texture importer and the print order with its four lists are
    // published here once they exist.
    m_contextualMenuWrapper = new ContextualMenuInterfaceWrapper();
    context->setContextProperty(QStringLiteral("contextualMenuInterface"), m_contextualMenuWrapper);
    if (core::CameraManager::instance()) {
        m_cameraManagerWrapper = new CameraManagerWrapper();
        context->setContextProperty(QStringLiteral("cameraManager"), m_cameraManagerWrapper);
    }
    // The one order screen the preview tells, whose notices and scale the preview's panel
    // shows; the panel holds the order's lists, the delivery countries are its client's.
    auto* order = new PrintableObjExporterWrapper(m_core);
    m_printOrderWrapper = order;
    auto* printPreview = new PrintPreviewWrapper(m_core, order);
    m_printPreviewWrapper = printPreview;
    order->setPreviewScreen(printPreview);
    context->setContextProperty(QStringLiteral("printPreview"), printPreview);
    context->setContextProperty(QStringLiteral("roomSetsModel"), printPreview->roomSetsModel());
    context->setContextProperty(QStringLiteral("roomsListModel"), printPreview->roomsListModel());
    context->setContextProperty(QStringLiteral("excludedObjectsModel"), printPreview->excludedObjectsModel());
    context->setContextProperty(QStringLiteral("printableObjExporter"), order);
    context->setContextProperty(QStringLiteral("countriesModel"), order->countriesModel());
    context->setContextProperty(QStringLiteral("application"), this);
    // Set before the signal, so that a slot reading the property during initializedChanged already
    // sees true. The start-up sequence begins last, when the names it may use in the interface are
    // all published.
    m_initialized = true;
    emit initializedChanged(true);
    m_startup->begin();
}

// Lets the core advance first, so the wire length and the storeys are read from the state of this
// step and not of the previous one.
void ApplicationWrapper::update(float dt)
{
    if (!m_core)
        return;
    m_core->update(dt);
    m_wiresLength.update();
    refreshStoreys();
}

// Finds changes by comparing the core's storeys with the copies kept here, so signals go out only
// for real differences. With altitudes {0, 2.5} and storey 0 active, adding one at 5 and
// activating it emits storeysChanged and then activeStoreyChanged(2). The list goes first so that
// the row exists when its index is announced; during the first signal m_activeStorey still holds
// the old index.
void ApplicationWrapper::refreshStoreys()
{
    if (!m_core)
        return;
    std::vector<float> altitudes = m_core->getStoreyAltitudes();
    const int active = m_core->getActiveStoreyIndex();
    if (altitudes != m_storeyAltitudes) {
        m_storeyAltitudes.swap(altitudes);
        emit storeysChanged();
    }
    if (active != m_activeStorey) {
        m_activeStorey = active;
        emit activeStoreyChanged(active);
    }
}

QVariantList ApplicationWrapper::storeys() const
{
    QVariantList list;
    for (float altitude : m_storeyAltitudes)
        list << QVariant(static_cast<double>(altitude));
    return list;
}

// An index the core refuses changes nothing and emits nothing. On success the refresh is made at
// once, so the interface need not wait for the next update.
void ApplicationWrapper::setActiveStorey(int index)
{
    if (m_core && m_core->activateStorey(index))
        refreshStoreys();
}

// Gives the index from the core, or -1 without one. The signals go out before the return, so the
// caller's list already contains the new storey when it uses the index.
int ApplicationWrapper::addStorey()
{
    const int index = m_core ? m_core->addStorey() : -1;
    refreshStoreys();
    return index;
}

bool ApplicationWrapper::removeStorey(int index)
{
    const bool removed = m_core && m_core->removeStorey(index);
    refreshStoreys();
    return removed;
}

float ApplicationWrapper::wiresLengthBinding()
{
    arch::Architecture* architecture = currentArchitecture();
    return architecture ? architecture->getWiresLength() : 0.0f;
}

// Listeners are not owned: each must call removeListener before it is destroyed. A null is
// ignored. One that is added twice is called twice, and removeListener takes out a single entry
// per call.
void ApplicationWrapper::addListener(ApplicationWrapperListener* listener)
{
    if (listener)
        m_listeners.push_back(listener);
}

void ApplicationWrapper::removeListener(ApplicationWrapperListener* listener)
{
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it != m_listeners.end())
        m_listeners.erase(it);
}

// Decides whether this process may work on the library; true means go on. With no platform, or
// when the channel is unavailable, the start continues without a channel. As the first program, it
// keeps m_instance to receive files from later ones. When another program holds the library, the
// result is false and m_exitCode is 0 if that program took the files, 1 if it did not.
bool ApplicationWrapper::holdLibrary()
{
    platform::PlatformSpecifications* p = platformObject();
    if (!p)
        return true;
    // Before anything reads or writes the library: the lock, the log's crash lock, the scan.
    m_instance = std::make_unique<InstanceChannel>(fromUtf8(p->getBackupPath()));
    // The files named on the command line go along with the attempt, so a program already running
    // can open them in place of this one.
    switch (m_instance->start(DMVGuiApplication::filesOfArguments())) {
    case InstanceChannel::EStart::First:
        connect(m_instance.get(), &InstanceChannel::filesHandedOver, this, &ApplicationWrapper::onFilesHandedOver);
        return true;
    case InstanceChannel::EStart::Unavailable:
        m_instance.reset();
        return true;
    case InstanceChannel::EStart::HandedOver:
        qDebug() << "Handed over to the program already running on this library";
        m_instance.reset();
        m_exitCode = 0;
        return false;
    case InstanceChannel::EStart::NotTaken:
        break;
    }
    qDebug() << "Another program holds this library and did not take the files: ending";
    m_instance.reset();
    m_exitCode = 1;
    return false;
}

// The files are passed on in the order received. openProjectFile overwrites m_startupProjectPath
// each time, so after files a and b it holds b, while the start-up sequence has been told of both.
void ApplicationWrapper::onFilesHandedOver(const QStringList& files)
{
    raiseWindow();
    for (const QString& file : files)
        openProjectFile(toUtf8(file));
}

void ApplicationWrapper::raiseWindow()
{
    if (!m_view)
        return;
    if (m_view->windowStates() & Qt::WindowMinimized)
        m_view->setWindowStates(m_view->windowStates() & ~Qt::WindowMinimized);
    // Raising changes the stacking of the windows, while the keyboard focus has to be asked for
    // separately with requestActivate.
    m_view->show();
    m_view->raise();
    m_view->requestActivate();
}

void ApplicationWrapper::openProjectFile(const std::string& path)
{
    // Imported once the start-up has reached it; until then also the project to open at start.
    m_startupProjectPath = path;
    if (m_startup)
        m_startup->openHandedFile(fromUtf8(path));
}

// Returns what the core's import gives, or -1 without a core. The pending path is cleared before
// the import, so the same file is not offered again by getStartupProjectPath. The comparison
// leaves another file that is still waiting untouched.
int ApplicationWrapper::importHandedProject(const QString& path)
{
    const std::string file = toUtf8(path);
    if (file == m_startupProjectPath)
        m_startupProjectPath.clear();
    return m_core ? m_core->importProject(file) : -1;
}

core::Settings* ApplicationWrapper::settings() const { return core::Settings::instance(); }

// ---------------------------------------------------------------------------------------------
// Listener overrides

void ApplicationWrapper::onApplicationTerminating()
{
    // Counterpart of addListener in initialize. The destructor takes this object off the managers
    // but not off the core, so this is the place where that link ends.
    if (m_core)
        m_core->removeListener(this);
}

void ApplicationWrapper::onUpdateRequested(core::Application*)
{
    // Loops over a copy, so a listener may add or remove listeners during its call without
    // invalidating the loop. One removed meanwhile is still called in this round, so it must not
    // be deleted until the loop is over. onRedrawRequested works the same way.
    const std::vector<ApplicationWrapperListener*> listeners = m_listeners;
    for (ApplicationWrapperListener* l : listeners)
        l->onUpdateRequested();
}

void ApplicationWrapper::onRedrawRequested(core::Application*)
{
    const std::vector<ApplicationWrapperListener*> listeners = m_listeners;
    for (ApplicationWrapperListener* l : listeners)
        l->onRedrawRequested();
}

void ApplicationWrapper::onEditionModeChanged(core::EEditionModeState mode)
{
    // The core's state -1 is reported as 0, exactly as editionMode does, so the signal and the
    // property agree.
    emit editionModeChanged(static_cast<int>(mode) == -1 ? 0 : static_cast<int>(mode));
}

// The notice carries no value, so the state is asked from the core when the signal is emitted.
void ApplicationWrapper::onUndoableChanged() { emit isUndoableChanged(m_core && m_core->canUndo()); }
void ApplicationWrapper::onRedoableChanged() { emit isRedoableChanged(m_core && m_core->canRedo()); }
void ApplicationWrapper::onAboutToQuitChanged(core::Application*, bool aboutToQuit)
{
    emit isAboutToQuitChanged(aboutToQuit);
}
void ApplicationWrapper::onHasCommandGroupChanged(core::Application*, bool hasGroup)
{
    emit hasCommandGroupChanged(hasGroup);
}

void ApplicationWrapper::onFullscreenChanged(core::Application*, bool fullscreen)
{
    if (fullscreen)
        enterFullscreen();
    else
        leaveFullscreen();
}

void ApplicationWrapper::onDeviceOrInputTypeChanged()
{
    updateTitle();
    emit deviceTypeChanged();
    emit inputTypeChanged();
}

void ApplicationWrapper::onCompassCameraOrientationChanged(core::Application*, float degrees)
{
    emit compassCameraOrientationChanged(degrees);
}

void ApplicationWrapper::onLastPickedMaterialChanged(core::Application*, const std::string& material)
{
    emit lastPickedMaterialChanged(fromUtf8(material));
}

void ApplicationWrapper::onLastPickedOverlayColorChanged(core::Application*, const std::pair<float, float>& color)
{
    emit lastPickedOverlayColorChanged(QVector2D(color.first, color.second));
}

void ApplicationWrapper::onExportFor3DPrintProgressChanged(float progress) { emit exportFor3DPrintProgressChanged(progress); }

void ApplicationWrapper::onExportFor3DPrintProgressVisibilityChanged(bool visible)
{
    emit exportFor3DPrintProgressVisibilityChanged(visible);
}

// Sends the millisecond part of the current time, 0 to 999, as hideMenus does. The number itself
// carries no meaning for the menus; what counts is the notice.
void ApplicationWrapper::onHideMenus() { emit hideMenusChanged(QTime::currentTime().msec()); }

// Repeated notices with the same state are dropped, so the interface sees one signal per start or
// stop.
void ApplicationWrapper::onScreenRecordingChanged(bool recording)
{
    if (recording == m_screenRecording)
        return;
    m_screenRecording = recording;
    emit screenRecordingChanged(recording);
}

// ---------------------------------------------------------------------------------------------
// Properties

bool ApplicationWrapper::isUndoable() const { return m_core && m_core->canUndo(); }
bool ApplicationWrapper::isRedoable() const { return m_core && m_core->canRedo(); }
bool ApplicationWrapper::hasCommandGroup() const { return m_core && m_core->hasCommandGroup(); }
bool ApplicationWrapper::isAboutToQuit() const { return m_core && m_core->isAboutToQuit(); }

void ApplicationWrapper::setIsAboutToQuit(bool value)
{
    if (m_core)
        m_core->setAboutToQuit(value);
}

int ApplicationWrapper::frameSwappedCount() const
{
    return m_core ? static_cast<int>(m_core->getFrameSwappedCount()) : 0;
}

// A field name unknown to ContextFields gives 0 for both limits. clampTo then turns any ordinary
// number into 0, so a misspelt name shows up as a zero value and not as an error.
float ApplicationWrapper::limit(const char* field, bool maximum)
{
    const core::ContextField* descriptor = core::ContextFields::find(field);
    return descriptor ? (maximum ? descriptor->maximum : descriptor->minimum) : 0.0f;
}

// With limits of 0.1 and 2, the value 5 gives 2 and 0 gives 0.1. Comparisons with a NaN are false,
// so it comes out of both calls unchanged; callers have to stop it beforehand.
float ApplicationWrapper::clampTo(const char* field, float value)
{
    return std::min(std::max(value, limit(field, false)), limit(field, true));
}

float ApplicationWrapper::defaultWallThickness() const
{
    // The core must have finished initialize, not merely exist, before the architecture is used;
    // until then the thickness reads as 0 and the setter does nothing. The wall height follows the
    // same rule.
    arch::Architecture* architecture = m_core && m_core->isInitialized() ? currentArchitecture() : nullptr;
    return architecture ? architecture->getDefaultWallThickness() : 0.0f;
}

void ApplicationWrapper::setDefaultWallThickness(float value)
{
    arch::Architecture* architecture = m_core && m_core->isInitialized() ? currentArchitecture() : nullptr;
    // A NaN passes any clamp: it would become every new wall's thickness.
    if (!architecture || std::isnan(value))
        return;
    const float clamped = clampTo("wallThickness", value);
    architecture->setDefaultWallThickness(clamped);
    // The signal carries the clamped value, so a field in which the user typed too large a number
    // is corrected to what was really stored.
    emit onDefaultWallThicknessChanged(clamped);
}

float ApplicationWrapper::defaultWallHeight() const
{
    arch::Architecture* architecture = m_core && m_core->isInitialized() ? currentArchitecture() : nullptr;
    return architecture ? architecture->getDefaultWallHeight() : 0.0f;
}

void ApplicationWrapper::setDefaultWallHeight(float value)
{
    arch::Architecture* architecture = m_core && m_core->isInitialized() ? currentArchitecture() : nullptr;
    if (!architecture || std::isnan(value))
        return;
    const float clamped = clampTo("wallHeight", value);
    architecture->setDefaultWallHeight(clamped);
    emit onDefaultWallHeightChanged(clamped);
}

float ApplicationWrapper::pixelsPerUnit() const
{
    const core::SceneManager* scene = core::SceneManager::instance();
    return scene ? scene->getPlanPixelsPerUnit() : 0.0f;
}

// The names go through storedTexts and not fromUtf8, so that a name that is not valid UTF-8 still
// reaches the interface. The other two histories do the same.
QStringList ApplicationWrapper::materialHistory() const
{
    const core::SceneManager* scene = core::SceneManager::instance();
    return scene ? storedTexts(scene->getHistories().materials) : QStringList();
}

QStringList ApplicationWrapper::objectHistory() const
{
    const core::SceneManager* scene = core::SceneManager::instance();
    return scene ? storedTexts(scene->getHistories().objects) : QStringList();
}

QStringList ApplicationWrapper::joineryHistory() const
{
    const core::SceneManager* scene = core::SceneManager::instance();
    return scene ? storedTexts(scene->getHistories().joineries) : QStringList();
}

float ApplicationWrapper::compassPlanOrientation() const { return dayTime() ? dayTime()->getPlanOrientation() : 0.0f; }

bool ApplicationWrapper::isTimeSimulationRunning() const { return dayTime() && dayTime()->isTimeSimulationRunning(); }

void ApplicationWrapper::setIsTimeSimulationRunning(bool run)
{
    if (dayTime())
        dayTime()->setTimeSimulationRunning(run);
}

int ApplicationWrapper::timeSimulationSpeed() const { return dayTime() ? dayTime()->getTimeSimulationSpeed() : 0; }

void ApplicationWrapper::setTimeSimulationSpeed(int step)
{
    if (dayTime())
        dayTime()->setTimeSimulationSpeed(step);
}

float ApplicationWrapper::dayTimeFactor() const { return dayTime() ? dayTime()->getDayTimeFactor() : 0.0f; }

void ApplicationWrapper::setDayTimeFactor(float factor)
{
    if (dayTime())
        dayTime()->setDayTimeFactor(factor);
}

float ApplicationWrapper::yearTimeFactor() const { return dayTime() ? dayTime()->getYearTimeFactor() : 0.0f; }

void ApplicationWrapper::setYearTimeFactor(float factor)
{
    if (dayTime())
        dayTime()->setYearTimeFactor(factor);
}

int ApplicationWrapper::editionMode() const
{
    const int mode = m_core ? static_cast<int>(m_core->getEditionModeState()) : 0;
    return mode == -1 ? 0 : mode;
}

int ApplicationWrapper::selectedTool() const { return m_core ? m_core->getSelectedTool() : -1; }

void ApplicationWrapper::setSelectedTool(int tool)
{
    if (m_core)
        m_core->setSelectedTool(tool);
}

int ApplicationWrapper::selectedBrowser() const { return m_core ? m_core->getSelectedBrowser() : -1; }

void ApplicationWrapper::setSelectedBrowser(int browser)
{
    if (m_core)
        m_core->setSelectedBrowser(browser);
}

bool ApplicationWrapper::isInVisitorMode() const { return m_core && m_core->isInVisitorMode(); }

void ApplicationWrapper::setIsInVisitorMode(bool visitor)
{
    // Asking for the mode that is already on does not reach the core, which keeps a two-way
    // binding in the interface from triggering the switch again.
    if (m_core && visitor != m_core->isInVisitorMode())
        m_core->setVisitorMode(visitor);
}

QString ApplicationWrapper::lastPickedMaterial() const
{
    // The picked material counts only while the pipette tool is selected; with another tool the
    // text is empty even if the core still remembers a pick. lastPickedOverlayColor follows the
    // same rule with (-1, -1) for no pick.
    if (!m_core || m_core->getSelectedTool() != ToolStateEnumWrapper::ToolStatePipetteTool3D)
        return QString();
    return fromUtf8(m_core->getLastPickedMaterial());
}

QPoint ApplicationWrapper::lastPickedOverlayColor() const
{
    if (!m_core || m_core->getSelectedTool() != ToolStateEnumWrapper::ToolStatePipetteTool3D)
        return QPoint(-1, -1);
    const std::pair<float, float> color = m_core->getLastPickedOverlayColor();
    // The cast cuts off decimals: 2.9 becomes 2. The matching signal sends the pair uncut, as
    // floats.
    return QPoint(static_cast<int>(color.first), static_cast<int>(color.second));
}

// The colour is kept and announced even without a core, but the core is not told later: it learns
// only of colours set while it exists. Components are passed as whole numbers from 0 to 255.
void ApplicationWrapper::setOverlayColor(const QColor& color)
{
    m_overlayColor = color;
    if (m_core)
        m_core->setCurrentOverlayColor(color.red(), color.green(), color.blue());
    emit overlayColorChanged();
}

QStringList ApplicationWrapper::chipsToHide() const
{
    return m_core ? storedTexts(m_core->getChipsToHide()) : QStringList();
}

void ApplicationWrapper::setCompassPlanOrientation(float angle)
{
    if (dayTime())
        dayTime()->setPlanOrientation(angle);
}

float ApplicationWrapper::compassCameraOrientation() const
{
    return m_core ? m_core->getCompassCameraOrientation() : 0.0f;
}

int ApplicationWrapper::deviceType() const
{
    return platformObject() ? static_cast<int>(platformObject()->getDeviceType()) : 0;
}

int ApplicationWrapper::inputType() const
{
    return platformObject() ? static_cast<int>(platformObject()->getInputType()) : 0;
}

QString ApplicationWrapper::versionName() const
{
    return platformObject() ? fromUtf8(platformObject()->getVersion()) : QString();
}

QString ApplicationWrapper::versionCode() const
{
    return platformObject() ? fromUtf8(platformObject()->getBuildNumber()) : QString();
}

bool ApplicationWrapper::warnBadIntelDriver() const { return engine3D::RenderDriver::badIntelDriver(); }

int ApplicationWrapper::adBannerSize() const { return m_core ? m_core->getAdBannerSize() : 0; }

// The key joins version and build, such as "4.2:118", so a new build of the same version shows the
// news again. setShowWhatsNew must form the key in the same way, or the news would never count as
// seen.
bool ApplicationWrapper::showWhatsNew() const
{
    return m_core && m_core->shouldShowWhatsNew(toUtf8(versionName() + ":" + versionCode()));
}

void ApplicationWrapper::setShowWhatsNew(bool show)
{
    // Only a change from shown to hidden is acted on; true is ignored. When showWhatsNew has
    // answered true the core exists, which is why m_core is used below without a test.
    if (show || !showWhatsNew())
        return;
    m_core->setWhatsNewSeen(toUtf8(versionName() + ":" + versionCode()));
    emit showWhatsNewChanged();
}

float ApplicationWrapper::exportFor3DPrintProgress() const { return m_core ? m_core->getExportFor3DPrintProgress() : 0; }

bool ApplicationWrapper::exportFor3DPrintProgressVisibility() const
{
    return m_core && m_core->isExportFor3DPrintProgressVisible();
}

int ApplicationWrapper::hideMenus() const { return QTime::currentTime().msec(); }

QStringList ApplicationWrapper::screenshotFiles()
{
    QStringList list;
    const QString path = screenshotsFolder();
    if (path.isEmpty())
        return list;
    for (const QFileInfo& info : QDir(path).entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase))
        list << info.absoluteFilePath();
    return list;
}

// Returned with a slash at its end, because callers append the file name directly. Empty without a
// platform, and callers that read or delete must test for that.
QString ApplicationWrapper::screenshotsFolder()
{
    if (!platformObject())
        return QString();
    return QUrl(QFileInfo(fromUtf8(platformObject()->getTempPath())).absoluteFilePath()).path() + "/DMVAScreenshots/";
}

QString ApplicationWrapper::screenshotFileName(int number)
{
    return QStringLiteral("Screenshot_%1.jpg").arg(number, 2, 10, QLatin1Char('0'));
}

int ApplicationWrapper::screenshotNumberOf(const QString& fileName)
{
    QString rest = fileName;
    rest.remove(QStringLiteral("Screenshot_")).remove(QStringLiteral(".jpg"));
    // Read as a decimal number, so the leading zero does no harm: "Screenshot_07.jpg" gives 7.
    return rest.toInt();
}

// The list of taken numbers is ascending, since each new number lies above the last and removals
// keep the order; its last element is therefore the largest. With {0, 2} taken and
// Screenshot_03.jpg already on disk, the search starts at 3 and gives 4. The gap at 1 is not
// filled again.
int ApplicationWrapper::nextScreenshotNumber(const std::vector<int>& taken, const QString& folder)
{
    int number = taken.empty() ? 0 : taken.back() + 1;
    // A picture an earlier run left is the user's: never written over.
    while (QFileInfo::exists(folder + screenshotFileName(number)))
        ++number;
    return number;
}

namespace {
bool hasCurrentProject(const core::Application* core)
{
    const core::ProjectManager* projects = core ? core->getProjectManager() : nullptr;
    return projects && projects->getCurrentProject();
}
} // namespace

void ApplicationWrapper::takePicture(bool overview)
{
    core::ThumbnailManager* thumbnails = m_core ? m_core->getThumbnailManager() : nullptr;
    // The limit counts the numbers taken in this run. Pictures left in the folder by earlier runs
    // are not in the list and do not use it up.
    if (!hasCurrentProject(m_core) || m_screenshotNumbers.size() >= static_cast<std::size_t>(maxScreenshots()))
        return;
    const QString folder = screenshotsFolder();
    const int number = nextScreenshotNumber(m_screenshotNumbers, folder);
    // Recorded before the capture, so the next call moves on to a higher number whether or not
    // this file has been written by then.
    m_screenshotNumbers.push_back(number);
    // Creates missing parent folders too and accepts a folder that already exists, as after
    // removeScreenshots or on first use.
    QDir().mkpath(folder);
    const std::string path = toUtf8(folder + screenshotFileName(number));
    LOG_INFO("Saving screenshot %s", path.c_str());
    if (thumbnails) {
        if (overview)
            thumbnails->captureProjectThumbnail(path, true);
        else
            thumbnails->captureView(path);
    }
    emit screenshotsChanged();
}

void ApplicationWrapper::takeScreenshot() { takePicture(false); }

void ApplicationWrapper::takeThumbnailAsScreenshot() { takePicture(true); }

// The folder goes with everything in it, including pictures from earlier runs. With the list
// cleared, numbering starts again at 0.
void ApplicationWrapper::removeScreenshots()
{
    const QString folder = screenshotsFolder();
    // The test for an empty path must stay: a QDir made from an empty path stands for the working
    // directory, which the next line would then delete.
    if (!folder.isEmpty() && QFileInfo::exists(folder))
        QDir(folder).removeRecursively();
    m_screenshotNumbers.clear();
    emit screenshotsChanged();
}

void ApplicationWrapper::removeScreenshot(const QString& path)
{
    const QFileInfo file(path);
    if (!file.isFile())
        return;
    // Only pictures of the screenshots folder are the interface's to delete.
    const QString folder = screenshotsFolder();
    // Both sides are canonical, with links and ".." resolved, so a path cannot leave the folder by
    // a detour. The comparison is with the file's own parent folder: a file in a subfolder is
    // refused, and so is a link whose target lies elsewhere.
    if (folder.isEmpty() || file.canonicalPath() != QFileInfo(folder).canonicalFilePath()) {
        LOG_ERROR("Not a screenshot, not removed: %s", toUtf8(path).c_str());
        return;
    }
    const int number = screenshotNumberOf(file.fileName());
    // std::remove only moves the kept numbers to the front, in their order, and the erase then
    // shortens the list. A picture from an earlier run is not in the list but its file is still
    // deleted below.
    const auto taken = std::remove(m_screenshotNumbers.begin(), m_screenshotNumbers.end(), number);
    if (taken != m_screenshotNumbers.end()) {
        m_screenshotNumbers.erase(taken, m_screenshotNumbers.end());
        LOG_INFO("Remove screenshot with id: %s/%d", std::to_string(number).c_str(), number);
    }
    QFile::remove(file.absoluteFilePath());
    emit screenshotsChanged();
}

// ---------------------------------------------------------------------------------------------
// Invokables

void ApplicationWrapper::undo()
{
    if (m_core)
        m_core->undo();
}

void ApplicationWrapper::redo()
{
    if (m_core)
        m_core->redo();
}

void ApplicationWrapper::switchEditionMode()
{
    if (m_core)
        m_core->switchEditionMode();
}

void ApplicationWrapper::activateEditionModePrint3D()
{
    if (m_core)
        m_core->activateEditionModePrint3D();
}

bool ApplicationWrapper::isGraphicalQualityAvailable(int level)
{
    return m_core && m_core->isGraphicalQualityAvailable(level);
}

bool ApplicationWrapper::isCELShadingAvailable(int level) { return m_core && m_core->isCELShadingAvailable(level); }

namespace {

// Drags over the view are held by the GUI manager's interaction component, once it exists.
core::GUIInteractionComponent* interactionOf(const core::Application* core)
{
    core::GUIManager* gui = core ? core->getGUIManager() : nullptr;
    return gui ? gui->getInteractionComponent() : nullptr;
}

} // namespace

void ApplicationWrapper::abortDrag()
{
    if (core::GUIInteractionComponent* interaction = interactionOf(m_core))
        interaction->abortDrag();
}

bool ApplicationWrapper::isDraggingMaterial()
{
    const core::GUIInteractionComponent* interaction = interactionOf(m_core);
    return interaction && interaction->isDraggingMaterial();
}

bool ApplicationWrapper::isDraggingObject()
{
    const core::GUIInteractionComponent* interaction = interactionOf(m_core);
    return interaction && interaction->isDraggingObject();
}
bool ApplicationWrapper::canMoveObjectsInFPSView() { return m_core && m_core->canMoveObjectsInFirstPersonView(); }

void ApplicationWrapper::requestRepaint()
{
    if (m_core)
        m_core->requestRedraw();
}

void ApplicationWrapper::saveCurrentProjectThumbnail()
{
    if (m_core)
        m_core->saveThumbnail();
}

QQuickItem* ApplicationWrapper::getActiveFocusItem() { return m_view ? m_view->activeFocusItem() : nullptr; }

QList<QObject*> ApplicationWrapper::getFavoritesMaterials()
{
    QList<QObject*> list;
    if (!m_core)
        return list;
    const core::DatabaseManager* catalogue = core::DatabaseManager::getInstance();
    for (const core::FavoriteMaterial& favourite : m_core->getFavoriteMaterials()) {
        const core::DatabaseManager::MaterialInformation* known =
            catalogue ? catalogue->findMaterial(favourite.name) : nullptr;
        // Starts from the catalogue's record, or from a blank one when the material is no longer
        // known there, so each favourite still appears. The favourite's own name, colours and file
        // then replace those of the record, since the same material can be kept as a favourite in
        // several colours.
        core::DatabaseManager::MaterialInformation record = known ? *known : core::DatabaseManager::MaterialInformation();
        record.id = favourite.name;
        record.overlayColor[0] = favourite.overlayColor.x;
        record.overlayColor[1] = favourite.overlayColor.y;
        record.overlayColor[2] = favourite.overlayColor.z;
        record.overlayColorIndexes[0] = favourite.overlayColorIndexes.x;
        record.overlayColorIndexes[1] = favourite.overlayColorIndexes.y;
        record.imported = favourite.imported;
        record.filePath = favourite.filePath;
        auto* view = new MaterialProperties(record);
        // An imported material shows the name of its file, decoded by storedText because the path
        // may hold bytes that are not UTF-8.
        if (favourite.imported)
            view->setFileName(storedText(favourite.filePath));
        list << view;
    }
    return handedToQml(list);
}

void ApplicationWrapper::addFavoriteMaterial(const QString& id, const QColor& color, const QPoint& indexes)
{
    if (!m_core)
        return;
    m_core->addFavoriteMaterial(toUtf8(id),
                                math::Vector3<float>(static_cast<float>(color.redF()), static_cast<float>(color.greenF()),
                                                     static_cast<float>(color.blueF())),
                                math::Vector2<float>(static_cast<float>(indexes.x()), static_cast<float>(indexes.y())));
    emit favoritesMaterialsChanged();
}

void ApplicationWrapper::removeFavoriteMaterial(const QString& id, const QColor& color)
{
    if (!m_core)
        return;
    m_core->removeFavoriteMaterial(toUtf8(id), math::Vector3<float>(static_cast<float>(color.redF()),
                                                                    static_cast<float>(color.greenF()),
                                                                    static_cast<float>(color.blueF())));
    emit favoritesMaterialsChanged();
}

bool ApplicationWrapper::isFavoriteMaterial(const QString& id, const QColor& color)
{
    if (!m_core)
        return false;
    const math::Vector3<float> c(static_cast<float>(color.redF() * 255), static_cast<float>(color.greenF() * 255),
                                 static_cast<float>(color.blueF() * 255));
    return m_core->findFavoriteMaterial(toUtf8(id), c) != -1;
}

void ApplicationWrapper::setOverlayColorIndexes(const QVector2D& indexes)
{
    if (m_core)
        m_core->setCurrentOverlayColorIndexes(indexes.x(), indexes.y());
}

void ApplicationWrapper::displayChip(const QString& chipName, bool display)
{
    if (!m_core)
        return;
    m_core->setChipHidden(toUtf8(chipName), display);
    emit chipsToHideChanged();
}

// Gives the index of the project to open, or a negative number when none is to be opened by index.
// Without settings the answer is -1.
int ApplicationWrapper::getProjectIndexToLoadAtStart()
{
    // A project that crashed the last run is not reopened by itself.
    if (Logger* logger = Logger::instance(); logger && logger->crashed())
        return -1;
    core::Settings* s = settings();
    if (!s)
        return -1;
    const int index = s->getProjectIndexToLoadAtStart();
    const core::ProjectManager* projects = m_core ? m_core->getProjectManager() : nullptr;
    const int projectCount = projects ? projects->getProjectsCount() : 0;
    // Values below -1 are passed to the caller as stored, without a check against the project
    // list. The others must lie inside it: with 3 projects, 2 stays 2, while 3, perhaps left from
    // a longer list, becomes -1. A stored -1 stays -1 through the last line.
    if (index < 0 && index != -1)
        return index;
    return projectCount > index ? index : -1;
}

QString ApplicationWrapper::getStartupProjectPath() { return fromUtf8(m_startupProjectPath); }

void ApplicationWrapper::importAndOpenStartupProject()
{
    if (m_startupProjectPath.empty())
        return;
    // The start-up imports it under the cover and tells a refusal; without it, as it is.
    if (m_startup)
        m_startup->openHandedFile(fromUtf8(m_startupProjectPath));
    else
        importHandedProject(fromUtf8(m_startupProjectPath));
}

void ApplicationWrapper::importV2Projects()
{
    if (platformObject())
        platformObject()->importV2Projects();
}

void ApplicationWrapper::loadDatabase()
{
    if (m_core)
        m_core->reloadObjectDatabase();
}

bool ApplicationWrapper::isFirstApplicationLaunch() { return m_core && !m_core->isSettingsLoaded(); }

bool ApplicationWrapper::applicationWasJustUpdated() { return m_core && m_core->wasJustUpdated(); }

void ApplicationWrapper::killApp()
{
    if (m_core)
        m_core->killApp();
    else
        QCoreApplication::quit();
}

QString ApplicationWrapper::platformName() { return platformObject() ? fromUtf8(platformObject()->getOS()) : QString(); }

QString ApplicationWrapper::deviceName()
{
    return platformObject() ? fromUtf8(platformObject()->computerName()) : QString();
}

QString ApplicationWrapper::getResource(const QString& path)
{
    const QString text = QFileInfo(fromUtf8(resourcePath(toUtf8(path)))).absoluteFilePath();
    return QUrl(text).path();
}

QString ApplicationWrapper::getTempPath()
{
    if (!platformObject())
        return QString();
    return QUrl(QFileInfo(fromUtf8(platformObject()->getTempPath())).absoluteFilePath()).path();
}

namespace {
// Qt lists the folder the user can write to first, when it can determine one, so the first entry
// is taken. With no entry the URL is empty.
QUrl firstLocation(QStandardPaths::StandardLocation location)
{
    const QStringList list = QStandardPaths::standardLocations(location);
    return list.isEmpty() ? QUrl() : QUrl::fromLocalFile(list.first());
}
} // namespace

QUrl ApplicationWrapper::picturesLocation() { return firstLocation(QStandardPaths::PicturesLocation); }

QUrl ApplicationWrapper::tempLocation()
{
    return platformObject() ? QUrl::fromLocalFile(fromUtf8(platformObject()->getTempPath())) : QUrl();
}

QUrl ApplicationWrapper::userDocumentsLocation() { return firstLocation(QStandardPaths::DocumentsLocation); }

bool ApplicationWrapper::printerAvailable() { return !QPrinterInfo::availablePrinters().isEmpty(); }

// Takes the numbers that onPermissionAnswered distinguishes, 0 for storage and 1 for the camera.
// There is nothing to return here: the answer arrives through permissionCallback, and a changed
// camera answer shows as cameraPermissionGrantedChanged.
void ApplicationWrapper::checkRuntimePermission(int permission)
{
    if (platformObject())
        platformObject()->requestPermission(static_cast<platform::Permissions>(permission));
}

QString ApplicationWrapper::getGalleryForgotPwdUrl() { return utilities::ServiceSettings::load().galleryForgotPasswordUrl; }

QString ApplicationWrapper::getGalleryRegisterUrl() { return utilities::ServiceSettings::load().galleryRegisterUrl; }

void ApplicationWrapper::playVideo(const QString&, bool)
{
    if (platformObject())
        platformObject()->playVideo();
}

bool ApplicationWrapper::isDeviceContactsAvailable()
{
    return platformObject() && platformObject()->isDeviceContactsAvailable();
}

void ApplicationWrapper::accessDeviceContacts()
{
    if (platformObject())
        platformObject()->accessDeviceContacts();
}

// An empty result means success; otherwise it is the error text, which the platform has also shown
// when there is one. The core is told only of a contact that was read completely.
QString ApplicationWrapper::pickContactFile(const QString& fileOrUrl)
{
    const QUrl url(fileOrUrl);
    const QString path = url.isLocalFile() ? url.toLocalFile() : fileOrUrl;
    std::map<std::string, std::string> contact;
    std::string error;
    if (!platform::VCardReader::readFile(toUtf8(path), contact, error)) {
        if (platformObject())
            platformObject()->showMessage("Contact", error);
        return fromUtf8(error);
    }
    if (m_core)
        m_core->notifyContactPicked(contact);
    return QString();
}

bool ApplicationWrapper::isVideoRecordingAvailable()
{
    return platformObject() && platformObject()->isVideoRecordingAvailable();
}

void ApplicationWrapper::startScreenRecording()
{
    if (platformObject())
        platformObject()->startScreenRecording();
}

void ApplicationWrapper::stopScreenRecording()
{
    if (platformObject())
        platformObject()->stopScreenRecording();
}

void ApplicationWrapper::displayAdBanner(bool show)
{
    if (platformObject())
        platformObject()->displayAdBanner(show);
}

void ApplicationWrapper::setAdBannerId(const QString& bannerId)
{
    if (platformObject())
        platformObject()->setAdBannerId(toUtf8(bannerId));
}

void ApplicationWrapper::displayAdInterstitial(const QString& interstitialId)
{
    if (platformObject())
        platformObject()->displayAdInterstitial(toUtf8(interstitialId));
}

// Reads the list as name, value, name, value. Halving the size as an integer drops a last name
// without a value: "room", "kitchen", "size" gives only room = kitchen. When a name occurs twice,
// its later value wins.
std::map<std::string, std::string> ApplicationWrapper::parameterMap(const QList<QString>& parameters)
{
    std::map<std::string, std::string> map;
    for (int pair = 0; pair < parameters.size() / 2; ++pair)
        map[toUtf8(parameters.at(2 * pair))] = toUtf8(parameters.at(2 * pair + 1));
    return map;
}

void ApplicationWrapper::analyticsLogEvent(const QString& eventId, bool timed)
{
    if (platformObject())
        platformObject()->analyticsLogEvent(toUtf8(eventId), std::map<std::string, std::string>(), timed);
}

void ApplicationWrapper::analyticsEndTimedEvent(const QString& eventId)
{
    if (platformObject())
        platformObject()->analyticsEndTimedEvent(toUtf8(eventId), std::map<std::string, std::string>());
}

void ApplicationWrapper::analyticsLogEvent(const QString& eventId, const QList<QString>& parameters, bool timed)
{
    if (platformObject())
        platformObject()->analyticsLogEvent(toUtf8(eventId), parameterMap(parameters), timed);
}

void ApplicationWrapper::analyticsEndTimedEvent(const QString& eventId, const QList<QString>& parameters)
{
    if (platformObject())
        platformObject()->analyticsEndTimedEvent(toUtf8(eventId), parameterMap(parameters));
}

// Decodes as UTF-8 and, when that fails, as Latin-1, where each byte becomes one character and
// nothing is lost.
QString ApplicationWrapper::storedText(const std::string& bytes)
{
    const int size = static_cast<int>(bytes.size());
    // Keep a leading byte-order mark: the text goes back to the core byte for byte.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QString text = QTextCodec::codecForMib(106)->toUnicode(bytes.data(), size, &state);
    // Both counters are needed. An impossible byte counts as invalid, but a text that ends inside
    // a character leaves only remaining bytes: the single byte 0xE9 opens a three-byte character,
    // so it is caught by the second test and read as Latin-1.
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return text;
    return QString::fromLatin1(bytes.data(), size);
}

QStringList ApplicationWrapper::storedTexts(const std::vector<std::string>& texts)
{
    QStringList list;
    for (const std::string& text : texts)
        list << storedText(text);
    return list;
}

// ---------------------------------------------------------------------------------------------
// Window geometry, fullscreen and application state

QSize ApplicationWrapper::minimumWindowSize(int deviceType)
{
    return deviceType == 1 ? QSize(426, 240) : QSize(640, 480);
}

// Copies the place out of the settings, so later changes by the geometry slots do not affect it.
// Without settings, known stays false and restoreWindow just shows the window.
ApplicationWrapper::WindowPlace ApplicationWrapper::storedWindowPlace() const
{
    WindowPlace place;
    if (core::Settings* s = settings()) {
        place.known = true;
        place.geometry = QRect(s->getWindowX(), s->getWindowY(), s->getWindowWidth(), s->getWindowHeight());
        place.maximized = s->isWindowMaximized();
        place.fullscreen = s->isWindowFullscreen();
    }
    return place;
}

// Expects a place taken before the QML file was loaded. place.known also tells that settings
// exist, which is why the pointer is used below without a test.
void ApplicationWrapper::restoreWindow(const WindowPlace& place)
{
    m_view->setMinimumSize(minimumWindowSize(deviceType()));
    if (!place.known) {
        m_view->showExpanded();
        return;
    }
    core::Settings* s = settings();
    // Written back explicitly because loading may have stored other values through the slots. A
    // coordinate of 0 is not applied to the window, so no change signal would correct it.
    s->setWindowX(place.geometry.x());
    s->setWindowY(place.geometry.y());
    if (place.geometry.x() != 0)
        m_view->setX(place.geometry.x());
    if (place.geometry.y() != 0)
        m_view->setY(place.geometry.y());
    // From now on the root item follows the window's size. While loading it was the other way
    // round, and left so, the stored width and height would not reach the interface.
    m_view->setResizeMode(QQuickView::SizeRootObjectToView);
    m_view->setWidth(place.geometry.width());
    m_view->setHeight(place.geometry.height());
    // Comes after position and size, because enterFullscreen remembers the current geometry as the
    // one to return to. When both states are stored, fullscreen wins over maximized.
    if (place.fullscreen)
        enterFullscreen();
    else if (place.maximized)
        m_view->showMaximized();
    else
        m_view->showExpanded();
}

// Fullscreen here is a frameless window laid over the whole screen, not the window system's own
// state. Geometry, flags and state are saved first for leaveFullscreen, so call it from the
// windowed state: a second call in a row would save the frameless window in their place.
void ApplicationWrapper::enterFullscreen()
{
    if (!m_view)
        return;
    QScreen* screen = m_view->screen();
    m_fullscreenGeometry = m_view->geometry();
    m_fullscreenFlags = static_cast<int>(m_view->flags());
    m_fullscreenState = static_cast<int>(m_view->windowState());
    m_view->setFlags(Qt::FramelessWindowHint);
    core::Settings* s = settings();
    // A window not yet on a screen goes to the screen that contains the stored position, or to the
    // primary one when that position lies on none, as after a monitor was unplugged. Without any
    // screen it is shown with the geometry it has.
    if (!screen) {
        const QPoint stored = s ? QPoint(s->getWindowX(), s->getWindowY()) : QPoint();
        screen = QGuiApplication::screenAt(stored);
        if (!screen)
            screen = QGuiApplication::primaryScreen();
    }
    if (screen)
        m_view->setGeometry(screen->geometry());
    m_view->show();
    if (s)
        s->setWindowFullscreen(true);
}

// Puts back the three values saved by enterFullscreen. A null geometry means nothing was saved,
// and the window then keeps its present one.
void ApplicationWrapper::leaveFullscreen()
{
    if (!m_view)
        return;
    m_view->setFlags(static_cast<Qt::WindowFlags>(m_fullscreenFlags));
    if (!m_fullscreenGeometry.isNull())
        m_view->setGeometry(m_fullscreenGeometry);
    m_view->setWindowState(static_cast<Qt::WindowState>(m_fullscreenState));
    // Not show(): on the desktop it shows normal, dropping a maximized state just restored.
    m_view->setVisible(true);
    if (core::Settings* s = settings())
        s->setWindowFullscreen(false);
}

void ApplicationWrapper::onWindowStateChanged(Qt::WindowState state)
{
    if (core::Settings* s = settings())
        s->setWindowMaximized((state & Qt::WindowMaximized) != 0);
}

// This slot and the three below store each value as it arrives, with no separate saving at the
// end, so the last position and size are known even if the program does not finish in the normal
// way.
void ApplicationWrapper::onXChanged(int x)
{
    if (core::Settings* s = settings())
        s->setWindowX(x);
}

void ApplicationWrapper::onYChanged(int y)
{
    if (core::Settings* s = settings())
        s->setWindowY(y);
}

void ApplicationWrapper::onWidthChanged(int width)
{
    if (core::Settings* s = settings())
        s->setWindowWidth(width);
}

void ApplicationWrapper::onHeightChanged(int height)
{
    if (core::Settings* s = settings())
        s->setWindowHeight(height);
}

// Translated by name and not by cast, since Qt's values are bit flags: active is 4 in Qt but 3 for
// the core. A state not listed gives -1, which the caller ignores.
int ApplicationWrapper::deviceStateOf(int qtState)
{
    switch (qtState) {
    case Qt::ApplicationSuspended: return 0;
    case Qt::ApplicationHidden: return 1;
    case Qt::ApplicationInactive: return 2;
    case Qt::ApplicationActive: return 3;
    default: return -1;
    }
}

void ApplicationWrapper::onApplicationDeviceStateChanged(Qt::ApplicationState state)
{
    const int device = deviceStateOf(static_cast<int>(state));
    // The connection is made at the top of initialize, before the core is created, so a change of
    // state can arrive while m_core is null.
    if (device >= 0 && m_core)
        m_core->setApplicationDeviceState(device);
}

void ApplicationWrapper::updateTitle()
{
    if (m_view)
        m_view->setTitle(QStringLiteral("Domovia"));
}

} // namespace qml
