#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "Architecture/Storey.h"
#include "Core/Application/Application.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/core.pb.h"
#include "Platform/FileHelper.h"
#include "support/SceneFixture.h"
#include "support/TestSupport.h"

namespace {

// A child process saves a 500-wall project in a loop, each save with its own zoom, and is
// killed at random moments: whatever it left must load and be one of the states it saved.
TEST(SceneFileKillTest, AKilledSaveAlwaysLeavesALoadableSavedState)
{
    dmvtest::ScratchDir scratch;
    const std::string folder = scratch.file("0001");
    ASSERT_TRUE(platform::FileHelper::makePath(folder));
    const std::string scene = folder + "/project.proto";
    proto::core::SceneManager house;
    dmvtest::fillScene(&house, 500, 20, 30);
    const std::string initial = house.SerializeAsString();
    ASSERT_TRUE(platform::FileHelper::saveWholeFile(scene, initial.data(), initial.size()));

    core::Application app;
    app.createSceneManager();
    core::SceneManager* manager = app.getSceneManager();
    ASSERT_TRUE(app.loadProject(scene));
    // The state every save shares: the loaded house at the zoom of 20.
    proto::core::SceneManager reference;
    manager->saveToProto(&reference);
    const std::string referenceBytes = reference.SerializeAsString();

    std::mt19937 random(21);
    std::uniform_int_distribution<int> delay(0, 120000);
    int fromTemporary = 0;
    std::string previous = initial;
    int changed = 0;
    for (int round = 0; round < 200; ++round) {
        // The child says when its first save is done, so every kill lands after one save
        // however slow the build (sanitizers) or the machine.
        int saved[2];
        ASSERT_EQ(pipe(saved), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(saved[0]);
            for (int k = 0;; ++k) {
                manager->getCameraManager()->setOrthoZoom(static_cast<float>(5 + (k + round) % 90));
                (void)app.saveProject(scene, false);
                if (k == 0) {
                    const char done = 1;
                    (void)!write(saved[1], &done, 1);
                    close(saved[1]);
                }
            }
        }
        close(saved[1]);
        char done = 0;
        (void)!read(saved[0], &done, 1);
        close(saved[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        if (!platform::FileHelper::exists(scene))
            ++fromTemporary;
        std::string now;
        platform::FileHelper::readFile(scene, now);
        changed += now != previous;
        previous = now;

        ASSERT_TRUE(app.loadProject(scene)) << "round " << round;
        proto::core::SceneManager loaded;
        manager->saveToProto(&loaded);
        const float zoom = loaded.camera_manager().ortho_zoom();
        EXPECT_EQ(zoom, static_cast<float>(static_cast<int>(zoom))) << "round " << round;
        EXPECT_GE(zoom, 5.0f);
        EXPECT_LE(zoom, 94.0f);
        loaded.mutable_camera_manager()->set_ortho_zoom(reference.camera_manager().ortho_zoom());
        ASSERT_EQ(loaded.SerializeAsString(), referenceBytes) << "round " << round;
        manager->getCameraManager()->setOrthoZoom(20.0f);
    }
    // The scene file is moved over, never deleted first.
    EXPECT_EQ(fromTemporary, 0);
    // Most kills land after at least one save, many of them inside a later one.
    EXPECT_GT(changed, 50);
    app.destroyManagers();
}

} // namespace
