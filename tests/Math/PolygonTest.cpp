/*
 * Checks 2D rings, text parsing, boxes, flags and transforms against shapes small enough to work
 * out by hand. Rings come from the square fixture, from literal corners or from parsed text, so
 * the parser is both tested itself and used to write the duplicate-removal cases. Results are
 * mostly compared exactly, which works because the chosen coordinates are small or have short
 * binary forms.
 */
#include <gtest/gtest.h>

#include "Math/AABB2.h"
#include "Math/Flags.h"
#include "Math/MultiPolygon.h"
#include "Math/Polygon2.h"
#include "Math/Segment2.h"
#include "Math/Transform2.h"
#include "support/GeometryFixtures.h"

using math::MultiPolygonf;
using dmvtest::square;
using math::Polygon2f;
using math::Vector2f;

TEST(Polygon2, SignedArea)
{
    const Polygon2f unit = square(0, 0, 1, 1);
    EXPECT_EQ(unit.getSignedArea(), 1.f);
    // Repeating the first corner at the end adds an edge of zero length, so the area must not
    // change.
    Polygon2f closed = unit;
    closed.push_back({0, 0});
    EXPECT_EQ(closed.getSignedArea(), 1.f);
    EXPECT_EQ(unit.reversed().getSignedArea(), -1.f);
    EXPECT_EQ((Polygon2f{{0, 0}, {1, 1}}).getSignedArea(), 0.f);
    EXPECT_EQ(Polygon2f().getSignedArea(), 0.f);
}

TEST(Polygon2, ContainsAndCentroid)
{
    MultiPolygonf room;
    room.addContour(square(-10, -10, 10, 10));
    // The hole winds opposite to the outer contour, so its signed area is negative: 20 x 20 - 10 x
    // 10 = 300 in the area check below.
    room.addHole(square(-5, -5, 5, 5).reversed());
    EXPECT_FALSE(room.contains({0, 0}, math::kEpsilon));
    EXPECT_TRUE(room.contains({7, 0}, math::kEpsilon));
    EXPECT_TRUE(MultiPolygonf::hitTest(room, {0, -7}, math::kEpsilon));
    EXPECT_FALSE(room.contains({11, 0}));
    EXPECT_FLOAT_EQ(room.area(), 300.f);
    EXPECT_FALSE((Polygon2f{{0, 0}}).contains({0, 0}));

    EXPECT_EQ(square(0, 0, 2, 4).centroid(), Vector2f(1, 2));
    // An L whose area centre differs from the mean of its corners.
    const Polygon2f ell{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    // Split the L into a 2 x 1 slab centred on (1, 0.5) and a unit square centred on (0.5, 1.5): x
    // = (2 * 1 + 1 * 0.5) / 3 = 5/6, and y likewise. The corner mean would give x = 1.
    const Vector2f c = ell.centroid();
    EXPECT_NEAR(c.x, 5.f / 6.f, 1e-6f);
    EXPECT_NEAR(c.y, 5.f / 6.f, 1e-6f);
    // Collinear corners enclose no area, so an area-weighted centroid would divide by zero; the
    // expected point is the corner mean, (0 + 2 + 4) / 3 = 2.
    EXPECT_EQ((Polygon2f{{0, 0}, {2, 0}, {4, 0}}).centroid(), Vector2f(2, 0));
    EXPECT_EQ(Polygon2f().centroid(), Vector2f(0, 0));
}

TEST(Polygon2, RemoveConsecutiveDuplicates)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // The ring is treated as cyclic, so a last point equal to the first goes too. Three equal
    // points collapse to an empty ring, while a two-point input comes back untouched even when
    // both points are equal.
    const Case cases[] = {
        {"Polygon[(30,-13),(32,-14),(32,-14),(33,-15),(34,-10),(35,-17)]",
         "Polygon[(30,-13),(32,-14),(33,-15),(34,-10),(35,-17)]"},
        {"Polygon[(30,-13),(32,-14),(32,-14)]", "Polygon[(30,-13),(32,-14)]"},
        {"Polygon[(32,-14),(33,-15),(34,-10),(35,-17),(32,-14)]", "Polygon[(32,-14),(33,-15),(34,-10),(35,-17)]"},
        {"Polygon[(1,1),(1,1),(1,1)]", "{}"},
        {"Polygon[(1,1),(1,1)]", "Polygon[(1,1),(1,1)]"},
    };
    for (const Case& c : cases) {
        Polygon2f ring = math::parsePolygon(c.in);
        math::removeConsecutiveDuplicates(ring);
        EXPECT_EQ(ring, math::parsePolygon(c.out)) << c.in;
    }
}

