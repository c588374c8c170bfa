#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "Math/Vector4.h"

namespace core {

class ContextualMenuInterface;

// What an edited value is, which decides how the panel shows and reads it.
enum class EFieldUnit { Length, Fraction, Text, Colour };

// A length or fraction, a text, or a colour (red, green, blue, alpha in 0..1).
using FieldValue = std::variant<float, std::string, math::Vector4<float>>;

// One value the context panel edits on the selection: what it is called, its unit and limits,
// when it applies, and how it is read from and written to the model. A write runs inside the
// transaction the menu opens under the field's undo name.
struct ContextField {
    const char* key;      // the name the interface knows the field by
    const char* label;    // shown beside it, translated by the interface
    EFieldUnit unit;
    float minimum;        // lengths and fractions: the range a written value is clamped to
    float maximum;
    const char* undoName; // the undo step a write becomes
    bool (*available)(const ContextualMenuInterface& menu);
    FieldValue (*read)(const ContextualMenuInterface& menu);
    // The value, already clamped and of the field's type; false when the selection has
    // nothing it applies to.
    bool (*write)(ContextualMenuInterface& menu, const FieldValue& value);

    // The value as the field's unit takes it (clamped, components in 0..1); false for a value
    // of the wrong type or one that is not finite.
    bool normalise(FieldValue& value) const;
    // What the field answers with nothing selected.
    FieldValue emptyValue() const;
};

// The context panel's fields, in the order it shows them.
class ContextFields {
public:
    static std::size_t count();
    static const ContextField& at(std::size_t index);
    // The field of that key; null when there is none.
    static const ContextField* find(std::string_view key);
    // Its position; -1 when there is none.
    static int indexOf(std::string_view key);
};

} // namespace core
