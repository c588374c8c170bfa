#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Engine3D/Print/PrintVertexMerge.h"

using engine3D::PrintVertexMerge;

namespace {

struct Merged {
    std::vector<std::uint32_t> remap;
    std::vector<std::uint32_t> kept;
};

Merged pairwise(const std::vector<math::Vector3f>& p, const std::vector<math::Vector2f>* uv)
{
    Merged m;
    PrintVertexMerge::mergePairwise(p, uv, m.remap, m.kept);
    return m;
}

Merged grid(const std::vector<math::Vector3f>& p, const std::vector<math::Vector2f>* uv)
{
    Merged m;
    PrintVertexMerge::mergeGrid(p, uv, m.remap, m.kept);
    return m;
}

} // namespace

// Equality is not transitive: a chain of points 0.6e-5 apart goes to the first kept point each
// one equals, in order. The grid search must find exactly that, cell borders included.
TEST(PrintVertexMerge, TheGridKeepsThePairwiseRuleOnChainsAndCellBorders)
{
    const float step = 0.6e-5f;
    std::vector<math::Vector3f> chain;
    for (int i = 0; i < 6; ++i)
        chain.push_back({1.0f + i * step, 2.0f, 3.0f});
    const Merged expected = pairwise(chain, nullptr);
    // 0 keeps 1; 2 is too far from 0, kept; 3 goes to 2; 4 is kept; 5 goes to 4.
    EXPECT_EQ(expected.kept, (std::vector<std::uint32_t>{0, 2, 4}));
    EXPECT_EQ(expected.remap, (std::vector<std::uint32_t>{0, 0, 1, 1, 2, 2}));
    EXPECT_EQ(grid(chain, nullptr).remap, expected.remap);

    // Random clouds packed round a few centres, with texture coordinates that sometimes
    // differ, and values either side of the grid's cell borders.
    unsigned seed = 11;
    const auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return static_cast<float>((seed >> 8) % 1000u) / 1000.0f;
    };
    for (int round = 0; round < 40; ++round) {
        std::vector<math::Vector3f> points;
        std::vector<math::Vector2f> uvs;
        for (int i = 0; i < 300; ++i) {
            const float cx = std::floor(next() * 4.0f) / 65536.0f;
            points.push_back({cx + (next() - 0.5f) * 3e-5f, -cx + (next() - 0.5f) * 3e-5f, (next() - 0.5f) * 3e-5f});
            uvs.push_back({next() < 0.8f ? 0.0f : 1.0f, 0.5f});
        }
        EXPECT_EQ(grid(points, nullptr).remap, pairwise(points, nullptr).remap) << round;
        EXPECT_EQ(grid(points, &uvs).remap, pairwise(points, &uvs).remap) << round;
        EXPECT_EQ(grid(points, &uvs).kept, pairwise(points, &uvs).kept) << round;
    }
}

TEST(PrintVertexMerge, NonFiniteAndHugeCoordinatesMergeOnlyWithTheirEqual)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<math::Vector3f> points = {{nan, 0, 0}, {nan, 0, 0}, {inf, 0, 0}, {inf, 0, 0},
                                                {3e20f, 0, 0}, {3e20f, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    const Merged expected = pairwise(points, nullptr);
    EXPECT_EQ(expected.kept, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 6}));
    const Merged ours = grid(points, nullptr);
    EXPECT_EQ(ours.kept, expected.kept);
    EXPECT_EQ(ours.remap, expected.remap);
}
