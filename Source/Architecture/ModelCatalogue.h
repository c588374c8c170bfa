#pragma once

#include <string>
#include <vector>

#include "Math/AABB3.h"
#include "Math/Vector3.h"

namespace arch {

class Object;

// One boolean cut volume of an object's model.
struct BooleanRing {
    int kind = 0;
    // Points in the model's engine axes (x, y up, z).
    std::vector<math::Vector3f> points;
};

// What a house asks of the catalogue its objects come from. The house is handed one when it
// is made; the catalogue outlives it.
class ModelCatalogue {
public:
    virtual ~ModelCatalogue() = default;

    // The placement kind of a type name (Object::FreeStanding, Object::Opening ...).
    virtual int placementKind(const std::string& typeName) const = 0;
    // False for a type whose model is missing: a saved object of it is kept as read.
    virtual bool hasModel(const std::string& typeName) const = 0;
    // The model's bounds, which a loaded object takes (the file does not carry them).
    virtual math::AABB3f modelBounds(const std::string& typeName) const = 0;
    // The floor and ceiling cut volumes of an object's model.
    virtual std::vector<BooleanRing> booleanVolumes(const Object& object) const = 0;

    // A house without a catalogue: kind 0, every type has a model, empty bounds, no cuts.
    static const ModelCatalogue& none();
};

} // namespace arch
