#pragma once

#include <vector>

#include "Math/MultiPolygon.h"
#include "Math/Polygon2.h"
#include "Math/Vector2.h"

// Boolean operations, area and triangulation of plan polygon sets. Results are appended to the
// caller's lists. Each element of a list takes part as one polygon: its first contour with all of
// its holes. Input the library cannot take (a non-finite coordinate, a ring of fewer than three
// distinct points, crossing edges) is left out with a WARNING, and the operation answers false;
// a failing library or tessellator call appends nothing and answers false, so callers can fall back.
class GeometryAlgo {
public:
    using MultiPolygon = math::MultiPolygonf;
    using MultiPolygonList = std::vector<math::MultiPolygonf>;
    using TrianglePoints = std::vector<math::Vector2f>;

    static bool unionPolygons(const MultiPolygonList& a, const MultiPolygonList& b, MultiPolygonList& out);
    static bool unionPolygons(const MultiPolygonList& a, const MultiPolygon& b, MultiPolygonList& out);
    static bool unionPolygons(const MultiPolygon& a, const MultiPolygonList& b, MultiPolygonList& out);
    static bool unionPolygons(const MultiPolygon& a, const MultiPolygon& b, MultiPolygonList& out);
    static bool unitePolygons(const MultiPolygonList& a, const MultiPolygonList& b, MultiPolygonList& out)
    {
        return unionPolygons(a, b, out);
    }
    static bool unitePolygons(const MultiPolygonList& a, const MultiPolygon& b, MultiPolygonList& out)
    {
        return unionPolygons(a, b, out);
    }

    // a minus the union of b; an empty b gives a back, an empty a gives nothing.
    static bool differencePolygons(const MultiPolygon& a, const MultiPolygonList& b, MultiPolygonList& out);
    static bool differencePolygons(const MultiPolygon& a, const MultiPolygon& b, MultiPolygonList& out);
    static bool subtractPolygons(const MultiPolygon& a, const MultiPolygonList& b, MultiPolygonList& out)
    {
        return differencePolygons(a, b, out);
    }

    // Outer ring positive, holes negative, summed in double.
    static float polygonArea(const MultiPolygonList& list);

    // Flat triangle list, three points per counter-clockwise triangle. Overlapping contours are
    // merged and holes cut first. On failure nothing is appended.
    static bool triangulate(const MultiPolygon& polygon, TrianglePoints& out);
    static bool triangulateAll(const MultiPolygonList& list, TrianglePoints& out);

    // Splits triangles at outline points lying inside one of their edges (watertight meshes).
    static void splitTrianglesAtOutlinePoints(TrianglePoints& triangles, const MultiPolygon& outline);

    static math::Polygon2f reversedRing(const math::Polygon2f& ring) { return ring.reversed(); }

    // The merge of the contours minus the holes, one element per outline; the first step of
    // the triangulation.
    static bool normalizeForTriangulation(const MultiPolygon& polygon, MultiPolygonList& out);

    class Tessellator2D;
};
