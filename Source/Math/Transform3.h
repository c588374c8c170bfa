/*
 * Holds the position, orientation and scale of a 3D object and chains, aims, compares and blends
 * such transforms. compose and transformPoint run positions through the same steps: multiply by
 * the scale, rotate, add the position. The quaternion code does the rotating, so orientations
 * should be of unit length.
 */
#pragma once

#include <cstring>

#include "Math/Matrix4.h"
#include "Math/Quaternion.h"
#include "Math/Vector3.h"

namespace math {

// Scale, then rotate, then translate. Defaults to the identity.
template <typename T>
struct Transform3 {
    Vector3<T> position{T(0), T(0), T(0)};
    Quaternion<T> orientation{T(1), T(0), T(0), T(0)};
    Vector3<T> scale{T(1), T(1), T(1)};

    constexpr Transform3() = default;
    constexpr Transform3(const Vector3<T>& p, const Quaternion<T>& o, const Vector3<T>& s)
        : position(p), orientation(o), scale(s) {}

    static constexpr Transform3 identity() { return Transform3(); }

    // a applied after b: world = compose(parentWorld, local).
    static Transform3 compose(const Transform3& a, const Transform3& b)
    {
        Transform3 r;
        // The origin of b is carried through a like any point: with a at (1,0,0), scale 2 and no
        // rotation, (3,0,0) becomes (7,0,0).
        r.position = a.position + Quaternion<T>::rotatePoint(a.orientation, a.scale.cwiseProduct(b.position));
        r.orientation = Quaternion<T>::multiply(a.orientation, b.orientation);
        // Scales multiply per axis without regard to b's rotation. The result matches applying b
        // and then a when a's scale is uniform or b is unrotated.
        r.scale = a.scale.cwiseProduct(b.scale);
        return r;
    }
    Transform3 operator*(const Transform3& b) const { return compose(*this, b); }

    static Vector3<T> transformPoint(const Transform3& t, const Vector3<T>& p)
    {
        return t.position + Quaternion<T>::rotatePoint(t.orientation, t.scale.cwiseProduct(p));
    }
    Vector3<T> transformPoint(const Vector3<T>& p) const { return transformPoint(*this, p); }

    // The object then looks along its -Z axis; the scale is kept.
    static void lookAt(Transform3& t, const Vector3<T>& eye, const Vector3<T>& target, const Vector3<T>& up)
    {
        t.position = eye;
        // Runs from the target to the eye, which is what makes -Z face the target. The two must be
        // more than kEpsilon apart, and up must not be parallel to this axis, or an axis becomes
        // zero and the matrix is no rotation.
        const Vector3<T> zAxis = (eye - target).normalizedOrZero(T(kEpsilon));
        const Vector3<T> xAxis = up.cross(zAxis).normalizedOrZero(T(kEpsilon));
        // Already of unit length, as the cross product of two perpendicular unit vectors; up
        // itself need not be perpendicular to the view.
        const Vector3<T> yAxis = zAxis.cross(xAxis);
        t.orientation = Quaternion<T>::fromMatrix3(Matrix3<T>::fromColumns(xAxis, yAxis, zAxis));
    }

    // The orientation bit for bit, so 0 and -0 differ there.
    static bool equals(const Transform3& a, const Transform3& b)
    {
        // Position and scale compare by value, so there 0 equals -0 and NaN equals nothing, itself
        // included.
        return a.position == b.position && a.scale == b.scale
            && std::memcmp(&a.orientation, &b.orientation, sizeof(Quaternion<T>)) == 0;
    }
    bool operator==(const Transform3& o) const { return equals(*this, o); }
    bool operator!=(const Transform3& o) const { return !equals(*this, o); }

    static Transform3 interpolate(const Transform3& a, const Transform3& b, bool spherical, T p)
    {
        Transform3 r;
        // p is not clamped: 0.25 between 0 and 8 gives 2, and p above 1 runs past b.
        r.position = a.position + (b.position - a.position) * p;
        r.scale = a.scale + (b.scale - a.scale) * p;
        // nlerp is asked for the shorter arc and normalizes; slerp uses both orientations with
        // their signs as given.
        r.orientation = spherical ? Quaternion<T>::slerp(a.orientation, b.orientation, p)
                                  : Quaternion<T>::nlerp(a.orientation, b.orientation, true, p);
        return r;
    }

    // The scale goes before the orientation here, unlike the field order.
    Matrix4<T> toMatrix() const { return composeTransformMatrix(position, scale, orientation); }
};

using Transform3f = Transform3<float>;

} // namespace math
