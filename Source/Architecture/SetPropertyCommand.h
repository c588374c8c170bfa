#pragma once

#include <type_traits>
#include <typeinfo>

#include "Architecture/Architecture.h"
#include "Architecture/Id.h"
#include "Platform/Logger.h"
#include "Utilities/UndoCommand.h"

namespace arch {

// One undoable change of one value. It finds its object again by identifier each time it
// runs, so it survives the object being destroyed and re-created under the same identifier.
template <typename Owner, typename Value>
class SetPropertyCommand : public utilities::UndoCommandGroup {
public:
    using Stored = std::remove_cv_t<std::remove_reference_t<Value>>;
    using Setter = void (Owner::*)(Value);

    SetPropertyCommand(Id id, Setter setter, Stored oldValue, Stored newValue, Architecture* architecture)
        : m_id(id), m_setter(setter), m_oldValue(std::move(oldValue)), m_newValue(std::move(newValue)),
          m_architecture(architecture)
    {
    }

    void redo() override
    {
        UndoCommandGroup::redo();
        apply(m_newValue);
    }

    void undo() override
    {
        apply(m_oldValue);
        UndoCommandGroup::undo();
    }

    Id getElementId() const { return m_id; }
    const Stored& getOldValue() const { return m_oldValue; }
    const Stored& getNewValue() const { return m_newValue; }

private:
    void apply(const Stored& value)
    {
        Owner* owner = m_architecture ? dynamic_cast<Owner*>(m_architecture->findElement(m_id)) : nullptr;
        if (!owner) {
            LOG_ERROR("Property change skipped: no %s with id %u", typeid(Owner).name(), m_id.value());
            return;
        }
        (owner->*m_setter)(value);
    }

    Id m_id;
    Setter m_setter;
    Stored m_oldValue;
    Stored m_newValue;
    Architecture* m_architecture;
};

// Builds the command and pushes it on the architecture's open command group (which runs it).
template <typename Owner, typename Value, typename Old, typename New>
bool pushSetProperty(Architecture* architecture, Id id, void (Owner::*setter)(Value), Old&& oldValue,
                     New&& newValue)
{
    if (!architecture) {
        LOG_ERROR("Property change of element %u without an architecture", id.value());
        return false;
    }
    return architecture->pushCommand(new SetPropertyCommand<Owner, Value>(
        id, setter, std::forward<Old>(oldValue), std::forward<New>(newValue), architecture));
}

} // namespace arch
