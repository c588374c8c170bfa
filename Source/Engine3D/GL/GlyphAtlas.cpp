/*
 * Packs glyph bitmaps into one square CPU buffer and mirrors it to a GL alpha texture. A caller
 * asks allocate for a region, hands that region to write, and calls upload before drawing. The
 * write step touches memory alone and widens a range of dirty rows, which upload sends and then
 * empties. Regions are never given back, so once allocate fails for a size it keeps failing for
 * that size.
 */
#include <GL/glew.h>

#include "Engine3D/GL/GlyphAtlas.h"

#include <algorithm>
#include <cstring>

#include "Engine3D/GL/RenderDriver.h"

namespace engine3D {

namespace {
constexpr int kPadding = 1;
} // namespace

GlyphAtlas::GlyphAtlas(int side)
    : m_side(side), m_pixels(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), 0),
      m_dirtyBottom(side)
{
}

GlyphAtlas::~GlyphAtlas()
{
    if (m_glName != 0)
        glDeleteTextures(1, &m_glName);
}

bool GlyphAtlas::allocate(int width, int height, Region& region)
{
    if (width < 0 || height < 0 || width + 2 * kPadding > m_side || height + 2 * kPadding > m_side)
        return false;
    const int w = width + kPadding, h = height + kPadding;
    // The lowest shelf that takes the glyph without wasting more than half its height.
    Shelf* best = nullptr;
    for (Shelf& shelf : m_shelves) {
        // A 10 by 12 glyph becomes w 11 and h 13 with its gap, and takes shelves 13 to 28 high.
        if (shelf.height < h || shelf.x + w > m_side || shelf.height > 2 * h + 2)
            continue;
        if (!best || shelf.height < best->height)
            best = &shelf;
    }
    if (!best) {
        if (m_nextShelfY + h > m_side)
            return false;
        m_shelves.push_back({m_nextShelfY, h, kPadding});
        m_nextShelfY += h;
        // Taken after push_back, which may move the shelves in memory.
        best = &m_shelves.back();
    }
    region = {best->x, best->y, width, height};
    best->x += w;
    return true;
}

void GlyphAtlas::write(const Region& region, const unsigned char* pixels, int pitch)
{
    if (!pixels || region.width <= 0 || region.height <= 0)
        return;
    for (int row = 0; row < region.height; ++row)
        std::memcpy(&m_pixels[static_cast<std::size_t>(region.y + row) * static_cast<std::size_t>(m_side) +
                              static_cast<std::size_t>(region.x)],
                    pixels + static_cast<std::ptrdiff_t>(row) * pitch, static_cast<std::size_t>(region.width));
    m_dirtyTop = std::min(m_dirtyTop, region.y);
    m_dirtyBottom = std::max(m_dirtyBottom, region.y + region.height);
}

void GlyphAtlas::upload()
{
    const bool create = m_glName == 0;
    if (!create && !dirty())
        return;
    RenderDriver::pushState();
    GLint alignment = 4;
    // The driver's records do not hold the unpack alignment, so it is put back by hand below. It
    // must be 1 because a row is m_side bytes, which need not be a multiple of 4.
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (create) {
        glGenTextures(1, &m_glName);
        RenderDriver::bindTexture(0, TextureHandle(m_glName));
        // GL's default minifying filter expects mipmaps; with this single level the texture would
        // be incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, m_side, m_side, 0, GL_ALPHA, GL_UNSIGNED_BYTE, m_pixels.data());
    } else {
        RenderDriver::bindTexture(0, TextureHandle(m_glName));
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, m_dirtyTop, m_side, m_dirtyBottom - m_dirtyTop, GL_ALPHA,
                        GL_UNSIGNED_BYTE, &m_pixels[static_cast<std::size_t>(m_dirtyTop) * static_cast<std::size_t>(m_side)]);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    RenderDriver::popState();
    // An inverted, empty range: with side 1024, writing rows 20 to 31 next gives min(1024, 20) and
    // max(0, 32), so 12 rows are sent.
    m_dirtyTop = m_side;
    m_dirtyBottom = 0;
}

} // namespace engine3D
