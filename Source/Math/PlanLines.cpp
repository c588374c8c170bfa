/*
 * Intersects lines and edges by solving small 2x2 systems with cross products, and tests a ring by
 * running edgesCross on each pair of its edges, the closing edge included.
 */
#include "Math/PlanLines.h"

#include <cmath>

namespace math {

bool lineIntersection(const Vector2f& o1, const Vector2f& d1, const Vector2f& o2, const Vector2f& d2, Vector2f& out,
                      float tolerance)
{
    const float c = cross(d1, d2);
    if (std::fabs(c) <= tolerance)
        return false;
    out = o1 + d1 * (cross(o2 - o1, d2) / c);
    return true;
}

bool edgesCross(const Vector2f& p1, const Vector2f& p2, const Vector2f& q1, const Vector2f& q2, float t)
{
    const Vector2f d = p2 - p1;
    const Vector2f e = q1 - q2;
    const Vector2f w = q1 - p1;
    const float c = e.y * d.x - d.y * e.x;
    if (std::fabs(c) > t) {
        const float u = (d.x * w.y - d.y * w.x) / c;
        const float v = (w.x * e.y - w.y * e.x) / c;
        // u is the position along q1-q2 and v the one along p1-p2: for p (0,0)-(2,0) and q
        // (1,-1)-(1,3), u is 0.25 and v is 0.5. The end q2 itself is left out.
        if (!(0.0f <= u && u < 1.0f && 0.0f <= v && v <= 1.0f))
            return false;
        if (q1 == p1 || q2 == p1 || q1 == p2)
            return false;
        return !(q2 == p2);
    }
    // Parallel: only an edge folding back onto its neighbour counts.
    const float dot = d.normalizedOrZero().dot(e.normalizedOrZero());
    // e runs from q2 to q1, so a dot product of 1 means the edges run in opposite directions.
    return std::fabs(dot - 1.0f) <= t && (q1 == p1 || q2 == p2 || q2 == p1 || q1 == p2);
}

bool ringCrossesItself(const Polygon2f& p, float t)
{
    const std::size_t n = p.size();
    if (n == 0)
        return true;
    // Edge i ends at point i, so edge 0 starts at the last point and closes the ring.
    auto from = [&](std::size_t i) -> const Vector2f& { return p[(i + n - 1) % n]; };
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            if (edgesCross(from(i), p[i], from(j), p[j], t))
                return true;
    return false;
}

} // namespace math
