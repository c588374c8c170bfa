#pragma once

#include <cstddef>
#include <vector>

namespace engine3D {

// The one-call memory-to-memory codec of packed model and texture files (a zlib stream).
namespace PackedCodec {

constexpr int kOk = 0;

// Unpacks `srcLength` bytes into `dest`, whose capacity is `*destLength` on entry; on return
// `*destLength` holds the bytes written. Returns 0 on success, a negative code otherwise
// (never writes past the capacity).
int uncompress(unsigned char* dest, unsigned long* destLength, const unsigned char* src, unsigned long srcLength);

// Packs bytes for the writer tools; returns 0 on success.
int compress(std::vector<unsigned char>& out, const unsigned char* src, std::size_t length, int level = 9);

} // namespace PackedCodec
} // namespace engine3D
