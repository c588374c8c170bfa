/*
 * Renders the day-time sky into an offscreen target and judges it by its pixels, and checks the
 * clock that drives the sun. A test attaches a DayTimeSimulation to the scene, calls recompute()
 * after changing the time, turns the camera with look() and grabs a picture with frame(). The
 * simulation writes to the scene's sun light and colours, so it is detached before it goes out of
 * scope. Sky layers are drawn in the order they are queued, which the dome test pins down.
 */
#include "Engine3D/GLFixture.h"
#include "Engine3D/FramebufferTarget.h"

#include <QColor>
#include <QImage>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "Engine3D/DayTimeSimulation.h"
#include "Engine3D/Light.h"
#include "Engine3D/Material.h"
#include "Engine3D/RenderTarget.h"
#include "Engine3D/GL/TextureManager.h"
#include "Engine3D/Scene/Camera.h"
#include "Engine3D/Scene/RenderGroup.h"
#include "Engine3D/Scene/Renderable.h"
#include "Engine3D/Scene/Scene.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Engine3D/Scene/Viewport.h"
#include "Engine3D/SkyDome.h"
#include "Platform/Logger.h"
#include "Platform/ResourcesManager.h"
#include "support/TestSupport.h"

using namespace engine3D;

namespace {

// The tests also use these to find the centre pixel, so the target and the sampled positions stay
// in step.
constexpr int kWidth = 320, kHeight = 240;
using SkyTarget = dmvtest::FramebufferTarget<RenderTarget, kWidth, kHeight>;

// A scene under the day-time sky, seen by a camera at the origin.
class SkyGLTest : public dmvtest::GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        // Made before any sky, because the dome looks up its picture through the resources.
        resources = std::make_unique<platform::ResourcesManager>(dmvtest::sourcePath("Resources"), std::string());
        cameraNode->setParent(scene.getRootNode());
        camera.setSceneNode(cameraNode);
        camera.setNear(0.1f);
        camera.setFar(100.0f);
        viewport.setCamera(&camera);
        target = std::make_unique<SkyTarget>();
        target->addViewport(&viewport);
        // Switched on before the target is sized, so the viewport takes over the 320 x 240 given
        // on the next line.
        viewport.setAutoResize(true);
        target->setSize(kWidth, kHeight);
    }

    void TearDown() override
    {
        viewport.clearQueue();
        camera.setSceneNode(nullptr);
    }

    // Turns the camera in place at the origin. The direction must not be parallel to the up vector
    // (0, 1, 0), or the sideways axis would be undefined.
    void look(const math::Vector3<float>& direction)
    {
        math::Transform3<float> t;
        math::Transform3<float>::lookAt(t, {0, 0, 0}, direction, {0, 1, 0});
        cameraNode->setTransform(t);
    }

    QImage frame(const char* name)
    {
        target->render();
        const QImage image = target->grab(dir.file(name));
        // Setting DMV_KEEP_SKY to an existing directory keeps a copy of each frame for inspection;
        // the scratch directory is used either way.
        if (const char* keep = std::getenv("DMV_KEEP_SKY"))
            image.save(QString::fromUtf8(keep) + "/" + name);
        return image;
    }

    // Integer luma with weights that add up to 1000, so white gives 255 and pure green 255 * 587 /
    // 1000 = 149.
    static int luminance(const QImage& image, int x, int y)
    {
        const QColor c = image.pixelColor(x, y);
        return (c.red() * 299 + c.green() * 587 + c.blue() * 114) / 1000;
    }

    // Declared first and so destroyed last among these members, after the scene and the target
    // that draw with its files.
    std::unique_ptr<platform::ResourcesManager> resources;
    Scene scene;
    SceneNode* cameraNode = new SceneNode("camera");
    Camera camera;
    Viewport viewport;
    std::unique_ptr<SkyTarget> target;
    dmvtest::ScratchDir dir;
};

