/*
 * Carries out material edits, listener notices and saving for one environment. A recorded edit
 * goes from setMaterial to pushSetProperty, which receives setMaterialWithoutCommand as the setter
 * together with the old and new values; loading calls that setter directly and so pushes no
 * command.
 */
#include "Architecture/Environment.h"

#include <algorithm>

#include "Architecture/Architecture.h"
#include "Architecture/SetPropertyCommand.h"
#include "Architecture/architecture.pb.h"

namespace arch {

Environment::Environment(Architecture* architecture, Id id) : Identifier(id), m_architecture(architecture) {}

Environment::~Environment()
{
    // Gives back the identifier held now, which after loadFromProto is the saved one.
    if (m_architecture)
        m_architecture->releaseId(m_id);
}

void Environment::setMaterialWithoutCommand(const std::string& material)
{
    m_material.set(material);
}

void Environment::setMaterial(const std::string& material, bool skipWhenEqual)
{
    const std::string current = m_material.get();
    if (skipWhenEqual && current == material)
        return;
    pushSetProperty(m_architecture, m_id, &Environment::setMaterialWithoutCommand, current, material);
}

void Environment::removeListener(EnvironmentListener* listener)
{
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it != m_listeners.end())
        m_listeners.erase(it);
}

void Environment::update()
{
    // Cleared before the calls, so a listener that calls markDirty leaves the environment dirty
    // for the next update.
    m_flags &= ~1u;
    // Over the live vector, by index: listeners must not register from inside the call.
    for (std::size_t i = 0; i < m_listeners.size(); ++i)
        m_listeners[i]->onEnvironmentUpdated(this);
}

void Environment::saveToProto(proto::arch::Environment* message) const
{
    idToProto(m_id, message->mutable_super());
    proto::arch::MetaDataKeyValue* entry = message->mutable_meta_data()->add_custom_data();
    entry->set_key("material");
    entry->set_value_string(m_material.getStoredValue());
}

void Environment::loadFromProto(const proto::arch::Environment& message)
{
    m_id = idFromProto(message.super());
    // With no "material" entry the present material stays; with several, the last one wins.
    for (const proto::arch::MetaDataKeyValue& entry : message.meta_data().custom_data())
        if (entry.key() == "material")
            setMaterialWithoutCommand(entry.value_string());
}

} // namespace arch
