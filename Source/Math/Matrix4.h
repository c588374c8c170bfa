/*
 * Builds, multiplies, applies and inverts 4x4 transforms stored in one column-major array.
 * composeTransformMatrix packs position, rotation and scale into such a matrix, multiply chains
 * two of them, and transformPoint runs a point through transformVector4 and then divides by w. The
 * free inverse only forwards to the static member, so both treat a singular matrix alike.
 */
#pragma once

#include <cstring>

#include "Math/Quaternion.h"
#include "Math/Vector3.h"
#include "Math/Vector4.h"

namespace math {

// Column-major: row r, column c at index 4c + r; translation at 12, 13, 14.
template <typename T>
struct Matrix4 {
    // The identity, which a default-built matrix therefore holds: code that wants zeros has to
    // write them, as inverse does.
    T m[16] = {T(1), T(0), T(0), T(0), T(0), T(1), T(0), T(0),
               T(0), T(0), T(1), T(0), T(0), T(0), T(0), T(1)};

    static Matrix4 identity() { return Matrix4(); }

    T& operator()(int r, int c) { return m[4 * c + r]; }
    T operator()(int r, int c) const { return m[4 * c + r]; }
    T& operator[](int i) { return m[i]; }
    T operator[](int i) const { return m[i]; }
    const T* data() const { return m; }

    // Entries are compared exactly, without a tolerance, so matrices that differ by one rounding
    // step are unequal, and a NaN entry makes a matrix unequal even to itself.
    bool operator==(const Matrix4& o) const
    {
        for (int i = 0; i < 16; ++i)
            if (m[i] != o.m[i])
                return false;
        return true;
    }
    bool operator!=(const Matrix4& o) const { return !(*this == o); }

    void copy(const Matrix4& from) { std::memcpy(m, from.m, sizeof(m)); }

    static Matrix4 multiply(const Matrix4& a, const Matrix4& b)
    {
        Matrix4 r;
        // Each result column is a applied to the matching column of b, so b acts on a point first:
        // with a moving by (5,0,0) and b scaling by 2, (1,0,0) goes to (7,0,0); the other order
        // gives (12,0,0).
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row)
                r.m[4 * c + row] = a.m[row] * b.m[4 * c] + a.m[4 + row] * b.m[4 * c + 1]
                    + a.m[8 + row] * b.m[4 * c + 2] + a.m[12 + row] * b.m[4 * c + 3];
        return r;
    }
    Matrix4 operator*(const Matrix4& b) const { return multiply(*this, b); }

    static Vector4<T> transformVector4(const Matrix4& a, const Vector4<T>& v)
    {
        return {a.m[0] * v.x + a.m[4] * v.y + a.m[8] * v.z + a.m[12] * v.w,
                a.m[1] * v.x + a.m[5] * v.y + a.m[9] * v.z + a.m[13] * v.w,
                a.m[2] * v.x + a.m[6] * v.y + a.m[10] * v.z + a.m[14] * v.w,
                a.m[3] * v.x + a.m[7] * v.y + a.m[11] * v.z + a.m[15] * v.w};
    }

    // Divides by w (projective matrices).
    static Vector3<T> transformPoint(const Matrix4& a, const Vector3<T>& p)
    {
        // w goes in as 1 so that the translation counts. With a bottom row of 0, 0, 0, 1 it comes
        // out as 1 and the division changes nothing; with a projective matrix the point must not
        // be one whose w comes out as 0.
        const Vector4<T> r = transformVector4(a, {p.x, p.y, p.z, T(1)});
        return {r.x / r.w, r.y / r.w, r.z / r.w};
    }

    // The inverse by cofactors; the zero matrix, with *ok false, for a singular one.
    static Matrix4 inverse(const Matrix4& a, bool* ok)
    {
        const T* m = a.m;
        T inv[16];
        // inv receives the adjugate (the transposed cofactors), still undivided: each entry sums
        // six products of three entries of a.
        inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14]
            + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
        inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14]
            - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
        inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13]
            + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
        inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13]
            - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
        inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14]
            - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
        inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14]
            + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
        inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13]
            - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
        inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13]
            + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
        inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14]
            + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
        inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14]
            - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
        inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13]
            + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
        inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13]
            - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
        inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10]
            - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
        inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10]
            + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
        inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9]
            - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
        inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9]
            + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
        // Row 0 of the adjugate times column 0 of a gives the determinant, so no cofactor is
        // worked out twice.
        const T det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
        Matrix4 r;
        // r starts as the identity, so it is cleared for the singular return below.
        for (T& v : r.m)
            v = T(0);
        // The test is for exactly zero: a uniform scale of 0.01 has a determinant near 1e-6 and is
        // still inverted.
        const bool invertible = det != T(0);
        if (ok)
            *ok = invertible;
        if (!invertible)
            return r;
        for (int i = 0; i < 16; ++i)
            r.m[i] = inv[i] / det;
        return r;
    }
};

// T * R * S.
template <typename T>
inline Matrix4<T> composeTransformMatrix(const Vector3<T>& position, const Vector3<T>& scale,
                                         const Quaternion<T>& orientation)
{
    const Matrix3<T> r = Quaternion<T>::toMatrix3(orientation);
    const T s[3] = {scale.x, scale.y, scale.z};
    Matrix4<T> m;
    for (int c = 0; c < 3; ++c) {
        // Scale c multiplies the whole rotation column c, so scaling happens along the object's
        // own axes, before the rotation. Multiplying rows instead would stretch the already
        // rotated object along the outer axes.
        for (int row = 0; row < 3; ++row)
            m.m[4 * c + row] = s[c] * r.m[3 * c + row];
        m.m[4 * c + 3] = T(0);
    }
    m.m[12] = position.x;
    m.m[13] = position.y;
    m.m[14] = position.z;
    m.m[15] = T(1);
    return m;
}

// Same matrix, arguments in (translation, rotation, scale) order.
template <typename T>
inline Matrix4<T> composeTransformMatrix(const Vector3<T>& position, const Quaternion<T>& orientation,
                                         const Vector3<T>& scale)
{
    // Only the argument types tell the two overloads apart, so swapping scale and orientation in a
    // call still compiles and means the same.
    return composeTransformMatrix(position, scale, orientation);
}

// The inverse by cofactors; all sixteen entries zero (and *ok false) when a is singular.
template <typename T>
inline Matrix4<T> inverse(const Matrix4<T>& a, bool* ok = nullptr)
{
    return Matrix4<T>::inverse(a, ok);
}

using Matrix4f = Matrix4<float>;

} // namespace math
