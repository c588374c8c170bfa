/*
 * Writes recorded transforms back into their objects, on undo for the opening role and on redo for
 * the closing one; in the opposite direction each command does nothing.
 */
#include "Architecture/StoredTransformsCommand.h"

#include <utility>

#include "Architecture/Architecture.h"
#include "Architecture/Element.h"
#include "Architecture/Object.h"

namespace arch {

StoredTransformsCommand::StoredTransformsCommand(ERole role, Architecture* architecture,
                                                 std::map<Id, math::Transform3f> values)
    : m_role(role), m_architecture(architecture), m_values(std::move(values))
{
}

void StoredTransformsCommand::undo()
{
    if (m_role == ERole::Opening)
        apply();
}

void StoredTransformsCommand::redo()
{
    if (m_role == ERole::Closing)
        apply();
}

void StoredTransformsCommand::apply() const
{
    // Without an architecture there is no way to find the objects, so the command has no effect.
    if (!m_architecture)
        return;
    // An object gone by now (its creation undone, its destruction redone) has nothing to take.
    for (const auto& entry : m_values) {
        Element* element = dynamic_cast<Element*>(m_architecture->findElement(entry.first));
        // An identifier that now names another kind of element is skipped as well.
        if (Object* object = element ? element->asObject() : nullptr)
            object->applyTransform(entry.second);
    }
}

} // namespace arch
