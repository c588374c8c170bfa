/*
 * Drives the GLU tessellator through whole polygons and checks the triangles, the vertices added
 * at crossings, and recovery after an error. The tessellator is built over a mesh's position,
 * normal and uv arrays and appends to them when contours cross, so the tests compare array sizes
 * before and after. Contour points travel through GLU as pointers to index records and arrive in
 * the output vector as triangle corners. Only one polygon may be open at a time, across all
 * tessellator objects, and the last tests cover that rule and the fan and strip conversion.
 */
#include <gtest/gtest.h>

#include <GL/glu.h>

#include "Math/GeometryAlgo.h"
#include "Math/Tessellator3D.h"
#include "support/GeometryFixtures.h"
#include "support/TestSupport.h"

using math::Vector2f;
using math::Vector3f;

namespace {

// The three attribute arrays run in parallel: one index names the same vertex in each. The uv of a
// fed floor vertex equals its (x, z), so an interpolated uv can be checked against the
// interpolated position.
struct Mesh {
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uvs;
    std::vector<Tessellator3D::Vertex> records;

    int add(const Vector3f& p, const Vector2f& uv)
    {
        const int i = int(positions.size());
        positions.push_back(p);
        normals.push_back({0, 1, 0});
        uvs.push_back(uv);
        return i;
    }
};

// Feeds each contour (indices into the mesh) as GLU vertices and returns endPolygon's answer.
bool run(Tessellator3D& tess, Mesh& mesh, const std::vector<std::vector<int>>& contours,
         std::vector<Tessellator3D::Vertex>& out, GLdouble winding = GLU_TESS_WINDING_ODD)
{
    // GLU keeps this property on the tessellator object between polygons, so it is set on each run
    // instead of relying on the last value.
    gluTessProperty(tess.handle(), GLU_TESS_WINDING_RULE, winding);
    mesh.records.clear();
    // All records are stored before the first vertex is fed. GLU holds pointers to them until the
    // polygon ends, and a later push_back could move the vector and leave those pointers dangling.
    for (const auto& c : contours)
        for (int i : c)
            mesh.records.push_back({i, i, i});
    tess.setOutput(&out);
    EXPECT_TRUE(tess.beginPolygon());
    size_t r = 0;
    for (const auto& c : contours) {
        gluTessBeginContour(tess.handle());
        for (size_t k = 0; k < c.size(); ++k, ++r) {
            const Vector3f& p = mesh.positions[size_t(mesh.records[r].position)];
            GLdouble xyz[3] = {p.x, p.y, p.z};
            gluTessVertex(tess.handle(), xyz, &mesh.records[r]);
        }
        gluTessEndContour(tess.handle());
    }
    const bool ok = tess.endPolygon();
    // Detaches the caller's vector, so the tessellator does not keep a pointer that may outlive
    // it.
    tess.setOutput(nullptr);
    return ok;
}

// A floor in the xz plane, seen from above (+y).
std::vector<int> squareXZ(Mesh& m, float x0, float z0, float x1, float z1)
{
    // Braced initialisers are evaluated left to right, so the indices come out consecutive. This
    // corner order gives a normal along +y: (0, 0, dz) x (dx, 0, dz) has y = dz * dx.
    return {m.add({x0, 0, z0}, {x0, z0}), m.add({x0, 0, z1}, {x0, z1}), m.add({x1, 0, z1}, {x1, z1}),
            m.add({x1, 0, z0}, {x1, z0})};
}

} // namespace

TEST(Tessellator3D, SquareWithHoleGivesEightTriangles)
{
    Mesh m;
    Tessellator3D tess(m.positions, m.normals, m.uvs);
    const auto outer = squareXZ(m, 0, 0, 4, 4);
    const auto hole = squareXZ(m, 1, 1, 3, 3);
    const size_t fed = m.positions.size();
    std::vector<Tessellator3D::Vertex> out;
    ASSERT_TRUE(run(tess, m, {outer, hole}, out));
    // Eight corners and one hole give 8 + 2 * 1 - 2 = 8 triangles, hence 24 entries. Both squares
    // wind the same way; the odd rule is what cuts the hole, since the inner area has winding
    // number 2.
    EXPECT_EQ(out.size(), 24u);
    EXPECT_EQ(m.positions.size(), fed);  // nothing crossed
    for (const auto& v : out) {
        EXPECT_GE(v.position, 0);
        EXPECT_LT(size_t(v.position), fed);
        EXPECT_EQ(v.position, v.normal);
        EXPECT_EQ(v.position, v.texCoord);
    }
}

