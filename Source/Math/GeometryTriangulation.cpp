/*
 * Turns plan polygons into flat triangle lists with the GLU tessellator, and splits triangles
 * where outline points lie on their edges. triangulateWith first has normalizeForTriangulation
 * merge contours and cut holes, then feeds each resulting outline to a Tessellator2D. GLU answers
 * through the callbacks: onBegin and onVertex pass the vertices to the assembler, which writes to
 * the list in m_output, and onCombine supplies points that GLU creates. A failure shortens the
 * list to its earlier length.
 */
#include <cmath>

#include <GL/glu.h>
#include <boost/pool/pool.hpp>

#include "Math/GeometryAlgo.h"
#include "Math/GluTessellator.h"
#include "Math/Segment2.h"
#include "Platform/Logger.h"

using math::Polygon2f;
using math::Vector2f;

class GeometryAlgo::Tessellator2D : public math::GluTessellator {
public:
    Tessellator2D() : GluTessellator(false), m_pool(sizeof(Vector2f), 32)
    {
        if (handle()) {
            // Only regions with a winding above zero are filled: a counter-clockwise contour
            // counts 1, and inside a clockwise hole the sum is 1 - 1 = 0, so it stays open.
            gluTessProperty(handle(), GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_POSITIVE);
            // Plan rings: counter-clockwise about +z, and so are the triangles.
            gluTessNormal(handle(), 0, 0, 1);
        }
    }

    // Triangles of one normalised outline (one contour, its holes). Nothing is appended on failure.
    bool tessellate(const MultiPolygon& outline, TrianglePoints& out)
    {
        const size_t start = out.size();
        m_output = &out;
        if (!beginPolygon()) {
            m_output = nullptr;
            return false;
        }
        // The vertex data points into these copies until the polygon ends.
        std::vector<std::vector<Vector2f>> rings;
        rings.reserve(outline.contours.size() + outline.holes.size());
        auto feed = [&](const Polygon2f& ring) {
            rings.emplace_back(ring.begin(), ring.end());
            std::vector<Vector2f>& copy = rings.back();
            gluTessBeginContour(handle());
            for (Vector2f& p : copy) {
                GLdouble xyz[3] = {p.x, p.y, 0.0};
                gluTessVertex(handle(), xyz, &p);
            }
            gluTessEndContour(handle());
        };
        for (const Polygon2f& c : outline.contours)
            feed(c);
        for (const Polygon2f& h : outline.holes)
            feed(h);
        const bool ok = endPolygon();
        m_output = nullptr;
        if (!ok)
            out.resize(start);
        return ok;
    }

private:
    void onBegin(unsigned kind) override { m_assembler.begin(int(kind)); }
    void onVertex(void* data) override
    {
        if (m_output && data)
            m_assembler.vertex(*static_cast<const Vector2f*>(data), *m_output);
    }
    // Called where GLU needs a new vertex, such as at a crossing. The cell must keep its address
    // until the polygon ends; it comes from the pool, which frees it with the tessellator.
    void* onCombine(const double coords[3], void*[4], const float[4]) override
    {
        void* cell = m_pool.malloc();
        if (cell)
            *static_cast<Vector2f*>(cell) = Vector2f(float(coords[0]), float(coords[1]));
        return cell;
    }

    TrianglePoints* m_output = nullptr;
    math::TrianglePrimitiveAssembler<Vector2f> m_assembler;
    boost::pool<> m_pool;
};

namespace {

bool triangulateWith(GeometryAlgo::Tessellator2D& tess, const GeometryAlgo::MultiPolygon& polygon,
                     GeometryAlgo::TrianglePoints& out)
{
    GeometryAlgo::MultiPolygonList outlines;
    if (!GeometryAlgo::normalizeForTriangulation(polygon, outlines))
        return false;
    const size_t start = out.size();
    for (const GeometryAlgo::MultiPolygon& outline : outlines) {
        if (!tess.tessellate(outline, out)) {
            // Also takes back the triangles of earlier outlines of this polygon, but not those the
            // caller already had in out.
            out.resize(start);
            return false;
        }
    }
    return true;
}

} // namespace

bool GeometryAlgo::triangulate(const MultiPolygon& polygon, TrianglePoints& out)
{
    Tessellator2D tess;
    return triangulateWith(tess, polygon, out);
}

bool GeometryAlgo::triangulateAll(const MultiPolygonList& list, TrianglePoints& out)
{
    Tessellator2D tess;
    // Each polygon is tried even after a failure, since the call stands before && ok; a failed one
    // adds nothing and the others keep their triangles.
    bool ok = true;
    for (const MultiPolygon& polygon : list)
        ok = triangulateWith(tess, polygon, out) && ok;
    return ok;
}

void GeometryAlgo::splitTrianglesAtOutlinePoints(TrianglePoints& triangles, const MultiPolygon& outline)
{
    std::vector<Vector2f> points;
    if (!outline.contours.empty())
        points.insert(points.end(), outline.contours.front().begin(), outline.contours.front().end());
    for (const Polygon2f& h : outline.holes)
        points.insert(points.end(), h.begin(), h.end());

    const float cornerTolerance = 0.00001f;
    auto nearCorner = [&](const Vector2f& p, const Vector2f& c) {
        return std::fabs(p.x - c.x) <= cornerTolerance && std::fabs(p.y - c.y) <= cornerTolerance;
    };
    // Triangles appended during the pass are visited too.
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        for (const Vector2f& p : points) {
            // Read anew for each point, because an earlier point may have changed this triangle,
            // and copied, because an insert may move the list.
            Vector2f c0 = triangles[t], c1 = triangles[t + 1], c2 = triangles[t + 2];
            // A point at a corner would split off a triangle with next to no area.
            if (nearCorner(p, c0) || nearCorner(p, c1) || nearCorner(p, c2))
                continue;
            // The triangle is cut from p to the opposite corner and both halves keep the turning
            // direction: with p on c0-c1, (c0, c1, c2) becomes (c0, p, c2) and (p, c1, c2) goes to
            // the end.
            if (math::isPointOnSegment(math::Segment2f(c0, c1), p, math::kEpsilon)) {
                triangles.insert(triangles.end(), {p, c1, c2});
                triangles[t + 1] = p;
            } else if (math::isPointOnSegment(math::Segment2f(c1, c2), p, math::kEpsilon)) {
                triangles.insert(triangles.end(), {c0, p, c2});
                triangles[t + 2] = p;
            } else if (math::isPointOnSegment(math::Segment2f(c2, c0), p, math::kEpsilon)) {
                triangles.insert(triangles.end(), {c1, c2, p});
                triangles[t + 2] = p;
            }
        }
    }
}
