// Ray picks through the pick layer (the viewport's culling, one ray per group in each object's
// own frame) against testing every triangle of every object in world space, on 200 objects of
// 2,000 triangles each. Both must name the same object for every ray before anything is timed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/Material.h"
#include "Engine3D/MeshData.h"
#include "Engine3D/Scene/Camera.h"
#include "Engine3D/Scene/PickLayer.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "Engine3D/Scene/Scene.h"
#include "Engine3D/Scene/SceneNode.h"
#include "Engine3D/Scene/Viewport.h"
#include "GLBench.h"
#include "Math/Segment2.h"

namespace {

using Vec3 = math::Vector3<float>;
constexpr int kWidth = 640, kHeight = 480;

// A rippled sheet of 20 x 50 quads facing the camera (+z), 2,000 triangles.
std::vector<Vec3> sheet()
{
    // Corners are stored unindexed, three per triangle: 20 * 50 quads * 2 triangles * 3 corners =
    // 6,000 entries. bruteForce() relies on this layout when it steps through them by three.
    std::vector<Vec3> corners;
    const int nx = 20, ny = 50;
    auto at = [](int i, int j) {
        // The sheet spans 2.0 by 2.0 units. The ripple takes the depths 0, 0.05 and 0.1, so a hit
        // depends on the triangle struck and not on one flat plane.
        return Vec3(i * 0.1f, j * 0.04f, 0.05f * float((i + j) % 3));
    };
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            const Vec3 a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            // Both triangles share the diagonal a-c and run counter-clockwise seen from +z, so the
            // quad has no gap and one facing.
            corners.insert(corners.end(), {a, b, c, a, c, d});
        }
    return corners;
}

// The same objects in two forms: entities in a scene for the pick layer, and shared corners plus
// one offset per object for the brute-force loop. Index k means the same object in objects and
// offsets. The camera, viewport and material are handed out by address, so a World has to stay
// where it was built.
struct World {
    engine3D::Scene scene;
    engine3D::SceneNode* cameraNode = new engine3D::SceneNode("camera");
    engine3D::Camera camera;
    engine3D::Viewport viewport;
    engine3D::Material material;
    std::vector<std::unique_ptr<engine3D::RenderableEntity>> objects;
    std::vector<Vec3> offsets;
    std::vector<Vec3> triangles;
    std::unique_ptr<engine3D::PickLayer> layer;

    explicit World(int count)
    {
        cameraNode->setParent(scene.getRootNode());
        cameraNode->setPosition({11, 5.5f, 14});
        camera.setSceneNode(cameraNode);
        viewport.setCamera(&camera);
        viewport.setSize(kWidth, kHeight);
        layer = std::make_unique<engine3D::PickLayer>(&viewport);
        triangles = sheet();
        engine3D::MeshData mesh;
        mesh.appendTriangles(triangles);
        for (int k = 0; k < count; ++k) {
            // Ten columns, five rows, then a further layer back. Object 137 gets column 7, row 3,
            // layer 2: (15.4, 6.6, -3.97). The 2.2 spacing leaves 0.2 between neighbouring sheets,
            // and the 0.01 * k term gives objects of one layer different depths.
            const Vec3 offset(float(k % 10) * 2.2f, float(k / 10 % 5) * 2.2f, -float(k / 50) * 1.3f - 0.01f * k);
            auto* node = new engine3D::SceneNode("object");
            node->setParent(scene.getRootNode());
            node->setPosition(offset);
            auto object = std::make_unique<engine3D::RenderableEntity>("object");
            object->setGeometry(engine3D::buildGeometryBuffer(mesh, false, engine3D::EBufferUsage::StaticDraw));
            object->updateBoundingBox();
            object->setMaterial(&material);
            object->setPickable(true);
            object->setSceneNode(node);
            objects.push_back(std::move(object));
            offsets.push_back(offset);
        }
    }
    ~World()
    {
        // Users go before what they use: the layer holds the viewport's address, and the queue is
        // emptied before the entities are freed.
        layer.reset();
        viewport.clearQueue();
        objects.clear();
        camera.setSceneNode(nullptr);
    }

