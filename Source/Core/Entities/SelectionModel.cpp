/*
 * Keeps the selection list and the entities' own selected flags in step, then tells the listeners
 * once both are changed.
 */
#include "Core/Entities/SelectionModel.h"

#include <algorithm>

#include "Core/Entities/Entity.h"

namespace core {

void SelectionModel::select(Entity* entity, bool clearFirst)
{
    if (!entity)
        return;
    // Clears silently, so replacing a selection reaches the listeners as one change, not two.
    if (clearFirst)
        clear(false);
    m_selection.append(entity);
    entity->setSelected(true);
    notify();
}

void SelectionModel::deselect(Entity* entity)
{
    if (!entity)
        return;
    entity->setSelected(false);
    const EntityList& list = m_selection.get();
    const auto found = std::find(list.begin(), list.end(), entity);
    if (found != list.end())
        m_selection.erase(found);
    notify();
}

void SelectionModel::clear(bool notifyListeners)
{
    // Walks a copy, so the loop stays valid even if setSelected leads back into this model.
    EntityList old = m_selection.get();
    for (Entity* entity : old)
        if (entity)
            entity->setSelected(false);
    m_selection.set({});
    if (notifyListeners)
        notify();
}

bool SelectionModel::contains(const Entity* entity) const
{
    const EntityList& list = m_selection.get();
    return std::find(list.begin(), list.end(), entity) != list.end();
}

void SelectionModel::addListener(SelectionModelListener* listener)
{
    if (listener)
        m_listeners.push_back(listener);
}

void SelectionModel::removeListener(SelectionModelListener* listener)
{
    const auto found = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (found != m_listeners.end())
        m_listeners.erase(found);
}

void SelectionModel::notify()
{
    // The copy lets listeners register or leave during the round; one that leaves is still called
    // in it, so it must outlive the round.
    const std::vector<SelectionModelListener*> copy = m_listeners;
    for (SelectionModelListener* listener : copy)
        listener->onSelectionChanged();
}

} // namespace core
