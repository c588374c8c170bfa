#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Architecture/Architecture.h"
#include "Core/Presentation/ApplicationListener.h"
#include "Core/Entities/SelectionModel.h"
#include "Core/Presentation/EditorContext.h"
#include "Core/Presentation/ApplicationTypes.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/Presentation/PickCandidate.h"
#include "Core/Presentation/ListenerList.h"
#include "Core/Presentation/Settings.h"
#include "Core/Projects/ProjectSync.h"
#include "Core/Session/EditSession.h"
#include "Math/Quaternion.h"
#include "Math/Vector2.h"
#include "Math/Vector3.h"
#include "Platform/ProjectArchive.h"
#include "Utilities/Property.h"
#include "Utilities/UndoStack.h"

class Logger;
class Profiler;

namespace platform {
class ResourcesManager;
} // namespace platform

namespace engine3D {
class BloomPostEffect;
class Pickable;
class PickLayer;
class PostEffect;
class RenderEngine;
class RenderTarget;
class Viewport;
} // namespace engine3D

namespace utilities {
class GalleryManager;
} // namespace utilities

namespace core {

class ArchitectureSite;
class CatalogueModels;
class DatabaseManager;
class CameraManager;
class ContextualMenuInterface;
class DeveloperModule;
class Entity;
class GUIManager;
class Localizer;
class ObjectBooleanManager;
class PrintExportSession;
class PrintOrderScreen;
class ProjectManager;
class ProjectManagerDelegate;
class SceneManager;
class SceneSaver;
class Settings;
class SkinManager;
class ThumbnailManager;
class Tool;
class ToolManager;

// A favourite material with its overlay colour (components on the 0 to 255 scale; the first
// overlay index is -1 when the material has none).
struct FavoriteMaterial {
    std::string name;
    math::Vector3<float> overlayColor{0, 0, 0};
    math::Vector2<float> overlayColorIndexes{-1, -1};
    bool imported = false;
    std::string filePath;
};

// The editor's central object, one per process: builds and owns the managers, runs the
// frame, holds the edition mode and the command groups through which every model change
// becomes one undo step.
class Application : public ArchitectureSiteManagerListener,
                    public arch::ArchitectureListener,
                    public EditSessionListener,
                    public EditorHost,
                    public SettingsHost {
public:
    Application();
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application* instance() { return s_instance; }

    // The tool manager's tool and browser states the application selects.
    static constexpr int kNoTool = ToolStateNone;
    static constexpr int kSelectionTool = ToolStateSelection;
    static constexpr int kPipetteTool = ToolStatePipette;
    static constexpr int kNoBrowser = BrowserStateNone;
    static constexpr int kMaterialsBrowser = BrowserStateMaterials;
    static const char* getProductName() { return "Allterran"; }
    static const char* getProductTitle() { return "Domovia"; }

    // ---- Lifecycle ----
    // Before any GL context.
    void createManagers();
    void initializeRenderEngine();
    void setMainRenderTarget(engine3D::RenderTarget* target) { m_context->setMainRenderTarget(target); }
    engine3D::RenderTarget* getMainRenderTarget() const { return m_context->getMainRenderTarget(); }
    // With the GL context current.
    void initialize();
    // The scene, its sites and camera; initialize makes it, and needs no GL of its own.
    void createSceneManager();
    bool isInitialized() const { return m_initialized; }
    void notifySceneGraphInitialized();
    std::uint64_t getFrameSwappedCount() const { return m_context->getFrameSwappedCount(); }
    void incrementFrameSwappedCount() { m_context->incrementFrameSwappedCount(); }
    void reloadObjectDatabase();
    void setApplicationDeviceState(int state);
    int getApplicationDeviceState() const { return m_deviceState; }
    void setAboutToQuit(bool aboutToQuit);
    bool isAboutToQuit() const { return m_aboutToQuit; }
    void killApp();
    void terminate();
    void destroyManagers();
    bool isSettingsLoaded() const { return m_settingsLoaded; }
    // Whether the build that ran last (as the settings recorded it) was another one, or none.
    bool wasJustUpdated() const { return m_justUpdated; }
    // Caps the texture size the shadow maps are made with (0: the driver's own limit).
    void setMaxTextureSizeLimit(int size) { m_maxTextureSizeLimit = size; }

    // ---- Frame ----
    void update(float dt);
    void render();
    void requestRedraw() override;
    void notifyUpdateRequested() override;
    std::uint64_t getRenderCount() const { return m_renderCount; }

    // ---- Transactions, undo and redo ----
    // Edits are transactions of the session (getSession().begin).
    // Cancels every open transaction, innermost first.
    void cancelAllCommandGroups();
    bool hasCommandGroup() const;
    utilities::UndoCommandGroup* getCurrentCommandGroup() const;
    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;
    // Cancels the open groups first, then forgets the whole history.
    void clearUndoStack();
    utilities::UndoStack* getUndoStack() const;
    // The edit session of the open house: history, groups, versions, saves.
    EditSession& getSession() const { return *m_session; }
    void markProjectModified();
    bool isProjectModified() const;

    // ---- Listeners ----
    void addListener(ApplicationListener* listener);
    // Nulls the first equal entry; the entry goes once no broadcast runs.
    void removeListener(ApplicationListener* listener);
    std::size_t getListenerCount() const;
    void notifyContactPicked(const std::map<std::string, std::string>& contact);
    void notifyMemoryWarning();
    void setDeviceAndInputType(int deviceType, int inputType);

    // ---- Edition modes, visitor mode, tools ----
    EEditionModeState getEditionModeState() const { return m_context->getEditionModeState(); }
    void setEditionModeState(EEditionModeState mode) { m_context->setEditionModeState(mode); }
    void switchEditionMode() override;
    void switchTo2DMode();
    void switchTo3DMode();
    void activateEditionModePrint3D();
    bool isInVisitorMode() const { return m_context->isInVisitorMode(); }
    void setVisitorMode(bool visitor) { m_context->setVisitorMode(visitor); }
    void resetSelectedTool() override;
    void setSelectedTool(int toolState) override;
    void setSelectedToolIfDifferent(int toolState);
    void setSelectedBrowser(int browserState) override;
    void setSelectedBrowserIfDifferent(int browserState);
    // Null until the tool manager exists.
    Tool* getCurrentTool() const;
    int getSelectedTool() const override;
    int getSelectedBrowser() const override;
    // ---- The settings' host ----
    bool isApplicationInitialized() const override { return m_initialized; }
    bool isGraphicalQualityAvailable(int level) const override;
    bool isCELShadingAvailable(int level) const override;
    int maxShadowCount() const override;
    // The clear colour of the main viewport in that mode (RGBA).
    static const float* clearColorFor(EEditionModeState mode);
    void onCameraMoved();
    float getCompassCameraOrientation() const { return m_compassCameraOrientation; }
    // Signed angle in radians from the plan direction of the site's orientation to that of
    // the camera's, about the up axis.
    static float compassAngle(const math::Quaternion<float>& siteOrientation,
                              const math::Quaternion<float>& cameraOrientation);
    void setFullscreen(bool fullscreen) override;
    bool isWindowFullscreen() const override;
    void requestHideMenus() override;
    void addPostEffect(engine3D::PostEffect* effect) { m_context->addPostEffect(effect); }
    void removePostEffect(engine3D::PostEffect* effect) { m_context->removePostEffect(effect); }
    bool isVideoRecordingAvailable() const;
    void startScreenRecording();
    void stopScreenRecording();
    std::string getAdvertisingIdentifier() const { return std::string(); }

    // ---- Projects ----
    virtual bool hasCurrentProject() const;
    // Saves the scene of the open project; false when nothing was saved. The front is not
    // virtual, so a dropped result is always warned of.
    [[nodiscard]] bool saveCurrentProject(bool thumbnail) { return doSaveCurrentProject(thumbnail); }
    // Writes the scene record to path + "_tmp", then moves it over path in one step; false
    // (the project stays modified, to be retried) when nothing was saved.
    // With thumbnail, the project's picture is rendered into path + ".bmp" first.
    [[nodiscard]] bool saveProject(const std::string& path, bool thumbnail);
    // The open project's picture, rendered again for the library.
    void saveThumbnail();
    // The view, or the project's picture in the plan's way, into an image file; false when
    // nothing was written.
    bool takeScreenshot(const std::string& path);
    bool takeThumbnailAsScreenshot(const std::string& path);
    void closeCurrentProject();
    bool isLoadingProject() const { return m_session->isLoading(); }
    // The save of the frame after an edit: the record is filled here and written by a worker,
    // one at a time, a newer record replacing one still waiting. A failed write marks the
    // project modified again when its outcome is taken (every frame), so it is retried.
    [[nodiscard]] bool saveProjectInBackground(const std::string& path);
    // Waits for the background save and takes its outcome.
    void waitForSaves();
    // Closes the current project first; false when the file could not be opened, parsed or
    // taken (saving then stays off until a load succeeds).
    [[nodiscard]] bool loadProject(const std::string& path);
    // Removes the project's own ".mat" files and textures that nothing uses any more.
    void deleteUnusedProjectMaterials();
    // The scene file of the open project; empty when none is open.
    std::string getCurrentProjectScenePath() const;

    // ---- Storeys of the current site, in altitude order ----
    std::vector<float> getStoreyAltitudes() const;
    // -1 without a site or an active storey.
    int getActiveStoreyIndex() const;
    // A new empty storey on top of the highest one, made active; its index, or -1.
    int addStorey();
    [[nodiscard]] bool activateStorey(int index);
    // Never the last storey. The undo history goes with it: its commands keep their storey.
    [[nodiscard]] bool removeStorey(int index);

    // ---- Project archives (".dmva": a zip of the project folder, or the older format) ----
    // The archive written for the library's project at the position; "" (logged) on failure.
    std::string exportProjectArchive(int index, const std::string& destination);
    // True for a file of the older format: anything that does not start with the zip mark.
    static bool isV2Project(const std::string& path);
    // The library position of the imported project, or -1; an empty uuid makes a new project,
    // which goes again when the import fails.
    int importProjectArchive(const std::string& path, const std::string& uuid);
    // Why the last import of an archive failed (None after one that went in).
    platform::ProjectArchive::ERefusal lastImportRefusal() const { return m_lastImportRefusal; }
    // The project sync's way to this application's archives and project loading; the sync
    // must not outlive the application.
    ProjectSync::Archiver makeSyncArchiver();
    // Imports into a new project and opens it (nothing before initialisation ends); the
    // project's library position once open, or -1 when nothing was imported.
    int importProject(const std::string& path);

    // ---- Favourites, what's new, hint chips ----
    void loadApplicationData();
    bool saveApplicationData();
    int findFavoriteMaterial(const std::string& name, const math::Vector3<float>& color255) const;
    void addFavoriteMaterial(const std::string& name, const math::Vector3<float>& color01,
                             const math::Vector2<float>& overlayIndexes);
    void removeFavoriteMaterial(const std::string& name, const math::Vector3<float>& color01);
    const std::vector<FavoriteMaterial>& getFavoriteMaterials() const { return m_favoriteMaterials; }
    void loadWhatsNew();
    bool saveWhatsNew();
    void setWhatsNewSeen(const std::string& key);
    bool shouldShowWhatsNew(const std::string& key) const;
    void setChipHidden(const std::string& chip, bool shown);
    bool isChipHidden(const std::string& chip) const;
    const std::vector<std::string>& getChipsToHide() const { return m_chipsToHide; }
    // Files in the platform's backup folder.
    std::string getApplicationDataPath() const;
    std::string getWhatsNewPath() const;

    // ---- Sites, notifications, fixed answers ----
    void onCurrentArchitectureSiteChanged(ArchitectureSite* site) override;
    ArchitectureSite* getCurrentSite() const { return m_currentSite; }
    arch::Architecture* getCurrentArchitecture() const;
    // A fresh site written as the project at path, with a blank thumbnail beside it; false
    // when the scene was not written.
    [[nodiscard]] bool createEmptyProjectFile(const std::string& path);
    std::string getFontFileForLanguage() const;
    // The interface's language: the one chosen in the settings, else the system's.
    std::string getInterfaceLanguage() const;
    // Stores the choice ("" follows the system) and reloads the texts in that language;
    // false without settings or texts.
    bool setInterfaceLanguage(const std::string& code);
    static std::string fontFileForLanguage(const std::string& language);
    int getAdBannerSize() const { return m_adBannerSize; }
    void setAdBannerSize(int size);
    float centimetersToPixels(float centimeters) const;
    void notifyLastPickedMaterialChanged(const std::string& material) override;
    std::string getLastPickedMaterial() const;
    void notifyLastPickedOverlayColorChanged(const std::pair<float, float>& color) override;
    std::pair<float, float> getLastPickedOverlayColor() const;
    // The colour (0 to 255) and picker indexes the interface chose, which tinted material
    // drags take; what the pipette picks lands in the same place.
    void setCurrentOverlayColor(int red, int green, int blue);
    void setCurrentOverlayColorIndexes(float colourIndex, float contrastIndex);
    void showCotation(CotationEntity* entity, const math::Vector3<float>& worldPoint, bool flag, float value,
                      float secondValue) override;
    void hideCotation() override;
    void notifyFilePicked(const std::string& path);
    void onWebViewFinished(const std::string& url);
    void onWebViewCommitted(const std::string& url);
    void setScreenRecording(bool recording);
    void setExportFor3DPrintProgress(float progress);
    float getExportFor3DPrintProgress() const { return m_exportProgress; }
    void setExportFor3DPrintProgressVisible(bool visible);
    bool isExportFor3DPrintProgressVisible() const { return m_exportProgressVisible; }
    // Whether the window can show web pages: a web view host with its engine is there.
    bool isWebViewAvailable() const;
    // The print service's pages show in the same web view.
    bool isPrint3DServiceViewAvailable() const { return isWebViewAvailable(); }
    // The 3D-print export, made on the first entry into the print preview; null before.
    PrintExportSession* getPrintExport() const { return m_managers->printExport.get(); }
    // The order screen the print export tells, handed to it when it is made: the interface's,
    // which hands itself over and takes itself back; null while none.
    PrintOrderScreen* getPrintOrderScreen() const { return m_printOrderScreen; }
    void setPrintOrderScreen(PrintOrderScreen* screen);
    // Off in this edition; the online catalogue's tests switch it on.
    bool isOnlineDatabaseEnabled() const { return m_onlineDatabaseEnabled; }
    void setOnlineDatabaseEnabled(bool enabled) { m_onlineDatabaseEnabled = enabled; }
    bool canMoveObjectsInFirstPersonView() const { return false; }

    // ---- Managers (null until created) ----
    engine3D::RenderEngine* getRenderEngine() const { return m_managers->renderEngine.get(); }
    engine3D::Viewport* getMainViewport() const { return m_managers->mainViewport.get(); }
    engine3D::PickLayer* getPickLayer() const { return m_managers->pickLayer.get(); }
    // ---- Picking (device pixels of the main view) ----
    engine3D::Pickable* pickAt(float x, float y, math::Vector3<float>* worldPoint);
    // Everything seen within 2 mm of the point, best first, one candidate per sub-entity.
    void pickInRadius(float x, float y, PickCandidateList& out);
    // The same per entity, leaving out the sub-entities of the listed entities.
    void pickAllInRadius(float x, float y, const std::vector<Entity*>& excludedEntities, PickCandidateList& out);
    // 2 mm on screen in device pixels.
    static float pickRadiusPixels();
    engine3D::BloomPostEffect* getBloomEffect(int pass) const { return m_managers->blooms[pass & 1].get(); }
    Settings* getSettings() const { return m_managers->settings.get(); }
    Localizer* getLocalizer() const { return m_managers->localizer.get(); }
    SkinManager* getSkinManager() const { return m_managers->skins.get(); }
    ProjectManager* getProjectManager() const { return m_managers->projects.get(); }
    // The catalogue, null until reloadObjectDatabase.
    DatabaseManager* getObjectDatabase() const { return m_managers->catalogue.get(); }
    SceneManager* getSceneManager() const { return m_managers->scene.get(); }
    ToolManager* getToolManager() const { return m_managers->tools.get(); }
    GUIManager* getGUIManager() const { return m_managers->gui.get(); }
    ContextualMenuInterface* getContextualMenuInterface() const { return m_managers->menu.get(); }
    DeveloperModule* getDeveloperModule() const { return m_managers->developer.get(); }
    ThumbnailManager* getThumbnailManager() const { return m_managers->thumbnails.get(); }
    // The camera of the main view: the scene manager's from initialize on. One handed over
    // here (a view without a scene) is followed the same way; the main viewport draws
    // through its camera.
    CameraManager* getCameraManager() const { return m_context->getCameraManager(); }
    void setCameraManager(CameraManager* cameraManager);
    // The editor around the open house: modes, main view, camera, picking, selection.
    EditorContext& getContext() const { return *m_context; }

    void emptySlot() {}

protected:
    virtual bool doSaveCurrentProject(bool thumbnail);

private:
    template <typename Call>
    void broadcast(Call call);
    // EditSessionListener: relayed to the application's listeners.
    void onHasCommandGroupChanged(bool open) override;
    void onUndoableChanged() override;
    void onRedoableChanged() override;
    void onUndoIndexChanged(int index) override;
    // EditorHost: what the editor context asks of the program.
    void onEditionModeChanged(EEditionModeState mode) override;
    void onVisitorModeChanged(bool visitor) override;
    void updateFrame(float dt) override { update(dt); }
    void abortDragAndDrop() override;
    std::string getInterfaceFontFile() const override { return getFontFileForLanguage(); }
    void waitForCloudUpload();
    void makeSceneManager();

    // What reaches the managers and the objects later layers bring; each may be null
    // (ApplicationManagers.cpp).
    void saveSettings();
    void updateSceneManagers(EEditionModeState mode, float dt);
    void refreshContextualMenu();
    void assignDynamicLights();
    void setPerspectiveCameraIfPrint3D();
    // The orbit instead of a first-person camera or a glide into one.
    void leaveFirstPersonCamera();
    void applySelectedTool(int toolState);
    void applySelectedBrowser(int browserState);
    void clearSelection() override;
    void resetPrintExporter();
    // The print session, made on first use with the services' settings.
    PrintExportSession& printExportSession();
    // Whether the preview can fetch its printable models; without a content server the
    // order screen is told so and nothing else changes.
    bool isPrintContentSetUp();
    bool siteAndCameraOrientations(math::Quaternion<float>& site, math::Quaternion<float>& camera) const;
    bool cameraTransformPoint(const math::Vector3<float>& world, math::Vector2<float>& ndc) const;
    void clearScene();
    void removeDegenerateNodeLists();
    // The open project's area into its metadata when it changed, for the library's card.
    void storeCurrentProjectArea(const std::string& scenePath);
    void deleteUnusedMaterialsIn(const std::string& projectFolder);
    std::vector<std::string> collectUsedMaterialNames() const;
    void uploadCurrentProjectToCloud();
    bool lookUpImportedMaterial(const std::string& name, bool* imported, std::string* filePath) const;
    // 0 light scattering, 1 lens flare, 2 CEL shading.
    bool dayTimeEffectSupported(int which) const;
    void createShadowMaps();

    float m_exportProgress = 0;
    bool m_exportProgressVisible = false;
    PrintOrderScreen* m_printOrderScreen = nullptr;
    bool m_aboutToQuit = false;
    Logger* m_logger = nullptr;
    ArchitectureSite* m_currentSite = nullptr;
    ListenerList<ApplicationListener> m_listeners;
    class CameraRelay;
    // What the application makes, in the order it makes them, so that a teardown takes them
    // away in reverse as members go. Each stays null until its step of the start-up.
    struct Managers {
        Managers();
        ~Managers();
        Managers(const Managers&) = delete;
        Managers& operator=(const Managers&) = delete;

        // createManagers, before any GL context.
        std::unique_ptr<platform::ResourcesManager> resources;
        std::unique_ptr<Localizer> localizer;
        std::unique_ptr<Settings> settings;
        std::unique_ptr<engine3D::RenderEngine> renderEngine;
        std::unique_ptr<ObjectBooleanManager> booleans;
        std::unique_ptr<ProjectManagerDelegate> projectDelegate;
        std::unique_ptr<ProjectManager> projects;
        std::unique_ptr<SkinManager> skins;
        std::unique_ptr<utilities::GalleryManager> gallery;
        // initialize, with the GL context current (the scene may come alone before it).
        std::unique_ptr<engine3D::Viewport> mainViewport;
        std::unique_ptr<engine3D::PickLayer> pickLayer;
        std::array<std::unique_ptr<engine3D::BloomPostEffect>, 2> blooms;
        std::unique_ptr<Profiler> profiler;
        std::unique_ptr<SceneManager> scene;
        std::unique_ptr<DeveloperModule> developer;
        std::unique_ptr<ToolManager> tools;
        std::unique_ptr<ContextualMenuInterface> menu;
        std::unique_ptr<GUIManager> gui;
        std::unique_ptr<ThumbnailManager> thumbnails;
        // reloadObjectDatabase, once the interface asks for the catalogue.
        std::unique_ptr<DatabaseManager> catalogue;
        // resetPrintExporter, on the first entry into the print preview; a running export
        // ends before the scene it was taken from goes.
        std::unique_ptr<PrintExportSession> printExport;
    };
    static Application* s_instance;

    // Before the session: the houses it makes ask it about their models.
    std::unique_ptr<CatalogueModels> m_catalogueModels;
    std::unique_ptr<EditSession> m_session;
    std::unique_ptr<SelectionModel> m_selection;
    std::unique_ptr<EditorContext> m_context;
    std::unique_ptr<CameraRelay> m_cameraRelay;
    std::unique_ptr<Managers> m_managers;
    bool m_settingsLoaded = false;
    bool m_justUpdated = false;
    float m_compassCameraOrientation = 0;
    int m_adBannerSize = 0;
    int m_deviceState = ApplicationDeviceStateUnknown;
    std::uint64_t m_renderCount = 0;
    bool m_initialized = false;
    int m_maxTextureSizeLimit = 0;
    bool m_onlineDatabaseEnabled = false;
    platform::ProjectArchive::ERefusal m_lastImportRefusal = platform::ProjectArchive::ERefusal::None;
    std::vector<FavoriteMaterial> m_favoriteMaterials;
    std::vector<std::string> m_seenWhatsNew;
    std::vector<std::string> m_chipsToHide;
};

template <typename Call>
inline void Application::broadcast(Call call)
{
    m_listeners.broadcast(call);
}

} // namespace core
