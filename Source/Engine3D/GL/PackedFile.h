#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine3D {

// Packed files (model files and packed textures): unpacked size U and packed size P as
// little-endian uint32, then P bytes of one codec stream. The sizes are checked against the
// cap and the file before anything is allocated; messages name the kind ("model", "texture").
namespace PackedFile {

constexpr std::uint32_t kMaxUnpackedSize = 128u * 1024u * 1024u;

// False without a message when the file cannot be opened; false with an ERROR for a bad header
// or stream (a failing stream logs the codec's status line).
bool read(const std::string& path, const char* kind, std::vector<unsigned char>& out,
          std::uint32_t maxUnpacked = kMaxUnpackedSize);
// Header and stream of `bytes`; empty when packing fails.
std::vector<unsigned char> make(const unsigned char* bytes, std::size_t size);
inline std::vector<unsigned char> make(const std::vector<unsigned char>& bytes) { return make(bytes.data(), bytes.size()); }
// Whole-file write through a temporary file.
[[nodiscard]] bool write(const std::string& path, const std::vector<unsigned char>& bytes);

} // namespace PackedFile
} // namespace engine3D
