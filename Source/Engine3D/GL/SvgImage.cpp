/*
 * Draws an SVG file with Qt into a pixel buffer that the caller owns and can hand to a GL texture.
 * The file is looked up, its declared size checked, the picture rendered into a QImage, and the
 * rows copied out in reverse order. width and height are written only on success.
 */
#include "Engine3D/GL/SvgImage.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstring>

#include "Platform/Logger.h"
#include "Platform/ResourcesManager.h"

namespace engine3D {

bool SvgImage::isSvgPath(const std::string& path)
{
    return QFileInfo(QString::fromStdString(path)).suffix().compare(QStringLiteral("svg"), Qt::CaseInsensitive) == 0;
}

std::unique_ptr<unsigned char[]> SvgImage::load(const std::string& path, int& width, int& height)
{
    const platform::ResourcesManager* resources = platform::ResourcesManager::instance();
    const std::string joined = resources ? resources->getResourcePath(path) : path;
    const QString file = QString::fromStdString(QFileInfo::exists(QString::fromStdString(joined)) ? joined : path);
    QSvgRenderer renderer;
    if (!QFileInfo::exists(file) || !renderer.load(file)) {
        LOG_ERROR("Failed to load SVG image : \"%s\"", path.c_str());
        return nullptr;
    }
    const QSize size = renderer.defaultSize();
    if (size.width() <= 0 || size.height() <= 0 || size.width() > kMaxSide || size.height() > kMaxSide) {
        LOG_ERROR("SVG image \"%s\" refused: it declares %d x %d pixels", path.c_str(), size.width(), size.height());
        return nullptr;
    }
    QImage image(size, QImage::Format_RGBA8888);
    // A new QImage holds undefined pixels, and the renderer paints only where the picture has
    // shapes.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        renderer.render(&painter);
    }
    width = size.width();
    height = size.height();
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::unique_ptr<unsigned char[]> pixels(new unsigned char[row * static_cast<std::size_t>(height)]);
    // QImage starts at the top row and GL at the bottom one: with height 3, row 0 lands in row 2.
    for (int y = 0; y < height; ++y)
        std::memcpy(pixels.get() + static_cast<std::size_t>(height - 1 - y) * row, image.constScanLine(y), row);
    return pixels;
}

} // namespace engine3D
