/*
 * Supplies 2D vector arithmetic, lengths and a signed angle. The rule for short vectors sits in
 * normalize: a length not above epsilon gives the zero vector instead of a division by a tiny
 * number. normalizedOrZero applies it to a copy, and signedAngle builds on that.
 */
#pragma once

#include <cmath>

#include "Math/MathConstants.h"

namespace math {

template <typename T>
struct Vector2 {
    T x{};
    T y{};

    constexpr Vector2() = default;
    constexpr Vector2(T x_, T y_) : x(x_), y(y_) {}

    constexpr Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(T s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(T s) const { return {x / s, y / s}; }
    Vector2& operator+=(const Vector2& o) { x += o.x; y += o.y; return *this; }
    Vector2& operator-=(const Vector2& o) { x -= o.x; y -= o.y; return *this; }
    Vector2& operator*=(T s) { x *= s; y *= s; return *this; }
    // Exact comparison with no tolerance, so results of rounding may differ.
    constexpr bool operator==(const Vector2& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const Vector2& o) const { return !(*this == o); }

    constexpr T dot(const Vector2& o) const { return x * o.x + y * o.y; }
    // z of the 3D cross product: positive when o is counter-clockwise from this.
    constexpr T cross(const Vector2& o) const { return x * o.y - y * o.x; }
    // Saves the square root where lengths are merely compared.
    T squaredLength() const { return x * x + y * y; }
    T length() const { return std::sqrt(x * x + y * y); }

    Vector2 normalizedOrZero(T epsilon = T(kEpsilon)) const
    {
        Vector2 v = *this;
        v.normalize(epsilon);
        return v;
    }

    // Returns the former length, or 0 when the vector was set to zero.
    T normalize(T epsilon = T(kEpsilon))
    {
        const T len = length();
        // (3,4) has length 5 and becomes (0.6,0.8). A NaN length fails this test too and ends as
        // zero.
        if (epsilon < len) {
            // Divided, not multiplied by the reciprocal: each component rounds once.
            x /= len;
            y /= len;
            return len;
        }
        *this = Vector2();
        return T(0);
    }

    // In [-pi, pi], positive when `to` is counter-clockwise from `from`.
    static T signedAngle(const Vector2& from, const Vector2& to)
    {
        const Vector2 a = from.normalizedOrZero(T(kEpsilon));
        const Vector2 b = to.normalizedOrZero(T(kEpsilon));
        // The cosine of the angle, as both vectors are of unit length. If either was set to zero,
        // d is 0 and the angle has size pi/2.
        const T d = a.dot(b);
        T angle;
        // Rounding can push d slightly past 1 or -1, where acos returns NaN; the two limits catch
        // that.
        if (d >= T(0.9999999))
            angle = T(0);
        else if (d <= T(-0.9999999))
            angle = T(kPi);
        else
            angle = T(std::acos(double(d)));
        // acos covers 0 to pi without a sign, so the cross product supplies it: from (1,0) to
        // (0,-1) it is -1, giving -pi/2. Exactly opposite vectors have a cross product of 0 and
        // keep +pi.
        if (from.x * to.y - from.y * to.x < T(0))
            angle = -angle;
        return angle;
    }
};

// Lets the scalar stand on the left, as in 2 * v.
template <typename T>
constexpr Vector2<T> operator*(T s, const Vector2<T>& v) { return v * s; }

using Vector2f = Vector2<float>;
using Vector2d = Vector2<double>;

} // namespace math
