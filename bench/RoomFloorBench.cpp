// A room's floor less its objects' footprints: our floor build (difference, ring clean-up,
// triangulation) and our difference alone, against the integer clipper of libpolyclipping on the
// same rings; then the CPU mesh building of every room of a grid house as at the switch to 3D.
#include <benchmark/benchmark.h>


#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ClipperReference.h"
#include "Core/Entities/RoomGeometry.h"

namespace {

using core::RoomGeometry;
using List = GeometryAlgo::MultiPolygonList;
using math::MultiPolygonf;
using math::Polygon2f;

// The same scale has to go to toClipperPath and to clipperArea; with two different ones the
// reference area would come out in other units than our float areas.
constexpr double kClipperScale = 10000.0;

// Wraps a single ring in the form that both differencePolygons and buildFloor take for the room
// and for each footprint.
MultiPolygonf piece(const Polygon2f& ring)
{
    MultiPolygonf mp;
    mp.addContour(ring);
    return mp;
}

// 20 by 15, so 300 in area before anything is cut. The footprint grid stays inside it: the last
// column starts at 18.5 and reaches 19.4 with its 0.9 square, and the tenth row ends at 14.0. Ten
// rows of 25 squares make 500 triangles; a larger n would start to cross the outline.
MultiPolygonf roomOutline() { return piece(Polygon2f{{0, 0}, {20, 0}, {20, 15}, {0, 15}}); }

// n footprint triangles: half-metre squares, two triangles each, on a loose grid; the square of
// every third one overlaps its neighbour.
List footprints(int n)
{
    List out;
    // The loop counts triangles while i counts squares: n = 10 ends after five squares, and an odd
    // n leaves the last square with its first triangle alone.
    for (int i = 0; out.size() < static_cast<std::size_t>(n); ++i) {
        const float x = 0.5f + static_cast<float>(i % 25) * 0.75f;
        const float y = 0.5f + static_cast<float>(i / 25) * 1.4f;
        // Columns are 0.75 apart, so a 0.9 square runs 0.15 into the next one, while a 0.5 square
        // leaves a gap of 0.25. Rows are 1.4 apart and never meet.
        const float s = i % 3 == 0 ? 0.9f : 0.5f;
        // Both triangles run counterclockwise and share the diagonal from (x, y) to (x + s, y +
        // s), so the difference has to cope with touching edges as well as overlaps.
        out.push_back(piece(Polygon2f{{x, y}, {x + s, y}, {x + s, y + s}}));
        if (out.size() < static_cast<std::size_t>(n))
            out.push_back(piece(Polygon2f{{x, y}, {x + s, y + s}, {x, y + s}}));
    }
    return out;
}


// Sums signed areas: (0,0), (1,0), (0,1) adds 0.5, and the same points clockwise take 0.5 away. A
// triangle with flipped winding therefore shows up as a wrong total instead of being hidden by an
// absolute value.
double trianglesArea(const RoomGeometry::Triangles& t)
{
    double sum = 0.0;
    // One or two points left over at the end are ignored, and an empty list gives 0.
    for (std::size_t i = 0; i + 2 < t.size(); i += 3)
        sum += 0.5 * ((t[i + 1].x - t[i].x) * (t[i + 2].y - t[i].y) - (t[i + 2].x - t[i].x) * (t[i + 1].y - t[i].y));
    return sum;
}

// Computes the floor area three ways from the same rings and prints all three. The result depends
// on the triangulated floor against the clipper; the area of the bare difference is printed for
// comparison and decides nothing.
bool crossCheck(int n)
{
    const List feet = footprints(n);
    ClipperLib::Paths holes;
    for (const MultiPolygonf& f : feet)
        holes.push_back(dmvbench::toClipperPath(f.contours.front(), kClipperScale));
    const double reference = dmvbench::clipperArea(
        dmvbench::clipperExecute(ClipperLib::ctDifference, {dmvbench::toClipperPath(roomOutline().contours.front(), kClipperScale)}, holes),
        kClipperScale);
    RoomGeometry::Triangles floor;
    RoomGeometry::buildFloor(roomOutline(), feet, false, floor);
    const double ours = trianglesArea(floor);
    List difference;
    GeometryAlgo::differencePolygons(roomOutline(), feet, difference);
    std::printf("%d footprints: floor area clipper %.6f, our difference %.6f, our floor %.6f\n", n, reference,
                GeometryAlgo::polygonArea(difference), ours);
    // The tolerance is relative. With n = 10 the five squares cover 2.37 less two overlaps of
    // 0.075, so 2.22; the floor is about 297.78 and may be off by about 0.003. An area that is not
    // a number fails as well.
    return std::fabs(ours - reference) <= 1e-5 * reference;
}

// The rooms of a cells x cells grid house (2 cells (cells + 1) walls): floor, ceiling and
// ceiling top of each, laid out as meshes.
void buildHouse(int cells, std::vector<engine3D::MeshData>& meshes)
{
    constexpr float kCell = 4.0f;
    // Taken off all four sides, so a 4 by 4 slab gets a ceiling of 3.8 by 3.8, while the slabs of
    // neighbouring rooms share their edges.
    constexpr float kInset = 0.1f;
    for (int i = 0; i < cells; ++i)
        for (int j = 0; j < cells; ++j) {
            const float x0 = i * kCell, y0 = j * kCell;
            const Polygon2f slab{{x0, y0}, {x0 + kCell, y0}, {x0 + kCell, y0 + kCell}, {x0, y0 + kCell}};
            const Polygon2f indoor{{x0 + kInset, y0 + kInset}, {x0 + kCell - kInset, y0 + kInset},
                                   {x0 + kCell - kInset, y0 + kCell - kInset}, {x0 + kInset, y0 + kCell - kInset}};
            const List none;
            RoomGeometry::Triangles floor, ceiling, top;
            RoomGeometry::buildFloor(piece(slab), none, false, floor);
            RoomGeometry::buildCeiling(piece(indoor), none, ceiling);
            RoomGeometry::buildCeilingTop(slab, top);
            RoomGeometry::toMeshes(floor, 0.0f, {0, 1, 0}, meshes);
            RoomGeometry::toMeshes(ceiling, 2.5f, {0, -1, 0}, meshes);
            // The top lies 0.025 above the ceiling and is given the same downward vector.
            RoomGeometry::toMeshes(top, 2.525f, {0, -1, 0}, meshes);
        }
}

} // namespace

