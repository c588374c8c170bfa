#pragma once

#include "Math/Vector2.h"

namespace core {

// What an alignment query found for one point: the snapped coordinates (the point's own where
// nothing was found), whether each axis found a target, and the offsets a solver chose for it.
struct AxisSnap {
    math::Vector2f snapped{0.0f, 0.0f};
    math::Vector2f offset{0.0f, 0.0f};
    bool xFound = false;
    bool yFound = false;
};

} // namespace core
