// Storey spatial indexes against a linear scan over the same elements, in one run.
// Control points stand in for nodes (10^4); wires and comments that file themselves in the
// node-list and object indexes stand in for node lists (2,000) and objects (1,000).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "Architecture/Architecture.h"
#include "Architecture/Comment.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/Shallow.h"
#include "Architecture/SpatialIndex.h"
#include "Architecture/Storey.h"
#include "Architecture/Wire.h"
#include "support/HouseFixture.h"

namespace {

// Only the variable's presence counts: set to 0 or to nothing at all, it still selects the small
// sizes.
bool smoke()
{
    return std::getenv("DMV_BENCH_SMOKE") != nullptr;
}

// A wire filed in the storey's node-list index the way node lists file themselves.
class IndexedWire : public arch::Wire {
public:
    // Marks the wire dirty rather than filing a box, because its end points are set only after
    // construction.
    IndexedWire(arch::Storey* storey, arch::Id id, arch::ElementBoxIndex* index) : Wire(storey, id), m_index(index)
    {
        m_index->markDirty(this);
    }
    // The index holds raw pointers to its wires, so a wire takes itself out before it dies; the
    // index has to outlive it.
    ~IndexedWire() override { m_index->remove(this); }
    void onAABBChanged() override
    {
        m_index->update(this, m_aabb.getStoredValue());
        Element::onAABBChanged();
    }
    // Marks only, so several changes between two queries compute no box here.
    void onAABBDirtyChanged() override { m_index->markDirty(this); }

private:
    arch::ElementBoxIndex* m_index;
};

struct House {
    dmvtest::HouseFixture fixture;
    std::vector<arch::ControlPoint*> points;
    std::vector<arch::Element*> boxed;
    std::vector<math::Vector2f> centres;
    std::vector<math::AABB2f> regions;
    // One fixed-seed generator feeds the constructor and then moveSome(), so an added or reordered
    // draw changes every position drawn after it.
    std::mt19937 rng{42};
    float extent;

    House()
    {
        const int pointCount = smoke() ? 1000 : 10000;
        const int listCount = smoke() ? 200 : 2000;
        const int objectCount = smoke() ? 100 : 1000;
        const int queryCount = smoke() ? 1000 : 10000;
        // The side shrinks with the counts to keep the density near one point per unit of area:
        // 10,000 on 100 x 100 is 1.0, 1,000 on 30 x 30 about 1.1. A query of radius 1 thus meets
        // about three points at either size.
        extent = smoke() ? 30.0f : 100.0f;
        std::uniform_real_distribution<float> coord(0.0f, extent);
        std::uniform_real_distribution<float> size(0.1f, 4.0f);
        arch::Storey& storey = fixture.storey();
        arch::Architecture& architecture = fixture.architecture();
        fixture.beginGroup();
        for (int i = 0; i < pointCount; ++i)
            points.push_back(fixture.addControlPointAt({coord(rng), coord(rng)}));
        fixture.endGroup();
        for (int i = 0; i < listCount + objectCount; ++i) {
            // The first listCount wires go to the node-list index, the rest to the object index:
            // at full size 0 to 1999 and 2000 to 2999.
            arch::ElementBoxIndex* index = i < listCount ? &storey.nodeListIndex() : &storey.objectIndex();
            auto* wire = new IndexedWire(&storey, architecture.allocateId(), index);
            const float x = coord(rng), y = coord(rng);
            wire->setStartPointWithoutCommand({x, y, 0});
            // Sizes are at least 0.1, so the end lies beyond the start on both plan axes and no
            // box is flat. Boxes may reach up to 4 past extent.
            wire->setEndPointWithoutCommand({x + size(rng), y + size(rng), 2.7f});
            boxed.push_back(wire);
        }
        for (int i = 0; i < queryCount; ++i) {
            centres.push_back({coord(rng), coord(rng)});
            const math::Vector2f c = centres.back();
            const float s = size(rng);
            // The centre is the region's lower corner, not its middle: c = (10, 20) with s = 2
            // gives (10, 20) to (12, 22).
            regions.push_back(math::AABB2f(c, {c.x + s, c.y + s}));
        }
        // File everything once.
        std::vector<arch::ControlPoint*> out;
        // The results are dropped; these queries run so that the first timed one does not pay for
        // filing the whole house.
        storey.queryControlPointsNear({0, 0}, 1.0f, out);
        std::vector<arch::Element*> found;
        storey.nodeListIndex().queryBox(regions[0], found);
        storey.objectIndex().queryBox(regions[0], found);
    }

