#include "Core/Entities/RoomGeometry.h"

#include <algorithm>
#include <cmath>

#include "Math/Segment2.h"

namespace core {

namespace {

bool onSegment(const math::Vector2f& p, const math::Vector2f& a, const math::Vector2f& b)
{
    return math::isPointOnSegment(math::Segment2f(a, b), p, RoomGeometry::kTolerance);
}

// The on-segment test measures an angle: across a long room it would take real slivers, whose
// loss leaves gaps in the floor. A triangle goes only when its height is below a length.
bool isDegenerate(const math::Vector2f& a, const math::Vector2f& b, const math::Vector2f& c)
{
    const math::Vector2f ab = b - a;
    const math::Vector2f ac = c - a;
    const math::Vector2f bc = c - b;
    const double cross = std::fabs(double(ab.x) * ac.y - double(ab.y) * ac.x);
    const double longest = std::max({double(ab.length()), double(ac.length()), double(bc.length())});
    if (!(longest > RoomGeometry::kTolerance) || !std::isfinite(cross))
        return true;
    return cross / longest <= RoomGeometry::kDegenerateHeight;
}

void subtract(const RoomGeometry::MultiPolygon& outline, const RoomGeometry::MultiPolygonList& footprints,
              RoomGeometry::MultiPolygonList& out)
{
    if (outline.contours.empty())
        return;
    if (footprints.empty() || !GeometryAlgo::differencePolygons(outline, footprints, out)) {
        // A footprint the library refuses cuts nothing: the room keeps its whole surface.
        out.clear();
        out.push_back(outline);
    }
}

} // namespace

void RoomGeometry::cleanRing(math::Polygon2f& ring)
{
    std::size_t i = 0;
    while (ring.size() >= 3 && i < ring.size()) {
        const std::size_t n = ring.size();
        const std::size_t i0 = i % n;
        const std::size_t i1 = (i + 1) % n;
        const std::size_t i2 = (i + 2) % n;
        std::size_t removed = n;
        if (onSegment(ring[i1], ring[i2], ring[i0]))
            removed = i1;
        else if (onSegment(ring[i2], ring[i0], ring[i1]))
            removed = i2;
        else if (onSegment(ring[i0], ring[i1], ring[i2]))
            removed = i0;
        if (removed == n) {
            ++i;
            continue;
        }
        ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(removed));
    }
}

void RoomGeometry::cleanRings(MultiPolygonList& polygons)
{
    if (polygons.empty())
        return;
    MultiPolygon& first = polygons.front();
    if (!first.contours.empty())
        cleanRing(first.contours.front());
    for (math::Polygon2f& hole : first.holes)
        cleanRing(hole);
}

void RoomGeometry::removeDegenerateTriangles(Triangles& triangles)
{
    Triangles kept;
    kept.reserve(triangles.size());
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const math::Vector2f& a = triangles[i];
        const math::Vector2f& b = triangles[i + 1];
        const math::Vector2f& c = triangles[i + 2];
        if (isDegenerate(a, b, c))
            continue;
        kept.push_back(a);
        kept.push_back(b);
        kept.push_back(c);
    }
    triangles.swap(kept);
}

void RoomGeometry::buildFloor(const MultiPolygon& outline, const MultiPolygonList& footprints, bool watertight,
                              Triangles& out)
{
    MultiPolygonList surface;
    subtract(outline, footprints, surface);
    cleanRings(surface);
    Triangles triangles;
    if (!GeometryAlgo::triangulateAll(surface, triangles))
        return;
    removeDegenerateTriangles(triangles);
    if (watertight) {
        MultiPolygon points;
        for (const MultiPolygon& polygon : surface) {
            points.contours.insert(points.contours.end(), polygon.contours.begin(), polygon.contours.end());
            points.holes.insert(points.holes.end(), polygon.holes.begin(), polygon.holes.end());
        }
        GeometryAlgo::splitTrianglesAtOutlinePoints(triangles, points);
    }
    out.insert(out.end(), triangles.begin(), triangles.end());
}

void RoomGeometry::buildCeiling(const MultiPolygon& outline, const MultiPolygonList& footprints, Triangles& out)
{
    MultiPolygonList surface;
    subtract(outline, footprints, surface);
    Triangles triangles;
    if (!GeometryAlgo::triangulateAll(surface, triangles))
        return;
    std::reverse(triangles.begin(), triangles.end());
    out.insert(out.end(), triangles.begin(), triangles.end());
}

void RoomGeometry::buildCeilingTop(const math::Polygon2f& contour, Triangles& out)
{
    MultiPolygon polygon;
    polygon.addContour(contour.getSignedArea() > 1e-6f ? contour : contour.reversed());
    GeometryAlgo::triangulate(polygon, out);
}

float RoomGeometry::area(const Triangles& t)
{
    double sum = 0.0;
    for (std::size_t i = 0; i + 2 < t.size(); i += 3)
        sum += 0.5 * ((double(t[i + 1].x) - t[i].x) * (double(t[i + 2].y) - t[i].y) -
                      (double(t[i + 2].x) - t[i].x) * (double(t[i + 1].y) - t[i].y));
    return static_cast<float>(sum);
}

void RoomGeometry::toMeshes(const Triangles& triangles, float height, const math::Vector3<float>& normal,
                            std::vector<engine3D::MeshData>& out)
{
    const std::size_t count = triangles.size() - triangles.size() % 3;
    for (std::size_t start = 0; start < count; start += kVerticesPerMesh) {
        const std::size_t end = std::min(count, start + kVerticesPerMesh);
        std::vector<math::Vector3<float>> corners;
        corners.reserve(end - start);
        for (std::size_t i = start; i < end; ++i)
            corners.push_back(toWorld(triangles[i], height));
        engine3D::MeshData mesh;
        mesh.appendTriangles(corners);
        mesh.setAllNormals(normal);
        mesh.computePlanarUVs({1.0f, 1.0f}, 0.0f);
        out.push_back(std::move(mesh));
    }
}

} // namespace core
