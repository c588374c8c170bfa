/*
 * Reads and writes images through Qt, with pixel buffers that hold the bottom row first, the
 * reverse of QImage's order.
 */
#include "Engine3D/ImageFile.h"

#include <QImage>
#include <QString>

#include <cstring>

#include "Engine3D/ResourceLocation.h"
#include "Platform/Logger.h"

namespace engine3D {
namespace ImageFile {

bool load(const std::string& path, int& width, int& height, bool& hasAlpha, std::vector<unsigned char>& pixels)
{
    QImage image;
    // The resource path is tried first, then the path as given.
    if (!image.load(QString::fromStdString(ResourceLocation::getResourcePath(path))) &&
        !image.load(QString::fromStdString(path))) {
        LOG_ERROR("Failed to load image with Qt : \"%s\"", path.c_str());
        return false;
    }
    const bool alpha = image.hasAlphaChannel();
    const QImage::Format want = alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
    if (image.format() != want)
        image = image.convertToFormat(want);
    // The outputs are written only after this check, so a failure leaves them untouched.
    if (image.isNull() || image.format() != want) {
        LOG_ERROR("Failed to load image with Qt (conversion failed) : \"%s\"", path.c_str());
        return false;
    }
    const int w = image.width();
    const int h = image.height();
    // QImage pads rows to 4 bytes and the padding is kept: an RGB row 5 pixels wide takes 16
    // bytes, not 15.
    const size_t stride = static_cast<size_t>(image.bytesPerLine());
    pixels.resize(stride * static_cast<size_t>(h));
    for (int row = 0; row < h; ++row)
        std::memcpy(pixels.data() + stride * static_cast<size_t>(row), image.constScanLine(h - 1 - row), stride);
    width = w;
    height = h;
    hasAlpha = alpha;
    return true;
}

bool save(const unsigned char* pixels, int width, int height, const std::string& path, int outputWidth,
          int outputHeight, bool alpha)
{
    if (!pixels || width <= 0 || height <= 0 || outputWidth <= 0 || outputHeight <= 0)
        return false;
    const int bpp = alpha ? 4 : 3;
    // Wraps the caller's buffer without copying. The explicit row length declares the rows tightly
    // packed, unlike those load returns for some RGB widths.
    QImage wrapped(pixels, width, height, width * bpp, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    QImage out = wrapped;
    if (outputWidth != width || outputHeight != height)
        out = wrapped.scaled(outputWidth, outputHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Turns the bottom-first rows into the top-first order of the file.
    out = out.mirrored(false, true);
    return out.save(QString::fromStdString(path), nullptr, 100);
}

} // namespace ImageFile
} // namespace engine3D
