/*
 * Renders small scenes into a framebuffer target and compares pixels of the grabbed image with
 * colours worked out by hand. The fixture builds one scene with a camera at z = 5, one viewport
 * and one target; helpers add lit squares and lamps, and turn world points into pixels. Tests then
 * attach post effects, shadow maps, scissors, blending, an overlay, display densities or samples.
 * Probe effects record or show the textures a frame hands them. The render engine, light engine
 * and shader cache are shared between tests, so changed flags, shadow counts and loaded programs
 * are given back.
 */
#include "Engine3D/GLFixture.h"
#include "Engine3D/FramebufferTarget.h"

#include <QImage>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/Light.h"
#include "Engine3D/LightEngine.h"
#include "Engine3D/Material.h"
#include "Engine3D/PostEffect.h"
#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/RenderEngine.h"
#include "Engine3D/RenderTarget.h"
#include "Engine3D/GL/ShaderProgram.h"
#include "Engine3D/GL/ShaderProgramCache.h"
#include "Engine3D/GL/VertexFormat.h"
#include "Engine3D/Scene/Camera.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Engine3D/Scene/Scene.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Engine3D/Scene/Viewport.h"
#include "Platform/ResourcesManager.h"
#include "support/TestSupport.h"

using namespace engine3D;

namespace {

// pixelOf scales by these constants and not by the target's present size, so its results hold just
// for a viewport that fills 640 x 480.
constexpr int kWidth = 640, kHeight = 480;
const float kClear[4] = {0.25f, 0.5f, 0.75f, 1.0f};

using TestTarget = dmvtest::FramebufferTarget<RenderTarget>;

// A square facing +z with normals and texture coordinates.
GeometryBuffer* square(float half)
{
    // Passed to the buffer as raw memory, so members and their order must match the vertex format:
    // position, normal in signed bytes (127 for full length), then texture coordinates.
    struct Vertex {
        float x, y, z;
        signed char n[4];
        float u, v;
    };
    const Vertex v[4] = {{-half, -half, 0, {0, 0, 127, 0}, 0, 0},
                         {half, -half, 0, {0, 0, 127, 0}, 1, 0},
                         {half, half, 0, {0, 0, 127, 0}, 1, 1},
                         {-half, half, 0, {0, 0, 127, 0}, 0, 1}};
    // Two triangles sharing the diagonal 0-2, both counterclockwise when seen from +z, where the
    // camera stands.
    const std::uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    // The caller takes ownership; quad() wraps the pointer in a unique_ptr at once.
    auto* g = new GeometryBuffer(VertexFormat::get(VAM_POSITION3D | VAM_NORMAL | VAM_TEXCOORD0), GL_TRIANGLES,
                                 GL_STATIC_DRAW);
    g->setData(4, v, 6, indices);
    return g;
}

// Members are destroyed in reverse order, so the target goes before the viewport it points to, and
// the viewport before the camera and the scene.
class RenderTargetGLTest : public dmvtest::GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        resources = std::make_unique<platform::ResourcesManager>(dmvtest::sourcePath("Resources"), std::string());
        // The engine is a singleton: its flags are kept here and put back in TearDown, since some
        // tests switch shadows on.
        savedFlags = RenderEngine::instance()->flags();
        RenderEngine::instance()->setDebugFlags(RenderEngine::FLAG_DYNAMIC_LIGHTS);
        target = std::make_unique<TestTarget>();
        cameraNode->setParent(scene.getRootNode());
        cameraNode->setPosition({0, 0, 5});
        camera.setSceneNode(cameraNode);
        viewport.setCamera(&camera);
        viewport.setClearColor(kClear);
        target->addViewport(&viewport);
        // Set before the target gets its size, so that the viewport can follow it to 640 x 480.
        viewport.setAutoResize(true);
        target->setSize(kWidth, kHeight);
        scene.setAmbientColor({0.5f, 0.5f, 0.5f});
    }

    void TearDown() override
    {
        // Entities hold plain pointers to materials and lights, so they go first.
        entities.clear();
        lights.clear();
        materials.clear();
        camera.setSceneNode(nullptr);
        RenderEngine::instance()->setDebugFlags(savedFlags);
    }

    // An "auto 3D" material of the colour, with a small ambient term and no highlights.
    Material* material(float r, float g, float b)
    {
        // The vector holds pointers, so a returned material stays where it is when later calls
        // make the vector grow.
        materials.push_back(std::make_unique<Material>());
        Material* m = materials.back().get();
        m->setShader("auto 3D");
        m->setDiffuseColor(r, g, b, 1);
        m->getPass()->setSpecularColor(0, 0, 0);
        m->getPass()->setLightColor(0.2f, 0.2f, 0.2f);
        return m;
    }

    // Places a square of side 2 x half facing the camera. The fixture keeps the entity, while the
    // node is handed to the scene's tree. The material is not owned and must live as long as the
    // entity. A forcedGroup of -1 leaves the choice of render group to the entity.
    RenderableEntity* quad(const math::Vector3<float>& at, float half, Material* m, int forcedGroup = -1)
    {
        SceneNode* node = new SceneNode("quad");
        node->setParent(scene.getRootNode());
        node->setPosition(at);
        entities.push_back(std::make_unique<RenderableEntity>("quad"));
        RenderableEntity* e = entities.back().get();
        e->setGeometry(std::unique_ptr<GeometryBuffer>(square(half)));
        e->setMaterial(m);
        if (forcedGroup != -1)
            e->setRenderGroup(forcedGroup);
        e->setSceneNode(node);
        return e;
    }

    // A white point light two units in front of the point, with linear fall-off.
    Light* pointLight(const math::Vector3<float>& at)
    {
        // The light reaches no entity by itself: a test has to pass it to addPointLight or
        // addShadowLight.
        lights.push_back(std::make_unique<Light>());
        Light* l = lights.back().get();
        l->setType(LIGHT_TYPE_POINT);
        l->attenuation[0] = 1.0f;
        l->attenuation[1] = 0.5f;
        l->attenuation[2] = 0.0f;
        SceneNode* node = new SceneNode("lamp");
        node->setParent(scene.getRootNode());
        node->setPosition({at.x, at.y, at.z + 2});
        l->setSceneNode(node);
        return l;
    }

    // Where a world point lands in the image (rows from the top).
    QPoint pixelOf(const math::Vector3<float>& p)
    {
        const math::Matrix4<float>& vp = camera.getFrustum().getViewProjection();
        // Dividing by w gives -1..1 on both axes, which is then scaled to pixels. OpenGL counts
        // rows from the bottom and QImage from the top, hence the flip: the world origin gives x =
        // 320 and y = 240, so pixel (320, 239). The point must lie in front of the camera, as w is
        // 0 in the camera's own plane.
        const math::Vector4<float> c = math::Matrix4<float>::transformVector4(vp, {p.x, p.y, p.z, 1});
        const float x = (c.x / c.w * 0.5f + 0.5f) * kWidth;
        const float y = (c.y / c.w * 0.5f + 0.5f) * kHeight;
        return QPoint(static_cast<int>(x), kHeight - 1 - static_cast<int>(y));
    }

    // Each channel may be off by 10, which absorbs rounding and small driver differences; alpha is
    // not compared. The what text tells the checks of one test apart.
    static void expectColor(const QImage& image, QPoint at, int r, int g, int b, const char* what)
    {
        const QColor c = image.pixelColor(at);
        EXPECT_NEAR(c.red(), r, 10) << what << " at " << at.x() << "," << at.y();
        EXPECT_NEAR(c.green(), g, 10) << what << " at " << at.x() << "," << at.y();
        EXPECT_NEAR(c.blue(), b, 10) << what << " at " << at.x() << "," << at.y();
    }

    std::unique_ptr<platform::ResourcesManager> resources;
    std::uint32_t savedFlags = 0;
    Scene scene;
    SceneNode* cameraNode = new SceneNode("camera");
    Camera camera;
    Viewport viewport;
    std::unique_ptr<TestTarget> target;
    std::vector<std::unique_ptr<Material>> materials;
    std::vector<std::unique_ptr<Light>> lights;
    std::vector<std::unique_ptr<RenderableEntity>> entities;
    dmvtest::ScratchDir dir;
};

