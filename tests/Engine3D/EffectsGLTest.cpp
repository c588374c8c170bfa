/*
 * Renders small scenes of boxes lit by a simulated sun into an offscreen target and judges shadows
 * and post effects by the pixels they change. A test places the boxes, aims the camera, grabs a
 * frame without the effect and one with it, then compares luminance around projected world points
 * or over the whole image. The camera must be aimed before points are projected, since the
 * projection uses its current view. Render flags, shadow maps and shader programs live in shared
 * instances, so tests put back or release what they change there. The last fixture needs just a GL
 * context and checks the layout of the lens flare's elements.
 */
#include "Engine3D/GLFixture.h"
#include "Engine3D/SlabGeometry.h"
#include "Engine3D/FramebufferTarget.h"

#include <QColor>
#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Engine3D/CELShadingPostEffect.h"
#include "Engine3D/DayTimeSimulation.h"
#include "Engine3D/Frustum.h"
#include "Engine3D/GL/ShaderProgram.h"
#include "Engine3D/GL/ShaderProgramCache.h"
#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/GL/VertexFormat.h"
#include "Engine3D/LensFlarePostEffect.h"
#include "Engine3D/Light.h"
#include "Engine3D/LightEngine.h"
#include "Engine3D/LightScatteringPostEffect.h"
#include "Engine3D/Material.h"
#include "Engine3D/RenderEngine.h"
#include "Engine3D/RenderTarget.h"
#include "Engine3D/SAOPostEffect.h"
#include "Engine3D/Scene/Camera.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Engine3D/Scene/Scene.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Engine3D/Scene/Viewport.h"
#include "Platform/Logger.h"
#include "Platform/ResourcesManager.h"
#include "support/TestSupport.h"

using namespace engine3D;

