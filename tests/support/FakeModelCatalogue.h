#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Architecture/ModelCatalogue.h"

namespace dmvtest {

// A catalogue whose answers a test gives; an answer it leaves unset is that of a house
// without a catalogue.
struct FakeModelCatalogue : arch::ModelCatalogue {
    std::function<int(const std::string&)> kinds;
    std::function<bool(const std::string&)> models;
    std::function<math::AABB3f(const std::string&)> bounds;
    std::function<std::vector<arch::BooleanRing>(const arch::Object&)> cuts;

    int placementKind(const std::string& typeName) const override
    {
        return kinds ? kinds(typeName) : none().placementKind(typeName);
    }
    bool hasModel(const std::string& typeName) const override
    {
        return models ? models(typeName) : none().hasModel(typeName);
    }
    math::AABB3f modelBounds(const std::string& typeName) const override
    {
        return bounds ? bounds(typeName) : none().modelBounds(typeName);
    }
    std::vector<arch::BooleanRing> booleanVolumes(const arch::Object& object) const override
    {
        return cuts ? cuts(object) : none().booleanVolumes(object);
    }
};

} // namespace dmvtest