// Records what the frame hands to each pass and draws the input tinted by the pass's colour.
class RecordingEffect : public SimplePostEffect {
public:
    // The arguments of one render call, kept so that a test can compare them after the frame is
    // done.
    struct Call {
        TextureHandle input, depth, normals, objectColor, auxiliary;
        int pass;
    };
    RecordingEffect()
    {
        // Three passes of the same shader that differ in their tint: white keeps the input, black
        // wipes it and half grey halves it. The black of pass 1 would show in the final image if
        // it went to the wrong texture.
        for (int i = 0; i < 3; ++i)
            addProgram(ShaderProgramCache::instance().loadProgramFiles("Shader/MultiplyByColor.vsh",
                                                                       "Shader/MultiplyByColor.fsh"),
                       true);
        setVec4Uniform(0, "color", 1, 1, 1, 1);
        setVec4Uniform(1, "color", 0, 0, 0, 1);
        setVec4Uniform(2, "color", 0.5f, 0.5f, 0.5f, 1);
    }
    void render(TextureHandle input, TextureHandle depth, TextureHandle normals, TextureHandle objectColor,
                TextureHandle auxiliary, int pass) override
    {
        calls.push_back({input, depth, normals, objectColor, auxiliary, pass});
        SimplePostEffect::render(input, depth, normals, objectColor, auxiliary, pass);
    }
    // Sends the output of pass 1 to the auxiliary pair and leaves the colour pair as it was, so
    // pass 2 reads the same colour texture as pass 1.
    bool writesAuxiliaryBuffer(int pass) override { return pass == 1; }
    std::vector<Call> calls;
};

} // namespace

