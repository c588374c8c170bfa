// The ground rebuild: the 1000 m square minus 200 footprints (rooms and floor-cutting volumes),
// triangulated, against libpolyclipping's integer difference of the same rings (area only).
#include <benchmark/benchmark.h>


#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ClipperReference.h"
#include "Core/Entities/GroundEntity.h"

namespace {

// Integer steps per metre in the reference. The corners made by footprints() are all whole metres,
// so rounding them to this grid loses nothing.
constexpr double kClipperScale = 1000.0;

// Footprints on a 15-column grid, each overlapping its right neighbour, so the union matters.
std::vector<math::MultiPolygonf> footprints(int count)
{
    std::vector<math::MultiPolygonf> cuts;
    for (int i = 0; i < count; ++i) {
        // Column i % 15, row i / 15, both 8 m apart. For i = 17 that is column 2, row 1: x = -44,
        // y = -52, 9 m wide and 7 m high. It ends at x = -35 while its right neighbour starts at
        // -36, a 1 m overlap. Heights are 5 to 7 m, so rows never touch.
        const float x = -60.0f + (i % 15) * 8.0f, y = -60.0f + (i / 15) * 8.0f;
        const float w = 9.0f, h = 5.0f + (i % 3);
        math::Polygon2f ring;
        ring.push_back({x, y});
        ring.push_back({x + w, y});
        ring.push_back({x + w, y + h});
        ring.push_back({x, y + h});
        math::MultiPolygonf m;
        m.addContour(ring);
        cuts.push_back(m);
    }
    return cuts;
}

// The footprints go in as separate, overlapping rings, so the clipping has to unite them as well
// as subtract them. The conversion to integer paths is done on every call and is therefore part of
// the timed reference.
double clipperGroundArea(const std::vector<math::MultiPolygonf>& cuts)
{
    const float h = core::GroundEntity::kHalfSide;
    ClipperLib::Paths holes;
    for (const math::MultiPolygonf& cut : cuts)
        for (const math::Polygon2f& ring : cut.contours)
            holes.push_back(dmvbench::toClipperPath(ring, kClipperScale));
    const ClipperLib::Path square = dmvbench::toClipperPath(math::Polygon2f{{-h, -h}, {h, -h}, {h, h}, {-h, h}}, kClipperScale);
    return dmvbench::clipperArea(dmvbench::clipperExecute(ClipperLib::ctDifference, {square}, holes), kClipperScale);
}

// Sums signed areas, half the cross product of two edges of each triangle: (0,0), (1,0), (0,1)
// gives +0.5, and the reverse order gives -0.5. A triangle wound clockwise therefore lowers the
// total and shows up in the comparison in main().
double triangleArea(const std::vector<math::Vector2f>& t)
{
    double sum = 0;
    for (std::size_t i = 0; i + 2 < t.size(); i += 3)
        sum += 0.5 * (double(t[i + 1].x - t[i].x) * (t[i + 2].y - t[i].y) -
                      double(t[i + 2].x - t[i].x) * (t[i + 1].y - t[i].y));
    return sum;
}

} // namespace

int main(int argc, char** argv)
{
    const bool smoke = std::getenv("DMV_BENCH_SMOKE") != nullptr;
    const int count = smoke ? 20 : 200;
    const std::vector<math::MultiPolygonf> cuts = footprints(count);
    std::vector<math::Vector2f> triangles;
    // The result is checked before anything is registered or timed, so a wrong cut ends the
    // program with status 1 whatever benchmark flags were passed.
    if (!core::GroundEntity::groundTriangles(cuts, triangles)) {
        std::fprintf(stderr, "the ground could not be cut\n");
        return 1;
    }
    const double ours = triangleArea(triangles), reference = clipperGroundArea(cuts);
    std::printf("%d footprints: ground area ours %.3f, clipper %.3f, %zu triangles\n", count, ours, reference,
                triangles.size() / 3);
    // The reference is a little under 1,000,000 square metres, which makes the tolerance about 1
    // square metre. A single neighbour overlap subtracted twice would be off by at least 5 and
    // fail here.
    if (std::fabs(ours - reference) > 1e-6 * reference + 0.01) {
        std::fprintf(stderr, "ground areas disagree\n");
        return 1;
    }
    // The lambdas hold cuts by reference and run only inside RunSpecifiedBenchmarks(), so cuts has
    // to stay alive in main() until then.
    benchmark::RegisterBenchmark("GroundCut/BoostGeometryTriangulated", [&cuts](benchmark::State& s) {
        std::vector<math::Vector2f> out;
        for (auto _ : s) {
            core::GroundEntity::groundTriangles(cuts, out);
            benchmark::DoNotOptimize(out.data());
        }
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("GroundCut/ClipperDifferenceOnly", [&cuts](benchmark::State& s) {
        for (auto _ : s)
            benchmark::DoNotOptimize(clipperGroundArea(cuts));
    })->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
