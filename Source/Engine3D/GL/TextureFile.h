#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine3D {

// What a pre-compressed texture file holds.
struct PackedTextureInfo {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool hasAlpha = false;
    int pixelFormat = 0;
    int mipCount = 0;
    std::vector<unsigned char> data;
};

// Pre-compressed texture files: a PVR v3 container (suffix .dxtc), optionally packed
// (suffix .dxtc.lzham: unpacked size, packed size, packed stream).
namespace TextureFile {

constexpr std::uint32_t kPvrVersion = 0x03525650u;
constexpr std::size_t kPvrHeaderSize = 52;
constexpr std::uint32_t kMaxUnpackedSize = 128u * 1024u * 1024u;
constexpr std::uint32_t kMaxSide = 16384;

// Pixel-format codes of the texture objects.
enum : int { kRGB = 1, kRGBA = 2, kBGR = 3, kBGRA = 4, kDXT1 = 12, kDXT3 = 14, kDXT5 = 16 };

// 8 for DXT1, 16 for DXT3/5, 0 for uncompressed codes.
int blockBytes(int pixelFormat);
// Bytes of one compressed level (whole 4 x 4 blocks).
std::size_t levelSize(int pixelFormat, std::uint64_t width, std::uint64_t height);
// Sizes of `levels` levels from w x h down, each side halved per level.
std::vector<std::size_t> levelSizes(int pixelFormat, std::uint64_t width, std::uint64_t height, int levels);

// Reads the texture files of a resource key: the packed file when it exists, else the plain one.
bool loadForKey(const std::string& key, PackedTextureInfo& info);
// Reads one packed file into its container bytes.
bool readPackedFile(const std::string& path, std::vector<unsigned char>& container);
// Parses a container. Refuses what would make the upload read past the data.
bool parseContainer(const unsigned char* bytes, std::size_t size, PackedTextureInfo& info, const std::string& what);

// Writers, for the tools that make fixtures and resources.
// `levels` holds each level's block data, level 0 first; pvrFormat 7 = DXT1, 11 = DXT5.
std::vector<unsigned char> makeContainer(std::uint64_t pvrFormat, std::uint32_t width, std::uint32_t height,
                                         const std::vector<std::vector<unsigned char>>& levels,
                                         const std::vector<unsigned char>& metadata = {});
std::vector<unsigned char> makePackedFile(const std::vector<unsigned char>& container);
[[nodiscard]] bool writeFile(const std::string& path, const std::vector<unsigned char>& bytes);

// Block compression of RGBA pixels in upload order, bottom row first (sides need not be
// multiples of four).
std::vector<unsigned char> encodeDXT(const unsigned char* rgba, int width, int height, bool withAlpha);
// The mip chain of an RGBA image, encoded level by level, down to 1 x 1.
std::vector<std::vector<unsigned char>> encodeDXTChain(const unsigned char* rgba, int width, int height,
                                                       bool withAlpha);

// A whole container: DXT5 with alpha, else DXT1, every level down to 1 x 1.
std::vector<unsigned char> makeDXTContainer(const unsigned char* rgba, int width, int height, bool withAlpha);

} // namespace TextureFile
} // namespace engine3D
