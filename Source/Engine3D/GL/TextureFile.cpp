/*
 * Reads pre-compressed textures and builds them. On reading, loadForKey() picks a packed or plain
 * file, gets the container bytes and gives them to parseContainer(), which checks header, size and
 * level count before it copies the blocks out. On writing, makeDXTContainer() halves an RGBA image
 * step by step, encodes each level as 4 x 4 blocks and puts the header in front. levelSizes() is
 * shared by the parser and Texture::upload(), so both agree on where a level starts, and
 * makeContainer() must keep the offsets that parseContainer() reads.
 */
#include "Engine3D/GL/TextureFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "Engine3D/GL/PackedFile.h"
#include "Engine3D/GL/ResourcePaths.h"
#include "Platform/Logger.h"

namespace engine3D {
namespace TextureFile {

namespace {

// Little-endian whatever the host's byte order, and p need not be aligned: bytes 50 56 52 03 (hex)
// read as 0x03525650, which is kPvrVersion. The caller makes sure that four bytes are there.
std::uint32_t readU32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint64_t readU64(const unsigned char* p)
{
    return static_cast<std::uint64_t>(readU32(p)) | (static_cast<std::uint64_t>(readU32(p + 4)) << 32);
}

void putU32(std::vector<unsigned char>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xFFu));
}

bool fileExists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// Leaves the stream at its start, ready for readExactly(). A failed tellg() gives -1, which
// loadForKey() refuses just as it does an empty file.
std::streamoff fileSizeOf(std::ifstream& in)
{
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    return size;
}

bool readExactly(std::ifstream& in, unsigned char* out, std::size_t count)
{
    in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(count));
    return static_cast<bool>(in) && in.gcount() == static_cast<std::streamsize>(count);
}

// Halves the long side down to 1: 16 x 4 gives 16, 8, 4, 2, 1, so 5 levels.
int maxLevels(std::uint64_t w, std::uint64_t h)
{
    std::uint64_t side = std::max(w, h);
    int n = 1;
    while (side > 1) {
        side /= 2;
        ++n;
    }
    return n;
}

} // namespace

int blockBytes(int pixelFormat)
{
    switch (pixelFormat) {
    case kDXT1:
        return 8;
    case kDXT3:
    case kDXT5:
        return 16;
    default:
        return 0;
    }
}

std::size_t levelSize(int pixelFormat, std::uint64_t width, std::uint64_t height)
{
    // Whole 4 x 4 blocks: equal to max(block, w x h x block / 16) for power-of-two sides, and
    // what GL expects for the others.
    const std::uint64_t block = static_cast<std::uint64_t>(blockBytes(pixelFormat));
    // Rounds up to whole blocks: a 5 x 3 DXT1 level takes 2 x 1 blocks, 16 bytes. A side of 0
    // still counts as one block, and an uncompressed code gives 0 bytes.
    const std::uint64_t blocks = std::max<std::uint64_t>(1, (width + 3) / 4) * std::max<std::uint64_t>(1, (height + 3) / 4);
    return static_cast<std::size_t>(blocks * block);
}

std::vector<std::size_t> levelSizes(int pixelFormat, std::uint64_t width, std::uint64_t height, int levels)
{
    std::vector<std::size_t> sizes;
    for (int i = 0; i < levels; ++i) {
        sizes.push_back(levelSize(pixelFormat, width, height));
        width = std::max<std::uint64_t>(1, width / 2);
        height = std::max<std::uint64_t>(1, height / 2);
    }
    return sizes;
}

bool readPackedFile(const std::string& path, std::vector<unsigned char>& container)
{
    return PackedFile::read(path, "texture", container, kMaxUnpackedSize);
}

