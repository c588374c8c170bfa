#pragma once

// What the catalogue tools draw their object pictures with: depth-buffered triangles in an
// orthographic view, drawn at twice the side and halved for smooth edges. A triangle is
// coloured per pixel by a callback given the barycentric weights of its corners, so that one
// rasteriser serves flat colours and textures alike.
#include <QColor>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace toolraster {

struct Point {
    double x = 0, y = 0, z = 0;
};

// The picture's frame: the extent of what is drawn along the picture's right and up axes,
// fitted into the picture with a margin, with equal scales or filling it.
class View {
public:
    void include(double right, double up)
    {
        m_minX = std::min(m_minX, right);
        m_maxX = std::max(m_maxX, right);
        m_minY = std::min(m_minY, up);
        m_maxY = std::max(m_maxY, up);
    }
    void fit(int width, int height, double margin, bool uniform)
    {
        m_width = width;
        m_height = height;
        m_sx = width * (1 - 2 * margin) / std::max(1e-6, m_maxX - m_minX);
        m_sy = height * (1 - 2 * margin) / std::max(1e-6, m_maxY - m_minY);
        if (uniform)
            m_sx = m_sy = std::min(m_sx, m_sy);
    }
    Point project(double right, double up, double depth) const
    {
        return {m_width / 2.0 + (right - (m_minX + m_maxX) / 2) * m_sx,
                m_height / 2.0 - (up - (m_minY + m_maxY) / 2) * m_sy, depth};
    }

private:
    double m_minX = std::numeric_limits<double>::max(), m_maxX = -std::numeric_limits<double>::max();
    double m_minY = std::numeric_limits<double>::max(), m_maxY = -std::numeric_limits<double>::max();
    int m_width = 0, m_height = 0;
    double m_sx = 1, m_sy = 1;
};

class Raster {
public:
    Raster(int width, int height)
        : m_width(width * 2), m_height(height * 2), m_image(m_width, m_height, QImage::Format_ARGB32),
          m_depth(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height),
                  std::numeric_limits<double>::max())
    {
        m_image.fill(Qt::transparent);
    }

    // Screen points (pixels at the final size, y down) with a depth (smaller is nearer);
    // `shade(w0, w1, w2)` gives the colour where the corners weigh w0, w1, w2. A colour of
    // alpha 0 leaves the pixel and its depth alone (a cut-out texel).
    template <typename Shade>
    void triangle(Point a, Point b, Point c, const Shade& shade)
    {
        a = {a.x * 2, a.y * 2, a.z};
        b = {b.x * 2, b.y * 2, b.z};
        c = {c.x * 2, c.y * 2, c.z};
        const double area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        if (!(std::fabs(area) >= 1e-9))
            return;
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
        const int x1 = std::min(m_width - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
        const int y1 = std::min(m_height - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
        for (int y = y0; y <= y1; ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(m_image.scanLine(y));
            for (int x = x0; x <= x1; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                const double w0 = ((b.x - px) * (c.y - py) - (c.x - px) * (b.y - py)) / area;
                const double w1 = ((c.x - px) * (a.y - py) - (a.x - px) * (c.y - py)) / area;
                const double w2 = 1 - w0 - w1;
                if (w0 < 0 || w1 < 0 || w2 < 0)
                    continue;
                const double z = w0 * a.z + w1 * b.z + w2 * c.z;
                double& depth = m_depth[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
                                        static_cast<std::size_t>(x)];
                if (z >= depth)
                    continue;
                const QColor colour = shade(w0, w1, w2);
                if (colour.alpha() == 0)
                    continue;
                depth = z;
                line[x] = colour.rgba();
            }
        }
    }

    void triangle(Point a, Point b, Point c, const QColor& colour)
    {
        triangle(a, b, c, [&](double, double, double) { return colour; });
    }

    QImage image(int width, int height) const
    {
        return m_image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }

private:
    int m_width, m_height;
    QImage m_image;
    std::vector<double> m_depth;
};

} // namespace toolraster
