// Hashing a package-sized buffer: our MD5 against Qt's, fed the same 1,024-byte pieces the
// package reader uses and in one piece.
#include <benchmark/benchmark.h>

#include "Platform/MD5.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <cstdlib>

namespace {

// The buffer is filled once, on the first call, and shared by all runs. The benchmarks call this
// ahead of their loops, so filling it is never timed.
const QByteArray& data()
{
    static const QByteArray bytes = [] {
        const int size = std::getenv("DMV_BENCH_SMOKE") ? (1 << 20) : 100 * 1000 * 1000;
        QByteArray b(size, '\0');
        uint32_t x = 12345;
        for (int i = 0; i < size; ++i) {
            // A fixed seed gives the same bytes in every run. The top byte is taken because the
            // low bits of such a generator repeat quickly; the lowest one merely alternates.
            x = x * 1664525u + 1013904223u;
            b[i] = static_cast<char>(x >> 24);
        }
        return b;
    }();
    return bytes;
}

void BM_MD5(benchmark::State& state)
{
    const QByteArray& bytes = data();
    const auto piece = static_cast<int>(state.range(0));
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    for (auto _ : state) {
        MD5 context;
        MD5::init(context);
        // The last piece is cut to what is left: 100,000,000 bytes in pieces of 1,024 are 97,656
        // full ones and one of 256. With a piece of 1 << 30, at reaches 1,073,741,824 after one
        // step, still within int, and the loop ends.
        for (int at = 0; at < bytes.size(); at += piece)
            MD5::update(context, p + at, static_cast<uint32_t>(std::min(piece, bytes.size() - at)));
        unsigned char digest[16];
        MD5::final(digest, context);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_QCryptographicHash(benchmark::State& state)
{
    const QByteArray& bytes = data();
    const auto piece = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // A new hash object for every iteration, matching the init() in BM_MD5, since a finished
        // hash must not carry over.
        QCryptographicHash hash(QCryptographicHash::Md5);
        for (int at = 0; at < bytes.size(); at += piece)
            hash.addData(bytes.constData() + at, std::min(piece, bytes.size() - at));
        benchmark::DoNotOptimize(hash.result());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

} // namespace

// 1 << 30 is larger than the buffer, so that argument means the whole buffer in a single call.
BENCHMARK(BM_MD5)->Arg(1024)->Arg(1 << 30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QCryptographicHash)->Arg(1024)->Arg(1 << 30)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
