// Lazy bound properties against an eager recompute-everything loop over the same formulas:
// 1,000 owners x 10 computed properties (chains and fans) over 10,000 stored sources.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "Utilities/Property.h"

using utilities::BasicProperty;
using utilities::Property;

namespace {

bool smoke()
{
    return std::getenv("DMV_BENCH_SMOKE") != nullptr;
}

int ownerCount()
{
    return smoke() ? 100 : 1000;
}

struct World;

// Each owner reads its own ten sources and the first of the next owner's: a fan-in (p0),
// a chain (p1..p5), a fan-out (p6..p8 all read p5) and a fan-in again (p9).
struct Owner {
    World* w = nullptr;
    int first = 0;

    void emptySlot() {}
    float src(int k) const;
    float next() const;

    float b0();
    float b1();
    float b2();
    float b3();
    float b4();
    float b5();
    float b6();
    float b7();
    float b8();
    float b9();

    template <float (Owner::*B)()>
    using P = Property<float, Owner, B, &Owner::emptySlot>;
    P<&Owner::b0> p0 { this };
    P<&Owner::b1> p1 { this };
    P<&Owner::b2> p2 { this };
    P<&Owner::b3> p3 { this };
    P<&Owner::b4> p4 { this };
    P<&Owner::b5> p5 { this };
    P<&Owner::b6> p6 { this };
    P<&Owner::b7> p7 { this };
    P<&Owner::b8> p8 { this };
    P<&Owner::b9> p9 { this };

    float readAll() const
    {
        return p0.get() + p1.get() + p2.get() + p3.get() + p4.get() + p5.get() + p6.get() + p7.get()
            + p8.get() + p9.get();
    }
};

struct World {
    void emptySlot() {}
    using Source = BasicProperty<float, World, &World::emptySlot>;
    std::vector<std::unique_ptr<Source>> sources;
    std::vector<std::unique_ptr<Owner>> owners;
    long runs = 0;

    World()
    {
        const int n = ownerCount();
        for (int i = 0; i < n * 10; ++i)
            sources.push_back(std::make_unique<Source>(this, float(i % 7)));
        for (int i = 0; i < n; ++i) {
            owners.push_back(std::make_unique<Owner>());
            owners.back()->w = this;
            owners.back()->first = i * 10;
        }
        readAll();
    }
    float readAll() const
    {
        float sum = 0;
        for (const auto& o : owners)
            sum += o->readAll();
        return sum;
    }
};

float Owner::src(int k) const
{
    return w->sources[std::size_t(first + k)]->get();
}
float Owner::next() const
{
    return w->sources[std::size_t(first + 10) % w->sources.size()]->get();
}
// clang-format off
float Owner::b0() { ++w->runs; return src(0) + src(1) + src(2) + next(); }
float Owner::b1() { ++w->runs; return p0.get() * 0.5f + src(3); }
float Owner::b2() { ++w->runs; return p1.get() + src(4); }
float Owner::b3() { ++w->runs; return p2.get() + 1.0f; }
float Owner::b4() { ++w->runs; return p3.get() + src(5); }
float Owner::b5() { ++w->runs; return p4.get() * 0.25f; }
float Owner::b6() { ++w->runs; return p5.get() + src(6); }
float Owner::b7() { ++w->runs; return p5.get() * src(7); }
float Owner::b8() { ++w->runs; return p5.get() - src(8); }
float Owner::b9() { ++w->runs; return p6.get() + p7.get() + p8.get() + src(9); }
// clang-format on

// The same formulas, recomputed for every owner after each change.
struct EagerWorld {
    std::vector<float> sources;
    std::vector<float> values; // 10 per owner

