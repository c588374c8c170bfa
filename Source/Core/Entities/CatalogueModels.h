#pragma once

#include "Architecture/ModelCatalogue.h"

namespace core {

class DatabaseManager;

// The program's catalogue as its houses ask about models: the placement kinds of the object
// database, the model files under the resources and the bounds of their meshes. Each answer
// reads the catalogue it was last handed and the resources of the moment; without an object
// database every type has a model and is free-standing, and without the engine's model loader
// every box is empty.
class CatalogueModels : public arch::ModelCatalogue {
public:
    explicit CatalogueModels(const DatabaseManager* catalogue = nullptr) : m_catalogue(catalogue) {}
    // The catalogue made in place of the last one, or none once it has gone (not owned).
    void setCatalogue(const DatabaseManager* catalogue) { m_catalogue = catalogue; }

    int placementKind(const std::string& typeName) const override;
    bool hasModel(const std::string& typeName) const override;
    math::AABB3f modelBounds(const std::string& typeName) const override;
    // The entities cut floors and ceilings themselves: the model asks for none.
    std::vector<arch::BooleanRing> booleanVolumes(const arch::Object& object) const override;

private:
    const DatabaseManager* m_catalogue = nullptr;
};

} // namespace core
