#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Core/Presentation/ApplicationTypes.h"
#include "Core/Presentation/PickCandidate.h"
#include "Core/Presentation/Services.h"
#include "Math/Vector3.h"
#include "Utilities/Property.h"

namespace engine3D {
class Pickable;
class PickLayer;
class PostEffect;
class RenderTarget;
class Viewport;
} // namespace engine3D

namespace core {

class CameraManager;
class CotationEntity;
class EditSession;
class PrintExportQueries;
class PrintRulerSource;
class ProjectManager;
class SelectionModel;

// What the editor context asks of the program that runs it: the tools and browsers it
// selects, the frames it draws, and the interface it tells.
class EditorHost {
public:
    virtual void onEditionModeChanged(EEditionModeState mode) = 0;
    virtual void onVisitorModeChanged(bool visitor) = 0;
    // The tool manager's states; ToolStateNone and BrowserStateNone while there is none.
    virtual int getSelectedTool() const = 0;
    virtual void setSelectedTool(int toolState) = 0;
    // The selection tool in visitor mode, else none.
    virtual void resetSelectedTool() = 0;
    // Through the selection tool.
    virtual void clearSelection() = 0;
    virtual int getSelectedBrowser() const = 0;
    virtual void setSelectedBrowser(int browserState) = 0;
    virtual void requestRedraw() = 0;
    virtual void notifyUpdateRequested() = 0;
    // One frame's update of everything the program runs, without drawing it.
    virtual void updateFrame(float dt) = 0;
    virtual void showCotation(CotationEntity* entity, const math::Vector3<float>& worldPoint, bool flag, float value,
                              float secondValue) = 0;
    virtual void hideCotation() = 0;
    virtual void notifyLastPickedMaterialChanged(const std::string& material) = 0;
    virtual void notifyLastPickedOverlayColorChanged(const std::pair<float, float>& color) = 0;
    // Ends a drag and drop in progress in the view without effect on the model.
    virtual void abortDragAndDrop() = 0;
    // The font file of the interface's language, for the texts the view draws.
    virtual std::string getInterfaceFontFile() const = 0;
    // Between the plan and the 3D view.
    virtual void switchEditionMode() = 0;
    virtual bool isWindowFullscreen() const = 0;
    virtual void setFullscreen(bool fullscreen) = 0;
    virtual void requestHideMenus() = 0;

protected:
    ~EditorHost() = default;
};

// The overlay colour the pipette picked last: red, green and blue (0 to 255) and the colour
// and contrast picker indexes, -1 while none was picked.
struct PickedOverlay {
    float colour[3] = {-1.0f, -1.0f, -1.0f};
    float colourIndex = -1.0f;
    float contrastIndex = -1.0f;
    bool isSet() const { return colourIndex != -1.0f; }
};

// The editor around the open house: the edition and visitor modes, the main view with its
// camera and picking, and the selection. Tools, entities and input handling get it when they
// are made; the edit session of the house is reached through it.
class EditorContext {
public:
    // The selection is the program's, held here for everything the context is handed to.
    EditorContext(EditSession& session, SelectionModel& selection, EditorHost& host);
    EditorContext(const EditorContext&) = delete;
    EditorContext& operator=(const EditorContext&) = delete;

    EditSession& getSession() const { return m_session; }
    // The managers the program made, each null without it.
    const Services& getServices() const { return m_services; }
    Services& services() { return m_services; }
    // The project library the house belongs to; null without one.
    ProjectManager* getProjectManager() const { return m_services.projects; }
    void setProjectManager(ProjectManager* projects) { m_services.projects = projects; }

    // ---- Modes (tracked reads) ----
    EEditionModeState getEditionModeState() const { return m_editionModeState.get(); }
    void setEditionModeState(EEditionModeState mode) { m_editionModeState.set(mode); }
    bool isInVisitorMode() const { return m_isInVisitorMode.get(); }
    void setVisitorMode(bool visitor) { m_isInVisitorMode.set(visitor); }

    // ---- The main view ----
    // Each null until the program's start-up sets it.
    engine3D::RenderTarget* getMainRenderTarget() const { return m_mainRenderTarget; }
    void setMainRenderTarget(engine3D::RenderTarget* target) { m_mainRenderTarget = target; }
    engine3D::Viewport* getMainViewport() const { return m_mainViewport; }
    engine3D::PickLayer* getPickLayer() const { return m_pickLayer; }
    void setMainView(engine3D::Viewport* viewport, engine3D::PickLayer* pickLayer);
    // The camera the main view draws through; not owned.
    CameraManager* getCameraManager() const { return m_services.camera; }
    void setCameraManager(CameraManager* camera) { m_services.camera = camera; }
    // Frames the window has presented: input is recognised once per frame.
    std::uint64_t getFrameSwappedCount() const { return m_frameSwappedCount; }
    void incrementFrameSwappedCount() { ++m_frameSwappedCount; }
    // On the first viewport of the main render target.
    void addPostEffect(engine3D::PostEffect* effect);
    void removePostEffect(engine3D::PostEffect* effect);

