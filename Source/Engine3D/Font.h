#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine3D {

class GlyphAtlas;
class Texture;
struct MeshData;

// One font file at one size, rasterised on demand into a 1024 x 1024 single-channel atlas, and
// the layout of UTF-8 text into textured quads (z = 0, pixels of the rasterised size, y up).
class Font {
public:
    struct Glyph {
        std::uint32_t index = 0;
        int offsetX = 0;
        int offsetY = 0;
        int width = 0;
        int height = 0;
        float advanceX = 0.0f;
        float s0 = 0.0f, t0 = 0.0f, s1 = 0.0f, t1 = 0.0f;
    };

    static constexpr int kAtlasSide = 1024;

    // An unreadable file gives a font without glyphs or atlas texture (one WARNING).
    Font(const std::string& path, float size, float scale);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Horizontal: 0/3 left, 1 right, 2 centred per line. Vertical: 0 top, 1 bottom, 2 centred,
    // other: first baseline at 0. A font without a face lays out nothing, 0 x 0.
    void layoutText(const std::string& text, MeshData& mesh, int horizontal, int vertical, float* width = nullptr,
                    float* height = nullptr);

    const std::string& path() const { return m_path; }
    float scale() const { return m_scale; }
    Texture* atlasTexture() const { return m_atlasTexture.get(); }
    GlyphAtlas* atlas() const { return m_atlas.get(); }
    bool hasFace() const { return m_face != nullptr; }
    float height() const { return m_height; }
    float descender() const { return m_descender; }
    // The glyph of a code point, rasterised on first use; null without a face or when full.
    const Glyph* glyph(std::uint32_t codePoint);
    float kerning(std::uint32_t previous, std::uint32_t codePoint);

    // UTF-8 to code points; an invalid or cut-off sequence ends the text there.
    static std::vector<std::uint32_t> decodeUtf8(const std::string& text);
    // The size as the texture and cache names write it (24 gives "24", 13.5 gives "13.5").
    static std::string sizeText(float size);

private:
    std::string m_path;
    std::unique_ptr<Texture> m_atlasTexture;
    void* m_face = nullptr;
    std::unique_ptr<GlyphAtlas> m_atlas;
    std::vector<unsigned char> m_fileData;
    float m_scale = 1.0f;
    float m_height = 0.0f;
    float m_descender = 0.0f;
    std::unordered_map<std::uint32_t, std::unique_ptr<Glyph>> m_glyphs;
};

} // namespace engine3D
