// Saving and loading one storey of a grid house with rooms, windows and furniture, side by side
// with a bare serialise and parse of the same message: the difference is what the model's own
// save and load cost on top of the wire format.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "Architecture/Architecture.h"
#include "Architecture/Object.h"
#include "Architecture/Storey.h"
#include "Architecture/architecture.pb.h"
#include "support/GridHouse.h"
#include "support/HouseFixture.h"

namespace {

bool smoke()
{
    return std::getenv("DMV_BENCH_SMOKE") != nullptr;
}

// One save fills both forms that the benchmarks read: the message goes to the bare serialise, and
// the bytes made from it go to the load and the parse. All four therefore measure the same storey.
struct Saved {
    std::unique_ptr<dmvtest::HouseFixture> house{new dmvtest::HouseFixture};
    proto::arch::Storey message;
    std::string bytes;

    Saved()
    {
        const std::size_t walls = smoke() ? 50 : 500;
        const std::size_t objects = smoke() ? 30 : 300;
        dmvtest::GridHouseShape shape = dmvtest::gridShapeForWalls(walls);
        shape.rooms = true;
        shape.openings = shape.columns * shape.rows;
        dmvtest::buildGridHouse(*house, shape);
        // The count starts at the objects the grid house already has, so `objects` is a total to
        // reach, not a number to add. They stand one unit apart, 40 to a row: i = 85 lands at
        // (5.5, 2.5).
        for (std::size_t i = house->storey().getObjects().size(); i < objects; ++i)
            house->addObject(arch::Object::FreeStanding, {0.5f + static_cast<float>(i % 40), 0.5f + static_cast<float>(i / 40)});
        house->storey().saveToProto(&message);
        message.SerializeToString(&bytes);
    }
};

Saved& saved()
{
    // Built at the first call and kept until the program exits, so later callers share the storey
    // instead of building it again.
    static Saved instance;
    return instance;
}

void counters(benchmark::State& state)
{
    // Read from the stored message, after the caller's loop, so the counters cost no measured
    // time.
    const proto::arch::Storey& m = saved().message;
    state.counters["walls"] = m.walls_size();
    state.counters["rooms"] = m.rooms_size();
    state.counters["objects"] = m.objects_size();
    state.counters["bytes"] = static_cast<double>(saved().bytes.size());
}

void BM_SaveStorey(benchmark::State& state)
{
    // The message and the string are new in each pass, so their allocation is part of the figure.
    for (auto _ : state) {
        proto::arch::Storey message;
        saved().house->storey().saveToProto(&message);
        std::string bytes;
        message.SerializeToString(&bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    counters(state);
}

void BM_SerialiseOnly(benchmark::State& state)
{
    // The string is new here as well, which leaves filling the message as the difference from the
    // full save.
    for (auto _ : state) {
        std::string bytes;
        saved().message.SerializeToString(&bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    counters(state);
}

void BM_LoadStorey(benchmark::State& state)
{
    for (auto _ : state) {
        proto::arch::Storey message;
        message.ParseFromString(saved().bytes);
        // An empty house is made and destroyed in each pass, so loading never meets walls from the
        // pass before; that cost counts in the load figure.
        dmvtest::HouseFixture target;
        target.storey().loadFromProto(message);
        benchmark::DoNotOptimize(target.storey().getWalls().size());
    }
    counters(state);
}

void BM_ParseOnly(benchmark::State& state)
{
    for (auto _ : state) {
        proto::arch::Storey message;
        message.ParseFromString(saved().bytes);
        benchmark::DoNotOptimize(message.walls_size());
    }
    counters(state);
}

} // namespace

BENCHMARK(BM_SaveStorey)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SerialiseOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadStorey)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
