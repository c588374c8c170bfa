#pragma once

// The plan picture of an opening's swinging leaves, shared by the catalogue tools.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace toolpictures {

// The plan's swing of an opening's leaves, `width` pixels along the wall: the hinge line is the
// bottom row, each leaf drawn open across the picture with the arc its free edge runs.
inline QImage swingPicture(int leaves, int width)
{
    const int radius = std::max(8, width / leaves);
    QImage image(radius * leaves, radius, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(60, 62, 66), 2));
    const double r = radius - 1.5, bottom = radius - 1.0;
    for (int i = 0; i < leaves; ++i) {
        // Pairs open from their outer edges, as the models' handles say.
        const bool left = i % 2 == 0;
        const double hinge = left ? i * radius + 1.0 : (i + 1) * radius - 1.0;
        painter.drawLine(QPointF(hinge, bottom), QPointF(hinge, bottom - r));
        painter.drawArc(QRectF(hinge - r, bottom - r, 2 * r, 2 * r), left ? 0 : 90 * 16, 90 * 16);
    }
    painter.end();
    return image;
}

} // namespace toolpictures
