// One drag frame of the merge solver while a wall end is dragged off an inner junction of a
// grid house with rooms: the previous frame undone, the move replayed, snapped, merged and
// checked. The storey-wide phases walk every wall, room and control point; the reference keeps
// them to the neighbourhood of the move through the spatial index (same result, tested).
// Counters "median_ms" and "p95_ms" are over the frames of the run.
// Automatic rooms on n x n lattices of free walls: the bounded ring search against the
// unbounded one (small lattices only: the unbounded search explodes beyond them).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <limits>
#include <vector>

#include "Architecture/Architecture.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Core/Tools/AutomaticRoomCreator.h"
#include "Core/Entities/MergeSolver.h"
#include "MovingGridHouse.h"

namespace {

struct House : dmvbench::MovingGridHouse {
    explicit House(std::size_t walls) : MovingGridHouse(shapeFor(walls)) {}

    static dmvtest::GridHouseShape shapeFor(std::size_t walls)
    {
        dmvtest::GridHouseShape shape = dmvtest::gridShapeForWalls(walls);
        shape.rooms = true;
        return shape;
    }
};

void counters(benchmark::State& state, std::vector<double>& samples, std::size_t walls)
{
    std::sort(samples.begin(), samples.end());
    if (!samples.empty()) {
        state.counters["median_ms"] = samples[samples.size() / 2];
        state.counters["p95_ms"] = samples[std::min(samples.size() - 1, samples.size() * 95 / 100)];
    }
    state.counters["walls"] = static_cast<double>(walls);
}

void runFrame(benchmark::State& state, bool neighbourhoodOnly)
{
    House& house = dmvbench::houseOf<House>(static_cast<std::size_t>(state.range(0)));
    arch::Storey& storey = house.fixture.storey();
    arch::Wall* wall = house.moved->walls().front();
    const arch::Id wallId = wall->getId();
    const int end = wall->endIndexOf(house.moved);
    house.fixture.beginGroup();
    core::MergeSolver solver(&storey);
    solver.setNeighbourhoodOnly(neighbourhoodOnly);
    solver.openFrame();
    std::vector<double> samples;
    bool away = false;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        solver.undoFrame();
        solver.beginFrame();
        // The undone frame re-made the junction: find the wall's end again by id.
        arch::Wall* dragged = storey.getWall(wallId);
        arch::ControlPoint* point = dragged ? dragged->controlPoint(end) : nullptr;
        if (!point) {
            state.SkipWithError("the dragged wall end is gone");
            break;
        }
        solver.beginMove({point->getId()}, {wallId});
        away = !away;
        if (arch::ControlPoint* moving = storey.getControlPoint(point->getId()))
            moving->moveNodes(house.home + (away ? math::Vector2f(0.6f, 0.45f) : math::Vector2f(0.5f, 0.55f)));
        solver.endMove(true, {}, false);
        solver.updateValidity();
        samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    solver.undoFrame();
    solver.keepFrame();
    house.fixture.endGroup();
    counters(state, samples, storey.getWalls().size());
}

void BM_MergeFrameStoreyWide(benchmark::State& state)
{
    runFrame(state, false);
}

void BM_MergeFrameNeighbourhood(benchmark::State& state)
{
    runFrame(state, true);
}

void mergeSizes(benchmark::internal::Benchmark* b)
{
    if (dmvbench::smokeRun())
        b->Arg(50)->Arg(200);
    else
        b->Arg(500)->Arg(2000);
}

void runLattice(benchmark::State& state, bool bounded)
{
    const int n = static_cast<int>(state.range(0));
    dmvtest::HouseFixture lattice;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j < n; ++j) {
            lattice.addFreeWall({float(j), float(i)}, {float(j + 1), float(i)});
            lattice.addFreeWall({float(i), float(j)}, {float(i), float(j + 1)});
        }
    const arch::ControlPoint* seed = lattice.controlPointAt({1, 1});
    std::size_t rings = 0;
    for (auto _ : state) {
        std::vector<arch::Id> ids{seed->getId()};
        core::AutomaticRoomCreator creator(&lattice.storey());
        if (!bounded)
            creator.setRingSearchBound(std::numeric_limits<std::size_t>::max() / core::AutomaticRoomCreator::kStepsPerRing);
        lattice.inGroup([&] { benchmark::DoNotOptimize(creator.createRoomsFromWalls(ids, "", "", false, true)); });
        rings = creator.ringsExamined();
        lattice.undoStack().undo();
    }
    state.counters["rings_last_search"] = static_cast<double>(rings);
}

void BM_AutoRoomsBounded(benchmark::State& state)
{
    runLattice(state, true);
}

void BM_AutoRoomsUnbounded(benchmark::State& state)
{
    runLattice(state, false);
}

} // namespace

BENCHMARK(BM_MergeFrameStoreyWide)->Apply(mergeSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeFrameNeighbourhood)->Apply(mergeSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoRoomsBounded)->DenseRange(3, 7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoRoomsUnbounded)->DenseRange(3, 4)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
