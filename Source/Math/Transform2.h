/*
 * Places 2D points by a scale, a rotation and a translation. The rotation is stored as sine and
 * cosine, so transforming a point needs no trigonometric call.
 */
#pragma once

#include "Math/Vector2.h"

namespace math {

// A rotation kept as its sine and cosine.
template <typename T>
struct Rotation2 {
    // Nothing enforces s * s + c * c = 1; other values would also change lengths.
    T s = T(0);
    T c = T(1);
    bool operator==(const Rotation2& o) const { return s == o.s && c == o.c; }
    bool operator!=(const Rotation2& o) const { return !(*this == o); }
};

// Scale, then rotate, then translate.
template <typename T>
struct Transform2 {
    Vector2<T> position{T(0), T(0)};
    Rotation2<T> orientation{};
    Vector2<T> scale{T(1), T(1)};

    Vector2<T> transformPoint(const Vector2<T>& p) const
    {
        const T c = orientation.c, s = orientation.s;
        // With s = 1, c = 0, scale (2,1) and position (5,0), the point (1,0) goes to (5,2).
        return {c * scale.x * p.x - s * scale.y * p.y + position.x,
                s * scale.x * p.x + c * scale.y * p.y + position.y};
    }

    bool operator==(const Transform2& o) const
    {
        return position == o.position && orientation == o.orientation && scale == o.scale;
    }
    bool operator!=(const Transform2& o) const { return !(*this == o); }
};

using Transform2f = Transform2<float>;

} // namespace math
