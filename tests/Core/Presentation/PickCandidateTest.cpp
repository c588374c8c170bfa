/*
 * Checks how objects near the pointer are ranked from per-object depth grids. The fixture paints
 * rectangles of cells into coverage records, bundles them into groups and passes these to
 * core::rankPickCandidates(), whose output the tests read in order. A smaller depth is nearer, and
 * the pointer stands at the centre cell. The last test calls the comparison itself, without grids.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Core/Presentation/PickCandidate.h"
#include "Engine3D/Scene/Renderable.h"

using core::PickCandidate;
using core::PickCandidateList;
using engine3D::CoverageRecord;
using engine3D::PickGroupResult;

namespace {

constexpr int kGrid = CoverageRecord::kGridSize;
constexpr int kCentre = kGrid / 2;
// A 10-pixel radius: the region is 60 pixels wide, a cell just under one pixel.
constexpr float kRadius = 10.0f;
constexpr float kHalfSide = 30.0f;

const void* keyOfPickable(const engine3D::Pickable* pickable) { return pickable; }

struct Rect {
    int column0, row0, column1, row1; // inclusive
};

// Candidates keyed by their own pickable, each covering rectangles at one depth.
class PickCandidateTest : public ::testing::Test {
protected:
    // Makes the objects on demand and gives the same pointer for the same number, so a test can
    // name an object before or after it is recorded. They are held through unique_ptr, so pointers
    // given out earlier stay valid when the vector grows.
    engine3D::Pickable* pickable(int i)
    {
        while (static_cast<int>(pickables.size()) <= i)
            pickables.push_back(std::make_unique<engine3D::Pickable>(nullptr, nullptr, &typeid(void), 0));
        return pickables[static_cast<std::size_t>(i)].get();
    }
    // Fills a row-major grid with kEmpty and then paints the rectangles at one depth. An empty
    // list gives a record that covers no cell.
    CoverageRecord record(int who, float depth, const std::vector<Rect>& rects)
    {
        CoverageRecord r;
        r.pickable = pickable(who);
        r.depth.assign(static_cast<std::size_t>(kGrid * kGrid), CoverageRecord::kEmpty);
        for (const Rect& rect : rects)
            for (int row = rect.row0; row <= rect.row1; ++row)
                for (int column = rect.column0; column <= rect.column1; ++column)
                    r.depth[static_cast<std::size_t>(row * kGrid + column)] = depth;
        return r;
    }
    PickCandidateList rank(const std::vector<PickGroupResult>& groups)
    {
        PickCandidateList out;
        core::rankPickCandidates(groups, kRadius, kHalfSide, &keyOfPickable, out);
        return out;
    }
    static PickGroupResult group(std::vector<CoverageRecord> records, bool clearsDepth = false)
    {
        PickGroupResult g;
        g.clearsDepth = clearsDepth;
        g.records = std::move(records);
        return g;
    }
    std::vector<std::unique_ptr<engine3D::Pickable>> pickables;
};

const Rect kAll{0, 0, kGrid - 1, kGrid - 1};

TEST_F(PickCandidateTest, EmptySpaceGivesNothing)
{
    EXPECT_TRUE(rank({}).empty());
    // A record may be present and still yield no candidate, because it covers nothing.
    EXPECT_TRUE(rank({group({record(0, 0.5f, {})})}).empty());
}

TEST_F(PickCandidateTest, ASmallObjectOnALargeOneComesFirst)
{
    // Both ends are inclusive, so centre - 2 to centre + 2 is a square of 5 x 5 cells. It lies in
    // front at 0.3 and is wholly visible.
    const PickCandidateList out = rank({group({record(0, 0.5f, {kAll}),
                                               record(1, 0.3f, {{kCentre - 2, kCentre - 2, kCentre + 2, kCentre + 2}})})});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]->key, pickable(1));
    EXPECT_EQ(out[1]->key, pickable(0));
    // The measure is a side length: 5, not the 25 cells of the area.
    EXPECT_EQ(out[0]->visibleSquareCells, 5);
    EXPECT_FLOAT_EQ(out[0]->visibility, 1.0f);
    EXPECT_FLOAT_EQ(out[0]->nearestDistance, 0.0f);
    EXPECT_GT(out[0]->score, out[1]->score);
}

TEST_F(PickCandidateTest, WhatLiesBeyondTheRadiusOrIsBarelySeenIsLeftOut)
{
    const float cell = 2.0f * kHalfSide / kGrid;
    // Nearest cells 8 and 15 cells right of the centre: inside and outside 10 pixels.
    PickCandidateList out = rank({group({record(0, 0.5f, {{kCentre + 8, 0, kCentre + 12, kGrid - 1}}),
                                         record(1, 0.5f, {{kCentre + 15, 0, kGrid - 1, kGrid - 1}})})});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->key, pickable(0));
    EXPECT_NEAR(out[0]->nearestDistance, 8 * cell, 1e-4f);

    // A large object hidden but for a 2 x 2 window at the pointer is under 5 % visible; the
    // nearer one around the window is kept.
    const Rect left{0, 0, kCentre - 1, kGrid - 1}, right{kCentre + 2, 0, kGrid - 1, kGrid - 1};
    // The four rectangles leave out just columns and rows centre and centre + 1, so the large
    // object keeps 4 cells out of kGrid * kGrid.
    const Rect below{kCentre, 0, kCentre + 1, kCentre - 1}, above{kCentre, kCentre + 2, kCentre + 1, kGrid - 1};
    out = rank({group({record(0, 0.8f, {kAll}), record(1, 0.2f, {left, right, below, above})})});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->key, pickable(1));
}

TEST_F(PickCandidateTest, AGroupDrawnOverEverythingOwnsItsCellsWhateverItsDepth)
{
    // The second object is farther away, 0.9 against 0.1, and comes first only because its group
    // clears the depth.
    const Rect middle{kCentre - 3, kCentre - 3, kCentre + 3, kCentre + 3};
    PickCandidateList out =
        rank({group({record(0, 0.1f, {kAll})}), group({record(1, 0.9f, {middle})}, true)});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]->key, pickable(1));
    EXPECT_FLOAT_EQ(out[0]->nearestDistance, 0.0f);

    // Without the flag the farther one is hidden.
    out = rank({group({record(0, 0.1f, {kAll})}), group({record(1, 0.9f, {middle})})});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->key, pickable(0));
}

TEST_F(PickCandidateTest, AThinLineBrokenForLessThanTheRadiusIsTakenAsWhole)
{
    // A one-cell line along the centre row with three cells missing at the pointer.
    const std::vector<Rect> line{{0, kCentre, kCentre - 2, kCentre}, {kCentre + 2, kCentre, kGrid - 1, kCentre}};
    const Rect backdrop{0, 0, kGrid - 1, kCentre - 1};
    PickCandidateList out = rank({group({record(0, 0.5f, line)})});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FLOAT_EQ(out[0]->nearestDistance, 0.0f);

    // A nearer object in the gap keeps it open.
    out = rank({group({record(0, 0.5f, line), record(1, 0.1f, {{kCentre - 1, kCentre, kCentre + 1, kCentre}, backdrop})})});
    for (const auto& c : out)
        if (c->key == pickable(0))
            EXPECT_GT(c->nearestDistance, 1.5f);
}

TEST(PickCandidateOrder, ScoresWithinOneThousandthGoByNearestDistance)
{
    PickCandidate a, b;
    // The scores differ by 0.0005, which counts as a tie, so the distance 2 beats 3. At 1.01 the
    // difference is 0.01 and the higher score wins in spite of its distance of 5.
    a.score = 1.0f;
    a.nearestDistance = 3.0f;
    b.score = 1.0005f;
    b.nearestDistance = 2.0f;
    EXPECT_TRUE(PickCandidate::before(b, a));
    EXPECT_FALSE(PickCandidate::before(a, b));
    b.score = 1.01f;
    b.nearestDistance = 5.0f;
    EXPECT_TRUE(PickCandidate::before(b, a));
}

} // namespace
