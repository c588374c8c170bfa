#include <gtest/gtest.h>

#include "Architecture/Wall.h"
#include "support/HouseFixture.h"

using namespace arch;

namespace {
void expectBand(const std::vector<math::Vector2f>& band, const std::vector<math::Vector2f>& expected)
{
    ASSERT_EQ(band.size(), expected.size());
    for (size_t i = 0; i < band.size(); ++i) {
        EXPECT_NEAR(band[i].x, expected[i].x, 1e-5f) << "point " << i;
        EXPECT_NEAR(band[i].y, expected[i].y, 1e-5f) << "point " << i;
    }
}
} // namespace

// Bands along a lone wall: a long face's band is mitred at 45 degrees against the square caps;
// a cap half's band is cut square where it continues the other cap half and mitred at the face.
TEST(WallEdgeBandTest, BandsOfALoneWallFollowTheHalfAngles)
{
    dmvtest::HouseFixture house;
    Wall* wall = house.addFreeWall({0, 0}, {4, 0}, 0.1f);
    struct Case {
        int edge;
        std::vector<math::Vector2f> expected;
    };
    const Case cases[] = {
        {1, {{-0.1f, -0.2f}, {4.1f, -0.2f}, {3.9f, 0.0f}, {0.1f, 0.0f}}},
        {4, {{4.1f, 0.2f}, {-0.1f, 0.2f}, {0.1f, 0.0f}, {3.9f, 0.0f}}},
        {0, {{-0.1f, 0.0f}, {-0.1f, -0.2f}, {0.1f, 0.0f}, {0.1f, 0.0f}}},
        {3, {{4.1f, 0.0f}, {4.1f, 0.2f}, {3.9f, 0.0f}, {3.9f, 0.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        std::vector<math::Vector2f> band;
        wall->edgeBand(c.edge, band, 0.2f);
        expectBand(band, c.expected);
    }
    std::vector<math::Vector2f> none;
    wall->edgeBand(6, none, 0.2f);
    wall->edgeBand(-1, none, 0.2f);
    EXPECT_TRUE(none.empty());
}

// At a corner the fitted end has no band on its cap edges, while the faces and the free end
// still get theirs; appending keeps what the caller already holds.
TEST(WallEdgeBandTest, FittedEndsGiveNoCapBands)
{
    dmvtest::HouseFixture house;
    Wall* wall = house.addFreeWall({0, 0}, {4, 0}, 0.1f);
    house.addFreeWall({4, 0}, {4, 3}, 0.1f);
    ASSERT_FALSE(wall->hasSquareEnd());
    ASSERT_TRUE(wall->hasSquareStart());
    std::vector<math::Vector2f> band{{9, 9}};
    wall->edgeBand(2, band, 0.2f);
    wall->edgeBand(3, band, 0.2f);
    EXPECT_EQ(band.size(), 1u);
    wall->edgeBand(0, band, 0.2f);
    EXPECT_EQ(band.size(), 5u);
    wall->edgeBand(1, band, 0.2f);
    EXPECT_EQ(band.size(), 9u);
}
