/*
 * Holds the site's ground material, a dirty flag and the listeners to notify. markDirty only sets
 * the flag; the listeners hear of it when update runs, which clears the flag and then calls them
 * in the order they were added.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Architecture/Id.h"
#include "Utilities/Property.h"

namespace proto {
namespace arch {
class Environment;
} // namespace arch
} // namespace proto

namespace arch {

class Architecture;
class Environment;

class EnvironmentListener {
public:
    virtual ~EnvironmentListener() = default;
    virtual void onEnvironmentChanged(Environment* /*environment*/) {}
    virtual void onEnvironmentUpdated(Environment* /*environment*/) {}
};

// The site around the building: its ground material.
class Environment : public Identifier {
public:
    Environment(Architecture* architecture, Id id);
    ~Environment() override;

    Architecture* getArchitecture() const { return m_architecture; }

    const std::string& getMaterial() const { return m_material.get(); }
    void setMaterialWithoutCommand(const std::string& material);
    void setMaterial(const std::string& material, bool skipWhenEqual);
    // Passes false, so a command is pushed even when the material is already empty.
    void resetMaterial() { setMaterial(std::string(), false); }

    // Duplicates are kept: a listener added twice is called twice per update and needs two
    // removals.
    void addListener(EnvironmentListener* listener) { m_listeners.push_back(listener); }
    void removeListener(EnvironmentListener* listener);

    void markDirty() { m_flags |= 1u; }
    bool isDirty() const { return (m_flags & 1u) != 0; }
    void update();

    void saveToProto(proto::arch::Environment* message) const;
    // Replaces the identifier with the saved one; the architecture re-registers it.
    void loadFromProto(const proto::arch::Environment& message);

    void emptySlot() {}

private:
    Architecture* m_architecture;
    utilities::BasicProperty<std::string, Environment, &Environment::emptySlot> m_material{this};
    // Not owned: a listener must be removed before it is destroyed, or update calls through a
    // dangling pointer.
    std::vector<EnvironmentListener*> m_listeners;
    std::uint32_t m_flags = 1u;
};

} // namespace arch