bool parseContainer(const unsigned char* bytes, std::size_t size, PackedTextureInfo& info, const std::string& what)
{
    if (!bytes || size < kPvrHeaderSize || readU32(bytes) != kPvrVersion)
        return false;
    const std::uint64_t format = readU64(bytes + 8);
    const std::uint32_t height = readU32(bytes + 24);
    const std::uint32_t width = readU32(bytes + 28);
    const std::uint32_t mipCount = readU32(bytes + 44);
    const std::uint32_t metadataSize = readU32(bytes + 48);
    if (metadataSize > size - kPvrHeaderSize) {
        LOG_ERROR("Texture file \"%s\": metadata of %u bytes runs past the end", what.c_str(), metadataSize);
        return false;
    }
    // Bounded sides also bound the sums below: 16384 x 16384 in DXT5 is 256 MiB for level 0 and
    // about a third more for the rest.
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) {
        LOG_ERROR("Texture file \"%s\": size %u x %u refused", what.c_str(), width, height);
        return false;
    }
    bool hasAlpha = false;
    int code = 0;
    // Alpha follows from the format number, not from the pixels. Of these codes just DXT1 and DXT5
    // pass the next check.
    switch (format) {
    case 0: code = 5; break;
    case 1: hasAlpha = true; code = 6; break;
    case 2: code = 7; break;
    case 3: hasAlpha = true; code = 8; break;
    case 6: code = 11; break;
    case 7: code = kDXT1; break;
    case 11: hasAlpha = true; code = kDXT5; break;
    default: break;
    }
    // Only DXT data has an upload of its own; anything else would be read as RGB past its end.
    if (code != kDXT1 && code != kDXT5) {
        LOG_WARNING("Texture file \"%s\": pixel format %llu has no upload", what.c_str(),
                    static_cast<unsigned long long>(format));
        return false;
    }
    // A count of 0 is read as one level; info.mipCount keeps the 0, which Texture::upload() treats
    // the same way.
    const int levels = static_cast<int>(std::max<std::uint32_t>(mipCount, 1u));
    if (mipCount > static_cast<std::uint32_t>(maxLevels(width, height))) {
        LOG_ERROR("Texture file \"%s\": %u levels for %u x %u", what.c_str(), mipCount, width, height);
        return false;
    }
    const std::size_t dataOffset = kPvrHeaderSize + metadataSize;
    const std::size_t dataSize = size - dataOffset;
    std::size_t needed = 0;
    for (std::size_t s : levelSizes(code, width, height, levels))
        needed += s;
    if (needed > dataSize) {
        LOG_ERROR("Texture file \"%s\": %zu bytes of levels needed, %zu present", what.c_str(), needed, dataSize);
        return false;
    }
    // Filled only after the checks, so a refused file leaves info as it was.
    info.width = width;
    info.height = height;
    info.hasAlpha = hasAlpha;
    info.pixelFormat = code;
    info.mipCount = static_cast<int>(mipCount);
    info.data.assign(bytes + dataOffset, bytes + size);
    return true;
}

bool loadForKey(const std::string& key, PackedTextureInfo& info)
{
    const std::string packedPath = resourcePath(key + "." + "dxtc" + ".lzham");
    std::vector<unsigned char> container;
    // An existing packed file decides the result: when it fails, the plain file is not tried.
    if (fileExists(packedPath)) {
        if (!readPackedFile(packedPath, container))
            return false;
        return parseContainer(container.data(), container.size(), info, packedPath);
    }
    const std::string plainPath = resourcePath(key + ".dxtc");
    std::ifstream in(plainPath, std::ios::binary);
    if (!in.is_open())
        return false;
    const std::streamoff size = fileSizeOf(in);
    if (size <= 0 || static_cast<std::uint64_t>(size) > kMaxUnpackedSize) {
        LOG_ERROR("Texture file \"%s\" has a refused size", plainPath.c_str());
        return false;
    }
    container.resize(static_cast<std::size_t>(size));
    DMV_CHECK(readExactly(in, container.data(), container.size()), false,
              "Texture file \"%s\" could not be read", plainPath.c_str());
    return parseContainer(container.data(), container.size(), info, plainPath);
}

// Writes thirteen 32-bit words, 52 bytes, in the order parseContainer() expects, with height ahead
// of width. The level count is the number of entries in `levels`; levels too short for width and
// height make parseContainer() refuse the result.
std::vector<unsigned char> makeContainer(std::uint64_t pvrFormat, std::uint32_t width, std::uint32_t height,
                                         const std::vector<std::vector<unsigned char>>& levels,
                                         const std::vector<unsigned char>& metadata)
{
    std::vector<unsigned char> out;
    putU32(out, kPvrVersion);
    putU32(out, 0);
    putU32(out, static_cast<std::uint32_t>(pvrFormat & 0xFFFFFFFFu));
    putU32(out, static_cast<std::uint32_t>(pvrFormat >> 32));
    putU32(out, 0);
    putU32(out, 0);
    putU32(out, height);
    putU32(out, width);
    putU32(out, 1);
    putU32(out, 1);
    putU32(out, 1);
    putU32(out, static_cast<std::uint32_t>(levels.size()));
    putU32(out, static_cast<std::uint32_t>(metadata.size()));
    out.insert(out.end(), metadata.begin(), metadata.end());
    for (const auto& level : levels)
        out.insert(out.end(), level.begin(), level.end());
    return out;
}

