#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Core/Entities/RoomGeometry.h"
#include "Math/Segment2.h"

using core::RoomGeometry;

namespace {

math::Polygon2f rect(float x0, float y0, float x1, float y1)
{
    return math::Polygon2f({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

math::MultiPolygonf polygon(const math::Polygon2f& ring)
{
    math::MultiPolygonf p;
    p.addContour(ring);
    return p;
}

// Signed: counter-clockwise triangles count positive.
float area(const RoomGeometry::Triangles& t)
{
    double sum = 0.0;
    for (std::size_t i = 0; i + 2 < t.size(); i += 3)
        sum += 0.5 * ((t[i + 1].x - t[i].x) * (t[i + 2].y - t[i].y) - (t[i + 2].x - t[i].x) * (t[i + 1].y - t[i].y));
    return static_cast<float>(sum);
}

} // namespace

TEST(RoomGeometryTest, AFloorFootprintIsCutOutOfTheSlab)
{
    RoomGeometry::Triangles floor;
    RoomGeometry::buildFloor(polygon(rect(0, 0, 4, 3)), {polygon(rect(1, 1, 2, 2))}, false, floor);
    EXPECT_NEAR(area(floor), 11.0f, 1e-4f);

    std::vector<engine3D::MeshData> meshes;
    RoomGeometry::toMeshes(floor, 0.0f, {0, 1, 0}, meshes);
    ASSERT_EQ(meshes.size(), 1u);
    for (const math::Vector3<float>& n : meshes[0].normals)
        EXPECT_EQ(n, math::Vector3<float>(0, 1, 0));
    // Counter-clockwise plan triangles face up once laid out at (y, height, x).
    const auto& p = meshes[0].positions;
    const math::Vector3<float> normal = (p[1] - p[0]).cross(p[2] - p[0]);
    EXPECT_GT(normal.y, 0.0f);
}

TEST(RoomGeometryTest, FootprintsCoveringTheFloorLeaveNothing)
{
    RoomGeometry::Triangles floor;
    RoomGeometry::buildFloor(polygon(rect(0, 0, 4, 3)), {polygon(rect(-1, -1, 5, 4))}, true, floor);
    EXPECT_TRUE(floor.empty());
}

TEST(RoomGeometryTest, TheCeilingFacesDownAndKeepsItsHoles)
{
    RoomGeometry::Triangles ceiling;
    RoomGeometry::buildCeiling(polygon(rect(0, 0, 4, 3)), {polygon(rect(1, 1, 2, 2))}, ceiling);
    EXPECT_NEAR(area(ceiling), -11.0f, 1e-4f);
}

TEST(RoomGeometryTest, TheCeilingTopOfAClockwiseContourIsTurnedFirst)
{
    RoomGeometry::Triangles top;
    RoomGeometry::buildCeilingTop(rect(0, 0, 4, 3).reversed(), top);
    EXPECT_NEAR(area(top), 12.0f, 1e-4f);
}

TEST(RoomGeometryTest, CollinearPointsLeaveTheRings)
{
    struct Case {
        math::Polygon2f ring;
        std::size_t expected;
    };
    const std::vector<Case> cases = {
        {math::Polygon2f({{0, 0}, {2, 0}, {4, 0}, {4, 3}, {0, 3}}), 4},
        {math::Polygon2f({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {4, 3}, {0, 3}, {0, 1.5f}}), 4},
        {rect(0, 0, 4, 3), 4},
        // A ring folded onto one line shrinks to two points and stops there.
        {math::Polygon2f({{0, 0}, {1, 0}, {2, 0}}), 2},
    };
    for (const Case& c : cases) {
        math::Polygon2f ring = c.ring;
        RoomGeometry::cleanRing(ring);
        EXPECT_EQ(ring.size(), c.expected);
    }
    RoomGeometry::MultiPolygonList list = {polygon(math::Polygon2f({{0, 0}, {2, 0}, {4, 0}, {4, 3}, {0, 3}}))};
    list[0].addHole(math::Polygon2f({{1, 1}, {1, 2}, {1.5f, 2}, {2, 2}, {2, 1}}));
    RoomGeometry::cleanRings(list);
    EXPECT_EQ(list[0].contours[0].size(), 4u);
    EXPECT_EQ(list[0].holes[0].size(), 4u);
}

TEST(RoomGeometryTest, ZeroAreaTrianglesNeverReachTheMesh)
{
    RoomGeometry::Triangles triangles = {
        {0, 0}, {1, 0}, {0, 1},    // kept
        {0, 0}, {2, 0}, {1, 0},    // third corner between the others
        {1, 0}, {0, 0}, {2, 0},    // first corner between the others
        {0, 0}, {1, 0}, {1, 0},    // two corners in one place
        {0, 0}, {1, 1}, {2, 2},    // second corner between the others
    };
    RoomGeometry::removeDegenerateTriangles(triangles);
    ASSERT_EQ(triangles.size(), 3u);
    EXPECT_EQ(triangles[2], math::Vector2f(0, 1));
}

TEST(RoomGeometryTest, ASurfaceBeyondOneBufferIsSplitNeverWrapped)
{
    // 30,000 triangles: 90,000 corners, more than 16-bit indices reach.
    RoomGeometry::Triangles triangles;
    for (int i = 0; i < 30000; ++i) {
        const float x = static_cast<float>(i % 200);
        const float y = static_cast<float>(i / 200);
        triangles.insert(triangles.end(), {{x, y}, {x + 1, y}, {x, y + 1}});
    }
    std::vector<engine3D::MeshData> meshes;
    RoomGeometry::toMeshes(triangles, 2.5f, {0, -1, 0}, meshes);
    ASSERT_EQ(meshes.size(), 2u);
    std::size_t corners = 0;
    for (const engine3D::MeshData& mesh : meshes) {
        EXPECT_LE(mesh.vertexCount(), engine3D::MeshData::kMaxVertices);
        EXPECT_EQ(mesh.indices.size(), mesh.vertexCount());
        for (std::size_t i = 0; i < mesh.indices.size(); ++i)
            ASSERT_EQ(mesh.indices[i], i);
        corners += mesh.vertexCount();
    }
    EXPECT_EQ(corners, triangles.size());
    EXPECT_EQ(meshes[1].positions.back(), RoomGeometry::toWorld(triangles.back(), 2.5f));
}

TEST(RoomGeometryTest, ALongThinTriangleIsKeptAsFloor)
{
    // 20 m long, 5 mm wide at one end: its corner angle passes for collinear, its surface does not.
    RoomGeometry::Triangles triangles = {{0, 0}, {20, 0}, {20, 0.005f}};
    RoomGeometry::removeDegenerateTriangles(triangles);
    EXPECT_EQ(triangles.size(), 3u);
}

TEST(RoomGeometryTest, APrintedFloorHasNoOutlinePointInsideATriangleEdge)
{
    // Footprints on the wall line put outline points in the middle of long triangle edges.
    const math::MultiPolygonf outline = polygon(rect(0, 0, 4, 3));
    const RoomGeometry::MultiPolygonList feet = {polygon(rect(1, 0, 1.5f, 0.5f)), polygon(rect(2.5f, 2.5f, 3, 3)),
                                                 polygon(rect(3.5f, 1, 4, 1.2f))};
    RoomGeometry::Triangles shown, printed;
    RoomGeometry::buildFloor(outline, feet, false, shown);
    RoomGeometry::buildFloor(outline, feet, true, printed);
    EXPECT_NEAR(RoomGeometry::area(printed), RoomGeometry::area(shown), 1e-4f);
    EXPECT_NEAR(RoomGeometry::area(printed), 12.0f - 0.25f - 0.25f - 0.1f, 1e-4f);
    // Corners of other triangles lying inside an edge: cracks a printer would see.
    auto cracks = [](const RoomGeometry::Triangles& t) {
        int count = 0;
        for (std::size_t i = 0; i + 2 < t.size(); i += 3)
            for (std::size_t e = 0; e < 3; ++e) {
                const math::Segment2f edge(t[i + e], t[i + (e + 1) % 3]);
                for (const math::Vector2f& p : t)
                    count += math::isPointOnSegment(edge, p, 1e-5f) ? 1 : 0;
            }
        return count;
    };
    EXPECT_EQ(cracks(printed), 0);
}

namespace {

// A wall of 0.2 m along plan x at `y`, from x0 to x1, with its two long faces.
struct StandingWall {
    math::MultiPolygonf footprint;
    std::vector<RoomGeometry::WallFace> faces;
};
StandingWall wallAlongX(float x0, float x1, float y)
{
    StandingWall w;
    w.footprint = polygon(rect(x0, y - 0.1f, x1, y + 0.1f));
    w.faces.push_back({{x0, y + 0.1f}, {x1, y + 0.1f}, {0, 1}});
    w.faces.push_back({{x0, y - 0.1f}, {x1, y - 0.1f}, {0, -1}});
    return w;
}

} // namespace

// A room's lamps stand over its free floor, clear of the walls standing in it, and every face
// of such a wall has a lamp before it; a room with no wall in it keeps its one lamp at its
// centroid.
TEST(RoomGeometryTest, LampsStandOffTheWallsAndBeforeEachOfTheirFaces)
{
    struct Case {
        const char* what;
        math::MultiPolygonf floor;
        std::vector<StandingWall> walls;
        std::size_t lamps;
        bool atCentroid;
    };
    // A U-shaped room, whose centroid lies outside it.
    math::MultiPolygonf u = polygon(math::Polygon2f({{0, 0}, {6, 0}, {6, 4}, {4, 4}, {4, 1}, {2, 1}, {2, 4}, {0, 4}}));
    const Case cases[] = {
        {"a plain room", polygon(rect(0, 0, 4, 3)), {}, 1, true},
        {"a wall across the middle", polygon(rect(0, 0, 6, 4)), {wallAlongX(0.5f, 5.5f, 2.0f)}, 2, false},
        {"a wall across the whole room", polygon(rect(0, 0, 6, 4)), {wallAlongX(0.0f, 6.0f, 2.0f)}, 2, false},
        {"a wall at a quarter", polygon(rect(0, 0, 6, 4)), {wallAlongX(0.5f, 5.5f, 1.0f)}, 2, true},
        {"a short wall off the middle", polygon(rect(0, 0, 6, 4)), {wallAlongX(0.5f, 1.5f, 3.0f)}, 2, true},
        {"a U-shaped room", u, {}, 1, false},
    };
    for (const Case& c : cases) {
        RoomGeometry::MultiPolygonList walls;
        std::vector<RoomGeometry::WallFace> faces;
        for (const StandingWall& w : c.walls) {
            walls.push_back(w.footprint);
            faces.insert(faces.end(), w.faces.begin(), w.faces.end());
        }
        RoomGeometry::MultiPolygonList free;
        RoomGeometry::freeFloor(c.floor, walls, free);
        const math::Vector2f centroid = c.floor.contours.front().centroid();
        const std::vector<math::Vector2f> lamps = RoomGeometry::lampPoints(free, faces, centroid);
        ASSERT_EQ(lamps.size(), c.lamps) << c.what;
        EXPECT_EQ(lamps.front() == centroid, c.atCentroid) << c.what;
        for (const math::Vector2f& lamp : lamps)
            EXPECT_GE(RoomGeometry::clearanceAt(free, lamp), RoomGeometry::kLampClearance / 2)
                << c.what << ": a lamp at " << lamp.x << ", " << lamp.y << " is not clear of the walls";
        // Each face has a lamp before it, and by it rather than across the room.
        for (const RoomGeometry::WallFace& face : faces) {
            bool lit = false;
            const float reach = std::max(2.5f, 1.5f * (face.b - face.a).length());
            for (const math::Vector2f& lamp : lamps)
                lit = lit || (RoomGeometry::isBefore(face, lamp) &&
                              RoomGeometry::distanceToSegment(lamp, face.a, face.b) < reach);
            EXPECT_TRUE(lit) << c.what << ": no lamp before the face facing " << face.outward.x << ", " << face.outward.y;
        }
    }
    // No free floor at all: the lamp stays at the centroid.
    EXPECT_EQ(RoomGeometry::lampPoints({}, {}, {1, 1}), std::vector<math::Vector2f>{math::Vector2f(1, 1)});
}

// The point farthest from the edges of a rectangle less a hole lies where the floor is widest.
TEST(RoomGeometryTest, TheWidestPlaceOfAFloorIsFound)
{
    math::MultiPolygonf floor = polygon(rect(0, 0, 10, 4));
    floor.addHole(rect(1, 1, 5, 3).reversed());
    const RoomGeometry::Clearance widest = RoomGeometry::farthestFromEdges({floor}, 0.01f);
    EXPECT_NEAR(widest.distance, 2.0f, 0.02f);
    EXPECT_NEAR(widest.point.y, 2.0f, 0.05f);
    EXPECT_GT(widest.point.x, 6.9f);
    EXPECT_LT(widest.point.x, 8.1f);
    EXPECT_LT(RoomGeometry::clearanceAt({floor}, {3, 2}), 0.0f) << "inside the hole";
    EXPECT_LT(RoomGeometry::farthestFromEdges({}, 0.01f).distance, 0.0f);
}