    // ---- Picking (device pixels of the main view) ----
    engine3D::Pickable* pickAt(float x, float y, math::Vector3<float>* worldPoint) const;
    // Everything seen within 2 mm of the point, best first, one candidate per key.
    void pickInRadius(float x, float y, PickKeyOf keyOf, PickCandidateList& out) const;
    // The same over the full region, leaving out the pickables listed.
    void pickAllInRadius(float x, float y, const std::vector<engine3D::Pickable*>& excluded, PickKeyOf keyOf,
                         PickCandidateList& out) const;
    // 2 mm on screen in device pixels.
    static float pickRadiusPixels();

    // ---- Developer switches ----
    // Lifts the camera's pitch limit and target clamp (the developer panel's switch).
    bool isCameraUnlocked() const { return m_cameraUnlocked; }
    void setCameraUnlocked(bool unlocked) { m_cameraUnlocked = unlocked; }

    // ---- Selection ----
    SelectionModel& getSelection() const { return m_selection; }

    // ---- The 3D-print preview ----
    // What the entities ask the print export and what its ruler reads: the export's own, from
    // when it is made until it goes; null before and after.
    const PrintExportQueries* getPrintExportQueries() const { return m_printQueries; }
    const PrintRulerSource* getPrintRulerSource() const { return m_printRuler; }
    void setPrintExport(const PrintExportQueries* queries, const PrintRulerSource* ruler)
    {
        m_printQueries = queries;
        m_printRuler = ruler;
    }

    // ---- What the program is asked ----
    int getSelectedTool() const { return m_host.getSelectedTool(); }
    void setSelectedTool(int toolState) { m_host.setSelectedTool(toolState); }
    void resetSelectedTool() { m_host.resetSelectedTool(); }
    void clearSelection() { m_host.clearSelection(); }
    int getSelectedBrowser() const { return m_host.getSelectedBrowser(); }
    void setSelectedBrowser(int browserState) { m_host.setSelectedBrowser(browserState); }
    void requestRedraw() { m_host.requestRedraw(); }
    void notifyUpdateRequested() { m_host.notifyUpdateRequested(); }
    void updateFrame(float dt) { m_host.updateFrame(dt); }
    void showCotation(CotationEntity* entity, const math::Vector3<float>& worldPoint, bool flag, float value,
                      float secondValue)
    {
        m_host.showCotation(entity, worldPoint, flag, value, secondValue);
    }
    void hideCotation() { m_host.hideCotation(); }
    void notifyLastPickedMaterialChanged(const std::string& material) { m_host.notifyLastPickedMaterialChanged(material); }
    void notifyLastPickedOverlayColorChanged(const std::pair<float, float>& color)
    {
        m_host.notifyLastPickedOverlayColorChanged(color);
    }
    // Kept for the overlay-material drags, which tint with it.
    const PickedOverlay& getLastPickedOverlay() const { return m_lastPickedOverlay; }
    void setLastPickedOverlay(const PickedOverlay& overlay) { m_lastPickedOverlay = overlay; }
    void abortDragAndDrop() { m_host.abortDragAndDrop(); }
    std::string getInterfaceFontFile() const { return m_host.getInterfaceFontFile(); }
    void switchEditionMode() { m_host.switchEditionMode(); }
    bool isWindowFullscreen() const { return m_host.isWindowFullscreen(); }
    void setFullscreen(bool fullscreen) { m_host.setFullscreen(fullscreen); }
    void requestHideMenus() { m_host.requestHideMenus(); }

    void onEditionModeStateChanged() { m_host.onEditionModeChanged(m_editionModeState.get()); }
    void onIsInVisitorModeChanged() { m_host.onVisitorModeChanged(m_isInVisitorMode.get()); }

private:
    EditSession& m_session;
    SelectionModel& m_selection;
    EditorHost& m_host;
    Services m_services;
    bool m_cameraUnlocked = false;
    utilities::BasicProperty<EEditionModeState, EditorContext, &EditorContext::onEditionModeStateChanged>
        m_editionModeState{this, EditionModeStateEditionMode2D};
    utilities::BasicProperty<bool, EditorContext, &EditorContext::onIsInVisitorModeChanged> m_isInVisitorMode{this,
                                                                                                            false};
    engine3D::RenderTarget* m_mainRenderTarget = nullptr;
    engine3D::Viewport* m_mainViewport = nullptr;
    engine3D::PickLayer* m_pickLayer = nullptr;
    const PrintExportQueries* m_printQueries = nullptr;
    const PrintRulerSource* m_printRuler = nullptr;
    std::uint64_t m_frameSwappedCount = 0;
    PickedOverlay m_lastPickedOverlay;
};

} // namespace core
