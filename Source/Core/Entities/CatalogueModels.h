#pragma once

#include "Architecture/ModelCatalogue.h"

namespace core {

class DatabaseManager;
struct Services;

// The program's catalogue as its houses ask about models: the placement kinds of the object
// database, the model files under the resources and the bounds of their meshes. Each answer
// reads the services' catalogue and the resources of the moment (a reloaded database is seen
// at once); without an object database every type has a model and is free-standing, and
// without the engine's model loader every box is empty.
class CatalogueModels : public arch::ModelCatalogue {
public:
    // Not owned; the houses may be made before the services they will read.
    explicit CatalogueModels(const Services* services = nullptr) : m_services(services) {}
    void setServices(const Services* services) { m_services = services; }

    int placementKind(const std::string& typeName) const override;
    bool hasModel(const std::string& typeName) const override;
    math::AABB3f modelBounds(const std::string& typeName) const override;
    // The entities cut floors and ceilings themselves: the model asks for none.
    std::vector<arch::BooleanRing> booleanVolumes(const arch::Object& object) const override;

private:
    const DatabaseManager* catalogue() const;

    const Services* m_services = nullptr;
};

} // namespace core
