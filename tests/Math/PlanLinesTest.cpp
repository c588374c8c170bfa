/*
 * Checks line intersection, self-crossing rings and matrix inversion, mostly on shapes whose
 * answer can be read off. The failure cases also pin down what happens to the outputs.
 */
#include <gtest/gtest.h>

#include "Math/Matrix4.h"
#include "Math/PlanLines.h"
#include "Math/Quaternion.h"
#include "support/GeometryFixtures.h"

using math::Polygon2f;
using math::Vector2f;

TEST(PlanLines, LinesMeetUnlessParallel)
{
    EXPECT_FLOAT_EQ(math::cross({1, 0}, {0, 1}), 1.0f);
    EXPECT_FLOAT_EQ(math::cross({0, 1}, {1, 0}), -1.0f);
    Vector2f at;
    // Each line is a point followed by a direction. The second runs straight up through x = 2 and
    // so meets the x axis at (2,0).
    ASSERT_TRUE(math::lineIntersection({0, 0}, {1, 0}, {2, -1}, {0, 1}, at, 0.001f));
    EXPECT_EQ(at, Vector2f(2, 0));
    at = {7, 7};
    // These lines would meet far away at x = -2000, but their directions have a cross product of
    // 0.0005, below the 0.001 tolerance, so they count as parallel. The preset (7,7) shows that
    // the output is left untouched.
    EXPECT_FALSE(math::lineIntersection({0, 0}, {1, 0}, {0, 1}, {1, 0.0005f}, at, 0.001f));
    EXPECT_EQ(at, Vector2f(7, 7));
}

TEST(PlanLines, RingsThatCrossThemselves)
{
    struct Case {
        const char* name;
        Polygon2f ring;
        bool crosses;
    };
    // An empty ring answers true, so a false result also means there is a ring to work with.
    const Case cases[] = {
        {"square", dmvtest::square(0, 0, 2, 2), false},
        {"clockwise square", dmvtest::square(0, 0, 2, 2).reversed(), false},
        {"bow tie", Polygon2f{{0, 0}, {2, 2}, {2, 0}, {0, 2}}, true},
        {"edge folding back", Polygon2f{{0, 0}, {2, 0}, {1, 0}, {1, 1}}, true},
        {"empty", Polygon2f{}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(math::ringCrossesItself(c.ring, 0.001f), c.crosses) << c.name;
        EXPECT_EQ(math::hasCrossingEdges(c.ring, 0.001f), c.crosses) << c.name;
    }
    // Corners shared by neighbouring edges are no crossing.
    EXPECT_FALSE(math::edgesCross({0, 0}, {2, 0}, {2, 0}, {2, 2}, 0.001f));
    EXPECT_TRUE(math::edgesCross({0, 0}, {2, 2}, {2, 0}, {0, 2}, 0.001f));
}

TEST(Matrix4, InverseUndoesATransformAndRefusesASingularMatrix)
{
    const math::Matrix4<float> m = math::composeTransformMatrix<float>(
        {1, 2, 3}, {2, 0.5f, 4}, math::Quaternion<float>::fromEuler({0.3f, 0.2f, 0.7f}));
    bool ok = false;
    const math::Matrix4<float> inv = math::Matrix4<float>::inverse(m, &ok);
    ASSERT_TRUE(ok);
    const math::Matrix4<float> one = m * inv;
    // Indices 0, 5, 10 and 15 form the diagonal of the 4 by 4 matrix.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(one.m[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-5f) << i;

    math::Matrix4<float> flat;
    flat.m[10] = 0.0f;
    // Preset to true, so the false below must have been written by the call.
    ok = true;
    const math::Matrix4<float> none = math::Matrix4<float>::inverse(flat, &ok);
    EXPECT_FALSE(ok);
    for (float v : none.m)
        EXPECT_EQ(v, 0.0f);
}
