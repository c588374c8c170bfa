#pragma once

#include "Math/Polygon2.h"
#include "Math/Segment2.h"
#include "Math/Vector2.h"

// Footprint arithmetic that the wall's outline code and its junction fitting share.
namespace arch {
namespace junction {

// Distances below this are one point for the junction solver.
constexpr float kTolerance = 0.001f;
// A fitted footprint with less area falls back to the plain outline.
constexpr float kFootprintMinArea = 1.0000001e-6f;

// Edge k (mod 6) of a six-point wall ring.
math::Segment2f ringEdge(const math::Polygon2f& ring, int k);
bool parallel(const math::Vector2f& a, const math::Vector2f& b);
bool perpendicular(const math::Vector2f& a, const math::Vector2f& b);

} // namespace junction
} // namespace arch
