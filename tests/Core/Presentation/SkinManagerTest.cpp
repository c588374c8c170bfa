/*
 * Checks how a SkinManager turns a picture's name into a path under "/GUI", how it computes its
 * scale factor, and how a change to one of its members reaches a bound reader. The fixture sets up
 * a scratch resource tree, in which a test creates the files it needs, and a platform whose
 * device-pixel ratio the test sets to switch the "@2x" lookup on or off. Managers are made inside
 * the tests, once resources and platform exist, and must follow later changes of ratio and skin.
 * The last test resolves names against the source tree's own resources instead.
 */
#include <gtest/gtest.h>

#include <QDir>

#include <cmath>
#include <limits>
#include <memory>

#include "Core/Presentation/Settings.h"
#include "Core/Presentation/SkinManager.h"
#include "Platform/FileHelper.h"
#include "Platform/PlatformSpecificationsQtPlatforms.h"
#include "Platform/ResourcesManager.h"
#include "Core/Presentation/ScratchPlatform.h"
#include "support/TestSupport.h"

using core::SkinManager;

namespace {

// The desktop platform with a chosen device-pixel ratio.
class Platform : public platform::PlatformSpecificationsQtPlatforms {
public:
    using PlatformSpecificationsQtPlatforms::PlatformSpecificationsQtPlatforms;
    // Public so that a test can change it between two lookups on the same manager; 1000 and 0 are
    // used to force the retina answer to yes and no.
    double ratio = 1.0;
    double devicePixelRatio() override { return ratio; }
};

class SkinManagerTest : public ::testing::Test {
protected:
    SkinManagerTest()
        : resources(scratch.file("Resources"), scratch.file("user"))
    {
        platformObject = std::make_unique<Platform>(dmvtest::scratchLocations(scratch));
        platformObject->init();
        settings.setSkin("AllterranThemeMilli");
    }

    // Creates a one-byte file under the scratch resources, along with its missing folders. The
    // path must begin with a slash, since it is joined straight onto "Resources". A failed ASSERT
    // only leaves this helper: the test is marked as failed but runs on.
    void put(const std::string& relative)
    {
        const std::string path = scratch.file("Resources" + relative);
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path.substr(0, path.rfind('/')))));
        ASSERT_TRUE(platform::FileHelper::writeFile(path, "x"));
    }

    // Declared first because the constructor takes paths from it for resources, and members are
    // initialised in declaration order. It is also destroyed last, after the objects that were
    // given its paths.
    dmvtest::ScratchDir scratch;
    platform::ResourcesManager resources;
    std::unique_ptr<Platform> platformObject;
    core::Settings settings;
};

