#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Core/Catalogue/DatabaseManager.h"
#include "Core/Entities/ObjectBooleanManager.h"
#include "Core/Entities/SelectionModel.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Presentation/DayTimeManager.h"
#include "Core/Presentation/EditorContext.h"
#include "Core/Presentation/Localizer.h"
#include "Core/Presentation/Settings.h"
#include "Core/Presentation/SkinManager.h"
#include "Core/Session/EditSession.h"

namespace dmvtest {

// What an editor context asks of its program, written down; the answers are those of a
// program without tools, browsers or a window (no tool, no browser, the plan font).
class RecordingEditorHost : public core::EditorHost, public core::EditSessionListener {
public:
    void onEditionModeChanged(core::EEditionModeState mode) override { modes.push_back(mode); }
    void onVisitorModeChanged(bool visitor) override { visitorModes.push_back(visitor); }
    int getSelectedTool() const override { return tool; }
    void setSelectedTool(int toolState) override { tool = toolState; }
    void resetSelectedTool() override { ++toolResets; }
    void clearSelection() override { ++selectionClears; }
    int getSelectedBrowser() const override { return browser; }
    void setSelectedBrowser(int browserState) override { browser = browserState; }
    void requestRedraw() override { ++redraws; }
    void notifyUpdateRequested() override { ++updates; }
    void updateFrame(float) override { ++frameUpdates; }
    void showCotation(core::CotationEntity*, const math::Vector3<float>&, bool, float, float) override
    {
        ++shownCotations;
    }
    void hideCotation() override { ++hiddenCotations; }
    void notifyLastPickedMaterialChanged(const std::string& material) override { pickedMaterial = material; }
    void notifyLastPickedOverlayColorChanged(const std::pair<float, float>& color) override { pickedOverlay = color; }
    void abortDragAndDrop() override { ++abortedDrags; }
    std::string getInterfaceFontFile() const override { return "NotoSans-Regular.ttf"; }
    void switchEditionMode() override { ++modeSwitches; }
    bool isWindowFullscreen() const override { return fullscreen; }
    void setFullscreen(bool on) override { fullscreen = on; }
    void requestHideMenus() override { ++menuHides; }

    std::vector<core::EEditionModeState> modes;
    std::vector<bool> visitorModes;
    int tool = core::ToolStateNone;
    int browser = core::BrowserStateNone;
    int toolResets = 0;
    int selectionClears = 0;
    int redraws = 0;
    int updates = 0;
    int frameUpdates = 0;
    int shownCotations = 0;
    int hiddenCotations = 0;
    int abortedDrags = 0;
    int modeSwitches = 0;
    int menuHides = 0;
    bool fullscreen = false;
    std::string pickedMaterial;
    std::pair<float, float> pickedOverlay{-1.0f, -1.0f};
};

// The managers a test made itself (settings, texts, skins, cut volumes, catalogue, a camera, a
// day time), handed to the context as the program hands its own; what the context holds
// already stays.
inline void handOverTestManagers(core::EditorContext& context)
{
    core::Services& services = context.services();
    if (!services.settings)
        services.settings = core::Settings::instance();
    if (!services.localizer)
        services.localizer = core::Localizer::instance();
    if (!services.skins)
        services.skins = core::SkinManager::instance();
    if (!services.booleans)
        services.booleans = core::ObjectBooleanManager::instance();
    if (!services.catalogue)
        services.catalogue = core::DatabaseManager::getInstance();
    if (!services.camera)
        services.camera = core::CameraManager::instance();
    if (!services.dayTime)
        services.dayTime = core::DayTimeManager::instance();
}

// An editor without a program around it: a session, a selection and the context over them,
// for the parts that are handed a context (cameras, scenes, sites, tools, entities).
struct Editor {
    Editor() = default;
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    RecordingEditorHost host;
    core::EditSession session{host};
    core::SelectionModel selection;
    core::EditorContext context{session, selection, host};
};

} // namespace dmvtest
