#pragma once

#include "Architecture/ModelCatalogue.h"

namespace core {

// The program's catalogue as its houses ask about models: the placement kinds of the object
// database, the model files under the resources and the bounds of their meshes. Each answer
// reads the catalogue and resources of the moment (a reloaded database is seen at once);
// without an object database every type has a model and is free-standing, and without the
// engine's model loader every box is empty.
class CatalogueModels : public arch::ModelCatalogue {
public:
    int placementKind(const std::string& typeName) const override;
    bool hasModel(const std::string& typeName) const override;
    math::AABB3f modelBounds(const std::string& typeName) const override;
    // The entities cut floors and ceilings themselves: the model asks for none.
    std::vector<arch::BooleanRing> booleanVolumes(const arch::Object& object) const override;
};

} // namespace core
