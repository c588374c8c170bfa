#include <gtest/gtest.h>

#include <fstream>

#include "Platform/PlatformSpecificationsQtPlatforms.h"
#include "Platform/ResourcesManager.h"
#include "support/TestSupport.h"

namespace {

class RecordingLoader : public core::ResourceLoader {
public:
    bool loadModel(const std::string& category, const std::string& path,
                   std::vector<engine3D::Mesh*>& meshes) override
    {
        requests.push_back(category + " " + path);
        meshes.push_back(nullptr);
        return true;
    }
    bool loadMaterial(const std::string& fileName, engine3D::Material& material) override
    {
        requests.push_back(fileName);
        target = &material;
        return false;
    }
    std::vector<std::string> requests;
    engine3D::Material* target = nullptr;
};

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

    dmvtest::ScratchDir scratch;
    std::unique_ptr<platform::PlatformSpecificationsQtPlatforms> m_platform;
};

TEST_F(ResourcesManagerTest, JoinsNamesToTheResourcesFolder)
{
    {
        core::ResourcesManager resources;
        EXPECT_EQ(core::ResourcesManager::instance(), &resources);
        EXPECT_EQ(resources.getResourcePath("/qml/MainLoader.qml"), root() + "//qml/MainLoader.qml");
        EXPECT_EQ(resources.getResourcePath(""), root() + "/");
        EXPECT_EQ(resources.getUserPath(), scratch.file("home"));

        ASSERT_EQ(system(("mkdir -p '" + scratch.file("Resources/qml") + "' '" + scratch.file("bin") + "'").c_str()), 0);
        std::ofstream(scratch.file("Resources/qml/MainLoader.qml")) << "x";
        EXPECT_TRUE(resources.exists("/qml/MainLoader.qml"));
        EXPECT_FALSE(resources.exists("/qml/Missing.qml"));
    }
    EXPECT_EQ(core::ResourcesManager::instance(), nullptr);
}

TEST_F(ResourcesManagerTest, LoadsGoThroughTheRegisteredLoader)
{
    core::ResourcesManager resources;
    alignas(16) char storage[64];
    auto& material = *reinterpret_cast<engine3D::Material*>(storage);
    std::vector<engine3D::Mesh*> meshes;
    {
        dmvtest::LogCapture capture;
        EXPECT_FALSE(resources.loadMesh("default", "chair", meshes));
        resources.loadMaterial("Wood", material);
        EXPECT_EQ(capture.count(Logger::ERROR), 2);
        EXPECT_TRUE(meshes.empty());
    }
    RecordingLoader loader;
    core::ResourcesManager::setLoader(&loader);
    EXPECT_TRUE(resources.loadMesh("default", "chair", meshes));
    resources.loadMaterial("Wood", material);
    core::ResourcesManager::setLoader(nullptr);
    EXPECT_EQ(loader.requests, (std::vector<std::string>{"default chair", "Wood.mat"}));
    EXPECT_EQ(loader.target, &material);
    EXPECT_EQ(meshes.size(), 1u);
}

} // namespace
