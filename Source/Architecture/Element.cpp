/*
 * Gives the elements of the model their shared state: kind mask, validity, listeners, bounding box
 * and id. An element reaches the architecture only through its storey, so its id is reserved on
 * load and released on destruction only when a storey leads to one. setValid goes through a
 * command, which applies the value with setValidWithoutCommand.
 */
#include "Architecture/Element.h"

#include <algorithm>

#include "Architecture/Architecture.h"
#include "Architecture/SetPropertyCommand.h"
#include "Architecture/Storey.h"
#include "Architecture/architecture.pb.h"

namespace arch {

Element::Element(Storey* storey, Id id) : Identifier(id), m_storey(storey)
{
    setValidWithoutCommand(true);
}

Element::~Element()
{
    if (Architecture* architecture = getArchitecture())
        architecture->releaseId(m_id);
    // The flag is raised once, and its dependents are marked dirty so that whatever read
    // isDestroyed() evaluates again.
    if (!m_destroyed.getStoredValue()) {
        m_destroyed.getMutable() = true;
        m_destroyed.markDependentsDirty();
    }
}

Architecture* Element::getArchitecture() const
{
    return m_storey ? m_storey->getArchitecture() : nullptr;
}

void Element::setKind(ElementType type)
{
    m_type = static_cast<std::int32_t>(type);
    switch (type) {
    case ElementType::Wall:
    case ElementType::Room:
        // Walls and rooms count as structures too: a wall gets bits 0, 2 and 3, mask 13, so
        // isKind(Structure) holds for it.
        m_kindMask = kindBit(ElementType::Element) | kindBit(ElementType::Structure) | kindBit(type);
        break;
    default:
        m_kindMask = kindBit(ElementType::Element) | kindBit(type);
        break;
    }
}

void Element::setValidWithoutCommand(bool valid)
{
    if (m_valid.get() != valid)
        m_valid.set(valid);
}

void Element::setValid(bool valid)
{
    pushSetProperty(getArchitecture(), m_id, &Element::setValidWithoutCommand, m_valid.get(), valid);
}

void Element::addListener(ElementListener* listener)
{
    m_listeners.push_back(listener);
}

void Element::removeListener(ElementListener* listener)
{
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it != m_listeners.end())
        m_listeners.erase(it);
}

void Element::notifyDestroying()
{
    // Iterating over a copy lets a listener remove itself from inside the call without
    // invalidating the loop.
    const std::vector<ElementListener*> copy = m_listeners;
    for (ElementListener* listener : copy)
        listener->onElementDestroying(this);
}

void Element::onAABBChanged()
{
    m_indexedAABB = m_aabb.getStoredValue();
}

void Element::loadFromProto(const proto::arch::Element& message)
{
    m_id = idFromProto(message.super());
    if (!m_valid.getStoredValue())
        m_valid.set(true);
    m_isGenerated = message.has_isgenerated() ? message.isgenerated() : false;
    if (Architecture* architecture = getArchitecture())
        architecture->reserveId(m_id);
}

void Element::saveToProto(proto::arch::Element* message) const
{
    idToProto(m_id, message->mutable_super());
    message->set_isgenerated(m_isGenerated);
}

float Element::storeyAltitude() const
{
    return m_storey ? m_storey->getAltitude() : 0.0f;
}

} // namespace arch
