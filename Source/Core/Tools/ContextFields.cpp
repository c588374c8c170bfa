/*
 * Defines the table of values that can be edited on the selection. An entry pairs limits and an
 * undo name with functions that test, read and write the model through the menu. The menu's
 * setField calls available, then normalise, then write, so a writer receives the right variant
 * type, already within limits. An entry's position in the table is also the field number that the
 * menu and its listeners use. Readers and writers fetch the selected element themselves and answer
 * a default or false when there is none.
 */
#include "Core/Tools/ContextFields.h"

#include <algorithm>
#include <cmath>

#include "Architecture/Comment.h"
#include "Architecture/Element.h"
#include "Architecture/Object.h"
#include "Architecture/Plan.h"
#include "Architecture/Room.h"
#include "Architecture/Wall.h"
#include "Core/Entities/ElementEntity.h"
#include "Core/Entities/PlanEntity.h"
#include "Core/Presentation/EditorContext.h"
#include "Core/Presentation/Settings.h"
#include "Core/Tools/ContextualMenuInterface.h"

namespace core {

namespace {

using Menu = ContextualMenuInterface;

// These three getters throw std::bad_variant_access on another type, so a value must have passed
// normalise for the same field first.
float number(const FieldValue& value) { return std::get<float>(value); }
const std::string& text(const FieldValue& value) { return std::get<std::string>(value); }
const math::Vector4<float>& colour(const FieldValue& value) { return std::get<math::Vector4<float>>(value); }

// Without a settings service, snapping counts as off.
bool snapping(const Menu& menu)
{
    const Settings* settings = menu.getContext().getServices().settings;
    return settings && settings->isSnapEnabled();
}

// Placed by their constraint (on a wall, hung) rather than standing on the floor.
bool isHung(const arch::Object& object) { return object.constraintKind() == 2 || object.constraintKind() == 6; }

// clang-format off
const ContextField kFields[] = {
    {"wallThickness", "Thickness", EFieldUnit::Length, 0.05f, 1.0f, "Wall thickness",
     [](const Menu& m) {
         // With nothing selected the -1 matches no case and the field is unavailable. The category
         // covers the whole selection, while the selected getters look at its first entry, hence
         // the null tests.
         switch (m.hasSelection() ? m.getCommonObjectCategory() : -1) {
         case 3: return m.selectedWall() && m.selectedWall()->isVisible();
         case 4: return m.selectedRoom() && Menu::roomHasVisibleWall(*m.selectedRoom());
         default: return false;
         }
     },
     [](const Menu& m) -> FieldValue {
         if (const arch::Wall* wall = m.selectedWall())
             return wall->thickness();
         return m.selectedRoom() ? m.selectedRoom()->getWallThickness() : 0.0f;
     },
     [](Menu& m, const FieldValue& v) {
         // The wall is tried first and the room second, in the same order as the reader, so a
         // value is written to the element it was read from.
         if (arch::Wall* wall = m.selectedWall())
             wall->setThickness(number(v));
         else if (arch::Room* room = m.selectedRoom())
             room->setWallThickness(number(v));
         else
             return false;
         return true;
     }},
    {"wallHeight", "Height", EFieldUnit::Length, 0.3f, 5.0f, "Wall height",
     [](const Menu& m) {
         switch (m.hasSelection() ? m.getCommonObjectCategory() : -1) {
         // A wall offers its height only in 3D and only when it has no rooms. The room case below
         // is wider: it accepts any mode except 2D.
         case 3: return m.selectedWall() && m.selectedWall()->hasNoRooms() && m.is3D();
         case 4: {
             const arch::Room* room = m.selectedRoom();
             return !m.is2D() && room && (room->isCeilingVisible() || Menu::roomHasVisibleWall(*room));
         }
         default: return false;
         }
     },
     [](const Menu& m) -> FieldValue {
         if (const arch::Wall* wall = m.selectedWall())
             return wall->getHeight();
         return m.selectedRoom() ? m.selectedRoom()->getHeight() : 0.0f;
     },
     [](Menu& m, const FieldValue& v) {
         // Wall and Room share the Structure base, so one setHeight call serves both once either
         // pointer has been found.
         arch::Structure* structure = m.selectedWall();
         if (!structure)
             structure = m.selectedRoom();
         if (!structure)
             return false;
         structure->setHeight(number(v));
         return true;
     }},
    {"objectAltitude", "Altitude", EFieldUnit::Length, 0.0f, 5.0f, "Object altitude",
     [](const Menu& m) { return m.selectedObject() && isHung(*m.selectedObject()) && m.is3D(); },
     [](const Menu& m) -> FieldValue {
         return m.selectedObject() ? arch::computeAABBMinZ(*m.selectedObject()) : 0.0f;
     },
     [](Menu& m, const FieldValue& v) {
         arch::Object* object = m.selectedObject();
         if (!object)
             return false;
         // Works on a copy of the transform; nothing reaches the object until setTransform.
         math::Transform3f t = object->getTransform();
         // The bounds are in the object's own scale, so they are scaled before being subtracted.
         // With altitude 1.2, scale 2 and a lowest bound of -0.5, z becomes 1.2 + 1.0 = 2.2, and
         // the lowest point lies at 2.2 - 1.0 = 1.2. The constraint is updated after the transform
         // so that it works from the new position.
         if (isHung(*object)) {
             // The object's lowest point stands at the altitude.
             t.position.z = number(v) - t.scale.z * object->getBoundsMinZ();
             object->setTransform(t);
             object->updateConstraint(snapping(m), false);
         } else {
             t.position.z = number(v);
             object->setTransform(t);
         }
         return true;
     }},
    {"name", "Name", EFieldUnit::Text, 0.0f, 0.0f, "Room name",
     [](const Menu& m) { return m.categoryIs(4); },
     [](const Menu& m) -> FieldValue { return m.selectedRoom() ? m.selectedRoom()->roomName() : std::string(); },
     [](Menu& m, const FieldValue& v) {
         arch::Room* room = m.selectedRoom();
         if (room)
             room->setRoomName(text(v), true);
         // False makes setField cancel its transaction, so a missing room leaves no undo step.
         return room != nullptr;
     }},
    {"commentText", "Text", EFieldUnit::Text, 0.0f, 0.0f, "Comment text",
     [](const Menu& m) { return m.categoryIs(10); },
     [](const Menu& m) -> FieldValue { return m.selectedComment() ? m.selectedComment()->text() : std::string(); },
     [](Menu& m, const FieldValue& v) {
         arch::Comment* comment = m.selectedComment();
         if (comment)
             comment->setText(text(v));
         return comment != nullptr;
     }},
    {"commentColor", "Colour", EFieldUnit::Colour, 0.0f, 1.0f, "Comment colour",
     [](const Menu& m) { return m.categoryIs(10); },
     [](const Menu& m) -> FieldValue {
         // Opaque white is also what emptyValue gives for a colour, so both fallbacks agree.
         return m.selectedComment() ? m.selectedComment()->color() : math::Vector4<float>(1.0f, 1.0f, 1.0f, 1.0f);
     },
     [](Menu& m, const FieldValue& v) {
         arch::Comment* comment = m.selectedComment();
         if (comment)
             comment->setColor(colour(v));
         return comment != nullptr;
     }},
    {"opacity", "Opacity", EFieldUnit::Fraction, 0.0f, 1.0f, "Plan opacity",
     [](const Menu& m) { return m.categoryIs(8); },
     [](const Menu& m) -> FieldValue { return m.selectedPlan() ? m.selectedPlan()->opacity() : 0.0f; },
     [](Menu& m, const FieldValue& v) {
         // A non-null plan implies a non-null selectedElementEntity, because the plan is obtained
         // through it. That is why the entity is used below without a test.
         arch::Plan* plan = m.selectedPlan();
         if (!plan)
             return false;
         // Not recorded for undo; the plan's entity draws it when there is one.
         if (PlanEntity* entity = m.selectedElementEntity()->asPlanEntity())
             entity->setOpacity(number(v));
         else
             plan->setOpacityWithoutCommand(number(v));
         return true;
     }},
};
// clang-format on

} // namespace

// Checks the variant type first, then that numbers are finite, then clamps in place. When it
// returns false the caller must drop the value: a colour whose last channel is not finite has
// already had its earlier channels clamped.
bool ContextField::normalise(FieldValue& value) const
{
    switch (unit) {
    case EFieldUnit::Length:
    case EFieldUnit::Fraction: {
        const float* v = std::get_if<float>(&value);
        // Clamping alone would not do: a NaN passes through std::clamp unchanged, and an infinity
        // would silently become a limit.
        if (!v || !std::isfinite(*v))
            return false;
        // For wallThickness, limited to 0.05 to 1.0, an input of 2.0 becomes 1.0 and 0.01 becomes
        // 0.05.
        value = std::clamp(*v, minimum, maximum);
        return true;
    }
    case EFieldUnit::Text:
        // Text has no limits to apply, so the minimum and maximum of a text field are not read and
        // an empty string is accepted.
        return std::holds_alternative<std::string>(value);
    case EFieldUnit::Colour: {
        auto* c = std::get_if<math::Vector4<float>>(&value);
        if (!c)
            return false;
        for (float* channel : {&c->x, &c->y, &c->z, &c->w}) {
            if (!std::isfinite(*channel))
                return false;
            *channel = std::clamp(*channel, minimum, maximum);
        }
        return true;
    }
    }
    return false;
}

// Gives the variant alternative that matches the unit, so a caller can get the value by type even
// when nothing is selected.
FieldValue ContextField::emptyValue() const
{
    switch (unit) {
    case EFieldUnit::Text:
        return std::string();
    case EFieldUnit::Colour:
        return math::Vector4<float>(1.0f, 1.0f, 1.0f, 1.0f);
    default:
        return 0.0f;
    }
}

std::size_t ContextFields::count() { return std::size(kFields); }

// There is no bounds check; the index must be below count().
const ContextField& ContextFields::at(std::size_t index) { return kFields[index]; }

// The pointer refers to the static table, so it stays valid and the caller does not own it.
const ContextField* ContextFields::find(std::string_view key)
{
    const int index = indexOf(key);
    return index < 0 ? nullptr : &kFields[index];
}

// A linear scan that compares the characters, not the pointers. Keys must be unique, since the
// first match wins.
int ContextFields::indexOf(std::string_view key)
{
    for (std::size_t i = 0; i < std::size(kFields); ++i)
        if (key == kFields[i].key)
            return static_cast<int>(i);
    return -1;
}

} // namespace core
