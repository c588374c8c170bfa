// Parsing and writing a house-sized scene record through the checked helpers, on the heap
// and on an arena, against the runtime's own calls and a plain copy of the same bytes (the
// memory-bandwidth floor).
#include <benchmark/benchmark.h>

#include <google/protobuf/arena.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Core/core.pb.h"
#include "Utilities/ProtoFile.h"
#include "support/SceneFixture.h"

namespace {

// The scene is filled and written once, on the first call, and every benchmark then reads the same
// bytes. Callers fetch them before their timed loop, so that first build is never measured. The
// reference stays valid until the program exits.
const std::string& sceneBytes()
{
    static const std::string bytes = [] {
        const bool smoke = std::getenv("DMV_BENCH_SMOKE") != nullptr;
        proto::core::SceneManager scene;
        if (smoke)
            dmvtest::fillScene(&scene, 200, 40, 300);
        else
            dmvtest::fillScene(&scene, 2000, 400, 3000);
        std::string out;
        utilities::serializeMessage(scene, &out);
        return out;
    }();
    return bytes;
}

void BM_ParseHeap(benchmark::State& state)
{
    const std::string& bytes = sceneBytes();
    for (auto _ : state) {
        // A new message each pass, because a reused protobuf message keeps memory from the pass
        // before and would parse faster. Building and destroying it are part of the time.
        proto::core::SceneManager scene;
        benchmark::DoNotOptimize(utilities::parseMessage(bytes, &scene, "bench"));
    }
    // The input size times the passes lets the library report bytes per second, comparable with
    // the memcpy rate.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

void BM_ParseArena(benchmark::State& state)
{
    const std::string& bytes = sceneBytes();
    google::protobuf::ArenaOptions options;
    // Blocks start at 1 MiB and grow to 8 MiB at most, so a large scene needs few trips to the
    // heap.
    options.start_block_size = 1 << 20;
    options.max_block_size = 8 << 20;
    for (auto _ : state) {
        // The arena owns the message and releases it in one go at the end of the pass, which is
        // timed as well. The message must not be deleted or used after that.
        google::protobuf::Arena arena(options);
        auto* scene = google::protobuf::Arena::CreateMessage<proto::core::SceneManager>(&arena);
        benchmark::DoNotOptimize(utilities::parseMessage(bytes, scene, "bench"));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_Serialize(benchmark::State& state)
{
    proto::core::SceneManager scene;
    utilities::parseMessage(sceneBytes(), &scene, "bench");
    std::string out;
    for (auto _ : state) {
        // Clearing normally keeps the string's capacity, so passes after the first measure writing
        // rather than growth of the buffer.
        out.clear();
        benchmark::DoNotOptimize(utilities::serializeMessage(scene, &out));
    }
    // out still holds the last pass's bytes, so its size is that of one pass.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}

void BM_SerializeArena(benchmark::State& state)
{
    // Lives outside the loop: the arena decides here how the source message lies in memory, and
    // its own set-up is not timed.
    google::protobuf::Arena arena;
    auto* scene = google::protobuf::Arena::CreateMessage<proto::core::SceneManager>(&arena);
    utilities::parseMessage(sceneBytes(), scene, "bench");
    std::string out;
    for (auto _ : state) {
        out.clear();
        benchmark::DoNotOptimize(utilities::serializeMessage(*scene, &out));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}

// The runtime's own checked calls, for the cost of the helpers' checks and logging.
void BM_RuntimeParseFromString(benchmark::State& state)
{
    const std::string& bytes = sceneBytes();
    for (auto _ : state) {
        proto::core::SceneManager scene;
        benchmark::DoNotOptimize(scene.ParseFromString(bytes));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_RuntimeSerializeToString(benchmark::State& state)
{
    proto::core::SceneManager scene;
    scene.ParseFromString(sceneBytes());
    std::string out;
    for (auto _ : state) {
        out.clear();
        // The && stops a message that lacks required fields from being written at all.
        benchmark::DoNotOptimize(scene.IsInitialized() && scene.SerializeToString(&out));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}

void BM_ReferenceMemcpy(benchmark::State& state)
{
    const std::string& bytes = sceneBytes();
    // Sized up front, so the loop has no allocation in it.
    std::string copy(bytes.size(), '\0');
    for (auto _ : state) {
        std::memcpy(&copy[0], bytes.data(), bytes.size());
        // Makes the compiler treat the copied bytes as read; without it the repeated copy could be
        // dropped.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

} // namespace

BENCHMARK(BM_ParseHeap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseArena)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Serialize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerializeArena)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RuntimeParseFromString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RuntimeSerializeToString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceMemcpy)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