TEST(Tessellator3D, CrossingContoursCombine)
{
    Mesh m;
    Tessellator3D tess(m.positions, m.normals, m.uvs);
    // Two overlapping squares: their outlines cross at (2, 1) and (1, 2).
    const auto a = squareXZ(m, 0, 0, 2, 2);
    const auto b = squareXZ(m, 1, 1, 3, 3);
    const size_t fed = m.positions.size();
    std::vector<Tessellator3D::Vertex> out;
    // Nonzero winding keeps the overlap, whose winding number is 2; the odd rule would cut it out.
    ASSERT_TRUE(run(tess, m, {a, b}, out, GLU_TESS_WINDING_NONZERO));
    // Each crossing adds one vertex to all three arrays, which must stay equal in length for a
    // shared index to work.
    ASSERT_EQ(m.positions.size(), fed + 2);
    EXPECT_EQ(m.normals.size(), fed + 2);
    EXPECT_EQ(m.uvs.size(), fed + 2);
    bool usesNew = false;
    for (size_t i = fed; i < fed + 2; ++i) {
        const Vector3f p = m.positions[i];
        EXPECT_TRUE((p == Vector3f(2, 0, 1)) || (p == Vector3f(1, 0, 2))) << p.x << " " << p.z;
        EXPECT_NEAR(m.normals[i].y, 1.f, 1e-6f);
        EXPECT_NEAR(m.uvs[i].x, p.x, 1e-5f);
        EXPECT_NEAR(m.uvs[i].y, p.z, 1e-5f);
    }
    for (const auto& v : out)
        usesNew = usesNew || size_t(v.position) >= fed;
    EXPECT_TRUE(usesNew);
    double area = 0;
    // Sums half the cross product length of each triangle. The union is 4 + 4 - 1 = 7, so doubled
    // or lost triangles show up here.
    for (size_t i = 0; i + 2 < out.size(); i += 3) {
        const Vector3f e1 = m.positions[size_t(out[i + 1].position)] - m.positions[size_t(out[i].position)];
        const Vector3f e2 = m.positions[size_t(out[i + 2].position)] - m.positions[size_t(out[i].position)];
        area += 0.5 * e1.cross(e2).length();
    }
    EXPECT_NEAR(area, 7.0, 1e-5);
}

TEST(Tessellator3D, GluErrorIsReportedAndLeavesNothing)
{
    Mesh m;
    Tessellator3D tess(m.positions, m.normals, m.uvs);
    auto outer = squareXZ(m, 0, 0, 4, 4);
    m.positions[size_t(outer[2])].x = 1e38f;
    std::vector<Tessellator3D::Vertex> out;
    dmvtest::LogCapture log;
    // Coordinates beyond GLU's limit.
    m.records.clear();
    gluTessProperty(tess.handle(), GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    tess.setOutput(&out);
    ASSERT_TRUE(tess.beginPolygon());
    gluTessBeginContour(tess.handle());
    // These records are handed to GLU by address, so they have to live until endPolygon returns.
    Tessellator3D::Vertex recs[4];
    for (int k = 0; k < 4; ++k) {
        recs[k] = {outer[size_t(k)], outer[size_t(k)], outer[size_t(k)]};
        // GLU rejects coordinates beyond 1e150. A float cannot hold such a value, so this polygon
        // is fed directly as doubles instead of through run().
        GLdouble xyz[3] = {k == 2 ? 1e151 : 0.0, 0.0, double(k)};
        gluTessVertex(tess.handle(), xyz, &recs[k]);
    }
    gluTessEndContour(tess.handle());
    EXPECT_FALSE(tess.endPolygon());
    tess.setOutput(nullptr);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(log.contains(Logger::WARNING, "Tesselator error"));

    // The object stays usable.
    const auto again = squareXZ(m, 0, 0, 1, 1);
    EXPECT_TRUE(run(tess, m, {again}, out));
    EXPECT_EQ(out.size(), 6u);
}

TEST(Tessellator3D, PolygonsDoNotNest)
{
    Mesh m;
    // Two separate objects show that the open slot is shared between instances and not kept per
    // tessellator.
    Tessellator3D first(m.positions, m.normals, m.uvs);
    Tessellator3D second(m.positions, m.normals, m.uvs);
    dmvtest::LogCapture log;
    ASSERT_TRUE(first.beginPolygon());
    EXPECT_FALSE(second.beginPolygon());
    EXPECT_TRUE(log.contains(Logger::ERROR, "already open"));
    // The plan triangulation shares the one open slot: it fails cleanly instead of nesting.
    std::vector<Vector2f> triangles;
    EXPECT_FALSE(GeometryAlgo::triangulate(dmvtest::polygonSet(dmvtest::square(0, 0, 1, 1)), triangles));
    EXPECT_TRUE(triangles.empty());
    // Closing the first polygon frees the slot; the same triangulation then succeeds with two
    // triangles, six points.
    EXPECT_TRUE(first.endPolygon());
    EXPECT_TRUE(GeometryAlgo::triangulate(dmvtest::polygonSet(dmvtest::square(0, 0, 1, 1)), triangles));
    EXPECT_EQ(triangles.size(), 6u);
}

TEST(TrianglePrimitiveAssembler, FansAndStripsKeepOrientation)
{
    // One assembler serves all three modes in turn, so begin() has to forget the vertices left
    // over from the previous primitive.
    math::TrianglePrimitiveAssembler<int> a;
    std::vector<int> out;
    a.begin(GL_TRIANGLE_FAN);
    for (int v = 0; v < 5; ++v)
        a.vertex(v, out);
    EXPECT_EQ(out, (std::vector<int>{0, 1, 2, 0, 2, 3, 0, 3, 4}));
    out.clear();
    a.begin(GL_TRIANGLE_STRIP);
    for (int v = 0; v < 5; ++v)
        a.vertex(v, out);
    // Every second strip triangle has two corners swapped, 1, 3, 2 instead of 1, 2, 3; without
    // that its winding would be reversed.
    EXPECT_EQ(out, (std::vector<int>{0, 1, 2, 1, 3, 2, 2, 3, 4}));
    out.clear();
    a.begin(GL_TRIANGLES);
    for (int v = 0; v < 3; ++v)
        a.vertex(v, out);
    EXPECT_EQ(out, (std::vector<int>{0, 1, 2}));
}
