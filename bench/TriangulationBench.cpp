// Triangulation of a room with a wavy 1,000-point outline and 20 holes: the full path (merge of
// the contours, hole cutting, then GLU) against the bare GLU tessellator fed the same rings.
#include <benchmark/benchmark.h>

#include <GL/glu.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Math/GeometryAlgo.h"

#ifndef CALLBACK
// GLU calls back with its own calling convention, and the callbacks below must be declared with
// the same one. Where no header defines CALLBACK, GLAPIENTRY names it.
#define CALLBACK GLAPIENTRY
#endif

namespace {

using math::MultiPolygonf;
using math::Polygon2f;
using math::Vector2f;

// The outline runs counter-clockwise with a radius between 47.5 and 52.5, and its last point does
// not repeat the first. Holes fill a square grid row by row. For 20 holes the side is 5, so k = 7
// is column 2, row 1, centred at (0, -15). The farthest centre is about 42.4 from the origin, so a
// pillar of radius 1.5 stays inside.
MultiPolygonf room(int outlinePoints, int holes)
{
    MultiPolygonf mp;
    Polygon2f outline;
    for (int i = 0; i < outlinePoints; ++i) {
        const double t = 2 * M_PI * i / outlinePoints;
        const double r = 50 + 2 * std::sin(7 * t) + 0.5 * std::sin(31 * t);
        outline.push_back({float(r * std::cos(t)), float(r * std::sin(t))});
    }
    mp.addContour(outline);
    // Octagonal pillars on a grid well inside the outline.
    const int side = int(std::ceil(std::sqrt(double(holes))));
    for (int k = 0; k < holes; ++k) {
        // The maximum with 1 avoids a division by zero when a single hole gives a side of 1.
        const float cx = -30 + 60.f * (k % side) / std::max(1, side - 1);
        const float cy = -30 + 60.f * (k / side) / std::max(1, side - 1);
        Polygon2f hole;
        // Counting down makes the hole clockwise, opposite to the outline. Its winding of -1
        // cancels the outline's +1, which the positive winding rule of the bare tessellator needs
        // in order to leave it empty.
        for (int i = 7; i >= 0; --i) {
            const double t = 2 * M_PI * i / 8;
            hole.push_back({float(cx + 1.5 * std::cos(t)), float(cy + 1.5 * std::sin(t))});
        }
        mp.addHole(hole);
    }
    return mp;
}

// Takes three points per triangle. The areas are signed, so a clockwise triangle subtracts and
// shows up in the check in main; an empty list gives 0.
double triangleArea(const std::vector<Vector2f>& t)
{
    double sum = 0;
    for (size_t i = 0; i + 2 < t.size(); i += 3)
        sum += 0.5 * double((t[i + 1] - t[i]).cross(t[i + 2] - t[i]));
    return sum;
}

// Reference: one GLU polygon straight from the rings, edge flags forcing plain triangles.
struct BareGlu {
    struct Context {
        std::vector<Vector2f> out;
        // Owns the points GLU asks for where edges cross. Each sits in its own one-element vector,
        // so its address stays valid when the outer vector grows.
        std::vector<std::vector<Vector2f>> combined;
    };
    static void CALLBACK vertex(void* data, void* ctx)
    {
        static_cast<Context*>(ctx)->out.push_back(*static_cast<Vector2f*>(data));
    }
    // Does nothing, but registering an edge flag callback makes GLU emit separate triangles
    // instead of fans and strips. That is why `begin` can ignore the primitive type and `out`
    // holds plain triples.
    static void CALLBACK edge(GLboolean, void*) {}
    static void CALLBACK begin(GLenum, void*) {}
    static void CALLBACK end(void*) {}
    static void CALLBACK combine(GLdouble c[3], void*[4], GLfloat[4], void** out, void* ctx)
    {
        auto& pool = static_cast<Context*>(ctx)->combined;
        pool.emplace_back(1, Vector2f(float(c[0]), float(c[1])));
        *out = pool.back().data();
    }

    static std::vector<Vector2f> run(const MultiPolygonf& mp)
    {
        Context ctx;
        GLUtesselator* t = gluNewTess();
        gluTessCallback(t, GLU_TESS_VERTEX_DATA, (_GLUfuncptr)&vertex);
        gluTessCallback(t, GLU_TESS_EDGE_FLAG_DATA, (_GLUfuncptr)&edge);
        gluTessCallback(t, GLU_TESS_BEGIN_DATA, (_GLUfuncptr)&begin);
        gluTessCallback(t, GLU_TESS_END_DATA, (_GLUfuncptr)&end);
        gluTessCallback(t, GLU_TESS_COMBINE_DATA, (_GLUfuncptr)&combine);
        gluTessProperty(t, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_POSITIVE);
        gluTessNormal(t, 0, 0, 1);
        // The vertex callback receives pointers into this copy, so it must stay alive and
        // unchanged until the polygon has ended. The loops below take references for the same
        // reason: the address of a loop copy would dangle.
        std::vector<Polygon2f> rings(mp.contours);
        rings.insert(rings.end(), mp.holes.begin(), mp.holes.end());
        gluTessBeginPolygon(t, &ctx);
        for (Polygon2f& r : rings) {
            gluTessBeginContour(t);
            for (Vector2f& p : r) {
                GLdouble xyz[3] = {p.x, p.y, 0};
                gluTessVertex(t, xyz, &p);
            }
            gluTessEndContour(t);
        }
        gluTessEndPolygon(t);
        gluDeleteTess(t);
        return ctx.out;
    }
};

} // namespace

int main(int argc, char** argv)
{
    const bool smoke = std::getenv("DMV_BENCH_SMOKE") != nullptr;
    const MultiPolygonf mp = smoke ? room(100, 4) : room(1000, 20);

    std::vector<Vector2f> ours;
    const bool ok = GeometryAlgo::triangulate(mp, ours);
    const double expected = GeometryAlgo::polygonArea({mp});
    const double got = triangleArea(ours);
    const double bare = triangleArea(BareGlu::run(mp));
    std::printf("room of %zu outline points, %zu holes: area %.6f, triangulated %.6f (%zu triangles), bare GLU %.6f\n",
                mp.contours[0].size(), mp.holes.size(), expected, got, ours.size() / 3, bare);
    // The allowance is relative: for the full room of about 7,733 it is about 0.77, less than the
    // 6.36 of one pillar, so a single pillar filled by mistake is caught. A mismatch stops the
    // program before anything is timed.
    if (!ok || std::fabs(got - expected) > 1e-4 * expected || std::fabs(bare - expected) > 1e-4 * expected) {
        std::fprintf(stderr, "triangulated area does not match the room's area\n");
        return 1;
    }

    benchmark::RegisterBenchmark("Triangulate/GeometryAlgo", [&mp](benchmark::State& s) {
        std::vector<Vector2f> out;
        for (auto _ : s) {
            // Clearing keeps the capacity, so later passes reuse the buffer; the bare run builds a
            // new list each time.
            out.clear();
            GeometryAlgo::triangulate(mp, out);
            benchmark::DoNotOptimize(out.data());
        }
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Triangulate/BareGlu", [&mp](benchmark::State& s) {
        for (auto _ : s)
            benchmark::DoNotOptimize(BareGlu::run(mp));
    })->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
