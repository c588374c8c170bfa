#pragma once

#include <any>
#include <memory>
#include <string>
#include <variant>

#include "Architecture/Shallow.h"
#include "Core/Catalogue/DatabaseManager.h"

namespace core {

// A catalogue object to make where it is dropped.
struct ObjectDrag {
    DatabaseManager::ObjectInformation record;
};
// A copy the context menu made of an object or an opening: placed like a catalogue object,
// with the copied part materials.
struct ObjectCopyDrag {
    arch::ShallowObject copy;
};
// A catalogue material for the part it is dropped on; tinted with the last colour the
// pipette picked when `lastPickedOverlay` is set.
struct MaterialDrag {
    DatabaseManager::MaterialInformation record;
    bool lastPickedOverlay = false;
};

// What a drag from the browsers carries, from the input item to the drop handler.
using DragPayload = std::variant<ObjectDrag, ObjectCopyDrag, MaterialDrag>;
// As the engine's drag events hold it (an std::any, which the engine cannot look into).
using SharedDragPayload = std::shared_ptr<const DragPayload>;

// The payload an engine drag event carries; null for none or one of another type.
inline const DragPayload* dragPayloadOf(const std::any& held)
{
    const auto* shared = std::any_cast<SharedDragPayload>(&held);
    return shared ? shared->get() : nullptr;
}

} // namespace core
