/*
 * Checks the yes-or-no questions asked of polygons, segments and rays, along with the points and
 * distances some of them hand back. Touching boundaries, reversed direction and unusable input get
 * the most attention. A false answer from a polygon relation can also mean that an input was
 * unusable, so it does not prove the opposite relation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Math/PolygonPredicates.h"
#include "Math/Segment2.h"
#include "support/GeometryFixtures.h"

using dmvtest::square;
using math::Polygon2f;
using math::Segment2f;
using math::Vector2f;
using math::Vector3f;

TEST(PolygonPredicates, SetRelations)
{
    const Polygon2f a = square(0, 0, 1, 1);
    // Has the line x = 1 in common with a but no interior, which is what separates touching from
    // overlapping. The strip below starts at 0.9 and shares a 0.1 wide interior instead.
    const Polygon2f sharesEdge = square(1, 0, 2, 1);
    const Polygon2f strip = square(0.9f, 0, 2, 1);
    const Polygon2f big = square(-5, -5, 5, 5);
    const Polygon2f far = square(10, 10, 11, 11);

    EXPECT_FALSE(math::polygonsDisjoint(a, sharesEdge));
    EXPECT_TRUE(math::polygonsTouch(a, sharesEdge));
    EXPECT_FALSE(math::polygonsOverlap(a, sharesEdge));
    // Intersecting covers both touching and overlapping.
    EXPECT_TRUE(math::polygonsIntersect(a, sharesEdge));
    EXPECT_TRUE(math::polygonsOverlap(a, strip));
    EXPECT_FALSE(math::polygonsTouch(a, strip));
    EXPECT_TRUE(math::polygonsDisjoint(a, far));
    EXPECT_FALSE(math::polygonsIntersect(a, far));

    EXPECT_TRUE(math::isWithin(a, big));
    EXPECT_FALSE(math::isWithin(big, a));
    // The same question as isWithin with the arguments the other way round: the outer polygon
    // comes first here.
    EXPECT_TRUE(math::containsPolygon(big, a));
    EXPECT_FALSE(math::containsPolygon(a, big));

    // Same ring from another start point.
    const Polygon2f rotated{{1, 0}, {1, 1}, {0, 1}, {0, 0}};
    EXPECT_TRUE(math::polygonsEqual(a, rotated));
    EXPECT_FALSE(math::polygonsEqual(a, strip));

    // An empty polygon is neither intersecting nor disjoint, and not even equal to itself. Code
    // that negates one of these answers to get another goes wrong on empty input.
    for (const Polygon2f& empty : {Polygon2f(), Polygon2f{}}) {
        EXPECT_FALSE(math::polygonsIntersect(a, empty));
        EXPECT_FALSE(math::polygonsOverlap(empty, a));
        EXPECT_FALSE(math::isWithin(empty, big));
        EXPECT_FALSE(math::polygonsEqual(empty, empty));
        EXPECT_FALSE(math::polygonsDisjoint(a, empty));
    }
}

TEST(PolygonPredicates, InvalidRingsAnswerFalse)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Polygon2f big = square(-5, -5, 5, 5);
    const Polygon2f bowtie{{0, 0}, {2, 2}, {2, 0}, {0, 2}};  // crossing edges
    // Besides the bow tie and the non-finite points, this holds rings with too few points. The
    // fourth has four points but only two distinct ones, so counting points is not enough to
    // reject it.
    const Polygon2f invalid[] = {
        bowtie,
        Polygon2f{{0, 0}},
        Polygon2f{{0, 0}, {1, 1}},
        Polygon2f{{0, 0}, {1, 0}, {1, 0}, {0, 0}},
        Polygon2f{{0, 0}, {nan, 0}, {1, 1}},
        Polygon2f{{0, 0}, {std::numeric_limits<float>::infinity(), 0}, {1, 1}},
    };
    for (const Polygon2f& bad : invalid) {
        EXPECT_FALSE(math::polygonsIntersect(bad, big)) << bad.toString();
        EXPECT_FALSE(math::polygonsOverlap(big, bad)) << bad.toString();
        EXPECT_FALSE(math::isWithin(bad, big)) << bad.toString();
        EXPECT_FALSE(math::containsPolygon(big, bad)) << bad.toString();
        EXPECT_FALSE(math::polygonsEqual(bad, bad)) << bad.toString();
        EXPECT_FALSE(math::polygonsTouch(bad, big)) << bad.toString();
        EXPECT_FALSE(math::isSegmentInside(bad, Segment2f({0.5f, 0.5f}, {0.6f, 0.6f}))) << bad.toString();
    }
}

TEST(PolygonPredicates, SegmentsInsideRings)
{
    const Polygon2f ccw = square(0, 0, 4, 4);
    const Polygon2f cw = ccw.reversed();
    const Segment2f inner({1, 1}, {3, 2});
    const Segment2f leaving({1, 1}, {6, 2});
    EXPECT_TRUE(math::isSegmentWithin(ccw, inner));
    EXPECT_FALSE(math::isSegmentWithin(ccw, leaving));
    // The node lists hand either orientation: the reversed test catches a clockwise ring.
    EXPECT_TRUE(math::isSegmentWithinReversed(cw, inner));
    EXPECT_TRUE(math::isSegmentInside(cw, inner));
    EXPECT_TRUE(math::isSegmentInside(ccw, inner));
    EXPECT_FALSE(math::isSegmentInside(ccw, leaving));
    // Two points enclose nothing, so the answer is false even though the ring is not empty.
    EXPECT_FALSE(math::isSegmentWithinReversed(Polygon2f{{0, 0}, {1, 1}}, inner));
}

TEST(PolygonPredicates, EdgeCrossings)
{
    std::vector<Vector2f> crossings;
    // This overload also collects the points where edges cross. The right edge of the first square
    // meets the bottom of the second at (2,1), and its top meets the left edge at (1,2); the order
    // is part of the check.
    EXPECT_TRUE(math::polygonsIntersect(square(0, 0, 2, 2), square(1, 1, 3, 3), &crossings, 0.0001f));
    ASSERT_EQ(crossings.size(), 2u);
    EXPECT_EQ(crossings[0], Vector2f(2, 1));
    EXPECT_EQ(crossings[1], Vector2f(1, 2));
    crossings.clear();
    EXPECT_FALSE(math::polygonsIntersect(square(0, 0, 1, 1), Polygon2f(), &crossings, 0.0001f));

    Vector2f p;
    EXPECT_TRUE(math::segmentIntersection(Segment2f({-1, 0}, {1, 0}), Segment2f({0, -1}, {0, 1}), &p, 0.0001f));
    EXPECT_EQ(p, Vector2f(0, 0));
    // The second segment passes through (1,0), the very end of the first. Contact at an endpoint
    // is not reported as a crossing.
    EXPECT_FALSE(math::segmentIntersection(Segment2f({-1, 0}, {1, 0}), Segment2f({1, -1}, {1, 1}), &p, 0.0001f));
    EXPECT_FALSE(math::segmentIntersection(Segment2f({-1, 0}, {1, 0}), Segment2f({-1, 1}, {1, 1}), &p, 0.0001f));

    Vector2f hit;
    // The line is a point and a direction, here y = 0.5, and it is not limited in length: the hit
    // lies 5 units from the given point. At y = 2 it passes above the segment's end at y = 1.
    EXPECT_TRUE(Segment2f({0, -1}, {0, 1}).intersectLine({-5, 0.5f}, {1, 0}, 1e-6f, &hit));
    EXPECT_EQ(hit, Vector2f(0, 0.5f));
    EXPECT_FALSE(Segment2f({0, -1}, {0, 1}).intersectLine({-5, 2}, {1, 0}, 1e-6f, &hit));
}

TEST(PolygonPredicates, PointOnSegmentAndClosestPoint)
{
    const Segment2f s({0, 0}, {1, 0});
    EXPECT_TRUE(math::isPointOnSegment(s, Vector2f(0.5f, 0), math::kEpsilon));
    // Both endpoints are excluded, so only points strictly between them count as on the segment.
    EXPECT_FALSE(math::isPointOnSegment(s, Vector2f(0, 0), math::kEpsilon));
    EXPECT_FALSE(math::isPointOnSegment(s, Vector2f(1, 0), math::kEpsilon));
    EXPECT_FALSE(math::isPointOnSegment(s, Vector2f(0.5f, 0.1f), math::kEpsilon));
    EXPECT_FALSE(math::isPointOnSegment(s, Vector2f(1.5f, 0), math::kEpsilon));
    // A segment of zero length has no direction to measure along, and must still give a plain
    // false.
    EXPECT_FALSE(math::isPointOnSegment(Segment2f({1, 1}, {1, 1}), Vector2f(2, 2), math::kEpsilon));

    Vector2f foot;
    EXPECT_FLOAT_EQ(math::closestPointOnSegment(s, Vector2f(0.25f, 2), &foot), 2.f);
    EXPECT_EQ(foot, Vector2f(0.25f, 0));
    // The projection of (4,4) falls past the end, so the foot is held at (1,0) and the distance is
    // sqrt(3 * 3 + 4 * 4) = 5.
    EXPECT_FLOAT_EQ(math::closestPointOnSegment(s, Vector2f(4, 4), &foot), 5.f);
    EXPECT_EQ(foot, Vector2f(1, 0));
}

TEST(PolygonPredicates, RayTriangle)
{
    float d = 0;
    // The ray starts at height 1 and points straight down at a triangle that is counter-clockwise
    // seen from above, so d is 1.
    EXPECT_TRUE(math::rayTriangleIntersection(Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0),
                                              Vector3f(0.25f, 0.25f, 1), Vector3f(0, 0, -1), d));
    EXPECT_FLOAT_EQ(d, 1.f);
    // Swapping two corners turns the triangle's back to the ray, and back faces are not hit.
    EXPECT_FALSE(math::rayTriangleIntersection(Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 0, 0),
                                               Vector3f(0.25f, 0.25f, 1), Vector3f(0, 0, -1), d));
    // Beyond the slanted edge, since 0.9 + 0.9 is more than 1.
    EXPECT_FALSE(math::rayTriangleIntersect(Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0),
                                            Vector3f(0.9f, 0.9f, 1), Vector3f(0, 0, -1), d));
}

TEST(PolygonPredicates, ASegmentIsWithinOnlyWhenItLiesInsideWhicheverWayItRuns)
{
    const Polygon2f ccw = square(0, 0, 4, 4);
    struct Case {
        const char* name;
        Segment2f segment;
        bool inside;
    };
    // Ending on the boundary is allowed when the rest lies inside, but merely touching from
    // outside or running along an edge is not.
    const Case cases[] = {
        {"inside", Segment2f({1, 1}, {3, 2}), true},
        {"inside to a boundary point", Segment2f({1, 1}, {4, 2}), true},
        {"outside touching a corner", Segment2f({4, 4}, {6, 6}), false},
        {"outside touching an edge", Segment2f({4, 2}, {6, 2}), false},
        {"along an edge", Segment2f({0, 0}, {4, 0}), false},
        {"crossing", Segment2f({-1, 2}, {5, 2}), false},
        {"leaving", Segment2f({1, 1}, {6, 2}), false},
        {"far outside", Segment2f({10, 10}, {12, 11}), false},
    };
    for (const Case& c : cases)
        for (const Polygon2f& ring : {ccw, ccw.reversed()})
            for (bool flipped : {false, true}) {
                // Swapping the ends must not change the answer, and neither must the ring's
                // direction, so each case runs in four combinations.
                const Segment2f s = flipped ? Segment2f(c.segment.end, c.segment.start) : c.segment;
                EXPECT_EQ(math::isSegmentInside(ring, s), c.inside) << c.name << (flipped ? " flipped" : "");
                EXPECT_EQ(math::isSegmentWithin(ring, s), c.inside) << c.name << (flipped ? " flipped" : "");
            }
}

TEST(PolygonPredicates, OutOfRangeCoordinatesAnswerFalseWithoutThrowing)
{
    // One flipped exponent bit in a saved coordinate.
    const Polygon2f huge{{0, 0}, {5.5e19f, 0}, {5.5e19f, 1}, {0, 1}};
    const Polygon2f unit = square(0, 0, 1, 1);
    EXPECT_FALSE(math::polygonsOverlap(huge, unit));
    EXPECT_FALSE(math::polygonsDisjoint(huge, unit));
    // By plain geometry the unit square does lie in this ring, as does the segment below. The
    // false answers come from the coordinate range, not from the shapes.
    EXPECT_FALSE(math::isWithin(unit, huge));
    EXPECT_FALSE(math::isSegmentInside(huge, Segment2f({1, 0.5f}, {2, 0.5f})));
}
