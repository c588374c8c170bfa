/*
 * Creates a 2D GL texture from pixels or DXT blocks and keeps the engine's filter, wrap and format
 * codes beside it. create() clears the old state, records the new one and calls upload(), which
 * fills the levels and ends by telling GL how many of them may be sampled. Filter and wrap setters
 * bind the texture before they change it, while setAnisotropy() relies on a binding left by an
 * earlier call. The GL calls need a current context.
 */
#include <GL/glew.h>

#include "Engine3D/GL/Texture.h"

#include <algorithm>
#include <cmath>

#include "Engine3D/GL/RenderDriver.h"
#include "Engine3D/GL/TextureFile.h"

namespace engine3D {

namespace {

// Maps an ETextureFilter value by its position in the table, so both orders must match. An index
// outside 0 to 5 gives 0, which is no GL filter.
GLint filterValue(int index)
{
    static const GLint table[] = {GL_LINEAR, GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST,
                                  GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR};
    return (index >= 0 && index <= 5) ? table[index] : 0;
}

GLint wrapValue(int index)
{
    static const GLint table[] = {GL_CLAMP_TO_BORDER, GL_CLAMP_TO_EDGE, GL_REPEAT, GL_MIRRORED_REPEAT};
    return (index >= 0 && index <= 3) ? table[index] : 0;
}

// Doubles as the test for compressed data: 0 means that upload() takes the uncompressed path
// through plainFormat().
GLenum compressedFormat(int code)
{
    switch (code) {
    case PIXEL_FORMAT_DXT1:
        return GL_COMPRESSED_RGB_S3TC_DXT1_EXT;
    case PIXEL_FORMAT_DXT3:
        return GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
    case PIXEL_FORMAT_DXT5:
        return GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    default:
        return 0;
    }
}

GLenum plainFormat(int code)
{
    switch (code) {
    case PIXEL_FORMAT_RGBA:
        return GL_RGBA;
    case PIXEL_FORMAT_BGR:
        return GL_BGR;
    case PIXEL_FORMAT_BGRA:
        return GL_BGRA;
    default:
        return GL_RGB;
    }
}

} // namespace

Texture::Texture() = default;

Texture::Texture(const std::string& name, std::uint64_t width, std::uint64_t height, bool hasAlpha,
                 bool alphaTested, int pixelFormat, int levelCount, TextureHandle glName)
    : m_name(name), m_width(width), m_height(height), m_glName(glName.raw()), m_pixelFormat(pixelFormat),
      m_levelCount(levelCount), m_hasAlpha(hasAlpha), m_alphaTested(alphaTested)
{
}

Texture::~Texture() { reset(); }

bool Texture::isPowerOfTwo(std::uint64_t size)
{
    if (size == 0)
        return false;
    // log2 of the size. Narrowing to float absorbs the rounding of the double division, so 8 gives
    // exactly 3 and passes, while 6 gives about 2.585 and fails.
    const float l = static_cast<float>(std::log(static_cast<double>(size)) / 0.6931471805599453);
    return l == std::floor(l);
}

// The codes match GL's initial parameters for a new texture: linear magnification,
// nearest-mipmap-linear minification, repeat on both axes.
void Texture::setDefaults()
{
    m_magFilter = 0;
    m_minFilter = 4;
    m_wrapS = 2;
    m_wrapT = 2;
}

void Texture::reset()
{
    // A wrapped texture belongs to its maker, so only a name generated by upload() is deleted.
    if (m_glName != 0 && m_ownsGLName) {
        glDeleteTextures(1, &m_glName);
        m_glName = 0;
    }
    m_powerOfTwo = false;
    m_width = 0;
    m_height = 0;
    m_name.clear();
    m_hasAlpha = false;
    m_alphaTested = false;
    setDefaults();
}

void Texture::create(const std::string& name, std::uint64_t width, std::uint64_t height, bool hasAlpha,
                     bool alphaTested, int pixelFormat, int levelCount, const unsigned char* data,
                     bool generateMipmaps)
{
    // Must come first: it deletes the texture of an earlier create() while m_glName still holds
    // its name.
    reset();
    m_name = name;
    m_width = width;
    m_height = height;
    m_hasAlpha = hasAlpha;
    m_alphaTested = alphaTested;
    m_pixelFormat = pixelFormat;
    m_levelCount = levelCount;
    m_powerOfTwo = isPowerOfTwo(width) && isPowerOfTwo(height);
    upload(data, generateMipmaps);
    m_ownsGLName = true;
    m_magFilter = 0;
    m_minFilter = 5;
    m_wrapS = 2;
    m_wrapT = 2;
}

void Texture::upload(const unsigned char* data, bool generateMipmaps)
{
    glGenTextures(1, &m_glName);
    // The uploads below and limitToStoredLevels() act on the texture bound here.
    RenderDriver::bindTexture(0, TextureHandle(m_glName));
    const GLenum compressed = compressedFormat(m_pixelFormat);
    const GLsizei w = static_cast<GLsizei>(m_width), h = static_cast<GLsizei>(m_height);
    if (compressed) {
        const std::size_t size0 = TextureFile::levelSize(m_pixelFormat, m_width, m_height);
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, compressed, w, h, 0, static_cast<GLsizei>(size0), data);
    } else {
        const GLenum format = plainFormat(m_pixelFormat);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), w, h, 0, format, GL_UNSIGNED_BYTE, data);
    }
    // Plain pictures of any size get their chain (a desktop driver mipmaps any size); blocks
    // of a compressed one only at power-of-two sides.
    const bool generate = m_levelCount <= 1 && generateMipmaps && (!compressed || m_powerOfTwo);
    if (generate) {
        glHint(GL_GENERATE_MIPMAP_HINT, GL_NICEST);
        glGenerateMipmap(GL_TEXTURE_2D);
    }
    // Level 0 is already uploaded, so reading starts after its bytes. An 8 x 4 DXT1 chain of 4
    // levels has sizes 16, 8, 8, 8, which puts level 1 at offset 16 and level 2 at 24.
    if (m_levelCount > 1 && compressed) {
        const auto sizes = TextureFile::levelSizes(m_pixelFormat, m_width, m_height, m_levelCount);
        std::size_t offset = sizes[0];
        std::uint64_t lw = m_width, lh = m_height;
        for (int level = 1; level < m_levelCount; ++level) {
            // A non-square chain keeps going on its long side after the short one reached 1.
            lw = std::max<std::uint64_t>(1, lw / 2);
            lh = std::max<std::uint64_t>(1, lh / 2);
            const std::size_t size = sizes[static_cast<size_t>(level)];
            glCompressedTexImage2D(GL_TEXTURE_2D, level, compressed, static_cast<GLsizei>(lw),
                                   static_cast<GLsizei>(lh), 0, static_cast<GLsizei>(size),
                                   data ? data + offset : nullptr);
            offset += size;
        }
    }
    limitToStoredLevels(generate, compressed ? std::max(1, m_levelCount) : 1);
}

