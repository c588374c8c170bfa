#pragma once
// The integer clipper of libpolyclipping as the reference of our polygon benchmarks: rings are
// scaled to integers by a benchmark's own factor and areas come back in square units.

#include <clipper.hpp>

#include <cmath>

#include "Math/Polygon2.h"

namespace dmvbench {

inline ClipperLib::IntPoint toClipperPoint(double x, double y, double scale)
{
    return ClipperLib::IntPoint(ClipperLib::cInt(std::llround(x * scale)), ClipperLib::cInt(std::llround(y * scale)));
}

inline ClipperLib::Path toClipperPath(const math::Polygon2f& ring, double scale)
{
    ClipperLib::Path path;
    for (const math::Vector2f& v : ring)
        path.push_back(toClipperPoint(v.x, v.y, scale));
    return path;
}

// The subject less (or united with) the clip paths, non-zero filled.
inline ClipperLib::Paths clipperExecute(ClipperLib::ClipType type, const ClipperLib::Paths& subject,
                                        const ClipperLib::Paths& clip = {})
{
    ClipperLib::Clipper clipper;
    clipper.AddPaths(subject, ClipperLib::ptSubject, true);
    clipper.AddPaths(clip, ClipperLib::ptClip, true);
    ClipperLib::Paths out;
    clipper.Execute(type, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    return out;
}

inline double clipperArea(const ClipperLib::Paths& paths, double scale)
{
    double area = 0.0;
    for (const ClipperLib::Path& path : paths)
        area += ClipperLib::Area(path);
    return area / (scale * scale);
}

} // namespace dmvbench
