/*
 * Loads a font through FreeType, rasterises glyphs when they are first asked for and lays out text
 * as textured quads. layoutText decodes the string, measures the lines in a first pass and emits
 * quads in a second; both passes fetch glyphs and kerning from the same cache, so their widths
 * agree. New glyphs go into the atlas, which is uploaded once at the end of a layout. FontCache
 * owns the fonts it hands out and keeps them for later requests.
 */
#include "Engine3D/Font.h"

#include <algorithm>
#include <cmath>

#include <boost/lexical_cast.hpp>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "Engine3D/FontCache.h"
#include "Engine3D/GL/GlyphAtlas.h"
#include "Engine3D/GL/ResourcePaths.h"
#include "Engine3D/GL/Texture.h"
#include "Engine3D/GL/TextureManager.h"
#include "Engine3D/MeshData.h"
#include "Platform/BinaryFile.h"
#include "Platform/Logger.h"

namespace engine3D {

namespace {

// One FreeType instance for the process, created on first use. A failed start is kept as null, and
// fonts made after it have no face.
FT_Library library()
{
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) {
            LOG_ERROR("FreeType could not be initialised");
            return static_cast<FT_Library>(nullptr);
        }
        return l;
    }();
    return lib;
}

FT_Face face(void* f) { return static_cast<FT_Face>(f); }

constexpr std::uint32_t kLineFeed = 10;
constexpr std::uint32_t kCarriageReturn = 13;

} // namespace

std::string Font::sizeText(float size) { return boost::lexical_cast<std::string>(size); }

std::vector<std::uint32_t> Font::decodeUtf8(const std::string& text)
{
    std::vector<std::uint32_t> out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        int length;
        std::uint32_t cp;
        // Allowed range of the second byte. Some lead bytes narrow it, which rules out overlong
        // forms, surrogates and values past the Unicode range without a check on the finished code
        // point.
        unsigned char low = 0x80, high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            cp = b & 0x1Fu;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            cp = b & 0x0Fu;
            if (b == 0xE0)
                low = 0xA0; // overlong
            else if (b == 0xED)
                high = 0x9F; // surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            cp = b & 0x07u;
            if (b == 0xF0)
                low = 0x90;
            else if (b == 0xF4)
                high = 0x8F; // beyond U+10FFFF
        } else {
            // Stray continuation bytes land here too, as do 0xC0, 0xC1 and leads above 0xF4. What
            // was decoded so far is kept.
            return out;
        }
        if (i + static_cast<std::size_t>(length) > n)
            return out;
        for (int k = 1; k < length; ++k) {
            const unsigned char c = p[i + static_cast<std::size_t>(k)];
            const unsigned char lo = k == 1 ? low : 0x80, hi = k == 1 ? high : 0xBF;
            if (c < lo || c > hi)
                return out;
            // Each continuation byte adds six bits: C3 A9 starts with 3 and gives 3 * 64 + 0x29 =
            // 0xE9.
            cp = (cp << 6) | (c & 0x3Fu);
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(length);
    }
    return out;
}

Font::Font(const std::string& path, float size, float scale)
    : m_path(path), m_atlas(std::make_unique<GlyphAtlas>(kAtlasSide)), m_scale(scale)
{
    m_atlas->upload();
    utilities::BinaryFile file;
    FT_Library lib = library();
    // The bytes go into a member because FreeType does not copy them: m_fileData must stay
    // unchanged for as long as the face exists.
    if (!file.open(path, true) || !file.readAllBytes(m_fileData) || m_fileData.empty() || !lib) {
        LOG_WARNING("Can't open font file : \"%s\"", path.c_str());
        m_fileData.clear();
        return;
    }
    FT_Face f = nullptr;
    // Character sizes are in 1/64 point, and at 72 dpi a point is a pixel. Size 24 at scale 2 is
    // passed as 3072, which means 48 pixels.
    if (FT_New_Memory_Face(lib, m_fileData.data(), static_cast<FT_Long>(m_fileData.size()), 0, &f) != 0 ||
        FT_Set_Char_Size(f, 0, static_cast<FT_F26Dot6>(std::lround(size * scale * 64.0f)), 72, 72) != 0) {
        // The face may have opened before setting the size failed, so it has to be freed here.
        if (f)
            FT_Done_Face(f);
        LOG_WARNING("Can't read font file : \"%s\"", path.c_str());
        m_fileData.clear();
        return;
    }
    m_face = f;
    // FreeType gives 26.6 fixed point, hence the division by 64. The descender is normally
    // negative, as it lies below the baseline.
    m_height = static_cast<float>(f->size->metrics.height) / 64.0f;
    m_descender = static_cast<float>(f->size->metrics.descender) / 64.0f;
    m_atlasTexture = std::make_unique<Texture>(path + "." + sizeText(size), kAtlasSide, kAtlasSide, true, false,
                                               PIXEL_FORMAT_RGBA, 0, m_atlas->glName());
    TextureManager::instance().insert(m_atlasTexture.get());
}

