// One control point of a grid house moves; then every wall's thickness, faces and rooms are
// read again. Lazily, only the walls around the moved point re-run their bindings; the
// reference detaches and re-attaches every wall, so each one recomputes from scratch.
// Counter "reruns": wall bindings run per move; it must not grow with the house.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/NodeAnchor.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "support/GridHouse.h"
#include "support/HouseFixture.h"
#include "MovingGridHouse.h"

namespace {

struct House : dmvbench::MovingGridHouse {
    explicit House(std::size_t walls) : MovingGridHouse(dmvtest::gridShapeForWalls(walls)) { readAll(); }

    float readAll()
    {
        float sum = 0.0f;
        for (arch::Wall* wall : fixture.storey().getWalls()) {
            sum += wall->thickness();
            for (int end = 0; end < 2; ++end)
                for (int code : {arch::Wall::LeftSide, arch::Wall::RightSide})
                    if (arch::NodeAnchorSide* side = wall->nodeAnchorSide(end, code))
                        sum += side->height();
            sum += static_cast<float>(wall->rooms().size());
            sum += wall->getGeometry().contours.size();
        }
        return sum;
    }
};

enum class Mode { ReadOnly, Lazy, Full };

void runMove(benchmark::State& state, Mode mode)
{
    House& house = dmvbench::houseOf<House>(static_cast<std::size_t>(state.range(0)));
    std::uint64_t reruns = 0;
    for (auto _ : state) {
        arch::Wall::resetBindingRuns();
        if (mode != Mode::ReadOnly)
            house.move();
        if (mode == Mode::Full)
            house.detachAndReattachAll();
        benchmark::DoNotOptimize(house.readAll());
        reruns += arch::Wall::bindingRuns();
    }
    state.counters["walls"] = static_cast<double>(house.fixture.storey().getWalls().size());
    state.counters["reruns"] = benchmark::Counter(static_cast<double>(reruns), benchmark::Counter::kAvgIterations);
}

// The floor: reading every wall with nothing changed.
void BM_ReadOnly(benchmark::State& state)
{
    runMove(state, Mode::ReadOnly);
}

void BM_MoveLazy(benchmark::State& state)
{
    runMove(state, Mode::Lazy);
}

void BM_MoveFullRecompute(benchmark::State& state)
{
    runMove(state, Mode::Full);
}

} // namespace

BENCHMARK(BM_ReadOnly)->Apply(dmvbench::houseSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveLazy)->Apply(dmvbench::houseSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveFullRecompute)->Apply(dmvbench::houseSizes)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
