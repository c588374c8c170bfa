// Project archives: our export (zip of the project folder) and checked import of a project with
// 200 material files, against the zip and unzip command lines on the same folder; sizes are
// reported beside the times, and wall time is compared (the commands run in child processes).
#include <benchmark/benchmark.h>

#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Platform/FileHelper.h"
#include "Platform/ProjectArchive.h"
#include "support/TestSupport.h"

namespace {

// Material files of a few kilobytes, like the ones a project keeps.
void makeProject(const std::string& folder, int materials)
{
    platform::FileHelper::makePath(folder + "/Materials");
    std::string scene;
    for (int i = 0; i < 20000; ++i)
        scene += "wall " + std::to_string(i) + " thickness 0.2 height 2.5\n";
    dmvtest::writeInputFile(folder + "/project.proto", scene);
    // An import refuses an archive without its metadata file: without one, it would time a refusal.
    dmvtest::writeInputFile(folder + "/project.meta", "");
    for (int i = 0; i < materials; ++i) {
        std::string text;
        for (int k = 0; k < 60; ++k)
            text += "diffuse " + std::to_string(i * 7 + k) + " " + std::to_string(k * 0.013) + "\n";
        dmvtest::writeInputFile(folder + "/Materials/material_" + std::to_string(i) + ".mat", text);
    }
}

long long sizeOf(const std::string& path) { return QFileInfo(QString::fromStdString(path)).size(); }

bool shell(const std::string& command) { return std::system(command.c_str()) == 0; }

} // namespace

int main(int argc, char** argv)
{
    const int materials = std::getenv("DMV_BENCH_SMOKE") ? 20 : 200;
    dmvtest::ScratchDir scratch;
    const std::string project = scratch.file("0007");
    makeProject(project, materials);
    const std::string ours = scratch.file("ours.dmva"), theirs = scratch.file("theirs.zip");
    const bool haveTools = shell("command -v zip >/dev/null && command -v unzip >/dev/null");
    if (!platform::FileHelper::zipDirectory(ours, project, "")) {
        std::fprintf(stderr, "the project could not be archived\n");
        return 1;
    }
    if (haveTools)
        shell("cd '" + project + "' && zip -q -r '" + theirs + "' .");
    std::printf("%d materials: our archive %lld bytes, zip -r %lld bytes\n", materials, sizeOf(ours),
                haveTools ? sizeOf(theirs) : -1);

    benchmark::RegisterBenchmark("Archive/Export/Ours", [&](benchmark::State& s) {
        for (auto _ : s)
            benchmark::DoNotOptimize(platform::FileHelper::zipDirectory(ours, project, ""));
        s.counters["bytes"] = double(sizeOf(ours));
    })->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("Archive/Import/Ours", [&](benchmark::State& s) {
        const std::string target = scratch.file("import-ours/0008");
        for (auto _ : s)
            benchmark::DoNotOptimize(platform::ProjectArchive::extractReplacing(ours, target));
    })->Unit(benchmark::kMillisecond)->UseRealTime();
    if (haveTools) {
        benchmark::RegisterBenchmark("Archive/Export/ZipCommand", [&](benchmark::State& s) {
            const std::string command = "cd '" + project + "' && rm -f '" + theirs + "' && zip -q -r '" + theirs + "' .";
            for (auto _ : s)
                benchmark::DoNotOptimize(shell(command));
            s.counters["bytes"] = double(sizeOf(theirs));
        })->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark("Archive/Import/UnzipCommand", [&](benchmark::State& s) {
            const std::string command = "unzip -q -o '" + theirs + "' -d '" + scratch.file("import-theirs") + "'";
            for (auto _ : s)
                benchmark::DoNotOptimize(shell(command));
        })->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
