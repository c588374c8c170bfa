/*
 * Checks angles, normalisation and triangle normals where rounding or zero length could yield NaN
 * or a wrong sign. Each degenerate input has a defined result that callers may rely on.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Math/Vector2.h"
#include "Math/Vector3.h"

using math::Vector2f;
using math::Vector3f;

TEST(Vector2, SignedAngleQuadrants)
{
    struct Case {
        Vector2f from, to;
        float angle;
    };
    // Counter-clockwise is positive, and opposite directions give +pi, not -pi. Lengths do not
    // matter: (2, 0) to (1, 1) is a quarter of pi.
    const Case cases[] = {
        {{1, 0}, {0, 1}, 1.5707964f},
        {{1, 0}, {0, -1}, -1.5707964f},
        {{1, 0}, {-1, 0}, 3.1415927f},
        {{1, 0}, {5, 0}, 0.f},
        {{2, 0}, {1, 1}, 0.78539819f},
        {{0, 0}, {1, 0}, 1.5707964f},   // a zero direction has dot 0 with anything
        {{1e-9f, 0}, {0, 1}, 1.5707964f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Vector2f::signedAngle(c.from, c.to), c.angle) << c.from.x << "," << c.from.y;
}

TEST(Vector3, NormalizedOrZeroAndNormalize)
{
    EXPECT_EQ(Vector3f(1e-8f, 0, 0).normalizedOrZero(math::kEpsilon), Vector3f(0, 0, 0));
    EXPECT_EQ(Vector3f(0, 3, 4).normalizedOrZero(math::kEpsilon), Vector3f(0, 0.6f, 0.8f));

    Vector3f v(0, 3, 4);
    // normalize returns the length from before scaling. For a vector too short to scale it returns
    // 0 and clears the vector, so the return value doubles as a success test.
    EXPECT_FLOAT_EQ(v.normalize(), 5.f);
    EXPECT_FLOAT_EQ(v.length(), 1.f);
    Vector3f tiny(1e-8f, 0, 0);
    EXPECT_EQ(tiny.normalize(), 0.f);
    EXPECT_EQ(tiny, Vector3f(0, 0, 0));
}

TEST(Vector3, AngleBetweenNeverNaN)
{
    // The normalised dot of this vector with itself rounds to 1.00000012: unclamped acos is NaN.
    const Vector3f a(-7.06488228f, 9.98081017f, -3.95334816f);
    const float same = Vector3f::angleBetween(a, a);
    const float opposite = Vector3f::angleBetween(a, -a);
    ASSERT_FALSE(std::isnan(same));
    ASSERT_FALSE(std::isnan(opposite));
    EXPECT_EQ(same, 0.f);
    EXPECT_FLOAT_EQ(opposite, math::kPi);
    EXPECT_FLOAT_EQ(Vector3f::angleBetween({1, 0, 0}, {0, 0, 2}), math::kHalfPi);
}

TEST(Vector3, TriangleNormal)
{
    EXPECT_EQ(math::triangleNormal(Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)), Vector3f(0, 0, 1));
    // Collinear corners have a zero cross product, so the normal is zero instead of NaN.
    EXPECT_EQ(math::triangleNormal(Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(2, 0, 0)), Vector3f(0, 0, 0));
}
