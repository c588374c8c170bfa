#pragma once

namespace math {

// Smallest length treated as a direction; callers across the model pass it.
constexpr float kEpsilon = 1.1920929e-7f;
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kFloatMax = 3.4028235e38f;
// Plan and model coordinates beyond this (metres) are damage, not a house: refused like NaN.
constexpr float kMaxCoordinate = 1.0e5f;

// acos/asin of a dot product: rounding can push |d| past 1 and turn the angle into NaN.
template <typename T>
inline T clampUnit(T d)
{
    return d < T(-1) ? T(-1) : (d > T(1) ? T(1) : d);
}

} // namespace math