    EagerWorld()
    {
        const int n = ownerCount();
        for (int i = 0; i < n * 10; ++i)
            sources.push_back(float(i % 7));
        values.resize(sources.size());
        recomputeAll();
    }
    void recomputeAll()
    {
        const std::size_t n = sources.size();
        for (std::size_t f = 0; f < n; f += 10) {
            const float* s = &sources[f];
            float* v = &values[f];
            v[0] = s[0] + s[1] + s[2] + sources[(f + 10) % n];
            v[1] = v[0] * 0.5f + s[3];
            v[2] = v[1] + s[4];
            v[3] = v[2] + 1.0f;
            v[4] = v[3] + s[5];
            v[5] = v[4] * 0.25f;
            v[6] = v[5] + s[6];
            v[7] = v[5] * s[7];
            v[8] = v[5] - s[8];
            v[9] = v[6] + v[7] + v[8] + s[9];
        }
    }
    float readAll() const
    {
        float sum = 0;
        for (float v : values)
            sum += v;
        return sum;
    }
};

// Sources to set, spread over the world; each set stores a value never stored before.
std::vector<std::size_t> setOrder(std::size_t sources)
{
    std::mt19937 rng(7);
    std::vector<std::size_t> order(4096);
    for (auto& s : order)
        s = rng() % sources;
    return order;
}

void reportPerBinding(benchmark::State& state, long runs, long reads)
{
    const double iterations = double(state.iterations());
    state.counters["bindings_rerun"] = benchmark::Counter(double(runs) / iterations);
    state.counters["reads"] = benchmark::Counter(double(reads) / iterations);
    // Time per re-run binding (an invalidated dependent read back), per iteration's work.
    state.counters["t_per_rerun"]
        = benchmark::Counter(double(runs), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Lazy_CleanReadAll(benchmark::State& state)
{
    World world;
    long reads = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(world.readAll());
        reads += long(world.owners.size()) * 10;
    }
    state.counters["t_per_read"]
        = benchmark::Counter(double(reads), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Eager_ReadAll(benchmark::State& state)
{
    EagerWorld world;
    long reads = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(world.readAll());
        reads += long(world.values.size());
    }
    state.counters["t_per_read"]
        = benchmark::Counter(double(reads), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// `sets` sets per iteration, each of a value never stored before, then `after` (given the last
// source set) reads back what the benchmark wants.
template <typename Set, typename After>
void runSets(benchmark::State& state, std::size_t sourceCount, int sets, Set set, After after)
{
    const auto order = setOrder(sourceCount);
    std::size_t k = 0;
    float value = 100.0f;
    for (auto _ : state) {
        std::size_t s = 0;
        for (int i = 0; i < sets; ++i) {
            s = order[k++ & 4095];
            set(s, value += 1.0f);
        }
        after(s);
    }
}

void lazySets(benchmark::State& state, int sets, bool readAffectedOnly)
{
    World world;
    world.runs = 0;
    const std::size_t owners = world.owners.size();
    runSets(
        state, world.sources.size(), sets, [&](std::size_t s, float v) { world.sources[s]->set(v); },
        [&](std::size_t s) {
            if (!readAffectedOnly) {
                benchmark::DoNotOptimize(world.readAll());
                return;
            }
            // The source's owner, and the previous one, which reads its first source.
            benchmark::DoNotOptimize(world.owners[s / 10]->readAll());
            benchmark::DoNotOptimize(world.owners[(s / 10 + owners - 1) % owners]->readAll());
        });
    reportPerBinding(state, world.runs, long(state.iterations()) * (readAffectedOnly ? 20 : long(owners) * 10));
}

void eagerSets(benchmark::State& state, int sets, bool recomputeEachSet)
{
    EagerWorld world;
    runSets(
        state, world.sources.size(), sets,
        [&](std::size_t s, float v) {
            world.sources[s] = v;
            if (recomputeEachSet)
                world.recomputeAll();
        },
        [&](std::size_t) {
            if (!recomputeEachSet)
                world.recomputeAll();
            benchmark::DoNotOptimize(world.readAll());
        });
    state.counters["bindings_rerun"]
        = benchmark::Counter(double(recomputeEachSet ? sets : 1) * double(world.values.size()));
}

// One set, then the owners it reaches read back (all ten properties of each).
void BM_Lazy_OneSet_ReadAffected(benchmark::State& state)
{
    lazySets(state, 1, true);
}
// One set, then a whole frame reads every property.
void BM_Lazy_OneSet_ReadAll(benchmark::State& state)
{
    lazySets(state, 1, false);
}
void BM_Eager_OneSet_RecomputeAll(benchmark::State& state)
{
    eagerSets(state, 1, false);
}
// A burst of 1,000 sets, then a whole frame reads every property.
void BM_Lazy_Burst1000_ReadAll(benchmark::State& state)
{
    lazySets(state, 1000, false);
}
// The eager loop recomputing once after the burst (the best case for it)...
void BM_Eager_Burst1000_RecomputeAll(benchmark::State& state)
{
    eagerSets(state, 1000, false);
}
// ...and as a change-driven system must run it: after every set.
void BM_Eager_Burst1000_RecomputeEach(benchmark::State& state)
{
    eagerSets(state, 1000, true);
}

// DMV_BENCH_ITERATIONS fixes the iteration count, so that a profiler's totals divide by it.
void fixedIterations(benchmark::internal::Benchmark* b)
{
    if (const char* n = std::getenv("DMV_BENCH_ITERATIONS"))
        b->Iterations(std::atol(n));
}

} // namespace

BENCHMARK(BM_Lazy_CleanReadAll)->Apply(fixedIterations);
BENCHMARK(BM_Eager_ReadAll)->Apply(fixedIterations);
BENCHMARK(BM_Lazy_OneSet_ReadAffected)->Apply(fixedIterations);
BENCHMARK(BM_Lazy_OneSet_ReadAll)->Apply(fixedIterations);
BENCHMARK(BM_Eager_OneSet_RecomputeAll)->Apply(fixedIterations);
BENCHMARK(BM_Lazy_Burst1000_ReadAll)->Apply(fixedIterations);
BENCHMARK(BM_Eager_Burst1000_RecomputeAll)->Apply(fixedIterations);
BENCHMARK(BM_Eager_Burst1000_RecomputeEach)->Apply(fixedIterations);

BENCHMARK_MAIN();
