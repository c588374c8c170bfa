// Reading every file of a resource package through the Qt file engine, against reading the
// same files from a plain folder (and straight from the package reader, without Qt).
#include <benchmark/benchmark.h>

#include "GUI_QML/ResourcesEngine.h"
#include "pack/PackageWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// One set of generated bytes in two places, both under one temporary directory: a package mounted
// in the Manager and a plain folder. packaged, packagedUtf8 and plain run parallel, so an index
// names the same file in each. Members go in reverse order of declaration: the handler before the
// Manager, and the directory holding the files last.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<Manager> manager;
    std::unique_ptr<qml::ResourcesEngineHandler> handler;
    QStringList packaged;
    QStringList plain;
    std::vector<std::string> packagedUtf8;
    qint64 totalBytes = 0;

    Fixture()
    {
        const bool smoke = std::getenv("DMV_BENCH_SMOKE") != nullptr;
        // 50 MiB in all: a few large files and many small ones, as textures and QML mix.
        const int largeCount = smoke ? 4 : 40;
        // The full run makes 40 * 1,228,800 + 500 * 8,192 = 53,248,000 bytes, the smoke run
        // 5,324,800.
        const int largeSize = 1200 * 1024;
        const int smallCount = smoke ? 50 : 500;
        const int smallSize = 8 * 1024;

        pack::PackageWriter writer;
        // QFile creates no missing folders, so the deepest one is made first; plain/data comes
        // into being on the way.
        QDir().mkpath(dir.path() + "/plain/data/small");
        auto add = [&](const QString& name, int size, int seed) {
            std::string bytes(static_cast<std::size_t>(size), '\0');
            // The pattern repeats after 256 bytes and the seed only shifts it, so small files 0
            // and 256 have equal content.
            for (int i = 0; i < size; ++i)
                bytes[static_cast<std::size_t>(i)] = static_cast<char>((i * 31 + seed) & 0xFF);
            writer.addFile(name.toStdString(), bytes);
            QFile f(dir.path() + "/plain/" + name);
            if (f.open(QIODevice::WriteOnly))
                f.write(bytes.data(), size);
            packaged << "/bench.pak/" + name;
            packagedUtf8.push_back(("/bench.pak/" + name).toStdString());
            plain << dir.path() + "/plain/" + name;
            // Counted even when the plain copy could not be opened, so such a file shows up later
            // as a short read.
            totalBytes += size;
        };
        for (int i = 0; i < largeCount; ++i)
            add(QStringLiteral("data/large%1.bin").arg(i), largeSize, i);
        for (int i = 0; i < smallCount; ++i)
            add(QStringLiteral("data/small/s%1.qml").arg(i), smallSize, i);

        const std::string packagePath = (dir.path() + "/bench.pak").toStdString();
        // The package has to be complete on disk before it is mounted.
        writer.write(packagePath);
        manager = std::make_unique<Manager>();
        manager->mountPackage(packagePath, true);
        handler = std::make_unique<qml::ResourcesEngineHandler>();
    }
};

Fixture& fixture()
{
    // Built on the first call, which comes before a benchmark's timed loop, so generating the
    // files is never measured.
    static Fixture f;
    return f;
}

// A file that does not open adds nothing; the caller notices by comparing the sum with totalBytes.
qint64 readAllWithQFile(const QStringList& files)
{
    qint64 bytes = 0;
    for (const QString& name : files) {
        QFile f(name);
        if (f.open(QIODevice::ReadOnly))
            bytes += f.readAll().size();
    }
    return bytes;
}

// files must be one of the fixture's full lists, since the sum is held against the total of all
// files.
void readEveryFile(benchmark::State& state, const QStringList& files)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        const qint64 bytes = readAllWithQFile(files);
        if (bytes != f.totalBytes)
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(state.iterations() * f.totalBytes);
    state.counters["files"] = files.size();
}

void BM_PackageThroughEngine(benchmark::State& state) { readEveryFile(state, fixture().packaged); }

void BM_FolderThroughQFile(benchmark::State& state) { readEveryFile(state, fixture().plain); }

void BM_PackageReaderDirect(benchmark::State& state)
{
    Fixture& f = fixture();
    // Kept across files and iterations: the large files come first, so the buffer reaches its full
    // capacity at once, while readAll() returns a new array for each file.
    std::vector<char> buffer;
    for (auto _ : state) {
        qint64 bytes = 0;
        for (const std::string& name : f.packagedUtf8) {
            // PackageFile is handed no Manager, so fixture() must have mounted the package
            // beforehand.
            Manager::PackageFile file;
            if (!file.open(name, true))
                continue;
            buffer.resize(static_cast<std::size_t>(file.size()));
            bytes += file.read(buffer.data(), file.size());
        }
        if (bytes != f.totalBytes)
            state.SkipWithError("short read from the reader");
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(state.iterations() * f.totalBytes);
}

BENCHMARK(BM_PackageThroughEngine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FolderThroughQFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackageReaderDirect)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
