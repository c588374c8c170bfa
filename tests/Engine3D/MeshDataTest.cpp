/*
 * Checks MeshData on the CPU alone, without a GL context. Append calls add positions and 16-bit
 * indices offset by the vertices already there; normals and texture coordinates are then set or
 * computed, and pack interleaves what the mesh holds into bytes. Most shapes are unit squares and
 * right triangles, so the expected numbers can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Engine3D/MeshData.h"
#include "Platform/Logger.h"
#include "support/TestSupport.h"

using engine3D::MeshData;
using V3 = math::Vector3<float>;
using V2 = math::Vector2<float>;

namespace {

const V3 kSquare[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

std::vector<std::uint16_t> range(std::uint16_t from, std::uint16_t to)
{
    std::vector<std::uint16_t> r;
    for (std::uint16_t i = from; i < to; ++i)
        r.push_back(i);
    return r;
}

// t is an offset into the indices, not a triangle number, so callers step by 3. The cross
// product's length is the area of a parallelogram, hence the half.
float triangleArea(const MeshData& m, std::size_t t)
{
    const V3& a = m.positions[m.indices[t]];
    const V3& b = m.positions[m.indices[t + 1]];
    const V3& c = m.positions[m.indices[t + 2]];
    return 0.5f * (b - a).cross(c - a).length();
}

} // namespace

TEST(MeshData, QuadsIndexFromTheVerticesBefore)
{
    MeshData mesh;
    ASSERT_TRUE(mesh.appendQuad(kSquare));
    ASSERT_TRUE(mesh.appendQuad(kSquare));
    // A quad becomes (a, a+2, a+1) and (a+2, a, a+3), with a the vertex count before the call.
    // This reverses the corner order: kSquare runs counter-clockwise seen from +z, yet its
    // triangles face -z.
    EXPECT_EQ(mesh.indices, (std::vector<std::uint16_t>{0, 2, 1, 2, 0, 3, 4, 6, 5, 6, 4, 7}));
    EXPECT_EQ(mesh.positions.size(), 8u);

    const V2 st[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    ASSERT_TRUE(mesh.appendTexturedQuad(kSquare, st));
    EXPECT_EQ(mesh.uvs.size(), 4u);
    ASSERT_TRUE(mesh.appendTriangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    EXPECT_EQ(std::vector<std::uint16_t>(mesh.indices.end() - 3, mesh.indices.end()), range(12, 15));
    // Fifteen vertices come before these, and the given indices count from the first new one. Just
    // their low 16 bits matter: 0x10002 becomes 2, and 15 + 2 = 17.
    ASSERT_TRUE(mesh.appendIndexed({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, std::vector<std::uint32_t>{0x10002u, 1u, 0u}));
    EXPECT_EQ(std::vector<std::uint16_t>(mesh.indices.end() - 3, mesh.indices.end()),
              (std::vector<std::uint16_t>{17, 16, 15}));
}

TEST(MeshData, MoreThan65536VerticesAreRefusedNotWrapped)
{
    MeshData mesh;
    mesh.positions.resize(65532);
    ASSERT_TRUE(mesh.appendQuad(kSquare)); // exactly 65536
    dmvtest::LogCapture log;
    const std::size_t indices = mesh.indices.size();
    EXPECT_FALSE(mesh.appendQuad(kSquare));
    EXPECT_FALSE(mesh.appendTriangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    EXPECT_FALSE(mesh.appendPolygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
    // A refused append has to leave positions and indices as they were, with no half-added shape.
    EXPECT_EQ(mesh.positions.size(), 65536u);
    EXPECT_EQ(mesh.indices.size(), indices);
    EXPECT_TRUE(log.contains(Logger::ERROR, "16-bit indices address at most 65536"));
    EXPECT_EQ(mesh.indices.back(), 65535u - 3u + 3u);
}

TEST(MeshData, PolygonsAreTessellatedWithTheOddRule)
{
    MeshData mesh;
    mesh.positions.resize(3); // a = 3
    ASSERT_TRUE(mesh.appendPolygon({kSquare[0], kSquare[1], kSquare[2], kSquare[3]}));
    // The two triangles get three vertices each instead of sharing corners: 3 + 6 = 9.
    EXPECT_EQ(mesh.positions.size(), 9u);
    EXPECT_EQ(mesh.indices, range(3, 9));
    EXPECT_FLOAT_EQ(triangleArea(mesh, 0) + triangleArea(mesh, 3), 1.0f);

    // A bow tie: the crossing point at (1, 0.5) is a vertex of both triangles.
    MeshData tie;
    // The odd rule fills both lobes although they wind in opposite directions. Each is a triangle
    // of base 1 and height 1, so the areas are 0.5 + 0.5.
    ASSERT_TRUE(tie.appendPolygon({{0, 0, 0}, {2, 1, 0}, {2, 0, 0}, {0, 1, 0}}));
    ASSERT_EQ(tie.indices.size(), 6u);
    int crossings = 0;
    for (const V3& p : tie.positions)
        crossings += std::fabs(p.x - 1.0f) < 1e-6f && std::fabs(p.y - 0.5f) < 1e-6f;
    EXPECT_EQ(crossings, 2);
    EXPECT_NEAR(triangleArea(tie, 0) + triangleArea(tie, 3), 1.0f, 1e-5f);

    // An L-shaped floor with its face normal on every vertex.
    MeshData floor;
    ASSERT_TRUE(floor.appendPlanarPolygon({{0, 0, 0}, {0, 0, 2}, {2, 0, 2}, {2, 0, 1}, {1, 0, 1}, {1, 0, 0}}));
    ASSERT_EQ(floor.normals.size(), floor.positions.size());
    float area = 0;
    for (std::size_t t = 0; t < floor.indices.size(); t += 3)
        area += triangleArea(floor, t);
    EXPECT_NEAR(area, 3.0f, 1e-5f);
    for (const V3& n : floor.normals)
        EXPECT_EQ(n, V3(0, 1, 0));
}

TEST(MeshData, FaceNormalSkipsDegenerateCorners)
{
    // The first three corners lie on one line and span no plane, so the fourth decides. Too few
    // corners, or all on one line, give the default vector.
    EXPECT_EQ(MeshData::faceNormal({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}}), V3(0, 0, 1));
    EXPECT_EQ(MeshData::faceNormal({{0, 0, 0}, {1, 0, 0}}), V3());
    EXPECT_EQ(MeshData::faceNormal({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}), V3());
}

TEST(MeshData, PlanarUVsFollowTheTriangleOrientation)
{
    struct Case {
        V3 corners[3];
        V2 expected[3];
        float angle;
    };
    const float half = 1.5707963f;
    // In each row u cross v is the face normal, so the texture isn't mirrored when seen from the
    // front: for normal (0, 1, 0), -x cross z is y.
    const Case cases[] = {
        {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0}, {1, 0}, {0, 1}}, 0.0f},  // normal (0, -1, 0)
        {{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, 0}, {0, 1}, {-1, 0}}, 0.0f}, // normal (0, 1, 0): u along -x
        {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0}, {0, 1}, {-1, 0}}, half}, // a quarter turn
        {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0}, {1, 0}, {0, 1}}, 0.0f},  // a wall: v runs up
    };
    for (const Case& c : cases) {
        MeshData mesh;
        ASSERT_TRUE(mesh.appendTriangles({c.corners[0], c.corners[1], c.corners[2]}));
        mesh.computePlanarUVs({1, 1}, c.angle);
        ASSERT_EQ(mesh.uvs.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(mesh.uvs[i].x, c.expected[i].x, 1e-6f) << "corner " << i << " angle " << c.angle;
            EXPECT_NEAR(mesh.uvs[i].y, c.expected[i].y, 1e-6f) << "corner " << i << " angle " << c.angle;
        }
    }
    MeshData scaled;
    ASSERT_TRUE(scaled.appendTriangles({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}));
    scaled.computePlanarUVs({2, 0.5f}, 0);
    EXPECT_FLOAT_EQ(scaled.uvs[1].x, 2.0f);
    EXPECT_FLOAT_EQ(scaled.uvs[2].y, 0.5f);
}

TEST(MeshData, DirectionsPackToSignedBytes)
{
    struct Case {
        V3 d;
        signed char bytes[3];
    };
    // Components are multiplied by 128, cut toward zero and clamped to -128..127. So 1 gives 128,
    // clamped to 127; 0.004 gives 0.512, cut to 0; -0.0078 gives -0.998, also 0.
    const Case cases[] = {
        {{0, 0, 1}, {0, 0, 127}},     {{0, -1, 0}, {0, -128, 0}}, {{0.5f, -0.5f, 0.999f}, {64, -64, 127}},
        {{2, -3, 0.004f}, {127, -128, 0}}, {{-0.0078f, 0.0079f, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        unsigned char out[4] = {9, 9, 9, 9};
        MeshData::packDirection(c.d, out);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(static_cast<signed char>(out[i]), c.bytes[i]) << c.d.x << " " << c.d.y << " " << c.d.z;
        EXPECT_EQ(out[3], 0);
    }
}

TEST(MeshData, PackingInterleavesInBitOrder)
{
    MeshData mesh;
    const V2 st[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    ASSERT_TRUE(mesh.appendTexturedQuad(kSquare, st));
    std::vector<unsigned char> bytes;
    EXPECT_EQ(mesh.pack(false, bytes), 18u);
    EXPECT_EQ(bytes.size(), 4u * 20u);
    float second[5];
    std::memcpy(second, bytes.data() + 20, sizeof second);
    EXPECT_EQ(second[0], 1.0f);
    EXPECT_EQ(second[3], 1.0f); // u of the second corner

    mesh.setAllNormals({0, 0, 1});
    EXPECT_EQ(mesh.pack(true, bytes), 2u | 4u | 8u | 16u);
    // The vector held 80 bytes from the first call; pack replaces them instead of appending.
    // Offsets are now position 0, normal 12, tangent 16, texture coordinates 20, so byte 14 is the
    // normal's z.
    ASSERT_EQ(bytes.size(), 4u * 28u);
    // Normal then tangent after the position: u runs along +x.
    EXPECT_EQ(static_cast<signed char>(bytes[14]), 127);
    EXPECT_EQ(static_cast<signed char>(bytes[16]), 127);
    EXPECT_EQ(static_cast<signed char>(bytes[17]), 0);

    // Tangents need texture coordinates.
    MeshData bare;
    ASSERT_TRUE(bare.appendQuad(kSquare));
    EXPECT_EQ(bare.pack(true, bytes), 2u);
    EXPECT_EQ(bytes.size(), 48u);
}

TEST(MeshData, TangentsOfDegenerateTextureCoordinatesAreZero)
{
    const V3 p[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // The texture edges (1, 1) and (2, 2) are parallel: their determinant 1 * 2 - 2 * 1 is 0, so
    // no direction of u can be solved for.
    const V2 collinear[3] = {{0, 0}, {1, 1}, {2, 2}};
    EXPECT_EQ(MeshData::triangleTangent(p, collinear), V3());
    // The edge along +y goes with u = -1, so u grows toward -y.
    const V2 rotated[3] = {{0, 0}, {0, 1}, {-1, 0}};
    const V3 t = MeshData::triangleTangent(p, rotated);
    EXPECT_NEAR(t.x, 0.0f, 1e-6f);
    EXPECT_NEAR(t.y, -1.0f, 1e-6f);
}

TEST(MeshData, FlatNormalsFollowEachTriangle)
{
    MeshData mesh;
    const V3 floor[4] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    ASSERT_TRUE(mesh.appendQuad(floor));
    ASSERT_TRUE(mesh.appendTriangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    mesh.positions.emplace_back(9, 9, 9); // used by no triangle
    mesh.computeFlatNormals();
    // The normals must stay as long as the positions, so the unused vertex gets an entry too.
    ASSERT_EQ(mesh.normals.size(), mesh.positions.size());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(mesh.normals[i], V3(0, 1, 0)) << i; // (a, a+2, a+1) faces up here
    for (int i = 4; i < 7; ++i)
        EXPECT_EQ(mesh.normals[i], V3(0, 0, 1)) << i;
    EXPECT_EQ(mesh.normals[7], V3());
}
