#pragma once

#include <cstring>

#include "Math/Quaternion.h"
#include "Math/Vector3.h"
#include "Math/Vector4.h"

namespace math {

// Column-major: row r, column c at index 4c + r; translation at 12, 13, 14.
template <typename T>
struct Matrix4 {
    T m[16] = {T(1), T(0), T(0), T(0), T(0), T(1), T(0), T(0),
               T(0), T(0), T(1), T(0), T(0), T(0), T(0), T(1)};

    static Matrix4 identity() { return Matrix4(); }

    T& operator()(int r, int c) { return m[4 * c + r]; }
    T operator()(int r, int c) const { return m[4 * c + r]; }
    T& operator[](int i) { return m[i]; }
    T operator[](int i) const { return m[i]; }
    const T* data() const { return m; }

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
        const Vector4<T> r = transformVector4(a, {p.x, p.y, p.z, T(1)});
        return {r.x / r.w, r.y / r.w, r.z / r.w};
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
    return composeTransformMatrix(position, scale, orientation);
}

using Matrix4f = Matrix4<float>;

} // namespace math
