// One frame of the application (update, then render) over an idle scene of 500 wall-sized
// boxes, against the same scene drawn straight through its render target: what the core
// adds per frame (listener bus with one listener per wall entity plus the managers, the
// per-frame hooks and the save check).
#include "GLBench.h"

#include <QOpenGLFunctions>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Core/Application/Application.h"
#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/GL/VertexFormat.h"
#include "Engine3D/Material.h"
#include "Engine3D/RenderTarget.h"
#include "Engine3D/Scene/Camera.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Engine3D/Scene/Scene.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Engine3D/Scene/Viewport.h"
#include "Platform/ResourcesManager.h"
#include "support/TestSupport.h"
#include "BenchTarget.h"

namespace {

using namespace engine3D;

constexpr int kWidth = 640, kHeight = 480;

QOpenGLFunctions* gl() { return QOpenGLContext::currentContext()->functions(); }

// A box of unit size around the origin: 6 faces, 24 vertices.
GeometryBuffer* makeBox()
{
    struct Vertex {
        float x, y, z;
        signed char n[4];
        float u, v;
    };
    std::vector<Vertex> v;
    std::vector<std::uint16_t> idx;
    const float s = 0.5f;
    const int axes[6][3] = {{0, 1, 2}, {0, 1, 2}, {1, 2, 0}, {1, 2, 0}, {2, 0, 1}, {2, 0, 1}};
    for (int f = 0; f < 6; ++f) {
        const float sign = (f % 2) ? -1.0f : 1.0f;
        const auto base = static_cast<std::uint16_t>(v.size());
        const float corners[4][2] = {{-s, -s}, {s, -s}, {s, s}, {-s, s}};
        for (const auto& c : corners) {
            float p[3];
            p[axes[f][0]] = c[0];
            p[axes[f][1]] = c[1] * sign;
            p[axes[f][2]] = s * sign;
            signed char n[4] = {0, 0, 0, 0};
            n[axes[f][2]] = static_cast<signed char>(127 * sign);
            v.push_back({p[0], p[1], p[2], {n[0], n[1], n[2], 0}, c[0] + s, c[1] + s});
        }
        for (std::uint16_t i : {0, 1, 2, 0, 2, 3})
            idx.push_back(static_cast<std::uint16_t>(base + i));
    }
    auto* g = new GeometryBuffer(VertexFormat::get(VAM_POSITION3D | VAM_NORMAL | VAM_TEXCOORD0), GL_TRIANGLES,
                                 GL_STATIC_DRAW);
    g->setData(static_cast<int>(v.size()), v.data(), static_cast<int>(idx.size()), idx.data());
    return g;
}

// Stands for the wall entities and managers that follow the application: empty operations.
class IdleListener : public core::ApplicationListener {};

struct World {
    std::unique_ptr<platform::ResourcesManager> resources;
    std::unique_ptr<core::Application> app;
    std::unique_ptr<dmvbench::FramebufferTarget> target;
    Scene scene;
    SceneNode* cameraNode = new SceneNode("camera");
    Camera camera;
    Material material;
    std::unique_ptr<GeometryBuffer> box;
    std::vector<std::unique_ptr<RenderableEntity>> walls;
    std::vector<std::unique_ptr<IdleListener>> listeners;

