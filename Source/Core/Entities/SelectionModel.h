#pragma once

#include <vector>

#include "Utilities/Property.h"

namespace core {

class Entity;

class SelectionModelListener {
public:
    virtual ~SelectionModelListener() = default;
    virtual void onSelectionChanged() {}
};

// The program's one selection: an ordered list of entities, not owned, read through a property
// so that bindings over it follow its changes.
class SelectionModel {
public:
    using EntityList = std::vector<Entity*>;

    SelectionModel() = default;
    SelectionModel(const SelectionModel&) = delete;
    SelectionModel& operator=(const SelectionModel&) = delete;

    void select(Entity* entity, bool clearFirst);
    void deselect(Entity* entity);
    void clear(bool notify);
    bool contains(const Entity* entity) const;
    bool isEmpty() const { return m_selection.get().empty(); }
    const EntityList& getSelection() const { return m_selection.get(); }

    void addListener(SelectionModelListener* listener);
    void removeListener(SelectionModelListener* listener);

    void emptySlot() {}

private:
    void notify();

    std::vector<SelectionModelListener*> m_listeners;
    utilities::BasicVectorProperty<EntityList, SelectionModel, &SelectionModel::emptySlot> m_selection{this};
};

} // namespace core
