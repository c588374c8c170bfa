// Starting the project library over 250 projects with a shuffled "list.txt", against a plain
// scan of the same folders that reads and parses every "project.meta" and the list (what the
// library adds: records, bound names, the order restored with its moves, one rewrite).
#include <benchmark/benchmark.h>

#include <QDir>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>

#include "Core/Projects/ProjectManager.h"
#include "Core/core.pb.h"
#include "Platform/FileHelper.h"
#include "support/ProjectLibraryFixture.h"
#include "support/TestSupport.h"

namespace {

struct Library {
    dmvtest::ScratchDir dir;
    std::string list;
    int count;

    Library() : count(std::getenv("DMV_BENCH_SMOKE") ? 30 : 250)
    {
        std::vector<int> ids;
        for (int id = 0; id < count; ++id) {
            dmvtest::writeProjectMeta(root() + "/" + core::Project::folderNameOfId(id), "Projet " + std::to_string(id),
                                      core::Project::newUuid(), {"maison", "jardin"});
            ids.push_back(id);
        }
        std::shuffle(ids.begin(), ids.end(), std::mt19937(7));
        for (int id : ids)
            list += core::Project::folderNameOfId(id) + "\n";
    }
    std::string root() const { return dir.file("projects"); }
    void restoreList() const { dmvtest::writeInputFile(root() + "/list.txt", list); }
};

Library& library()
{
    static Library l;
    return l;
}

void BM_LoadProjects(benchmark::State& state)
{
    Library& l = library();
    for (auto _ : state) {
        state.PauseTiming();
        l.restoreList();
        auto manager = std::make_unique<core::ProjectManager>(nullptr, l.dir.path());
        state.ResumeTiming();
        manager->loadProjects();
        benchmark::DoNotOptimize(manager->getProject(0));
        state.PauseTiming(); // the closing write of "list.txt" is not part of the start
        manager.reset();
        state.ResumeTiming();
    }
    state.counters["projects"] = l.count;
}

void BM_PlainScanAndParse(benchmark::State& state)
{
    Library& l = library();
    l.restoreList();
    for (auto _ : state) {
        std::vector<proto::core::ProjectMetaData> records;
        const std::list<std::string> folders = platform::FileHelper::listEntries(l.root(), true);
        records.reserve(folders.size());
        for (const std::string& name : folders) {
            std::string bytes;
            if (!platform::FileHelper::readFile(l.root() + "/" + name + "/project.meta", bytes))
                continue;
            records.emplace_back();
            records.back().ParseFromString(bytes);
        }
        std::string order;
        platform::FileHelper::readFile(l.root() + "/list.txt", order);
        benchmark::DoNotOptimize(records.data());
        benchmark::DoNotOptimize(order.data());
    }
    state.counters["projects"] = l.count;
}

} // namespace

BENCHMARK(BM_LoadProjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainScanAndParse)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
