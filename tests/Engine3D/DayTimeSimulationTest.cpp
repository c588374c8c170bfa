#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Engine3D/DayTimeSimulation.h"

using engine3D::DayTimeSimulation;

namespace {

constexpr double kRadToDeg = 57.29578;

double elevationDegrees(int day, double seconds, double latitude, double longitude = 0)
{
    return DayTimeSimulation::sunPosition(day, seconds, latitude, longitude).elevation * kRadToDeg;
}

} // namespace

TEST(DayTimeSimulationTest, SunElevationAtNoonFollowsTheSeasons)
{
    // Textbook noon heights at 45 degrees north: 90 - 45 + 23.4 in June, 90 - 45 - 23.4 in December.
    const struct {
        int day;
        double expected;
    } cases[] = {{172, 68.4}, {355, 21.6}};
    for (const auto& c : cases)
        EXPECT_NEAR(elevationDegrees(c.day, 43200, 45), c.expected, 1.5) << "day " << c.day;
    // The southern hemisphere has them the other way round.
    EXPECT_NEAR(elevationDegrees(172, 43200, -45), 21.6, 1.5);
}

TEST(DayTimeSimulationTest, DefaultsPutTheSunUpAtNoonAndDownAtMidnight)
{
    EXPECT_GT(elevationDegrees(91, 43200, 45), 30.0);
    EXPECT_LT(elevationDegrees(91, 0, 45), 0.0);
    // Noon sun stands in the south (azimuth measured from north through east).
    const double azimuth = DayTimeSimulation::sunPosition(91, 43200, 45, 0).azimuth * kRadToDeg;
    EXPECT_NEAR(azimuth, 180.0, 10.0);
    // Morning sun is in the east half, evening sun in the west half.
    EXPECT_LT(DayTimeSimulation::sunPosition(172, 8 * 3600, 45, 0).azimuth * kRadToDeg, 180.0);
    EXPECT_GT(DayTimeSimulation::sunPosition(172, 16 * 3600, 45, 0).azimuth * kRadToDeg, 180.0);
    // Going east brings the sun earlier: at 12:00 UTC, 90 degrees east it is already evening.
    EXPECT_LT(elevationDegrees(91, 43200, 45, 90), elevationDegrees(91, 43200, 45, 0) - 20);
}

TEST(DayTimeSimulationTest, EveryDayOfTheYearGivesAFinitePosition)
{
    for (int day = 0; day <= 365; ++day) {
        const DayTimeSimulation::SunPosition p = DayTimeSimulation::sunPosition(day, 43200, 45, 0);
        ASSERT_TRUE(std::isfinite(p.azimuth) && std::isfinite(p.elevation)) << "day " << day;
        ASSERT_GT(p.elevation * kRadToDeg, 15.0) << "day " << day;
    }
}

TEST(DayTimeSimulationTest, ColourLookupInterpolatesAndNeverLeavesTheTable)
{
    using V = math::Vector3<float>;
    const std::vector<V> table = {{0, 0, 0}, {1, 0.5f, 0}, {1, 1, 1}};
    const V fallback(0.3f, 0.3f, 0.3f);
    const struct {
        float c;
        V expected;
    } cases[] = {{0.0f, {0, 0, 0}}, {0.5f, {1, 0.5f, 0}}, {1.0f, {1, 1, 1}}, {0.25f, {0.5f, 0.25f, 0}},
                 {0.75f, {1, 0.75f, 0.5f}}, {-3.0f, {0, 0, 0}}, {7.0f, {1, 1, 1}}};
    for (const auto& c : cases) {
        const V v = DayTimeSimulation::lookup(table, c.c, fallback);
        EXPECT_NEAR(v.x, c.expected.x, 1e-6f) << "c " << c.c;
        EXPECT_NEAR(v.y, c.expected.y, 1e-6f) << "c " << c.c;
        EXPECT_NEAR(v.z, c.expected.z, 1e-6f) << "c " << c.c;
    }
    // An empty or one-entry table, and a value that is not a number, stay inside what exists.
    EXPECT_EQ(DayTimeSimulation::lookup({}, 0.5f, fallback), fallback);
    EXPECT_EQ(DayTimeSimulation::lookup({{0.2f, 0.4f, 0.6f}}, 0.9f, fallback), V(0.2f, 0.4f, 0.6f));
    EXPECT_EQ(DayTimeSimulation::lookup(table, std::nanf(""), fallback), fallback);
}

TEST(DayTimeSimulationTest, MissingColourImageGivesAnEmptyTable)
{
    EXPECT_TRUE(DayTimeSimulation::loadColorTable("3D/no_such_table.webp").empty());
}
