/*
 * Checks the arithmetic behind the surface reports with no house and no window: rolls of wallpaper
 * from a surface and a length, overlay colours turned into bytes, and two entries of one material
 * merged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Core/Entities/SurfaceReport.h"

namespace {

using core::SurfaceMaterial;

TEST(SurfaceRollsTest, StripsAndRollsFollowTheWallpaperRule)
{
    struct Case {
        float surface, width, rolls, joined;
    };
    // Both results are rounded up to whole rolls: 8 strips of 2.6 m make 20.8 m, or 2.08 rolls,
    // hence 3. The second row is where matching costs one more, 4.94 giving 5 and 5.51 giving 6.
    const Case cases[] = {
        {10.0f, 4.0f, 3.0f, 3.0f},   // 8 strips of 2.6 m: 2.08 rolls; 2.9 m matched: 2.32
        {25.0f, 10.0f, 5.0f, 6.0f},  // 19 strips: 4.94 and 5.51 rolls
        {1.0f, 0.53f, 1.0f, 1.0f},   // one strip
        {10.0f, 0.0f, 0.0f, 0.0f},   // no edge: nothing, never NaN
        {0.0f, 0.0f, 0.0f, 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), 4.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        // No case expects -1, so outputs left unwritten would fail even in the rows that expect
        // zero.
        float rolls = -1.0f, joined = -1.0f;
        SurfaceMaterial::computeRolls(c.surface, c.width, rolls, joined);
        SCOPED_TRACE(testing::Message() << c.surface << " m2 along " << c.width << " m");
        EXPECT_FALSE(std::isnan(rolls) || std::isnan(joined));
        EXPECT_EQ(rolls, c.rolls);
        EXPECT_EQ(joined, c.joined);
    }
}

TEST(SurfaceRollsTest, OverlayColoursTruncateAndNoneIsOpaqueWhite)
{
    const SurfaceMaterial::Colour white{{255, 255, 255}};
    // A negative first component alone means no colour, whatever the other two hold.
    const float none[3] = {-1.0f, 0.5f, 0.5f};
    EXPECT_EQ(SurfaceMaterial::reportColour(none), white);
    EXPECT_EQ(SurfaceMaterial::reportColour(nullptr), white);
    // Scaled by 255 and cut, not rounded: 0.5 gives 127.5 and so 127, and 0.0199 gives 5.07 and so
    // 5.
    const float some[3] = {1.0f, 0.5f, 0.0199f};
    EXPECT_EQ(SurfaceMaterial::reportColour(some), (SurfaceMaterial::Colour{{255, 127, 5}}));

    SurfaceMaterial a, b;
    a.name = b.name = "paint";
    a.colour = b.colour = {{255, 127, 5}};
    a.surface = 2.0f;
    b.surface = 3.0f;
    a.rolls = 1.0f;
    a.rollsJoined = 2.0f;
    b.rolls = 1.0f;
    b.rollsJoined = 1.0f;
    EXPECT_TRUE(a.isSameMaterial(b.name, b.colour));
    EXPECT_FALSE(a.isSameMaterial("paint", {{255, 127, 6}}));
    a.add(b);
    EXPECT_EQ(a.surface, 5.0f);
    EXPECT_EQ(a.rolls, 2.0f);
    EXPECT_EQ(a.rollsJoined, 3.0f);
    EXPECT_EQ(a.category, "null");
    EXPECT_TRUE(a.fileName.empty());
}

} // namespace
