// The silhouette of a cut volume on a wall face: our triangle union (one triangle at a time,
// through the polygon library) against libpolyclipping's integer union of the same triangles.
#include <benchmark/benchmark.h>


#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ClipperReference.h"
#include "Core/Entities/StructureEntity.h"
#include "Math/GeometryAlgo.h"

namespace {

using math::Vector2f;
using Triangles = std::vector<Vector2f>;

constexpr double kClipperScale = 1e8;
constexpr float kPi = 3.14159265f;

// The triangles of a closed prism of the given outline, seen along its axis: the two caps (a
// fan each) and the sides, which project onto the outline's edges.
Triangles prism(const std::vector<Vector2f>& outline)
{
    Triangles out;
    const size_t n = outline.size();
    for (int cap = 0; cap < 2; ++cap)
        for (size_t i = 1; i + 1 < n; ++i) {
            out.push_back(outline[0]);
            out.push_back(outline[cap ? i + 1 : i]);
            out.push_back(outline[cap ? i : i + 1]);
        }
    for (size_t i = 0; i < n; ++i) {
        const Vector2f& a = outline[i];
        const Vector2f& b = outline[(i + 1) % n];
        for (const Vector2f& p : {a, b, b, a, b, a})
            out.push_back(p);
    }
    return out;
}

std::vector<Vector2f> rectangle(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// A door with an arched head of `segments` pieces, its frame as four more boxes.
Triangles archedDoor(int segments)
{
    std::vector<Vector2f> outline{{0, 1}, {0, 0}, {2, 0}, {2, 1}};
    for (int i = 1; i < segments; ++i) {
        const float a = kPi * float(i) / float(segments);
        outline.push_back({1 + std::cos(a) * 1.0f - 0.0f, 1 + std::sin(a) * 0.6f});
    }
    Triangles out = prism(outline);
    for (const auto& r : {rectangle(-0.1f, 0, 0, 1.6f), rectangle(2, 0, 2.1f, 1.6f), rectangle(-0.1f, 1.6f, 2.1f, 1.7f)}) {
        const Triangles t = prism(r);
        out.insert(out.end(), t.begin(), t.end());
    }
    return out;
}

// Rows of windows, each with a sash cross: many small overlapping boxes.
Triangles windowWall(int windows)
{
    Triangles out;
    for (int w = 0; w < windows; ++w) {
        const float x = 1.5f * float(w);
        for (const auto& r : {rectangle(x, 1, x + 1.2f, 2.2f), rectangle(x + 0.55f, 0.95f, x + 0.65f, 2.25f),
                              rectangle(x - 0.05f, 1.55f, x + 1.25f, 1.65f)}) {
            const Triangles t = prism(r);
            out.insert(out.end(), t.begin(), t.end());
        }
    }
    return out;
}

double ourArea(const Triangles& triangles)
{
    std::vector<math::MultiPolygonf> out;
    core::StructureEntity::mergeTriangles(triangles, out);
    return GeometryAlgo::polygonArea(out);
}

// Prepared outside the timing.
ClipperLib::Paths toClipper(const Triangles& triangles)
{
    ClipperLib::Paths paths;
    paths.reserve(triangles.size() / 3);
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        ClipperLib::Path p;
        for (size_t k = i; k < i + 3; ++k)
            p.push_back(dmvbench::toClipperPoint(triangles[k].x, triangles[k].y, kClipperScale));
        // A closed volume's two sides wind both ways: turned alike, as our union turns them.
        if (!ClipperLib::Orientation(p))
            ClipperLib::ReversePath(p);
        if (ClipperLib::Area(p) != 0.0)
            paths.push_back(std::move(p));
    }
    return paths;
}

double clipperArea(const ClipperLib::Paths& paths)
{
    return dmvbench::clipperArea(dmvbench::clipperExecute(ClipperLib::ctUnion, paths), kClipperScale);
}

} // namespace

int main(int argc, char** argv)
{
    const bool smoke = std::getenv("DMV_BENCH_SMOKE") != nullptr;
    struct Set {
        std::string name;
        Triangles triangles;
    };
    std::vector<Set> sets{{"Window", prism(rectangle(0, 1, 1.2f, 2.2f))}, {"ArchedDoor", archedDoor(smoke ? 8 : 32)}};
    if (!smoke)
        sets.push_back({"WindowRow", windowWall(8)});
    for (const Set& set : sets) {
        const double ours = ourArea(set.triangles);
        const double theirs = clipperArea(toClipper(set.triangles));
        const double difference = std::fabs(ours - theirs);
        std::printf("%s, %zu triangles: area ours %.9f, clipper %.9f, difference %.2e\n", set.name.c_str(),
                    set.triangles.size() / 3, ours, theirs, difference);
        // Our rings are single precision: equal within float rounding of the coordinates.
        if (difference > 1e-6 * std::max(1.0, theirs)) {
            std::fprintf(stderr, "%s: union areas disagree\n", set.name.c_str());
            return 1;
        }
        const Triangles triangles = set.triangles;
        benchmark::RegisterBenchmark(("MergeTriangles/Ours/" + set.name).c_str(), [triangles](benchmark::State& s) {
            for (auto _ : s) {
                std::vector<math::MultiPolygonf> out;
                core::StructureEntity::mergeTriangles(triangles, out);
                benchmark::DoNotOptimize(out);
            }
        })->Unit(benchmark::kMicrosecond);
        const ClipperLib::Paths paths = toClipper(set.triangles);
        benchmark::RegisterBenchmark(("MergeTriangles/Clipper/" + set.name).c_str(), [paths](benchmark::State& s) {
            for (auto _ : s)
                benchmark::DoNotOptimize(dmvbench::clipperExecute(ClipperLib::ctUnion, paths));
        })->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