namespace {

// The 4:3 shape matches the camera's default aspect ratio, and both sides divide evenly by the
// sampling step of 8 used below.
constexpr int kWidth = 640, kHeight = 480;
using EffectTarget = dmvtest::FramebufferTarget<RenderTarget, kWidth, kHeight>;

// A sunlit scene under the day-time sky: the sun at noon on the first of April, 45 degrees north.
class EffectsGLTest : public dmvtest::GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        // Comes first, so that shader and texture files can be found by everything created after
        // it.
        resources = std::make_unique<platform::ResourcesManager>(dmvtest::sourcePath("Resources"), std::string());
        // The render engine is shared between tests; TearDown writes these flags back.
        savedFlags = RenderEngine::instance()->flags();
        RenderEngine::instance()->setDebugFlags(RenderEngine::FLAG_DYNAMIC_LIGHTS);
        cameraNode->setParent(scene.getRootNode());
        camera.setSceneNode(cameraNode);
        camera.setNear(0.1f);
        camera.setFar(100.0f);
        viewport.setCamera(&camera);
        target = std::make_unique<EffectTarget>();
        target->addViewport(&viewport);
        viewport.setAutoResize(true);
        // The size is set after the viewport has been added and told to resize with the target, so
        // it takes on 640 x 480 here.
        target->setSize(kWidth, kHeight);
        day = std::make_unique<DayTimeSimulation>();
        day->attachToScene(&scene);
    }

    void TearDown() override
    {
        // Walks a copy of the list, because removing an effect changes the viewport's own list
        // during the loop.
        for (PostEffect* e : std::vector<PostEffect*>(viewport.getPostEffects()))
            viewport.removePostEffect(e);
        day->detachFromScene(&scene);
        // The queue is emptied before the entities that filled it are destroyed, so it holds no
        // renderable that is gone.
        viewport.clearQueue();
        entities.clear();
        camera.setSceneNode(nullptr);
        RenderEngine::instance()->setDebugFlags(savedFlags);
    }

    // Adds an axis-aligned box from lo to hi in a plain grey. The fixture owns the entity and its
    // material, so the returned pointer is good until TearDown clears the entities.
    RenderableEntity* box(const math::Vector3<float>& lo, const math::Vector3<float>& hi, float grey)
    {
        // Each material is held by its own pointer, so m stays valid when the vector grows and
        // moves its elements.
        materials.push_back(std::make_unique<Material>());
        Material* m = materials.back().get();
        m->setShader("auto 3D");
        m->setDiffuseColor(grey, grey, grey, 1);
        // Without a highlight, the brightness of a surface does not depend on where the camera
        // stands.
        m->getPass()->setSpecularColor(0, 0, 0);
        // The scene's ambient light reaches it, as it reaches the editor's surfaces.
        m->getPass()->setLightColor(1, 1, 1);
        m->getPass()->setFeatureFlag(PassData::SunLight, true);
        SceneNode* node = new SceneNode("box");
        node->setParent(scene.getRootNode());
        entities.push_back(std::make_unique<RenderableEntity>("box"));
        RenderableEntity* e = entities.back().get();
        e->setGeometry(dmvtest::slab(lo, hi));
        e->setMaterial(m);
        e->setSceneNode(node);
        return e;
    }

    // Moves the camera node rather than the camera, which takes its view from the node. The up
    // vector must not be parallel to the line from eye to at.
    void look(const math::Vector3<float>& eye, const math::Vector3<float>& at,
              const math::Vector3<float>& up = {0, 1, 0})
    {
        math::Transform3<float> t;
        math::Transform3<float>::lookAt(t, eye, at, up);
        cameraNode->setTransform(t);
    }

    // Two frames: renderables take their world matrices when the first queue fills.
    QImage frame(const char* name)
    {
        target->render();
        target->render();
        const QImage image = target->grab(dir.file(name));
        // If the variable is set, its value is taken as a directory in which a copy of the image
        // is kept for viewing.
        if (const char* keep = std::getenv("DMV_KEEP_EFFECTS"))
            image.save(QString::fromUtf8(keep) + "/" + name);
        return image;
    }

    // Projects a world point to the image pixel it falls on under the camera's current view. The
    // point must lie in front of the camera, where w is positive.
    QPoint pixelOf(const math::Vector3<float>& p)
    {
        const math::Matrix4<float>& vp = camera.getFrustum().getViewProjection();
        const math::Vector4<float> c = math::Matrix4<float>::transformVector4(vp, {p.x, p.y, p.z, 1});
        // Division by w gives -1 to 1, which is scaled to the image size. Image rows count from
        // the top, so y is flipped: the centre of the view becomes pixel (320, 239).
        return QPoint(static_cast<int>((c.x / c.w * 0.5f + 0.5f) * kWidth),
                      kHeight - 1 - static_cast<int>((c.y / c.w * 0.5f + 0.5f) * kHeight));
    }

    // Mean luminance of a square of pixels around a point.
    static double meanLuminance(const QImage& image, QPoint at, int half = 3)
    {
        // The default half of 3 covers 7 x 7 = 49 pixels. The weights for red, green and blue add
        // up to 1, so the result lies between 0 and 255.
        double sum = 0;
        int n = 0;
        for (int y = at.y() - half; y <= at.y() + half; ++y)
            for (int x = at.x() - half; x <= at.x() + half; ++x) {
                // Pixels beyond the edge are left out of the mean as well as the sum, so a square
                // that overlaps the border is not darkened by it.
                if (!image.valid(x, y))
                    continue;
                const QColor c = image.pixelColor(x, y);
                sum += 0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue();
                ++n;
            }
        // A square wholly outside the image gives 0, which reads the same as black.
        return n ? sum / n : 0;
    }

    // Averages the difference over all pixels and the three colour channels, on the 0 to 255
    // scale. Both images must have the same size, since b is read at the coordinates of a.
    // Brighter and darker changes add up instead of cancelling.
    static double meanAbsoluteDifference(const QImage& a, const QImage& b)
    {
        double sum = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
                sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue());
            }
        return sum / (a.width() * a.height() * 3.0);
    }

    // The light's forward direction runs from the sun to the scene, so it is reversed here.
    math::Vector3<float> towardsSun() const { return scene.getSunLight()->forwardDirection() * -1.0f; }

    std::unique_ptr<platform::ResourcesManager> resources;
    std::uint32_t savedFlags = 0;
    Scene scene;
    SceneNode* cameraNode = new SceneNode("camera");
    Camera camera;
    Viewport viewport;
    // Declared after the scene, camera and viewport, so the target is destroyed before the
    // viewport it refers to.
    std::unique_ptr<EffectTarget> target;
    std::unique_ptr<DayTimeSimulation> day;
    std::vector<std::unique_ptr<Material>> materials;
    std::vector<std::unique_ptr<RenderableEntity>> entities;
    dmvtest::ScratchDir dir;
};

