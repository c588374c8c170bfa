/*
 * Checks that the static load functions pass requests to the loader installed with setCurrent(),
 * and fail with a logged error while none is installed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine3D/Material.h"
#include "Engine3D/ResourceLoader.h"
#include "Platform/Logger.h"
#include "support/TestSupport.h"

namespace {

class RecordingLoader : public engine3D::ResourceLoader {
public:
    bool loadModel(const std::string& category, const std::string& path,
                   std::vector<engine3D::Mesh*>& meshes) override
    {
        requests.push_back(category + " " + path);
        // A null entry is enough to show that the caller's own vector reaches the loader.
        meshes.push_back(nullptr);
        return true;
    }
    bool loadMaterial(const std::string& fileName, engine3D::Material& material) override
    {
        requests.push_back(fileName);
        target = &material;
        // Fails on purpose, while loadModel succeeds, so the test sees that both results are
        // passed back unchanged.
        return false;
    }
    std::vector<std::string> requests;
    engine3D::Material* target = nullptr;
};

TEST(ResourceLoaderTest, LoadsGoThroughTheCurrentLoader)
{
    engine3D::Material material;
    std::vector<engine3D::Mesh*> meshes;
    {
        // Relies on no loader being current at the start; each of the two calls then logs one
        // error.
        dmvtest::LogCapture capture;
        EXPECT_FALSE(engine3D::ResourceLoader::loadMesh("default", "chair", meshes));
        EXPECT_FALSE(engine3D::ResourceLoader::loadNamedMaterial("Wood", material));
        EXPECT_EQ(capture.count(Logger::ERROR), 2);
        EXPECT_TRUE(meshes.empty());
    }
    RecordingLoader loader;
    engine3D::ResourceLoader::setCurrent(&loader);
    EXPECT_TRUE(engine3D::ResourceLoader::loadMesh("default", "chair", meshes));
    EXPECT_FALSE(engine3D::ResourceLoader::loadNamedMaterial("Wood", material));
    // The loader is a local, so the shared pointer must be cleared before it goes out of scope.
    engine3D::ResourceLoader::setCurrent(nullptr);
    // The material name gains ".mat" on the way to the loader; category and path arrive as given.
    EXPECT_EQ(loader.requests, (std::vector<std::string>{"default chair", "Wood.mat"}));
    EXPECT_EQ(loader.target, &material);
    EXPECT_EQ(meshes.size(), 1u);
}

} // namespace