// Under a mipmap filter a chain that stops short of 1 x 1 samples black: the levels that exist
// are then all the texture may read.
void Texture::limitToStoredLevels(bool generated, int stored)
{
    // Length of a full chain, counted on the long side: 8 x 2 gives 8, 4, 2, 1, so 4 levels.
    int full = 1;
    for (std::uint64_t side = std::max(m_width, m_height); side > 1; side /= 2)
        ++full;
    int present = std::min(stored, full);
    if (generated) {
        GLint last = 0;
        // A level that was not generated reports width 0, so the smallest one shows whether the
        // whole chain exists.
        glGetTexLevelParameteriv(GL_TEXTURE_2D, full - 1, GL_TEXTURE_WIDTH, &last);
        if (last > 0)
            present = full;
    }
    // MAX_LEVEL is an index, hence the minus one: with just level 0 present it becomes 0.
    if (present < full)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, present - 1);
}

void Texture::bind() { RenderDriver::bindTexture(0, TextureHandle(m_glName)); }

void Texture::setMinFilter(int index)
{
    bind();
    m_minFilter = index;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filterValue(index));
}

void Texture::setMagFilter(int index)
{
    bind();
    m_magFilter = index;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, index == 0 ? GL_LINEAR : index == 1 ? GL_NEAREST : 0);
}

void Texture::setWrapS(int index)
{
    bind();
    m_wrapS = index;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapValue(index));
}

void Texture::setWrapT(int index)
{
    bind();
    m_wrapT = index;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapValue(index));
}

void Texture::setAnisotropy(float value) { glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, value); }

} // namespace engine3D
