/*
 * Cuts box-shaped openings out of wall sides, a floor and a wall top, and checks the triangles,
 * opening outlines and edges that come back, largely by area and length. A cutter is built from a
 * normal, an outline and its bounds, then takes volumes, and cut comes last because it works on
 * what was added. Openings lie 0.002 lower in the face's height direction than their volumes, and
 * the expected numbers include that. A face seen edge-on comes back as the pieces between the
 * openings, or as nothing if no opening interrupts it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Core/Entities/FaceCutter.h"
#include "Core/Entities/ObjectBooleanManager.h"
#include "Core/Entities/StructureEntity.h"
#include "support/TestSupport.h"

using core::FaceCutter;
using core::MultiPolygon3;
using core::Segment3;
using math::Vector2f;
using math::Vector3f;
using Points = std::vector<Vector3f>;

namespace {

// The twelve triangles of an axis-aligned box.
Points box(const Vector3f& lo, const Vector3f& hi)
{
    // Corners 0 to 3 go round the box at lo.z, and 4 to 7 repeat the same round at hi.z.
    const Vector3f c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                           {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    // Each side is wound so that its normal points into the box. For example 0, 1, 2 at lo.z turns
    // from x towards y and so faces +z.
    const int quads[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7}, {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
    Points out;
    for (const auto& q : quads)
        for (int i : {q[0], q[1], q[2], q[0], q[2], q[3]})
            out.push_back(c[i]);
    return out;
}

// The (height, along) box of a face, as the wall entity hands it over.
math::AABB2f boundsOf(const Vector3f& normal, const Points& face)
{
    // After the turn, y is the offset along the normal and is dropped, leaving z as height and x
    // as the run along the face. For an upward normal the turn is the identity, so the point (4,
    // 0, 1) gives (1, 4).
    const math::Quaternionf r = math::Quaternionf::fromUpTo(normal);
    math::AABB2f bounds;
    for (const Vector3f& p : face) {
        const Vector3f q = math::Quaternionf::rotatePoint(r, p);
        bounds.extend({q.z, q.x});
    }
    return bounds;
}

// Sums half the cross product's length for each triple. The result has no sign, so it says nothing
// about which way a triangle faces, and overlapping triangles would count twice.
double area(const Points& triangles)
{
    double sum = 0;
    for (size_t i = 0; i + 2 < triangles.size(); i += 3)
        sum += 0.5 * (triangles[i + 1] - triangles[i]).cross(triangles[i + 2] - triangles[i]).length();
    return sum;
}

double length(const std::vector<Segment3>& edges)
{
    double sum = 0;
    for (const Segment3& e : edges)
        sum += (e.second - e.first).length();
    return sum;
}

// The triangles come as one list per piece of the face: one for a wall side with a window, two for
// a top that is split.
struct Cut {
    FaceCutter::TriangleLists triangles;
    std::vector<MultiPolygon3> openings;
    std::vector<Segment3> edges;
};

// The bounds are taken from the same normal and outline the cutter gets, so both describe the face
// in one frame. All volumes go in before the single cut.
Cut cutFace(const Vector3f& normal, const Points& face, const std::vector<Points>& volumes)
{
    FaceCutter cutter(normal, face, boundsOf(normal, face));
    for (const Points& v : volumes)
        cutter.addVolume(v);
    Cut cut;
    cutter.cut(cut.triangles, cut.openings, cut.edges);
    return cut;
}

// A 4 m long, 2.5 m high wall side in the plane z = 0, facing +z.
const Vector3f kSideNormal{0, 0, 1};
// Its area is 4 x 2.5 = 10, the figure the expected areas below start from. The corners run
// counter-clockwise seen from +z.
const Points kSide{{0, 0, 0}, {4, 0, 0}, {4, 2.5f, 0}, {0, 2.5f, 0}};

// An empty list passes too, so a face that yields no triangles counts as finite.
bool allFinite(const Points& points)
{
    return std::all_of(points.begin(), points.end(),
                       [](const Vector3f& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); });
}

} // namespace

TEST(FaceCutterTest, AWindowLeavesAHoleItsOutlineAndFourEdges)
{
    // The box runs from z -0.1 to 0.3 and so passes through the face at z = 0. It is 1.2 wide and
    // 1.2 high, which takes 1.44 from the area.
    const Cut cut = cutFace(kSideNormal, kSide, {box({1.4f, 1, -0.1f}, {2.6f, 2.2f, 0.3f})});
    ASSERT_EQ(cut.triangles.size(), 1u);
    EXPECT_NEAR(area(cut.triangles[0]), 10.0 - 1.44, 1e-3);
    EXPECT_TRUE(allFinite(cut.triangles[0]));
    for (const Vector3f& p : cut.triangles[0])
        EXPECT_NEAR(p.z, 0.0f, 1e-5f);

    ASSERT_EQ(cut.openings.size(), 1u);
    ASSERT_EQ(cut.openings[0].contours.size(), 1u);
    EXPECT_TRUE(cut.openings[0].holes.empty());
    // Each corner may match either side and either height, so the test does not depend on where
    // the ring starts or which way it runs.
    for (const Vector3f& p : cut.openings[0].contours[0]) {
        EXPECT_TRUE(std::fabs(p.x - 1.4f) < 1e-4f || std::fabs(p.x - 2.6f) < 1e-4f) << p.x;
        // The box spans y 1 to 2.2. Both limits come out 0.002 lower, so the opening keeps its
        // height of 1.2 and its area.
        EXPECT_TRUE(std::fabs(p.y - 0.998f) < 1e-4f || std::fabs(p.y - 2.198f) < 1e-4f) << p.y;
        EXPECT_NEAR(p.z, 0.0f, 1e-5f);
    }
    ASSERT_EQ(cut.edges.size(), 4u);
    EXPECT_NEAR(length(cut.edges), 4 * 1.2, 1e-3);
}

TEST(FaceCutterTest, ADoorFromTheFloorLeavesNoStripUnderIt)
{
    // The foot of the door lies exactly on the face's bottom edge. The shift is worth only 0.9 x
    // 0.002 = 0.0018 of area, so the area check uses a tolerance well below that.
    const Cut cut = cutFace(kSideNormal, kSide, {box({1, 0, -0.1f}, {1.9f, 2.1f, 0.3f})});
    ASSERT_EQ(cut.triangles.size(), 1u);
    // The hole reaches 0.002 below the bottom edge: the face keeps 2.098 m of door height.
    EXPECT_NEAR(area(cut.triangles[0]), 10.0 - 0.9 * 2.098, 2e-4);
    // Looks between the jambs at 1 and 1.9, with a margin of 0.01, because corners on the jambs
    // themselves rightly belong to the face.
    for (const Vector3f& p : cut.triangles[0])
        EXPECT_FALSE(p.y < 0.05f && p.x > 1.01f && p.x < 1.89f) << "face left under the door at x " << p.x;
    ASSERT_EQ(cut.openings.size(), 1u);
    float lowest = 1;
    for (const Vector3f& p : cut.openings[0].contours[0])
        lowest = std::min(lowest, p.y);
    // The outline keeps the bit below the floor, although the triangles and the edges stop at the
    // face.
    EXPECT_NEAR(lowest, -0.002f, 1e-5f);
    // The edge below the floor lies outside the face: both jambs and the head remain.
    ASSERT_EQ(cut.edges.size(), 3u);
    for (const Segment3& e : cut.edges)
        EXPECT_GE(std::min(e.first.y, e.second.y), -1e-5f);
}

TEST(FaceCutterTest, AnOpeningPastTheWallEndIsCutAtTheEnd)
{
    const Cut cut = cutFace(kSideNormal, kSide, {box({3.5f, 1, -0.1f}, {4.5f, 2.2f, 0.3f})});
    ASSERT_EQ(cut.triangles.size(), 1u);
    // Of the opening's 1 m width only the half from 3.5 to 4 lies on the wall, so 0.5 x 1.2 is
    // lost.
    EXPECT_NEAR(area(cut.triangles[0]), 10.0 - 0.5 * 1.2, 1e-3);
    ASSERT_EQ(cut.openings.size(), 1u);
    for (const Vector3f& p : cut.openings[0].contours[0])
        EXPECT_LE(p.x, 4.0f + 1e-5f);
}

TEST(FaceCutterTest, AClockwiseOutlineIsTriangulatedCounterClockwise)
{
    // The same corners in reverse order: the same face, wound the other way.
    Points clockwise(kSide.rbegin(), kSide.rend());
    const Points window = box({1.4f, 1, -0.1f}, {2.6f, 2.2f, 0.3f});
    for (const Points& face : {kSide, clockwise}) {
        const Cut cut = cutFace(kSideNormal, face, {window});
        ASSERT_EQ(cut.triangles.size(), 1u);
        EXPECT_NEAR(area(cut.triangles[0]), 10.0 - 1.44, 1e-3);
        const Points& t = cut.triangles[0];
        for (size_t i = 0; i + 2 < t.size(); i += 3) {
            const Vector3f n = math::triangleNormal(t[i], t[i + 1], t[i + 2]);
            // Counter-clockwise in the face's frame faces along the face normal.
            EXPECT_NEAR(n.z, 1.0f, 1e-4f);
        }
        // The opening's edges are found inside the outline whichever way it was given.
        ASSERT_EQ(cut.edges.size(), 4u);
        EXPECT_NEAR(length(cut.edges), 4 * 1.2, 1e-3);
    }
}

TEST(FaceCutterTest, AnUpwardNormalUsesTheIdentityFrame)
{
    const Vector3f up{0, 1, 0};
    // A 4 x 4 floor with an area of 16. The opening takes 1 in x by 2 in z from it, and its box
    // crosses the floor's plane at y = 0.
    const Points floor{{0, 0, 0}, {0, 0, 4}, {4, 0, 4}, {4, 0, 0}};
    FaceCutter cutter(up, floor, boundsOf(up, floor));
    cutter.addVolume(box({1, -1, 1}, {2, 1, 3}));
    // The opening can be read as soon as the volume is added, before any cut, and is given in the
    // face's own coordinates.
    ASSERT_EQ(cutter.getOpenings().size(), 1u);
    // u is the world z (lowered by 0.002), v the world x.
    for (const Vector2f& p : cutter.getOpenings()[0].contours[0]) {
        // The box's z limits of 1 and 3 become 0.998 and 2.998, while its x limits below stay at 1
        // and 2.
        EXPECT_TRUE(std::fabs(p.x - 0.998f) < 1e-5f || std::fabs(p.x - 2.998f) < 1e-5f) << p.x;
        EXPECT_TRUE(std::fabs(p.y - 1) < 1e-5f || std::fabs(p.y - 2) < 1e-5f) << p.y;
    }
    Cut cut;
    cutter.cut(cut.triangles, cut.openings, cut.edges);
    ASSERT_EQ(cut.triangles.size(), 1u);
    EXPECT_NEAR(area(cut.triangles[0]), 16.0 - 2.0, 1e-3);
    // The triangles are back in world coordinates, so they must lie in the floor's plane again.
    for (const Vector3f& p : cut.triangles[0])
        EXPECT_NEAR(p.y, 0.0f, 1e-6f);
}

TEST(FaceCutterTest, OnlyTheFirstVolumeOfEachKindOfAnObjectIsCut)
{
    // Each box covers 0.5 x 1 of the wall. The second and third are the same box and differ only
    // in kind, so the kind alone decides whether 0.5 or 1.0 is lost.
    core::Boolean3D first(core::Boolean3D::KindWalls, box({0.5f, 1, -0.1f}, {1, 2, 0.3f}));
    core::Boolean3D sameKind(core::Boolean3D::KindWalls, box({2.5f, 1, -0.1f}, {3, 2, 0.3f}));
    core::Boolean3D otherKind(core::Boolean3D::KindFloors, box({2.5f, 1, -0.1f}, {3, 2, 0.3f}));
    const struct {
        std::vector<core::Boolean3D*> volumes;
        double area;
    } cases[] = {{{&first, &sameKind}, 10.0 - 0.5}, {{&first, &otherKind}, 10.0 - 1.0}};
    // The object stands 0.5 m further along the wall.
    const math::Transform3f placed({0.5f, 0, 0}, math::Quaternionf::identity(), {1, 1, 1});
    for (const auto& c : cases) {
        FaceCutter cutter(kSideNormal, kSide, boundsOf(kSideNormal, kSide));
        cutter.addObjectVolumes(c.volumes, placed);
        Cut cut;
        cutter.cut(cut.triangles, cut.openings, cut.edges);
        ASSERT_EQ(cut.triangles.size(), 1u);
        EXPECT_NEAR(area(cut.triangles[0]), c.area, 1e-3);
        float lowestX = 10;
        for (const MultiPolygon3& o : cut.openings)
            for (const Vector3f& p : o.contours[0])
                lowestX = std::min(lowestX, p.x);
        // The first box starts at x 0.5 and the placement adds 0.5. A result of 0.5 would mean
        // that the transform was not applied.
        EXPECT_NEAR(lowestX, 1.0f, 1e-4f);
    }
}

TEST(FaceCutterTest, ADegenerateVolumeIsLoggedAndTheFaceStillBuilt)
{
    // Has to exist before the cut in order to catch what the cut logs.
    dmvtest::LogCapture log;
    // Flat in the face's normal direction: every triangle shares one height or one along.
    const Points flat{{1, 1, 0}, {2, 1, 0}, {3, 1, 0.2f}, {1, 1, 0}, {1, 2, 0}, {1, 3, 0.1f}};
    const Cut cut = cutFace(kSideNormal, kSide, {flat});
    EXPECT_TRUE(log.contains(Logger::INFO, "Empty boolean"));
    ASSERT_EQ(cut.triangles.size(), 1u);
    // Seen in the face's plane, the first triangle has all its points at height 1 and the second
    // at x 1. Neither covers any area, so the wall keeps its full 10.
    EXPECT_NEAR(area(cut.triangles[0]), 10.0, 1e-4);
    EXPECT_TRUE(cut.openings.empty());
    EXPECT_TRUE(cut.edges.empty());
}

TEST(FaceCutterTest, FacesAndVolumesWithoutAUsablePlaneLeaveNoNaN)
{
    const float nan = std::nanf("");
    dmvtest::LogCapture log;
    // In order: a zero normal, a NaN in the normal, a NaN in the outline, an outline of two points
    // with an empty volume, and a good face with a NaN in its volume. The loop asks only that
    // whatever comes back is finite, so returning nothing is accepted.
    const struct {
        Vector3f normal;
        Points face;
        Points volume;
    } cases[] = {
        {{0, 0, 0}, kSide, box({1, 1, -0.1f}, {2, 2, 0.3f})},
        {{nan, 0, 1}, kSide, box({1, 1, -0.1f}, {2, 2, 0.3f})},
        {kSideNormal, {{0, 0, 0}, {4, nan, 0}, {4, 2.5f, 0}, {0, 2.5f, 0}}, box({1, 1, -0.1f}, {2, 2, 0.3f})},
        {kSideNormal, {{0, 0, 0}, {4, 0, 0}}, {}},
        {kSideNormal, kSide, {{1, 1, 0}, {nan, 2, 0}, {2, 2, 0}}},
    };
    for (const auto& c : cases) {
        const Cut cut = cutFace(c.normal, c.face, {c.volume});
        for (const Points& t : cut.triangles)
            EXPECT_TRUE(allFinite(t));
        for (const MultiPolygon3& o : cut.openings)
            for (const Points& ring : o.contours)
                EXPECT_TRUE(allFinite(ring));
        for (const Segment3& e : cut.edges)
            EXPECT_TRUE(allFinite({e.first, e.second}));
    }
    // The last face is sound: it comes back whole, its bad volume left out.
    const Cut whole = cutFace(kSideNormal, kSide, {{{1, 1, 0}, {nan, 2, 0}, {2, 2, 0}}});
    ASSERT_EQ(whole.triangles.size(), 1u);
    EXPECT_NEAR(area(whole.triangles[0]), 10.0, 1e-4);
    // The capture has been open since before the loop, so this counts the warnings of all six cuts
    // together.
    EXPECT_GE(log.count(Logger::WARNING), 3);
}

// The top of a wall 0.2 m thick with slanted ends, passed with the side's horizontal normal.
const Points kTop{{0, 2.5f, 0}, {4, 2.5f, 0}, {4.1f, 2.5f, 0.2f}, {-0.1f, 2.5f, 0.2f}};

TEST(FaceCutterTest, AnOpeningThroughTheTopSplitsTheTopIntoTwoQuadsWithTheSlantedEnds)
{
    // The box reaches y 3 and so passes through the top at 2.5. It also spans the whole thickness,
    // so between x 1.5 and 2.5 nothing of the top is left.
    const Cut cut = cutFace(kSideNormal, kTop, {box({1.5f, 1, -0.1f}, {2.5f, 3, 0.3f})});
    ASSERT_EQ(cut.triangles.size(), 2u);
    EXPECT_TRUE(cut.openings.empty());
    EXPECT_TRUE(cut.edges.empty());
    // Going along x and then z makes this outline face down. The pieces have to keep that
    // direction, which the last loop checks for each triangle.
    const float faceNormalY = math::triangleNormal(kTop[0], kTop[1], kTop[2]).y;
    ASSERT_LT(faceNormalY, 0.0f);
    const struct {
        float minX, maxX;
        Vector3f corners[2];
    } quads[] = {{2.5f, 4.1f, {{4, 2.5f, 0}, {4.1f, 2.5f, 0.2f}}}, {-0.1f, 1.5f, {{0, 2.5f, 0}, {-0.1f, 2.5f, 0.2f}}}};
    for (const auto& quad : quads) {
        // The pieces may come in either order, so each is found by a corner at its largest x: 4.1
        // occurs only in the right one, 1.5 only in the left one.
        auto match = std::find_if(cut.triangles.begin(), cut.triangles.end(), [&](const Points& t) {
            return std::any_of(t.begin(), t.end(), [&](const Vector3f& p) { return std::fabs(p.x - quad.maxX) < 1e-4f; });
        });
        ASSERT_NE(match, cut.triangles.end()) << quad.maxX;
        const Points& t = *match;
        EXPECT_EQ(t.size(), 6u);
        // The right piece is 1.5 long at z = 0 and 1.6 at z = 0.2, so its area is 0.2 x 1.55 =
        // 0.31. That is 0.2 x 1.6 less the 0.01 lost to the slanted end, and the left piece
        // mirrors it.
        EXPECT_NEAR(area(t), 0.2 * (quad.maxX - quad.minX) - 0.01, 1e-3);
        for (const Vector3f& corner : quad.corners)
            EXPECT_TRUE(std::any_of(t.begin(), t.end(), [&](const Vector3f& p) { return (p - corner).length() < 1e-4f; }))
                << corner.x << " " << corner.z;
        for (const Vector3f& p : t) {
            EXPECT_NEAR(p.y, 2.5f, 1e-5f);
            EXPECT_GE(p.x, quad.minX - 1e-4f);
            EXPECT_LE(p.x, quad.maxX + 1e-4f);
        }
        for (size_t i = 0; i + 2 < t.size(); i += 3)
            EXPECT_LT(math::triangleNormal(t[i], t[i + 1], t[i + 2]).y, 0.0f) << "faces the other way than the face";
    }
}

TEST(FaceCutterTest, ATopNoOpeningInterruptsComesBackEmpty)
{
    // A window below the top does not reach it.
    for (const std::vector<Points>& volumes : {std::vector<Points>{}, {box({1.5f, 1, -0.1f}, {2.5f, 2, 0.3f})}}) {
        FaceCutter cutter(kSideNormal, kTop, boundsOf(kSideNormal, kTop));
        // Depends on the normal and the outline alone, so it is already known before any volume is
        // added.
        EXPECT_TRUE(cutter.isEdgeOn());
        for (const Points& v : volumes)
            cutter.addVolume(v);
        Cut cut;
        // Left in the list on purpose: the cut has to clear what the caller passes in, or this
        // triangle would survive.
        cut.triangles.push_back({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        cutter.cut(cut.triangles, cut.openings, cut.edges);
        EXPECT_TRUE(cut.triangles.empty());
    }
}

TEST(FaceCutterTest, CollinearityComparesDirectionsWithTheirSigns)
{
    // (1, 1) and (2, -2) differ only in a sign and must not count as one line, while (0, 1) and
    // (0, -3) point opposite ways on the same line and do. Repeated points give no direction and
    // decide nothing. The y of 6.00001 is within the tolerance, 4.1 in place of 4 is not.
    const struct {
        std::vector<Vector2f> points;
        bool collinear;
    } cases[] = {
        {{{0, 0}, {1, 1}}, true},
        {{{0, 0}, {1, 1}, {2, 2}}, true},
        {{{0, 0}, {1, 1}, {2, -2}}, false},
        {{{0, 0}, {0, 1}, {1, 1}}, false},
        {{{0, 0}, {0, 1}, {0, -3}}, true},
        {{{0, 0}, {0, 1}, {0.5f, 1}}, false},
        {{{0, 0}, {0, 0}, {0, 0}}, true},
        {{{0, 0}, {0, 0}, {1, 2}, {-1, -2}, {3, 6.00001f}}, true},
        {{{0, 0}, {1, 2}, {2, 4.1f}}, false},
        {{{0, 0}, {1, 0}, {0, 0.5f}}, false},
    };
    for (const auto& c : cases) {
        // The third point's y tells rows of equal size apart in the message. A row of two points
        // falls back to its last one.
        EXPECT_EQ(FaceCutter::isCollinear(c.points, 0.00001f), c.collinear) << testing::PrintToString(c.points.size())
                                                                          << " points, third y "
                                                                          << c.points[std::min<size_t>(2, c.points.size() - 1)].y;
    }
}

TEST(FaceCutterTest, MergedTrianglesSkipDegenerateOnesAndUniteTheRest)
{
    const std::vector<Vector2f> triangles{
        {0, 0}, {1, 0}, {1, 1},             // counter-clockwise
        {0, 0}, {0, 1}, {1, 1},             // clockwise: turned round
        {5, 5}, {5.0005f, 6}, {5.0002f, 7}, // one x within 0.001
        {8, 1}, {9, 1.0004f}, {10, 1},      // one y within 0.001
        {3, 3}, {4, 4}, {4, 4},             // a side seen edge-on
        {3, 3}, {4, 4}, {5, 5},
    };
    std::vector<math::MultiPolygonf> out;
    dmvtest::LogCapture log;
    core::StructureEntity::mergeTriangles(triangles, out);
    // Leaving out a degenerate triangle is normal here and must not log a warning.
    EXPECT_EQ(log.count(Logger::WARNING), 0);
    ASSERT_EQ(out.size(), 1u);
    // The first two triangles share the diagonal from (0, 0) to (1, 1), so their halves join into
    // the unit square.
    EXPECT_NEAR(out[0].area(), 1.0f, 1e-5f);
    for (const math::Polygon2f& ring : out[0].contours)
        for (const Vector2f& p : ring)
            EXPECT_LE(std::max(p.x, p.y), 1.0f + 1e-6f);
}

TEST(FaceCutterTest, RotatingAPolygonSetTurnsContoursAndHoles)
{
    MultiPolygon3 set;
    set.addContour({{1, 0, 0}, {0, 1, 0}});
    set.addHole({{0, 0, 1}});
    // A quarter turn about y takes x to -z and z to x.
    const math::Quaternionf quarter{std::sqrt(0.5f), 0, std::sqrt(0.5f), 0};
    // Turns the set in place. The quaternion holds the half angle, so the cosine and sine of 45
    // degrees, both the root of 0.5, make a turn of 90. The point on the y axis stays where it is.
    FaceCutter::rotatePolygon(set, quarter);
    const Vector3f expected[] = {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}};
    const Vector3f got[] = {set.contours[0][0], set.contours[0][1], set.holes[0][0]};
    for (int i = 0; i < 3; ++i)
        EXPECT_LT((got[i] - expected[i]).length(), 1e-5f) << i;
}
