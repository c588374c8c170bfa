/*
 * Keeps a 2D box as its two extreme corners and grows it point by point from an empty state in
 * which minimum lies above maximum. isValid tells that state apart, and equality and the ring
 * conversion depend on it.
 */
#pragma once

#include <algorithm>

#include "Math/MathConstants.h"
#include "Math/Polygon2.h"
#include "Math/Vector2.h"

namespace math {

// Defaults to the empty box.
template <typename T>
struct AABB2 {
    Vector2<T> minimum{T(kFloatMax), T(kFloatMax)};
    Vector2<T> maximum{T(-kFloatMax), T(-kFloatMax)};

    constexpr AABB2() = default;
    constexpr AABB2(const Vector2<T>& mn, const Vector2<T>& mx) : minimum(mn), maximum(mx) {}

    bool isValid() const { return minimum.x <= maximum.x && minimum.y <= maximum.y; }
    void extend(const Vector2<T>& p)
    {
        // The first point replaces both limits of an empty box: (3, 4) gives minimum and maximum
        // (3, 4), a valid box of zero size.
        minimum = {std::min(minimum.x, p.x), std::min(minimum.y, p.y)};
        maximum = {std::max(maximum.x, p.x), std::max(maximum.y, p.y)};
    }
    // An empty box is unequal even to itself.
    bool operator==(const AABB2& o) const
    {
        return isValid() && o.isValid() && minimum == o.minimum && maximum == o.maximum;
    }
    bool operator!=(const AABB2& o) const { return !(*this == o); }
};

// Counter-clockwise corners from (min x, min y); an empty ring for an empty box.
template <typename T>
inline Polygon2<T> aabb2Ring(const AABB2<T>& box)
{
    Polygon2<T> ring;
    if (!box.isValid())
        return ring;
    ring.reserve(4);
    ring.push_back({box.minimum.x, box.minimum.y});
    ring.push_back({box.maximum.x, box.minimum.y});
    ring.push_back({box.maximum.x, box.maximum.y});
    ring.push_back({box.minimum.x, box.maximum.y});
    return ring;
}

using AABB2f = AABB2<float>;

} // namespace math
