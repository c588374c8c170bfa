/*
 * Checks polygon difference, union, area and triangulation against areas that can be worked out by
 * hand. Squares go in as contours and holes, results come back in an out list or a triangle list,
 * and local helpers measure the triangles without relying on polygonArea. Union results are
 * appended to the out list, so a reused list is cleared before its size or area is checked. A
 * false return reports that some input was left out, while the usable operand still contributes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Math/GeometryAlgo.h"
#include "support/TestSupport.h"
#include "support/GeometryFixtures.h"

using math::MultiPolygonf;
using dmvtest::square;
using dmvtest::polygonSet;
using math::Polygon2f;
using math::Vector2f;
using List = GeometryAlgo::MultiPolygonList;

namespace {

// The outer square covers 400 and the hole 100, which gives the 300 expected wherever this shape
// is used. The hole is reversed so that it runs opposite to the contour.
MultiPolygonf frame()
{
    return polygonSet(square(-10, -10, 10, 10), {square(-5, -5, 5, 5).reversed()});
}

// Positive when a, b, c run counter-clockwise: (0,0), (2,0), (0,2) gives 0.5 * (2 * 2 - 0 * 0) =
// 2. Swapping two corners gives -2.
float signedArea(const Vector2f& a, const Vector2f& b, const Vector2f& c)
{
    return 0.5f * ((b - a).cross(c - a));
}

// Sum of triangle areas; every triangle must be counter-clockwise.
float triangleArea(const GeometryAlgo::TrianglePoints& t)
{
    EXPECT_EQ(t.size() % 3, 0u);
    double sum = 0;
    // Adding 2 to i, rather than subtracting 2 from the unsigned size, keeps an empty list from
    // wrapping to a huge bound.
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        const float a = signedArea(t[i], t[i + 1], t[i + 2]);
        // Zero passes, so a degenerate triangle is tolerated. A clockwise one would lower the sum
        // and could hide an overlap elsewhere, hence the check per triangle.
        EXPECT_GE(a, 0.f) << "triangle " << i / 3;
        sum += a;
    }
    return float(sum);
}

// Inside means strictly left of all three edges, so this relies on counter-clockwise triangles. A
// point on an edge shared by two triangles counts as uncovered; probe points must stay off such
// edges.
bool covers(const GeometryAlgo::TrianglePoints& t, const Vector2f& p)
{
    for (size_t i = 0; i + 2 < t.size(); i += 3)
        if (signedArea(t[i], t[i + 1], p) > 0 && signedArea(t[i + 1], t[i + 2], p) > 0
            && signedArea(t[i + 2], t[i], p) > 0)
            return true;
    return false;
}

} // namespace

TEST(GeometryAlgo, DifferenceAndArea)
{
    List out;
    // The 2 by 2 squares share one unit square, so 4 - 1 = 3 remains as a single L-shaped contour
    // without holes.
    EXPECT_TRUE(GeometryAlgo::differencePolygons(polygonSet(square(0, 0, 2, 2)), List{polygonSet(square(1, 1, 3, 3))}, out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].contours.size(), 1u);
    EXPECT_TRUE(out[0].holes.empty());
    EXPECT_FLOAT_EQ(out[0].contours[0].getSignedArea(), 3.f);
    EXPECT_FLOAT_EQ(GeometryAlgo::polygonArea(out), 3.f);

    out.clear();
    // Here the subtracted square lies wholly inside, so the cut has to come back as a hole and not
    // as a notch in the contour.
    EXPECT_TRUE(GeometryAlgo::differencePolygons(polygonSet(square(-10, -10, 10, 10)), polygonSet(square(-5, -5, 5, 5)), out));
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0].contours.size(), 1u);
    ASSERT_EQ(out[0].holes.size(), 1u);
    EXPECT_LT(out[0].holes[0].getSignedArea(), 0.f);  // holes come out clockwise
    EXPECT_FLOAT_EQ(GeometryAlgo::polygonArea(out), 300.f);
    EXPECT_FLOAT_EQ(out[0].area(), 300.f);

    // An empty b gives a back; an empty a gives nothing.
    out.clear();
    EXPECT_TRUE(GeometryAlgo::differencePolygons(polygonSet(square(0, 0, 1, 1)), List{}, out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FLOAT_EQ(GeometryAlgo::polygonArea(out), 1.f);
    out.clear();
    EXPECT_TRUE(GeometryAlgo::differencePolygons(MultiPolygonf(), List{polygonSet(square(0, 0, 1, 1))}, out));
    EXPECT_TRUE(out.empty());

    EXPECT_FLOAT_EQ(GeometryAlgo::polygonArea(List{frame()}), 300.f);
    EXPECT_EQ(GeometryAlgo::polygonArea(List{}), 0.f);
    MultiPolygonf holesOnly;
    // A hole with no contour around it has nothing to cut: the area is 0, not -1.
    holesOnly.addHole(square(0, 0, 1, 1).reversed());
    EXPECT_EQ(GeometryAlgo::polygonArea(List{holesOnly}), 0.f);
}

TEST(GeometryAlgo, Union)
{
    List out;
    // Disjoint squares stay two outlines; the results are appended after what the list held.
    out.push_back(MultiPolygonf());
    EXPECT_TRUE(GeometryAlgo::unionPolygons(List{polygonSet(square(0, 0, 1, 1))}, polygonSet(square(5, 0, 6, 1)), out));
    // One entry was there before the call and two disjoint squares are added, hence 3.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_TRUE(out[0].empty());

    out.clear();
    // The shared unit square counts once: 4 + 4 - 1 = 7.
    EXPECT_TRUE(GeometryAlgo::unitePolygons(List{polygonSet(square(0, 0, 2, 2))}, List{polygonSet(square(1, 1, 3, 3))}, out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FLOAT_EQ(GeometryAlgo::polygonArea(out), 7.f);

    out.clear();
    // With one side empty the other comes through with its hole intact, compared as a whole
    // polygon and not just by area.
    EXPECT_TRUE(GeometryAlgo::unionPolygons(List{}, List{frame()}, out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], frame());

    // Overlapping members of one list are merged, not counted twice.
    out.clear();
    // The first two squares overlap in a 1 by 2 strip and merge into 4 + 4 - 2 = 6. The separate
    // unit square brings the total to 7 in two outlines.
    EXPECT_TRUE(GeometryAlgo::unionPolygons(List{polygonSet(square(0, 0, 2, 2)), polygonSet(square(1, 0, 3, 2))},
                                            List{polygonSet(square(10, 0, 11, 1))}, out));
    EXPECT_EQ(out.size(), 2u);
    EXPECT_FLOAT_EQ(GeometryAlgo::polygonArea(out), 7.f);
}

TEST(GeometryAlgo, InvalidInputIsLeftOutNotFatal)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Rings that enclose no usable area: crossing edges, a NaN, too few points, and an infinite
    // coordinate.
    const Polygon2f bad[] = {
        Polygon2f{{0, 0}, {4, 4}, {4, 0}, {0, 4}},     // crossing edges
        Polygon2f{{0, 0}, {nan, 1}, {2, 2}, {0, 2}},
        Polygon2f{{0, 0}},
        Polygon2f{{0, 0}, {3, 3}},
        Polygon2f{{0, 0}, {1e30f, 0}, {1e30f, std::numeric_limits<float>::infinity()}},
    };
    for (const Polygon2f& ring : bad) {
        // Created afresh for each ring, so the warning count below belongs to this ring alone.
        dmvtest::LogCapture log;
        List out;
        EXPECT_FALSE(GeometryAlgo::unionPolygons(List{polygonSet(ring)}, polygonSet(square(10, 10, 11, 11)), out));
        ASSERT_EQ(out.size(), 1u) << ring.toString();  // the good operand survives
        EXPECT_FLOAT_EQ(GeometryAlgo::polygonArea(out), 1.f);

        out.clear();
        // An unusable first operand leaves nothing to cut from, so the list stays empty. The next
        // call depends on that, as it reuses the list without clearing it.
        EXPECT_FALSE(GeometryAlgo::differencePolygons(polygonSet(ring), List{polygonSet(square(0, 0, 1, 1))}, out));
        EXPECT_TRUE(out.empty());
        // An unusable second operand cuts nothing, and the whole 10 by 10 square remains.
        EXPECT_FALSE(GeometryAlgo::differencePolygons(polygonSet(square(0, 0, 10, 10)), List{polygonSet(ring)}, out));
        ASSERT_EQ(out.size(), 1u);
        EXPECT_FLOAT_EQ(GeometryAlgo::polygonArea(out), 100.f);

        GeometryAlgo::TrianglePoints tri;
        EXPECT_FALSE(GeometryAlgo::triangulate(polygonSet(ring), tri)) << ring.toString();
        EXPECT_TRUE(tri.empty());
        EXPECT_GE(log.count(Logger::WARNING), 1) << ring.toString();
        // The area has no way to report failure, so the rule is that a NaN or infinity in the
        // input must not reach the sum.
        EXPECT_TRUE(std::isfinite(GeometryAlgo::polygonArea(List{polygonSet(ring)})));
    }

    // A clockwise contour is taken the right way round; a repeated point is harmless.
    List out;
    EXPECT_TRUE(GeometryAlgo::unionPolygons(List{polygonSet(square(0, 0, 2, 2).reversed())}, List{}, out));
    EXPECT_FLOAT_EQ(GeometryAlgo::polygonArea(out), 4.f);
    out.clear();
    // Holds (2,0) twice in a row and ends on its own first point. It still acts as the plain 2 by
    // 2 square, so the union is 4 + 4 - 1 = 7.
    const Polygon2f repeated{{0, 0}, {2, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}};
    EXPECT_TRUE(GeometryAlgo::unionPolygons(List{polygonSet(repeated)}, polygonSet(square(1, 1, 3, 3)), out));
    EXPECT_FLOAT_EQ(GeometryAlgo::polygonArea(out), 7.f);
}

TEST(GeometryAlgo, Triangulation)
{
    GeometryAlgo::TrianglePoints t;
    EXPECT_TRUE(GeometryAlgo::triangulate(polygonSet(square(0, 0, 1, 1)), t));
    // Four corners need two triangles, stored as 6 loose points without sharing.
    EXPECT_EQ(t.size(), 6u);
    EXPECT_FLOAT_EQ(triangleArea(t), 1.f);

    t.clear();
    EXPECT_TRUE(GeometryAlgo::triangulate(frame(), t));
    EXPECT_FLOAT_EQ(triangleArea(t), 300.f);
    // The origin lies in the hole, while (7, 0.5) lies in the band between x = 5 and x = 10. Equal
    // area alone would not show that the right region was filled.
    EXPECT_FALSE(covers(t, {0, 0}));
    EXPECT_TRUE(covers(t, {7, 0.5f}));

    // Two overlapping contours triangulate as their union (7, not 8).
    MultiPolygonf overlapping = polygonSet(square(0, 0, 2, 2));
    overlapping.addContour(square(1, 1, 3, 3));
    t.clear();
    EXPECT_TRUE(GeometryAlgo::triangulate(overlapping, t));
    EXPECT_FLOAT_EQ(triangleArea(t), 7.f);

    // Overlapping holes cut their union; a hole across the outline cuts only what it covers.
    MultiPolygonf cut = polygonSet(square(0, 0, 10, 10),
                                   {square(1, 1, 3, 3).reversed(), square(2, 2, 4, 4).reversed(),
                                    square(8, 8, 12, 12).reversed()});
    t.clear();
    EXPECT_TRUE(GeometryAlgo::triangulate(cut, t));
    // The first two holes cover 4 + 4 - 1 = 7. The third reaches past the corner, and only its 2
    // by 2 part inside the outline counts, leaving 89.
    EXPECT_FLOAT_EQ(triangleArea(t), 100.f - 7.f - 4.f);
    // This point lies in both overlapping holes. An even-odd fill would turn it solid again.
    EXPECT_FALSE(covers(t, {2.5f, 2.5f}));

    MultiPolygonf holesOnly;
    holesOnly.addHole(square(0, 0, 1, 1).reversed());
    t.clear();
    // Valid input with nothing to fill is a success with no triangles, unlike the unusable rings
    // above.
    EXPECT_TRUE(GeometryAlgo::triangulate(holesOnly, t));
    EXPECT_TRUE(t.empty());

    t.clear();
    EXPECT_TRUE(GeometryAlgo::triangulateAll(List{frame(), polygonSet(square(20, 0, 21, 1))}, t));
    EXPECT_FLOAT_EQ(triangleArea(t), 301.f);
}

TEST(GeometryAlgo, SplitTrianglesAtOutlinePoints)
{
    GeometryAlgo::TrianglePoints t{{0, 0}, {2, 0}, {0, 2}};
    // Of the outline points only (1,0) lies on a triangle edge. It cuts the bottom edge, and both
    // halves keep the far corner (0,2).
    GeometryAlgo::splitTrianglesAtOutlinePoints(t, polygonSet(Polygon2f{{1, 0}, {5, 5}, {-5, 5}}));
    const GeometryAlgo::TrianglePoints expected{{0, 0}, {1, 0}, {0, 2}, {1, 0}, {2, 0}, {0, 2}};
    EXPECT_EQ(t, expected);

    GeometryAlgo::TrianglePoints same{{0, 0}, {2, 0}, {0, 2}};
    // A point this close to the corner (0,0) counts as the corner itself, so no sliver triangle is
    // made.
    GeometryAlgo::splitTrianglesAtOutlinePoints(same, polygonSet(Polygon2f{{0.000005f, 0}, {5, 5}, {-5, 5}}));
    EXPECT_EQ(same.size(), 3u);

    // Points on two edges of one triangle split it into three, all kept counter-clockwise.
    GeometryAlgo::TrianglePoints two{{0, 0}, {2, 0}, {0, 2}};
    MultiPolygonf outline = polygonSet(Polygon2f{{1, 0}, {5, 5}, {-5, 5}});
    // Hole points split triangles too: (1,1) lies on the slanted edge from (2,0) to (0,2). With
    // (1,0) on the bottom edge that makes three triangles, or 9 points, and the area stays 2.
    outline.addHole(Polygon2f{{1, 1}, {7, 7}, {8, 7}});
    GeometryAlgo::splitTrianglesAtOutlinePoints(two, outline);
    EXPECT_EQ(two.size(), 9u);
    EXPECT_FLOAT_EQ(triangleArea(two), 2.f);
}

TEST(GeometryAlgo, AHoleStraddlingTheContourIsCutTheSameWayEverywhere)
{
    // The hole pokes out of the contour's box on the right: it must cut, not be skipped.
    const math::MultiPolygonf room = polygonSet(square(0, 0, 4, 4), {square(3, 1, 5, 2)});
    const float expected = 16.0f - 1.0f;
    EXPECT_NEAR(GeometryAlgo::polygonArea({room}), expected, 1e-5f);

    std::vector<math::MultiPolygonf> united;
    EXPECT_TRUE(GeometryAlgo::unionPolygons(room, std::vector<math::MultiPolygonf>{}, united));
    EXPECT_NEAR(GeometryAlgo::polygonArea(united), expected, 1e-5f);

    std::vector<math::MultiPolygonf> difference;
    // The subtracted corner square does not meet the hole, so both cuts add up: 16 - 1 - 1 = 14.
    EXPECT_TRUE(GeometryAlgo::differencePolygons(room, polygonSet(square(0, 0, 1, 1)), difference));
    EXPECT_NEAR(GeometryAlgo::polygonArea(difference), expected - 1.0f, 1e-5f);

    std::vector<math::Vector2f> triangles;
    ASSERT_TRUE(GeometryAlgo::triangulate(room, triangles));
    double area = 0;
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3)
        area += math::Polygon2f{triangles[i], triangles[i + 1], triangles[i + 2]}.getSignedArea();
    EXPECT_NEAR(area, expected, 1e-4);

    // A hole wholly outside cuts nothing.
    const math::MultiPolygonf apart = polygonSet(square(0, 0, 4, 4), {square(6, 1, 7, 2)});
    EXPECT_NEAR(GeometryAlgo::polygonArea({apart}), 16.0f, 1e-5f);
}

TEST(GeometryAlgo, OutOfRangeCoordinatesAreLeftOutNotFatal)
{
    // The large coordinate is finite, so a check for NaN and infinity alone would let this ring
    // through.
    const math::MultiPolygonf huge = polygonSet(math::Polygon2f{{0, 0}, {5.5e19f, 0}, {5.5e19f, 1}, {0, 1}});
    const math::MultiPolygonf unit = polygonSet(square(0, 0, 1, 1));
    std::vector<math::MultiPolygonf> out;
    EXPECT_FALSE(GeometryAlgo::unionPolygons(huge, unit, out));
    EXPECT_NEAR(GeometryAlgo::polygonArea(out), 1.0f, 1e-6f);
    out.clear();
    EXPECT_FALSE(GeometryAlgo::differencePolygons(unit, huge, out));
    std::vector<math::Vector2f> triangles;
    EXPECT_FALSE(GeometryAlgo::triangulate(huge, triangles));
}
