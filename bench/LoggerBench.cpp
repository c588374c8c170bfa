// Logger throughput against plain fprintf of the same lines to a file, 1 and 8 threads.
#include <benchmark/benchmark.h>

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "Platform/Logger.h"
#include "support/TestSupport.h"

namespace {

// Benchmark functions receive only their State, so main() passes the two sinks through these
// globals, and all benchmark threads share them. The logger is owned by main(), not by this
// pointer.
Logger* g_logger = nullptr;
std::FILE* g_reference = nullptr;

// The console echo goes nowhere: the file write and the entry assembly are what is measured.
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

void loggerEntries(benchmark::State& state)
{
    // The function runs once in each thread, so the entry number in the text counts per thread and
    // needs no locking.
    int i = 0;
    for (auto _ : state)
        g_logger->print(Logger::INFO, "Source/Core/Application.cpp", 188, "Version %s-%s entry %d", "4.1.1", "237", ++i);
    state.SetItemsProcessed(state.iterations());
}

void fprintfEntries(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state) {
        // The time stamp is formatted afresh for every line, which keeps that cost in the
        // reference. localtime_r fills this thread's own struct, where localtime would share one
        // between the threads.
        char stamp[64];
        const std::time_t now = std::time(nullptr);
        std::tm local;
        localtime_r(&now, &local);
        std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &local);
        ++i;
        std::fprintf(g_reference, "%s - %d - INFO - file:///%s:%d: Version %s-%s entry %d\n", stamp, i,
                     "Source/Core/Application.cpp", 188, "4.1.1", "237", i);
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

int main(int argc, char** argv)
{
    const long entries = std::getenv("DMV_BENCH_SMOKE") ? 10000 : 1000000;
    // Declared before the logger so that the folder outlives it; the log and the reference file
    // both live in there.
    dmvtest::ScratchDir scratch;
    qInstallMessageHandler(quiet);
    Logger::Options options;
    options.tempPath = scratch.path();
    auto logger = std::make_unique<Logger>("Bench", options);
    g_logger = logger.get();
    g_reference = std::fopen(scratch.file("reference.txt").c_str(), "a");
    if (!g_reference)
        return 1;

    for (int threads : {1, 8}) {
        // Iterations() is per thread: 1,000,000 entries are 125,000 each on 8 threads, so both
        // thread counts write the same total. Real time is used so that waiting for a lock or for
        // the file counts too, which CPU time would miss.
        benchmark::RegisterBenchmark("Logger/INFO", loggerEntries)->Threads(threads)->Iterations(entries / threads)->UseRealTime();
        benchmark::RegisterBenchmark("fprintf/INFO", fprintfEntries)->Threads(threads)->Iterations(entries / threads)->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::fclose(g_reference);
    logger.reset();
    return 0;
}
