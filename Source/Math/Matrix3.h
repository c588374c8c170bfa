/*
 * Holds a 3x3 matrix in one flat column-major array that the accessors and the vector product
 * index the same way; a default-built one is the identity.
 */
#pragma once

#include "Math/Vector3.h"

namespace math {

// Column-major: row r, column c at index 3c + r.
template <typename T>
struct Matrix3 {
    T m[9] = {T(1), T(0), T(0), T(0), T(1), T(0), T(0), T(0), T(1)};

    T& operator()(int r, int c) { return m[3 * c + r]; }
    T operator()(int r, int c) const { return m[3 * c + r]; }

    static Matrix3 fromColumns(const Vector3<T>& c0, const Vector3<T>& c1, const Vector3<T>& c2)
    {
        Matrix3 r;
        r.m[0] = c0.x; r.m[1] = c0.y; r.m[2] = c0.z;
        r.m[3] = c1.x; r.m[4] = c1.y; r.m[5] = c1.z;
        r.m[6] = c2.x; r.m[7] = c2.y; r.m[8] = c2.z;
        return r;
    }
    Vector3<T> column(int c) const { return {m[3 * c], m[3 * c + 1], m[3 * c + 2]}; }

    Vector3<T> operator*(const Vector3<T>& p) const
    {
        // Column c is where the unit vector of axis c lands: with columns (0,1,0), (-1,0,0),
        // (0,0,1) the point (2,0,0) becomes (0,2,0).
        return {m[0] * p.x + m[3] * p.y + m[6] * p.z,
                m[1] * p.x + m[4] * p.y + m[7] * p.z,
                m[2] * p.x + m[5] * p.y + m[8] * p.z};
    }
};

using Matrix3f = Matrix3<float>;

} // namespace math
