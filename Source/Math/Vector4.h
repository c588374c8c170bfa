/*
 * Supplies arithmetic on four components. The w component takes part in every operation like the
 * other three, with no homogeneous divide and no special handling of alpha.
 */
#pragma once

#include <cmath>

namespace math {

// Colours keep red, green, blue, alpha in x, y, z, w.
template <typename T>
struct Vector4 {
    // Everything starts at zero, so a default colour also has zero alpha.
    T x{};
    T y{};
    T z{};
    T w{};

    constexpr Vector4() = default;
    constexpr Vector4(T x_, T y_, T z_, T w_) : x(x_), y(y_), z(z_), w(w_) {}

    constexpr Vector4 operator+(const Vector4& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    constexpr Vector4 operator-(const Vector4& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    constexpr Vector4 operator-() const { return {-x, -y, -z, -w}; }
    // Alpha scales too: (1,1,1,1) * 0.5 has alpha 0.5.
    constexpr Vector4 operator*(T s) const { return {x * s, y * s, z * s, w * s}; }
    constexpr Vector4 operator/(T s) const { return {x / s, y / s, z / s, w / s}; }
    Vector4& operator+=(const Vector4& o) { x += o.x; y += o.y; z += o.z; w += o.w; return *this; }
    Vector4& operator*=(T s) { x *= s; y *= s; z *= s; w *= s; return *this; }
    // Exact comparison, without tolerance.
    constexpr bool operator==(const Vector4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    constexpr bool operator!=(const Vector4& o) const { return !(*this == o); }

    constexpr T dot(const Vector4& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
    // Counts w as well: (1,2,2,4) has length 5, the root of 1 + 4 + 4 + 16.
    T length() const { return std::sqrt(dot(*this)); }
};

// Forwards to the member operator, so both operand orders give the same result.
template <typename T>
constexpr Vector4<T> operator*(T s, const Vector4<T>& v) { return v * s; }

using Vector4f = Vector4<float>;
using Vector4d = Vector4<double>;

} // namespace math
