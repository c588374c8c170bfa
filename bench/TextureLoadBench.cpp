// Loading textures through the cache: WebP images (decode, upload, mipmaps made by GL)
// against their packed pre-compressed DXT twins (unpack, upload of the stored levels).
#include "GLBench.h"

#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Engine3D/GL/RenderDriver.h"
#include "Platform/ResourcesManager.h"
#include "Engine3D/GL/Texture.h"
#include "Engine3D/GL/TextureFile.h"
#include "Engine3D/GL/TextureManager.h"

namespace {

// main lowers the count and the side for a smoke run before `prepare` reads them; the loading
// loops use the same count to form their keys. `prepare` adds up the byte totals.
int g_count = 20;
int g_side = 1024;
double g_webpBytes = 0, g_packedBytes = 0;

// A photo-like surface: smooth gradients with noise, so neither codec gets it for free.
QImage makeImage(int side, unsigned seed)
{
    // The generator is seeded per image, so each run gets the same pixels. Sums wrap at 256: at
    // side 1024, x = 1023 gives 254, and with noise 23 the 277 becomes 21.
    QImage image(side, side, QImage::Format_RGB888);
    std::mt19937 rng(seed);
    for (int y = 0; y < side; ++y) {
        unsigned char* row = image.scanLine(y);
        for (int x = 0; x < side; ++x) {
            const int n = static_cast<int>(rng() % 24);
            row[3 * x] = static_cast<unsigned char>((x * 255 / side + n) & 0xFF);
            row[3 * x + 1] = static_cast<unsigned char>((y * 255 / side + n) & 0xFF);
            row[3 * x + 2] = static_cast<unsigned char>(((x ^ y) + n) & 0xFF);
        }
    }
    return image;
}

bool prepare(const std::string& dir)
{
    // The manager has to outlive this function, since the textures are loaded later. A second call
    // would replace it, and the last one stays until the program exits.
    static platform::ResourcesManager* resources = nullptr;
    delete resources;
    resources = new platform::ResourcesManager(dir, dir);
    for (int i = 0; i < g_count; ++i) {
        QImage image = makeImage(g_side, static_cast<unsigned>(i + 1));
        const std::string webp = dir + "/tex_" + std::to_string(i) + ".webp";
        if (!image.save(QString::fromStdString(webp), "WEBP", 90))
            return false;
        // Flipped top to bottom, because GL takes the first row of an upload as the bottom one.
        // The source is the original image and not the saved WebP, so the DXT twin carries no WebP
        // loss.
        QImage upload = image.convertToFormat(QImage::Format_RGBA8888).mirrored(false, true);
        std::vector<unsigned char> rgba(static_cast<size_t>(g_side) * static_cast<size_t>(g_side) * 4u);
        // Copied row by row, so the buffer is tightly packed whatever the stride of the image.
        for (int y = 0; y < g_side; ++y)
            std::memcpy(rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(g_side) * 4u, upload.constScanLine(y),
                        static_cast<size_t>(g_side) * 4u);
        const auto packed =
            engine3D::TextureFile::makePackedFile(engine3D::TextureFile::makeDXTContainer(rgba.data(), g_side, g_side, false));
        // The twin under another key, so that the WebP key finds no pre-compressed file.
        if (!engine3D::TextureFile::writeFile(dir + "/twin_" + std::to_string(i) + ".webp.dxtc.lzham", packed))
            return false;
        g_webpBytes += QFileInfo(QString::fromStdString(webp)).size();
        g_packedBytes += static_cast<double>(packed.size());
    }
    return true;
}

void loadAll(benchmark::State& state, const char* prefix)
{
    auto& cache = engine3D::TextureManager::instance();
    for (auto _ : state) {
        // The two prefixes pick the path: "/tex_3.webp" exists as a file, while for "/twin_3.webp"
        // only the name with ".dxtc.lzham" added was written.
        std::vector<engine3D::Texture*> loaded;
        for (int i = 0; i < g_count; ++i)
            loaded.push_back(cache.get("/" + std::string(prefix) + std::to_string(i) + ".webp", 5, 0, 2));
        // GL may queue uploads and mipmap work, so the clock runs until all of it is finished.
        glFinish();
        // Giving the textures back is not part of loading, so it is left out of the time.
        state.PauseTiming();
        for (engine3D::Texture* t : loaded) {
            if (!t) {
                state.SkipWithError("a texture failed to load");
                break;
            }
            cache.release(t);
        }
        state.ResumeTiming();
    }
    state.counters["textures"] = g_count;
    state.counters["side"] = g_side;
}

void BM_LoadWebP(benchmark::State& state)
{
    loadAll(state, "tex_");
    state.counters["disk_bytes"] = g_webpBytes;
}

void BM_LoadPackedDXT(benchmark::State& state)
{
    loadAll(state, "twin_");
    state.counters["disk_bytes"] = g_packedBytes;
}

} // namespace

int main(int argc, char** argv)
{
    // Removes the benchmark flags from argv before the session gets to see the arguments.
    benchmark::Initialize(&argc, argv);
    if (dmvbench::smoke()) {
        g_count = 4;
        g_side = 128;
    }
    dmvbench::GLSession session;
    std::string why;
    if (!session.start(argc, argv, why)) {
        std::printf("TextureLoadBench skipped: %s\n", why.c_str());
        return 0;
    }
    // The folder and the fixtures in it are deleted when this object goes, so it has to live until
    // the benchmarks have run.
    QTemporaryDir dir;
    if (!dir.isValid() || !prepare(dir.path().toStdString())) {
        std::printf("TextureLoadBench skipped: cannot write the fixtures\n");
        return 0;
    }
    benchmark::RegisterBenchmark("LoadWebP", BM_LoadWebP)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LoadPackedDXT", BM_LoadPackedDXT)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    // Textures can only be deleted while their GL context exists, so the cache is emptied before
    // the session ends with main.
    engine3D::TextureManager::instance().clear();
    benchmark::Shutdown();
    return 0;
}
