/*
 * Checks that the manager appends a resource name to a Resources folder next to the application's
 * folder by plain text joining, and that it is reachable through instance() just as long as it
 * lives. The fixture sets up the platform with locations inside a scratch folder before the test
 * body creates the manager.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "Platform/PlatformSpecificationsQtPlatforms.h"
#include "Platform/ResourcesManager.h"
#include "support/TestSupport.h"

namespace {

class ResourcesManagerTest : public ::testing::Test {
protected:
    ResourcesManagerTest()
    {
        platform::PlatformSpecificationsQtPlatforms::Locations l;
        l.tempRoot = scratch.file("tmp");
        l.dataFolder = scratch.file("data");
        l.homeFolder = scratch.file("home");
        l.applicationDir = scratch.file("bin");
        m_platform.reset(new platform::PlatformSpecificationsQtPlatforms(l));
        m_platform->init();
    }
    std::string root() const { return scratch.file("bin") + "/../Resources"; }

    // Declared before m_platform, so it is destroyed after the object that was given paths into
    // it.
    dmvtest::ScratchDir scratch;
    std::unique_ptr<platform::PlatformSpecificationsQtPlatforms> m_platform;
};

TEST_F(ResourcesManagerTest, JoinsNamesToTheResourcesFolder)
{
    {
        platform::ResourcesManager resources;
        EXPECT_EQ(platform::ResourcesManager::instance(), &resources);
        // The joining slash is added even if the name brings its own, hence two slashes here and a
        // trailing one for an empty name.
        EXPECT_EQ(resources.getResourcePath("/qml/MainLoader.qml"), root() + "//qml/MainLoader.qml");
        EXPECT_EQ(resources.getResourcePath(""), root() + "/");
        EXPECT_EQ(resources.getUserPath(), scratch.file("home"));

        // bin has to exist as well: the path runs through bin/../Resources, which the system
        // cannot resolve while bin is absent.
        ASSERT_EQ(system(("mkdir -p '" + scratch.file("Resources/qml") + "' '" + scratch.file("bin") + "'").c_str()), 0);
        std::ofstream(scratch.file("Resources/qml/MainLoader.qml")) << "x";
        EXPECT_TRUE(resources.exists("/qml/MainLoader.qml"));
        EXPECT_FALSE(resources.exists("/qml/Missing.qml"));
    }
    EXPECT_EQ(platform::ResourcesManager::instance(), nullptr);
}

} // namespace