std::vector<unsigned char> makePackedFile(const std::vector<unsigned char>& container)
{
    return PackedFile::make(container);
}

bool writeFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out.is_open())
        return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

namespace {

struct Rgb {
    int r, g, b;
};

// Rounds to the nearest 5-bit or 6-bit step: red 128 becomes (128 * 31 + 127) / 255 = 16.
std::uint16_t to565(const Rgb& c)
{
    return static_cast<std::uint16_t>(((c.r * 31 + 127) / 255) << 11 | ((c.g * 63 + 127) / 255) << 5 |
                                      ((c.b * 31 + 127) / 255));
}

// Repeats the top bits in the empty low ones so that 0 and 31 reach 0 and 255 exactly; red 16
// comes back as 132.
Rgb from565(std::uint16_t v)
{
    const int r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
    return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)};
}

// Writes 8 bytes: two 565 end colours and sixteen 2-bit palette indexes. The ends are the
// per-channel maximum and minimum, so they may be colours no pixel has. Each pixel takes the
// nearest of four palette entries: between white and black these are 255, 0, 170 and 85, and a
// grey of 100 takes index 3.
void encodeColorBlock(const unsigned char px[16][4], std::vector<unsigned char>& out)
{
    Rgb lo{255, 255, 255}, hi{0, 0, 0};
    for (int i = 0; i < 16; ++i) {
        lo = {std::min(lo.r, int(px[i][0])), std::min(lo.g, int(px[i][1])), std::min(lo.b, int(px[i][2]))};
        hi = {std::max(hi.r, int(px[i][0])), std::max(hi.g, int(px[i][1])), std::max(hi.b, int(px[i][2]))};
    }
    std::uint16_t c0 = to565(hi), c1 = to565(lo);
    // In DXT1, c0 > c1 selects the four-colour palette built below; in the other order a decoder
    // reads index 3 as black.
    if (c0 < c1)
        std::swap(c0, c1);
    const Rgb p0 = from565(c0), p1 = from565(c1);
    const Rgb pal[4] = {p0, p1, {(2 * p0.r + p1.r) / 3, (2 * p0.g + p1.g) / 3, (2 * p0.b + p1.b) / 3},
                        {(p0.r + 2 * p1.r) / 3, (p0.g + 2 * p1.g) / 3, (p0.b + 2 * p1.b) / 3}};
    std::uint32_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        int best = 0, bestD = 1 << 30;
        // With equal ends the four-colour mode is off, so just index 0, the end colour itself, may
        // be used.
        for (int k = 0; k < (c0 == c1 ? 1 : 4); ++k) {
            const int dr = pal[k].r - px[i][0], dg = pal[k].g - px[i][1], db = pal[k].b - px[i][2];
            const int d = dr * dr + dg * dg + db * db;
            if (d < bestD) {
                bestD = d;
                best = k;
            }
        }
        bits |= static_cast<std::uint32_t>(best) << (2 * i);
    }
    out.push_back(static_cast<unsigned char>(c0 & 0xFF));
    out.push_back(static_cast<unsigned char>(c0 >> 8));
    out.push_back(static_cast<unsigned char>(c1 & 0xFF));
    out.push_back(static_cast<unsigned char>(c1 >> 8));
    putU32(out, bits);
}

