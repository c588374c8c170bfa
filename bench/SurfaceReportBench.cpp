// The rooms and materials reports of a 500-wall, 100-room storey (a 10 x 10 grid of rooms, a
// free wall in each, 180 more outside), measured from the plan as they are now (no switch of
// mode), against what a measure on the 3D meshes costs before it can start: the switch to 3D,
// one update and the way back with its plan frame, in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "Architecture/Storey.h"
#include "Core/Application/Application.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Entities/ObjectBooleanManager.h"
#include "Core/core.pb.h"
#include "GLBench.h"
#include "GUI_QML/ProjectManagerWrapper.h"
#include "Platform/ResourcesManager.h"
#include "support/GridHouse.h"
#include "support/HouseFixture.h"
#include "support/SceneFixture.h"
#include "support/TestSupport.h"

namespace {

// Both are globals because a benchmark function receives only its state. main fills them before
// the benchmarks run, and nothing below checks them for null. The wrapper is given a raw pointer
// to the application, so it has to go first.
std::unique_ptr<core::Application> g_application;
std::unique_ptr<qml::ProjectManagerWrapper> g_wrapper;

void setMode(core::EEditionModeState mode)
{
    g_application->setEditionModeState(mode);
    // The frame that follows a switch runs here, before the caller's loop starts, so the loop
    // begins in a mode that has already had one update.
    g_application->update(0.0f);
}

// `report` is a callable returning a pointer-like model. It is called once per pass and its row
// count is read, so the time covers producing the report and not the change of mode. The counter
// shows the rows of the last pass.
template <typename Report>
void runReport(benchmark::State& state, core::EEditionModeState mode, Report report)
{
    setMode(mode);
    std::size_t entries = 0;
    for (auto _ : state)
        entries = static_cast<std::size_t>(report()->rowCount());
    state.counters["entries"] = static_cast<double>(entries);
}

// The reference: what measuring the 3D meshes took besides measuring, the switch to 3D, one
// update, the switch back.
void runPlainUpdate(benchmark::State& state, core::EEditionModeState mode)
{
    setMode(mode);
    for (auto _ : state) {
        g_application->setEditionModeState(core::EditionModeStateEditionMode3D);
        g_application->update(0.0f);
        // Starting from the plan, each pass goes to 3D and comes back, so the next one starts from
        // the same mode and pays for the full switch again. Starting in 3D there is no way back,
        // and a pass is one repeated mode call plus one update.
        if (mode != core::EditionModeStateEditionMode3D) {
            g_application->setEditionModeState(mode);
            g_application->update(0.0f);
        }
    }
}

void BM_RoomsReportFromPlan(benchmark::State& state)
{
    runReport(state, core::EditionModeStateEditionMode2D, [] { return g_wrapper->getCurrentProjectRoomsSurfaces(); });
}
void BM_MaterialsReportFromPlan(benchmark::State& state)
{
    runReport(state, core::EditionModeStateEditionMode2D,
              [] { return g_wrapper->getCurrentProjectMaterialsSurfaces(); });
}
void BM_Plain3DUpdateFromPlan(benchmark::State& state) { runPlainUpdate(state, core::EditionModeStateEditionMode2D); }
void BM_RoomsReportIn3D(benchmark::State& state)
{
    runReport(state, core::EditionModeStateEditionMode3D, [] { return g_wrapper->getCurrentProjectRoomsSurfaces(); });
}
void BM_Plain3DUpdateIn3D(benchmark::State& state) { runPlainUpdate(state, core::EditionModeStateEditionMode3D); }

BENCHMARK(BM_RoomsReportFromPlan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaterialsReportFromPlan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plain3DUpdateFromPlan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoomsReportIn3D)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plain3DUpdateIn3D)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    dmvbench::GLSession session;
    // Without a GL session the program ends with status 0, so the run counts as skipped and not as
    // failed.
    if (!session.startOrSkip(argc, argv, "SurfaceReportBench"))
        return 0;
    dmvtest::ScratchDir scratch;
    platform::ResourcesManager resources(dmvtest::sourcePath("Resources"), scratch.path());
    core::ObjectBooleanManager volumes;
    g_application = std::make_unique<core::Application>();
    g_application->createSceneManager();

    const bool small = dmvbench::smoke();
    dmvtest::HouseFixture house;
    dmvtest::GridHouseShape shape;
    // The grid is 3 x 3 in a smoke run and 10 x 10 otherwise, with one free wall per cell: 9 or
    // 100.
    shape.columns = shape.rows = small ? 3 : 10;
    shape.rooms = true;
    shape.freeWalls = shape.columns * shape.rows;
    dmvtest::buildGridHouse(house, shape);
    const int outside = small ? 10 : 180;
    // Each wall is 1.5 long and the next starts 2.0 further on, so they never touch: the first
    // runs from x = 0 to 1.5, the second from 2 to 3.5.
    for (int i = 0; i < outside; ++i)
        house.addFreeWall({2.0f * i, -5.0f}, {2.0f * i + 1.5f, -5.0f});

    proto::core::SceneManager record;
    // The scene has to be filled first, because the house is then saved into architecture site 0,
    // which must already exist in the record.
    dmvtest::fillScene(&record, 0, 0, 0);
    house.architecture().saveToProto(
        record.mutable_architecture_site_manager()->mutable_architecture_sites(0)->mutable_architecture());
    if (!g_application->getSceneManager()->loadFromProto(record)) {
        std::printf("SurfaceReportBench skipped: the scene did not load\n");
        return 0;
    }
    const arch::Storey* storey =
        g_application->getSceneManager()->getArchitectureSiteManager()->getCurrentArchitectureSite()->getActiveStorey();
    std::printf("storey: %zu walls, %zu rooms\n", storey->getWalls().size(), storey->getRooms().size());
    g_wrapper = std::make_unique<qml::ProjectManagerWrapper>(nullptr, g_application.get());
    // One update after loading keeps the first frame of the new scene out of the measurements.
    g_application->update(0.0f);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The wrapper goes before the application it points to. The application is then taken down by
    // hand while the GL session and the resources, both locals of main, still exist; left to the
    // globals' own destruction it would outlive them.
    g_wrapper.reset();
    g_application->destroyManagers();
    g_application.reset();
    return 0;
}
