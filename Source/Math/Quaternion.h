/*
 * Represents 3D rotations as quaternions, with products, conversions to and from matrices and
 * Euler angles, and blending. Points are rotated through toMatrix3, and fromUpTo goes through
 * fromMatrix3, so the two matrix routines must keep matching signs. Inputs are mostly taken as
 * they come: nlerp normalizes its result, while slerp and toMatrix3 rely on the caller for unit
 * length. All zeros is the result where nothing can be inverted or normalized.
 */
#pragma once

#include <cmath>

#include "Math/MathConstants.h"
#include "Math/Matrix3.h"
#include "Math/Vector3.h"

namespace math {

// Rotation stored w first; the identity is (1, 0, 0, 0).
template <typename T>
struct Quaternion {
    T w = T(1);
    T x = T(0);
    T y = T(0);
    T z = T(0);

    constexpr Quaternion() = default;
    constexpr Quaternion(T w_, T x_, T y_, T z_) : w(w_), x(x_), y(y_), z(z_) {}

    static constexpr Quaternion identity() { return {T(1), T(0), T(0), T(0)}; }

    // Compares components exactly, so q and -q differ although they describe the same rotation.
    constexpr bool operator==(const Quaternion& o) const { return w == o.w && x == o.x && y == o.y && z == o.z; }
    constexpr bool operator!=(const Quaternion& o) const { return !(*this == o); }
    constexpr T dot(const Quaternion& o) const { return w * o.w + x * o.x + y * o.y + z * o.z; }
    T length() const { return std::sqrt(dot(*this)); }

    // p * q rotates by q first, then by p.
    static constexpr Quaternion multiply(const Quaternion& p, const Quaternion& q)
    {
        // Two quarter turns about z, both (0.707, 0, 0, 0.707), give w = 0.5 - 0.5 = 0 and z = 0.5
        // + 0.5 = 1, a half turn.
        return {p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z,
                p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
                p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
                p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w};
    }
    constexpr Quaternion operator*(const Quaternion& q) const { return multiply(*this, q); }

    // Assumes a unit quaternion.
    static Matrix3<T> toMatrix3(const Quaternion& q)
    {
        const T w = q.w, x = q.x, y = q.y, z = q.z;
        Matrix3<T> r;
        // For a quarter turn about z, w = z = 0.707, so r(0,0) = 0, r(0,1) = -1 and r(1,0) = 1:
        // the x axis turns onto y.
        r(0, 0) = T(1) - T(2) * (y * y + z * z);
        r(0, 1) = T(2) * (x * y - w * z);
        r(0, 2) = T(2) * (x * z + w * y);
        r(1, 0) = T(2) * (x * y + w * z);
        r(1, 1) = T(1) - T(2) * (x * x + z * z);
        r(1, 2) = T(2) * (y * z - w * x);
        r(2, 0) = T(2) * (x * z - w * y);
        r(2, 1) = T(2) * (y * z + w * x);
        r(2, 2) = T(1) - T(2) * (x * x + y * y);
        return r;
    }

    // Builds the whole matrix on each call; for many points, call toMatrix3 once and reuse it.
    static Vector3<T> rotatePoint(const Quaternion& q, const Vector3<T>& p) { return toMatrix3(q) * p; }

    static Quaternion fromMatrix3(const Matrix3<T>& R)
    {
        Quaternion q;
        const T trace = R(0, 0) + R(1, 1) + R(2, 2);
        // Here s is 2w and above 1, so dividing by it is well behaved. The identity has trace 3,
        // giving s = 2 and w = 1. R(2,1) - R(1,2) equals 4wx, and t is 1/(4w), which leaves x.
        if (trace > T(0)) {
            const T s = std::sqrt(trace + T(1));
            q.w = s / T(2);
            const T t = T(0.5) / s;
            q.x = (R(2, 1) - R(1, 2)) * t;
            q.y = (R(0, 2) - R(2, 0)) * t;
            q.z = (R(1, 0) - R(0, 1)) * t;
            return q;
        }
        // With w possibly near zero, start from the largest diagonal entry, which belongs to the
        // largest of x, y and z; j and k follow i cyclically. A half turn about z has the diagonal
        // (-1, -1, 1), so i = 2, j = 0, k = 1, s = 2 and z = 1.
        int i = R(0, 0) < R(1, 1) ? 1 : 0;
        if (R(2, 2) > R(i, i))
            i = 2;
        const int j = (i + 1) % 3;
        const int k = (j + 1) % 3;
        const T s = std::sqrt(R(i, i) - R(j, j) - R(k, k) + T(1));
        T v[3];
        v[i] = s / T(2);
        const T t = T(0.5) / s;
        q.w = (R(k, j) - R(j, k)) * t;
        v[j] = (R(j, i) + R(i, j)) * t;
        v[k] = (R(k, i) + R(i, k)) * t;
        q.x = v[0];
        q.y = v[1];
        q.z = v[2];
        return q;
    }

