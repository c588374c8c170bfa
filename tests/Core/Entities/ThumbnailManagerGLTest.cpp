/*
 * Starts the application on an offscreen target and checks the images the thumbnail manager
 * writes: their size, their background and the files around them. Captures go through the
 * application's own scene manager and camera, so the tests set the current site, the mode or the
 * camera first and then look at what a capture left behind. A capture that fails has to return
 * false and leave the earlier file as it was.
 */
#include "Engine3D/GLFixture.h"

#include <QDir>
#include <QImage>

#include <memory>
#include <string>

#include "Core/Application/Application.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Entities/ThumbnailManager.h"
#include "Core/Presentation/CameraManager.h"
#include "Engine3D/RenderTarget.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Engine3D/Scene/Viewport.h"
#include "Platform/FileHelper.h"
#include "Platform/Logger.h"
#include "Platform/ResourcesManager.h"
#include "Architecture/Architecture.h"
#include "Core/core.pb.h"
#include "support/HouseFixture.h"
#include "support/AppBoot.h"
#include "support/TestSupport.h"

using core::ThumbnailManager;

namespace {

// The main render target of a window, drawn into a framebuffer of its own.
class FramebufferTarget : public engine3D::RenderTarget {
public:
    // Colour goes to a texture and depth to a 24-bit renderbuffer, both attached to one
    // framebuffer. A GL context has to be current here and again in the destructor.
    FramebufferTarget(int width, int height)
    {
        glGenTextures(1, &m_color);
        glBindTexture(GL_TEXTURE_2D, m_color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // The default minification filter expects mipmaps, and only level 0 exists. Without this
        // line the texture would be incomplete for sampling.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glGenRenderbuffers(1, &m_depth);
        glBindRenderbuffer(GL_RENDERBUFFER, m_depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glGenFramebuffers(1, &m_framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_color, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depth);
        // Framebuffer and texture go back to 0, so later GL calls do not land in this target
        // unless they bind it.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    ~FramebufferTarget() override
    {
        glDeleteFramebuffers(1, &m_framebuffer);
        glDeleteRenderbuffers(1, &m_depth);
        glDeleteTextures(1, &m_color);
    }
    engine3D::FramebufferHandle framebuffer() override { return engine3D::FramebufferHandle(m_framebuffer); }
    engine3D::FramebufferHandle readFramebuffer() override { return framebuffer(); }

private:
    GLuint m_color = 0, m_depth = 0, m_framebuffer = 0;
};

class ThumbnailManagerGLTest : public dmvtest::GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        resources = std::make_unique<platform::ResourcesManager>(dmvtest::sourcePath("Resources"), scratch.path());
        application = std::make_unique<core::Application>();
        target = std::make_unique<FramebufferTarget>(400, 300);
        dmvtest::AppBoot::Options options;
        options.managers = false;
        // The boot receives a bare pointer, so the target is created beforehand and stays owned by
        // the fixture.
        options.target = target.get();
        // The boot object is a temporary that ends with this statement. The application stays
        // started after it and is ended by terminate() in TearDown().
        ASSERT_TRUE(dmvtest::AppBoot(*application, options).isStarted());
        // The sites and the camera the main view draws are the scene manager's, as in the program.
        ASSERT_NE(application->getSceneManager(), nullptr);
        sites = application->getSceneManager()->getArchitectureSiteManager();
        camera = application->getCameraManager();
        // Both routes have to lead to the same camera manager, or the tests would set up and
        // inspect a camera that the scene does not use.
        ASSERT_EQ(camera, application->getSceneManager()->getCameraManager());
        sites->setCurrentArchitectureSite(sites->createArchitectureSite());
        target->setSize(400, 300);
        // The camera is told the same size as the target, so the proportions of the view match
        // those of the framebuffer.
        camera->onViewportSizeChanged(400, 300);
        thumbnails = application->getThumbnailManager();
        ASSERT_NE(thumbnails, nullptr);
        ASSERT_EQ(ThumbnailManager::instance(), thumbnails);
    }
    // The application is ended and destroyed before the target it was given. The declaration order
    // alone would destroy the target first.
    void TearDown() override
    {
        application->terminate();
        application.reset();
        target.reset();
    }

    static std::string read(const std::string& path)
    {
        std::string bytes;
        platform::FileHelper::readFile(path, bytes);
        return bytes;
    }

    dmvtest::ScratchDir scratch;
    std::unique_ptr<platform::ResourcesManager> resources;
    std::unique_ptr<core::Application> application;
    std::unique_ptr<FramebufferTarget> target;
    core::CameraManager* camera = nullptr;
    core::ArchitectureSiteManager* sites = nullptr;
    ThumbnailManager* thumbnails = nullptr;
};

TEST_F(ThumbnailManagerGLTest, AnEmptyProjectIsCapturedFromAboveIntoASquareImage)
{
    application->setEditionModeState(core::EditionModeStateEditionMode3D);
    const std::string path = scratch.file("project.proto.bmp");
    ASSERT_TRUE(thumbnails->captureProjectThumbnail(path, false));

    // The file is read back from disk, so the checks cover the written image and not only the
    // capture's return value.
    QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), ThumbnailManager::kThumbnailSide);
    EXPECT_EQ(image.height(), ThumbnailManager::kThumbnailSide);
    // Mode 1 draws on white; an empty project leaves it white.
    EXPECT_EQ(image.pixelColor(177, 177), QColor(255, 255, 255));
    // An empty project offers nothing to frame: the capture looks at a point 100 above the origin
    // with a zoom of 10.
    EXPECT_EQ(thumbnails->getLastTarget(), (math::Vector3<float>{0.0f, 100.0f, 0.0f}));
    EXPECT_FLOAT_EQ(thumbnails->getLastZoom(), 10.0f);
    EXPECT_EQ(thumbnails->getCapturingMode(), ThumbnailManager::CapturingNone);
    EXPECT_EQ(application->getEditionModeState(), core::EditionModeStateEditionMode3D);
    // A file under this temporary name must not remain once the capture has succeeded.
    EXPECT_FALSE(platform::FileHelper::exists(scratch.file("project.proto_tmp.bmp")));