// The sun of the day-time simulation over a 10 x 10 ground and a 1 m box; the box's material
// alpha decides whether it casts a shadow (more than half opaque does).
TEST_F(EffectsGLTest, SunShadowOfABoxDarkensTheGroundBesideIt)
{
    if (!RenderDriver::isDepthTextureSupported())
        GTEST_SKIP() << "no depth textures";
    RenderEngine::instance()->setDebugFlags(RenderEngine::FLAG_DYNAMIC_LIGHTS | RenderEngine::FLAG_SHADOWS);
    LightEngine& engine = LightEngine::instance();
    engine.setShadowCount(1);
    // The light engine is shared, so a map may already be there; one is added just when the list
    // is empty.
    if (engine.getShadowMaps().empty())
        engine.addShadowMap(1024, 1024);
    ShadowMap& map = engine.getShadowMaps().front();
    Light* sun = scene.getSunLight();
    // The link is set both ways: the map names its light, and the light points to its map.
    map.owner = sun;
    sun->setShadowMap(&map);
    // Encloses the ground and the cube, from 0.1 m below zero to the cube's top at 1 m.
    sun->shadowReceiverBox = {{-5, -0.1f, -5}, {5, 1, 5}};
    // Full shadow strength, so the footprint reads clearly whatever the time of day does.
    sun->setShadowIntensity(1.0f);

    // The ground takes the sun alone, so the shadow is not washed out by the ambient term.
    RenderableEntity* ground = box({-5, -0.1f, -5}, {5, 0, 5}, 0.8f);
    ground->getRenderable()->getMaterial()->getPass()->setAmbientSunRatio(0);
    ground->getRenderable()->getMaterial()->getPass()->setLightColor(0, 0, 0);
    RenderableEntity* cube = box({-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}, 0.8f);
    cube->getRenderable()->setCastsShadows(true);
    for (RenderableEntity* e : {ground, cube})
        e->addShadowLight(sun);

    // The camera looks almost straight down, so the default up vector would be nearly parallel to
    // the view; -z serves as up instead.
    look({0, 12, 0.01f}, {0, 0, 0}, {0, 0, -1});
    const math::Vector3<float> a = towardsSun();
    // Keeps the division by a.y below sound and the samples on the ground. For a unit vector with
    // a.y = 0.3, the offset is about 3.18 m long, and one and a half times that is 4.77 m, still
    // within the ground's 5 m.
    ASSERT_GT(a.y, 0.3f);
    // Where the shadow of the box's top centre falls, and the same distance towards the sun.
    const math::Vector3<float> offset(a.x / a.y, 0, a.z / a.y);
    // The cube is 1 m high, so the offset is its top's shadow shift. The alphas 0.6 and 0.5
    // bracket the limit: exactly one half must already cast nothing.
    const struct {
        float alpha;
        bool casts;
        const char* name;
    } cases[] = {{1.0f, true, "shadow.png"}, {0.6f, true, "shadow_alpha06.png"}, {0.5f, false, "shadow_alpha05.png"}};
    for (const auto& c : cases) {
        // Changes the alpha on its own, leaving the grey of the cube as it is.
        cube->getRenderable()->getMaterial()->getPass()->data.diffuseColor[3] = c.alpha;
        const QImage image = frame(c.name);
        const QPoint shadowed = pixelOf(math::Vector3<float>(0, 0, 0) - offset);
        // The lit sample lies one and a half offsets out on the sun's side of the cube.
        const QPoint lit = pixelOf(math::Vector3<float>(0, 0, 0) + offset * 1.5f);
        const double dark = meanLuminance(image, shadowed), bright = meanLuminance(image, lit);
        if (c.casts)
            EXPECT_LT(dark, bright * 0.8) << "alpha " << c.alpha << ": shadow " << dark << " lit " << bright;
        else
            EXPECT_NEAR(dark, bright, 3.0) << "alpha " << c.alpha << " casts no shadow";
    }
    // Switches shadows off again in the shared engine, so that later tests start without them.
    engine.setShadowCount(0);
}

