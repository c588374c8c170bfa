/*
 * Provides the catalogue for a house that has none, so callers can query it through the same
 * interface without a null test.
 */
#include "Architecture/ModelCatalogue.h"

namespace arch {

namespace {

class NoModelCatalogue final : public ModelCatalogue {
public:
    int placementKind(const std::string& /*typeName*/) const override { return 0; }
    bool hasModel(const std::string& /*typeName*/) const override { return true; }
    math::AABB3f modelBounds(const std::string& /*typeName*/) const override { return math::AABB3f(); }
    std::vector<BooleanRing> booleanVolumes(const Object& /*object*/) const override { return {}; }
};

} // namespace

const ModelCatalogue& ModelCatalogue::none()
{
    // Built on the first call and kept until the program ends, so the returned reference outlives
    // its callers.
    static const NoModelCatalogue catalogue;
    return catalogue;
}

} // namespace arch
