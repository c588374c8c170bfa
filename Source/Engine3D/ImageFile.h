#pragma once

#include <string>
#include <vector>

namespace engine3D {

// Image decoding and encoding through Qt's image readers (WebP, PNG, JPEG).
namespace ImageFile {

// Decodes the resource path of `path`, then `path` itself, into 8-bit RGBA (with alpha) or
// RGB rows from the bottom row up, each row padded to four bytes as GL unpacks by default.
bool load(const std::string& path, int& width, int& height, bool& hasAlpha, std::vector<unsigned char>& pixels);

// Wraps bottom-up pixels (RGBA when `alpha`, else RGB), scales them to the output size,
// turns them upright and saves them at full quality.
bool save(const unsigned char* pixels, int width, int height, const std::string& path, int outputWidth,
          int outputHeight, bool alpha);

} // namespace ImageFile
} // namespace engine3D
