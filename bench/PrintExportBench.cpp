// The 3D-print export. Merging the vertices of a 20,000-vertex block: the pairwise search
// against the grid that keeps its rule (the OBJ files of both asserted byte-identical before
// timing). The room sets of a generated 200-room storey, against a bare walk over the same
// rooms and their walls. The model of the large grid house's biggest set, against writing the
// same triangles with a bare fprintf loop.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Architecture/Room.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Core/Application/Application.h"
#include "Core/Entities/ObjectBooleanManager.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Print/PrintModelSnapshot.h"
#include "Core/Print/PrintRoomSets.h"
#include "Engine3D/Print/PrintObjWriter.h"
#include "GLBench.h"
#include "Platform/FileHelper.h"
#include "Platform/ResourcesManager.h"
#include "support/GridHouse.h"
#include "support/EditorFixture.h"
#include "support/HouseFixture.h"
#include "support/TestSupport.h"

namespace {

using Exporter = engine3D::PrintableObjExporter;
using engine3D::PrintObjWriter;

// Every file the benchmarks write goes below this folder, so main makes it first and releases it
// last.
std::unique_ptr<dmvtest::ScratchDir> g_scratch;

// One wall block of `vertices` corners, a third of them repeated (as faces sharing corners are).
Exporter::ModelSnapshot mergeBlock(int vertices)
{
    Exporter::PrintPart part;
    // A fixed seed makes every call with the same size return the same block, so the block checked
    // in main is the one timed later.
    unsigned seed = 5;
    for (int i = 0; i < vertices; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Every third vertex takes a random lower corner number. The first such i is 2, so the
        // modulo is never by zero.
        const int corner = (i % 3 == 2) ? static_cast<int>(seed % static_cast<unsigned>(i)) : i;
        // Corner numbers map to distinct points on a grid 97 columns wide: corner 100 lies at x =
        // 0.3, y = 0.1, with z = 1.0 from 100 % 7 = 2. Two vertices therefore coincide only when
        // they have the same corner number.
        const float x = static_cast<float>(corner % 97) * 0.1f, y = static_cast<float>(corner / 97) * 0.1f;
        part.positions.push_back({x, y, static_cast<float>(corner % 7) * 0.5f});
        part.texCoords.push_back({x, y});
        // Each index names its own vertex, so repeated corners stay separate until the writer
        // merges them.
        part.indices.push_back(static_cast<std::uint32_t>(i));
    }
    part.textureName = part.texture.source = "wall.jpg";
    Exporter::PrintRoom room;
    room.name = "Block";
    // The same part goes into the room and into its wall, so the snapshot carries the block twice.
    room.parts = {part};
    Exporter::PrintWall wall;
    wall.name = "Block";
    wall.parts = {part};
    room.walls = {wall};
    Exporter::PrintRoomSet set;
    set.printableAt100 = set.fitsAt100 = true;
    set.rooms = {room};
    Exporter::ModelSnapshot snapshot;
    snapshot.roomSets = {set};
    snapshot.totalRoomCount = 1;
    return snapshot;
}

// Shared by the check in main and the timed runs, so both work at the same size.
int blockSize() { return dmvbench::smoke() ? 2000 : 20000; }

// Writes the snapshot with the given search and returns the text of export.obj. main compares
// these texts; runMerge uses only their size.
std::string writeWith(const Exporter::ModelSnapshot& snapshot, PrintObjWriter::EMergeSearch search,
                      const std::string& folder)
{
    platform::FileHelper::makePath(folder);
    PrintObjWriter writer(nullptr, nullptr);
    writer.setMergeSearch(search);
    writer.write(folder + "/", snapshot);
    std::string text;
    platform::FileHelper::readFile(folder + "/export.obj", text);
    return text;
}

void runMerge(benchmark::State& state, PrintObjWriter::EMergeSearch search)
{
    const Exporter::ModelSnapshot snapshot = mergeBlock(blockSize());
    // A folder for each search keeps one from overwriting the other's output.
    const std::string folder = g_scratch->file(search == PrintObjWriter::EMergeSearch::Grid ? "grid" : "pairwise");
    // Reading the file back is part of the time, for both searches alike.
    for (auto _ : state)
        benchmark::DoNotOptimize(writeWith(snapshot, search, folder).size());
    state.counters["vertices"] = blockSize();
}

void BM_MergeBlockPairwise(benchmark::State& state) { runMerge(state, PrintObjWriter::EMergeSearch::Pairwise); }
void BM_MergeBlockGrid(benchmark::State& state) { runMerge(state, PrintObjWriter::EMergeSearch::Grid); }

// Must exist before any GridStorey, whose constructor asks it for the context, and must be
// released after them.
std::unique_ptr<core::Application> g_application;

// A grid storey of rooms sharing their walls, with its entities.
struct GridStorey {
    GridStorey(int columns, int rows)
    {
        dmvtest::GridHouseShape shape;
        shape.columns = columns;
        shape.rows = rows;
        shape.rooms = true;
        // The node first: it makes the entity of each room as the storey reports it.
        node = std::make_unique<core::StoreyNode>(&house.storey(), nullptr, g_application->getContext());
        grid = dmvtest::buildGridHouse(house, shape);
        node->update(0.0f);
    }
    // The node was given the address of the house's storey, so it has to go while the house still
    // exists.
    ~GridStorey() { node.reset(); }
    dmvtest::Editor editor;
    dmvtest::HouseFixture house;
    dmvtest::GridHouse grid;
    std::unique_ptr<core::StoreyNode> node;
};

// 20 x 10 = 200 rooms, for timing the grouping; 5 x 4 in a smoke run.
std::unique_ptr<GridStorey> g_rooms;
// 30 x 30 = 900 rooms, from which main takes the biggest set; 4 x 4 in a smoke run.
std::unique_ptr<GridStorey> g_large;
// Cut down by main to a single room set, which both export benchmarks then read.
Exporter::ModelSnapshot g_biggest;

void BM_BuildRoomSets(benchmark::State& state)
{
    core::PrintRoomSets sets;
    for (auto _ : state) {
        sets.buildRoomSets(g_rooms->node.get(), 0.0f, 0.0f, nullptr);
        benchmark::DoNotOptimize(sets.roomSets().size());
    }
    // The counters describe the last build, as one PrintRoomSets serves all iterations.
    state.counters["rooms"] = static_cast<double>(sets.totalRoomCount());
    state.counters["sets"] = static_cast<double>(sets.roomSets().size());
}

// Reference: reading what the grouping reads, each room's walls and their rooms, once.
void BM_WalkRoomsAndWalls(benchmark::State& state)
{
    for (auto _ : state) {
        // The sum has no use of its own; handing it to DoNotOptimize keeps the compiler from
        // dropping the walk.
        std::size_t seen = 0;
        for (arch::Room* room : g_rooms->house.storey().getRooms()) {
            std::vector<arch::Element*> walls;
            room->collectSegmentElements(walls);
            for (arch::Element* wall : walls)
                seen += wall->asWall()->rooms().size();
        }
        benchmark::DoNotOptimize(seen);
    }
}

void BM_ExportBiggestSet(benchmark::State& state)
{
    const std::string folder = g_scratch->file("biggest");
    // Made once outside the timing; each iteration then writes to the same folder again.
    platform::FileHelper::makePath(folder);
    std::uint64_t faces = 0;
    for (auto _ : state) {
        PrintObjWriter writer(nullptr, nullptr);
        benchmark::DoNotOptimize(writer.write(folder + "/", g_biggest));
    }
    // Counted after the timing and over the walls only, without the rooms' own parts. front()
    // relies on main having returned early when there was no set.
    for (const auto& room : g_biggest.roomSets.front().rooms)
        for (const auto& wall : room.walls)
            for (const auto& part : wall.parts)
                faces += part.indices.size() / 3;
    state.counters["wall_triangles"] = static_cast<double>(faces);
}

// Reference: every triangle's corners as they come, through fprintf, without merging or names.
void BM_FprintfSameTriangles(benchmark::State& state)
{
    const std::string path = g_scratch->file("fprintf.obj");
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        // OBJ numbers vertices from 1 across the whole file, so each part's indices are shifted by
        // the vertices already written. After a part of 4 vertices, index 0 of the next is written
        // as 5.
        std::uint64_t base = 0;
        for (const auto& set : g_biggest.roomSets)
            for (const auto& room : set.rooms) {
                // Pointers rather than copies, so that copying the parts does not count towards
                // the time.
                std::vector<const Exporter::PrintPart*> parts;
                for (const auto& part : room.parts)
                    parts.push_back(&part);
                for (const auto& wall : room.walls)
                    for (const auto& part : wall.parts)
                        parts.push_back(&part);
                for (const Exporter::PrintPart* part : parts) {
                    for (const math::Vector3f& p : part->positions) {
                        // Positions are stored in the part's own space and need its matrix before
                        // parts can share a file.
                        const math::Vector3f q = math::Matrix4f::transformPoint(part->matrix, p);
                        std::fprintf(file, "v %g %g %g\n", q.x, q.y, q.z);
                    }
                    // Testing t + 2 leaves out an incomplete last triple and also copes with an
                    // empty index list: 8 indices give 2 faces.
                    for (std::size_t t = 0; t + 2 < part->indices.size(); t += 3)
                        std::fprintf(file, "f %llu %llu %llu\n",
                                     static_cast<unsigned long long>(base + part->indices[t] + 1),
                                     static_cast<unsigned long long>(base + part->indices[t + 1] + 1),
                                     static_cast<unsigned long long>(base + part->indices[t + 2] + 1));
                    // Advanced only after the part's faces, which still need the count from before
                    // its vertices.
                    base += part->positions.size();
                }
            }
        std::fclose(file);
    }
}

