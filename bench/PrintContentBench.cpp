// The print preview's content checks, each beside a reference in the same run:
// - hashing a cache of printable data (500 files, 200 MB) against its list: our reader against
//   the system's `sha1sum` over the same files (the same hashes asserted first);
// - removing the inner side faces of a 2,000-triangle floor's slab: the pairwise search of
//   every quad against every other, against hashed quad keys (the same slab asserted first).
#include <benchmark/benchmark.h>

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine3D/Print/PrintSlab.h"
#include "Utilities/ContentFileList.h"
#include "support/TestSupport.h"

namespace {

using engine3D::PrintSlab;
using utilities::ContentFileList;

bool smoke() { return std::getenv("DMV_BENCH_SMOKE") != nullptr; }

QString listKey(int i) { return "PrintableModels/model_" + QString::number(i) + ".mod"; }

struct Cache {
    std::unique_ptr<dmvtest::ScratchDir> dir;
    QStringList files;
    ContentFileList::Entries list;
    qint64 bytes = 0;
};

// Files of pseudo-random bytes, of sizes around the mean, listed with their hashes.
Cache& cache()
{
    static Cache c = [] {
        Cache made;
        made.dir = std::make_unique<dmvtest::ScratchDir>();
        const int count = smoke() ? 20 : 500;
        const qint64 total = smoke() ? 2 * 1024 * 1024 : 200LL * 1024 * 1024;
        std::uint32_t x = 2463534242u;
        for (int i = 0; i < count; ++i) {
            const qint64 size = total / count / 2 + (total / count) * (i % 7) / 6;
            QByteArray bytes(static_cast<int>(size), '\0');
            for (char& b : bytes) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                b = static_cast<char>(x);
            }
            const QString path = QString::fromStdString(made.dir->file("model_" + std::to_string(i) + ".mod"));
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
            made.files << path;
            made.bytes += size;
            made.list.insert(listKey(i), ContentFileList::fileHash(path));
        }
        return made;
    }();
    return c;
}

// Our check: every cached file hashed and compared with its listed hash.
int checkWithOurs(const Cache& c)
{
    int current = 0;
    for (int i = 0; i < c.files.size(); ++i)
        current += ContentFileList::fileHash(c.files[i]) == c.list.value(listKey(i)) ? 1 : 0;
    return current;
}

// The same with the system's tool, one process for all the files.
std::map<QString, QString> hashesOfSha1sum(const Cache& c)
{
    QProcess process;
    process.start(QStringLiteral("sha1sum"), c.files);
    process.waitForFinished(-1);
    std::map<QString, QString> out;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const int space = line.indexOf(' ');
        if (space > 0)
            out[QString::fromUtf8(line.mid(space + 2))] = QString::fromLatin1(line.left(space));
    }
    return out;
}

void BM_CacheHashOurs(benchmark::State& state)
{
    const Cache& c = cache();
    for (auto _ : state)
        benchmark::DoNotOptimize(checkWithOurs(c));
    state.SetBytesProcessed(state.iterations() * c.bytes);
}

void BM_CacheHashSha1sum(benchmark::State& state)
{
    const Cache& c = cache();
    for (auto _ : state)
        benchmark::DoNotOptimize(hashesOfSha1sum(c).size());
    state.SetBytesProcessed(state.iterations() * c.bytes);
}

struct Floor {
    std::vector<math::Vector3f> positions;
    std::vector<math::Vector2f> uvs;
    std::vector<std::uint32_t> triangles;
};

// A rectangle floor of 2 * cells * cells triangles, every triangle with vertices of its own as
// the room floors come.
const Floor& floor2000()
{
    static const Floor f = [] {
        Floor made;
        const int cells = smoke() ? 10 : 32; // 32 * 32 * 2 = 2,048 triangles
        for (int i = 0; i < cells; ++i)
            for (int j = 0; j < cells; ++j) {
                const float x = static_cast<float>(i) * 0.25f, y = static_cast<float>(j) * 0.25f;
                const math::Vector2f corners[4] = {{x, y}, {x + 0.25f, y}, {x + 0.25f, y + 0.25f}, {x, y + 0.25f}};
                for (const int k : {0, 1, 2, 0, 2, 3}) {
                    made.triangles.push_back(static_cast<std::uint32_t>(made.positions.size()));
                    made.positions.push_back({corners[k].y, 0.0f, corners[k].x});
                    made.uvs.push_back(corners[k]);
                }
            }
        return made;
    }();
    return f;
}

void removeWith(PrintSlab::ESearch search, benchmark::State& state)
{
    const Floor& f = floor2000();
    const PrintSlab::Mesh built = PrintSlab::build(f.positions, f.uvs, f.triangles);
    for (auto _ : state) {
        PrintSlab::Mesh mesh = built;
        PrintSlab::removeInnerSideFaces(mesh, search);
        benchmark::DoNotOptimize(mesh.indices.data());
    }
    state.counters["triangles"] = static_cast<double>(f.triangles.size() / 3);
}

void BM_InnerFacesPairwise(benchmark::State& state) { removeWith(PrintSlab::ESearch::Pairwise, state); }
void BM_InnerFacesHashed(benchmark::State& state) { removeWith(PrintSlab::ESearch::Hashed, state); }

BENCHMARK(BM_CacheHashOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CacheHashSha1sum)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InnerFacesPairwise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InnerFacesHashed)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Both hash the cache alike, and both searches leave the same slab.
    const Cache& c = cache();
    const std::map<QString, QString> theirs = hashesOfSha1sum(c);
    if (checkWithOurs(c) != c.files.size() || static_cast<int>(theirs.size()) != c.files.size()) {
        std::fprintf(stderr, "PrintContentBench: the cache's hashes do not match sha1sum's\n");
        return 1;
    }
    for (int i = 0; i < c.files.size(); ++i)
        if (theirs.at(c.files[i]) != c.list.value(listKey(i))) {
            std::fprintf(stderr, "PrintContentBench: sha1sum hashes %s otherwise\n", c.files[i].toUtf8().constData());
            return 1;
        }
    const Floor& f = floor2000();
    PrintSlab::Mesh pairwise = PrintSlab::build(f.positions, f.uvs, f.triangles);
    PrintSlab::Mesh hashed = pairwise;
    PrintSlab::removeInnerSideFaces(pairwise, PrintSlab::ESearch::Pairwise);
    PrintSlab::removeInnerSideFaces(hashed, PrintSlab::ESearch::Hashed);
    if (pairwise.indices != hashed.indices || pairwise.positions != hashed.positions) {
        std::fprintf(stderr, "PrintContentBench: the hashed search leaves another slab than the pairwise one\n");
        return 1;
    }
    std::printf("PrintContentBench: %d files, %lld bytes; a floor of %zu triangles keeps %zu slab triangles\n",
                static_cast<int>(c.files.size()), static_cast<long long>(c.bytes), f.triangles.size() / 3,
                hashed.triangleCount());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
