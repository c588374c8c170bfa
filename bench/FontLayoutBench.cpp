// Layout of 10,000 characters of mixed text into a mesh (glyphs already in the atlas, and a
// cold font that rasterises them first) against FreeType loading and rendering the same
// characters' glyphs by itself.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Engine3D/Font.h"
#include "Engine3D/MeshData.h"
#include "GLBench.h"

namespace {

std::string g_font = std::string(DMV_SOURCE_DIR_BENCH) + "/Resources/Fonts/NotoSans-Regular.ttf";
std::string g_text;
std::vector<std::uint32_t> g_codes;

// Repeats the eight phrases until the text is long enough, counting code points and not bytes,
// since accented and Cyrillic letters take several. g_text ends on a whole phrase while g_codes is
// cut to the exact count: for 10,000 characters the text has 10,009.
void makeText(std::size_t characters)
{
    const std::string words[] = {"Living room ", "Kitchen 12.5 m² ", "Chambre à coucher ", "Ванная ", "Hall\n",
                                 "Wall 3.20 m ", "Été ", "Bureau "};
    std::size_t i = 0;
    while (engine3D::Font::decodeUtf8(g_text).size() < characters)
        g_text += words[i++ % 8];
    g_codes = engine3D::Font::decodeUtf8(g_text);
    g_codes.resize(characters);
}

// The layout ahead of the loop rasterises the glyphs, so the timed passes find them in the atlas.
// The mesh is emptied on each pass, or the quads would pile up.
void BM_LayoutWarm(benchmark::State& state)
{
    engine3D::Font font(g_font, 24, 1);
    engine3D::MeshData mesh;
    font.layoutText(g_text, mesh, 2, 2);
    for (auto _ : state) {
        mesh.clear();
        float w = 0, h = 0;
        font.layoutText(g_text, mesh, 2, 2, &w, &h);
        benchmark::DoNotOptimize(w + h);
    }
    // Four positions make one quad, counted on the mesh of the last pass.
    state.counters["quads"] = static_cast<double>(mesh.positions.size() / 4);
}

// A new font on each pass starts with no glyphs, so its construction, rasterising and destruction
// are all timed.
void BM_LayoutCold(benchmark::State& state)
{
    for (auto _ : state) {
        engine3D::Font font(g_font, 24, 1);
        engine3D::MeshData mesh;
        font.layoutText(g_text, mesh, 2, 2);
        benchmark::DoNotOptimize(mesh.positions.data());
    }
}

void BM_FreeTypeGlyphsReference(benchmark::State& state)
{
    std::ifstream in(g_font, std::ios::binary);
    // FreeType reads the face from this memory without copying it, so data has to outlive the
    // face.
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FT_Library lib;
    FT_Init_FreeType(&lib);
    FT_Face face;
    FT_New_Memory_Face(lib, data.data(), static_cast<FT_Long>(data.size()), 0, &face);
    // Sizes are in 64ths of a point; at 72 dpi a point is a pixel, so this asks for 24 pixels. The
    // width of 0 means the same as the height.
    FT_Set_Char_Size(face, 0, 24 * 64, 72, 72);
    for (auto _ : state) {
        long advance = 0;
        for (std::uint32_t c : g_codes) {
            // Nothing is cached here: a letter that occurs a thousand times is loaded and rendered
            // a thousand times.
            FT_Load_Char(face, c, FT_LOAD_RENDER);
            advance += face->glyph->advance.x;
        }
        benchmark::DoNotOptimize(advance);
    }
    // The face belongs to the library, so it is released first.
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    makeText(dmvbench::smoke() ? 500 : 10000);
    // Checked ahead of the GL session, so a missing font ends the run early, again with 0 as a
    // skip.
    if (!std::ifstream(g_font).good()) {
        std::printf("FontLayoutBench skipped: %s is missing\n", g_font.c_str());
        return 0;
    }
    dmvbench::GLSession session;
    std::string why;
    if (!session.start(argc, argv, why)) {
        std::printf("FontLayoutBench skipped: %s\n", why.c_str());
        return 0;
    }
    std::printf("%zu characters\n", g_codes.size());
    benchmark::RegisterBenchmark("Font/LayoutWarmAtlas", BM_LayoutWarm)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Font/LayoutColdFont", BM_LayoutCold)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Font/FreeTypeLoadRenderReference", BM_FreeTypeGlyphsReference)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