TEST_F(EffectsGLTest, AmbientObscuranceDarkensAnInnerCorner)
{
    if (!RenderDriver::isDepthTextureSupported())
        GTEST_SKIP() << "no depth textures";
    // A floor and two walls meet at (-3, 0, -3), forming the corner that the camera looks into.
    box({-3, -0.1f, -3}, {3, 0, 3}, 0.9f);
    box({-3, 0, -3.2f}, {3, 2.5f, -3}, 0.9f);
    box({-3.2f, 0, -3}, {-3, 2.5f, 3}, 0.9f);
    look({1.5f, 1.6f, 1.5f}, {-3, 0.3f, -3});
    const QImage off = frame("corner_off.png");
    SAOPostEffect sao;
    sao.setCamera(&camera);
    viewport.addPostEffect(&sao);
    const QImage on = frame("corner_sao.png");
    EXPECT_TRUE(sao.isActive());
    // Five centimetres out from both walls and the floor, so the sample sits close to where the
    // three surfaces meet.
    const QPoint corner = pixelOf({-2.95f, 0.05f, -2.95f});
    const QPoint open = pixelOf({0, 0, 0});
    EXPECT_LT(meanLuminance(on, corner), meanLuminance(off, corner) - 15) << "corner";
    // The obscurance must stay local: the middle of the floor, 3 m from either wall, may change by
    // no more than 8 levels.
    EXPECT_NEAR(meanLuminance(on, open), meanLuminance(off, open), 8) << "open floor";
}

