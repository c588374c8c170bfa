#pragma once

#include <array>
#include <memory>
#include <vector>

#include "Core/Presentation/ApplicationTypes.h"
#include "Core/Entities/ElementEntity.h"
#include "Core/Tools/SelectionActions.h"
#include "Core/Entities/SelectionModel.h"
#include "Utilities/StateMachine.h"

namespace core {

class EditorContext;
class SelectionTool;
class Tool;

class ToolManagerListener {
public:
    virtual ~ToolManagerListener() = default;
    virtual void onToolStateChanged(int) {}
    virtual void onBrowserStateChanged(int) {}
};

// Owns the eight editing tools and decides which one has the input: two small table-driven
// machines, one for the tool and one for the catalogue browser's page.
// It is also the tracers' way to the selection, which its selection tool holds.
class ToolManager : public ElementEntityInstanciationListener, public SelectionModelListener, public SelectionActions {
public:
    static constexpr int kToolCount = 8;
    static constexpr int kBrowserCount = 5;
    static constexpr int kDefaultToolState = ToolStateSelection;

    // Its tools work in the context's editor.
    explicit ToolManager(EditorContext& context);
    ~ToolManager() override;
    ToolManager(const ToolManager&) = delete;
    ToolManager& operator=(const ToolManager&) = delete;

    static ToolManager* instance();

    SelectionTool* getSelectionTool() const;
    Tool* getTool(int state) const;
    // Null while the tool machine is stopped.
    Tool* getCurrentTool() const;
    // -1 while stopped.
    int getToolState() const { return static_cast<int>(m_toolMachine.getState()); }
    int getBrowserState() const { return static_cast<int>(m_browserMachine.getState()); }
    void setToolState(unsigned state);
    void setBrowserState(unsigned state);
    void closeBrowser() { setBrowserState(BrowserStateNone); }

    void addListener(ToolManagerListener* listener);
    void removeListener(ToolManagerListener* listener);

    void onEntityAdded(ElementEntity* entity) override;
    void onEntityRemoved(ElementEntity* entity) override;
    void onSelectionChanged() override {}

    void clearSelection() override;
    void deleteSelection() override;
    void select(Entity* entity) override;

private:
    using Machine = utilities::StateMachine<ToolManager>;
    void onBrowserPageEntered(Machine::State previous);

    Machine m_toolMachine{kToolCount};
    Machine m_browserMachine{kBrowserCount};
    std::array<std::unique_ptr<Tool>, kToolCount> m_tools;
    std::vector<ToolManagerListener*> m_listeners;
};

} // namespace core
