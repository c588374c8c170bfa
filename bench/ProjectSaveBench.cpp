// Saving a project's scene file as the frame after an edit does (fill the record from the
// scene manager, serialise, write "_tmp", move it over) against a bare serialise of the same
// record; and the parts of a save of a large house, to see which of them a frame pays for.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <string>

#include "Core/Application/Application.h"
#include "Core/Entities/SceneManager.h"
#include "Core/core.pb.h"
#include "Platform/FileHelper.h"
#include "support/SceneFixture.h"
#include "support/TestSupport.h"

namespace {

bool smoke() { return std::getenv("DMV_BENCH_SMOKE") != nullptr; }

// One application with the house loaded, per house size.
struct House {
    QTemporaryDir folder;
    std::unique_ptr<core::Application> app;
    std::string scene;

    House(int walls, int rooms, int objects)
    {
        scene = folder.path().toStdString() + "/project.proto";
        proto::core::SceneManager record;
        dmvtest::fillScene(&record, walls, rooms, objects);
        const std::string bytes = record.SerializeAsString();
        dmvtest::writeInputFile(scene, bytes);
        app = std::make_unique<core::Application>();
        app->createSceneManager();
        if (!app->loadProject(scene))
            std::abort();
    }
    ~House() { app->destroyManagers(); }
};

// One application at a time: the house of the last size asked for.
House& house(bool large)
{
    static std::unique_ptr<House> current;
    static int size = -1;
    if (!current || size != int(large)) {
        current.reset();
        size = int(large);
        if (large && !smoke())
            current = std::make_unique<House>(2000, 400, 4000);
        else
            current = std::make_unique<House>(smoke() ? 100 : 500, smoke() ? 20 : 120, smoke() ? 60 : 300);
    }
    return *current;
}

void BM_SaveProject(benchmark::State& state)
{
    House& h = house(state.range(0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(h.app->saveProject(h.scene, false));
}

// What the frame after an edit pays: the record filled, the write handed to the worker.
void BM_FrameSave(benchmark::State& state)
{
    House& h = house(state.range(0) != 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(h.app->saveProjectInBackground(h.scene));
        state.PauseTiming();
        h.app->waitForSaves();
        state.ResumeTiming();
    }
}

void BM_FillRecord(benchmark::State& state)
{
    House& h = house(state.range(0) != 0);
    for (auto _ : state) {
        proto::core::SceneManager record;
        h.app->getSceneManager()->saveToProto(&record);
        benchmark::DoNotOptimize(record.architecture_site_manager().architecture_sites_size());
    }
}

void BM_BareSerialize(benchmark::State& state)
{
    House& h = house(state.range(0) != 0);
    proto::core::SceneManager record;
    h.app->getSceneManager()->saveToProto(&record);
    std::string out;
    for (auto _ : state) {
        out.clear();
        benchmark::DoNotOptimize(record.SerializeToString(&out));
    }
    state.counters["bytes"] = static_cast<double>(out.size());
}

} // namespace

// Argument 0: 500 walls, 120 rooms, 300 objects; 1: 2,000 walls, 400 rooms, 4,000 objects.
BENCHMARK(BM_SaveProject)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameSave)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillRecord)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSerialize)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveProject)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameSave)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillRecord)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSerialize)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication qt(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
