// The per-frame culling traversal of a scene of 10,000 objects in a three-level tree: after
// the root moved (every object re-evaluates its transform once) against the same traversal
// with nothing moved (every object costs one state check per read).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "Engine3D/Scene/Camera.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Engine3D/Scene/Scene.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Engine3D/Scene/Viewport.h"

using namespace engine3D;

namespace {

// Culls its box the way a drawable entity does, without needing GPU geometry.
class BoxEntity : public RenderableEntity {
public:
    // A unit cube centred on its node; once placed in the world it is the box tested against the
    // frustum.
    BoxEntity() : RenderableEntity("box") { setLocalAABB({{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}); }

    void updateRenderQueue(RenderQueue* queue, int pass, std::uint32_t mask) override
    {
        RenderableEntity::updateRenderQueue(queue, pass, mask);
        Camera* camera = queue->getCamera();
        // Reading the world box makes the object bring its transform up to date, which is the cost
        // measured here. Without a camera nothing is queued.
        if (camera && camera->getFrustum().intersects(getWorldAABB()))
            static_cast<RenderableGroup*>(queue->getGroup(RENDER_GROUP_OPAQUE_OBJECTS))->addRenderable(getRenderable());
    }
};

// The nodes are plain pointers handed to the tree by setParent and are not deleted here. Objects
// and camera must let go of them before the scene goes, which the destructor sees to.
struct World {
    Scene scene;
    SceneNode* top = new SceneNode("top");
    SceneNode* cameraNode = new SceneNode("camera");
    Camera camera;
    Viewport viewport;
    std::vector<std::unique_ptr<BoxEntity>> objects;
    int count;

    World() : count(std::getenv("DMV_BENCH_SMOKE") ? 1000 : 10000)
    {
        top->setParent(scene.getRootNode());
        cameraNode->setParent(scene.getRootNode());
        cameraNode->setPosition({0, 20, 120});
        camera.setSceneNode(cameraNode);
        viewport.setCamera(&camera);
        viewport.setSize(1280, 720);
        const int groups = 100;
        // 10000 objects give 100 per group and 1000 give 10. A count that is no multiple of 100
        // would lose the remainder, while report would still give the full count.
        const int perGroup = count / groups;
        for (int g = 0; g < groups; ++g) {
            SceneNode* middle = new SceneNode("middle");
            middle->setParent(top);
            // Groups stand in a 10 by 10 grid: group 37 lands at x = 7 * 30 - 150 = 60 and z =
            // -90.
            middle->setPosition({float(g % 10) * 30.0f - 150.0f, 0.0f, float(g / 10) * -30.0f});
            for (int i = 0; i < perGroup; ++i) {
                SceneNode* leaf = new SceneNode("leaf");
                leaf->setParent(middle);
                leaf->setPosition({float(i % 10) * 2.0f, float(i / 10) * 2.0f, 0.0f});
                objects.push_back(std::make_unique<BoxEntity>());
                objects.back()->setSceneNode(leaf);
            }
        }
        // The first evaluation of all the transforms happens here, so neither benchmark counts it.
        frame();
    }
    ~World()
    {
        // The queue refers to the objects' renderables, so it is emptied before they are
        // destroyed.
        viewport.clearQueue();
        objects.clear();
        camera.setSceneNode(nullptr);
    }

    std::size_t frame()
    {
        viewport.clearQueue();
        viewport.prepare();
        // The iterator is used without a check, so the opaque group has to exist after prepare
        // even when no box is visible.
        return viewport.findGroup(RENDER_GROUP_OPAQUE_OBJECTS)->second->size();
    }
};

// Built on first use and shared by both benchmarks; each fetches it before its timed loop.
World& world()
{
    static World w;
    return w;
}

// Evaluations are a total over all passes: 10,000 objects evaluated once in each of 50 passes give
// 500,000, reported as 10,000 per frame. The visible count is the last pass's alone.
void report(benchmark::State& state, std::uint64_t evaluations, std::size_t visible)
{
    const double iterations = double(state.iterations());
    state.counters["objects"] = world().count;
    state.counters["evaluations/frame"] = double(evaluations) / iterations;
    state.counters["visible"] = double(visible);
    state.SetItemsProcessed(state.iterations() * world().count);
}

void BM_TraversalAfterRootMove(benchmark::State& state)
{
    World& w = world();
    std::size_t visible = 0;
    float step = 0.01f;
    // The counter is shared by all entities and keeps running, so the difference over the loop is
    // what gets reported.
    const std::uint64_t before = RenderableEntity::transformEvaluationCount();
    for (auto _ : state) {
        w.top->translate({step, 0, 0});
        // Turning the step round makes the root swing between two places 0.01 apart. It moves in
        // every pass but does not drift, so the view stays nearly the same however many passes
        // run.
        step = -step;
        visible = w.frame();
        benchmark::DoNotOptimize(visible);
    }
    report(state, RenderableEntity::transformEvaluationCount() - before, visible);
}
BENCHMARK(BM_TraversalAfterRootMove)->Unit(benchmark::kMicrosecond);

void BM_TraversalNothingMoved(benchmark::State& state)
{
    World& w = world();
    std::size_t visible = 0;
    const std::uint64_t before = RenderableEntity::transformEvaluationCount();
    for (auto _ : state) {
        visible = w.frame();
        benchmark::DoNotOptimize(visible);
    }
    report(state, RenderableEntity::transformEvaluationCount() - before, visible);
}
BENCHMARK(BM_TraversalNothingMoved)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
