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

    // Lamps. A lamp stands this far from the walls when the room leaves that much, and one
    // lighting a single face needs half of it before the face.
    static constexpr float kLampClearance = 0.5f;
    static constexpr std::size_t kMaxLamps = 4;
    // One long face of a wall standing in a room: its ends and the way it faces.
    struct WallFace {
        math::Vector2f a, b;
        math::Vector2f outward;
    };
    // A point of an area and how far it lies from the area's edges (negative: outside).
    struct Clearance {
        math::Vector2f point;
        float distance = -1.0f;
    };
    // The floor a lamp may stand over: the outline less the walls standing on it, or the whole
    // outline when the library refuses them.
    static void freeFloor(const MultiPolygon& outline, const MultiPolygonList& walls, MultiPolygonList& out);
    static float clearanceAt(const MultiPolygonList& area, const math::Vector2f& p);
    static float distanceToSegment(const math::Vector2f& p, const math::Vector2f& a, const math::Vector2f& b);
    // The point farthest from the edges, found to within `precision`; distance -1 for none.
    // Of points about as far, the one nearest `towards` wins: a long room's lamp hangs midway.
    static Clearance farthestFromEdges(const MultiPolygonList& area, float precision,
                                       const math::Vector2f& towards = math::Vector2f());
    // Where a room's lamps stand over its free floor. The first at the outline's centroid when
    // that lies clear of the walls, else where the free floor is widest: a lamp inside a wall
    // would light neither of its faces. Then, for each face no lamp stands before, one more
    // lamp in the free floor before it, as long as there is room for it. The centroid alone
    // when no floor is free.
    static std::vector<math::Vector2f> lampPoints(const MultiPolygonList& free, const std::vector<WallFace>& faces,
                                                  const math::Vector2f& centroid);
    // Whether the point stands before the face (more than a few centimetres out).
    static bool isBefore(const WallFace& face, const math::Vector2f& p);
};

} // namespace core
