#pragma once

#include <cstdint>
#include <vector>

#include "Engine3D/GL/GLHandle.h"

namespace engine3D {

// A single-channel texture atlas that glyph bitmaps are packed into, shelf by shelf, with a
// one-pixel gap. Row 0 is the top of the texture (t = 0). Uploads go through the render
// driver's cached binding and send only the rows changed since the last upload.
class GlyphAtlas {
public:
    struct Region {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    explicit GlyphAtlas(int side = 1024);
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    // A free region of that size, or false when the atlas is full.
    bool allocate(int width, int height, Region& region);
    // Copies `height` rows of `width` bytes (`pitch` apart) into the region.
    void write(const Region& region, const unsigned char* pixels, int pitch);
    // Creates the GL texture on the first call; then sends what changed.
    void upload();

    int side() const { return m_side; }
    TextureHandle glName() const { return TextureHandle(m_glName); }
    const std::vector<unsigned char>& pixels() const { return m_pixels; }
    bool dirty() const { return m_dirtyTop < m_dirtyBottom; }

private:
    struct Shelf {
        int y;
        int height;
        int x;
    };

    int m_side;
    std::vector<unsigned char> m_pixels;
    std::vector<Shelf> m_shelves;
    int m_nextShelfY = 1;
    int m_dirtyTop = 0;
    int m_dirtyBottom = 0;
    std::uint32_t m_glName = 0;
};

} // namespace engine3D
