#pragma once

#include <vector>

#include "Engine3D/MeshData.h"
#include "Math/GeometryAlgo.h"
#include "Math/Polygon2.h"
#include "Math/Vector2.h"
#include "Math/Vector3.h"

namespace core {

// The plan work behind a room's floor, ceiling and ceiling top: outlines less the objects'
// footprints, tidied and triangulated, then laid out as meshes at their heights.
class RoomGeometry {
public:
    using MultiPolygon = GeometryAlgo::MultiPolygon;
    using MultiPolygonList = GeometryAlgo::MultiPolygonList;
    using Triangles = GeometryAlgo::TrianglePoints;

    static constexpr float kTolerance = 1.1920929e-7f;
    // Below this height (metres) a triangle has no surface worth drawing.
    static constexpr double kDegenerateHeight = 1e-5;
    // One buffer's worth of vertices, whole triangles only.
    static constexpr std::size_t kVerticesPerMesh = engine3D::MeshData::kMaxVertices - 1;

    // Drops, walking the ring once, every point lying on the segment of its two neighbours.
    static void cleanRing(math::Polygon2f& ring);
    // The outer ring and the holes of the first polygon only.
    static void cleanRings(MultiPolygonList& polygons);
    // Drops the triangles whose corners lie on one line or coincide (height under 10 um).
    static void removeDegenerateTriangles(Triangles& triangles);

    // The floor: the outline less the footprints, rings cleaned, degenerate triangles dropped;
    // split at outline points on triangle edges when `watertight`.
    static void buildFloor(const MultiPolygon& outline, const MultiPolygonList& footprints, bool watertight,
                           Triangles& out);
    // The ceiling underside: the outline less the footprints, wound to face down.
    static void buildCeiling(const MultiPolygon& outline, const MultiPolygonList& footprints, Triangles& out);
    // The ceiling's top face: the contour made counter-clockwise, then triangulated.
    static void buildCeilingTop(const math::Polygon2f& contour, Triangles& out);

    // Plan triangles at `height` as meshes with the one normal and planar texture coordinates;
    // a surface too large for one buffer is split over several, never wrapping its indices.
    static void toMeshes(const Triangles& triangles, float height, const math::Vector3<float>& normal,
                         std::vector<engine3D::MeshData>& out);
    // Counter-clockwise triangles count positive.
    static float area(const Triangles& triangles);
    static math::Vector3<float> toWorld(const math::Vector2f& p, float height) { return {p.y, height, p.x}; }
};

} // namespace core