TEST_F(EffectsGLTest, LensFlareAndSunRaysShowOnlyFacingTheSun)
{
    if (!RenderDriver::isDepthTextureSupported())
        GTEST_SKIP() << "no depth textures";
    box({-5, -0.1f, -5}, {5, 0, 5}, 0.6f);
    // At 30 m the pillar rises far above the eye, which gives the sun rays something to be cut by.
    RenderableEntity* pillar = box({-0.3f, 0, -0.3f}, {0.3f, 30, 0.3f}, 0.6f);
    const math::Vector3<float> a = towardsSun();
    // The line of sight to the sun passes beside the pillar.
    const math::Vector3<float> across = math::Vector3<float>(-a.z, 0, a.x) * (1.0f / std::hypot(a.x, a.z));
    // The eye is 1 m up, set back from the pillar away from the sun and 1.2 m to the side. The
    // pillar's corners reach about 0.42 m from its axis, so the line to the sun clears it by some
    // 0.78 m.
    const math::Vector3<float> eye = math::Vector3<float>(0, 1, 0) - math::Vector3<float>(a.x, 0, a.z) * 4.0f + across * 1.2f;
    // Looking along the direction to the sun puts it in the middle of the image.
    look(eye, eye + a);
    const QImage plain = frame("sun_off.png");

    LensFlarePostEffect flare;
    flare.setCamera(&camera);
    flare.light = scene.getSunLight();
    viewport.addPostEffect(&flare);
    const QImage flared = frame("sun_flare.png");
    EXPECT_TRUE(flare.isActive());
    EXPECT_GT(meanAbsoluteDifference(flared, plain), 0.5);
    // Taken off again so that the next frame shows the rays alone against the same plain image.
    viewport.removePostEffect(&flare);

    LightScatteringPostEffect rays;
    rays.setCamera(&camera);
    rays.light = scene.getSunLight();
    // The effect counts as disabled while it has no occluder, whatever else is set on it.
    EXPECT_FALSE(rays.isEnabled()) << "no occluders";
    rays.addOccluder(pillar->getRenderable());
    viewport.addPostEffect(&rays);
    const QImage rayed = frame("sun_rays.png");
    EXPECT_TRUE(rays.isActive());
    double brighter = 0;
    // Takes one pixel in every 8 x 8 block, which makes 80 x 60 = 4800 samples. The differences
    // keep their sign, so the mean shows added light and not just change.
    for (int y = 0; y < kHeight; y += 8)
        for (int x = 0; x < kWidth; x += 8)
            brighter += meanLuminance(rayed, {x, y}, 0) - meanLuminance(plain, {x, y}, 0);
    EXPECT_GT(brighter / ((kWidth / 8) * (kHeight / 8)), 1.0) << "rays add light";
    viewport.removePostEffect(&rays);

    // Turned away from the sun, both leave the image as it was.
    look(eye, eye - a);
    // The view has changed, so a new image without effects is needed for comparison.
    const QImage away = frame("away_off.png");
    viewport.addPostEffect(&flare);
    viewport.addPostEffect(&rays);
    const QImage awayBoth = frame("away_effects.png");
    EXPECT_LT(meanAbsoluteDifference(awayBoth, away), 0.05);

    // With the sun square to the side its projected place runs off to huge values: the flare
    // draws nothing there.
    viewport.removePostEffect(&rays);
    viewport.removePostEffect(&flare);
    // The vector across is horizontal and perpendicular to a, so the sun lies in the plane through
    // the eye where w is close to zero, and dividing by it gives the huge values.
    look(eye, eye + across);
    const QImage side = frame("side_off.png");
    viewport.addPostEffect(&flare);
    const QImage sideFlare = frame("side_flare.png");
    viewport.removePostEffect(&flare);
    EXPECT_LT(meanAbsoluteDifference(sideFlare, side), 0.05);
}

TEST_F(EffectsGLTest, CelShadingOutlinesObjectsFromTheObjectColourPrePass)
{
    if (!RenderDriver::isDepthTextureSupported())
        GTEST_SKIP() << "no depth textures";
    box({-5, -0.1f, -5}, {5, 0, 5}, 0.9f);
    box({-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}, 0.9f);
    look({3, 2.5f, 3}, {0, 0.5f, 0});
    const QImage plain = frame("cel_off.png");
    // The target asks for the extra object-colour pass just when an active effect needs it, so
    // this must be false before the effect is added.
    EXPECT_FALSE(target->wantsObjectColor());
    CELShadingPostEffect cel;
    viewport.addPostEffect(&cel);
    const QImage drawn = frame("cel_on.png");
    EXPECT_TRUE(target->wantsObjectColor());
    // The box's top front corner sits on the border between box and ground.
    const QPoint border = pixelOf({0.5f, 0, 0.5f});
    // The point has y = 0, so it is the foot of the box's nearest upright edge. A square of 3 x 3
    // pixels is used because a larger one would dilute a thin outline.
    EXPECT_LT(meanLuminance(drawn, border, 1), meanLuminance(plain, border, 1) - 40);
}

