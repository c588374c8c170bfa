#pragma once

#include <memory>
#include <string>

namespace engine3D {

// Vector pictures as textures: an SVG file drawn at its own size into RGBA rows, bottom row
// first as the other loaders give them.
class SvgImage {
public:
    static constexpr int kMaxSide = 4096;

    static bool isSvgPath(const std::string& path);
    // Null (and a log line) when the file is missing, not a picture or of no usable size.
    static std::unique_ptr<unsigned char[]> load(const std::string& path, int& width, int& height);
};

} // namespace engine3D