    // Every triangle of every object, moved into the world; the index of the nearest, or -1.
    int bruteForce(int x, int y) const
    {
        // Pixel to the -1..1 range, with y flipped because pixel rows count downwards: (320, 120)
        // gives u = 0 and v = 0.5.
        const float u = float(x) * 2.0f / kWidth - 1.0f, v = float(kHeight - y) * 2.0f / kHeight - 1.0f;
        const engine3D::Ray ray = camera.unprojectRay(u, v);
        const Vec3 direction = ray.direction.normalizedOrZero(math::kEpsilon);
        float best = 3.4e38f;
        int hit = -1;
        for (std::size_t k = 0; k < offsets.size(); ++k)
            for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
                float t = 0;
                // Adding the offset is enough to place a corner, since the constructor gives
                // object nodes a position but no rotation or scale.
                if (math::rayTriangleIntersection(triangles[i] + offsets[k], triangles[i + 1] + offsets[k],
                                                  triangles[i + 2] + offsets[k], ray.origin, direction, t)
                    && t < best) {
                    best = t;
                    hit = int(k);
                }
            }
        return hit;
    }
    int picked(int x, int y)
    {
        engine3D::Pickable* p = layer->pickAt(float(x), float(y));
        // Turns the pointer into an index comparable with bruteForce(), with -1 for a miss in
        // both. This linear search is part of the timed pick.
        for (std::size_t k = 0; k < objects.size(); ++k)
            if (p && objects[k]->getPickable() == p)
                return int(k);
        return -1;
    }
};

std::vector<std::pair<int, int>> pixels(int count)
{
    std::vector<std::pair<int, int>> out;
    unsigned seed = 7;
    for (int i = 0; i < count; ++i) {
        // Unsigned arithmetic wraps, and the fixed seed yields the same pixels on each run. The
        // low 8 bits are dropped because they repeat with a short period in such a generator. From
        // seed 7 the first state is 3429651764, which gives x = 597.
        seed = seed * 1103515245u + 12345u;
        const int x = int((seed >> 8) % kWidth);
        seed = seed * 1103515245u + 12345u;
        out.emplace_back(x, int((seed >> 8) % kHeight));
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    dmvbench::GLSession gl;
    if (!gl.startOrSkip(argc, argv, "bench_RayPickBench"))
        return 0;
    const int count = dmvbench::smoke() ? 20 : 200;
    // Built only after the session has started, as the geometry buffers need a GL context.
    auto world = std::make_unique<World>(count);
    const std::vector<std::pair<int, int>> rays = pixels(100);
    int hits = 0;
    for (const auto& p : rays) {
        const int ours = world->picked(p.first, p.second), brute = world->bruteForce(p.first, p.second);
        if (ours != brute) {
            std::fprintf(stderr, "pixel (%d, %d): the pick layer found %d, every triangle %d\n", p.first, p.second,
                         ours, brute);
            return 1;
        }
        hits += ours >= 0;
    }
    std::printf("%d objects of %zu triangles, %zu rays: identical, %d hits\n", count, world->triangles.size() / 3,
                rays.size(), hits);
    World* w = world.get();
    // One iteration casts all 100 rays, so a reported time is divided by 100 for a single pick.
    // The lambda refers to rays and the world, which both outlive the run below.
    benchmark::RegisterBenchmark("RayPick/PickLayer/100", [w, &rays](benchmark::State& s) {
        for (auto _ : s)
            for (const auto& p : rays)
                benchmark::DoNotOptimize(w->picked(p.first, p.second));
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("RayPick/EveryTriangle/100", [w, &rays](benchmark::State& s) {
        for (auto _ : s)
            for (const auto& p : rays)
                benchmark::DoNotOptimize(w->bruteForce(p.first, p.second));
    })->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    world.reset();
    return 0;
}
