/*
 * Joins the QML interface to the editor core. QML reads and writes the properties and calls the
 * invokables; the core reports back through five listener interfaces, whose overrides turn many of
 * its callbacks straight into Qt signals. Start-up has a fixed order: initialize works without a
 * GL context, onSceneGraphInitialized2 needs one that is current. A project file that arrives
 * before the editor runs has to wait, while the screenshots, the storeys and the window's place
 * have their own small state here. QObject has to stay the first base class, because moc requires
 * it.
 */
#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVector2D>

#include <memory>
#include <string>
#include <vector>

#include "Core/Presentation/ApplicationListener.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Presentation/DayTimeManager.h"
#include "Core/Presentation/Settings.h"
#include "Core/Tools/ToolManager.h"
#include "GUI_QML/ApplicationWrapperListener.h"
#include "GUI_QML/CrashReporter.h"
#include "GUI_QML/TerminationSignals.h"
#include "Utilities/Property.h"

class DMVGuiApplication;
class QQuickItem;

namespace core {
class Application;
}
namespace platform {
class PlatformSpecificationsQtPlatforms;
}

namespace qml {

// Members and accessors below handle these types through pointers, so declarations are enough and
// a change in one of their headers does not rebuild everything that includes this one.
// CrashReporter is included instead because it is held by value.
class CrashReportWrapper;
class DMVDeclarativeView;
class InstanceChannel;
class LibraryFaces;
class LocalizerWrapper;
class OnlineDatabaseWrapper;
class RenderWindow_QML;
class SessionProbe;
class SettingsWrapper;
class SharingWrapper;
class SyncWrapper;
class SkinManagerWrapper;
class StartupSequence;
class Translator;
class WebViewWrapper;

// The object behind the QML interface ("application"): starts Qt and the editor core, binds
// the engine at the second frame, follows the window and tears everything down in order.
class ApplicationWrapper : public QObject,
                           public core::ApplicationListener,
                           public core::DayTimeManagerListener,
                           public core::CameraManagerListener,
                           public core::SettingsListener,
                           public core::ToolManagerListener {
    Q_OBJECT
    Q_PROPERTY(bool isUndoable READ isUndoable NOTIFY isUndoableChanged)
    Q_PROPERTY(bool isRedoable READ isRedoable NOTIFY isRedoableChanged)
    Q_PROPERTY(bool hasCommandGroup READ hasCommandGroup NOTIFY hasCommandGroupChanged)
    Q_PROPERTY(bool initialized READ initialized NOTIFY initializedChanged)
    Q_PROPERTY(bool isAboutToQuit READ isAboutToQuit WRITE setIsAboutToQuit NOTIFY isAboutToQuitChanged)
    Q_PROPERTY(int frameSwappedCount READ frameSwappedCount NOTIFY frameSwappedCountChanged)
    Q_PROPERTY(float defaultWallThickness READ defaultWallThickness WRITE setDefaultWallThickness NOTIFY
                   onDefaultWallThicknessChanged)
    Q_PROPERTY(float wallMinThickness READ wallMinThickness NOTIFY wallMinThicknessChanged)
    Q_PROPERTY(float wallMaxThickness READ wallMaxThickness NOTIFY wallMaxThicknessChanged)
    Q_PROPERTY(float defaultWallHeight READ defaultWallHeight WRITE setDefaultWallHeight NOTIFY
                   onDefaultWallHeightChanged)
    Q_PROPERTY(float wallMinHeight READ wallMinHeight NOTIFY wallMinHeightChanged)
    Q_PROPERTY(float wallMaxHeight READ wallMaxHeight NOTIFY wallMaxHeightChanged)
    Q_PROPERTY(float objectMinAltitude READ objectMinAltitude NOTIFY objectMinAltitudeChanged)
    Q_PROPERTY(float objectMaxAltitude READ objectMaxAltitude NOTIFY objectMaxAltitudeChanged)
    Q_PROPERTY(float wiresLength READ wiresLength NOTIFY wiresLengthChanged)
    Q_PROPERTY(float pixelsPerUnit READ pixelsPerUnit NOTIFY pixelsPerUnitChanged)
    Q_PROPERTY(int editionMode READ editionMode NOTIFY editionModeChanged)
    Q_PROPERTY(int selectedTool READ selectedTool WRITE setSelectedTool NOTIFY selectedToolChanged)
    Q_PROPERTY(int selectedBrowser READ selectedBrowser WRITE setSelectedBrowser NOTIFY selectedBrowserChanged)
    Q_PROPERTY(bool isInVisitorMode READ isInVisitorMode WRITE setIsInVisitorMode NOTIFY isInVisitorModeChanged)
    Q_PROPERTY(QString lastPickedMaterial READ lastPickedMaterial NOTIFY lastPickedMaterialChanged)
    Q_PROPERTY(QPoint lastPickedOverlayColor READ lastPickedOverlayColor NOTIFY lastPickedOverlayColorChanged)
    Q_PROPERTY(QColor overlayColor READ overlayColor WRITE setOverlayColor NOTIFY overlayColorChanged)
    Q_PROPERTY(QStringList materialHistory READ materialHistory NOTIFY materialHistoryChanged)
    Q_PROPERTY(QStringList objectHistory READ objectHistory NOTIFY objectHistoryChanged)
    Q_PROPERTY(QStringList joineryHistory READ joineryHistory NOTIFY joineryHistoryChanged)
    Q_PROPERTY(bool favoritesMaterials READ favoritesMaterials NOTIFY favoritesMaterialsChanged)
    Q_PROPERTY(QStringList chipsToHide READ chipsToHide NOTIFY chipsToHideChanged)
    Q_PROPERTY(float compassPlanOrientation READ compassPlanOrientation WRITE setCompassPlanOrientation NOTIFY
                   compassPlanOrientationChanged)
    Q_PROPERTY(float compassCameraOrientation READ compassCameraOrientation NOTIFY compassCameraOrientationChanged)
    Q_PROPERTY(bool isTimeSimulationRunning READ isTimeSimulationRunning WRITE setIsTimeSimulationRunning NOTIFY
                   isTimeSimulationRunningChanged)
    Q_PROPERTY(int timeSimulationSpeed READ timeSimulationSpeed WRITE setTimeSimulationSpeed NOTIFY
                   timeSimulationSpeedChanged)
    Q_PROPERTY(float dayTimeFactor READ dayTimeFactor WRITE setDayTimeFactor NOTIFY dayTimeFactorChanged)
    Q_PROPERTY(float yearTimeFactor READ yearTimeFactor WRITE setYearTimeFactor NOTIFY yearTimeFactorChanged)
    Q_PROPERTY(int deviceType READ deviceType NOTIFY deviceTypeChanged)
    Q_PROPERTY(int inputType READ inputType NOTIFY inputTypeChanged)
    Q_PROPERTY(QString versionName READ versionName NOTIFY versionNameChanged)
    Q_PROPERTY(QString versionCode READ versionCode NOTIFY versionCodeChanged)
    Q_PROPERTY(QString versionMode READ versionMode NOTIFY versionModeChanged)
    Q_PROPERTY(int adBannerSize READ adBannerSize NOTIFY adBannerSizeChanged)
    Q_PROPERTY(int cameraPermissionGranted READ cameraPermissionGranted NOTIFY cameraPermissionGrantedChanged)
    Q_PROPERTY(bool warnBadIntelDriver READ warnBadIntelDriver WRITE setWarnBadIntelDriver NOTIFY
                   warnBadIntelDriverChanged)
    Q_PROPERTY(bool showWhatsNew READ showWhatsNew WRITE setShowWhatsNew NOTIFY showWhatsNewChanged)
    Q_PROPERTY(float exportFor3DPrintProgress READ exportFor3DPrintProgress NOTIFY exportFor3DPrintProgressChanged)
    Q_PROPERTY(bool exportFor3DPrintProgressVisibility READ exportFor3DPrintProgressVisibility NOTIFY
                   exportFor3DPrintProgressVisibilityChanged)
    Q_PROPERTY(int hideMenus READ hideMenus NOTIFY hideMenusChanged)
    Q_PROPERTY(int maxScreenshots READ maxScreenshots NOTIFY maxScreenshotsChanged)
    Q_PROPERTY(QStringList screenshots READ screenshots NOTIFY screenshotsChanged)
    Q_PROPERTY(bool isScreenRecording READ isScreenRecording NOTIFY screenRecordingChanged)
    // The current house's storey altitudes in metres, bottom up, and the index of the one edited.
    Q_PROPERTY(QVariantList storeys READ storeys NOTIFY storeysChanged)
    Q_PROPERTY(int activeStorey READ activeStorey WRITE setActiveStorey NOTIFY activeStoreyChanged)
public:

    // Both arguments are kept in members, since Qt's application classes take argc by reference
    // and go on using argc and argv for as long as they live.
    ApplicationWrapper(int argc, char** argv);
    // Has to be defined where SessionProbe, InstanceChannel and the wrapper classes are complete
    // types: the unique_ptr members delete them there, which the forward declarations above do not
    // allow.
    ~ApplicationWrapper() override;
    // Static access for code that has no pointer to the wrapper, such as a plain callback. It
    // returns a pointer, so a caller must consider the time before the object exists and after it
    // is gone.
    static ApplicationWrapper* getInstance();
    // The editor core the interface's objects work with: the running program's, else (objects
    // made on their own, as tests make them) the process's application; null before either.
    static core::Application* coreApplication();

    // The environment Qt must start with.
    static void prepareEnvironment();
    // When start-up ends before the editor is built, the result is m_exitCode, which is 1 unless
    // something has changed it.
    int run();
    // Static, so it can be passed as an ordinary function pointer, which carries no object. It
    // takes the same two arguments as onPermissionAnswered, the form that works on an instance.
    static void permissionCallback(int kind, bool granted);
    void onPermissionAnswered(int kind, bool granted);
    // First start-up step, without a GL context.
    bool initialize();
    // Second start-up step, at the second frame with the GL context current.
    void onSceneGraphInitialized2();
    void update(float dt);
    // The list holds plain pointers and does not own the listeners, so a listener has to be taken
    // out with removeListener before it is destroyed.
    void addListener(ApplicationWrapperListener* listener);
    // Erasing from the vector invalidates iterators from that point on, which matters to a loop
    // over the listeners if one of them removes itself while it is being called.
    void removeListener(ApplicationWrapperListener* listener);
    void enterFullscreen();
    void leaveFullscreen();

    // A project file handed over by the system or a later start: imported when the editor
    // runs, else kept.
    void openProjectFile(const std::string& path);
    // Imports a handed archive and opens its project: its list position, or -1 when refused
    // (the library tells why).
    int importHandedProject(const QString& path);

    // Null until the view has been made; the caller gets a look at the pointer, not ownership. The
    // same holds for libraryFaces() and core().
    DMVDeclarativeView* view() const { return m_view; }
    LibraryFaces* libraryFaces() const { return m_libraryFaces; }
    // The method has the same name as the namespace. Types such as core::Settings still resolve
    // inside the class because the lookup of a name before :: ignores functions.
    core::Application* core() const { return m_core; }
    // Null before initialize().
    CrashReportWrapper* crashReport() const { return m_crashReport.get(); }
    // The unique_ptr keeps ownership, so the caller must not delete the result. It is null as long
    // as m_sharing is empty.
    SharingWrapper* sharing() const { return m_sharing.get(); }

    // Property reads and writes.
    bool isUndoable() const;
    // This class has no field for the undo and redo states, so they are not cached here. QML
    // learns of changes by way of the core's callbacks onUndoableChanged and onRedoableChanged.
    bool isRedoable() const;
    bool hasCommandGroup() const;
    bool initialized() const { return m_initialized; }
    bool isAboutToQuit() const;
    void setIsAboutToQuit(bool value);
    // No field here holds the count. The signal frameSwappedCountChanged carries no number either,
    // so a listener has to read it through this getter.
    int frameSwappedCount() const;
    float defaultWallThickness() const;
    void setDefaultWallThickness(float value);
    // The limits of the context panel's fields of those keys.
    float wallMinThickness() const { return limit("wallThickness", false); }
    // Calls limit each time with the key and true for the upper end; the matching minimum passes
    // false. Nothing is stored, so the two ends come from the same source and cannot drift apart
    // here.
    float wallMaxThickness() const { return limit("wallThickness", true); }
    float defaultWallHeight() const;
    void setDefaultWallHeight(float value);
    float wallMinHeight() const { return limit("wallHeight", false); }
    float wallMaxHeight() const { return limit("wallHeight", true); }
    float objectMinAltitude() const { return limit("objectAltitude", false); }
    float objectMaxAltitude() const { return limit("objectAltitude", true); }
    // The field is chosen by a text key, "wallThickness", "wallHeight" or "objectAltitude" in the
    // getters above. A misspelt key compiles without complaint, so a new getter has to match the
    // key exactly.
    static float limit(const char* field, bool maximum);
    // Takes the same kind of key as limit. Being static, it can be used without a wrapper object.
    static float clampTo(const char* field, float value);
    // Reads the value held by m_wiresLength and does not call wiresLengthBinding itself.
    float wiresLength() const { return m_wiresLength.getStoredValue(); }
    // Depends on both the plan's zoom and the unit setting. That is why onOrthoZoomChanged and
    // onInMetersChanged ignore the value they are given, compute this one again and emit it.
    float pixelsPerUnit() const;
    int editionMode() const;
    int selectedTool() const;
    // The tool manager's changes reach the interface's bindings.
    void onToolStateChanged(int state) override { emit selectedToolChanged(state); }
    // Emitting from the manager's callback, not relying on the setter alone, lets a change made
    // inside the core reach the QML bindings too.
    void onBrowserStateChanged(int state) override { emit selectedBrowserChanged(state); }
    void setSelectedTool(int tool);
    int selectedBrowser() const;
    void setSelectedBrowser(int browser);
    bool isInVisitorMode() const;
    void setIsInVisitorMode(bool visitor);
    QString lastPickedMaterial() const;
    QPoint lastPickedOverlayColor() const;
    QColor overlayColor() const { return m_overlayColor; }
    void setOverlayColor(const QColor& color);
    QStringList materialHistory() const;
    QStringList objectHistory() const;
    QStringList joineryHistory() const;
    // A constant, so bindings on this property keep their value even when
    // favoritesMaterialsChanged is emitted. The signal serves to tell QML to fetch the list again
    // with getFavoritesMaterials.
    bool favoritesMaterials() const { return true; }
    QStringList chipsToHide() const;
    float compassPlanOrientation() const;
    void setCompassPlanOrientation(float angle);
    float compassCameraOrientation() const;
    bool isTimeSimulationRunning() const;
    void setIsTimeSimulationRunning(bool run);
    int timeSimulationSpeed() const;
    void setTimeSimulationSpeed(int step);
    float dayTimeFactor() const;
    void setDayTimeFactor(float factor);
    float yearTimeFactor() const;
    void setYearTimeFactor(float factor);
    int deviceType() const;
    int inputType() const;
    QString versionName() const;
    QString versionCode() const;
    QString versionMode() const { return QString(); }
    int adBannerSize() const;
    // An int and not a bool because the field starts at -1, a value apart from both 0 and 1. QML
    // must compare it with a number: -1 counts as true in a plain condition.
    int cameraPermissionGranted() const { return m_cameraPermission; }
    // The driver's own verdict, taken when it was started.
    bool warnBadIntelDriver() const;
    // Accepts the write that the property declares and drops it: the getter's answer stays as it
    // was and no signal follows.
    void setWarnBadIntelDriver(bool) {}
    bool showWhatsNew() const;
    void setShowWhatsNew(bool show);
    float exportFor3DPrintProgress() const;
    bool exportFor3DPrintProgressVisibility() const;
    int hideMenus() const;
    // A fixed 20, so maxScreenshotsChanged has no new value to announce.
    int maxScreenshots() const { return 20; }
    // Lists the folder on each read and does not use m_screenshotNumbers, so pictures from earlier
    // runs appear too. A binding reads it again after screenshotsChanged, not when a file appears
    // on disk.
    QStringList screenshots() const { return screenshotFiles(); }
    // The pictures of the screenshots folder, by name.
    static QStringList screenshotFiles();
    bool isScreenRecording() const { return m_screenRecording; }
    // A QVariantList because QML reads that as an array, while the altitudes are held as a
    // std::vector of floats.
    QVariantList storeys() const;
    // Can be -1, the value the field starts with, so QML has to check it before using it as an
    // index into storeys.
    int activeStorey() const { return m_activeStorey; }
    void setActiveStorey(int index);

    // Invokables.
    Q_INVOKABLE void undo();
    // The new storey's index (it becomes the active one), or -1.
    Q_INVOKABLE int addStorey();
    // False for the last storey.
    Q_INVOKABLE bool removeStorey(int index);
    Q_INVOKABLE void redo();
    Q_INVOKABLE void switchEditionMode();
    Q_INVOKABLE void activateEditionModePrint3D();
    Q_INVOKABLE bool isGraphicalQualityAvailable(int level);
    Q_INVOKABLE bool isCELShadingAvailable(int level);
    Q_INVOKABLE void abortDrag();
    Q_INVOKABLE bool isDraggingMaterial();
    Q_INVOKABLE bool isDraggingObject();
    Q_INVOKABLE bool canMoveObjectsInFPSView();
    Q_INVOKABLE void requestRepaint();
    Q_INVOKABLE void saveCurrentProjectThumbnail();
    Q_INVOKABLE void takeScreenshot();
    Q_INVOKABLE void takeThumbnailAsScreenshot();
    Q_INVOKABLE void removeScreenshots();
    Q_INVOKABLE void removeScreenshot(const QString& path);
    // QML takes ownership of a parentless QObject that an invokable returns, unless its ownership
    // has been set explicitly. An object returned here therefore needs a parent or C++ ownership,
    // or the garbage collector may delete it.
    Q_INVOKABLE QQuickItem* getActiveFocusItem();
    Q_INVOKABLE QList<QObject*> getFavoritesMaterials();
    Q_INVOKABLE void addFavoriteMaterial(const QString& id, const QColor& color, const QPoint& indexes);
    Q_INVOKABLE void removeFavoriteMaterial(const QString& id, const QColor& color);
    // Asks by id and colour, the same pair removeFavoriteMaterial takes. The indexes given to
    // addFavoriteMaterial play no part in the question.
    Q_INVOKABLE bool isFavoriteMaterial(const QString& id, const QColor& color);
    Q_INVOKABLE void setOverlayColorIndexes(const QVector2D& indexes);
    Q_INVOKABLE void displayChip(const QString& chipName, bool display);
    Q_INVOKABLE int getProjectIndexToLoadAtStart();
    Q_INVOKABLE QString getStartupProjectPath();
    Q_INVOKABLE void importAndOpenStartupProject();
    Q_INVOKABLE void importV2Projects();
    Q_INVOKABLE void loadDatabase();
    Q_INVOKABLE bool isFirstApplicationLaunch();
    Q_INVOKABLE bool applicationWasJustUpdated();
    Q_INVOKABLE void killApp();
    Q_INVOKABLE QString platformName();
    Q_INVOKABLE QString deviceName();
    // A number written into the code, not read from the Qt library in use, so it does not follow a
    // change of Qt.
    Q_INVOKABLE int qtVersion() { return 329472; }
    Q_INVOKABLE bool isMSVC() { return false; }
    Q_INVOKABLE QString getResource(const QString& path);
    Q_INVOKABLE QString getTempPath();
    Q_INVOKABLE QUrl picturesLocation();
    // A URL, where getTempPath gives a plain string. The two are not interchangeable in QML: a
    // path without a scheme is resolved there as a relative URL.
    Q_INVOKABLE QUrl tempLocation();
    Q_INVOKABLE QUrl userDocumentsLocation();
    Q_INVOKABLE bool printerAvailable();
    // Returns nothing, as a system permission dialog answers later. The result comes in
    // separately, with a kind number and a granted flag, through permissionCallback and
    // onPermissionAnswered.
    Q_INVOKABLE void checkRuntimePermission(int permission);
    Q_INVOKABLE QString getGalleryForgotPwdUrl();
    Q_INVOKABLE QString getGalleryRegisterUrl();
    Q_INVOKABLE void playVideo(const QString& videoUrl, bool isYoutubeVideo);
    Q_INVOKABLE bool isDeviceContactsAvailable();
    Q_INVOKABLE void accessDeviceContacts();
    Q_INVOKABLE bool isVideoRecordingAvailable();
    Q_INVOKABLE void startScreenRecording();
    Q_INVOKABLE void stopScreenRecording();
    Q_INVOKABLE void displayAdBanner(bool show);
    Q_INVOKABLE void setAdBannerId(const QString& bannerId);
    Q_INVOKABLE void displayAdInterstitial(const QString& interstitialId);
    // Ignores the event number, so each event gets the same answer.
    Q_INVOKABLE QString adMobIdForEvent(int) { return QString(); }
    Q_INVOKABLE void analyticsLogEvent(const QString& eventId, bool timed);
    Q_INVOKABLE void analyticsEndTimedEvent(const QString& eventId);
    // QML picks between this and the two-argument overload by the number of arguments, so a call
    // that leaves out the parameters list reaches the other one. analyticsEndTimedEvent works the
    // same way with one or two.
    Q_INVOKABLE void analyticsLogEvent(const QString& eventId, const QList<QString>& parameters, bool timed);
    Q_INVOKABLE void analyticsEndTimedEvent(const QString& eventId, const QList<QString>& parameters);
    // Alternating keys and values; an odd last element is ignored, a repeated key keeps its last value.
    static std::map<std::string, std::string> parameterMap(const QList<QString>& parameters);

    // The first contact of a vCard file, handed to every listener; "" or why it was refused.
    Q_INVOKABLE QString pickContactFile(const QString& fileOrUrl);

    // core::ApplicationListener
    void onSceneGraphInitialized() override { onSceneGraphInitialized2(); }
    // The library's lock, m_instance, has to outlast the last write to the library, so writes made
    // while terminating must come before it is released.
    void onApplicationTerminating() override;
    void onUpdateRequested(core::Application*) override;
    void onRedrawRequested(core::Application*) override;
    // The property and its signal use an int, so the core's enum has to be converted on its way to
    // QML.
    void onEditionModeChanged(core::EEditionModeState mode) override;
    // The core sends no value with this callback, yet isUndoableChanged carries a bool, so the
    // state has to be read back before emitting. onRedoableChanged is in the same position.
    void onUndoableChanged() override;
    void onRedoableChanged() override;
    void onAboutToQuitChanged(core::Application*, bool aboutToQuit) override;
    void onHasCommandGroupChanged(core::Application*, bool hasGroup) override;
    void onFullscreenChanged(core::Application*, bool fullscreen) override;
    void onDeviceOrInputTypeChanged() override;
    void onAdBannerSizeChanged(core::Application*) override { emit adBannerSizeChanged(); }
    void onVisitorModeChanged(core::Application*) override { emit isInVisitorModeChanged(); }
    // The angle comes in degrees. The compass has a second angle, the plan's orientation, which
    // arrives through the day time manager and which QML can also set.
    void onCompassCameraOrientationChanged(core::Application*, float degrees) override;
    void onLastPickedMaterialChanged(core::Application*, const std::string& material) override;
    void onLastPickedOverlayColorChanged(core::Application*, const std::pair<float, float>& color) override;
    void onExportFor3DPrintProgressChanged(float progress) override;
    void onExportFor3DPrintProgressVisibilityChanged(bool visible) override;
    void onHideMenus() override;
    void onMemoryWarning() override { emit memoryWarning(); }
    void onScreenRecordingChanged(bool recording) override;
    // core::DayTimeManagerListener
    void onPlanOrientationChanged(core::DayTimeManager*, float angle) override
    {
        // Passes on the angle the manager reported; the manager pointer is not needed, as a
        // binding reads the property again anyway.
        emit compassPlanOrientationChanged(angle);
    }
    void onTimeSimulationRunningChanged(core::DayTimeManager*, bool run) override
    {
        emit isTimeSimulationRunningChanged(run);
    }
    void onTimeSimulationSpeedChanged(core::DayTimeManager*, int step) override { emit timeSimulationSpeedChanged(step); }
    void onDayTimeFactorChanged(core::DayTimeManager*, float factor) override { emit dayTimeFactorChanged(factor); }
    void onYearTimeFactorChanged(core::DayTimeManager*, float factor) override { emit yearTimeFactorChanged(factor); }
    // core::CameraManagerListener
    void onOrthoZoomChanged(float) override { emit pixelsPerUnitChanged(pixelsPerUnit()); }
    // core::SettingsListener
    void onInMetersChanged(core::Settings*, bool) override { emit pixelsPerUnitChanged(pixelsPerUnit()); }

    // The frame step's binding.
    float wiresLengthBinding();
    // Named as a template argument of m_wiresLength, so renaming it or changing its signature
    // means changing that declaration too.
    void onWiresLengthChanged() { emit wiresLengthChanged(); }

    // The screenshots folder (with its final "/"), and a screenshot's file name and number.
    static QString screenshotsFolder();
    // Forms a pair with screenshotNumberOf, which goes from name back to number. A change to the
    // name format must be made in both, or files already in the folder lose their numbers.
    static QString screenshotFileName(int number);
    static int screenshotNumberOf(const QString& fileName);
    // The number the next screenshot takes: after the last taken, past files left by an
    // earlier run.
    static int nextScreenshotNumber(const std::vector<int>& taken, const QString& folder);

    // Qt application state to the core's device state; -1 for a state that maps to none.
    static int deviceStateOf(int qtState);
    // Names the core read back from the user's files: UTF-8, but bytes that are not valid
    // UTF-8 (files written by older programs) read as Latin-1 so that no name turns into
    // replacement marks.
    static QString storedText(const std::string& bytes);
    static QStringList storedTexts(const std::vector<std::string>& texts);
    // The minimum window size for a device type.
    static QSize minimumWindowSize(int deviceType);

public slots:
    void startInitialization();
    // Easily confused with the core's callback onSceneGraphInitialized, which goes straight to
    // onSceneGraphInitialized2. This one is a separate slot for the view.
    void onViewSceneGraphInitialized();
    void frameSwapped();
    // QQuickWindow emits beforeRendering on the rendering thread, which may not be this object's
    // thread. With a direct connection the slot runs there, so state shared with the interface
    // needs care; a queued one would run too late for the frame.
    void onBeforeRendering();
    void onWindowStateChanged(Qt::WindowState state);
    // The window's position and size arrive as four separate changes. During a move or resize in
    // both directions one call can see a new x with an old y, so a single call does not prove that
    // the geometry is final.
    void onXChanged(int x);
    void onYChanged(int y);
    void onWidthChanged(int width);
    void onHeightChanged(int height);
    // Receives Qt's state, which deviceStateOf translates for the core. Its -1 means that there is
    // no matching device state, and must not be passed on as one.
    void onApplicationDeviceStateChanged(Qt::ApplicationState state);
    void updateTitle();
    // Empty, so a reload of the main QML file changes nothing in this object; the slot merely
    // gives a signal something to connect to.
    void onMainQmlFileReloaded() {}

signals:
    // A QML binding uses such a signal as a trigger and then calls the property's READ function.
    // The bool serves explicit handlers, so getter and argument have to agree at the time of the
    // emit.
    void isUndoableChanged(bool);
    void isRedoableChanged(bool);
    // QML handlers can refer to a signal's parameter by its name, here flag, so renaming one can
    // break them without a compile error.
    void hasCommandGroupChanged(bool flag);
    void initializedChanged(bool);
    void isAboutToQuitChanged(bool);
    void frameSwappedCountChanged();
    // Also the core's announcements of the two defaults, which QML hears as they are.
    void onDefaultWallThicknessChanged(float);
    void onDefaultWallHeightChanged(float);
    void wallMinThicknessChanged(float);
    void wallMaxThicknessChanged(float);
    void wallMinHeightChanged(float);
    void wallMaxHeightChanged(float);
    void objectMinAltitudeChanged(float);
    void objectMaxAltitudeChanged(float);
    void wiresLengthChanged();
    void pixelsPerUnitChanged(float pixels);
    void editionModeChanged(int);
    void selectedToolChanged(int);
    void selectedBrowserChanged(int);
    void isInVisitorModeChanged();
    void lastPickedMaterialChanged(QString mat);
    void lastPickedOverlayColorChanged(QVector2D color);
    void overlayColorChanged();
    // Carries the whole list, as the object and joinery signals do, not just the entry that was
    // added.
    void materialHistoryChanged(QStringList materials);
    void objectHistoryChanged(QStringList objects);
    void joineryHistoryChanged(QStringList joineries);
    void favoritesMaterialsChanged();
    void chipsToHideChanged();
    void compassPlanOrientationChanged(float);
    void compassCameraOrientationChanged(float);
    void isTimeSimulationRunningChanged(bool arg);
    void timeSimulationSpeedChanged(int arg);
    void dayTimeFactorChanged(float arg);
    void yearTimeFactorChanged(float arg);
    void deviceTypeChanged();
    void inputTypeChanged();
    void versionNameChanged();
    void versionCodeChanged();
    void versionModeChanged();
    void adBannerSizeChanged();
    void cameraPermissionGrantedChanged();
    void warnBadIntelDriverChanged();
    void showWhatsNewChanged();
    void exportFor3DPrintProgressChanged(float progress);
    void exportFor3DPrintProgressVisibilityChanged(bool visible);
    void hideMenusChanged(int);
    void maxScreenshotsChanged();
    void screenshotsChanged();
    void screenRecordingChanged(bool isRecording);
    void memoryWarning();
    void storeysChanged();
    void activeStoreyChanged(int index);

private:
    // The defaults describe a window about which nothing is stored: known is false, and the other
    // fields then have no meaning. The separate flag is needed because an empty rectangle could
    // not be told from a bad stored one.
    struct WindowPlace {
        bool known = false;
        QRect geometry;
        bool maximized = false;
        bool fullscreen = false;
    };
    WindowPlace storedWindowPlace() const;
    void restoreWindow(const WindowPlace& place);
    core::Settings* settings() const;
    // Reads the core's storeys again and tells what changed.
    void refreshStoreys();
    // Takes the library for this program, or hands the command line's files to the program
    // that holds it; false when this program is to end.
    bool holdLibrary();
    // Runs in the program that holds the library, with the files that a later start passed on
    // through holdLibrary before ending.
    void onFilesHandedOver(const QStringList& files);
    void raiseWindow();

    int m_argc;
    char** m_argv;
    // Destroying the wrapper does not free what these plain pointers refer to. Their objects need
    // an explicit teardown or a Qt parent, in an order where none outlives something it still
    // uses.
    DMVGuiApplication* m_qtApplication = nullptr;
    platform::PlatformSpecificationsQtPlatforms* m_platform = nullptr;
    core::Application* m_core = nullptr;
    DMVDeclarativeView* m_view = nullptr;
    Translator* m_translator = nullptr;
    RenderWindow_QML* m_renderWindow = nullptr;
    LibraryFaces* m_libraryFaces = nullptr;
    SettingsWrapper* m_settingsWrapper = nullptr;
    LocalizerWrapper* m_localizerWrapper = nullptr;
    SkinManagerWrapper* m_skinManagerWrapper = nullptr;
    StartupSequence* m_startup = nullptr;
    std::unique_ptr<SessionProbe> m_sessionProbe;
    // Held from the start to the end of the library's last write.
    std::unique_ptr<InstanceChannel> m_instance;
    // What run returns when the start-up ended before the editor was built.
    int m_exitCode = 1;
    // Typed as plain QObject, so the header needs no declaration of the real classes. Anything
    // beyond QObject's own interface takes a cast.
    QObject* m_contextualMenuWrapper = nullptr;
    QObject* m_cameraManagerWrapper = nullptr;
    QObject* m_printPreviewWrapper = nullptr;
    QObject* m_textureImportWrapper = nullptr;
    OnlineDatabaseWrapper* m_onlineDatabaseWrapper = nullptr;
    QObject* m_printOrderWrapper = nullptr;
    // Beside the application for QML: sharing and mail, the sync, the crash report, the web view.
    std::unique_ptr<CrashReportWrapper> m_crashReport;
    // Members are destroyed after the destructor's body, in reverse order of declaration. A
    // wrapper that needs the core or Qt while it goes must therefore be reset before those are
    // torn down. m_instance is declared earlier and so would outlast these wrappers.
    std::unique_ptr<SharingWrapper> m_sharing;
    std::unique_ptr<SyncWrapper> m_sync;
    std::unique_ptr<WebViewWrapper> m_webView;
    std::vector<ApplicationWrapperListener*> m_listeners;
    // The next screenshot: of the view, or an overview of the whole project.
    void takePicture(bool overview);
    // The screenshots taken since the start or the last removal of all, in order.
    std::vector<int> m_screenshotNumbers;
    // A plain bool, so unlike m_cameraPermission it cannot tell a refusal from a question not yet
    // answered.
    bool m_storagePermission = false;
    bool m_startupRan = false;
    int m_cameraPermission = -1;
    bool m_initialized = false;
    int m_fullscreenFlags = 0;
    int m_fullscreenState = 0;
    // A null rectangle until a geometry is stored, so it must not be applied to the window before
    // then.
    QRect m_fullscreenGeometry;
    // A default QColor is invalid, not a chosen black; isValid() tells the two apart.
    QColor m_overlayColor;
    bool m_screenRecording = false;
    // The storeys as last read from the core. refreshStoreys needs this copy to find out what
    // changed, so altering it elsewhere would hide a change from QML.
    std::vector<float> m_storeyAltitudes;
    int m_activeStorey = -1;
    // A single string, so one waiting path fits at a time. It bridges the gap between
    // openProjectFile being called early and the editor being able to import.
    std::string m_startupProjectPath;
    // Binding and change handler are fixed at compile time, and the object is given by this. That
    // pointer stays valid because a QObject cannot be copied, but the wrapper is still under
    // construction here: the members declared below do not exist yet.
    utilities::Property<float, ApplicationWrapper, &ApplicationWrapper::wiresLengthBinding,
                        &ApplicationWrapper::onWiresLengthChanged>
        m_wiresLength{this};
    // Held by value, so it exists as soon as the wrapper does. m_crashReport, with the similar
    // name, is the object for QML and is created later.
    CrashReporter m_crashReporter;
    // Declared last, so it is the first member to be destroyed, while the ones above still exist.
    std::unique_ptr<TerminationSignals> m_terminationSignals;
};

} // namespace qml