TEST_F(SkyGLTest, DomeQueuesItsFiveLayersOnlyForTheDrawingPass)
{
    // Not attached to the scene, so nothing reaches the queue except through the direct calls
    // below.
    SkyDome dome;
    ASSERT_TRUE(dome.isReady());
    RenderableGroup* sky = viewport.findGroup(0)->second->asRenderableGroup();
    ASSERT_NE(sky, nullptr);
    for (int pass : {RENDER_PASS_LIGHT_FRUSTUM, RENDER_PASS_SHADOW_CASTERS, RENDER_PASS_PICKING})
        dome.updateRenderQueue(viewport.getRenderQueue(), pass, ~0u);
    EXPECT_EQ(sky->size(), 0u);
    dome.setVisible(false);
    dome.updateRenderQueue(viewport.getRenderQueue(), RENDER_PASS_DRAW, ~0u);
    EXPECT_EQ(sky->size(), 0u);
    dome.setVisible(true);
    dome.updateRenderQueue(viewport.getRenderQueue(), RENDER_PASS_DRAW, ~0u);
    // An assertion rather than an expectation, because the loop below indexes five entries.
    ASSERT_EQ(sky->size(), 5u);
    // The sky group draws without a depth test, so a later entry covers an earlier one. The sky
    // has to come first and the sun disk last.
    const Renderable* order[5] = {dome.sky(), dome.ground(), dome.sunDome(), dome.stars(), dome.sunDisk()};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(sky->getEntries()[static_cast<size_t>(i)].renderable, order[i]) << "entry " << i;
    // The dome is destroyed at the end of this test, before TearDown runs, so its entries must
    // leave the queue here.
    viewport.clearQueue();
}

TEST_F(SkyGLTest, SunAndStarsShowOverTheOpaqueSky)
{
    DayTimeSimulation day;
    day.attachToScene(&scene);
    // The clock starts at noon, so no time needs to be set before this first computation.
    day.recompute();
    Light* sun = scene.getSunLight();
    const math::Matrix3<float> R = math::Quaternion<float>::toMatrix3(sun->getTransform().orientation);
    // Elements 6 to 8 hold the light's local +z axis. The light shines along -z, so this axis
    // points back at the sun.
    const math::Vector3<float> towardsSun(R.m[6], R.m[7], R.m[8]);
    ASSERT_GT(towardsSun.y, 0.3f) << "noon sun above the horizon";

    look(towardsSun);
    const QImage noon = frame("noon.png");
    const int centre = luminance(noon, kWidth / 2, kHeight / 2);
    // A point close to the corner, well away from the disk in the centre.
    const int edge = luminance(noon, 5, 5);
    // The sun disk and glow are blended after the sky: drawn first, the sky would hide them.
    EXPECT_GT(centre, 240) << "sun disk";
    EXPECT_LT(edge, centre - 40) << "sky away from the sun";

    // Midnight: the sun below the horizon, stars over a dark sky.
    day.timeOfDay = 0;
    day.recompute();
    look({0.3f, 0.8f, 0.2f});
    const QImage night = frame("night.png");
    // Starting from the opposite ends makes the first pixel set both values.
    int brightest = 0, darkest = 255;
    for (int y = 0; y < kHeight; y += 1)
        for (int x = 0; x < kWidth; x += 1) {
            const int l = luminance(night, x, y);
            brightest = std::max(brightest, l);
            darkest = std::min(darkest, l);
        }
    EXPECT_LT(darkest, 30) << "night sky";
    // Measured against the darkest pixel of the same frame, so an evenly lit sky cannot pass as
    // stars.
    EXPECT_GT(brightest, darkest + 60) << "stars";
    EXPECT_LT(scene.getSunLight()->intensity, 0.01f);
    // Detached while the simulation still exists, since the scene outlives it.
    day.detachFromScene(&scene);
}

// Below the horizon the dome shows its ground half in the sky's base colour, never the clear colour.
TEST_F(SkyGLTest, TheGroundHalfTakesTheSkyBaseColour)
{
    DayTimeSimulation day;
    day.attachToScene(&scene);
    day.recompute();
    // Looks about 73 degrees below the horizon. The small z part keeps the direction from being
    // parallel to the up vector used by look().
    look({0.0f, -1.0f, -0.3f});
    const QImage ground = frame("ground.png");
    const math::Vector3<float> base = scene.getSkyColor();
    const QColor c = ground.pixelColor(kWidth / 2, kHeight / 2);
    // The tolerance of 0.02 is about 5 of 255 colour steps, room for rounding in an 8-bit picture.
    EXPECT_NEAR(c.redF(), base.x, 0.02);
    EXPECT_NEAR(c.greenF(), base.y, 0.02);
    EXPECT_NEAR(c.blueF(), base.z, 0.02);
    // Rules out a black base colour matching a black frame.
    EXPECT_GT(luminance(ground, kWidth / 2, kHeight / 2), 40);
    day.detachFromScene(&scene);
}

