#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <vector>

#include "Engine3D/Print/PrintSlab.h"

using engine3D::PrintSlab;

namespace {

using V3 = math::Vector3f;
using V2 = math::Vector2f;

struct Floor {
    std::vector<V3> positions;
    std::vector<V2> uvs;
    std::vector<std::uint32_t> triangles;
};

// A floor at height h in the scene's frame (y up; the plan's x along z, its y along x), its
// texture coordinates the plan's; counter-clockwise in the plan, its top faces up.
Floor floorOf(const std::vector<V2>& plan, const std::vector<std::uint32_t>& triangles, float h = 0.0f)
{
    Floor f;
    for (const V2& p : plan) {
        f.positions.push_back({p.y, h, p.x});
        f.uvs.push_back(p);
    }
    f.triangles = triangles;
    return f;
}

// A floor whose every triangle has its own three vertices, as the room floors come.
Floor unshared(const Floor& shared)
{
    Floor f;
    for (std::uint32_t i : shared.triangles) {
        f.triangles.push_back(static_cast<std::uint32_t>(f.positions.size()));
        f.positions.push_back(shared.positions[i]);
        f.uvs.push_back(shared.uvs[i]);
    }
    return f;
}

// A triangle as its three corners rounded, in the order written.
using Corner = std::array<int, 3>;
std::array<Corner, 3> cornersOf(const engine3D::MeshData& mesh, std::size_t t)
{
    std::array<Corner, 3> out{};
    for (int k = 0; k < 3; ++k) {
        const V3& p = mesh.positions[mesh.indices[t * 3 + k]];
        out[k] = {static_cast<int>(std::lround(p.x * 100)), static_cast<int>(std::lround(p.y * 100)),
                  static_cast<int>(std::lround(p.z * 100))};
    }
    return out;
}

V3 normalOf(const engine3D::MeshData& mesh, std::size_t t)
{
    const V3& a = mesh.positions[mesh.indices[t * 3]];
    const V3& b = mesh.positions[mesh.indices[t * 3 + 1]];
    const V3& c = mesh.positions[mesh.indices[t * 3 + 2]];
    const V3 u = b - a, v = c - a;
    return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}

} // namespace

TEST(PrintSlab, AppendTrianglesTakesTheCornersAndOffsetsGiven)
{
    const std::vector<std::uint32_t> source{0, 1, 2, 2, 1, 3};
    std::vector<std::uint32_t> target;
    const int corners[3] = {0, 2, 1};
    const std::uint32_t offsets[3] = {10, 0, 10};
    EXPECT_EQ(PrintSlab::appendTriangles(source, target, 1, corners, offsets), 3u);
    ASSERT_EQ(target.size(), 9u);
    EXPECT_EQ((std::vector<std::uint32_t>(target.begin() + 3, target.end())),
              (std::vector<std::uint32_t>{10, 2, 11, 12, 3, 11}));
}

