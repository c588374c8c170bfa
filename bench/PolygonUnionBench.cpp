// Union of the wall footprints of a grid house: our polygon union one piece at a time and as a
// pairwise cascade, against the integer clipper of libpolyclipping on the same rings.
#include <benchmark/benchmark.h>


#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ClipperReference.h"
#include "Math/GeometryAlgo.h"

namespace {

using List = GeometryAlgo::MultiPolygonList;
using math::MultiPolygonf;
using math::Polygon2f;

constexpr float kCell = 4.0f;
constexpr float kThickness = 0.2f;
// Given both to the conversion into integer points and to clipperArea, so that the area comes back
// in the units of the walls.
constexpr double kClipperScale = 10000.0;

// Thin rectangles along the grid lines of cells x cells rooms, each running half a thickness past
// its ends, so walls overlap at every junction. 2 * cells * (cells + 1) rings.
std::vector<Polygon2f> gridHouseWalls(int cells)
{
    std::vector<Polygon2f> walls;
    // The first wall along x runs from -0.1 to 4.1, and the next in its line starts at 3.9, so
    // they share a 0.2 by 0.2 square. For 3 x 3 cells the union is 8 strips of 12.2 * 0.2 less 16
    // crossings of 0.04, an area of 18.88.
    const float h = kThickness / 2;
    for (int line = 0; line <= cells; ++line) {
        const float c = line * kCell;
        for (int i = 0; i < cells; ++i) {
            const float a = i * kCell - h, b = (i + 1) * kCell + h;
            walls.push_back(Polygon2f{{a, c - h}, {b, c - h}, {b, c + h}, {a, c + h}});  // along x
            walls.push_back(Polygon2f{{c - h, a}, {c + h, a}, {c + h, b}, {c - h, b}});  // along y
        }
    }
    return walls;
}

// Wraps a single ring in the type that unionPolygons takes.
MultiPolygonf piece(const Polygon2f& ring)
{
    MultiPolygonf mp;
    mp.addContour(ring);
    return mp;
}

// Merges each wall into everything joined so far, so the left operand grows with every call. The
// first call unites with an empty list.
List unionOneAtATime(const std::vector<Polygon2f>& walls)
{
    List acc, next;
    for (const Polygon2f& w : walls) {
        next.clear();
        GeometryAlgo::unionPolygons(acc, piece(w), next);
        // The result is collected in a list apart from the inputs, then swapped in without a copy.
        acc.swap(next);
    }
    return acc;
}

// Merges neighbours in the list level by level, so operands stay of similar size: 24 walls become
// 12, 6, 3, 2 and then 1 list.
List unionCascade(const std::vector<Polygon2f>& walls)
{
    std::vector<List> level;
    level.reserve(walls.size());
    for (const Polygon2f& w : walls)
        level.push_back(List{piece(w)});
    while (level.size() > 1) {
        std::vector<List> next;
        next.reserve(level.size() / 2 + 1);
        for (size_t i = 0; i + 1 < level.size(); i += 2) {
            List merged;
            GeometryAlgo::unionPolygons(level[i], level[i + 1], merged);
            next.push_back(std::move(merged));
        }
        // With an odd count the last list has no partner and moves up unmerged, as when 3 lists
        // become 2. The pair loop has stopped before it, so nothing reads it after the move.
        if (level.size() % 2)
            next.push_back(std::move(level.back()));
        level.swap(next);
    }
    // No walls give an empty list, as front() may not be called on an empty vector.
    return level.empty() ? List{} : level.front();
}

// One path for each wall, with the corners in the ring's order; overlaps are left for the clipper
// to resolve.
ClipperLib::Paths toClipper(const std::vector<Polygon2f>& walls)
{
    ClipperLib::Paths paths;
    paths.reserve(walls.size());
    for (const Polygon2f& w : walls) {
        ClipperLib::Path p;
        for (const math::Vector2f& v : w)
            p.push_back(dmvbench::toClipperPoint(v.x, v.y, kClipperScale));
        paths.push_back(std::move(p));
    }
    return paths;
}


// All three must agree before anything is timed.
bool crossCheck(int cells, double& area)
{
    const std::vector<Polygon2f> walls = gridHouseWalls(cells);
    area = dmvbench::clipperArea(dmvbench::clipperExecute(ClipperLib::ctUnion, toClipper(walls)), kClipperScale);
    const double one = GeometryAlgo::polygonArea(unionOneAtATime(walls));
    const double cascade = GeometryAlgo::polygonArea(unionCascade(walls));
    // Relative to the clipper's area, as float coordinates and integer points round differently:
    // about 0.0019 for the 3 x 3 grid.
    const double tol = 1e-4 * area;
    std::printf("grid %dx%d, %zu walls: union area clipper %.6f, one-at-a-time %.6f, cascade %.6f\n", cells, cells,
                walls.size(), area, one, cascade);
    return std::fabs(one - area) <= tol && std::fabs(cascade - area) <= tol;
}

template <typename F>
void run(benchmark::State& state, int cells, F&& f)
{
    // The walls are made outside the timing. Wrapping them with piece() happens inside f and is
    // timed, whereas the clipper benchmark converts its paths before its loop.
    const std::vector<Polygon2f> walls = gridHouseWalls(cells);
    for (auto _ : state)
        benchmark::DoNotOptimize(f(walls));
    state.counters["rings"] = double(walls.size());
}

} // namespace

int main(int argc, char** argv)
{
    const bool smoke = std::getenv("DMV_BENCH_SMOKE") != nullptr;
    const std::vector<int> sizes = smoke ? std::vector<int>{3} : std::vector<int>{10, 30};  // 24 / 220, 1860 rings
    // Benchmarks are only registered here and run after the loop, so a disagreement at any size
    // ends the program before anything is timed.
    for (int cells : sizes) {
        double area = 0;
        if (!crossCheck(cells, area)) {
            std::fprintf(stderr, "union areas disagree for the %dx%d grid\n", cells, cells);
            return 1;
        }
        const int n = 2 * cells * (cells + 1);
        // cells is captured by value, because the lambda runs after this loop variable is gone.
        benchmark::RegisterBenchmark(("Union/Clipper/" + std::to_string(n)).c_str(), [cells](benchmark::State& s) {
            const ClipperLib::Paths paths = toClipper(gridHouseWalls(cells));
            for (auto _ : s)
                benchmark::DoNotOptimize(dmvbench::clipperExecute(ClipperLib::ctUnion, paths));
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Union/Cascade/" + std::to_string(n)).c_str(),
                                     [cells](benchmark::State& s) { run(s, cells, unionCascade); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Union/OneAtATime/" + std::to_string(n)).c_str(),
                                     [cells](benchmark::State& s) { run(s, cells, unionOneAtATime); })
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
