/*
 * Declares the engine's texture object and the numeric codes for its filters, wrap modes and pixel
 * formats. A Texture either owns the GL name it made in create() or wraps a foreign one, and
 * m_ownsGLName decides whether reset() and the destructor delete it. The accessors return recorded
 * values without asking GL.
 */
#pragma once

#include <cstdint>
#include <string>

#include "Engine3D/GL/GLHandle.h"

namespace engine3D {

// Indexes into the table in filterValue(), which fixes the numbers. Values above 1 are the ones
// that read mipmaps; TextureManager::get() uses that limit to request a chain.
enum ETextureFilter {
    FILTER_LINEAR = 0,
    FILTER_NEAREST = 1,
    FILTER_NEAREST_MIPMAP_NEAREST = 2,
    FILTER_LINEAR_MIPMAP_NEAREST = 3,
    FILTER_NEAREST_MIPMAP_LINEAR = 4,
    FILTER_LINEAR_MIPMAP_LINEAR = 5
};

enum ETextureWrap { WRAP_CLAMP_TO_BORDER = 0, WRAP_CLAMP_TO_EDGE = 1, WRAP_REPEAT = 2, WRAP_MIRRORED_REPEAT = 3 };

// The DXT codes equal kDXT1, kDXT3 and kDXT5 in TextureFile, since one code passes unchanged from
// the parsed file through create() into levelSize().
enum ETexturePixelFormat {
    PIXEL_FORMAT_RGB = 1,
    PIXEL_FORMAT_RGBA = 2,
    PIXEL_FORMAT_BGR = 3,
    PIXEL_FORMAT_BGRA = 4,
    PIXEL_FORMAT_PVRTC2_RGB = 5,
    PIXEL_FORMAT_PVRTC2_RGBA = 6,
    PIXEL_FORMAT_PVRTC4_RGB = 7,
    PIXEL_FORMAT_PVRTC4_RGBA = 8,
    PIXEL_FORMAT_ETC1 = 11,
    PIXEL_FORMAT_DXT1 = 12,
    PIXEL_FORMAT_DXT3 = 14,
    PIXEL_FORMAT_DXT5 = 16
};

// One 2D GL texture with what the engine knows about it.
class Texture {
public:
    Texture();
    // Wraps a GL texture made elsewhere (font atlas, render-target colour); never deletes it.
    Texture(const std::string& name, std::uint64_t width, std::uint64_t height, bool hasAlpha, bool alphaTested,
            int pixelFormat, int levelCount, TextureHandle glName);
    ~Texture();
    // Two copies would delete the same GL name.
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // (Re)creates the GL texture from data the caller keeps. Compressed data with stored
    // levels holds them after level 0 without gaps.
    void create(const std::string& name, std::uint64_t width, std::uint64_t height, bool hasAlpha,
                bool alphaTested, int pixelFormat, int levelCount, const unsigned char* data, bool generateMipmaps);
    void reset();
    void bind();

    void setMinFilter(int index);
    void setMagFilter(int index);
    void setWrapS(int index);
    void setWrapT(int index);
    // Acts on the texture bound on the active unit.
    void setAnisotropy(float value);

    const std::string& name() const { return m_name; }
    std::uint64_t width() const { return m_width; }
    std::uint64_t height() const { return m_height; }
    TextureHandle glName() const { return TextureHandle(m_glName); }
    int pixelFormat() const { return m_pixelFormat; }
    int magFilter() const { return m_magFilter; }
    int minFilter() const { return m_minFilter; }
    int wrapS() const { return m_wrapS; }
    int wrapT() const { return m_wrapT; }
    int levelCount() const { return m_levelCount; }
    bool hasAlpha() const { return m_hasAlpha; }
    bool alphaTested() const { return m_alphaTested; }
    bool ownsGLName() const { return m_ownsGLName; }
    bool powerOfTwo() const { return m_powerOfTwo; }
    int imported() const { return m_imported; }
    void setImported(int value) { m_imported = value; }

    static bool isPowerOfTwo(std::uint64_t size);

private:
    void upload(const unsigned char* data, bool generateMipmaps);
    void limitToStoredLevels(bool generated, int stored);
    void setDefaults();

    std::string m_name;
    std::uint64_t m_width = 0;
    std::uint64_t m_height = 0;
    // 0 while there is no GL texture.
    std::uint32_t m_glName = 0;
    int m_pixelFormat = 0;
    int m_magFilter = 0;
    int m_minFilter = 4;
    int m_wrapS = 2;
    int m_wrapT = 2;
    // 0 and 1 both mean that only level 0 is supplied; upload() may then generate the rest.
    int m_levelCount = 0;
    bool m_hasAlpha = false;
    bool m_alphaTested = false;
    bool m_ownsGLName = false;
    // Set by create() when both sides are powers of two; a wrapped texture keeps false.
    bool m_powerOfTwo = false;
    int m_imported = 0;
};

} // namespace engine3D