// The slab of a rectangle of two triangles: two bottom triangles facing down and the eight
// triangles of its four outline sides; the four of the diagonal inside it go. The same with
// every triangle's vertices its own, and by either search.
TEST(PrintSlab, ARectangleGivesItsBottomAndOutlineSidesWithoutTheDiagonal)
{
    const Floor shared = floorOf({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, {0, 1, 2, 0, 2, 3}, 0.5f);
    for (const Floor& floor : {shared, unshared(shared)})
        for (PrintSlab::ESearch search : {PrintSlab::ESearch::Pairwise, PrintSlab::ESearch::Hashed}) {
            engine3D::MeshData slab;
            ASSERT_TRUE(PrintSlab::slabOf(floor.positions, floor.uvs, floor.triangles, slab, search));
            ASSERT_EQ(slab.indices.size(), 30u);
            ASSERT_EQ(slab.positions.size(), 30u);
            ASSERT_EQ(slab.uvs.size(), 30u);
            int bottoms = 0, sides = 0;
            for (std::size_t t = 0; t < 10; ++t) {
                const V3 n = normalOf(slab, t);
                std::set<int> heights;
                for (const Corner& c : cornersOf(slab, t))
                    heights.insert(c[1]);
                if (heights == std::set<int>{30}) {
                    ++bottoms;
                    EXPECT_LT(n.y, 0.0f) << "a bottom faces down";
                    continue;
                }
                ++sides;
                EXPECT_EQ(heights, (std::set<int>{30, 50}));
                EXPECT_NEAR(n.y, 0.0f, 1e-4f);
                // On the outline: z is 0 or 4 throughout, or x is 0 or 3 throughout.
                std::set<int> xs, zs;
                for (const Corner& c : cornersOf(slab, t)) {
                    xs.insert(c[0]);
                    zs.insert(c[2]);
                }
                const bool onOutline = (zs.size() == 1 && (*zs.begin() == 0 || *zs.begin() == 400)) ||
                                       (xs.size() == 1 && (*xs.begin() == 0 || *xs.begin() == 300));
                EXPECT_TRUE(onOutline) << "a side inside the floor is left";
            }
            EXPECT_EQ(bottoms, 2);
            EXPECT_EQ(sides, 8);
        }
}

// Other floors, by the number of triangles left: a single triangle keeps its three sides; a
// square of four triangles round its centre keeps its four outline sides; a floor whose two
// halves do not meet keeps every side; texture coordinates that differ keep an edge's sides.
TEST(PrintSlab, OnlyEdgesSharedByTwoTrianglesLoseTheirSides)
{
    struct Case {
        const char* name;
        Floor floor;
        std::size_t triangles;
    };
    Floor seam = floorOf({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, {0, 1, 2, 0, 2, 3});
    seam = unshared(seam);
    for (std::size_t i = 3; i < 6; ++i)
        seam.uvs[i] = {seam.uvs[i].x + 0.5f, seam.uvs[i].y};
    const Case cases[] = {
        {"triangle", floorOf({{0, 0}, {2, 0}, {0, 2}}, {0, 1, 2}), 1 + 6},
        {"fan", floorOf({{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 1}}, {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4}), 4 + 8},
        {"apart", floorOf({{0, 0}, {1, 0}, {0, 1}, {5, 5}, {6, 5}, {5, 6}}, {0, 1, 2, 3, 4, 5}), 2 + 12},
        {"seam", seam, 2 + 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine3D::MeshData pairwise, hashed;
        ASSERT_TRUE(PrintSlab::slabOf(c.floor.positions, c.floor.uvs, c.floor.triangles, pairwise,
                                      PrintSlab::ESearch::Pairwise));
        ASSERT_TRUE(PrintSlab::slabOf(c.floor.positions, c.floor.uvs, c.floor.triangles, hashed,
                                      PrintSlab::ESearch::Hashed));
        EXPECT_EQ(pairwise.indices.size(), 3 * c.triangles);
        EXPECT_EQ(pairwise.positions, hashed.positions);
        EXPECT_EQ(pairwise.indices, hashed.indices);
    }
}

// Bad floors: none, indices past the vertices, texture coordinates beyond the clamp, a floor
// too large for one mesh.
TEST(PrintSlab, BadFloorsGiveNoSlabOrAClampedOne)
{
    engine3D::MeshData slab;
    EXPECT_FALSE(PrintSlab::slabOf({}, {}, {}, slab));
    EXPECT_TRUE(slab.positions.empty());
    const Floor past = floorOf({{0, 0}, {1, 0}, {0, 1}}, {0, 1, 7});
    EXPECT_FALSE(PrintSlab::slabOf(past.positions, past.uvs, past.triangles, slab));

    Floor far = floorOf({{0, 0}, {1, 0}, {0, 1}}, {0, 1, 2});
    far.uvs[1] = {1.0e9f, -1.0e9f};
    ASSERT_TRUE(PrintSlab::slabOf(far.positions, far.uvs, far.triangles, slab));
    for (const V2& uv : slab.uvs) {
        EXPECT_LE(uv.x, PrintSlab::kHighestTexCoord);
        EXPECT_GE(uv.y, PrintSlab::kLowestTexCoord);
    }

    // 4,000 separate triangles make 28,000 triangles to keep: more than one mesh holds.
    Floor many;
    for (int i = 0; i < 4000; ++i) {
        const float x = static_cast<float>(i) * 3.0f;
        const auto base = static_cast<std::uint32_t>(many.positions.size());
        many.positions.insert(many.positions.end(), {{x, 0, 0}, {x + 1, 0, 0}, {x, 0, 1}});
        many.triangles.insert(many.triangles.end(), {base, base + 1, base + 2});
    }
    EXPECT_FALSE(PrintSlab::slabOf(many.positions, many.uvs, many.triangles, slab));
}
