/*
 * Accumulates points and boxes into a 3D axis-aligned box and carries that box through transforms.
 * Both transforms rebuild the box from its eight corners and leave an empty one empty.
 */
#pragma once

#include <algorithm>

#include "Math/MathConstants.h"
#include "Math/Matrix4.h"
#include "Math/Transform3.h"
#include "Math/Vector3.h"

namespace math {

// Defaults to the empty box (largest float to its negative), the start of every accumulation.
template <typename T>
struct AABB3 {
    Vector3<T> minimum{T(kFloatMax), T(kFloatMax), T(kFloatMax)};
    Vector3<T> maximum{T(-kFloatMax), T(-kFloatMax), T(-kFloatMax)};

    constexpr AABB3() = default;
    constexpr AABB3(const Vector3<T>& mn, const Vector3<T>& mx) : minimum(mn), maximum(mx) {}

    static constexpr AABB3 empty() { return AABB3(); }

    bool isValid() const
    {
        return minimum.x <= maximum.x && minimum.y <= maximum.y && minimum.z <= maximum.z;
    }

    void extend(const Vector3<T>& p)
    {
        minimum = {std::min(minimum.x, p.x), std::min(minimum.y, p.y), std::min(minimum.z, p.z)};
        maximum = {std::max(maximum.x, p.x), std::max(maximum.y, p.y), std::max(maximum.z, p.z)};
    }
    void include(const Vector3<T>& p) { extend(p); }
    void include(const AABB3& b)
    {
        minimum = {std::min(minimum.x, b.minimum.x), std::min(minimum.y, b.minimum.y),
                   std::min(minimum.z, b.minimum.z)};
        maximum = {std::max(maximum.x, b.maximum.x), std::max(maximum.y, b.maximum.y),
                   std::max(maximum.z, b.maximum.z)};
    }

    // Meaningful for a valid box only: with float, the empty one has its centre at 0 and a size
    // that overflows to minus infinity.
    Vector3<T> center() const { return (minimum + maximum) * T(0.5); }
    Vector3<T> size() const { return maximum - minimum; }
    // Bits 0, 1 and 2 of i pick the maximum in x, y and z: i = 5 gives (max x, min y, max z).
    Vector3<T> corner(int i) const
    {
        return {(i & 1) ? maximum.x : minimum.x, (i & 2) ? maximum.y : minimum.y,
                (i & 4) ? maximum.z : minimum.z};
    }

    // Two invalid boxes are never equal.
    bool operator==(const AABB3& o) const
    {
        return isValid() && o.isValid() && minimum == o.minimum && maximum == o.maximum;
    }
    bool operator!=(const AABB3& o) const { return !(*this == o); }

    void transform(const Matrix4<T>& m)
    {
        // Without this the corners of an empty box would span a huge valid one.
        if (!isValid())
            return;
        // The result encloses the turned box, so repeated turns make it grow: a unit square turned
        // by 45 degrees about z gets sides of 1.41, and turned back, of 2.
        AABB3 r;
        for (int i = 0; i < 8; ++i)
            r.extend(Matrix4<T>::transformPoint(m, corner(i)));
        *this = r;
    }

    AABB3 transformedByTransform3(const Transform3<T>& t) const
    {
        if (!isValid())
            return *this;
        AABB3 r;
        for (int i = 0; i < 8; ++i)
            r.extend(Transform3<T>::transformPoint(t, corner(i)));
        return r;
    }
};

using AABB3f = AABB3<float>;

} // namespace math
