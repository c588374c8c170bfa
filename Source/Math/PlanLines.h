#pragma once

#include "Math/Polygon2.h"
#include "Math/Vector2.h"

// Lines and edges in the plan: the arithmetic of wall junctions and of ring checks, in the
// program's own floats (no library call), so results stay the same on every build.
namespace math {

// z of the 3D cross product of two plan vectors.
inline float cross(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.y - a.y * b.x;
}

// Where the line through o1 along d1 meets the line through o2 along d2; false when they are
// parallel within the tolerance (|cross(d1, d2)| at most it).
bool lineIntersection(const Vector2f& o1, const Vector2f& d1, const Vector2f& o2, const Vector2f& d2, Vector2f& out,
                      float tolerance);

// Whether edge p1-p2 crosses edge q1-q2 of one ring: a proper crossing that is not a shared
// corner, or a parallel edge folding back onto its neighbour.
bool edgesCross(const Vector2f& p1, const Vector2f& p2, const Vector2f& q1, const Vector2f& q2, float tolerance);

// Whether two edges of the closed ring cross; an empty ring answers true.
bool ringCrossesItself(const Polygon2f& ring, float tolerance);
inline bool hasCrossingEdges(const Polygon2f& ring, float tolerance)
{
    return ringCrossesItself(ring, tolerance);
}

} // namespace math
