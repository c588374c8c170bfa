// The pictures of the open project: its thumbnail saved with the scene when asked (closing),
// never with a save that does not happen, and the screenshots of the view.
#include "Engine3D/GLFixture.h"

#include <QImage>
#include <QString>

#include <memory>

#include "Core/Application/Application.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Session/EditSession.h"
#include "Engine3D/FramebufferTarget.h"
#include "Engine3D/RenderTarget.h"
#include "Platform/FileHelper.h"
#include "Platform/ResourcesManager.h"
#include "support/AppBoot.h"
#include "support/TestSupport.h"

namespace {

// Offscreen target of the same 400 by 300 that SetUp gives the viewport; it names its own
// framebuffer as the one to read pictures back from.
struct Target : dmvtest::FramebufferTarget<engine3D::RenderTarget, 400, 300> {
    engine3D::FramebufferHandle readFramebuffer() override { return framebuffer(); }
};

class ProjectPicturesGLTest : public dmvtest::GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        resources = std::make_unique<platform::ResourcesManager>(dmvtest::sourcePath("Resources"), scratch.path());
        application = std::make_unique<core::Application>();
        target = std::make_unique<Target>();
        target->setSize(400, 300);
        dmvtest::AppBoot::Options options;
        options.managers = false;
        options.target = target.get();
        // AppBoot is a temporary that is gone after this statement, so the tests rely on the
        // application staying started without it.
        ASSERT_TRUE(dmvtest::AppBoot(*application, options).isStarted());
        core::ArchitectureSiteManager* sites = application->getSceneManager()->getArchitectureSiteManager();
        // No project file is opened here, so the scene gets one new site by hand.
        sites->setCurrentArchitectureSite(sites->createArchitectureSite());
        application->getCameraManager()->onViewportSizeChanged(400, 300);
    }
    void TearDown() override
    {
        // The application was handed a bare pointer to the target, so it ends and is destroyed
        // first. The resources and the scratch folder go later still, as members declared before
        // it.
        application->terminate();
        application.reset();
        target.reset();
    }
    // QImage gives a size of 0 by 0 for a missing or undecodable file, so comparing the size also
    // checks that the picture exists and can be read.
    static QSize sizeOf(const std::string& path) { return QImage(QString::fromStdString(path)).size(); }

    dmvtest::ScratchDir scratch;
    std::unique_ptr<platform::ResourcesManager> resources;
    std::unique_ptr<core::Application> application;
    std::unique_ptr<Target> target;
};

TEST_F(ProjectPicturesGLTest, TheThumbnailComesWithTheSavesThatAskForItAndHappen)
{
    const std::string scene = scratch.file("project.proto");
    ASSERT_TRUE(application->saveProject(scene, false));
    EXPECT_FALSE(platform::FileHelper::exists(scene + ".bmp"));

    // A save refused while a change is half made renders nothing either.
    core::Transaction drag = application->getContext().getSession().begin("Drag");
    // The open transaction makes the save return false, and the missing .bmp shows that no
    // thumbnail is left behind by it.
    EXPECT_FALSE(application->saveProject(scene, true));
    EXPECT_FALSE(platform::FileHelper::exists(scene + ".bmp"));
    drag.cancel();

    ASSERT_TRUE(application->saveProject(scene, true));
    // The thumbnail is square and does not follow the 400 by 300 of the view.
    EXPECT_EQ(sizeOf(scene + ".bmp"), QSize(355, 355));

    // Closing saves the open project with its picture, in the project's own folder.
    const std::string other = scratch.file("other.proto");
    // closeCurrentProject takes no path: it saves to the one the session holds, which is set here
    // without loading anything.
    application->getContext().getSession().setScenePath(other);
    EXPECT_EQ(application->getCurrentProjectScenePath(), other);
    application->closeCurrentProject();
    EXPECT_TRUE(platform::FileHelper::exists(other));
    EXPECT_EQ(sizeOf(other + ".bmp"), QSize(355, 355));
}

// No scene is saved here: the thumbnail goes beside the path the session holds, and each
// screenshot to the path it is given.
TEST_F(ProjectPicturesGLTest, ThumbnailAndScreenshotsOfTheOpenProject)
{
    const std::string scene = scratch.file("project.proto");
    application->getContext().getSession().setScenePath(scene);
    application->saveThumbnail();
    EXPECT_EQ(sizeOf(scene + ".bmp"), QSize(355, 355));

    const std::string view = scratch.file("view.png");
    ASSERT_TRUE(application->takeScreenshot(view));
    EXPECT_EQ(sizeOf(view), QSize(400, 300)) << "the view at the window's size";
    // The project's picture as the plan image: an empty plan is a hundred pixels square.
    const std::string plan = scratch.file("plan.png");
    ASSERT_TRUE(application->takeThumbnailAsScreenshot(plan));
    EXPECT_EQ(sizeOf(plan), QSize(100, 100));
}

} // namespace
