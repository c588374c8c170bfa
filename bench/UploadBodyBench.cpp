// The order upload's body for a large Base64 archive: our writer, which percent-encodes the file
// a chunk at a time, against percent-encoding the whole file in one buffer. Each run happens in
// a child process so that its peak resident memory is its own (counter peak_rss_MB, with
// baseline_rss_MB the same child doing nothing); both bodies are checked to be the same bytes.
// The archive is 200 MB of Base64 (DMV_UPLOAD_BENCH_MB sets another size; 4 MB in smoke runs).
#include <benchmark/benchmark.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "Utilities/PrintServiceForm.h"

namespace {

const QByteArray kPrefix = "order%5BuploadToken%5D=0123456789abcdef&order%5Bfile%5D=";

struct Files {
    QTemporaryDir folder;
    QString source;
    QString body;
    qint64 size = 0;
};

Files& files()
{
    static Files made;
    static const bool written = [] {
        const char* mb = std::getenv("DMV_UPLOAD_BENCH_MB");
        const qint64 megabytes = mb ? std::atoll(mb) : (std::getenv("DMV_BENCH_SMOKE") ? 4 : 200);
        made.source = made.folder.filePath("export.zip_base64");
        made.body = made.folder.filePath("export_request");
        // Base64 of pseudo-random bytes, written a piece at a time.
        QFile out(made.source);
        out.open(QIODevice::WriteOnly);
        quint32 x = 2463534242u;
        const int piece = 3 * 1024 * 1024;
        QByteArray raw(piece, Qt::Uninitialized);
        while (made.size < megabytes * 1000 * 1000) {
            for (int i = 0; i < piece; ++i) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                raw[i] = static_cast<char>(x);
            }
            made.size += out.write(raw.toBase64());
        }
        return true;
    }();
    (void)written;
    return made;
}

bool wholeBufferBody(const QString& source, const QString& body, const QByteArray& prefix)
{
    QFile in(source);
    QFile out(body);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray encoded = prefix + in.readAll().toPercentEncoding();
    return out.write(encoded) == encoded.size();
}

bool chunkedBody(const QString& source, const QString& body, const QByteArray& prefix)
{
    return utilities::writeUploadBody(source, body, prefix);
}

QByteArray hashOf(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) ? hash.result() : QByteArray();
}

// Both writers give the same bytes, checked once.
bool sameBytes()
{
    static const bool same = [] {
        Files& f = files();
        const QString other = f.folder.filePath("whole_request");
        return chunkedBody(f.source, f.body, kPrefix) && wholeBufferBody(f.source, other, kPrefix)
               && hashOf(f.body) == hashOf(other) && !hashOf(other).isEmpty();
    }();
    return same;
}

// Runs the writer in a child; its wall time in ms and peak resident memory in MB, or false.
bool inChild(const std::function<bool()>& write, double* milliseconds, double* peakMb)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return false;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        QElapsedTimer clock;
        clock.start();
        const bool ok = write();
        const double elapsed = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        const ssize_t written = ::write(channel[1], &elapsed, sizeof elapsed);
        ::_exit(ok && written == sizeof elapsed ? 0 : 1);
    }
    ::close(channel[1]);
    if (child < 0) {
        ::close(channel[0]);
        return false;
    }
    double elapsed = 0;
    const bool read = ::read(channel[0], &elapsed, sizeof elapsed) == sizeof elapsed;
    ::close(channel[0]);
    int status = 0;
    struct rusage usage {};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !read)
        return false;
    *milliseconds = elapsed;
    *peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
    return true;
}

void run(benchmark::State& state, bool (*writer)(const QString&, const QString&, const QByteArray&))
{
    Files& f = files();
    if (!sameBytes()) {
        state.SkipWithError("the two bodies differ");
        return;
    }
    double baseline = 0;
    double ignored = 0;
    inChild([] { return true; }, &ignored, &baseline);
    double peak = 0;
    for (auto _ : state) {
        double ms = 0;
        double mb = 0;
        if (!inChild([&] { return writer(f.source, f.body, kPrefix); }, &ms, &mb)) {
            state.SkipWithError("the writer failed");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
        peak = std::max(peak, mb);
    }
    state.counters["peak_rss_MB"] = peak;
    state.counters["baseline_rss_MB"] = baseline;
    state.counters["base64_MB"] = static_cast<double>(f.size) / 1e6;
    state.SetBytesProcessed(state.iterations() * f.size);
}

void BM_UploadBodyChunked(benchmark::State& state) { run(state, chunkedBody); }
void BM_UploadBodyWholeBuffer(benchmark::State& state) { run(state, wholeBufferBody); }

} // namespace

BENCHMARK(BM_UploadBodyChunked)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UploadBodyWholeBuffer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
