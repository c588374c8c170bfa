#pragma once

#include <vector>

#include "Math/Vector2.h"

namespace arch {
class ControlPoint;
class Storey;
} // namespace arch

namespace core {

// What an alignment query found for one point: the snapped coordinates (the point's own where
// nothing was found), whether each axis found a target, and the offsets a solver chose for it.
struct AxisSnap {
    math::Vector2f snapped{0.0f, 0.0f};
    math::Vector2f offset{0.0f, 0.0f};
    bool xFound = false;
    bool yFound = false;
};

// The point aligned along each axis on the nearest candidate within the tolerance: the extra
// points and, with a storey, the storey's control points near the point's axes; the excluded
// ones never count.
AxisSnap alignOnAxes(arch::Storey* storey, const std::vector<arch::ControlPoint*>& extra,
                     const std::vector<arch::ControlPoint*>& excluded, const math::Vector2<float>& point,
                     float tolerance);

} // namespace core
