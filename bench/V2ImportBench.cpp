// Converting an older project against a protobuf parse and serialise of the same message
// (what the conversion adds: records, chains, the new scene and its file), at 1,000 and 5,000
// walls: the ratio of the two sizes shows whether the lookups stay linear. Opening the
// converted scene is timed with and without the merge of its walls.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>

#include "Architecture/Architecture.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Projects/ProjectManager.h"
#include "Core/Projects/V2ProjectImporter.h"
#include "support/EditorFixture.h"
#include "support/OldProjectWriter.h"
#include "Core/core.pb.h"
#include "Utilities/ProtoFile.h"
#include "support/ProjectLibraryFixture.h"

namespace {

int scaled(int walls) { return std::getenv("DMV_BENCH_SMOKE") ? walls / 50 : walls; }

// One room of four walls per five walls, the fifth a free wall with a door; twice as many
// control points as walls, the spare ones unused.
dmvtest::OldProjectWriter oldProject(int walls)
{
    dmvtest::OldProjectWriter w;
    const int rooms = walls / 5;
    int next = 1; // points and walls share the numbers
    for (int r = 0; r < rooms; ++r) {
        const float x = static_cast<float>(r % 40) * 5.0f;
        const float y = static_cast<float>(r / 40) * 5.0f;
        // Listed out of order, so every room needs its chain sorted.
        w.addRectangleRoom(next, x, y, 4, 3, {0, 2, 3, 1}, "Room");
        next += 4;
        w.addPoint(next, x, y - 1);
        w.addPoint(next + 1, x + 4, y - 1);
        dmvtest::OldProjectWriter::addOpening(w.addWall(next, next, next + 1), "door", x + 2, y - 1);
        next += 2;
    }
    while (w.project.ctrl_points_size() < walls * 2)
        w.addPoint(next++, -1, -1);
    return w;
}

const dmvtest::OldProjectWriter& cached(int walls)
{
    static std::map<int, dmvtest::OldProjectWriter> projects;
    auto found = projects.find(walls);
    if (found == projects.end())
        found = projects.emplace(walls, oldProject(walls)).first;
    return found->second;
}

dmvtest::LibraryFixture& library()
{
    static dmvtest::LibraryFixture* fixture = [] {
        auto* f = new dmvtest::LibraryFixture();
        f->load();
        f->library->createNewProject();
        return f;
    }();
    return *fixture;
}

void BM_ConvertOldProject(benchmark::State& state)
{
    const dmvtest::OldProjectWriter& w = cached(scaled(static_cast<int>(state.range(0))));
    core::Project* project = library().library->getProject(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(core::V2ProjectImporter::convertProject(w.project, project));
    state.counters["walls"] = w.project.walls_size();
}

void BM_ParseAndSerialiseOldMessage(benchmark::State& state)
{
    const dmvtest::OldProjectWriter& w = cached(scaled(static_cast<int>(state.range(0))));
    const std::string bytes = w.project.SerializeAsString();
    for (auto _ : state) {
        archi_pb::Project parsed;
        parsed.ParseFromString(bytes);
        std::string out = parsed.SerializeAsString();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["walls"] = w.project.walls_size();
}

// Opening the converted scene: the storey's clean-up, with (1) and without (0) the merge that
// joins the converted walls, which is what the editor adds to an open.
void BM_OpenConvertedProject(benchmark::State& state)
{
    const dmvtest::OldProjectWriter& w = cached(scaled(static_cast<int>(state.range(0))));
    core::Project* project = library().library->getProject(0);
    proto::core::SceneManager scene;
    if (!core::V2ProjectImporter::convertProject(w.project, project)
        || !utilities::readMessageFile(project->getProjectFilePath(), &scene)) {
        state.SkipWithError("conversion failed");
        return;
    }
    const proto::core::ArchitectureSite& record = scene.architecture_site_manager().architecture_sites(0);
    dmvtest::Editor editor;
    for (auto _ : state) {
        core::ArchitectureSite site(nullptr, editor.context);
        if (state.range(1) == 0)
            site.getArchitecture()->setStructureMerge(nullptr);
        site.loadFromProto(record);
        benchmark::DoNotOptimize(site.getArchitecture());
    }
    state.counters["walls"] = w.project.walls_size();
}

} // namespace

BENCHMARK(BM_OpenConvertedProject)
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({5000, 0})
    ->Args({5000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertOldProject)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAndSerialiseOldMessage)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