Font::~Font()
{
    // The manager holds a raw pointer, so the entry must go before the texture does.
    if (m_atlasTexture)
        TextureManager::instance().erase(m_atlasTexture.get());
    m_atlasTexture.reset();
    m_atlas.reset();
    m_glyphs.clear();
    // Members are destroyed after this body, so m_fileData is still there while FreeType closes
    // the face.
    if (m_face)
        FT_Done_Face(face(m_face));
}

const Font::Glyph* Font::glyph(std::uint32_t codePoint)
{
    // A stored null is a remembered failure and is returned like any other hit.
    auto it = m_glyphs.find(codePoint);
    if (it != m_glyphs.end())
        return it->second.get();
    if (!m_face)
        return nullptr;
    FT_Face f = face(m_face);
    // Index 0 stands for a character the font lacks; its replacement glyph is then drawn and
    // cached under this code point.
    const FT_UInt index = FT_Get_Char_Index(f, codePoint);
    if (FT_Load_Glyph(f, index, FT_LOAD_RENDER) != 0) {
        m_glyphs.emplace(codePoint, nullptr);
        return nullptr;
    }
    const FT_GlyphSlot slot = f->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    auto g = std::make_unique<Glyph>();
    g->index = index;
    g->offsetX = slot->bitmap_left;
    g->offsetY = slot->bitmap_top;
    g->width = static_cast<int>(bitmap.width);
    g->height = static_cast<int>(bitmap.rows);
    g->advanceX = static_cast<float>(slot->advance.x) / 64.0f;
    GlyphAtlas::Region region;
    if (!m_atlas->allocate(g->width, g->height, region)) {
        // A full atlas stays full: remember the miss rather than rasterise it again each time.
        m_glyphs.emplace(codePoint, nullptr);
        return nullptr;
    }
    // Other pixel formats are not copied, but the glyph keeps its metrics and still moves the pen.
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.buffer)
        m_atlas->write(region, bitmap.buffer, bitmap.pitch);
    const float side = static_cast<float>(m_atlas->side());
    g->s0 = static_cast<float>(region.x) / side;
    g->t0 = static_cast<float>(region.y) / side;
    g->s1 = static_cast<float>(region.x + region.width) / side;
    g->t1 = static_cast<float>(region.y + region.height) / side;
    // Taken before the move. The pointer stays valid when the map grows, because the glyph itself
    // lives on the heap.
    const Glyph* result = g.get();
    m_glyphs.emplace(codePoint, std::move(g));
    return result;
}

// Extra pen movement between two characters in pixels, usually negative. It needs glyph indices,
// so asking for it can rasterise both characters.
float Font::kerning(std::uint32_t previous, std::uint32_t codePoint)
{
    if (!m_face || !FT_HAS_KERNING(face(m_face)))
        return 0.0f;
    const Glyph* a = glyph(previous);
    const Glyph* b = glyph(codePoint);
    if (!a || !b)
        return 0.0f;
    FT_Vector k{0, 0};
    if (FT_Get_Kerning(face(m_face), a->index, b->index, FT_KERNING_UNFITTED, &k) != 0)
        return 0.0f;
    return static_cast<float>(k.x) / 64.0f;
}