    static Quaternion inverse(const Quaternion& q)
    {
        // The conjugate over the squared length also inverts non-unit input: (2, 0, 0, 0) gives
        // (0.5, 0, 0, 0).
        const T n = q.dot(q);
        if (n > T(0))
            return {q.w / n, -q.x / n, -q.y / n, -q.z / n};
        return {T(0), T(0), T(0), T(0)};
    }

    // angles: (heading about y, attitude about z, bank about x).
    static Quaternion fromEuler(const Vector3<T>& angles)
    {
        const double h = double(angles.x) / 2, a = double(angles.y) / 2, b = double(angles.z) / 2;
        const double c1 = std::cos(h), s1 = std::sin(h);
        const double c2 = std::cos(a), s2 = std::sin(a);
        const double c3 = std::cos(b), s3 = std::sin(b);
        // This is the expanded product heading * attitude * bank, so the bank turns first and the
        // heading last. toEulerAngles undoes this order, and the two must change together.
        return {T(c1 * c2 * c3 - s1 * s2 * s3), T(s1 * s2 * c3 + c1 * c2 * s3),
                T(s1 * c2 * c3 + c1 * s2 * s3), T(c1 * s2 * c3 - s1 * c2 * s3)};
    }

    // (heading, attitude, bank); at the poles the bank is folded into the heading.
    static Vector3<T> toEulerAngles(const Quaternion& q)
    {
        const T w = q.w, x = q.x, y = q.y, z = q.z;
        // Twice test over unit is the sine of the attitude. The 0.499 limit is a sine of 0.998,
        // about 86.4 degrees; beyond it the atan2 arguments below shrink towards zero and heading
        // and bank can no longer be told apart.
        const T test = x * y + z * w;
        const T unit = w * w + x * x + y * y + z * z;
        if (test > T(0.499) * unit)
            return {T(2) * std::atan2(x, w), T(kHalfPi), T(0)};
        if (test < T(-0.499) * unit)
            return {T(-2) * std::atan2(x, w), T(-kHalfPi), T(0)};
        return {std::atan2(T(2) * y * w - T(2) * x * z, x * x - y * y - z * z + w * w),
                std::asin(clampUnit(T(2) * test / unit)),
                std::atan2(T(2) * x * w - T(2) * y * z, -x * x + y * y - z * z + w * w)};
    }

    static Quaternion fromUpTo(const Vector3<T>& direction)
    {
        // Close to +Y the cross product with up nearly vanishes and gives no usable side axis.
        if (direction.y >= T(0.999))
            return identity();
        const Vector3<T> up(T(0), T(1), T(0));
        return inverse(fromMatrix3(Matrix3<T>::fromColumns(direction.cross(up), direction, up)));
    }

    // Length at most epsilon becomes all zeros.
    static Quaternion normalizedOrZero(const Quaternion& q)
    {
        const T len = q.length();
        if (len <= T(kEpsilon))
            return {T(0), T(0), T(0), T(0)};
        const T inv = T(1) / len;
        return {q.w * inv, q.x * inv, q.y * inv, q.z * inv};
    }

    static Quaternion nlerp(const Quaternion& a, Quaternion b, bool shortest, T p)
    {
        // Negating b keeps its rotation but moves it to the same side as a, so the blend takes the
        // shorter arc.
        if (shortest && a.dot(b) < T(0))
            b = {-b.w, -b.x, -b.y, -b.z};
        const T u = T(1) - p;
        // A straight blend of unit quaternions is shorter than one in between, hence the
        // normalizing. Opposite inputs at p = 0.5 without shortest cancel out and yield all zeros.
        return normalizedOrZero({a.w * u + b.w * p, a.x * u + b.x * p, a.y * u + b.y * p, a.z * u + b.z * p});
    }

    static Quaternion slerp(const Quaternion& a, const Quaternion& b, T p)
    {
        // The sign of b is kept here, so a negative dot product follows the longer arc, unlike
        // nlerp with shortest set.
        const T angle = std::acos(clampUnit(a.dot(b)));
        const T s = std::sin(angle);
        // Near 0 or pi the sine is too small to divide by, so a is returned whatever p is.
        if (angle < T(kEpsilon) || std::fabs(s) < T(kEpsilon))
            return a;
        // With 90 degrees between a and b and p = 0.5, both weights are 0.707.
        const T ka = std::sin((T(1) - p) * angle) / s;
        const T kb = std::sin(p * angle) / s;
        return {a.w * ka + b.w * kb, a.x * ka + b.x * kb, a.y * ka + b.y * kb, a.z * ka + b.z * kb};
    }
};

using Quaternionf = Quaternion<float>;

} // namespace math