int main(int argc, char** argv)
{
    // The presence of the variable is what counts; a value of 0 selects the small run too.
    const bool smoke = std::getenv("DMV_BENCH_SMOKE") != nullptr;
    for (int n : smoke ? std::vector<int>{10} : std::vector<int>{50, 200}) {
        // Runs before any timing, so a wrong floor ends the program with code 1 and no benchmark
        // is run, not even those registered for a smaller n.
        if (!crossCheck(n)) {
            std::fprintf(stderr, "floor areas disagree for %d footprints\n", n);
            return 1;
        }
        benchmark::RegisterBenchmark(("Floor/Clipper/difference/" + std::to_string(n)).c_str(),
                                     [n](benchmark::State& s) {
                                         // The rings are made before the timed loop, so the
                                         // clipping alone is measured. n is captured by value
                                         // because the lambda runs from RunSpecifiedBenchmarks,
                                         // when the loop variable is gone.
                                         const List feet = footprints(n);
                                         ClipperLib::Paths holes;
                                         for (const MultiPolygonf& f : feet)
                                             holes.push_back(dmvbench::toClipperPath(f.contours.front(), kClipperScale));
                                         const ClipperLib::Path room = dmvbench::toClipperPath(roomOutline().contours.front(), kClipperScale);
                                         for (auto _ : s)
                                             benchmark::DoNotOptimize(dmvbench::clipperExecute(ClipperLib::ctDifference, {room}, holes));
                                     })
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("Floor/Ours/difference/" + std::to_string(n)).c_str(),
                                     [n](benchmark::State& s) {
                                         const List feet = footprints(n);
                                         const MultiPolygonf room = roomOutline();
                                         for (auto _ : s) {
                                             // A new list for each pass keeps earlier results out
                                             // of it; its allocation and release are part of the
                                             // measured time.
                                             List out;
                                             GeometryAlgo::differencePolygons(room, feet, out);
                                             benchmark::DoNotOptimize(out);
                                         }
                                     })
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("Floor/Ours/fullBuild/" + std::to_string(n)).c_str(),
                                     [n](benchmark::State& s) {
                                         const List feet = footprints(n);
                                         const MultiPolygonf room = roomOutline();
                                         for (auto _ : s) {
                                             RoomGeometry::Triangles floor;
                                             RoomGeometry::buildFloor(room, feet, false, floor);
                                             benchmark::DoNotOptimize(floor);
                                         }
                                     })
            ->Unit(benchmark::kMicrosecond);
    }
    // 3 cells give 2 * 3 * 4 = 24 walls and 9 rooms, 15 cells give 480 walls and 225 rooms.
    const int cells = smoke ? 3 : 15;
    benchmark::RegisterBenchmark(("House3D/meshes/walls:" + std::to_string(2 * cells * (cells + 1))).c_str(),
                                 [cells](benchmark::State& s) {
                                     for (auto _ : s) {
                                         std::vector<engine3D::MeshData> meshes;
                                         buildHouse(cells, meshes);
                                         benchmark::DoNotOptimize(meshes);
                                     }
                                     s.counters["rooms"] = double(cells * cells);
                                 })
        ->Unit(benchmark::kMillisecond);
    // The cross-checks are already done here, whatever filter the command line holds.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