// Drives one manager through a growing set of files. The steps depend on their order: later
// lookups count on files left by earlier ones.
TEST_F(SkinManagerTest, ResolvesThroughTheSkinFoldersInOrder)
{
    SkinManager skins(&settings);
    // Input and device type share one name here, which is why the deepest place below is
    // "Desktop/Desktop"; with other names the expected paths would not hold.
    ASSERT_EQ(platformObject->getInputTypeName(), "Desktop");
    ASSERT_EQ(platformObject->getDeviceTypeName(), "Desktop");
    platformObject->ratio = 1000.0; // retina whatever the screen
    ASSERT_TRUE(skins.isRetina());

    // Only in "Common": every "@2x" place is tried, then the plain file is found there.
    put("/GUI/Common/icon.webp");
    EXPECT_EQ(skins.resolvePath("icon.webp"), "/GUI/Common/icon.webp");
    // A "@2x" copy anywhere beats the plain one, even in a later place.
    put("/icon@2x.webp");
    EXPECT_EQ(skins.resolvePath("icon.webp"), "/icon@2x.webp");
    // The root copy from the step before is still there, so this shows that a skin folder is
    // searched ahead of the root.
    put("/GUI/AllterranDefault/icon@2x.webp");
    EXPECT_EQ(skins.resolvePath("icon.webp"), "/GUI/AllterranDefault/icon@2x.webp");
    // Without retina the plain file is looked up alone.
    platformObject->ratio = 0.0;
    ASSERT_FALSE(skins.isRetina());
    // Two "@2x" copies exist by now, and neither may be picked.
    EXPECT_EQ(skins.resolvePath("icon.webp"), "/GUI/Common/icon.webp");

    // A copy in the current skin wins over "Common"; input and device folders come first.
    const std::vector<std::pair<std::string, std::string>> places = {
        { "/GUI/Common/grip.webp", "/GUI/Common/grip.webp" },
        { "/GUI/Common/Desktop/grip.webp", "/GUI/Common/Desktop/grip.webp" },
        { "/GUI/AllterranDefault/grip.webp", "/GUI/AllterranDefault/grip.webp" },
        { "/GUI/AllterranThemeMilli/grip.webp", "/GUI/AllterranThemeMilli/grip.webp" },
        { "/GUI/AllterranThemeMilli/Desktop/grip.webp", "/GUI/AllterranThemeMilli/Desktop/grip.webp" },
        { "/GUI/AllterranThemeMilli/Desktop/Desktop/grip.webp",
            "/GUI/AllterranThemeMilli/Desktop/Desktop/grip.webp" },
    };
    EXPECT_EQ(skins.resolvePath("grip.webp"), "");
    // The places run from weakest to strongest and no file is removed, so each new copy must beat
    // all earlier ones. A new place has to be inserted at its rank, or a lookup here fails.
    for (const auto& place : places) {
        put(place.first);
        EXPECT_EQ(skins.resolvePath("grip.webp"), place.second);
    }

    // The skin setting decides which folder is the current skin.
    put("/GUI/Other/grip.webp");
    // The manager already exists, so the change must reach it without rebuilding. The old skin's
    // copies are still on disk but must no longer win.
    settings.setSkin("Other");
    EXPECT_EQ(skins.resolvePath("grip.webp"), "/GUI/Other/grip.webp");

    // A path naming an existing file is its own answer; nothing found gives "".
    const std::string absolute = scratch.file("Resources/GUI/Common/icon.webp");
    EXPECT_EQ(skins.resolvePath(absolute), absolute);
    EXPECT_EQ(skins.resolvePath("missing.webp"), "");
    EXPECT_EQ(skins.resolvePath(""), "");
}

