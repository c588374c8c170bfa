#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Math/Vector2.h"

namespace math {

// One open ring: the edge from the last point back to the first is implied.
// Counter-clockwise rings have positive signed area.
template <typename T>
class Polygon2 : public std::vector<Vector2<T>> {
public:
    using Base = std::vector<Vector2<T>>;
    using Base::Base;
    Polygon2() = default;
    Polygon2(const Base& points) : Base(points) {}
    Polygon2(Base&& points) : Base(std::move(points)) {}

    const Base& points() const { return *this; }

    // Shoelace sum over the ring closed by its first point, accumulated in T in ring order.
    T getSignedArea() const { return getSignedArea(*this); }
    static T getSignedArea(const Base& ring)
    {
        const size_t n = ring.size();
        if (n == 0)
            return T(0);
        const bool closed = ring.back() == ring.front();
        const size_t count = closed ? n : n + 1;
        if (count < 3)
            return T(0);
        T sum = T(0);
        for (size_t i = 0; i + 1 < count; ++i) {
            const Vector2<T>& a = ring[i];
            const Vector2<T>& b = ring[(i + 1) % n];
            sum += a.x * b.y - b.x * a.y;
        }
        return T(0.5) * sum;
    }

    // Even-odd crossing test; the tolerance is accepted for callers' sake and not used.
    bool contains(const Vector2<T>& p, T tolerance = T(0)) const { return contains(*this, p, tolerance); }
    static bool contains(const Base& ring, const Vector2<T>& p, T /*tolerance*/ = T(0))
    {
        const size_t n = ring.size();
        if (n < 2)
            return false;
        bool inside = false;
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const Vector2<T>& a = ring[i];
            const Vector2<T>& b = ring[j];
            if ((p.y < a.y) != (p.y < b.y) && p.x < (p.y - a.y) * (b.x - a.x) / (b.y - a.y) + a.x)
                inside = !inside;
        }
        return inside;
    }

    // Area-weighted; the plain mean for near-degenerate rings.
    Vector2<T> centroid() const { return centroid(*this); }
    static Vector2<T> centroid(const Base& ring)
    {
        const size_t n = ring.size();
        if (n == 0)
            return {};
        const T area = getSignedArea(ring);
        if (std::fabs(area) < T(0.001)) {
            double sx = 0, sy = 0;
            for (const Vector2<T>& p : ring) {
                sx += p.x;
                sy += p.y;
            }
            return {T(sx / double(n)), T(sy / double(n))};
        }
        double cx = 0, cy = 0;
        for (size_t i = 0; i < n; ++i) {
            const Vector2<T>& a = ring[i];
            const Vector2<T>& b = ring[(i + 1) % n];
            const double c = double(a.x) * b.y - double(b.x) * a.y;
            cx += (double(a.x) + b.x) * c;
            cy += (double(a.y) + b.y) * c;
        }
        return {T(cx / (6.0 * area)), T(cy / (6.0 * area))};
    }

    // "Polygon[(x,y),...]" with six decimals, "{}" when empty.
    std::string toString() const
    {
        if (this->empty())
            return "{}";
        std::string s = "Polygon[";
        char buf[96];
        for (size_t i = 0; i < this->size(); ++i) {
            std::snprintf(buf, sizeof(buf), i ? ",(%f,%f)" : "(%f,%f)", double((*this)[i].x), double((*this)[i].y));
            s += buf;
        }
        s += "]";
        return s;
    }

    Polygon2 reversed() const { return Polygon2(this->rbegin(), this->rend()); }
};

// Of a run of equal points the last stays; a closing repeat of the first point goes.
// Rings of fewer than 3 points are left as they are.
template <typename T>
inline void removeConsecutiveDuplicates(Polygon2<T>& ring)
{
    const size_t n = ring.size();
    if (n < 3)
        return;
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!(ring[i] == ring[(i + 1) % n]))
            ring[kept++] = ring[i];
    }
    ring.resize(kept);
}

using Polygon2f = Polygon2<float>;

// Reads "Polygon[(x,y),...]"; stops at the first malformed point (ok false) and keeps what it read.
Polygon2f parsePolygon(std::string text, bool* ok = nullptr);

} // namespace math