TEST_F(RenderTargetGLTest, FrameOfThreeLitQuads)
{
    const math::Vector3<float> centres[3] = {{-2, 0, 0}, {0, 0, 0}, {2, 0, 0}};
    const float colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        RenderableEntity* e = quad(centres[i], 0.6f, material(colours[i][0], colours[i][1], colours[i][2]));
        // Each square gets its own lamp alone, so the neighbours' lamps add nothing to the
        // expected level.
        e->addPointLight(pointLight(centres[i]));
    }
    target->render();
    const std::string path = dir.file("frame.png");
    const QImage image = target->grab(path);
    ASSERT_FALSE(image.isNull());
    // Naming a path in this variable keeps a copy of the frame to look at; the checks are the same
    // either way.
    if (const char* keep = std::getenv("DMV_KEEP_FRAME"))
        image.save(QString::fromUtf8(keep));
    EXPECT_EQ(image.width(), kWidth);

    // The ambient share under a lamp (0.3) of 0.2 x 0.5, plus the light at distance 2
    // (attenuation 1 / (1 + 0.5 x 2)) head-on.
    const float lit = 0.3f * 0.2f * 0.5f + 0.5f * 1.0f;
    // 0.03 + 0.5 = 0.53, which gives 135 of 255 in the channel of the square's own colour and 0 in
    // the other two.
    const int level = static_cast<int>(lit * 255.0f + 0.5f);
    const char* names[3] = {"red quad", "green quad", "blue quad"};
    for (int i = 0; i < 3; ++i)
        expectColor(image, pixelOf(centres[i]), colours[i][0] * level, colours[i][1] * level, colours[i][2] * level,
                    names[i]);
    // kClear in bytes: 0.25, 0.5 and 0.75 of 255, rounded.
    const int clear[3] = {64, 128, 191};
    // The squares reach 0.6 to each side of x = -2, 0 and 2, so x = -1 and x = 1 fall in the gaps
    // between them.
    for (QPoint p : {QPoint(5, 5), QPoint(630, 470), QPoint(320, 60), pixelOf({-1, 0, 0}), pixelOf({1, 0, 0})})
        expectColor(image, p, clear[0], clear[1], clear[2], "background");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderTargetGLTest, PostPostProcessGroupsNeedAnActiveEffect)
{
    // A colour below the shoulder that keeps lit colours short of white.
    Material* yellow = material(0.7f, 0.7f, 0);
    yellow->getPass()->setLightColor(1, 1, 1);
    // Without scene ambient and with a light colour of 1 the square shows its plain diffuse
    // colour: 0.7 x 255 is about 179.
    yellow->getPass()->setFeatureFlag(PassData::SceneAmbient, false);
    quad({0, 0, 0}, 1.0f, yellow, RENDER_GROUP_POST_POST_PROCESS_OPAQUE_OBJECTS);
    const QPoint centre = pixelOf({0, 0, 0});

    // With no effect attached this group is not drawn at all, so the centre shows the clear
    // colour.
    target->render();
    expectColor(target->grab(dir.file("plain.png")), centre, 64, 128, 191, "no effect");

    BlurPostEffect blur;
    // An effect that is attached but disabled counts as none.
    blur.enabled = false;
    viewport.addPostEffect(&blur);
    target->render();
    expectColor(target->grab(dir.file("disabled.png")), centre, 64, 128, 191, "disabled blur");

    blur.enabled = true;
    target->render();
    expectColor(target->grab(dir.file("blur.png")), centre, 179, 179, 0, "blur on");
    expectColor(target->grab(dir.file("blur.png")), QPoint(5, 5), 64, 128, 191, "blur on, background");
    // The effect is a local and the viewport outlives it, so it must be detached before the test
    // ends.
    viewport.removePostEffect(&blur);
    EXPECT_EQ(blur.viewport, nullptr);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderTargetGLTest, EffectPassesReceiveThePingPongTexturesInOrder)
{
    // The scene has no entities, so the input of pass 0 is the plain clear colour.
    RecordingEffect effect;
    viewport.addPostEffect(&effect);
    target->render();
    ASSERT_EQ(effect.calls.size(), 3u);
    const RenderTarget& t = *target;
    // Pass 0 reads colour 0 and writes colour 1. Pass 1 reads colour 1 but writes auxiliary 1, so
    // just the auxiliary pair swaps. Pass 2 reads colour 1 again, with auxiliary 1 beside it, and
    // writes colour 0.
    const TextureHandle expectedInput[3] = {t.colorTexture(0), t.colorTexture(1), t.colorTexture(1)};
    const TextureHandle expectedAux[3] = {t.auxTexture(0), t.auxTexture(0), t.auxTexture(1)};
    for (int i = 0; i < 3; ++i) {
        const RecordingEffect::Call& c = effect.calls[static_cast<size_t>(i)];
        EXPECT_EQ(c.pass, i);
        EXPECT_EQ(c.input, expectedInput[i]) << "pass " << i;
        EXPECT_EQ(c.auxiliary, expectedAux[i]) << "pass " << i;
        EXPECT_EQ(c.depth, t.getDepthTexture());
        EXPECT_EQ(c.normals, t.getNormalsTexture());
        EXPECT_EQ(c.objectColor, t.getObjectColorTexture());
    }
    // Were the two the same texture, the order checked above would prove nothing.
    EXPECT_NE(t.colorTexture(0), t.colorTexture(1));
    // The composition shows what pass 2 wrote into colorTextures[0]: the clear colour halved.
    expectColor(target->grab(dir.file("chain.png")), QPoint(320, 240), 32, 64, 96, "composed");
    viewport.removePostEffect(&effect);
}