TEST_F(SkinManagerTest, RetinaPathsAndScale)
{
    // The mark goes in front of the extension. Names with two dots or none come back unchanged, as
    // does one already marked, so converting twice does no harm.
    const std::vector<std::pair<std::string, std::string>> paths = {
        { "a.webp", "a@2x.webp" },
        { "dir/a.png", "dir/a@2x.png" },
        { "a.b.c", "a.b.c" },
        { "a", "a" },
        { "x@2x.webp", "x@2x.webp" },
        { ".webp", "@2x.webp" },
    };
    for (const auto& p : paths)
        EXPECT_EQ(SkinManager::toRetinaPath(p.first), p.second) << p.first;
    // The mark counts anywhere in the path, even in a folder's name.
    EXPECT_TRUE(SkinManager::isRetinaPath("dir@2x/a"));
    EXPECT_FALSE(SkinManager::isRetinaPath("a@3x.webp"));

    EXPECT_NEAR(SkinManager::computeScaleFactor(110, 1080, platform::DeviceTypeDesktop), 0.6944, 1e-4);
    // The same case against its formula: 110 * 1.6667 = 183.33, and 183.33 / 264 = 0.6944. The
    // height of 1080 plays no part in the expected value.
    EXPECT_NEAR(SkinManager::computeScaleFactor(110, 1080, platform::DeviceTypeDesktop),
        110 * 1.6666666666666667 / 264, 1e-12);
    // On a phone the height in inches counts: 640 / 326 = 1.963, a sixth of that is 0.327, plus
    // 0.5 is 0.827, and times 1.6667 gives about 1.379.
    EXPECT_NEAR(SkinManager::computeScaleFactor(326, 640, platform::DeviceTypePhone),
        1.6666666666666667 * (0.5 + 640.0 / 326.0 / 6), 1e-6);
    // A small tablet screen (4 inches) scales with its size.
    EXPECT_NEAR(SkinManager::computeScaleFactor(200, 800, platform::DeviceTypeTablet),
        200 * 1.6666666666666667 / 264 * 4 / 6, 1e-6);
    // No usable screen: 1, never 0 or NaN (distances are divided by it).
    for (double dpi :
        { 0.0, -5.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
        EXPECT_EQ(SkinManager::computeScaleFactor(dpi, 1080, platform::DeviceTypeDesktop), 1.0) << dpi;
    // A usable density is not enough: a height of zero also falls back to 1.
    EXPECT_EQ(SkinManager::computeScaleFactor(110, 0, platform::DeviceTypeDesktop), 1.0);

    SkinManager skins;
    EXPECT_EQ(SkinManager::instance(), &skins);
    // The value depends on the screen the test runs on, so only its sign is checked.
    EXPECT_GT(skins.getScaleFactor(), 0.0);
    platformObject->ratio = 1.0;
    // At a ratio of 1 the scale factor alone decides, with 0.5 itself not yet retina.
    EXPECT_EQ(skins.isRetina(), skins.getScaleFactor() > 0.5);
}

TEST_F(SkinManagerTest, MembersStartWhiteAndMarkTheirReaders)
{
    SkinManager skins;
    // Pins the size of the three member tables together; adding or removing an entry means
    // changing this number.
    EXPECT_EQ(skins.colorMembers().size() + skins.flagMembers().size() + skins.textMembers().size(), 28u);
    for (const auto& m : SkinManager::colorMembers())
        EXPECT_EQ((skins.*m.member).get(), math::Vector4<float>(1, 1, 1, 1)) << m.name;
    EXPECT_FALSE(skins.wallFillWithHatching.get());
    EXPECT_EQ(skins.groundMaterial.get(), "");

    // A property whose value is computed from a skin colour, with a count of how often that
    // computation runs.
    struct Reader {
        SkinManager* skins;
        int runs = 0;
        void emptySlot() { }
        float redBinding()
        {
            ++runs;
            return skins->wallStrokeColor.get().x;
        }
        utilities::Property<float, Reader, &Reader::redBinding, &Reader::emptySlot> red { this };
    } reader { &skins };
    // The first read runs the binding, which reads wallStrokeColor and so ties the property to it.
    EXPECT_EQ(reader.red.get(), 1.0f);
    skins.wallStrokeColor.set(math::Vector4<float>(0.5f, 0, 0, 1));
    EXPECT_EQ(reader.red.get(), 0.5f);
    // Setting an equal value must not mark the reader again: the count stays at 2, one run for the
    // first read and one for the real change.
    skins.wallStrokeColor.set(math::Vector4<float>(0.5f, 0, 0, 1));
    EXPECT_EQ(reader.red.get(), 0.5f);
    EXPECT_EQ(reader.runs, 2);

    struct Listener : core::SkinManagerListener {
    } listener;
    skins.addListener(&listener);
    skins.removeListener(&listener);
    skins.removeListener(&listener); // not registered: ignored
}

} // namespace

namespace {

// Every picture the plan asks the skin for is there, at both densities.
TEST(ShippedSkins, EveryNamedPictureResolves)
{
    dmvtest::ScratchDir scratch;
    Platform platformObject(dmvtest::scratchLocations(scratch));
    platformObject.init();
    // Uses the source tree's resources in place of the scratch ones, so a picture renamed or
    // deleted there fails this test.
    platform::ResourcesManager resources(dmvtest::sourcePath("Resources"), scratch.file("user"));
    core::Settings settings;
    settings.setSkin("AllterranThemeMilli");
    SkinManager skins(&settings);
    const std::vector<std::pair<std::string, std::string>> pictures = {
        { "controlPoint.webp", "AllterranThemeMilli" },
        { "controlPoint_move.webp", "AllterranThemeMilli" },
        { "controlPoint_arrowCircle.webp", "AllterranThemeMilli" },
        { "gripWall.webp", "AllterranThemeMilli" },
        { "wallIcon.webp", "AllterranDefault" },
        { "roomIcon.webp", "AllterranDefault" },
        { "terrainIcon.webp", "AllterranDefault" },
        { "hatching.webp", "Common" },
        { "tool_comment_white.svg", "Common" },
    };
    for (double ratio : { 0.0, 1000.0 }) {
        platformObject.ratio = ratio;
        for (const auto& picture : pictures) {
            const bool variant = ratio > 0 && picture.first.find(".webp") != std::string::npos;
            const std::string name = variant ? SkinManager::toRetinaPath(picture.first) : picture.first;
            EXPECT_EQ(skins.resolvePath(picture.first), "/GUI/" + picture.second + "/" + name);
        }
    }
    // The same name must now come from the other skin's folder, so this picture has to exist in
    // both.
    settings.setSkin("AllterranDefault");
    platformObject.ratio = 0.0;
    EXPECT_EQ(skins.resolvePath("controlPoint.webp"), "/GUI/AllterranDefault/controlPoint.webp");
}

} // namespace
