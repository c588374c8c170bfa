#pragma once
// What the per-move benchmarks share: a grid house whose middle junction moves back and
// forth, the reference that makes every wall derive again from scratch, and one house per size
// kept across benchmark runs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "support/GridHouse.h"
#include "support/HouseFixture.h"

namespace dmvbench {

inline bool smokeRun() { return std::getenv("DMV_BENCH_SMOKE") != nullptr; }

struct MovingGridHouse {
    dmvtest::HouseFixture fixture;
    arch::ControlPoint* moved = nullptr;
    math::Vector2f home;
    bool away = false;

    explicit MovingGridHouse(const dmvtest::GridHouseShape& shape)
    {
        dmvtest::buildGridHouse(fixture, shape);
        // An inner junction near the middle: four walls and four contours meet there.
        home = math::Vector2f((shape.columns / 2) * shape.cellWidth, (shape.rows / 2) * shape.cellDepth);
        moved = fixture.controlPointAt(home);
    }

    void move()
    {
        away = !away;
        const math::Vector2f target = away ? home + math::Vector2f(0.05f, 0.03f) : home;
        const std::vector<arch::Node*> nodes = moved->nodes();
        for (arch::Node* node : nodes)
            node->setPositionWithoutCommand(target);
    }

    void detachAndReattachAll()
    {
        for (arch::Wall* wall : fixture.storey().getWalls()) {
            arch::ControlPoint* a = wall->controlPoint(0);
            arch::ControlPoint* b = wall->controlPoint(1);
            wall->setControlPointsWithoutCommand(nullptr, nullptr);
            wall->setControlPointsWithoutCommand(a, b);
        }
    }
};

// The house sizes every per-move benchmark runs at; the smoke run keeps to small ones.
inline void houseSizes(benchmark::internal::Benchmark* b)
{
    if (smokeRun()) {
        b->Arg(50)->Arg(200);
        return;
    }
    b->Arg(50)->Arg(500)->Arg(2000);
}

// One house of each size per program, built on first use.
template <typename House>
House& houseOf(std::size_t walls)
{
    static std::map<std::size_t, std::unique_ptr<House>> houses;
    std::unique_ptr<House>& slot = houses[walls];
    if (!slot)
        slot.reset(new House(walls));
    return *slot;
}

} // namespace dmvbench
