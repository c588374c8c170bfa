// A 500-wall house under the day-time sun, drawn whole through a render target: the frame
// with eight shadow-casting lights (one 4096 and seven 1024 maps) against the same frame with
// shadows off, and the frame with the four quality effects (ambient obscurance, sun rays,
// lens flare, cel shading) against effects off, and those effects over a scene of four samples
// a pixel (as the window's 3D view draws it) against one. Reports casters drawn per light.
#include "GLBench.h"
#include "BenchTarget.h"

#include <QOpenGLFunctions>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Engine3D/CELShadingPostEffect.h"
#include "Engine3D/DayTimeSimulation.h"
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
#include "Engine3D/SlabGeometry.h"
#include "Platform/ResourcesManager.h"
#include "support/TestSupport.h"

namespace {

using namespace engine3D;

constexpr int kWidth = 640, kHeight = 480;

// Needs a current context; currentContext gives null without one.
QOpenGLFunctions* gl() { return QOpenGLContext::currentContext()->functions(); }

// Holds all that the frames draw and use. The destructor takes the links apart by hand, since
// effects, lights, walls and scene refer to one another and the order of the members alone would
// not undo that.
struct House {
    std::unique_ptr<platform::ResourcesManager> resources;
    Scene scene;
    SceneNode* cameraNode = new SceneNode("camera");
    Camera camera;
    Viewport viewport;
    std::unique_ptr<dmvbench::FramebufferTarget> target;
    std::unique_ptr<DayTimeSimulation> day;
    Material wallMaterial;
    std::vector<std::unique_ptr<RenderableEntity>> walls;
    std::vector<std::unique_ptr<Light>> lamps;
    std::vector<Light*> shadowLights;
    SAOPostEffect sao;
    std::unique_ptr<LightScatteringPostEffect> rays;
    std::unique_ptr<LensFlarePostEffect> flare;
    CELShadingPostEffect cel;

