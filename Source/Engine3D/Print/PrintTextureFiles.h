#pragma once

#include <string>

#include <QImage>

#include "Engine3D/Print/PrintableObjExporter.h"

namespace engine3D {

// The texture files an order ships: each print texture made from the image fetched for it,
// its colour baked in, then copied beside the model. Plain file and image work, no GL.
class PrintTextureFiles {
public:
    // The side of the image a plain colour becomes.
    static constexpr int kPlainColourSide = 8;

    // In `cacheTextures` (T, ending with "/"): every print file made from its fetched source
    // (the first name of a source takes the file itself, the others copies of it), each
    // colour baked in, then every print file copied into `exportTextures` (E, ending with "/").
    // What is missing or cannot be read is skipped, logged. The number of files shipped.
    static int makePrintFiles(const PrintableObjExporter::TextureMap& textures, const std::string& cacheTextures,
                              const std::string& exportTextures);

    // Each pixel's grey R/3 + G/3 + B/3 (integer quotients) times the colour, truncated;
    // alpha stays.
    static QImage tinted(const QImage& image, float r, float g, float b);
    // An image of the colour alone (each channel times 255, truncated).
    static QImage plainColour(float r, float g, float b);

    // A name a file may take: without slash, backslash, %, *, |, ", <, >, :, ~ and ?.
    static std::string cleanArchiveName(const std::string& name);
    // A bare file name: not empty, not "." or "..", no slash or backslash.
    static bool isPlainFileName(const std::string& name);
};

} // namespace engine3D