// Writes 8 bytes: the largest and smallest alpha, then sixteen 3-bit indexes in 6 bytes. a0 > a1
// selects the palette of eight; with a0 == a1 only index 0 is used. For 255 and 0 the palette runs
// 255, 0, 218, 182, 145, 109, 72, 36, and alpha 200, 18 away from both 218 and 182, keeps the
// lower index 2.
void encodeAlphaBlock(const unsigned char px[16][4], std::vector<unsigned char>& out)
{
    int a0 = 0, a1 = 255;
    for (int i = 0; i < 16; ++i) {
        a0 = std::max(a0, int(px[i][3]));
        a1 = std::min(a1, int(px[i][3]));
    }
    int pal[8] = {a0, a1, 0, 0, 0, 0, 0, 0};
    for (int k = 1; k <= 6; ++k)
        pal[k + 1] = ((7 - k) * a0 + k * a1) / 7;
    std::uint64_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        int best = 0, bestD = 1 << 30;
        for (int k = 0; k < (a0 == a1 ? 1 : 8); ++k) {
            const int d = std::abs(pal[k] - int(px[i][3]));
            if (d < bestD) {
                bestD = d;
                best = k;
            }
        }
        bits |= static_cast<std::uint64_t>(best) << (3 * i);
    }
    out.push_back(static_cast<unsigned char>(a0));
    out.push_back(static_cast<unsigned char>(a1));
    for (int i = 0; i < 6; ++i)
        out.push_back(static_cast<unsigned char>((bits >> (8 * i)) & 0xFFu));
}

} // namespace

std::vector<unsigned char> encodeDXT(const unsigned char* rgba, int width, int height, bool withAlpha)
{
    std::vector<unsigned char> out;
    if (!rgba || width <= 0 || height <= 0)
        return out;
    const int bw = (width + 3) / 4, bh = (height + 3) / 4;
    out.reserve(static_cast<size_t>(bw) * static_cast<size_t>(bh) * (withAlpha ? 16u : 8u));
    unsigned char px[16][4];
    for (int by = 0; by < bh; ++by) {
        for (int bx = 0; bx < bw; ++bx) {
            for (int i = 0; i < 16; ++i) {
                // Repeats the last column and row where a block sticks out: with width 5, the
                // second block's columns 4 to 7 all read column 4.
                const int x = std::min(bx * 4 + (i & 3), width - 1);
                const int y = std::min(by * 4 + (i >> 2), height - 1);
                const unsigned char* s = rgba + (static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 4u;
                std::copy(s, s + 4, px[i]);
            }
            // DXT5 stores the alpha block ahead of the colour block.
            if (withAlpha)
                encodeAlphaBlock(px, out);
            encodeColorBlock(px, out);
        }
    }
    return out;
}

// Each level is averaged from the uncompressed pixels of the one before, so encoding losses do not
// add up along the chain. It ends once 1 x 1 has been encoded, which gives as many levels as
// maxLevels() allows; null or empty input gives no levels.
std::vector<std::vector<unsigned char>> encodeDXTChain(const unsigned char* rgba, int width, int height,
                                                       bool withAlpha)
{
    std::vector<std::vector<unsigned char>> levels;
    if (!rgba || width <= 0 || height <= 0)
        return levels;
    std::vector<unsigned char> current(rgba, rgba + static_cast<size_t>(width) * static_cast<size_t>(height) * 4u);
    int w = width, h = height;
    for (;;) {
        levels.push_back(encodeDXT(current.data(), w, h, withAlpha));
        if (w == 1 && h == 1)
            break;
        const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
        std::vector<unsigned char> next(static_cast<size_t>(nw) * static_cast<size_t>(nh) * 4u);
        for (int y = 0; y < nh; ++y) {
            for (int x = 0; x < nw; ++x) {
                for (int c = 0; c < 4; ++c) {
                    int sum = 0;
                    for (int k = 0; k < 4; ++k) {
                        // A side of 1 has no second sample; the clamp counts the same one twice.
                        const int sx = std::min(2 * x + (k & 1), w - 1), sy = std::min(2 * y + (k >> 1), h - 1);
                        sum += current[(static_cast<size_t>(sy) * static_cast<size_t>(w) + sx) * 4u + c];
                    }
                    next[(static_cast<size_t>(y) * static_cast<size_t>(nw) + x) * 4u + c] =
                        static_cast<unsigned char>((sum + 2) / 4);
                }
            }
        }
        current.swap(next);
        w = nw;
        h = nh;
    }
    return levels;
}

// A 4 x 4 image without alpha has levels 4 x 4, 2 x 2 and 1 x 1 of 8 bytes each, so the container
// is 52 + 24 = 76 bytes. Null pixels give a bare header that parseContainer() refuses.
std::vector<unsigned char> makeDXTContainer(const unsigned char* rgba, int width, int height, bool withAlpha)
{
    return makeContainer(withAlpha ? 11 : 7, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                         encodeDXTChain(rgba, width, height, withAlpha));
}

} // namespace TextureFile
} // namespace engine3D
