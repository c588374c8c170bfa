/*
 * Checks the plain arithmetic behind the surface reports, with no scene and no GL context. A
 * surface and the length it runs along become whole wallpaper rolls, an overlay of three floats
 * becomes a report colour, and entries that share a name and colour are added into one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "GUI_QML/ProjectManagerWrapper.h"
#include "GUI_QML/SurfaceProperties.h"

namespace {

using qml::ProjectMaterialProperties;

TEST(SurfaceRollsTest, StripsAndRollsFollowTheWallpaperRule)
{
    struct Case {
        float surface, width, rolls, joined;
    };
    // Height is surface over width: 10 / 4 = 2.5 m, so 8 strips of 2.6 m use 20.8 m, and 2.08
    // rolls round up to 3.
    const Case cases[] = {
        {10.0f, 4.0f, 3.0f, 3.0f},   // 8 strips of 2.6 m: 2.08 rolls; 2.9 m matched: 2.32
        {25.0f, 10.0f, 5.0f, 6.0f},  // 19 strips: 4.94 and 5.51 rolls
        {1.0f, 0.53f, 1.0f, 1.0f},   // one strip
        {10.0f, 0.0f, 0.0f, 0.0f},   // no edge: nothing, never NaN
        {0.0f, 0.0f, 0.0f, 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), 4.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        // Starting at -1 makes the zero cases fail if the outputs are left unwritten.
        float rolls = -1.0f, joined = -1.0f;
        ProjectMaterialProperties::computeRolls(c.surface, c.width, rolls, joined);
        SCOPED_TRACE(testing::Message() << c.surface << " m2 along " << c.width << " m");
        EXPECT_FALSE(std::isnan(rolls) || std::isnan(joined));
        EXPECT_EQ(rolls, c.rolls);
        EXPECT_EQ(joined, c.joined);
    }
}

TEST(SurfaceRollsTest, OverlayColoursTruncateAndNoneIsOpaqueWhite)
{
    const float none[3] = {-1.0f, 0.5f, 0.5f};
    EXPECT_EQ(ProjectMaterialProperties::reportColor(none), QColor(255, 255, 255, 255));
    EXPECT_EQ(ProjectMaterialProperties::reportColor(nullptr), QColor(255, 255, 255, 255));
    // 0.5 * 255 = 127.5 gives 127, which rounding would make 128.
    const float some[3] = {1.0f, 0.5f, 0.0199f};
    EXPECT_EQ(ProjectMaterialProperties::reportColor(some), QColor(255, 127, 5, 255));

    ProjectMaterialProperties a("paint", QColor(255, 127, 5), 2.0f), b("paint", QColor(255, 127, 5), 3.0f);
    a.setRolls(1.0f, 2.0f);
    b.setRolls(1.0f, 1.0f);
    EXPECT_TRUE(a.isSameMaterial(b.name(), b.overlayColor()));
    EXPECT_FALSE(a.isSameMaterial("paint", QColor(255, 127, 6)));
    // Adding sums the rolls already rounded up: 1 + 1 and 2 + 1.
    a.add(b);
    EXPECT_EQ(a.surface(), 5.0f);
    EXPECT_EQ(a.rolls(), 2.0f);
    EXPECT_EQ(a.rollsJoined(), 3.0f);
    EXPECT_EQ(a.category(), "null");
    EXPECT_TRUE(a.fileName().isEmpty());
}

TEST(SurfaceReportTest, WithoutACurrentSiteBothReportsAreEmpty)
{
    qml::ProjectManagerWrapper wrapper;
    EXPECT_TRUE(wrapper.getCurrentProjectRoomsSurfaces().isEmpty());
    EXPECT_TRUE(wrapper.getCurrentProjectMaterialsSurfaces().isEmpty());
}

} // namespace