// Switched off outside 3D, the window resized, then switched on: obscurance and outlines are
// computed for the viewport's new size, as their programs' uniforms show.
TEST_F(EffectsGLTest, EffectsSwitchedOnAfterAResizeDrawAtTheNewSize)
{
    if (!RenderDriver::isDepthTextureSupported())
        GTEST_SKIP() << "no depth textures";
    box({-3, -0.1f, -3}, {3, 0, 3}, 0.9f);
    box({-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}, 0.9f);
    look({3, 2.5f, 3}, {0, 0.5f, 0});
    SAOPostEffect sao;
    sao.setCamera(&camera);
    CELShadingPostEffect cel;
    viewport.addPostEffect(&sao);
    viewport.addPostEffect(&cel);
    // Draws once at the full size, so that both effects have values for 640 x 480 that would show
    // up later if they were kept.
    frame("resize_before.png");
    sao.enabled = cel.enabled = false;
    // The size changes while both effects are off, and a frame is drawn in that state before they
    // are switched on again.
    target->setSize(kWidth / 2, kHeight / 2);
    target->render();
    sao.enabled = cel.enabled = true;
    target->render();
    ASSERT_TRUE(sao.isActive() && cel.isActive());

    ShaderProgramCache& cache = ShaderProgramCache::instance();
    // The cache is asked for the same pair of files as the effect uses, so that the uniforms read
    // below are those the effect has set.
    ShaderProgram* ao = cache.loadProgramFiles("Shader/SAO/SAO.vsh", "Shader/SAO/SAO_AO.pix");
    ShaderProgram* outline = cache.loadProgramFiles("Shader/CELShadingPostEffectByObjectColor.vsh",
                                                    "Shader/CELShadingPostEffectByObjectColor.fsh");
    ASSERT_TRUE(ao && outline);
    // Works on a copy, so that preparing the expected projection leaves the camera's own frustum
    // alone.
    Frustum frustum(camera.getFrustum());
    frustum.setViewMatrix(camera.getViewMatrix());
    frustum.updateProjection();
    const std::array<float, 4> wanted = SAOPostEffect::projectionInfo(frustum.getProjectionMatrix(), kWidth / 2, kHeight / 2);
    GLfloat proj[4] = {0, 0, 0, 0}, scale = 0, size[2] = {0, 0};
    // Reads the values stored in the program object, which does not have to be the one in use.
    glGetUniformfv(ao->programId().raw(), ao->uniformLocation("projInfo"), proj);
    glGetUniformfv(ao->programId().raw(), ao->uniformLocation("projScale"), &scale);
    glGetUniformfv(outline->programId().raw(), outline->uniformLocation("u_custom1"), size);
    for (int i = 0; i < 2; ++i)
        EXPECT_FLOAT_EQ(proj[i], wanted[static_cast<size_t>(i)]) << "projInfo " << i;
    EXPECT_FLOAT_EQ(scale, SAOPostEffect::projectionScale(frustum.getProjectionMatrix(), kHeight / 2));
    // The outline program must have been given 320 x 240, the halved size.
    EXPECT_EQ(size[0], kWidth / 2);
    EXPECT_EQ(size[1], kHeight / 2);
    // Each program loaded above is released once, which balances this test's requests to the
    // shared cache.
    cache.releaseProgram(ao);
    cache.releaseProgram(outline);
    target->setSize(kWidth, kHeight);
}

