/*
 * Checks how lights register for shadows with the shared LightEngine, how a pass counts their
 * shadow maps on submit, and how a directional light's frustum is fitted to a receiver box. The
 * LightEngine instance outlives each test, so its list of shadow lights is compared with a state
 * taken beforehand, and the shadow counts set here end at 0. Lights and renderables are tied
 * together by plain pointers, which makes the order of creation and destruction matter.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Engine3D/Light.h"
#include "Engine3D/LightEngine.h"
#include "Engine3D/Material.h"
#include "Engine3D/PassDrawList.h"
#include "Engine3D/RenderEngine.h"
#include "Engine3D/Scene/RenderGroup.h"
#include "Engine3D/Scene/Renderable.h"
#include "Engine3D/Scene/Scene.h"
#include "Engine3D/Scene/SceneNode.h"

using namespace engine3D;

TEST(LightTest, TypesShadowIntensityAndActivation)
{
    Light light;
    EXPECT_EQ(light.getType(), LIGHT_TYPE_DIRECTIONAL);
    EXPECT_EQ(light.getFrustum().getProjectionType(), Orthographic);
    EXPECT_FLOAT_EQ(light.getFrustum().getFar(), 30.0f);
    EXPECT_EQ(light.getName(), "Light");
    EXPECT_FALSE(light.isActive());
    EXPECT_TRUE(light.isSwitchedOn());
    light.setType(LIGHT_TYPE_POINT);
    light.setType(LIGHT_TYPE_SPOT);
    EXPECT_EQ(light.getFrustum().getProjectionType(), Perspective);
    EXPECT_FLOAT_EQ(light.getFrustum().getFieldOfView(), 2.268928f);
    light.setType(7);
    EXPECT_EQ(light.getType(), 7);
    EXPECT_FLOAT_EQ(light.getFrustum().getNear(), 1.0f) << "an unknown type keeps the frustum";
    // Out-of-range intensities are clamped to 0..1 rather than refused: 1.5 becomes 1 and -1
    // becomes 0.
    light.setShadowIntensity(1.5f);
    EXPECT_FLOAT_EQ(light.getShadowIntensity(), 1.0f);
    light.setShadowIntensity(-1);
    EXPECT_FLOAT_EQ(light.getShadowIntensity(), 0.0f);

    LightEngine& engine = LightEngine::instance();
    ShadowMap map;
    map.owner = &light;
    light.setShadowMap(&map);
    // Other tests share this engine, so the sizes below are relative to what the list held before.
    const std::size_t before = engine.getShadowLights().size();
    light.setActive(true);
    EXPECT_EQ(engine.getShadowLights().size(), before + 1);
    {
        // Deleting an active light leaves the engine's list and its renderables.
        Light doomed;
        Material m;
        // Locals die in reverse order, so b and a go before doomed. The case of a light that dies
        // while a renderable still lists it is made by hand with gone.
        Renderable a, b;
        a.setMaterial(&m);
        a.addShadowLight(&doomed);
        b.addShadowLight(&doomed);
        doomed.setActive(true);
        EXPECT_EQ(engine.getShadowLights().size(), before + 2);
        std::unique_ptr<Light> gone(new Light());
        a.addShadowLight(gone.get());
        gone.reset();
        EXPECT_EQ(a.getShadowLights(), (std::vector<Light*>{&doomed}));
    }
    EXPECT_EQ(engine.getShadowLights().size(), before + 1);
    light.setActive(false);
    EXPECT_EQ(light.getShadowMap(), nullptr);
    EXPECT_EQ(engine.getShadowLights().size(), before);

    // A request for 12 slots is cut to 8. setShadowCount then sizes the per-slot vectors: 3 gives
    // three matrices and three biases, 0 empties them.
    engine.setMaxShadowCount(12);
    EXPECT_EQ(engine.getMaxShadowCount(), 8);
    engine.setShadowCount(3);
    EXPECT_EQ(engine.shadowMatrices.size(), 3u);
    EXPECT_EQ(engine.shadowBaseBiases.size(), 3u);
    engine.setShadowCount(0);
    EXPECT_TRUE(engine.shadowTextures.empty());
}

// Without a program nothing is queued, yet the shadow-map count follows the lights that have
// a map, capped by the engine's slots; with shadows off it is 0.
TEST(LightTest, SubmitCountsShadowLightsWithAMap)
{
    RenderEngine engine;
    engine.setDebugFlags(RenderEngine::FLAG_SHADOWS);
    // Eight slots exceed the four maps handed out below, so the first count is not capped.
    LightEngine::instance().setShadowCount(8);
    Material m;
    Renderable r;
    r.setMaterial(&m);
    std::vector<std::unique_ptr<Light>> lights;
    // Lights 0, 2, 4 and 6 hold a map; the last map is not made yet (nothing drawn into it)
    // and holds no shadow to count.
    ShadowMap maps[7];
    for (int i = 0; i < 7; ++i) {
        lights.push_back(std::make_unique<Light>());
        if (i % 2 == 0)
            lights.back()->setShadowMap(&maps[i]);
        if (i < 6)
            maps[i].framebuffer = FramebufferHandle(static_cast<std::uint32_t>(i + 1));
            maps[i].depthTexture = TextureHandle(static_cast<std::uint32_t>(i + 1));
        r.addShadowLight(lights.back().get());
    }
    RenderableEntry entry{&r, m.getPass(), 0.0f};
    auto submit = [&] { m.getPass()->submit(entry, math::Matrix4<float>(), {0, 0, 0}, EPassMode::Normal, nullptr); };
    submit();
    // Lights 0, 2 and 4 count. Light 6 has a map without a framebuffer, and 1, 3 and 5 have no
    // map.
    EXPECT_EQ(m.getPass()->data.shadowMapCount, 3);
    EXPECT_TRUE(PassDrawList::items().empty());
    // Two slots for three usable maps: the slots now set the count.
    LightEngine::instance().setShadowCount(2);
    submit();
    EXPECT_EQ(m.getPass()->data.shadowMapCount, 2);
    engine.setDebugFlags(0);
    submit();
    EXPECT_EQ(m.getPass()->data.shadowMapCount, 0);
    LightEngine::instance().setShadowCount(0);
    // r was declared before the lights and so outlives them; its pointers are dropped while they
    // still exist.
    r.clearLights();
}

// The real sun of a scene casts shadows from the start; the plan view's impostor never does.
TEST(LightTest, SceneSunRigActivatesOnlyTheRealSun)
{
    // A copy, not a reference: it is compared with the live list once the scene is gone.
    const std::vector<Light*> before = LightEngine::instance().getShadowLights();
    {
        Scene scene;
        const std::vector<Light*>& lights = LightEngine::instance().getShadowLights();
        EXPECT_EQ(lights.size(), before.size() + 1);
        EXPECT_EQ(lights.back(), scene.getSunLight());
        EXPECT_TRUE(scene.getSunLight()->isActive());
        EXPECT_FALSE(scene.getImpostorSunLight()->isActive());
        EXPECT_FLOAT_EQ(scene.getSunLight()->shadowBaseBias, 0.15f);
        EXPECT_EQ(scene.getSunLight()->getName(), "SunLight");
        EXPECT_EQ(scene.getActiveSunLight(), scene.getSunLight());
        // The impostor becomes the active sun without entering the shadow list, which the final
        // comparison would show.
        scene.setImpostorActive(true);
        EXPECT_EQ(scene.getActiveSunLight(), scene.getImpostorSunLight());
    }
    EXPECT_EQ(LightEngine::instance().getShadowLights(), before);
}

// A light looking straight down fits its box grown by 0.2 on every side.
TEST(LightTest, ReceiverBoxIsGrownBeforeTheFrustumIsFitted)
{
    Scene scene;
    SceneNode* node = new SceneNode("sun");
    node->setParent(scene.getRootNode());
    math::Transform3<float> t;
    // The view runs along -y, so the up vector has to lie across it; with -z as up, frustum height
    // is measured along z and width along x.
    math::Transform3<float>::lookAt(t, {5, 10, 2}, {5, 0, 2}, {0, 0, -1});
    node->setTransform(t);
    Light light;
    light.setSceneNode(node);
    light.shadowReceiverBox = {{0, 0, 0}, {10, 2, 4}};
    light.fitDirectionalShadowFrustum();
    // Held by reference, so the checks after the second fit read the new values.
    Frustum& f = light.getFrustum();
    // The grown box spans z -0.2 to 4.2, a height of 4.4, and x -0.2 to 10.2, a width of 10.4.
    EXPECT_NEAR(f.getOrthoHeight(), 4.4f, 1e-4f);
    EXPECT_NEAR(f.getAspectRatio() * f.getOrthoHeight(), 10.4f, 1e-4f);
    // Depths are measured from the light at y = 10: the grown top at 2.2 gives 7.8, the grown
    // bottom at -0.2 gives 10.2.
    EXPECT_NEAR(f.getNear(), 7.8f, 1e-4f);
    EXPECT_NEAR(f.getFar(), 10.2f, 1e-4f);
    // The fitted view centres the box on the light's axis.
    const math::Vector3<float> centre = math::Matrix4<float>::transformPoint(f.getViewMatrix(), {5, 1, 2});
    EXPECT_NEAR(centre.x, 0.0f, 1e-4f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-4f);

    // A default box has nothing to fit, and both planes collapse to exactly 0.
    light.shadowReceiverBox = math::AABB3<float>();
    light.fitDirectionalShadowFrustum();
    EXPECT_EQ(f.getNear(), 0.0f);
    EXPECT_EQ(f.getFar(), 0.0f);
    light.setSceneNode(nullptr);
}
