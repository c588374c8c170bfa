// appendPolygon of a 2,000-vertex wavy ring (odd rule, corners unrolled into the mesh)
// against one direct GLU tessellation of the same ring collecting the triangle corners.
#include <benchmark/benchmark.h>

#include <GL/glu.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Engine3D/MeshData.h"

#ifndef CALLBACK
// GLU calls back with the platform's calling convention; where no header has defined CALLBACK, the
// one from the GL headers stands in.
#define CALLBACK GLAPIENTRY
#endif

namespace {

using V3 = math::Vector3<float>;

// A closed ring in the plane y = 0, its first point not repeated at the end. The radius stays
// within 10 - 1.1 and 10 + 1.1, so it is always positive and the ring never crosses itself.
std::vector<V3> ring(int n)
{
    std::vector<V3> r;
    for (int i = 0; i < n; ++i) {
        const double t = 2 * M_PI * i / n;
        const double radius = 10 + 0.8 * std::sin(9 * t) + 0.3 * std::sin(37 * t);
        r.emplace_back(float(radius * std::cos(t)), 0.0f, float(radius * std::sin(t)));
    }
    return r;
}

// Collects GLU's triangle corners in out. The callbacks are static, so run() passes this as the
// polygon data and each gets it back as self.
struct DirectGlu {
    std::vector<V3> out;
    // GLU holds pointers into these until the polygon ends. Growth of the outer vector moves the
    // inner ones without moving their elements, so the pointers stay valid.
    std::vector<std::vector<GLdouble>> combined;
    static void CALLBACK vertex(void* data, void* self)
    {
        const auto* c = static_cast<const GLdouble*>(data);
        static_cast<DirectGlu*>(self)->out.emplace_back(float(c[0]), float(c[1]), float(c[2]));
    }
    // Does nothing, but must be registered: with an edge flag callback GLU emits separate
    // triangles only, no fans or strips, so every three entries of out are one triangle.
    static void CALLBACK edge(GLboolean, void*) {}
    static void CALLBACK begin(GLenum, void*) {}
    static void CALLBACK end(void*) {}
    static void CALLBACK combine(GLdouble c[3], void*[4], GLfloat[4], void** out, void* self)
    {
        auto& pool = static_cast<DirectGlu*>(self)->combined;
        pool.emplace_back(c, c + 3);
        *out = pool.back().data();
    }
    std::size_t run(const std::vector<V3>& points)
    {
        out.clear();
        combined.clear();
        combined.reserve(points.size());
        // Sized in full beforehand, because GLU keeps the addresses until gluTessEndPolygon and a
        // reallocation would leave them dangling.
        std::vector<GLdouble> xyz(points.size() * 3);
        GLUtesselator* t = gluNewTess();
        gluTessCallback(t, GLU_TESS_VERTEX_DATA, (_GLUfuncptr)&vertex);
        gluTessCallback(t, GLU_TESS_EDGE_FLAG_DATA, (_GLUfuncptr)&edge);
        gluTessCallback(t, GLU_TESS_BEGIN_DATA, (_GLUfuncptr)&begin);
        gluTessCallback(t, GLU_TESS_END_DATA, (_GLUfuncptr)&end);
        gluTessCallback(t, GLU_TESS_COMBINE_DATA, (_GLUfuncptr)&combine);
        gluTessProperty(t, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
        gluTessBeginPolygon(t, this);
        gluTessBeginContour(t);
        for (std::size_t i = 0; i < points.size(); ++i) {
            xyz[3 * i] = points[i].x;
            xyz[3 * i + 1] = points[i].y;
            xyz[3 * i + 2] = points[i].z;
            // The same address serves as the coordinates and as the data that vertex() receives.
            gluTessVertex(t, &xyz[3 * i], &xyz[3 * i]);
        }
        gluTessEndContour(t);
        gluTessEndPolygon(t);
        gluDeleteTess(t);
        return out.size();
    }
};

} // namespace

int main(int argc, char** argv)
{
    const int n = std::getenv("DMV_BENCH_SMOKE") ? 200 : 2000;
    const std::vector<V3> points = ring(n);
    engine3D::MeshData check;
    check.appendPolygon(points);
    DirectGlu direct;
    const std::size_t corners = direct.run(points);
    std::printf("ring of %d points: appendPolygon %zu corners, direct GLU %zu corners\n", n, check.indices.size(), corners);
    // A simple polygon of n corners splits into n - 2 triangles: 2,000 points give 1,998
    // triangles, or 5,994 corners.
    if (check.indices.size() != corners || corners != static_cast<std::size_t>(3 * (n - 2))) {
        std::fprintf(stderr, "the two tessellations differ\n");
        return 1;
    }
    benchmark::RegisterBenchmark("Polygon/appendPolygon", [&points](benchmark::State& s) {
        engine3D::MeshData mesh;
        for (auto _ : s) {
            // Without this each iteration would append to the triangles of the one before.
            mesh.clear();
            mesh.appendPolygon(points);
            benchmark::DoNotOptimize(mesh.positions.data());
        }
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Polygon/DirectGlu", [&points](benchmark::State& s) {
        DirectGlu glu;
        for (auto _ : s)
            benchmark::DoNotOptimize(glu.run(points));
    })->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
