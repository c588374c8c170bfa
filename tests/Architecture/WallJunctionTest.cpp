/*
 * Checks the plan outlines of walls where they meet, and what is built from them: cap segments,
 * areas, volume faces and the bundles of walls kept at a control point. Walls are added through
 * the house fixture and their geometry is read back, either point by point against a ring or as a
 * tiling. The tiling compares the area of the union with the sum of the single footprints, so
 * overlaps show as a difference and enclosed gaps as holes. Later tests move or destroy walls and
 * expect the neighbours' outlines to follow.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "Architecture/ControlPoint.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "support/GridHouse.h"
#include "support/HouseFixture.h"

using namespace arch;

namespace {

using Ring = std::vector<math::Vector2f>;

// Points are compared index by index, so a ring that starts elsewhere or runs the other way fails
// even if its shape is right. A failed ASSERT leaves only this helper; the calling test goes on.
void expectRing(const Wall* wall, const Ring& expected)
{
    const PlanGeometry& footprint = wall->getGeometry();
    ASSERT_EQ(footprint.contours.size(), 1u);
    const math::Polygon2f& ring = footprint.contours[0];
    ASSERT_EQ(ring.size(), expected.size());
    for (std::size_t i = 0; i < ring.size(); ++i) {
        EXPECT_NEAR(ring[i].x, expected[i].x, 1e-5) << "point " << i;
        EXPECT_NEAR(ring[i].y, expected[i].y, 1e-5) << "point " << i;
    }
}

double footprintArea(const Wall* wall)
{
    // The sign of the area depends on which way the ring runs, so it is dropped.
    return std::fabs(wall->getGeometry().contours[0].getSignedArea());
}

using Tiling = dmvtest::FootprintTiling;

Tiling tile(const std::vector<Wall*>& walls)
{
    const Tiling out = dmvtest::tileFootprints(walls);
    // A negative union area marks a failed union. The check is an EXPECT because a fatal assertion
    // cannot be used in a function that returns a value.
    EXPECT_GE(out.unionArea, 0.0) << "the union failed";
    return out;
}

} // namespace

TEST(WallJunctionTest, ALoneWallKeepsItsSquareOutline)
{
    dmvtest::HouseFixture house;
    Wall* wall = house.addFreeWall({0, 0}, {4, 0});
    // The order of points that the other tests index by: 0 is the start on the centre line, 1 and
    // 2 the right side from start to end, 3 the end on the centre line, 4 and 5 the left side back
    // to the start. The side points lie 0.1 off the centre line, so the wall is 0.2 thick.
    const Ring outline{{0, 0}, {0, -0.1f}, {4, -0.1f}, {4, 0}, {4, 0.1f}, {0, 0.1f}};
    expectRing(wall, outline);
    EXPECT_EQ(wall->virtualGeometry(), wall->getGeometry().contours[0]);
    EXPECT_TRUE(wall->hasSquareStart());
    EXPECT_TRUE(wall->hasSquareEnd());
    std::vector<math::Vector2f> segments;
    wall->outlineSegments(segments);
    // Two points for each of the six edges.
    EXPECT_EQ(segments.size(), 12u);
}

TEST(WallJunctionTest, CornersOfAnLAndATAreFittedToTheirNeighbours)
{
    dmvtest::HouseFixture house;
    Wall* w1 = house.addFreeWall({0, 0}, {4, 0});
    Wall* w2 = house.addFreeWall({0, 0}, {0, 3});
    // The start corners move to where the side lines of the two walls cross: the outer one at
    // (-0.1, -0.1), the inner one at (0.1, 0.1). The free end stays square.
    expectRing(w1, {{0, 0}, {-0.1f, -0.1f}, {4, -0.1f}, {4, 0}, {4, 0.1f}, {0.1f, 0.1f}});
    EXPECT_FALSE(w1->hasSquareStart());
    EXPECT_TRUE(w1->hasSquareEnd());
    std::vector<math::Vector2f> segments;
    w1->outlineSegments(segments);
    // The start cap is two edges, split at the centre line, so four of six edges remain, with two
    // points each.
    EXPECT_EQ(segments.size(), 8u) << "the fitted start cap is not drawn";
    EXPECT_NEAR(w1->angleKey(w2), M_PI / 2, 1e-5);
    // The angle runs one way round, so swapping the walls gives the rest of the full turn: 90
    // degrees against 270.
    EXPECT_NEAR(w2->angleKey(w1), 3 * M_PI / 2, 1e-5);

    dmvtest::HouseFixture t;
    Wall* t1 = t.addFreeWall({-4, 0}, {0, 0});
    Wall* t2 = t.addFreeWall({0, 0}, {4, 0});
    Wall* t3 = t.addFreeWall({0, 0}, {0, 3});
    const math::Polygon2f& r1 = t1->getGeometry().contours[0];
    const math::Polygon2f& r2 = t2->getGeometry().contours[0];
    const math::Polygon2f& r3 = t3->getGeometry().contours[0];
    // The first wall ends at the junction, so its corners there are points 2 and 4; the other two
    // start there and use 1 and 5. Each position appears twice, because two neighbouring walls
    // must share it exactly. Below the junction nothing branches off, so the two straight walls
    // simply meet at (0, -0.1).
    struct Corner {
        const math::Polygon2f* ring;
        int index;
        math::Vector2f at;
    } corners[] = {{&r1, 4, {-0.1f, 0.1f}}, {&r1, 2, {0, -0.1f}}, {&r2, 1, {0, -0.1f}},
                   {&r2, 5, {0.1f, 0.1f}},  {&r3, 5, {-0.1f, 0.1f}}, {&r3, 1, {0.1f, 0.1f}}};
    for (const Corner& c : corners) {
        EXPECT_NEAR((*c.ring)[c.index].x, c.at.x, 1e-5) << c.index;
        EXPECT_NEAR((*c.ring)[c.index].y, c.at.y, 1e-5) << c.index;
    }
    // Directions are taken away from the shared point. Both walls run towards positive x, yet the
    // first leaves the junction towards negative x, which makes the angle a half turn.
    EXPECT_NEAR(t1->angleKey(t2), M_PI, 1e-5);
}

TEST(WallJunctionTest, StraightContinuationAndLowerOrHiddenNeighbours)
{
    dmvtest::HouseFixture house;
    Wall* w1 = house.addFreeWall({0, 0}, {4, 0});
    Wall* w2 = house.addFreeWall({4, 0}, {8, 0});
    EXPECT_TRUE(w1->hasSquareEnd());
    EXPECT_TRUE(w2->hasSquareStart());
    EXPECT_EQ(w1->getGeometry().contours[0], w1->virtualGeometry());

    // A lower neighbour still shapes the corner when nothing higher stands there.
    dmvtest::HouseFixture low;
    Wall* high = low.addFreeWall({0, 0}, {4, 0}, 0.1f, 2.5f);
    low.addFreeWall({0, 0}, {0, 3}, 0.1f, 1.0f);
    // The same ring as for an L of equal heights, though the neighbour is 1.0 high against 2.5.
    expectRing(high, {{0, 0}, {-0.1f, -0.1f}, {4, -0.1f}, {4, 0}, {4, 0.1f}, {0.1f, 0.1f}});
}

TEST(WallJunctionTest, AWallShorterThanACentimetreIsAStub)
{
    dmvtest::HouseFixture house;
    Wall* wall = house.addFreeWall({1, 1}, {1.004f, 1});
    const math::Polygon2f& outline = wall->virtualGeometry();
    // The ends are 0.004 apart, but the outline is stretched to 0.01 along the wall's direction,
    // so the end lands at 1.01 instead of 1.004.
    EXPECT_FLOAT_EQ(outline[3].x, 1.01f);
    EXPECT_FLOAT_EQ(outline[3].y, 1.0f);
    EXPECT_NEAR(footprintArea(wall), 0.01 * 0.2, 1e-6);
}

// Footprints tile: their union is as large as their sum (no overlaps) and as large as the
// plain shape the walls draw (no gaps at the junctions).
TEST(WallJunctionTest, FootprintsTileWithoutOverlapsOrGaps)
{
    {
        dmvtest::HouseFixture house;
        std::vector<Wall*> walls{house.addFreeWall({0, 0}, {4, 0}), house.addFreeWall({0, 0}, {0, 3})};
        const Tiling t = tile(walls);
        EXPECT_NEAR(t.unionArea, t.sum, 1e-4);
        // The lying wall reaches out to x = -0.1, which makes it 4.1 long; the standing one adds
        // only the 2.9 above y = 0.1. Together that is 0.82 + 0.58 = 1.4.
        EXPECT_NEAR(t.unionArea, 4.1 * 0.2 + 0.2 * 2.9, 1e-4);
        EXPECT_TRUE(t.holeAreas.empty());
    }
    {
        dmvtest::HouseFixture house;
        std::vector<Wall*> walls{house.addFreeWall({-4, 0}, {0, 0}), house.addFreeWall({0, 0}, {4, 0}),
                                 house.addFreeWall({0, 0}, {0, 3})};
        const Tiling t = tile(walls);
        EXPECT_NEAR(t.unionArea, t.sum, 1e-4);
        EXPECT_NEAR(t.unionArea, 8.0 * 0.2 + 0.2 * 2.9, 1e-4);
        EXPECT_TRUE(t.holeAreas.empty());
    }
    {
        // A jog shorter than the wall is thick: the short wall's footprint is a sliver between
        // the two mitres, and the chain's outline is the mitred polyline's.
        dmvtest::HouseFixture house;
        house.addChain({{0, 0}, {2, 0}, {2, 0.05f}, {4, 0.05f}}, false);
        std::vector<Wall*> walls;
        for (Wall* wall : house.storey().getWalls())
            walls.push_back(wall);
        ASSERT_EQ(walls.size(), 3u);
        const Tiling t = tile(walls);
        EXPECT_NEAR(t.unionArea, t.sum, 1e-4);
        // The level runs stop at x = 1.9 and start again at x = 2.1. The strip between them goes
        // from y = -0.1 to 0.15, so it is 0.25 high: 0.38 + 0.05 + 0.38 = 0.81.
        EXPECT_NEAR(t.unionArea, 1.9 * 0.2 + 0.2 * 0.25 + 1.9 * 0.2, 1e-4);
        EXPECT_TRUE(t.holeAreas.empty());
    }
    {
        // More short links, as free walls running either way.
        using Chain = std::vector<std::pair<math::Vector2f, math::Vector2f>>;
        const Chain chains[] = {
            {{{0, 0}, {2, 0}}, {{2, 0.05f}, {2, 0}}, {{2, 0.05f}, {4, 0.05f}}},  // the link reversed
            {{{2, 0}, {0, 0}}, {{2, 0}, {2, -0.05f}}, {{4, -0.05f}, {2, -0.05f}}}, // down, ends reversed
            {{{0, 0}, {2, 0}}, {{2, 0}, {2.04f, 0.06f}}, {{2.04f, 0.06f}, {4, 0.06f}}}, // a slanted link
            {{{0, 0}, {2, 0}}, {{2, 0}, {2, 0.15f}}, {{2, 0.15f}, {4, 0.15f}}, {{4, 0.15f}, {4, 3}}},
        };
        for (const Chain& chain : chains) {
            dmvtest::HouseFixture house;
            std::vector<Wall*> walls;
            for (const auto& ends : chain)
                walls.push_back(house.addFreeWall(ends.first, ends.second));
            // The areas below are only meaningful if the storey holds one wall per link, with none
            // split or merged.
            ASSERT_EQ(house.storey().getWalls().size(), chain.size());
            const Tiling t = tile(walls);
            // No absolute area is given for these chains; the second link's end is printed to tell
            // which chain failed.
            EXPECT_NEAR(t.unionArea, t.sum, 1e-4) << chain[1].second.x << "," << chain[1].second.y;
            EXPECT_TRUE(t.holeAreas.empty());
        }
    }
    {
        dmvtest::HouseFixture house;
        dmvtest::GridHouseShape shape;
        shape.columns = 3;
        shape.rows = 3;
        dmvtest::buildGridHouse(house, shape);
        std::vector<Wall*> walls;
        for (Wall* wall : house.storey().getWalls())
            walls.push_back(wall);
        // Four lines of three walls in each direction, 12 + 12.
        ASSERT_EQ(walls.size(), 24u);
        const Tiling t = tile(walls);
        EXPECT_NEAR(t.unionArea, t.sum, 1e-4);
        // The cells are 4 by 3, so the outside measures 12.2 by 9.2 with half a wall added on
        // every side, and each room is 3.8 by 2.8 inside. That leaves 112.24 - 95.76 = 16.48 for
        // the walls.
        EXPECT_NEAR(t.unionArea, 12.2 * 9.2 - 9 * 3.8 * 2.8, 1e-3);
        ASSERT_EQ(t.holeAreas.size(), 9u) << "only the rooms' insides are left open";
        for (double area : t.holeAreas)
            EXPECT_NEAR(area, 3.8 * 2.8, 1e-4);
    }
}

TEST(WallJunctionTest, MovingAControlPointRefitsTheNeighbours)
{
    dmvtest::HouseFixture house;
    Wall* w1 = house.addFreeWall({0, 0}, {4, 0});
    Wall* w2 = house.addFreeWall({0, 0}, {0, 3});
    EXPECT_FALSE(w1->hasSquareStart());
    // The argument is the new position, not an offset: the point goes from (0, 3) to (-3, 0), in
    // line with the first wall. That wall is not edited itself, so its start can only turn square
    // if the move refits neighbours too.
    house.inGroup([&] { house.controlPointAt({0, 3})->moveNodes({-3, 0}); });
    // Now a straight continuation: both walls end square again.
    EXPECT_TRUE(w1->hasSquareStart());
    EXPECT_TRUE(w2->hasSquareStart());
    const Tiling t = tile({w1, w2});
    EXPECT_NEAR(t.unionArea, t.sum, 1e-4);
}

TEST(WallJunctionTest, VolumeFacesRiseFromTheFootprint)
{
    dmvtest::HouseFixture house;
    Wall* wall = house.addFreeWall({0, 0}, {4, 0});
    std::vector<std::vector<math::Vector3f>> faces;
    wall->buildFaces(1, faces, 0);
    ASSERT_EQ(faces.size(), 1u);
    // Plan y becomes x in the volume, plan x becomes z, and height is y. Face 1 stands on the edge
    // from point 1 to point 2, so its first corner comes from (0, -0.1) at the floor and its third
    // from (4, -0.1) at the wall's height of 2.5.
    EXPECT_EQ(faces[0][0], math::Vector3f(-0.1f, 0.0f, 0.0f));
    EXPECT_EQ(faces[0][2], math::Vector3f(-0.1f, 2.5f, 4.0f));
    faces.clear();
    wall->buildFaces(6, faces, 0);
    // The top is one face index but comes as two quads, as its outline has six points.
    ASSERT_EQ(faces.size(), 2u);
    for (const auto& quad : faces)
        for (const math::Vector3f& p : quad)
            EXPECT_FLOAT_EQ(p.y, 2.5f);
    faces.clear();
    wall->buildFaces(8, faces, 0);
    EXPECT_TRUE(faces.empty());
    EXPECT_TRUE(wall->geometryIntersects(nullptr));
}

TEST(WallJunctionTest, AStackOfWallsIsOneBundleThatFollowsItsWalls)
{
    dmvtest::HouseFixture house;
    Wall* first = house.addFreeWall({0, 0}, {4, 0});
    Wall* side = house.addFreeWall({0, 0}, {0, 3});
    ControlPoint* a = house.controlPointAt({0, 0});
    ControlPoint* b = house.controlPointAt({4, 0});
    ControlPoint* c = house.controlPointAt({0, 3});
    Wall* second = nullptr;
    Wall* third = nullptr;
    house.inGroup([&] {
        second = house.storey().createWallBetween(a, b);
        // Runs the opposite way to the others, yet belongs to the same bundle, since walls are
        // grouped by the control point at their far end.
        third = house.storey().createWallBetween(b, a);
    });
    ASSERT_TRUE(second && third);
    // Copies the bundles on each call, so every comparison below sees the current state, including
    // the order of bundles and of the walls within them.
    auto bundles = [a] {
        std::vector<std::pair<const ControlPoint*, std::vector<Wall*>>> out;
        for (const ControlPoint::WallBundle& bundle : a->wallBundles())
            out.emplace_back(bundle.far, bundle.walls);
        return out;
    };
    using Bundles = decltype(bundles());
    EXPECT_EQ(bundles(), (Bundles{{b, {first, second, third}}, {c, {side}}}));
    // Around the start, a wall of the stack sees the rest of its stack first (its own
    // direction) and the side wall last, counter-clockwise.
    EXPECT_EQ(second->neighbourWall(0, Wall::LeftSide), first);
    EXPECT_EQ(second->neighbourWall(0, Wall::RightSide), side);
    EXPECT_EQ(first->neighbourWall(0, Wall::LeftSide), second);
    // Held by value, because the reference returned by getGeometry would follow the edits below.
    const math::Polygon2f fitted = first->getGeometry().contours[0];
    EXPECT_EQ(second->getGeometry().contours[0], fitted);

    house.inGroup([&] { house.storey().destroyWall(second); });
    EXPECT_EQ(bundles(), (Bundles{{b, {first, third}}, {c, {side}}}));
    house.inGroup([&] { house.storey().destroyWall(side); });
    // A bundle disappears with its last wall; no empty entry for c stays behind.
    EXPECT_EQ(bundles(), (Bundles{{b, {first, third}}}));
    EXPECT_TRUE(first->hasSquareStart()) << "no neighbour left but its own stack";
    // One undo per group, latest first: the side wall comes back, then the second wall of the
    // stack. From here on the old pointers to those two walls are not used, only sizes and
    // elements that stayed.
    house.undoStack().undo();
    house.undoStack().undo();
    ASSERT_EQ(a->wallBundles().size(), 2u);
    EXPECT_EQ(a->wallBundles()[0].walls.size(), 3u);
    EXPECT_EQ(a->wallBundles()[1].far, c);
    EXPECT_EQ(first->getGeometry().contours[0], fitted);
}