    // The plan camera is given back as it was; the 3D one is the camera manager's to restore.
    application->setEditionModeState(core::EditionModeStateEditionMode2D);
    // Target and zoom differ from the (0, 100, 0) and 10 that an empty project is captured with,
    // so a camera not put back would be noticed.
    camera->setOrbitTarget({1.0f, 100.0f, 3.0f});
    camera->setOrthoZoom(7.0f);
    // Read back from the camera and not repeated from the literals, so the comparison is with what
    // the setters really stored.
    const math::Vector3<float> target = camera->getOrbitTarget();
    const float zoom = camera->getOrthoZoom();
    ASSERT_TRUE(thumbnails->captureProjectThumbnail(path, false));
    EXPECT_EQ(camera->getOrbitTarget(), target);
    EXPECT_FLOAT_EQ(camera->getOrthoZoom(), zoom);
}

TEST_F(ThumbnailManagerGLTest, AnEmptyPlanIsAHundredPixelsSquare)
{
    const std::string path = scratch.file("plan.png");
    // The flag asks for the plan and not the project thumbnail. The size of the image then follows
    // the content, and with no content it is 100 by 100.
    ASSERT_TRUE(thumbnails->captureProjectThumbnail(path, true));
    QImage image(QString::fromStdString(path));
    EXPECT_EQ(image.size(), QSize(100, 100));
}

TEST_F(ThumbnailManagerGLTest, AFailedCaptureOrWriteLeavesThePreviousThumbnail)
{
    const std::string path = scratch.file("project.proto.bmp");
    // The content need not be an image: the test only follows whether these bytes survive.
    ASSERT_TRUE(platform::FileHelper::writeFile(path, "previous"));

    // The temporary file cannot be made: a folder stands in its place.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(scratch.file("project.proto_tmp.bmp"))));
    {
        // The log is captured in a scope of its own, so the message has to come from this one
        // capture.
        dmvtest::LogCapture log;
        EXPECT_FALSE(thumbnails->captureProjectThumbnail(path, false));
        EXPECT_TRUE(log.contains(Logger::ERROR, "previous file stays"));
    }
    EXPECT_EQ(read(path), "previous");
    EXPECT_EQ(thumbnails->getCapturingMode(), ThumbnailManager::CapturingNone);

    // A view that cannot draw gives no blank image.
    engine3D::SceneNode* sceneRoot = camera->getCameraNode()->getParent();
    // With its node out of the scene graph the camera has no scene to draw.
    camera->getCameraNode()->setParent(nullptr);
    EXPECT_FALSE(thumbnails->captureView(path));
    // Put back before the next step, so that the refusals there come from the absent project and
    // not from the detached camera.
    camera->getCameraNode()->setParent(sceneRoot);

    // No project: nothing is captured.
    sites->setCurrentArchitectureSite(nullptr);
    EXPECT_FALSE(thumbnails->captureProjectThumbnail(path, false));
    EXPECT_FALSE(thumbnails->captureView(path));
    // One reading covers the three refusals since the last one: the file still holds its first
    // bytes.
    EXPECT_EQ(read(path), "previous");
}

TEST_F(ThumbnailManagerGLTest, AScreenshotHasTheViewsSize)
{
    application->setEditionModeState(core::EditionModeStateEditionMode2D);
    const std::string path = scratch.file("shot.png");
    ASSERT_TRUE(thumbnails->captureView(path));
    QImage image(QString::fromStdString(path));
    // A view capture takes the size given in SetUp() and not the fixed square of the project
    // thumbnail.
    EXPECT_EQ(image.size(), QSize(400, 300));
    EXPECT_EQ(thumbnails->getCapturingMode(), ThumbnailManager::CapturingNone);
}

TEST_F(ThumbnailManagerGLTest, AVeryThinPlanStillGetsAPixelHighImage)
{
    dmvtest::HouseFixture house;
    house.addFreeWall({0, 0}, {300, 0}, 0.05f);
    proto::core::ArchitectureSite record;
    ASSERT_TRUE(record.mutable_architecture()->ParseFromString(house.serialise()));
    core::ArchitectureSite* site = sites->getCurrentArchitectureSite();
    // Loaded into the site that is already current, since that is the one a capture draws.
    site->loadFromProto(record);
    const math::AABB3f box = site->getArchitecture()->getBoundingBox();
    ASSERT_TRUE(box.isValid());
    // At this ratio an image 400 pixels wide would be less than 0.4 pixel high, which would come
    // to nothing if the height were not held at one pixel or more.
    ASSERT_GT(box.size().x / box.size().y, 1000.0f);

    const std::string path = scratch.file("plan.png");
    ASSERT_TRUE(thumbnails->captureProjectThumbnail(path, true));
    QImage image(QString::fromStdString(path));
    EXPECT_EQ(image.size(), QSize(400, 1));
    // The zoom is the longer side plus a tenth: a box about 300 long gives about 330.
    EXPECT_FLOAT_EQ(thumbnails->getLastZoom(), 1.1f * box.size().x);
}

} // namespace
