/*
 * Checks the plan view's grid, background and ground as plain geometry: static functions get
 * numbers or cut shapes, and the values they return or the vertex lists they fill are compared
 * with figures worked out by hand. The grid and ground tests pass one output vector to several
 * calls, so a call has to replace what the last one left. Small helpers look for a line among
 * vertex pairs, build square cuts and sum triangle areas.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Core/Entities/Background.h"
#include "Core/Entities/Grid.h"
#include "Core/Entities/GroundEntity.h"
#include "Math/GeometryAlgo.h"

using core::Background;
using core::Grid;
using core::GroundEntity;

namespace {

struct SpacingCase {
    float extent;
    bool metric;
    Grid::Spacings expected;
};

TEST(GridSpacing, FollowsTheVisibleExtentAndTheUnits)
{
    const float ft = 0.3048f;
    // The metric limits are tried on both sides: 40.01 still gives lines at 10, 5 and 1, while
    // exactly 40 gives 5, 1 and 0.5, so an extent equal to a limit belongs to the finer set.
    const SpacingCase cases[] = {
        {40.01f, true, {{1000.0f, 10.0f, 5.0f, 1.0f}}},
        {40.0f, true, {{1000.0f, 5.0f, 1.0f, 0.5f}}},
        {15.01f, true, {{1000.0f, 5.0f, 1.0f, 0.5f}}},
        {15.0f, true, {{1000.0f, 1.0f, 0.5f, 0.1f}}},
        {100.0f, false, {{1000.0f, 20 * ft, 10 * ft, 5 * ft}}},
        {40.0f, false, {{1000.0f, 10 * ft, 5 * ft, 1 * ft}}},
        {15.0f, false, {{1000.0f, 5 * ft, 1 * ft, 0.5f * ft}}},
    };
    for (const SpacingCase& c : cases) {
        const Grid::Spacings s = Grid::spacingsOf(c.extent, c.metric);
        for (int i = 0; i < Grid::kLevels; ++i)
            EXPECT_NEAR(s[i], c.expected[i], 1e-4f) << "extent " << c.extent << " metric " << c.metric << " line " << i;
    }
}

bool hasLine(const std::vector<math::Vector3<float>>& v, bool alongZ, float at)
{
    // Vertices come in pairs, one pair a line. Equal x at both ends means the line runs along z
    // and x is its place; otherwise z is. The match is exact, which suits positions such as 1000
    // but not sums of 0.1.
    for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
        const bool constantX = v[i].x == v[i + 1].x;
        if (alongZ && constantX && v[i].x == at)
            return true;
        if (!alongZ && !constantX && v[i].z == at)
            return true;
    }
    return false;
}

TEST(GridLines, TheOriginSetCoversTheViewWithOneLineOfMargin)
{
    std::vector<math::Vector3<float>> lines;
    Grid::buildLines(1000.0f, -10.0f, 10.0f, -15.0f, 15.0f, lines);
    // Both ranges fit inside one spacing, so each direction gets lines at -1000, 0 and 1000: six
    // lines of two vertices.
    ASSERT_EQ(lines.size(), 12u);
    for (float at : {-1000.0f, 0.0f, 1000.0f}) {
        EXPECT_TRUE(hasLine(lines, true, at)) << "x = " << at;
        EXPECT_TRUE(hasLine(lines, false, at)) << "z = " << at;
    }
    for (const math::Vector3<float>& p : lines)
        EXPECT_EQ(p.y, 0.0f);

    // A fine spacing reaches past the far side without drifting.
    Grid::buildLines(0.1f, -7.5f, 7.5f, -10.0f, 10.0f, lines);
    EXPECT_TRUE(hasLine(lines, true, 7.6f) || std::any_of(lines.begin(), lines.end(), [](const math::Vector3<float>& p) {
                    return p.x > 7.55f;
                }));
    EXPECT_EQ(lines.size() % 2, 0u);

    // A zero spacing must empty the vector, which still holds the fine lines.
    Grid::buildLines(0.0f, -1.0f, 1.0f, -1.0f, 1.0f, lines);
    EXPECT_TRUE(lines.empty());
}

TEST(BackgroundQuad, TilesFollowTheScreenDensity)
{
    // The 256-pixel picture covers 128 pixels here: 128 / 1024 = 0.125 of the width, 128 / 768 =
    // 1/6 of the height. The view takes 8 by 6 tiles, and a margin tile on each side makes 10 by
    // 8.
    const Background::Quad q = Background::computeQuad(1024, 768, 256, 256, 132.0, true);
    EXPECT_FLOAT_EQ(q.tileWidth, 0.125f);
    EXPECT_NEAR(q.tileHeight, 1.0f / 6.0f, 1e-6f);
    EXPECT_FLOAT_EQ(q.uvs[2].x, 10.0f);
    EXPECT_FLOAT_EQ(q.uvs[2].y, 8.0f);
    // One tile of margin around the view; x spans the height, z the width.
    EXPECT_FLOAT_EQ(q.corners[0].z, -0.625f);
    // Corners are measured in view widths, so half the height is 768 / 1024 / 2 = 0.375.
    EXPECT_FLOAT_EQ(q.corners[2].x, 0.375f + 0.125f);

    const Background::Quad stretched = Background::computeQuad(1024, 768, 256, 256, 132.0, false);
    EXPECT_TRUE(stretched.textured);
    EXPECT_FLOAT_EQ(stretched.corners[2].x, 0.5f);
    EXPECT_FLOAT_EQ(stretched.uvs[2].x, 1.0f);

    // Without a picture the colour fills a unit square; a zero-sized target tiles nothing.
    EXPECT_FALSE(Background::computeQuad(1024, 768, 0, 0, 132.0, true).textured);
    EXPECT_FLOAT_EQ(Background::computeQuad(0, 0, 256, 256, 132.0, true).tileWidth, 0.0f);
}

math::MultiPolygonf square(float x0, float y0, float x1, float y1)
{
    math::Polygon2f ring;
    ring.push_back({x0, y0});
    ring.push_back({x1, y0});
    ring.push_back({x1, y1});
    ring.push_back({x0, y1});
    math::MultiPolygonf m;
    m.addContour(ring);
    return m;
}

float triangleArea(const std::vector<math::Vector2f>& t)
{
    // The areas are signed, so a triangle wound the other way would lower the total. Summing in
    // double keeps small triangles from being lost beside a million.
    double sum = 0;
    for (std::size_t i = 0; i + 2 < t.size(); i += 3)
        sum += 0.5 * ((t[i + 1].x - t[i].x) * (t[i + 2].y - t[i].y) - (t[i + 2].x - t[i].x) * (t[i + 1].y - t[i].y));
    return static_cast<float>(sum);
}

TEST(GroundMesh, PlainWithoutCutsAndHoledUnderThem)
{
    std::vector<math::Vector2f> t;
    ASSERT_TRUE(GroundEntity::groundTriangles({}, t));
    EXPECT_EQ(t.size(), 6u);
    EXPECT_FLOAT_EQ(triangleArea(t), 1.0e6f);

    ASSERT_TRUE(GroundEntity::groundTriangles({square(0, 0, 10, 5), square(20, 20, 21, 21)}, t));
    EXPECT_GT(t.size(), 6u);
    // The cuts take 10 x 5 + 1 x 1 = 51. The total does not tell where the holes are, hence the
    // centroid check below.
    EXPECT_NEAR(triangleArea(t), 1.0e6f - 51.0f, 1.0f);
    // Nothing of the ground lies inside a hole.
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
        const math::Vector2f c((t[i].x + t[i + 1].x + t[i + 2].x) / 3, (t[i].y + t[i + 1].y + t[i + 2].y) / 3);
        EXPECT_FALSE(c.x > 0 && c.x < 10 && c.y > 0 && c.y < 5);
    }
}

TEST(GroundMesh, ManyHolesPassTheSixteenBitRangeInSeveralBuffers)
{
    // 64 x 64 small cuts: more than 65,535 triangle corners.
    std::vector<math::MultiPolygonf> cuts;
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 64; ++j)
            cuts.push_back(square(i * 2.0f, j * 2.0f, i * 2.0f + 1.0f, j * 2.0f + 1.0f));
    std::vector<math::Vector2f> t;
    ASSERT_TRUE(GroundEntity::groundTriangles(cuts, t));
    EXPECT_GT(t.size(), GroundEntity::kVerticesPerBuffer);
    EXPECT_NEAR(triangleArea(t), 1.0e6f - 4096.0f, 5.0f);
    // A buffer holding a multiple of three corners never ends inside a triangle.
    EXPECT_EQ(GroundEntity::kVerticesPerBuffer % 3, 0u);
}

} // namespace