    ~World()
    {
        app.reset();
        walls.clear();
        camera.setSceneNode(nullptr);
        target.reset();
    }
};

std::unique_ptr<World> g_world;

void build(int walls)
{
    g_world.reset(new World());
    World& w = *g_world;
    w.resources.reset(new platform::ResourcesManager(dmvtest::sourcePath("Resources"), std::string()));
    w.app.reset(new core::Application());
    w.target.reset(new dmvbench::FramebufferTarget(kWidth, kHeight));
    w.target->setSize(kWidth, kHeight);
    w.app->setMainRenderTarget(w.target.get());
    w.app->initialize();

    w.cameraNode->setParent(w.scene.getRootNode());
    w.cameraNode->setPosition({0, 12, 40});
    w.camera.setSceneNode(w.cameraNode);
    w.camera.setAspectRatio(float(kWidth) / float(kHeight));
    w.app->getMainViewport()->setCamera(&w.camera);

    w.material.setShader("auto 3D");
    w.material.setDiffuseColor(0.8f, 0.8f, 0.75f, 1);
    w.box.reset(makeBox());
    // Walls of 4 m x 2.5 m x 0.2 m on a grid of rooms.
    const int side = static_cast<int>(std::ceil(std::sqrt(double(walls) / 2)));
    for (int i = 0; i < walls; ++i) {
        const bool alongX = i % 2 == 0;
        const int cell = i / 2;
        auto* node = new SceneNode("wall");
        node->setParent(w.scene.getRootNode());
        node->setPosition({float(cell % side) * 4 - side * 2.0f + (alongX ? 2.0f : 0.0f), 1.25f,
                           -float(cell / side) * 4 + (alongX ? 0.0f : -2.0f)});
        node->setScale(alongX ? math::Vector3<float>(4, 2.5f, 0.2f) : math::Vector3<float>(0.2f, 2.5f, 4));
        w.walls.push_back(std::make_unique<RenderableEntity>("wall"));
        w.walls.back()->setGeometry(w.box.get());
        w.walls.back()->setMaterial(&w.material);
        w.walls.back()->setSceneNode(node);
        // Every wall entity follows the application.
        w.listeners.push_back(std::make_unique<IdleListener>());
        w.app->addListener(w.listeners.back().get());
    }
    // The front end, GUI manager, scene manager, camera manager and contextual menu.
    for (int i = 0; i < 5; ++i) {
        w.listeners.push_back(std::make_unique<IdleListener>());
        w.app->addListener(w.listeners.back().get());
    }
    // Programs compile and buffers upload in the first frame: keep it out of the figures.
    w.app->update(0.016f);
    w.app->render();
    gl()->glFinish();
}

// Renderables a frame queues in the opaque group: the scene is really drawn.
double drawnItems()
{
    Viewport* viewport = g_world->app->getMainViewport();
    viewport->prepare();
    auto group = viewport->findGroup(RENDER_GROUP_OPAQUE_OBJECTS);
    const double count = group == viewport->groupsEnd() || !group->second->asRenderableGroup()
                             ? 0.0
                             : double(group->second->asRenderableGroup()->size());
    viewport->clearQueue();
    return count;
}

void BM_ApplicationFrame(benchmark::State& state)
{
    World& w = *g_world;
    for (auto _ : state) {
        w.app->update(0.016f);
        w.app->render();
        gl()->glFinish();
    }
    state.counters["drawn"] = drawnItems();
}

void BM_BareFrame(benchmark::State& state)
{
    World& w = *g_world;
    for (auto _ : state) {
        w.target->render();
        gl()->glFinish();
    }
    state.counters["drawn"] = drawnItems();
}

// The same frame with the listener bus, the scene step and the context-menu refresh of
// update skipped.
void BM_RenderOnly(benchmark::State& state)
{
    World& w = *g_world;
    for (auto _ : state) {
        w.app->render();
        gl()->glFinish();
    }
    state.counters["drawn"] = drawnItems();
}

// The bookkeeping alone, without drawing.
void BM_UpdateOnly(benchmark::State& state)
{
    World& w = *g_world;
    for (auto _ : state)
        w.app->update(0.016f);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    dmvbench::GLSession session;
    if (!session.startOrSkip(argc, argv, "ApplicationFrameBench"))
        return 0;
    build(dmvbench::smoke() ? 50 : 500);
    benchmark::RegisterBenchmark("Frame/Application", BM_ApplicationFrame)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Frame/RenderOnly", BM_RenderOnly)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Frame/TargetOnly", BM_BareFrame)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Frame/UpdateOnly", BM_UpdateOnly)->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    g_world.reset();
    benchmark::Shutdown();
    return 0;
}
