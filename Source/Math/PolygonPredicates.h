#pragma once

#include <vector>

#include "Math/Polygon2.h"
#include "Math/Segment2.h"

// Set predicates on rings (counter-clockwise, open). A ring the library cannot take (fewer than
// three distinct points, a non-finite coordinate, crossing edges) never matches: each predicate
// answers false for it.
namespace math {

// Without an output list: the rings share a point. With one: every proper edge crossing is
// appended (the program's own arithmetic) and the result is whether the list is not empty.
bool polygonsIntersect(const Polygon2f& a, const Polygon2f& b, std::vector<Vector2f>* crossings = nullptr,
                       float tolerance = kEpsilon);
// A point list taken as a ring.
inline bool polygonIntersectsPolyline(const Polygon2f& ring, const Polygon2f& points,
                                      std::vector<Vector2f>* crossings = nullptr, float tolerance = kEpsilon)
{
    return polygonsIntersect(ring, points, crossings, tolerance);
}

// The interiors meet (not disjoint and not only touching).
bool polygonsOverlap(const Polygon2f& a, const Polygon2f& b);
// DE-9IM T*F**F***: a within b.
bool isWithin(const Polygon2f& a, const Polygon2f& b);
// b within a.
bool containsPolygon(const Polygon2f& a, const Polygon2f& b);
// The segment within a closed copy of the ring, in its own order / reversed.
bool isSegmentWithin(const Polygon2f& ring, const Segment2f& segment);
bool isSegmentWithinReversed(const Polygon2f& ring, const Segment2f& segment);
bool isSegmentInside(const Polygon2f& ring, const Segment2f& segment);
// Spatial equality: same area and edges, whatever the starting point.
bool polygonsEqual(const Polygon2f& a, const Polygon2f& b);
bool polygonsDisjoint(const Polygon2f& a, const Polygon2f& b);
bool polygonsTouch(const Polygon2f& a, const Polygon2f& b);

} // namespace math
