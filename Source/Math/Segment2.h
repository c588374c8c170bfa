/*
 * Tests 2D segments for crossings, contained points and nearest points, and shoots 3D rays at
 * triangles. The crossing tests write a point as start + direction * u, so 0 to 1 spans the
 * segment, and get u from cross products. The boolean tests leave their outputs unwritten on a
 * miss. Tolerances differ in kind from test to test: some bound a distance, others a fraction of
 * the length, a cross product or a cosine.
 */
#pragma once

#include <cmath>
#include <string>

#include "Math/MathConstants.h"
#include "Math/Vector2.h"
#include "Math/Vector3.h"

namespace math {

template <typename T>
struct Segment2 {
    Vector2<T> start{};
    Vector2<T> end{};

    constexpr Segment2() = default;
    constexpr Segment2(const Vector2<T>& a, const Vector2<T>& b) : start(a), end(b) {}

    // Direction counts: a segment and its reverse are unequal.
    bool operator==(const Segment2& o) const { return start == o.start && end == o.end; }

    // Crossing with the infinite line through o along r; the ends count within epsilon.
    bool intersectLine(const Vector2<T>& o, const Vector2<T>& r, T epsilon, Vector2<T>* out) const
    {
        const Vector2<T> e = end - start;
        // Zero for a line parallel to the segment or a zero-length one. It grows with the lengths
        // of both e and r, and so does the effect of epsilon.
        const T f = e.y * r.x - e.x * r.y;
        if (std::fabs(f) <= epsilon)
            return false;
        const Vector2<T> w = o - start;
        // For (0,0)-(4,0) and the line through (1,-1) along (0,1), f = -4 and u = -1 / -4 = 0.25,
        // so the crossing is (1,0).
        const T u = (w.y * r.x - w.x * r.y) / f;
        // Epsilon is a fraction here: 0.01 on a segment 100 long allows 1 unit beyond either end.
        if (!(-epsilon < u && u < T(1) + epsilon))
            return false;
        if (out)
            *out = start + e * u;
        return true;
    }

    // Reads "Segment[(x,y),(x,y)]"; false (and a zero segment) on malformed text.
    static bool fromString(std::string text, Segment2& out);
};

template <typename T>
struct Segment3 {
    Vector3<T> start{};
    Vector3<T> end{};
};

using Segment2f = Segment2<float>;
using Segment3f = Segment3<float>;
using Segment = Segment2f;

// Must be declared before any use that would instantiate the member; the body is not inline and
// belongs in one source file.
template <>
bool Segment2<float>::fromString(std::string text, Segment2<float>& out);

// Reads "Segment[(x,y,z),(x,y,z)]"; false (and a zero segment) on malformed text.
bool parseSegment(std::string text, Segment3f& out);

// Proper crossings only: near either end of either segment does not count.
template <typename T>
inline bool segmentIntersection(const Segment2<T>& p, const Segment2<T>& q, Vector2<T>* out, T t)
{
    const Vector2<T> r = p.end - p.start;
    const Vector2<T> s = q.end - q.start;
    const Vector2<T> w = q.start - p.start;
    const T c = r.x * s.y - r.y * s.x;
    // Parallel segments stop here, even overlapping ones; the negated test also refuses NaN.
    if (!(std::fabs(c) > t))
        return false;
    // For (0,0)-(4,0) and (1,-1)-(1,1), c = 8, u = 2/8 = 0.25 and v = 4/8 = 0.5.
    const T u = (w.x * s.y - w.y * s.x) / c;
    const T v = (w.x * r.y - w.y * r.x) / c;
    if (!(t < u && u < T(1) - t && t < v && v < T(1) - t))
        return false;
    if (out)
        *out = p.start + r * u;
    return true;
}

// Ends excluded; p must project inside the segment and lie along it.
template <typename T>
inline bool isPointOnSegment(const Segment2<T>& seg, const Vector2<T>& p, T t)
{
    const Vector2<T>& a = seg.start;
    const Vector2<T>& b = seg.end;
    if (std::fabs(p.x - a.x) <= t && std::fabs(p.y - a.y) <= t)
        return false;
    if (std::fabs(p.x - b.x) <= t && std::fabs(p.y - b.y) <= t)
        return false;
    const Vector2<T> ab = b - a;
    const Vector2<T> ap = p - a;
    const T len = ab.length();
    if (!(len > T(0)))
        return false;
    // Distance along the segment from a, in length units, so t is a distance here.
    const T d = ap.dot(ab) / len;
    if (!(t < d && d < len))
        return false;
    // This ratio is the cosine of the angle at a, so the sideways slack widens with distance from
    // a. With t = 0.01 the angle may reach about 8 degrees.
    return d / ap.length() > T(1) - t;
}

// Distance from p to the segment, the projection clamped to its ends.
template <typename T>
inline T closestPointOnSegment(const Segment2<T>& seg, const Vector2<T>& p, Vector2<T>* foot = nullptr)
{
    const Vector2<T> ab = seg.end - seg.start;
    const T len2 = ab.squaredLength();
    Vector2<T> c = seg.start;
    // A zero-length segment keeps its start as the nearest point, avoiding a division by zero.
    if (len2 > T(0)) {
        // For (0,0)-(2,0) and p = (3,0), t = 6/4 = 1.5, so the end is taken and the distance is 1.
        const T t = (p - seg.start).dot(ab) / len2;
        c = t < T(0) ? seg.start : (t > T(1) ? seg.end : seg.start + ab * t);
    }
    if (foot)
        *foot = c;
    return (p - c).length();
}

// One-sided Moller-Trumbore: back faces and grazing rays miss.
template <typename T>
inline bool rayTriangleIntersection(const Vector3<T>& c0, const Vector3<T>& c1, const Vector3<T>& c2,
                                    const Vector3<T>& o, const Vector3<T>& d, T& dist)
{
    const Vector3<T> e1 = c1 - c0;
    const Vector3<T> e2 = c2 - c0;
    const Vector3<T> p = d.cross(e2);
    const T det = e1.dot(p);
    // Positive when d runs against the normal e1 x e2. The value scales with the triangle's size
    // and the length of d, and so does what this limit rejects.
    if (!(det >= T(0.001)))
        return false;
    const Vector3<T> s = o - c0;
    const T u = s.dot(p) / det;
    // u and w are the weights of c1 and c2; the hit is c0 + e1 * u + e2 * w.
    if (u < T(0) || u > T(1))
        return false;
    const Vector3<T> q = s.cross(e1);
    const T w = d.dot(q) / det;
    if (w < T(0) || u + w > T(1))
        return false;
    const T t = e2.dot(q) / det;
    // Measured in lengths of d, so it is a distance if d is a unit vector.
    if (!(t > T(0.001)))
        return false;
    dist = t;
    return true;
}

template <typename T>
inline bool rayTriangleIntersect(const Vector3<T>& a, const Vector3<T>& b, const Vector3<T>& c,
                                 const Vector3<T>& o, const Vector3<T>& d, T& t)
{
    return rayTriangleIntersection(a, b, c, o, d, t);
}

} // namespace math
