// Walls stacked on one pair of control points, as a damaged or converted file can hold them:
// both points move and every footprint is read again. The reference holds as many walls, each
// on a pair of its own along a row, all of whose points move. Per wall the two should cost
// alike; a stack whose junction work grows with its height falls behind as it grows.
//
// Objects placed on the walls of a grid house: each placement asks which wall face the
// object's box touches. The reference places on the floor, which asks only the rooms.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/Object.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "MovingGridHouse.h"
#include "support/GridHouse.h"
#include "support/HouseFixture.h"

namespace {

struct WallRow {
    dmvtest::HouseFixture fixture;
    std::vector<arch::ControlPoint*> points;
    bool away = false;

    WallRow(std::size_t walls, bool stacked)
    {
        if (stacked) {
            fixture.addFreeWall({0, 0}, {4, 0});
            arch::ControlPoint* a = fixture.controlPointAt({0, 0});
            arch::ControlPoint* b = fixture.controlPointAt({4, 0});
            fixture.inGroup([&] {
                for (std::size_t i = 1; i < walls; ++i)
                    fixture.storey().createWallBetween(a, b);
            });
        } else {
            for (std::size_t i = 0; i < walls; ++i)
                fixture.addFreeWall({5.0f * static_cast<float>(i), 0}, {5.0f * static_cast<float>(i) + 4.0f, 0});
        }
        for (const auto& entry : fixture.storey().getControlPoints())
            points.push_back(entry.second);
        readAll();
    }

    void moveAll()
    {
        away = !away;
        const math::Vector2f step(0.0f, away ? 0.05f : -0.05f);
        for (arch::ControlPoint* point : points) {
            const math::Vector2f target = point->position() + step;
            const std::vector<arch::Node*> nodes = point->nodes();
            for (arch::Node* node : nodes)
                node->setPositionWithoutCommand(target);
        }
    }

    float readAll()
    {
        float sum = 0.0f;
        for (arch::Wall* wall : fixture.storey().getWalls())
            sum += wall->getGeometry().contours.front()[2].x;
        return sum;
    }
};

void runRow(benchmark::State& state, bool stacked)
{
    WallRow row(static_cast<std::size_t>(state.range(0)), stacked);
    for (auto _ : state) {
        row.moveAll();
        benchmark::DoNotOptimize(row.readAll());
    }
    state.counters["walls"] = static_cast<double>(row.fixture.storey().getWalls().size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StackedWallFootprints(benchmark::State& state)
{
    runRow(state, true);
}

void BM_SpreadWallFootprints(benchmark::State& state)
{
    runRow(state, false);
}

void stackSizes(benchmark::internal::Benchmark* b)
{
    if (dmvbench::smokeRun()) {
        b->Arg(64);
        return;
    }
    b->Arg(64)->Arg(256)->Arg(1024);
}

struct PlacementHouse {
    dmvtest::HouseFixture fixture;
    std::vector<arch::Object*> objects;

    explicit PlacementHouse(std::size_t walls)
    {
        dmvtest::GridHouseShape shape = dmvtest::gridShapeForWalls(walls);
        shape.rooms = true;
        dmvtest::buildGridHouse(fixture, shape);
        // One object beside each wall's middle, its box 5 cm into the wall.
        for (arch::Wall* wall : fixture.storey().getWalls()) {
            const math::Segment2f s = wall->segment();
            const math::Vector2f mid = (s.start + s.end) * 0.5f;
            const math::Vector2f normal = (s.end - s.start).normalizedOrZero();
            objects.push_back(fixture.addObject(arch::Object::FreeStanding,
                                                mid + math::Vector2f(-normal.y, normal.x) * 0.55f));
        }
    }
};

void runPlacement(benchmark::State& state, bool walls)
{
    PlacementHouse& house = dmvbench::houseOf<PlacementHouse>(static_cast<std::size_t>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        arch::Object* object = house.objects[i++ % house.objects.size()];
        if (walls)
            benchmark::DoNotOptimize(object->computeWallConstraint(false));
        else
            benchmark::DoNotOptimize(object->computeFloorConstraint());
    }
    state.counters["walls"] = static_cast<double>(house.fixture.storey().getWalls().size());
}

void BM_PlaceOnWall(benchmark::State& state)
{
    runPlacement(state, true);
}

void BM_PlaceOnFloor(benchmark::State& state)
{
    runPlacement(state, false);
}

} // namespace

BENCHMARK(BM_StackedWallFootprints)->Apply(stackSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpreadWallFootprints)->Apply(stackSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlaceOnWall)->Apply(dmvbench::houseSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlaceOnFloor)->Apply(dmvbench::houseSizes)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