void Font::layoutText(const std::string& text, MeshData& mesh, int horizontal, int vertical, float* width,
                      float* height)
{
    if (!m_face) {
        if (width)
            *width = 0.0f;
        if (height)
            *height = 0.0f;
        return;
    }
    const std::vector<std::uint32_t> codes = decodeUtf8(text);
    // One entry per line, starting with the first, so that text without a line feed has a line
    // too.
    std::vector<float> lineWidths{0.0f}, lineHeights{0.0f};
    float x = 0.0f, maxWidth = 0.0f, lineHeight = 0.0f, total = 0.0f;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const std::uint32_t c = codes[i];
        const float kern = i > 0 ? kerning(codes[i - 1], c) : 0.0f;
        if (c == kCarriageReturn)
            continue;
        if (c == kLineFeed) {
            maxWidth = std::max(maxWidth, x);
            x = 0.0f;
            total += lineHeight;
            lineHeight = 0.0f;
            lineWidths.push_back(0.0f);
            lineHeights.push_back(0.0f);
            continue;
        }
        const Glyph* g = glyph(c);
        // Distance from the line's top to its baseline. It is set by the characters on the line,
        // so an empty line keeps 0 and adds no height.
        lineHeight = m_height + m_descender;
        lineHeights.back() = lineHeight;
        x += kern + (g ? g->advanceX : 0.0f);
        lineWidths.back() = x;
    }
    const float blockWidth = std::max(maxWidth, x);
    // Subtracting the negative descender makes room below the last baseline. With height 28 and
    // descender -6, two lines give 22 + 22 + 6 = 50.
    const float blockHeight = total + lineHeight - m_descender;
    if (width)
        *width = blockWidth;
    if (height)
        *height = blockHeight;

    auto lineStart = [&](std::size_t line, float current) {
        switch (horizontal) {
        case 0:
        case 3:
            return 0.0f;
        case 1:
            // Right alignment shifts the block as a whole: its right edge is at 0, and after a
            // line feed each line starts at the common left edge.
            return -blockWidth;
        case 2:
            return -0.5f * lineWidths[line];
        default:
            return current;
        }
    };
    // y is the baseline of the first line. In the example of 50 above, bottom alignment starts at
    // 50 - 22 = 28, puts the second baseline at 6 and lets the descent end at 0.
    float y = 0.0f;
    switch (vertical) {
    case 0: y = -lineHeights[0]; break;
    case 1: y = blockHeight - lineHeights[0]; break;
    case 2: y = blockHeight * 0.5f - lineHeights[0]; break;
    default: break;
    }
    x = horizontal == 2 ? -0.5f * lineWidths[0] : horizontal == 1 ? -blockWidth : 0.0f;
    std::size_t line = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const std::uint32_t c = codes[i];
        if (i > 0)
            x += kerning(codes[i - 1], c);
        if (c == kLineFeed) {
            x = lineStart(line + 1, x);
            y -= lineHeights[line + 1];
            ++line;
            continue;
        }
        if (c == kCarriageReturn) {
            x = horizontal == 1 ? -lineWidths[line] : lineStart(line, x);
            continue;
        }
        const Glyph* g = glyph(c);
        // A missing glyph does not move the pen, just as it added no width while measuring.
        if (!g)
            continue;
        const float x0 = x + static_cast<float>(g->offsetX), x1 = x0 + static_cast<float>(g->width);
        const float y0 = y + static_cast<float>(g->offsetY), y1 = y0 - static_cast<float>(g->height);
        // Corners run from top right over bottom right and bottom left to top left; st must keep
        // the same order, with t0 at the top row of the bitmap.
        const math::Vector3<float> corners[4] = {{x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}, {x0, y0, 0}};
        const math::Vector2<float> st[4] = {{g->s1, g->t0}, {g->s1, g->t1}, {g->s0, g->t1}, {g->s0, g->t0}};
        mesh.appendTexturedQuad(corners, st);
        x += g->advanceX;
    }
    // Sends the glyphs rasterised during this call to the texture before the quads are drawn.
    m_atlas->upload();
}

FontCache& FontCache::instance()
{
    // Allocated and not deleted, so no font is torn down during the destruction of statics at
    // exit.
    static FontCache* cache = new FontCache();
    return *cache;
}

Font* FontCache::getFont(const std::string& path, float size, float scale)
{
    const std::string key = path + Font::sizeText(size);
    auto it = m_fonts.find(key);
    // The first request decides the scale: a later one with another scale gets the existing font,
    // so callers should read scale() from the result. Fonts that failed to load are cached as
    // well.
    if (it != m_fonts.end())
        return it->second.get();
    Font* font = new Font(path, size, scale);
    m_fonts.emplace(key, std::unique_ptr<Font>(font));
    return font;
}

Font* FontCache::getResourceFont(const std::string& name, float size, float scale)
{
    return getFont(resourcePath("/" + name), size, scale);
}

} // namespace engine3D
