#pragma once

#include <vector>

#include "Math/Polygon2.h"

namespace math {

// Contours (counter-clockwise) and holes (clockwise), not tied to each other: a point is in
// the set when it lies in some contour and in no hole.
template <typename Ring>
struct MultiPolygon {
    using Point = typename Ring::value_type;
    using Scalar = decltype(Point::x);

    std::vector<Ring> contours;
    std::vector<Ring> holes;

    void addContour(const Ring& ring) { contours.push_back(ring); }
    void addHole(const Ring& ring) { holes.push_back(ring); }
    bool empty() const { return contours.empty() && holes.empty(); }
    void clear()
    {
        contours.clear();
        holes.clear();
    }

    bool contains(const Point& p, Scalar tolerance = Scalar(0)) const
    {
        for (const Ring& h : holes)
            if (Ring::contains(h, p, tolerance))
                return false;
        for (const Ring& c : contours)
            if (Ring::contains(c, p, tolerance))
                return true;
        return false;
    }
    static bool hitTest(const MultiPolygon& mp, const Point& p, Scalar tolerance = Scalar(0))
    {
        return mp.contains(p, tolerance);
    }

    // Holes are clockwise, so they subtract.
    Scalar area() const
    {
        Scalar sum = Scalar(0);
        for (const Ring& c : contours)
            sum += Ring::getSignedArea(c);
        for (const Ring& h : holes)
            sum += Ring::getSignedArea(h);
        return sum;
    }

    static bool equals(const MultiPolygon& a, const MultiPolygon& b)
    {
        return a.contours == b.contours && a.holes == b.holes;
    }
    bool operator==(const MultiPolygon& o) const { return equals(*this, o); }
    bool operator!=(const MultiPolygon& o) const { return !equals(*this, o); }
};

using MultiPolygonf = MultiPolygon<Polygon2f>;

// Writes "Contours:", each contour, "Holes:", each hole to the log at INFO.
void logMultiPolygon(const MultiPolygonf& mp);

} // namespace math
