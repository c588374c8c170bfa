// One control point of a grid house with windows moves; then every wall footprint and every
// object's effective transform is read again. Lazily, only the footprints and objects near the
// moved point are derived again; the reference detaches and re-attaches every wall, so every
// footprint and every object on a wall is derived from scratch.
// Counters "footprints" and "objects": evaluations per move; they must not grow with the house.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/Object.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "support/GridHouse.h"
#include "support/HouseFixture.h"
#include "MovingGridHouse.h"

namespace {

struct House : dmvbench::MovingGridHouse {
    explicit House(std::size_t walls) : MovingGridHouse(shapeFor(walls)) { readAll(); }

    static dmvtest::GridHouseShape shapeFor(std::size_t walls)
    {
        dmvtest::GridHouseShape shape = dmvtest::gridShapeForWalls(walls);
        shape.rooms = true;
        shape.openings = shape.columns * shape.rows;
        return shape;
    }

    float readAll()
    {
        float sum = 0.0f;
        for (arch::Wall* wall : fixture.storey().getWalls())
            sum += wall->getGeometry().contours.front()[2].x;
        for (arch::Object* object : fixture.storey().getObjects())
            sum += object->getTransform().position.x;
        return sum;
    }
};

void runMove(benchmark::State& state, bool full)
{
    House& house = dmvbench::houseOf<House>(static_cast<std::size_t>(state.range(0)));
    std::uint64_t footprints = 0, objects = 0;
    for (auto _ : state) {
        const std::uint64_t f0 = arch::Wall::footprintRuns();
        const std::uint64_t o0 = arch::Object::transformRuns();
        house.move();
        if (full)
            house.detachAndReattachAll();
        benchmark::DoNotOptimize(house.readAll());
        footprints += arch::Wall::footprintRuns() - f0;
        objects += arch::Object::transformRuns() - o0;
    }
    state.counters["walls"] = static_cast<double>(house.fixture.storey().getWalls().size());
    state.counters["footprints"] = benchmark::Counter(static_cast<double>(footprints), benchmark::Counter::kAvgIterations);
    state.counters["objects"] = benchmark::Counter(static_cast<double>(objects), benchmark::Counter::kAvgIterations);
}

void BM_MoveLazy(benchmark::State& state)
{
    runMove(state, false);
}

void BM_MoveFullRebuild(benchmark::State& state)
{
    runMove(state, true);
}

} // namespace

BENCHMARK(BM_MoveLazy)->Apply(dmvbench::houseSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveFullRebuild)->Apply(dmvbench::houseSizes)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