TEST_F(SkyGLTest, MissingSkyPictureIsReportedOnceAndTheFrameStillDraws)
{
    // Drops textures loaded by earlier tests; a cached sky picture would hide the missing file.
    TextureManager::instance().clear();
    dmvtest::ScratchDir empty;
    platform::ResourcesManager bare(empty.path(), std::string());
    dmvtest::LogCapture log;
    {
        DayTimeSimulation day;
        EXPECT_FALSE(day.getSkyDome()->isReady());
        // Counted before any frame is drawn: constructing the simulation is what reports the
        // failure.
        EXPECT_EQ(log.count(Logger::INFO), 1);
        EXPECT_TRUE(log.contains(Logger::INFO, "Error loading texture '3D/clear_sky.webp'"));
        EXPECT_TRUE(day.skyBaseColors().empty());
        day.attachToScene(&scene);
        look({0, 0.5f, -1});
        const QImage image = frame("bare.png");
        EXPECT_FALSE(image.isNull());
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        day.detachFromScene(&scene);
    }
    // Runs after the simulation is gone and forgets the failed load, so that later tests start
    // from an empty cache.
    TextureManager::instance().clear();
}

TEST_F(SkyGLTest, DayTimeClockWrapsAndSetsTheSunLight)
{
    DayTimeSimulation day;
    EXPECT_EQ(day.dayOfYear, 91);
    // 12 * 3600 seconds, which is noon.
    EXPECT_EQ(day.timeOfDay, 43200.0f);
    // Simulated seconds per second passed to advance(), so a whole day takes 86400 / 900 = 96
    // seconds.
    EXPECT_EQ(day.speed, 900.0f);
    // States an implication: a dome that is ready must come with base colours, while one without
    // its picture may have none.
    EXPECT_FALSE(day.getSkyDome()->isReady() && day.skyBaseColors().empty());
    day.attachToScene(&scene);
    Light* sun = scene.getSunLight();
    EXPECT_EQ(sun->getSceneNode(), day.getSunNode());
    EXPECT_GT(sun->intensity, 0.5f);
    EXPECT_FLOAT_EQ(sun->getShadowIntensity(), 0.15f);
    // (0.2, 0.2, 0.2) is the ambient colour of a fresh scene, so a difference shows that attaching
    // has set it.
    EXPECT_NE(scene.getAmbientColor(), math::Vector3<float>(0.2f, 0.2f, 0.2f));

    // 86400 simulated seconds later: the same hour of the next day.
    day.speed = 86400;
    day.advance(1.0f);
    EXPECT_EQ(day.dayOfYear, 92);
    EXPECT_FLOAT_EQ(day.timeOfDay, 43200.0f);
    // Days run from 0 to 365, and the step after 365 goes back to 0.
    day.dayOfYear = 365;
    day.advance(1.0f);
    EXPECT_EQ(day.dayOfYear, 0);
    // A step back past midnight keeps the day number.
    day.speed = 1;
    day.timeOfDay = 10;
    // 10 - 20 = -10, which wraps to 86400 - 10 = 86390.
    day.advance(-20.0f);
    EXPECT_EQ(day.dayOfYear, 0);
    EXPECT_FLOAT_EQ(day.timeOfDay, 86390.0f);
    // Stopped: nothing moves.
    day.stopped = true;
    // update() honours the stopped flag. A running clock would have gone on to 86390 + 100 - 86400
    // = 90.
    day.update(100.0f);
    EXPECT_FLOAT_EQ(day.timeOfDay, 86390.0f);

    // Sun at the horizon or below: no shadow, the dimmest sun colour.
    day.stopped = false;
    day.timeOfDay = 0;
    day.recompute();
    EXPECT_FLOAT_EQ(sun->getShadowIntensity(), 0.0f);
    EXPECT_FLOAT_EQ(sun->color[0], 0.15f);
    EXPECT_FLOAT_EQ(sun->intensity, 0.0f);
    // The strength of the stars travels to their material in the first custom value.
    const float c = day.getSkyDome()->stars()->getMaterial()->getPass()->data.customValues[0];
    EXPECT_GT(c, 0.5f) << "stars show";

    // The impostor sun (plan view) leaves everything as it is.
    scene.setImpostorActive(true);
    day.timeOfDay = 43200;
    // At noon the intensity was above 0.5 earlier in this test, so the 0 left from midnight shows
    // that nothing was written.
    day.recompute();
    EXPECT_FLOAT_EQ(sun->intensity, 0.0f);
    scene.setImpostorActive(false);
    day.detachFromScene(&scene);
    EXPECT_EQ(sun->getSceneNode(), nullptr);
}

} // namespace
