/*
 * Stores a note's position, text, colour and number as properties and gives two ways to write
 * them. The undoable setters hand the matching WithoutCommand setter to a property command, while
 * loading calls those setters directly and so adds no undo step. Of the two constructors, only the
 * one given an identifier adds the note to its storey.
 */
#include "Architecture/Comment.h"

#include "Architecture/ProtoMath.h"
#include "Architecture/SetPropertyCommand.h"
#include "Architecture/Storey.h"
#include "Architecture/architecture.pb.h"

namespace arch {

Comment::Comment(Storey* storey) : Element(storey, Id())
{
    setKind(ElementType::Comment);
}

Comment::Comment(Storey* storey, Id id) : Element(storey, id)
{
    setKind(ElementType::Comment);
    if (m_storey)
        m_storey->addComment(this);
}

Comment::~Comment() = default;

math::AABB3f Comment::computeAABB() const
{
    math::AABB3f box;
    // Extended by a single point, the box has a place but no size.
    box.extend(position());
    return box;
}

namespace {

template <typename Value, typename Current, typename Next>
void pushIfChanged(Comment* comment, void (Comment::*setter)(Value), const Current& current, const Next& next)
{
    if (current == next)
        return;
    pushSetProperty(comment->getArchitecture(), comment->getId(), setter, current, next);
}

} // namespace

void Comment::setPosition(const math::Vector3f& position)
{
    // The current value is copied out of the property first, so the old value passed on does not
    // change when the setter later writes the new one. The other undoable setters do the same.
    pushIfChanged(this, &Comment::setPositionWithoutCommand, math::Vector3f(m_position.get()), position);
}

void Comment::setText(const std::string& text)
{
    pushIfChanged(this, &Comment::setTextWithoutCommand, std::string(m_text.get()), text);
}

void Comment::setColor(const math::Vector4f& color)
{
    pushIfChanged(this, &Comment::setColorWithoutCommand, math::Vector4f(m_color.get()), color);
}

void Comment::setNumber(std::int32_t number)
{
    pushIfChanged(this, &Comment::setNumberWithoutCommand, std::int32_t(m_number.get()), number);
}

void Comment::loadFromProto(const proto::arch::Comment& message)
{
    Element::loadFromProto(message.super());
    setPositionWithoutCommand(finiteOr(fromProto(message.position()), "comment position", m_id));
    setTextWithoutCommand(message.text());
    setColorWithoutCommand(finiteOr(fromProto(message.color()), "comment colour", m_id));
    setNumberWithoutCommand(message.number());
}

void Comment::saveToProto(proto::arch::Comment* message) const
{
    Element::saveToProto(message->mutable_super());
    toProto(position(), message->mutable_position());
    message->set_text(text());
    toProto(color(), message->mutable_color());
    message->set_number(number());
}

} // namespace arch