TEST_F(EffectsGLTest, MissingShadersKeepEffectsOffAndEmptySizesAreIgnored)
{
    {
        SAOPostEffect sao;
        LightScatteringPostEffect rays;
        LensFlarePostEffect flare;
        CELShadingPostEffect cel;
        for (PostEffect* e : std::initializer_list<PostEffect*>{&sao, &rays, &flare, &cel}) {
            // A size with a zero in either direction must be dropped as a whole, so 800 x 600
            // stays in force after the next two calls.
            e->updateResolution(800, 600);
            e->updateResolution(0, 600);
            e->updateResolution(800, 0);
        }
        EXPECT_EQ(sao.getWidth(), 800);
        EXPECT_EQ(sao.getHeight(), 600);
        EXPECT_EQ(rays.getWidth(), 800);
        EXPECT_EQ(flare.getHeight(), 600);
        EXPECT_EQ(cel.getWidth(), 800);
        // A switched-off effect follows the size too, to draw at it once switched on.
        sao.enabled = false;
        sao.updateResolution(300, 200);
        EXPECT_EQ(sao.getWidth(), 300);
        cel.enabled = false;
        cel.updateResolution(300, 200);
        EXPECT_EQ(cel.getHeight(), 200);
    }

    // Built while the fixture's resources are still the current ones, before the bare manager
    // below is created.
    Renderable* occluder = box({0, 0, 0}, {1, 1, 1}, 0.5f)->getRenderable();
    dmvtest::ScratchDir empty;
    // Created later than the fixture's manager, it takes over the search for files, and its
    // directory is empty, so no shader is found.
    platform::ResourcesManager bare(empty.path(), std::string());
    // Has to be listening before the effects are added, or their error messages would be missed.
    dmvtest::LogCapture log;
    SAOPostEffect sao;
    sao.setCamera(&camera);
    LightScatteringPostEffect rays;
    rays.setCamera(&camera);
    rays.light = scene.getSunLight();
    rays.addOccluder(occluder);
    LensFlarePostEffect flare;
    flare.setCamera(&camera);
    flare.light = scene.getSunLight();
    CELShadingPostEffect cel;
    for (PostEffect* e : std::initializer_list<PostEffect*>{&sao, &rays, &flare, &cel}) {
        EXPECT_FALSE(e->isActive());
        viewport.addPostEffect(e);
    }
    const std::vector<dmvtest::LogEntry> entries = log.entries();
    // Exactly four messages for four effects: each one reports its missing shader once and does
    // not repeat it.
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                            [](const dmvtest::LogEntry& e) {
                                return e.level == Logger::ERROR && e.text.find("Missing effect shader") != std::string::npos;
                            }),
              4);
    EXPECT_TRUE(log.contains(Logger::ERROR, "Shader/SAO/SAO.vsh"));
    look({0, 1, 5}, {0, 0.5f, 0});
    // Drawing with four inactive effects attached must still give an image and leave no GL error
    // behind.
    const QImage image = frame("bare.png");
    EXPECT_FALSE(image.isNull());
    EXPECT_FALSE(target->wantsObjectColor()) << "the cel effect is not active";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace

namespace {

class LensFlareGLTest : public dmvtest::GLFixture {};

TEST_F(LensFlareGLTest, ElementsLineUpFromTheSunThroughTheCentre)
{
    platform::ResourcesManager resources(dmvtest::sourcePath("Resources"), std::string());
    LensFlarePostEffect flare;
    const std::vector<LensFlareElement>& e = flare.elements();
    ASSERT_EQ(e.size(), 15u);
    EXPECT_EQ(e[0].position, 0.0f);
    EXPECT_EQ(e[0].size, 1.0f);
    for (int j = 0; j < 15; ++j) {
        // Positions grow with the square of the index, (j / 14)²: element 7 stands at 49 / 196 =
        // 0.25 and element 14 at 1, so the elements crowd together near the sun.
        EXPECT_NEAR(e[static_cast<size_t>(j)].position, j * j / 196.0f, 1e-6f) << "element " << j;
        EXPECT_NE(e[static_cast<size_t>(j)].texture, nullptr) << "element " << j;
        EXPECT_GE(e[static_cast<size_t>(j)].size, 0.0f);
        // The first element, at the sun itself, may have full size; the others are at most half as
        // large.
        EXPECT_LE(e[static_cast<size_t>(j)].size, j == 0 ? 1.0f : 0.5f);
    }
    EXPECT_NEAR(e[7].position, 0.25f, 1e-6f);
    EXPECT_EQ(e[14].position, 1.0f);
    EXPECT_EQ(e[14].size, 0.0f) << "the far end vanishes";
}

} // namespace