TEST_F(RenderTargetGLTest, TwoViewportsOfOneSceneRenderItsShadowMapsOnce)
{
    if (!RenderDriver::isDepthTextureSupported())
        GTEST_SKIP() << "no depth textures";
    RenderEngine::instance()->setDebugFlags(RenderEngine::FLAG_DYNAMIC_LIGHTS | RenderEngine::FLAG_SHADOWS);
    // Hides the fixture's vector of the same name inside this test; pointLight() still stores its
    // lamps in that vector.
    LightEngine& lights = LightEngine::instance();
    lights.setShadowCount(1);
    // The light engine outlives each test, so a map may be there already; one is added just when
    // there is none.
    if (lights.getShadowMaps().empty())
        lights.addShadowMap(256, 256);
    ASSERT_FALSE(lights.getShadowMaps().empty());

    // A sun with a shadow map over a lit quad, so that the shadow path draws for real.
    Light* sun = pointLight({0, 0, 0});
    // pointLight() serves to get a light with a scene node; the type is then changed to make it a
    // sun.
    sun->setType(LIGHT_TYPE_DIRECTIONAL);
    sun->shadowReceiverBox = {{-1, -1, -1}, {1, 1, 1}};
    ShadowMap& map = lights.getShadowMaps().front();
    // Map and light point at each other, and both links are set by hand before the light is made
    // active.
    map.owner = sun;
    sun->setShadowMap(&map);
    sun->setActive(true);
    RenderableEntity* e = quad({0, 0, 0}, 0.6f, material(1, 1, 1));
    e->setCastsShadows(true);
    e->addShadowLight(sun);
    e->addPointLight(pointLight({0, 0, 0}));

    Viewport second;
    second.setCamera(&camera);
    second.setSize(kWidth / 2, kHeight);
    target->addViewport(&second);
    // The counter runs on across tests, so only the difference from here says anything.
    const std::uint64_t before = lights.shadowPassCount();
    target->render();
    // Both viewports show the same scene, and its shadow map is drawn once for the two.
    EXPECT_EQ(lights.shadowPassCount() - before, 1u);
    EXPECT_EQ(e->getMaterial()->getPass()->data.shadowMapCount, 1);

    // A viewport of another scene adds its own pass.
    Scene other;
    SceneNode* otherNode = new SceneNode("other camera");
    otherNode->setParent(other.getRootNode());
    Camera otherCamera;
    otherCamera.setSceneNode(otherNode);
    Viewport third;
    third.setCamera(&otherCamera);
    third.setSize(10, 10);
    target->addViewport(&third);
    target->render();
    // The first frame made 1 pass. This one makes 2 more, one for each scene, though three
    // viewports are drawn.
    EXPECT_EQ(lights.shadowPassCount() - before, 3u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    target->removeViewport(&third);
    otherCamera.setSceneNode(nullptr);
    // Switching the light off must undo both links. They are checked before the shadow count goes
    // back to 0, while the reference to the map is still in use.
    sun->setActive(false);
    EXPECT_EQ(map.owner, nullptr);
    EXPECT_EQ(sun->getShadowMap(), nullptr);
    lights.setShadowCount(0);
}

namespace {

// Unlit: the colour as given, whatever lights there are.
Material* flat(std::vector<std::unique_ptr<Material>>& store, float r, float g, float b)
{
    // Takes the vector as an argument because it stands outside the fixture. Unlike the fixture's
    // material(), it has a light colour of 1 and no scene ambient, so 0.7 comes out as about 179
    // without a lamp.
    store.push_back(std::make_unique<Material>());
    Material* m = store.back().get();
    m->setShader("auto 3D");
    m->setDiffuseColor(r, g, b, 1);
    m->getPass()->setSpecularColor(0, 0, 0);
    m->getPass()->setLightColor(1, 1, 1);
    m->getPass()->setFeatureFlag(PassData::SceneAmbient, false);
    return m;
}

} // namespace

TEST_F(RenderTargetGLTest, ConsecutiveItemsKeepTheirOwnScissorAndBlend)
{
    const float black[4] = {0, 0, 0, 1};
    viewport.setClearColor(black);
    Material* left = flat(materials, 0.7f, 0, 0);
    Material* right = flat(materials, 0, 0.7f, 0);
    // Both squares fill the whole view and differ just in scissor rectangle and colour. If one
    // item's rectangle stayed in force for the other, one half would be black or have the wrong
    // colour.
    left->getPass()->setFeatureFlag(PassData::Scissor, true);
    left->getPass()->setScissorRect(0, 0, kWidth / 2, kHeight);
    right->getPass()->setFeatureFlag(PassData::Scissor, true);
    right->getPass()->setScissorRect(kWidth / 2, 0, kWidth / 2, kHeight);
    quad({0, 0, 0}, 10, left);
    quad({0, 0, 0}, 10, right);
    target->render();
    QImage image = target->grab(dir.file("scissor.png"));
    expectColor(image, QPoint(100, 240), 179, 0, 0, "left rectangle");
    expectColor(image, QPoint(540, 240), 0, 179, 0, "right rectangle");

    // Additive red, then a function that keeps what is there: only the red may show.
    entities.clear();
    Material* add = flat(materials, 0.5f, 0, 0);
    add->getPass()->setBlendFunction(EBlendFactor::One, EBlendFactor::One);
    Material* keep = flat(materials, 0, 1, 0);
    // Zero x source + One x target leaves the picture as it is. Red adds 0.5 to black, giving 128,
    // and green must add nothing; drawn with the function of the first square, it would bring
    // green to 255.
    keep->getPass()->setBlendFunction(EBlendFactor::Zero, EBlendFactor::One);
    quad({0, 0, 0}, 10, add);
    quad({0, 0, 0}, 10, keep);
    target->render();
    image = target->grab(dir.file("blend.png"));
    expectColor(image, QPoint(320, 240), 128, 0, 0, "blended");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

namespace {

// Shows one pre-pass texture as the effect's output.
class PrePassProbe : public SimplePostEffect {
public:
    // One program means one pass, and the white tint passes the texture on unchanged. The flag
    // picks which texture is shown.
    explicit PrePassProbe(bool normals) : SimplePostEffect("MultiplyByColor.vsh", "MultiplyByColor.fsh"), normals(normals)
    {
        setVec4Uniform(0, "color", 1, 1, 1, 1);
    }
    // The probe asks for exactly one of the two pre-passes, so a test can see that the target
    // prepares that one and not the other.
    bool needsNormalPrePass() override { return normals; }
    bool needsObjectColorPrePass() override { return !normals; }
    void render(TextureHandle input, TextureHandle depth, TextureHandle normalsTexture,
                TextureHandle objectColor, TextureHandle auxiliary, int pass) override
    {
        (void)input;
        // Swaps the chosen pre-pass texture in as the input and hands on the rest as received.
        SimplePostEffect::render(normals ? normalsTexture : objectColor, depth, normalsTexture, objectColor, auxiliary,
                                 pass);
    }
    bool normals;
};

GLfloat uniformOf(ShaderProgram* program, const char* name)
{
    // glGetUniformfv writes nothing when it fails, so a wrong name or program shows up as -1 in
    // the comparison. The program need not be in use.
    GLfloat value = -1;
    glGetUniformfv(program->programId().raw(), program->uniformLocation(name), &value);
    return value;
}

} // namespace

TEST_F(RenderTargetGLTest, PrePassesDrawNormalsAndOpaqueEnoughObjects)
{
    Material* faint = material(1, 1, 1);
    // The two alphas lie on either side of the limit: 0.75 itself is still left out, 0.76 is
    // drawn. The squares span x from -2.5 to -0.5 and from 0.5 to 2.5, so they do not overlap.
    faint->setDiffuseColor(1, 1, 1, 0.75f);
    Material* enough = material(1, 1, 1);
    enough->setDiffuseColor(1, 1, 1, 0.76f);
    quad({-1.5f, 0, 0}, 1, faint);
    quad({1.5f, 0, 0}, 1, enough);

    PrePassProbe colours(false);
    viewport.addPostEffect(&colours);
    target->render();
    EXPECT_TRUE(target->wantsObjectColor());
    EXPECT_FALSE(target->wantsNormals());
    QImage image = target->grab(dir.file("colours.png"));
    expectColor(image, pixelOf({-1.5f, 0, 0}), 64, 128, 191, "alpha 0.75 is left out");
    EXPECT_NE(image.pixelColor(pixelOf({1.5f, 0, 0})), QColor(64, 128, 191)) << "alpha 0.76 is drawn";
    // Taken off before the second probe goes on; otherwise both would run and the object colours
    // would still be asked for.
    viewport.removePostEffect(&colours);

    PrePassProbe normals(true);
    viewport.addPostEffect(&normals);
    target->render();
    EXPECT_TRUE(target->wantsNormals());
    image = target->grab(dir.file("normals.png"));
    // The normal (0, 0, 1) is stored as n x 0.5 + 0.5, that is (0.5, 0.5, 1).
    expectColor(image, pixelOf({1.5f, 0, 0}), 128, 128, 255, "a face towards +z");
    viewport.removePostEffect(&normals);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderTargetGLTest, BlurSizeFollowsTheViewportAndSimplePassesKeepTheirUniforms)
{
    viewport.setAutoResize(false);
    // Unequal sides, so that a pass dividing by the wrong one is noticed. With scale 2 the
    // horizontal step is 2 / 1000 = 0.002 and the vertical one 2 / 500 = 0.004.
    viewport.setSize(1000, 500);
    BlurPostEffect blur;
    blur.setBlurScale(2);
    viewport.addPostEffect(&blur);
    ShaderProgramCache& cache = ShaderProgramCache::instance();
    // The cache hands out the same program for the same files, so these are the ones the blur
    // draws with and their uniforms can be read. Each load needs its own releaseProgram.
    ShaderProgram* horizontal = cache.loadProgramFiles("Shader/Blur.vsh", "Shader/BlurH.fsh");
    ShaderProgram* vertical = cache.loadProgramFiles("Shader/Blur.vsh", "Shader/BlurV.fsh");
    // The passes are called directly and not by a frame, so the test itself saves and restores the
    // driver state they change.
    RenderDriver::pushState();
    blur.render(target->colorTexture(0), {}, {}, {}, {}, 0);
    EXPECT_FLOAT_EQ(uniformOf(horizontal, "blurSize"), 0.002f);
    blur.render(target->colorTexture(0), {}, {}, {}, {}, 1);
    EXPECT_FLOAT_EQ(uniformOf(vertical, "blurSize"), 0.004f);
    RenderDriver::popState();
    cache.releaseProgram(horizontal);
    cache.releaseProgram(vertical);
    viewport.removePostEffect(&blur);

    // Two programs, two passes; what is set for pass 1 is not sent in pass 0.
    SimplePostEffect simple("MultiplyByColor.vsh", "MultiplyByColor.fsh");
    simple.addProgram(cache.loadProgramFiles("Shader/Bloom.vsh", "Shader/Bloom1.fsh"), true);
    EXPECT_EQ(simple.passCount(), 2);
    simple.setFloatUniform(1, "factor", 0.25f);
    ShaderProgram* bloom = cache.loadProgramFiles("Shader/Bloom.vsh", "Shader/Bloom1.fsh");
    RenderDriver::pushState();
    bloom->use();
    // A marker written straight into the program of pass 1. Pass 0 must leave the 0.5 alone, and
    // pass 1 must replace it with its own 0.25.
    glUniform1f(bloom->uniformLocation("factor"), 0.5f);
    simple.render({}, {}, {}, {}, {}, 0);
    EXPECT_FLOAT_EQ(uniformOf(bloom, "factor"), 0.5f);
    simple.render({}, {}, {}, {}, {}, 1);
    EXPECT_FLOAT_EQ(uniformOf(bloom, "factor"), 0.25f);
    RenderDriver::popState();
    cache.releaseProgram(bloom);

    // Resizing tells an attached effect its new size once.
    struct Sized : BlurPostEffect {
        std::vector<std::pair<int, int>> sizes;
        void updateResolution(int w, int h) override { sizes.push_back({w, h}); }
    } sized;
    viewport.addPostEffect(&sized);
    viewport.setSize(300, 200);
    // The first entry comes from attaching the effect, which reports the current size; the second
    // from the one resize.
    EXPECT_EQ(sized.sizes, (std::vector<std::pair<int, int>>{{1000, 500}, {300, 200}}));
    viewport.removePostEffect(&sized);
}

// A tilted sun casts the shadow of a small square onto a large one.
TEST_F(RenderTargetGLTest, SunShadowDarkensTheReceiver)
{
    if (!RenderDriver::isDepthTextureSupported())
        GTEST_SKIP() << "no depth textures";
    RenderEngine::instance()->setDebugFlags(RenderEngine::FLAG_DYNAMIC_LIGHTS | RenderEngine::FLAG_SHADOWS);
    LightEngine& engine = LightEngine::instance();
    engine.setShadowCount(1);
    if (engine.getShadowMaps().empty())
        engine.addShadowMap(256, 256);
    ShadowMap& map = engine.getShadowMaps().front();

    Light* sun = scene.getSunLight();
    SceneNode* sunNode = new SceneNode("sun");
    sunNode->setParent(scene.getRootNode());
    math::Transform3<float> t;
    // The sun stands at (5, 0, 10) and looks at the origin. The cosine between its direction and
    // the squares' normal is 10 / sqrt(125) = 0.894, the factor used for the lit level below.
    math::Transform3<float>::lookAt(t, {5, 0, 10}, {0, 0, 0}, {0, 1, 0});
    sunNode->setTransform(t);
    sun->setSceneNode(sunNode);
    // Holds both squares: the ground at z = 0 and the blocker at z = 1.
    sun->shadowReceiverBox = {{-2, -2, 0}, {2, 2, 1}};
    map.owner = sun;
    sun->setShadowMap(&map);
    sun->setActive(true);

    // Leaves the sun as the only source of light, so ground in the shadow must come out fully
    // black.
    auto sunlit = [&](Material* m) {
        m->getPass()->setFeatureFlag(PassData::SunLight, true);
        m->getPass()->setAmbientSunRatio(0);
        m->getPass()->setLightColor(0, 0, 0);
        return m;
    };
    RenderableEntity* ground = quad({0, 0, 0}, 2, sunlit(material(1, 1, 1)));
    // The blocker covers x from 0 to 1 at z = 1. The light moves 0.5 towards -x for each unit it
    // falls, so the shadow covers x from -0.5 to 0.5. The camera sees the blocker over x from 0 to
    // 1.25 of the ground, which leaves x = -0.25 shadowed and in plain sight.
    RenderableEntity* blocker = quad({0.5f, 0, 1}, 0.5f, sunlit(material(1, 1, 1)));
    blocker->setCastsShadows(true);
    for (RenderableEntity* e : {ground, blocker})
        e->addShadowLight(sun);

    // Renderables take their world matrices when the queue fills, after the shadow pass: the
    // second frame's shadow map sees where they are.
    target->render();
    target->render();
    const QImage image = target->grab(dir.file("shadow.png"));
    if (const char* keep = std::getenv("DMV_KEEP_SHADOW"))
        image.save(QString::fromUtf8(keep));
    // Cut down to 227; the tolerance of expectColor covers the rounding.
    const int lit = static_cast<int>(255 * 0.894f);
    expectColor(image, pixelOf({-1.5f, 1.0f, 0}), lit, lit, lit, "lit ground");
    expectColor(image, pixelOf({-0.25f, 0, 0}), 0, 0, 0, "ground in the shadow");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    sun->setActive(false);
    // The sun belongs to the scene and its node was made for this test, so the light is detached
    // again, and the shared light engine goes back to no shadows.
    sun->setSceneNode(nullptr);
    engine.setShadowCount(0);
}

TEST_F(RenderTargetGLTest, WindowOverlayShowsItsTexture)
{
    dmvtest::FramebufferTarget<RenderWindow> window;
    // The viewport moves from the fixture's target to the window and is drawn by the window alone.
    target->removeViewport(&viewport);
    window.addViewport(&viewport);
    window.setSize(kWidth, kHeight);
    // Name 1 is the overlay's "no texture" value: take another.
    GLuint names[2] = {0, 0};
    glGenTextures(2, names);
    // Of two different names at least one is not 1, whichever the driver hands out.
    const GLuint magenta = names[0] == 1 ? names[1] : names[0];
    const unsigned char pixel[4] = {255, 0, 255, 255};
    RenderDriver::pushState();
    RenderDriver::bindTexture(0, TextureHandle(magenta));
    // Only level 0 is uploaded. The default minifying filter wants mipmaps, and without them the
    // texture would be incomplete and not show its colour.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    RenderDriver::popState();
    window.overlayTexture = TextureHandle(magenta);

    window.render();
    // A point in the upper right of the image, read first with the overlay off, so that the
    // magenta seen later can come from nothing but the switch.
    const QPoint inOverlay(528, 84);
    expectColor(window.grab(dir.file("plain.png")), inOverlay, 64, 128, 191, "overlay off");
    window.showOverlay = true;
    window.render();
    const QImage image = window.grab(dir.file("overlay.png"));
    expectColor(image, inOverlay, 255, 0, 255, "overlay on");
    expectColor(image, QPoint(100, 400), 64, 128, 191, "outside the overlay");
    window.removeViewport(&viewport);
    glDeleteTextures(2, names);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

namespace {
// A density far above any real display, against an ordinary one below; the target asks these
// functions in place of the real screen.
double denseDisplay() { return 30000.0; }
double ordinaryDisplay() { return 96.0; }

GLint textureWidth(TextureHandle texture, GLint* heightOut)
{
    // Asks the driver for the size of level 0, so the test compares real storage and not the
    // target's own figures. The push and pop keep the binding from leaking into the next frame.
    RenderDriver::pushState();
    RenderDriver::bindTexture(0, texture);
    GLint w = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, heightOut);
    RenderDriver::popState();
    return w;
}
} // namespace

TEST_F(RenderTargetGLTest, DenseDisplaysDrawOffScreenAtHalfSizeAndResizesRebuildTheBuffers)
{
    struct Case {
        RenderTarget::DpiSource dpi;
        int width, height, offWidth, offHeight;
    };
    // Run in order on one target, so each case is also a change from the one before: a smaller
    // size, then an ordinary density at full size, then odd sides that must not be rounded.
    const Case cases[] = {
        {&denseDisplay, kWidth, kHeight, kWidth / 2, kHeight / 2},
        {&denseDisplay, 200, 150, 100, 75},
        {&ordinaryDisplay, 202, 150, 202, 150},
        {&ordinaryDisplay, 321, 97, 321, 97},
    };
    // With an effect attached the scene goes through colour texture 0, the one measured below.
    RecordingEffect effect;
    viewport.addPostEffect(&effect);
    for (const Case& c : cases) {
        RenderTarget::setDpiSource(c.dpi);
        target->setSize(c.width, c.height);
        target->render();
        GLint h = 0;
        EXPECT_EQ(textureWidth(target->colorTexture(0), &h), c.offWidth) << c.width << " x " << c.height;
        EXPECT_EQ(h, c.offHeight) << c.width << " x " << c.height;
        // The target still reports the size it was given, even where it draws at half of it.
        EXPECT_EQ(target->getPixelWidth(), c.width);
        EXPECT_EQ(target->getPixelHeight(), c.height);
    }
    // The source is static, so it would also apply to targets made by later tests.
    RenderTarget::setDpiSource(nullptr);
    viewport.removePostEffect(&effect);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Shows the depth the effects are handed, as grey.
class DepthView : public SimplePostEffect {
public:
    DepthView()
    {
        addProgram(ShaderProgramCache::instance().loadProgramFiles("Shader/MultiplyByColor.vsh", "Shader/MultiplyByColor.fsh"),
                   true);
        setVec4Uniform(0, "color", 1, 1, 1, 1);
    }
    // Puts the depth texture in place of the input when showDepth is set. Otherwise the scene
    // passes through unchanged, so one effect serves both halves of the test.
    void render(TextureHandle input, TextureHandle depth, TextureHandle normals, TextureHandle objectColor,
                TextureHandle auxiliary, int pass) override
    {
        SimplePostEffect::render(showDepth ? depth : input, depth, normals, objectColor, auxiliary, pass);
    }
    bool showDepth = false;
};

// With samples asked for, the scene goes through the effects antialiased: a slanted edge takes
// shades between its two sides, and the effects still read the scene's depth. Without
// samples the edge is a plain step.
TEST_F(RenderTargetGLTest, SamplesSmoothTheSceneBeforeTheEffectsAndKeepItsDepth)
{
    // The loop below asks for 4 samples and expects to get exactly that many.
    if (RenderDriver::maxSamples() < 4)
        GTEST_SKIP() << "the driver has no multisampled renderbuffers";
    Material* white = material(1, 1, 1);
    white->getPass()->setLightColor(1, 1, 1);
    white->getPass()->setFeatureFlag(PassData::SceneAmbient, false);
    RenderableEntity* slanted = quad({0, 0, 0}, 1.0f, white);
    // Half of the turn in radians, as a quaternion wants it: 0.34 in all, about z. The slant makes
    // the edge cut each row's pixel by a different share; an upright edge could fall on a pixel
    // border and show no shades even with samples.
    const float half = 0.17f; // about 20 degrees
    slanted->getSceneNode()->setOrientation(math::Quaternion<float>(std::cos(half), 0, 0, std::sin(half)));
    DepthView effect;
    viewport.addPostEffect(&effect);

    const QPoint centre = pixelOf({0, 0, 0});
    // Both settings run on the same target, so the second round also checks that the buffers are
    // rebuilt when the sample count changes.
    for (int samples : {0, 4}) {
        target->setSamples(samples);
        effect.showDepth = false;
        target->render();
        const QImage image = target->grab(dir.file("samples" + std::to_string(samples) + ".png"));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(target->getActiveSamples(), samples);
        // Along the square's rows, the first pixel past its right edge: between the square's
        // near white and the clear colour's red of 64 when it takes part of both.
        const int inside = image.pixelColor(centre).red();
        ASSERT_GT(inside, 200) << samples << " samples";
        int edge = 0, between = 0;
        // Scans 121 rows from the centre to the right, each giving at most one edge: the last
        // pixel within 10 of the inner red whose right neighbour is not. Stopping before kWidth -
        // 1 keeps x + 1 inside the image.
        for (int y = centre.y() - 60; y <= centre.y() + 60; ++y)
            for (int x = centre.x(); x < kWidth - 1; ++x) {
                if (image.pixelColor(x, y).red() < inside - 10 || image.pixelColor(x + 1, y).red() >= inside - 10)
                    continue;
                ++edge;
                const int red = image.pixelColor(x + 1, y).red();
                // Counts shades clearly away from both sides. With an inner red of 255 that means
                // 85 to 234; a pixel half covered would be near 160.
                between += red > 64 + 20 && red < inside - 20 ? 1 : 0;
                break;
            }
        ASSERT_GT(edge, 100) << samples << " samples";
        // With all 121 rows found, a plain step may have at most 11 in-between pixels, while a
        // smoothed edge needs at least 61.
        if (samples == 0)
            EXPECT_LT(between, edge / 10) << "no samples, yet a smoothed edge";
        else
            EXPECT_GT(between, edge / 2) << samples << " samples: " << between << " of " << edge << " edge pixels smoothed";

        // Same scene, same sample count, but now the depth is shown. Where nothing was drawn it
        // stays at the far value, near 255, and the square must be darker than that.
        effect.showDepth = true;
        target->render();
        const QImage depth = target->grab(dir.file("depth" + std::to_string(samples) + ".png"));
        EXPECT_LT(depth.pixelColor(centre).red(), 250) << samples << " samples: no depth where the square stands";
        EXPECT_GE(depth.pixelColor(QPoint(5, 5)).red(), 250) << samples << " samples: depth where nothing stands";
    }
    viewport.removePostEffect(&effect);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