    // Picks with replacement, so count is an upper limit: 1,000 picks among 10,000 points move
    // about 950 different ones. The moves stay in the shared house, but new positions come from
    // the same square, which keeps the density. Needs a non-empty points, or size() - 1 wraps
    // round.
    void moveSome(int count)
    {
        std::uniform_real_distribution<float> coord(0.0f, extent);
        std::uniform_int_distribution<std::size_t> pick(0, points.size() - 1);
        for (int i = 0; i < count; ++i)
            points[pick(rng)]->node(0)->setPositionWithoutCommand({coord(rng), coord(rng)});
    }
};

// Built on the first call and kept for the whole run. The benchmarks call it ahead of their timed
// loop, so building is not measured.
House& house()
{
    static House h;
    return h;
}

bool meets(const math::AABB3f& a, const math::AABB2f& b)
{
    // Compares in plan only, ignoring height. The comparisons are strict, so boxes that merely
    // share an edge still meet; an invalid box meets nothing.
    return a.isValid() && !(a.maximum.x < b.minimum.x || b.maximum.x < a.minimum.x || a.maximum.y < b.minimum.y ||
                            b.maximum.y < a.minimum.y);
}

constexpr float Radius = 1.0f;

void BM_NearestQueries_Index(benchmark::State& state)
{
    House& h = house();
    std::vector<arch::ControlPoint*> out;
    std::size_t hits = 0;
    for (auto _ : state) {
        for (const math::Vector2f& c : h.centres) {
            out.clear();
            h.fixture.storey().queryControlPointsNear(c, Radius, out);
            hits += out.size();
        }
    }
    benchmark::DoNotOptimize(hits);
    // Queries per iteration, not in total: 5 ms with 10,000 queries means 0.5 µs each.
    state.counters["queries"] = static_cast<double>(h.centres.size());
}
BENCHMARK(BM_NearestQueries_Index)->Unit(benchmark::kMillisecond);

void BM_NearestQueries_Linear(benchmark::State& state)
{
    House& h = house();
    std::size_t hits = 0;
    for (auto _ : state) {
        // At full size 10,000 centres times 10,000 points, so 10^8 distance tests per iteration;
        // comparing squares spares a root in each.
        for (const math::Vector2f& c : h.centres)
            for (arch::ControlPoint* p : h.points)
                hits += (p->node(0)->position() - c).squaredLength() < Radius * Radius;
    }
    benchmark::DoNotOptimize(hits);
    state.counters["queries"] = static_cast<double>(h.centres.size());
}
BENCHMARK(BM_NearestQueries_Linear)->Unit(benchmark::kMillisecond);

void BM_RegionQueries_Index(benchmark::State& state)
{
    House& h = house();
    arch::Storey& storey = h.fixture.storey();
    std::vector<arch::Element*> found;
    std::vector<arch::ControlPoint*> points;
    std::size_t hits = 0;
    for (auto _ : state) {
        for (const math::AABB2f& r : h.regions) {
            // Cleared once for both box queries, whose results are counted together, as the linear
            // scan does over boxed.
            found.clear();
            points.clear();
            storey.nodeListIndex().queryBox(r, found);
            storey.objectIndex().queryBox(r, found);
            storey.queryControlPointsInBox(r, points);
            hits += found.size() + points.size();
        }
    }
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_RegionQueries_Index)->Unit(benchmark::kMillisecond);

void BM_RegionQueries_Linear(benchmark::State& state)
{
    House& h = house();
    std::size_t hits = 0;
    for (auto _ : state) {
        for (const math::AABB2f& r : h.regions) {
            for (arch::Element* e : h.boxed)
                hits += meets(e->getAABB(), r);
            // Points on the region's edge count as inside, matching the edge rule of meets().
            for (arch::ControlPoint* p : h.points) {
                const math::Vector2f& v = p->position();
                hits += v.x >= r.minimum.x && v.x <= r.maximum.x && v.y >= r.minimum.y && v.y <= r.maximum.y;
            }
        }
    }
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_RegionQueries_Linear)->Unit(benchmark::kMillisecond);

// 1,000 control points move, then one query: the index re-files exactly the moved ones.
void BM_FirstQueryAfterMoves_Index(benchmark::State& state)
{
    House& h = house();
    std::vector<arch::ControlPoint*> out;
    const int moves = smoke() ? 100 : 1000;
    for (auto _ : state) {
        // The moves, and whatever marking they set off, stay untimed; the query that follows bears
        // the re-filing.
        state.PauseTiming();
        h.moveSome(moves);
        state.ResumeTiming();
        out.clear();
        h.fixture.storey().queryControlPointsNear(h.centres[0], Radius, out);
    }
    benchmark::DoNotOptimize(out.data());
}
BENCHMARK(BM_FirstQueryAfterMoves_Index)->Unit(benchmark::kMicrosecond);

void BM_FirstQueryAfterMoves_Linear(benchmark::State& state)
{
    House& h = house();
    const int moves = smoke() ? 100 : 1000;
    std::size_t hits = 0;
    for (auto _ : state) {
        // Same pause as in the indexed run, so what is timed is a single pass over the points.
        state.PauseTiming();
        h.moveSome(moves);
        state.ResumeTiming();
        // Straight from the nodes: a scan needs no control-point bookkeeping.
        for (arch::ControlPoint* p : h.points)
            hits += (p->node(0)->position() - h.centres[0]).squaredLength() < Radius * Radius;
    }
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_FirstQueryAfterMoves_Linear)->Unit(benchmark::kMicrosecond);

} // namespace

// Defines main(), so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
