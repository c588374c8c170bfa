#pragma once

#include <vector>

#include "Math/MultiPolygon.h"
#include "Math/Polygon2.h"

namespace dmvtest {

// Counter-clockwise axis-aligned rectangle.
inline math::Polygon2f square(float x0, float y0, float x1, float y1)
{
    return math::Polygon2f{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

inline math::MultiPolygonf polygonSet(const math::Polygon2f& contour, const std::vector<math::Polygon2f>& holes = {})
{
    math::MultiPolygonf mp;
    mp.addContour(contour);
    for (const math::Polygon2f& h : holes)
        mp.addHole(h);
    return mp;
}

} // namespace dmvtest