// These register before main starts, but the bodies run only in RunSpecifiedBenchmarks, once main
// has filled the globals they read.
BENCHMARK(BM_MergeBlockPairwise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeBlockGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildRoomSets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkRoomsAndWalls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportBiggestSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FprintfSameTriangles)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    g_scratch = std::make_unique<dmvtest::ScratchDir>();
    {
        // The grid must write exactly what the pairwise search writes.
        const Exporter::ModelSnapshot block = mergeBlock(blockSize());
        // Done before the GL session starts, so the two searches are compared even where the
        // session is skipped. Separate folders keep the files apart.
        if (writeWith(block, PrintObjWriter::EMergeSearch::Grid, g_scratch->file("check-grid")) !=
            writeWith(block, PrintObjWriter::EMergeSearch::Pairwise, g_scratch->file("check-pairwise"))) {
            std::fprintf(stderr, "PrintExportBench: the grid merge writes another OBJ than the pairwise one\n");
            return 1;
        }
    }
    dmvbench::GLSession session;
    // Without a session the program ends with 0, which counts as skipped and not as failed; the
    // merge benchmarks do not run then either.
    if (!session.startOrSkip(argc, argv, "PrintExportBench"))
        return 0;
    g_application = std::make_unique<core::Application>();
    // This and volumes are locals of main, so they outlive the storeys and the application, which
    // are reset before the return.
    platform::ResourcesManager resources(dmvtest::sourcePath("Resources"), g_scratch->path());
    core::ObjectBooleanManager volumes;
    g_rooms = dmvbench::smoke() ? std::make_unique<GridStorey>(5, 4) : std::make_unique<GridStorey>(20, 10);
    // The large grid house in the print preview, its biggest set taken as the worker gets it.
    g_application->setEditionModeState(core::EditionModeStatePrint3D);
    g_large = dmvbench::smoke() ? std::make_unique<GridStorey>(4, 4) : std::make_unique<GridStorey>(30, 30);
    g_large->node->update(0.0f);
    core::PrintRoomSets sets;
    sets.buildRoomSets(g_large->node.get(), 0.0f, 0.0f, nullptr);
    // The flags are set by hand on every set, as mergeBlock does for its own, and before the
    // snapshot is taken.
    for (auto& set : sets.roomSets())
        set.printableAt100 = set.fitsAt100 = true;
    g_biggest = core::PrintModelSnapshot::take(sets);
    std::size_t biggest = 0;
    // The strict comparison keeps the first of equally large sets. Without any set the loop does
    // not run, and the check below returns before index 0 is used.
    for (std::size_t i = 0; i < g_biggest.roomSets.size(); ++i)
        if (g_biggest.roomSets[i].rooms.size() > g_biggest.roomSets[biggest].rooms.size())
            biggest = i;
    if (g_biggest.roomSets.empty()) {
        std::printf("PrintExportBench: the grid house made no room set\n");
        g_large.reset();
        g_rooms.reset();
        g_application.reset();
        return 1;
    }
    // The braces copy the chosen set before the assignment replaces the vector it comes from.
    g_biggest.roomSets = {g_biggest.roomSets[biggest]};
    std::printf("PrintExportBench: 200-room storey %zu rooms; biggest set of the large grid house %zu rooms\n",
                g_rooms->grid.rooms, g_biggest.roomSets.front().rooms.size());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Storeys first, as they were built with the application's context, then the application, then
    // the scratch folder.
    g_large.reset();
    g_rooms.reset();
    g_application.reset();
    g_scratch.reset();
    return 0;
}
