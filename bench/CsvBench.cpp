// Reading a catalogue-sized table: our reader against a naive QString split (which gets
// quoting wrong, so it is only a floor for the cost of touching every byte).
#include <benchmark/benchmark.h>

#include "Platform/FileHelper.h"
#include "Utilities/Csv.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace {

// path is initialised from dir, so dir has to stay declared before it.
struct Fixture {
    dmvtest::ScratchDir dir;
    std::string path;
    int rows;

    Fixture() : path(dir.file("table.csv")), rows(std::getenv("DMV_BENCH_SMOKE") ? 500 : 10000)
    {
        utilities::CsvTable table;
        table.reserve(static_cast<size_t>(rows));
        for (int r = 0; r < rows; ++r) {
            utilities::CsvRow row;
            for (int c = 0; c < 20; ++c) {
                // Columns 3, 10 and 17 of the 20 hold quotes, a semicolon and Cyrillic letters, so
                // the reader has to deal with quoting and multi-byte text.
                if (c % 7 == 3)
                    row.push_back("Стол \"" + std::to_string(r) + "\"; дуб");
                else
                    row.push_back("field_" + std::to_string(r) + "_" + std::to_string(c));
            }
            table.push_back(std::move(row));
        }
        // Both benchmarks read this file, so a failed write ends the program at once instead of
        // timing an absent table.
        if (!utilities::writeCSV(table, path)) {
            std::fprintf(stderr, "Can't write the input file %s\n", path.c_str());
            std::exit(1);
        }
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_ReadCSV(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        utilities::CsvTable table;
        utilities::readCSV(f.path, table);
        benchmark::DoNotOptimize(table.data());
    }
    // Passes times file size gives the throughput in bytes; the size is looked up after the loop,
    // outside the timing.
    state.SetBytesProcessed(state.iterations() * platform::FileHelper::fileSize(f.path));
    state.counters["rows"] = f.rows;
}

// With semicolons between the fields, the three quoted ones are cut in two as well, so a row of 20
// fields comes out as 23 pieces.
void BM_NaiveQStringSplit(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        QFile file(QString::fromStdString(f.path));
        file.open(QIODevice::ReadOnly);
        const QString text = QString::fromUtf8(file.readAll());
        std::vector<QStringList> table;
        // Skipping empty parts drops the piece that a final line break would otherwise add as a
        // row.
        for (const QString& line : text.split('\n', Qt::SkipEmptyParts))
            table.push_back(line.split(';'));
        benchmark::DoNotOptimize(table.data());
    }
    state.SetBytesProcessed(state.iterations() * platform::FileHelper::fileSize(f.path));
    state.counters["rows"] = f.rows;
}

} // namespace

BENCHMARK(BM_ReadCSV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NaiveQStringSplit)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
