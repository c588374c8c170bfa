/*
 * Declares a note whose four values live in properties, each with a plain setter and an undoable
 * one. The undoable setters are the ones for edits by a user; the plain ones do the actual
 * writing, both for them and for loading.
 */
#pragma once

#include <cstdint>
#include <string>

#include "Architecture/Element.h"
#include "Math/Vector3.h"
#include "Math/Vector4.h"
#include "Utilities/Property.h"

namespace proto {
namespace arch {
class Comment;
} // namespace arch
} // namespace proto

namespace arch {

// A numbered note pinned at a point of the house.
class Comment : public Element {
public:
    // Not yet known to the storey (loading adds it).
    explicit Comment(Storey* storey);
    // Joins the storey.
    Comment(Storey* storey, Id id);
    ~Comment() override;

    // Lets code that holds an Element pointer reach the note without a dynamic_cast.
    Comment* asComment() override { return this; }
    const Comment* asComment() const override { return this; }
    math::AABB3f computeAABB() const override;

    // Returned by reference, so a caller that needs the value after a later set must copy it.
    const math::Vector3f& position() const { return m_position.get(); }
    const std::string& text() const { return m_text.get(); }
    const math::Vector4f& color() const { return m_color.get(); }
    std::int32_t number() const { return m_number.get(); }

    // Writes the property with no command and no comparison; the undoable setters pass these four
    // on by member pointer, so their signatures must match.
    void setPositionWithoutCommand(const math::Vector3f& position) { m_position.set(position); }
    void setTextWithoutCommand(const std::string& text) { m_text.set(text); }
    void setColorWithoutCommand(const math::Vector4f& color) { m_color.set(color); }
    void setNumberWithoutCommand(std::int32_t number) { m_number.set(number); }

    // Undoable; nothing is pushed for the current value.
    void setPosition(const math::Vector3f& position);
    void setText(const std::string& text);
    void setColor(const math::Vector4f& color);
    void setNumber(std::int32_t number);

    void loadFromProto(const proto::arch::Comment& message);
    void saveToProto(proto::arch::Comment* message) const;

private:
    utilities::BasicProperty<math::Vector3f, Comment, &Comment::emptySlot> m_position{this, math::Vector3f(0, 0, 0)};
    utilities::BasicProperty<std::string, Comment, &Comment::emptySlot> m_text{this};
    utilities::BasicProperty<math::Vector4f, Comment, &Comment::emptySlot> m_color{this,
                                                                                   math::Vector4f(0, 0.34f, 0.78f, 1.0f)};
    // Starts at the largest 32-bit signed value, so adding to an unset number would overflow.
    utilities::BasicProperty<std::int32_t, Comment, &Comment::emptySlot> m_number{this, 2147483647};
};

} // namespace arch
