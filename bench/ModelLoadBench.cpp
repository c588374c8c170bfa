// A 100,000-vertex model file (two sub-meshes, positions, normals and texture coordinates)
// loaded through the mesh manager, and its three stages alone: unpacking, parsing, uploading.
// Reference: the protobuf parse of the unpacked bytes with nothing else.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/GL/PackedFile.h"
#include "Engine3D/Mesh.h"
#include "Engine3D/MeshEntity.h"
#include "Engine3D/MeshManager.h"
#include "Engine3D/engine3D.pb.h"
#include "GLBench.h"
#include "ObjModel.h"
#include "Platform/ResourcesManager.h"
#include "support/TestSupport.h"

namespace {

// Filled by prepare() and then only read by the benchmarks: the packed file's path and its
// unpacked bytes.
std::string g_path;
std::vector<unsigned char> g_unpacked;
int g_vertices = 100000;

// A wavy sheet of triangles, `count` vertices unrolled.
engine3D::MeshData sheet(int count, float offset)
{
    engine3D::MeshData m;
    std::vector<math::Vector3<float>> corners;
    for (int i = 0; i + 2 < count; i += 3) {
        // A row holds 100 triangles (300 vertices), and the integer division moves to the next
        // row: i = 303 gives x = 0.03 and z = 0.01 + offset. The height below is taken from this
        // base point for all three corners, so each triangle is level and the upward normal set
        // for the whole sheet fits it.
        const float x = static_cast<float>(i % 300) * 0.01f, z = static_cast<float>(i / 300) * 0.01f + offset;
        for (const auto& d : {math::Vector3<float>(0, 0, 0), math::Vector3<float>(0.01f, 0, 0), math::Vector3<float>(0, 0, 0.01f)})
            corners.emplace_back(x + d.x, 0.05f * std::sin(x * 9 + z * 5), z + d.z);
    }
    m.appendTriangles(corners);
    m.setAllNormals({0, 1, 0});
    // Texture coordinates are read off the stored positions, so this has to follow
    // appendTriangles().
    for (const auto& p : m.positions)
        m.appendUV(p.x, p.z);
    return m;
}

// Writes the model into the folder and reads it back unpacked, so the parse and upload benchmarks
// work on the very bytes that the full load goes through. False if either step fails.
bool prepare(const std::string& folder)
{
    modeltool::ModelSource model;
    modeltool::MeshSource mesh{"Sheet", {}};
    const int half = g_vertices / 2;
    mesh.subMeshes.push_back({"front", "Paint", sheet(half, 0)});
    // Takes the remainder so that an odd total is not cut short. The offset of 10 keeps the sheets
    // apart, as 50,000 vertices reach only about 1.7 in z.
    mesh.subMeshes.push_back({"back", "Paint", sheet(g_vertices - half, 10)});
    model.meshes.push_back(mesh);
    engine3D::ModelFile::MaterialSpec paint;
    paint.name = "Paint";
    model.materials.push_back(paint);
    std::string error;
    if (!modeltool::writeModel(model, folder, "Sheet", {}, error))
        return false;
    // The file name must match the "Sheet" given to writeModel(), or the read below finds nothing.
    g_path = folder + "/Sheet.mod";
    return engine3D::PackedFile::read(g_path, "model", g_unpacked);
}

// Lets each mesh go through an entity that is created and destroyed at once. The list is emptied
// afterwards so that none of its pointers is used again.
void releaseAll(std::vector<engine3D::Mesh*>& meshes)
{
    for (engine3D::Mesh* mesh : meshes)
        mesh->destroyEntity(mesh->createEntity());
    meshes.clear();
}

void BM_LoadModel(benchmark::State& state)
{
    engine3D::MeshManager* manager = engine3D::MeshManager::instance();
    std::vector<engine3D::Mesh*> meshes;
    for (auto _ : state) {
        manager->loadModel("bench", g_path, meshes);
        // Releasing the meshes is kept out of the timing, leaving loadModel() alone in the figure.
        state.PauseTiming();
        releaseAll(meshes);
        state.ResumeTiming();
    }
    state.counters["vertices"] = g_vertices;
}

void BM_Unpack(benchmark::State& state)
{
    std::vector<unsigned char> bytes;
    for (auto _ : state) {
        engine3D::PackedFile::read(g_path, "model", bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
}

void BM_ProtobufParseReference(benchmark::State& state)
{
    for (auto _ : state) {
        // The message is new in every pass, so allocating and freeing its contents is part of the
        // measured parse.
        proto::engine3D::Model model;
        model.ParseFromArray(g_unpacked.data(), static_cast<int>(g_unpacked.size()));
        benchmark::DoNotOptimize(model.meshes_size());
    }
    state.counters["unpacked_bytes"] = static_cast<double>(g_unpacked.size());
}

void BM_Upload(benchmark::State& state)
{
    proto::engine3D::Model model;
    // Parsed once, ahead of the loop, so that only the buffer work is timed.
    model.ParseFromArray(g_unpacked.data(), static_cast<int>(g_unpacked.size()));
    for (auto _ : state) {
        for (const auto& sub : model.meshes(0).sub_meshes()) {
            // A new buffer for each sub-mesh and pass, so no upload can reuse an earlier one.
            // load() has to come before uploadPending(), and both need the GL context that main()
            // made current.
            engine3D::GeometryBuffer buffer;
            buffer.load(sub.vertexdata());
            buffer.uploadPending();
            benchmark::DoNotOptimize(buffer.vbo());
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Runs before the session starts because it removes the benchmark flags from argv, and Qt then
    // sees only the rest.
    benchmark::Initialize(&argc, argv);
    // The count has to be lowered before prepare() builds the model from it.
    if (dmvbench::smoke())
        g_vertices = 3000;
    dmvbench::GLSession session;
    std::string why;
    if (!session.start(argc, argv, why)) {
        std::printf("ModelLoadBench skipped: %s\n", why.c_str());
        // A machine without a display or GL context counts as skipped, not failed, hence status 0.
        return 0;
    }
    // The model's material selects the standard lighting programs from our resources.
    platform::ResourcesManager resources(dmvtest::sourcePath("Resources"), std::string());
    // The folder is deleted when main() returns, and the load and unpack benchmarks reopen the
    // file in every iteration, so it must stay in scope until they have run.
    QTemporaryDir dir;
    if (!dir.isValid() || !prepare(dir.path().toStdString())) {
        std::printf("ModelLoadBench skipped: cannot write the model\n");
        return 0;
    }
    std::printf("model of %d vertices: %zu unpacked bytes\n", g_vertices, g_unpacked.size());
    // The same fixed number of passes for every stage, instead of letting the library choose one
    // from the running time.
    const int loads = dmvbench::smoke() ? 2 : 20;
    benchmark::RegisterBenchmark("ModelLoad/Full", BM_LoadModel)->Iterations(loads)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ModelLoad/Unpack", BM_Unpack)->Iterations(loads)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ModelLoad/ProtobufParseReference", BM_ProtobufParseReference)
        ->Iterations(loads)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ModelLoad/Upload", BM_Upload)->Iterations(loads)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