TEST(Polygon2, TextFormsRoundTrip)
{
    const Polygon2f ring{{0, 0}, {1, 0.5f}};
    EXPECT_EQ(ring.toString(), "Polygon[(0.000000,0.000000),(1.000000,0.500000)]");
    EXPECT_EQ(Polygon2f().toString(), "{}");

    // Each coordinate is exact in binary and needs at most six decimals, so the printed text loses
    // nothing and exact equality is fair.
    const Polygon2f odd{{2.25f, -0.75f}, {-1024.5f, 3.125f}, {0.0625f, 7}};
    bool ok = false;
    EXPECT_EQ(math::parsePolygon(odd.toString(), &ok), odd);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(math::parsePolygon("{}", &ok).empty());
    EXPECT_TRUE(ok);

    // Blanks are accepted inside a point, but the malformed list below shows that one between a
    // point and the following comma is not.
    const Polygon2f spaced = math::parsePolygon("Polygon[(2.7818, -0.771),( 1,2)]", &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(spaced.size(), 2u);
    EXPECT_EQ(spaced[0], Vector2f(2.7818f, -0.771f));

    // Malformed text stops the reader without running past the end.
    for (const char* bad : {"Polygon[(1,2),(3,4)", "Polygon[(1,2) ,(3,4)]", "Polygon[(1", "Polygon[", "Poly", ""}) {
        const Polygon2f got = math::parsePolygon(bad, &ok);
        EXPECT_FALSE(ok) << bad;
        // Points read before the error may remain in the result, so callers have to look at ok and
        // not at emptiness.
        EXPECT_LE(got.size(), 2u);
    }

    math::Segment2f s;
    EXPECT_TRUE(math::Segment2f::fromString("Segment[(1,2),(3.5, -4)]", s));
    EXPECT_EQ(s, math::Segment2f({1, 2}, {3.5f, -4}));
    EXPECT_FALSE(math::Segment2f::fromString("Segment[(1,2),(3.5, -4)", s));
    // A failed read resets the output; the segment parsed just before does not survive.
    EXPECT_EQ(s, math::Segment2f());
    math::Segment3f s3;
    EXPECT_TRUE(math::parseSegment("Segment[(1,2,3),(4,5,6)]", s3));
    EXPECT_EQ(s3.end, math::Vector3f(4, 5, 6));
    EXPECT_FALSE(math::parseSegment("Segment[(1,2),(4,5)]", s3));
}

TEST(Polygon2, Aabb2RingFlagsTransform2)
{
    math::AABB2f box;
    EXPECT_TRUE(math::aabb2Ring(box).empty());
    box.extend({1, 2});
    box.extend({3, 5});
    EXPECT_EQ(math::aabb2Ring(box), square(1, 2, 3, 5));

    enum class EBit : uint32_t { A = 1, B = 2, C = 4 };
    util::Flags<EBit> f;
    f.set(EBit::A, true);
    f.set(EBit::C, true);
    EXPECT_TRUE(f.test(EBit::A));
    EXPECT_FALSE(f.test(EBit::B));
    f.set(EBit::A, false);
    EXPECT_EQ(f.value(), 4u);
    EXPECT_EQ(f, util::Flags<EBit>(EBit::C));

    math::Transform2f t;
    t.position = {10, 0};
    t.orientation = {1, 0};  // a quarter turn
    t.scale = {2, 3};
    // Scale comes first, then the turn, then the shift: (1, 1) -> (2, 3) -> (-3, 2) -> (7, 2).
    // Turning before scaling would give (8, 3).
    EXPECT_EQ(t.transformPoint({1, 1}), Vector2f(7, 2));
}