    ~House()
    {
        // Goes over a copy, because removePostEffect changes the list being walked.
        for (PostEffect* e : std::vector<PostEffect*>(viewport.getPostEffects()))
            viewport.removePostEffect(e);
        // The sun is in this list beside the lamps but belongs to the scene, so it is switched off
        // here and not deleted with them.
        for (Light* l : shadowLights)
            l->setActive(false);
        day->detachFromScene(&scene);
        walls.clear();
        lamps.clear();
        camera.setSceneNode(nullptr);
    }
};

// Global so that the benchmark functions can reach it; main must reset it while the GL session
// still lives.
std::unique_ptr<House> g_house;

// Walls on the lines of a 4 m grid of rooms, 2.5 m high and 0.2 m thick.
void build(int wallCount)
{
    g_house.reset(new House());
    House& h = *g_house;
    h.resources = std::make_unique<platform::ResourcesManager>(dmvtest::sourcePath("Resources"), std::string());
    h.cameraNode->setParent(h.scene.getRootNode());
    h.camera.setSceneNode(h.cameraNode);
    h.camera.setNear(0.5f);
    h.camera.setFar(300.0f);
    h.viewport.setCamera(&h.camera);
    h.target = std::make_unique<dmvbench::FramebufferTarget>(kWidth, kHeight);
    h.target->addViewport(&h.viewport);
    h.viewport.setAutoResize(true);
    h.target->setSize(kWidth, kHeight);
    h.day = std::make_unique<DayTimeSimulation>();
    h.day->attachToScene(&h.scene);
    h.wallMaterial.setShader("auto 3D");
    h.wallMaterial.setDiffuseColor(0.85f, 0.82f, 0.78f, 1);
    h.wallMaterial.getPass()->setFeatureFlag(PassData::SunLight, true);

    // A grid of c cells has 2c(c + 1) wall places, which is at least wallCount with this rounding.
    // 500 walls give sqrt(250) = 15.8, so 16 cells, 544 places and a house 64 m wide; 40 walls
    // give 5 cells and 60 places.
    const int cells = static_cast<int>(std::ceil(std::sqrt(wallCount / 2.0)));
    const float size = 4.0f * cells;
    for (int i = 0; static_cast<int>(h.walls.size()) < wallCount; ++i) {
        const int line = i / cells % (cells + 1), along = i % cells;
        const bool alongX = (i / (cells * (cells + 1))) % 2 == 0;
        const float a = 4.0f * line, b = 4.0f * along;
        math::Vector3<float> lo(b, 0, a - 0.1f), hi(b + 4.0f, 2.5f, a + 0.1f);
        if (!alongX)
            lo = {a - 0.1f, 0, b}, hi = {a + 0.1f, 2.5f, b + 4.0f};
        SceneNode* node = new SceneNode("wall");
        node->setParent(h.scene.getRootNode());
        h.walls.push_back(std::make_unique<RenderableEntity>("wall"));
        RenderableEntity* e = h.walls.back().get();
        e->setGeometry(dmvtest::slab(lo, hi));
        e->setMaterial(&h.wallMaterial);
        e->setSceneNode(node);
        e->getRenderable()->setCastsShadows(true);
    }
    math::Transform3<float> t;
    // The camera looks down from outside one corner. At a size of 64 the opposite corner is about
    // 137 away, well inside the far plane of 300.
    math::Transform3<float>::lookAt(t, {-0.4f * size, 0.8f * size, -0.4f * size}, {size / 2, 0, size / 2}, {0, 1, 0});
    h.cameraNode->setTransform(t);
    // Holds all the walls with a margin: they reach 0.1 past the grid lines and 2.5 up.
    h.scene.getSunLight()->shadowReceiverBox = {{-1, 0, -1}, {size + 1, 2.6f, size + 1}};

    // Seven room lamps spread over the house, each with a map of its own.
    for (int k = 0; k < 7; ++k) {
        h.lamps.push_back(std::make_unique<Light>());
        Light* lamp = h.lamps.back().get();
        lamp->setType(LIGHT_TYPE_POINT);
        SceneNode* node = new SceneNode("lamp");
        node->setParent(h.scene.getRootNode());
        math::Transform3<float> lt;
        // k * 3 % 7 runs through 0, 3, 6, 2, 5, 1, 4, so no two lamps share a row or a column.
        const float x = size * (k + 0.5f) / 7, z = size * ((k * 3) % 7 + 0.5f) / 7;
        // The lamp looks down. The 0.01 keeps its direction from being parallel to the up vector,
        // which would leave the sideways axis undefined.
        math::Transform3<float>::lookAt(lt, {x, 2.3f, z}, {x, 0, z + 0.01f}, {0, 1, 0});
        node->setTransform(lt);
        lamp->setSceneNode(node);
    }
    // The sun goes first because setShadows pairs lights and maps by index, which gives it the
    // first map.
    h.shadowLights.push_back(h.scene.getSunLight());
    for (auto& l : h.lamps)
        h.shadowLights.push_back(l.get());
    // Every wall is registered with every light, 500 * 8 = 4000 pairs, so the shadow passes have
    // the whole house to cull from.
    for (auto& w : h.walls)
        for (Light* l : h.shadowLights)
            w->addShadowLight(l);

    h.sao.setCamera(&h.camera);
    h.rays = std::make_unique<LightScatteringPostEffect>();
    h.rays->setCamera(&h.camera);
    h.rays->light = h.scene.getSunLight();
    for (auto& w : h.walls)
        h.rays->addOccluder(w->getRenderable());
    h.flare = std::make_unique<LensFlarePostEffect>();
    h.flare->setCamera(&h.camera);
    h.flare->light = h.scene.getSunLight();
}

// Clears maps, count and active lights before it sets anything, so it can be called again and
// again in any order of benchmarks.
void setShadows(bool on)
{
    House& h = *g_house;
    RenderEngine::instance()->setDebugFlags(on ? RenderEngine::FLAG_DYNAMIC_LIGHTS | RenderEngine::FLAG_SHADOWS
                                               : RenderEngine::FLAG_DYNAMIC_LIGHTS);
    LightEngine& engine = LightEngine::instance();
    engine.destroyShadowMaps();
    engine.setShadowCount(0);
    for (Light* l : h.shadowLights)
        l->setActive(false);
    if (!on)
        return;
    engine.createDefaultShadowMaps();
    // Stops at the shorter of the two lists; a light without a map stays inactive.
    for (std::size_t i = 0; i < h.shadowLights.size() && i < engine.getShadowMaps().size(); ++i) {
        ShadowMap& map = engine.getShadowMaps()[i];
        map.owner = h.shadowLights[i];
        // The light keeps a pointer into the engine's list, so that list must not be rebuilt while
        // the light is active.
        h.shadowLights[i]->setShadowMap(&map);
        h.shadowLights[i]->setActive(true);
    }
}

void setEffects(bool on)
{
    House& h = *g_house;
    // All effects come off first, so repeated calls do not add one twice. The list is copied
    // because removal changes it.
    for (PostEffect* e : std::vector<PostEffect*>(h.viewport.getPostEffects()))
        h.viewport.removePostEffect(e);
    if (on)
        for (PostEffect* e : std::initializer_list<PostEffect*>{h.rays.get(), h.flare.get(), &h.cel, &h.sao})
            h.viewport.addPostEffect(e);
}

// Casters each shadow pass draws: those of the light's set inside its fitted frustum.
double castersPerLight()
{
    // Returns a mean over the lights: counts of 500 for the sun and 100 for each of seven lamps
    // would give 1200 / 8 = 150. It uses the frusta as the last render left them, so it belongs
    // after a frame drawn with shadows on.
    House& h = *g_house;
    double total = 0;
    for (Light* l : h.shadowLights)
        for (Renderable* r : l->shadowRenderables())
            if (r->getCastsShadows() && l->getFrustum().intersects(r->getWorldAABB()))
                ++total;
    return total / static_cast<double>(h.shadowLights.size());
}

// Sets shadows, effects and samples anew each time, so a run does not depend on the one before it.
void BM_Frame(benchmark::State& state, bool shadows, bool effects, int samples = 0)
{
    setShadows(shadows);
    setEffects(effects);
    g_house->target->setSamples(samples);
    // One frame outside the timing takes the cost of first use, such as creating buffers for the
    // new settings.
    g_house->target->render();
    for (auto _ : state) {
        g_house->target->render();
        // Waits until the GPU is done; without it the loop could time little more than the issuing
        // of commands.
        gl()->glFinish();
    }
    state.counters["walls"] = static_cast<double>(g_house->walls.size());
    state.counters["casters_per_light"] = shadows ? castersPerLight() : 0.0;
    state.counters["shadow_maps"] = static_cast<double>(LightEngine::instance().getShadowMaps().size());
    // Reports the samples in use, which may differ from the number asked for.
    state.counters["samples"] = g_house->target->getActiveSamples();
    state.SetLabel(effects ? "four effects" : "no effects");
}

} // namespace

BENCHMARK_CAPTURE(BM_Frame, shadows_off, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frame, eight_shadow_maps, true, false)->Unit(benchmark::kMillisecond);
// Draws the same frame as shadows_off, so that each comparison has its baseline next to it.
BENCHMARK_CAPTURE(BM_Frame, effects_off, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frame, four_effects, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frame, four_effects_four_samples, false, true, 4)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    dmvbench::GLSession session;
    // A skipped run returns 0 and so counts as a success.
    if (!session.startOrSkip(argc, argv, "ShadowEffectsBench"))
        return 0;
    // Comes after the session has started, since the target and the geometry need its context.
    build(dmvbench::smoke() ? 40 : 500);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Releases the house before the session ends; left to the global's own destructor, it would go
    // after main with no context. The shadow maps follow once the lights have let go of them.
    g_house.reset();
    LightEngine::instance().destroyShadowMaps();
    return 0;
}
