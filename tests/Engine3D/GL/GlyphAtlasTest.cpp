/*
 * Checks that the atlas places rectangles inside a one-pixel border with a gap between them,
 * refuses what no longer fits, and copies bitmaps into its own pixel buffer. allocate fills in a
 * Region, and write then uses that Region as its target.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Engine3D/GL/GlyphAtlas.h"

using engine3D::GlyphAtlas;

namespace {

bool apart(const GlyphAtlas::Region& a, const GlyphAtlas::Region& b)
{
    // At least one pixel between them on some axis.
    return a.x + a.width + 1 <= b.x || b.x + b.width + 1 <= a.x || a.y + a.height + 1 <= b.y ||
           b.y + b.height + 1 <= a.y;
}

} // namespace

TEST(GlyphAtlasTest, RegionsKeepAPixelApartAndAFullAtlasRefuses)
{
    GlyphAtlas atlas(64);
    std::vector<GlyphAtlas::Region> regions;
    const int sizes[][2] = {{10, 12}, {7, 12}, {20, 5}, {3, 3}, {30, 11}, {10, 12}, {1, 1}, {0, 0}};
    for (const auto& s : sizes) {
        GlyphAtlas::Region r;
        ASSERT_TRUE(atlas.allocate(s[0], s[1], r)) << s[0] << " x " << s[1];
        EXPECT_GE(r.x, 1);
        EXPECT_GE(r.y, 1);
        // Usable pixels run from 1 to 62 in an atlas of 64, so the exclusive end of a region may
        // reach 63 but not 64.
        EXPECT_LE(r.x + r.width, 63);
        EXPECT_LE(r.y + r.height, 63);
        for (const auto& other : regions)
            EXPECT_TRUE(apart(r, other)) << r.x << "," << r.y << " meets " << other.x << "," << other.y;
        regions.push_back(r);
    }
    GlyphAtlas::Region r;
    // Starting at 1, a width of 63 would end at 64, one past the limit.
    EXPECT_FALSE(atlas.allocate(63, 4, r)) << "wider than the atlas with its border";
    int placed = 0;
    while (atlas.allocate(10, 10, r))
        ++placed;
    EXPECT_GT(placed, 5);
    // Even without border or gaps, 64 / 10 gives 6 per axis, so 36 could never fit.
    EXPECT_LT(placed, 36);
    EXPECT_FALSE(atlas.allocate(10, 10, r)) << "full stays full";
}

TEST(GlyphAtlasTest, WritesLandInTheirRegionAndMarkRowsForUpload)
{
    GlyphAtlas atlas(32);
    GlyphAtlas::Region r;
    ASSERT_TRUE(atlas.allocate(3, 2, r));
    const unsigned char bitmap[] = {1, 2, 3, 99, 4, 5, 6, 99}; // pitch 4
    atlas.write(r, bitmap, 4);
    const auto& p = atlas.pixels();
    // The buffer is one byte per pixel with rows of 32, the atlas size, whatever the pitch of the
    // source bitmap.
    EXPECT_EQ(p[static_cast<size_t>(r.y * 32 + r.x)], 1);
    EXPECT_EQ(p[static_cast<size_t>(r.y * 32 + r.x + 2)], 3);
    EXPECT_EQ(p[static_cast<size_t>(r.y * 32 + r.x + 3)], 0) << "the pitch padding stays out";
    EXPECT_EQ(p[static_cast<size_t>((r.y + 1) * 32 + r.x)], 4);
    EXPECT_TRUE(atlas.dirty());
    EXPECT_EQ(atlas.glName().raw(), 0u) << "no GL texture before the first upload";
}
