#pragma once

// What the session tests read off a screenshot of the plan.
#include <QColor>
#include <QPoint>
#include <QRect>

#include <cmath>

#include <cstdlib>
#include <vector>

#include "Math/Vector2.h"

namespace dmvtest {

// The plan's dark grey wall fill.
inline bool isWallFill(const QColor& c) { return qGray(c.rgb()) < 110 && std::abs(c.red() - c.blue()) < 60; }

// The box of the pixels of the area that pass `test(x, y)`, counting only those in a patch at
// least `least` pixels across both ways, so text and thin lines do not.
template <typename Test>
QRect patchBox(const QRect& area, Test test, int least = 6)
{
    const int w = area.width(), h = area.height();
    if (w <= 0 || h <= 0)
        return QRect();
    std::vector<int> across(w * h, 0), down(w * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (test(area.x() + x, area.y() + y)) {
                across[y * w + x] = x > 0 ? across[y * w + x - 1] + 1 : 1;
                down[y * w + x] = y > 0 ? down[(y - 1) * w + x] + 1 : 1;
            }
    // A run's length is known at its end; spread it back over the run.
    for (int y = h - 1; y >= 0; --y)
        for (int x = w - 1; x >= 0; --x) {
            int& r = across[y * w + x];
            if (r && x + 1 < w && across[y * w + x + 1] > r)
                r = across[y * w + x + 1];
            int& d = down[y * w + x];
            if (d && y + 1 < h && down[(y + 1) * w + x] > d)
                d = down[(y + 1) * w + x];
        }
    QRect box;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (across[y * w + x] >= least && down[y * w + x] >= least)
                box = box.united(QRect(area.x() + x, area.y() + y, 1, 1));
    return box;
}

// The plan as the window shows it: screen axes along plan axes, one scale, found from two
// points seen on screen at known plan places (such as a room dragged corner to corner).
struct PlanView {
    bool swapped = false;   // plan x along the screen's vertical
    math::Vector2f scale{1, 1}, offset{0, 0};

    // From the pixels of two points apart both ways and their plan places.
    static PlanView from(const QPoint& a, const QPoint& b, const math::Vector2f& pa, const math::Vector2f& pb)
    {
        PlanView v;
        const float dx = float(b.x() - a.x()), dy = float(b.y() - a.y());
        const math::Vector2f d = pb - pa;
        // Straight: |d.x| / |dx| = |d.y| / |dy|; swapped: |d.x| / |dy| = |d.y| / |dx|.
        v.swapped = std::fabs(std::fabs(d.x / dx) - std::fabs(d.y / dy)) >
                    std::fabs(std::fabs(d.x / dy) - std::fabs(d.y / dx));
        const float sx = v.swapped ? d.x / dy : d.x / dx, sy = v.swapped ? d.y / dx : d.y / dy;
        v.scale = {sx, sy};
        const math::Vector2f pixel = v.swapped ? math::Vector2f(float(a.y()), float(a.x())) : math::Vector2f(float(a.x()), float(a.y()));
        v.offset = {pa.x - sx * pixel.x, pa.y - sy * pixel.y};
        return v;
    }
    QPoint pixelOf(const math::Vector2f& p) const
    {
        const float u = (p.x - offset.x) / scale.x, w = (p.y - offset.y) / scale.y;
        return swapped ? QPoint(qRound(w), qRound(u)) : QPoint(qRound(u), qRound(w));
    }
    float pixelsPerMetre() const { return 1.0f / std::fabs(scale.x); }
};

} // namespace dmvtest
