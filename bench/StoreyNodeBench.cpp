// The entity side of wall edits on a 500-wall storey. One wall comes and goes (undo and redo
// of its creation): the storey node's wall list keeps the other entities and pools the one,
// against the naive rebuild that deletes and makes an entity for every wall. Undo and redo of
// a 100-wall group must construct nothing (counter "constructed"). And a frame's update of
// 2,000 idle entities, against the same frame after a skin change.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "Architecture/ControlPoint.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Core/Entities/ElementEntity.h"
#include "Core/Entities/ElementEntityFactory.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Presentation/Settings.h"
#include "support/EditorFixture.h"
#include "support/HouseFixture.h"

namespace {

bool smokeRun() { return std::getenv("DMV_BENCH_SMOKE") != nullptr; }

// Counts the wall entities made.
struct CountingFactory : core::ElementEntityFactory {
    core::ElementEntity* createWallEntity(arch::Wall* wall, core::StoreyNode* node) override
    {
        ++constructed;
        return core::ElementEntityFactory::createWallEntity(wall, node);
    }
    std::uint64_t constructed = 0;
};

CountingFactory g_factory;

// 500 free walls in a row with their entities, plus `group` walls made in one undoable group.
// The editor's storeys make their entities with the factory (the built-in one for null).
core::EditorContext& madeBy(dmvtest::Editor& editor, core::ElementEntityFactory* factory)
{
    editor.context.services().entityFactory = factory;
    return editor.context;
}

struct Storey {
    Storey(int walls, int group, core::ElementEntityFactory* factory = nullptr)
        : node(&house.storey(), nullptr, madeBy(editor, factory))
    {
        for (int i = 0; i < walls; ++i)
            house.addFreeWall({2.0f * i, 0.0f}, {2.0f * i + 1.0f, 0.0f});
        std::vector<arch::ControlPoint*> points;
        for (int i = 0; i <= group; ++i)
            points.push_back(house.addControlPointAt({2.0f * i, 10.0f}));
        house.inGroup([&] {
            for (int i = 0; i < group; ++i)
                house.storey().createWallBetween(points[i], points[i + 1]);
        });
        node.update(0.0f);
    }

    dmvtest::Editor editor;
    dmvtest::HouseFixture house;
    core::StoreyNode node;
};

int wallCount() { return smokeRun() ? 50 : 500; }

// Undo and redo of the last group, the wall list read after each.
void runUndoRedo(benchmark::State& state, int group)
{
    Storey storey(wallCount(), group, &g_factory);
    g_factory.constructed = 0;
    for (auto _ : state) {
        storey.house.undoStack().undo();
        benchmark::DoNotOptimize(storey.node.getWallEntities().size());
        storey.house.undoStack().redo();
        benchmark::DoNotOptimize(storey.node.getWallEntities().size());
    }
    state.counters["walls"] = static_cast<double>(storey.house.storey().getWalls().size());
    state.counters["constructed"] = benchmark::Counter(static_cast<double>(g_factory.constructed),
                                                       benchmark::Counter::kAvgIterations);
}

void BM_OneWallThroughTheBinding(benchmark::State& state) { runUndoRedo(state, 1); }

// The model's own share: the same undo and redo with nobody reading the entity list.
void BM_OneWallModelOnly(benchmark::State& state)
{
    Storey storey(wallCount(), 1);
    for (auto _ : state) {
        storey.house.undoStack().undo();
        storey.house.undoStack().redo();
    }
    storey.node.update(0.0f);
}

// The reference: every wall's entity deleted and made again, twice (as for undo and redo).
void BM_OneWallNaiveRebuild(benchmark::State& state)
{
    Storey storey(wallCount(), 1);
    std::vector<std::unique_ptr<core::ElementEntity>> entities;
    for (auto _ : state) {
        for (int round = 0; round < 2; ++round) {
            entities.clear();
            for (arch::Wall* wall : storey.house.storey().getWalls())
                entities.push_back(std::make_unique<core::ElementEntity>(wall, nullptr));
            benchmark::DoNotOptimize(entities.size());
        }
    }
    entities.clear();
    state.counters["walls"] = static_cast<double>(storey.house.storey().getWalls().size());
}

void BM_HundredWallGroupUndoRedo(benchmark::State& state) { runUndoRedo(state, 100); }

// 2,000 entities, each bound to a wall, updated once per frame.
void runFrames(benchmark::State& state, bool skinChange)
{
    core::Settings settings;
    settings.setSkin("A");
    const int count = smokeRun() ? 200 : 2000;
    Storey storey(count, 0);
    const core::StoreyNode::EntityList& entities = storey.node.getWallEntities();
    for (core::ElementEntity* entity : entities)
        entity->update();
    bool flip = false;
    for (auto _ : state) {
        if (skinChange) {
            flip = !flip;
            settings.setSkin(flip ? "B" : "A");
        }
        for (core::ElementEntity* entity : entities)
            entity->update();
    }
    state.counters["entities"] = static_cast<double>(entities.size());
    state.counters["per_entity"] = benchmark::Counter(static_cast<double>(entities.size()),
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

void BM_FrameOfIdleEntities(benchmark::State& state) { runFrames(state, false); }

void BM_FrameAfterSkinChange(benchmark::State& state) { runFrames(state, true); }

} // namespace

BENCHMARK(BM_OneWallThroughTheBinding)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneWallModelOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneWallNaiveRebuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HundredWallGroupUndoRedo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameOfIdleEntities)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameAfterSkinChange)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
