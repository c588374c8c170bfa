/*
 * Creates the tools, keeps them in an array indexed by tool state, and lets two state machines
 * choose the current tool and the browser page. A tool request first cancels the current tool,
 * then asks the machine, and tells the listeners only if the state moved. Entering a browser page
 * also puts the tool back to the default. Entity notices reach every tool, while selection
 * requests go to the selection tool alone. Listeners are held as plain pointers and not owned, so
 * they must be removed before they are destroyed.
 */
#include "Core/Tools/ToolManager.h"

#include <algorithm>

#include "Core/Tools/CommentTracer.h"
#include "Core/Tools/InactiveTool.h"
#include "Core/Tools/PipetteTool.h"
#include "Core/Tools/RoomTracer.h"
#include "Core/Tools/SelectionTool.h"
#include "Core/Tools/WallTracer.h"
#include "Core/Tools/WireTracer.h"
#include "Platform/Logger.h"

namespace core {

namespace {
// Set by the constructor and null again after the destructor, so instance() can return null.
ToolManager* g_instance = nullptr;
} // namespace

ToolManager* ToolManager::instance() { return g_instance; }

ToolManager::ToolManager(EditorContext& context) : ElementEntityInstanciationListener(context)
{
    if (g_instance)
        LOG_ERROR("A second tool manager replaces the first");
    g_instance = this;
    // getTool looks tools up by state number, so each one has to sit at the index of its own
    // state.
    m_tools[ToolStateNone] = std::make_unique<InactiveTool>();
    m_tools[ToolStateSelection] = std::make_unique<SelectionTool>(context);
    m_tools[ToolStateTerrainTrace] = std::make_unique<RoomTracer>(context, RoomTracer::KindTerrain);
    m_tools[ToolStateRoomTrace] = std::make_unique<RoomTracer>(context, RoomTracer::KindRoom);
    m_tools[ToolStateWallTrace] = std::make_unique<WallTracer>(context, WallTracer::KindFreeWall);
    m_tools[ToolStateWireTrace] = std::make_unique<WireTracer>(context, this);
    m_tools[ToolStateCommentTrace] = std::make_unique<CommentTracer>(context, this);
    m_tools[ToolStatePipette] = std::make_unique<PipetteTool>(context);
    getSelectionTool()->getSelectionModel()->addListener(this);

    // From no tool only the selection tool is reached; asking for the current tool again
    // returns to the default one.
    m_toolMachine.addTransition(ToolStateNone, ToolStateNone, kDefaultToolState);
    m_toolMachine.addTransition(ToolStateNone, ToolStateSelection, ToolStateSelection);
    // Asking for the wall tool while tracing rooms goes straight to it; asking for the room tool
    // again goes to selection. Selection asked for twice stays selection, as it is the default
    // itself.
    for (Machine::State from = ToolStateSelection; from < Machine::State(kToolCount); ++from)
        for (Machine::State to = 0; to < Machine::State(kToolCount); ++to)
            m_toolMachine.addTransition(from, to, from == to ? kDefaultToolState : to);
    // Asking for the open page again closes the browser, and another page replaces it directly.
    // None to none gets no entry.
    for (Machine::State from = 0; from < Machine::State(kBrowserCount); ++from)
        for (Machine::State to = 0; to < Machine::State(kBrowserCount); ++to)
            if (from != BrowserStateNone || to != BrowserStateNone)
                m_browserMachine.addTransition(from, to, from == to ? Machine::State(BrowserStateNone) : to);
    // Starts at 1, so state 0 has no enter callback.
    for (Machine::State page = 1; page < Machine::State(kBrowserCount); ++page)
        m_browserMachine.setCallbacks(page, &ToolManager::onBrowserPageEntered, nullptr);

    m_toolMachine.start(this, kDefaultToolState);
    m_browserMachine.start(this, BrowserStateNone);
    followCurrentSite();
}

ToolManager::~ToolManager()
{
    g_instance = nullptr;
    // The model is reached through the selection tool, so this has to happen before the tools are
    // reset below.
    getSelectionTool()->getSelectionModel()->removeListener(this);
    detachFromScene();
    for (std::unique_ptr<Tool>& tool : m_tools)
        tool.reset();
    m_toolMachine.stop();
    m_browserMachine.stop();
}

SelectionTool* ToolManager::getSelectionTool() const
{
    // The cast holds because the constructor puts a SelectionTool at this index and nothing else
    // is stored there later.
    return static_cast<SelectionTool*>(m_tools[ToolStateSelection].get());
}

Tool* ToolManager::getTool(int state) const
{
    // The range check also covers a stopped machine, whose state reads as -1 and gives null.
    return state >= 0 && state < kToolCount ? m_tools[static_cast<std::size_t>(state)].get() : nullptr;
}

Tool* ToolManager::getCurrentTool() const { return getTool(getToolState()); }

void ToolManager::setToolState(unsigned state)
{
    const int before = getToolState();
    // Also when nothing changes: asking for the selection tool again empties the selection.
    if (Tool* tool = getCurrentTool())
        tool->cancel();
    m_toolMachine.requestState(state);
    const int after = getToolState();
    if (after == before)
        return;
    // A listener may add or remove listeners from its callback, which would invalidate iterators
    // into m_listeners. With the copy, one added during the round waits for the next change, and
    // one removed is still called in this round.
    const std::vector<ToolManagerListener*> copy = m_listeners;
    for (ToolManagerListener* listener : copy)
        listener->onToolStateChanged(after);
}

void ToolManager::setBrowserState(unsigned state)
{
    const int before = getBrowserState();
    m_browserMachine.requestState(state);
    const int after = getBrowserState();
    if (after == before)
        return;
    const std::vector<ToolManagerListener*> copy = m_listeners;
    for (ToolManagerListener* listener : copy)
        listener->onBrowserStateChanged(after);
}

// Goes through setToolState, so opening a page also cancels a trace in progress, or empties the
// selection when the selection tool is current.
void ToolManager::onBrowserPageEntered(Machine::State) { setToolState(kDefaultToolState); }

void ToolManager::addListener(ToolManagerListener* listener)
{
    if (listener)
        m_listeners.push_back(listener);
}

void ToolManager::removeListener(ToolManagerListener* listener)
{
    // Takes off one entry only: addListener does not check for duplicates, so a listener added
    // twice is called twice and must be removed twice.
    const auto found = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (found != m_listeners.end())
        m_listeners.erase(found);
}

void ToolManager::onEntityAdded(ElementEntity* entity)
{
    for (const std::unique_ptr<Tool>& tool : m_tools)
        if (tool)
            tool->onElementEntityAdded(entity);
}

void ToolManager::onEntityRemoved(ElementEntity* entity)
{
    for (const std::unique_ptr<Tool>& tool : m_tools)
        if (tool)
            tool->onElementEntityRemoved(entity);
}

void ToolManager::clearSelection()
{
    if (SelectionTool* tool = getSelectionTool())
        tool->clearSelection();
}

void ToolManager::deleteSelection()
{
    if (SelectionTool* tool = getSelectionTool())
        tool->deleteSelection();
}

void ToolManager::select(Entity* entity)
{
    if (SelectionTool* tool = getSelectionTool())
        tool->select(entity, true);
}

} // namespace core
