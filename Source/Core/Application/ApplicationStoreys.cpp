// The storeys of the current site as the interface handles them: listed bottom up, added on
// top, made active and removed.
#include "Core/Application/Application.h"

#include <algorithm>
#include <iterator>

#include "Architecture/Architecture.h"
#include "Architecture/Storey.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Platform/Logger.h"

namespace core {

namespace {

arch::Storey* storeyAt(const arch::Architecture* architecture, int index)
{
    if (!architecture || index < 0 || index >= static_cast<int>(architecture->getStoreys().size()))
        return nullptr;
    return std::next(architecture->getStoreys().begin(), index)->second;
}

} // namespace

std::vector<float> Application::getStoreyAltitudes() const
{
    std::vector<float> altitudes;
    if (const arch::Architecture* architecture = getCurrentArchitecture())
        for (const auto& entry : architecture->getStoreys())
            altitudes.push_back(entry.second->getAltitude());
    return altitudes;
}

int Application::getActiveStoreyIndex() const
{
    const arch::Architecture* architecture = getCurrentArchitecture();
    const arch::Storey* active = m_currentSite ? m_currentSite->getActiveStorey() : nullptr;
    if (!architecture || !active)
        return -1;
    int index = 0;
    for (const auto& entry : architecture->getStoreys()) {
        if (entry.second == active)
            return index;
        ++index;
    }
    return -1;
}

int Application::addStorey()
{
    arch::Architecture* architecture = getCurrentArchitecture();
    if (!architecture || architecture->getStoreys().empty()) {
        LOG_WARNING("No storey can be added without a house");
        return -1;
    }
    // Edits in progress belong to the storey being left.
    cancelAllCommandGroups();
    clearSelection();
    // On top of the highest storey: above its tallest wall, at least a default wall height up
    // (an empty storey reaches no height of its own).
    const arch::Storey* top = architecture->getStoreys().rbegin()->second;
    const float altitude =
        std::max(architecture->getTopAltitude(), top->getAltitude() + architecture->getDefaultWallHeight());
    if (!architecture->createStorey(altitude))
        return -1;
    markProjectModified();
    requestRedraw();
    return getActiveStoreyIndex();
}

bool Application::activateStorey(int index)
{
    arch::Storey* storey = storeyAt(getCurrentArchitecture(), index);
    if (!storey) {
        LOG_WARNING("No storey %d to make active", index);
        return false;
    }
    if (storey == m_currentSite->getActiveStorey())
        return true;
    cancelAllCommandGroups();
    clearSelection();
    m_currentSite->setActiveStorey(storey);
    requestRedraw();
    return true;
}

bool Application::removeStorey(int index)
{
    arch::Architecture* architecture = getCurrentArchitecture();
    arch::Storey* storey = storeyAt(architecture, index);
    if (!storey) {
        LOG_WARNING("No storey %d to remove", index);
        return false;
    }
    if (architecture->getStoreys().size() < 2) {
        LOG_WARNING("The last storey is not removed");
        return false;
    }
    // Commands find their storey by pointer: none may outlive it.
    clearSelection();
    clearUndoStack();
    // The user goes on below the storey removed (above it when it was the lowest).
    if (storey == m_currentSite->getActiveStorey())
        m_currentSite->setActiveStorey(storeyAt(architecture, index > 0 ? index - 1 : 1));
    architecture->destroyStorey(storey);
    markProjectModified();
    requestRedraw();
    return true;
}

} // namespace core
