/*
 * Supplies 3D vector arithmetic, products, normalizing and angles. normalize decides what counts
 * as too short, and normalizedOrZero, clampLength, angleBetween and triangleNormal all go through
 * it. Such vectors come back as zero, so callers can meet a zero vector where they expect a
 * direction.
 */
#pragma once

#include <cmath>

#include "Math/MathConstants.h"

namespace math {

template <typename T>
struct Vector3 {
    T x{};
    T y{};
    T z{};

    constexpr Vector3() = default;
    constexpr Vector3(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}

    constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(T s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(T s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(const Vector3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vector3& operator-=(const Vector3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vector3& operator*=(T s) { x *= s; y *= s; z *= s; return *this; }
    // Exact per component; 0 equals -0, and a vector holding NaN is unequal to itself.
    constexpr bool operator==(const Vector3& o) const { return x == o.x && y == o.y && z == o.z; }
    constexpr bool operator!=(const Vector3& o) const { return !(*this == o); }

    constexpr T dot(const Vector3& o) const { return x * o.x + y * o.y + z * o.z; }
    constexpr Vector3 cross(const Vector3& o) const
    {
        // (1,0,0) x (0,1,0) gives (0,0,1); swapping the operands flips the sign.
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    // Component by component (scales).
    constexpr Vector3 cwiseProduct(const Vector3& o) const { return {x * o.x, y * o.y, z * o.z}; }
    T squaredLength() const { return x * x + y * y + z * z; }
    T length() const { return std::sqrt(x * x + y * y + z * z); }

    Vector3 normalizedOrZero(T epsilon = T(kEpsilon)) const
    {
        Vector3 v = *this;
        v.normalize(epsilon);
        return v;
    }

    // Returns the former length, or 0 when the vector was set to zero.
    T normalize(T epsilon = T(kEpsilon))
    {
        const T len = length();
        // Scales by the reciprocal where Vector2 divides, so the last bit of a component can
        // differ from a plain division. A length equal to epsilon counts as too short.
        if (epsilon < len) {
            *this *= T(1) / len;
            return len;
        }
        *this = Vector3();
        return T(0);
    }

    // Unit length when longer than the tolerance, else zero.
    void clampLength(T tolerance = T(kEpsilon)) { normalize(tolerance); }

    static T angleBetween(const Vector3& a, const Vector3& b)
    {
        // The dot product of unit vectors is the cosine. A vector too short to normalize makes it
        // 0, and the angle pi/2.
        const T d = a.normalizedOrZero(T(kEpsilon)).dot(b.normalizedOrZero(T(kEpsilon)));
        // Rounding may leave the cosine slightly outside -1 to 1, where acos gives NaN, hence the
        // clamp. The result is unsigned, from 0 to pi.
        return std::acos(clampUnit(d));
    }
};

template <typename T>
constexpr Vector3<T> operator*(T s, const Vector3<T>& v) { return v * s; }

// Zero for a degenerate triangle.
template <typename T>
inline Vector3<T> triangleNormal(const Vector3<T>& a, const Vector3<T>& b, const Vector3<T>& c)
{
    // The normal points to the side from which a, b, c run counter-clockwise: (0,0,0), (1,0,0),
    // (0,1,0) give (0,0,1). Before normalizing, its length is twice the area, so the epsilon test
    // is a limit on area.
    Vector3<T> n = (b - a).cross(c - a);
    n.normalize(T(kEpsilon));
    return n;
}

using Vector3f = Vector3<float>;
using Vector3d = Vector3<double>;

} // namespace math
