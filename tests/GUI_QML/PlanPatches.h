#pragma once

// What the session tests read off a screenshot of the plan.
#include <QColor>
#include <QRect>

#include <cstdlib>
#include <vector>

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

} // namespace dmvtest
