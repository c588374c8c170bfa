#include "Math/BoostGeometryModel.h"

#include <algorithm>
#include <cmath>

#include "Math/GeometryAlgo.h"
#include "Platform/Logger.h"

namespace boost {

void assertion_failed(char const* expr, char const* function, char const* file, long line)
{
    throw ::math::bgmodel::AssertionFailure(std::string(expr) + " (" + function + ", " + file + ":"
                                          + std::to_string(line) + ")");
}

void assertion_failed_msg(char const* expr, char const* msg, char const* function, char const* file, long line)
{
    throw ::math::bgmodel::AssertionFailure(std::string(msg) + ": " + expr + " (" + function + ", " + file + ":"
                                          + std::to_string(line) + ")");
}

} // namespace boost

namespace math {
namespace bgmodel {

bool isUsableRing(const Polygon2f& ring)
{
    for (const Vector2f& p : ring)
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return false;
    int distinct = 0;
    const size_t n = ring.size();
    for (size_t i = 0; i < n && distinct < 3; ++i)
        if (!(ring[i] == ring[(i + 1) % n]))
            ++distinct;
    return distinct >= 3;
}

} // namespace bgmodel
} // namespace math

namespace {

namespace bg = boost::geometry;
using math::Polygon2f;
using math::bgmodel::Multi;
using math::bgmodel::Polygon;
using math::bgmodel::Ring;
using List = GeometryAlgo::MultiPolygonList;

Ring toRing(const Polygon2f& ring)
{
    return Ring(ring.begin(), ring.end());
}

struct Envelope {
    float minX = math::kFloatMax, minY = math::kFloatMax, maxX = -math::kFloatMax, maxY = -math::kFloatMax;

    template <typename Range>
    explicit Envelope(const Range& points)
    {
        for (const math::Vector2f& p : points) {
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
    }
    bool contains(const Envelope& o) const
    {
        return minX <= o.minX && minY <= o.minY && o.maxX <= maxX && o.maxY <= maxY;
    }
    bool meets(const Envelope& o) const
    {
        return minX <= o.maxX && o.minX <= maxX && minY <= o.maxY && o.minY <= maxY;
    }
};

// What the overlay cannot take: non-finite coordinates, fewer than three distinct points,
// crossing edges. Whole-polygon validation would triple the cost of adding one piece to a
// large footprint, so only rings are checked.
bool isOverlayRing(const Polygon2f& ring)
{
    return math::bgmodel::isUsableRing(ring) && !bg::intersects(ring);
}

// One list element as one library polygon: the first contour and every hole, oriented the
// library's way. False when the element cannot take part; holes it cannot take are dropped.
bool toPolygon(const math::MultiPolygonf& mp, Polygon& out, bool& dropped)
{
    out.clear();
    if (mp.contours.empty())
        return false;
    const Polygon2f& contour = mp.contours.front();
    if (!isOverlayRing(contour)) {
        LOG_WARNING("Polygon left out of a boolean operation: its contour crosses itself, has fewer than 3 "
                    "distinct points or a non-finite coordinate");
        dropped = true;
        return false;
    }
    out.outer() = toRing(contour);
    if (contour.getSignedArea() < 0)
        std::reverse(out.outer().begin(), out.outer().end());
    const Envelope outer(contour);
    for (const Polygon2f& hole : mp.holes) {
        if (!isOverlayRing(hole)) {
            LOG_WARNING("Hole left out of a boolean operation: it crosses itself, has fewer than 3 distinct "
                        "points or a non-finite coordinate");
            dropped = true;
            continue;
        }
        // A hole of the element's other contours cannot cut this one.
        if (!outer.contains(Envelope(hole)))
            continue;
        out.inners().push_back(toRing(hole));
        if (hole.getSignedArea() > 0)
            std::reverse(out.inners().back().begin(), out.inners().back().end());
    }
    return true;
}

bool toMulti(const List& list, Multi& out, bool& dropped)
{
    out.clear();
    out.reserve(list.size());
    Polygon p;
    for (const math::MultiPolygonf& mp : list)
        if (toPolygon(mp, p, dropped))
            out.push_back(std::move(p));
    return !out.empty();
}

void appendResult(const Multi& result, List& out)
{
    out.reserve(out.size() + result.size());
    for (const Polygon& p : result) {
        math::MultiPolygonf mp;
        mp.contours.emplace_back(p.outer().begin(), p.outer().end());
        mp.holes.reserve(p.inners().size());
        for (const Ring& h : p.inners())
            mp.holes.emplace_back(h.begin(), h.end());
        out.push_back(std::move(mp));
    }
}

template <typename F>
bool guarded(const char* what, F&& f)
{
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        LOG_WARNING("Geometry operation %s failed: %s", what, e.what());
    }
    return false;
}

// Members of one list may overlap, which the library's overlay does not expect of a
// multi-polygon: merge them first, pairwise so that each step stays small.
void mergeMembers(Multi& m)
{
    if (m.size() < 2)
        return;
    std::vector<Envelope> boxes;
    boxes.reserve(m.size());
    for (const Polygon& p : m)
        boxes.emplace_back(p.outer());
    bool meet = false;
    for (size_t i = 0; i < boxes.size() && !meet; ++i)
        for (size_t j = i + 1; j < boxes.size() && !meet; ++j)
            meet = boxes[i].meets(boxes[j]);
    if (!meet)
        return;
    std::vector<Multi> level;
    level.reserve(m.size());
    for (Polygon& p : m)
        level.push_back(Multi{std::move(p)});
    while (level.size() > 1) {
        std::vector<Multi> next;
        next.reserve(level.size() / 2 + 1);
        for (size_t i = 0; i + 1 < level.size(); i += 2) {
            Multi merged;
            bg::union_(level[i], level[i + 1], merged);
            next.push_back(std::move(merged));
        }
        if (level.size() % 2)
            next.push_back(std::move(level.back()));
        level.swap(next);
    }
    m = std::move(level.front());
}

bool unite(Multi& a, Multi& b, List& out)
{
    Multi result;
    const bool ok = guarded("union", [&] {
        mergeMembers(a);
        mergeMembers(b);
        if (a.empty())
            result = b;
        else if (b.empty())
            result = a;
        else
            bg::union_(a, b, result);
    });
    if (ok)
        appendResult(result, out);
    return ok;
}

List single(const math::MultiPolygonf& mp)
{
    return List{mp};
}

} // namespace

bool GeometryAlgo::unionPolygons(const MultiPolygonList& a, const MultiPolygonList& b, MultiPolygonList& out)
{
    bool dropped = false;
    Multi ma, mb;
    toMulti(a, ma, dropped);
    toMulti(b, mb, dropped);
    return unite(ma, mb, out) && !dropped;
}

bool GeometryAlgo::unionPolygons(const MultiPolygonList& a, const MultiPolygon& b, MultiPolygonList& out)
{
    return unionPolygons(a, single(b), out);
}

bool GeometryAlgo::unionPolygons(const MultiPolygon& a, const MultiPolygonList& b, MultiPolygonList& out)
{
    return unionPolygons(single(a), b, out);
}

bool GeometryAlgo::unionPolygons(const MultiPolygon& a, const MultiPolygon& b, MultiPolygonList& out)
{
    return unionPolygons(single(a), single(b), out);
}

bool GeometryAlgo::differencePolygons(const MultiPolygon& a, const MultiPolygonList& b, MultiPolygonList& out)
{
    bool dropped = false;
    Polygon pa;
    if (!toPolygon(a, pa, dropped))
        return a.contours.empty();
    Multi mb;
    toMulti(b, mb, dropped);
    Multi result;
    const bool ok = guarded("difference", [&] {
        mergeMembers(mb);
        if (mb.empty())
            result.push_back(pa);
        else
            bg::difference(pa, mb, result);
    });
    if (ok)
        appendResult(result, out);
    return ok && !dropped;
}

bool GeometryAlgo::differencePolygons(const MultiPolygon& a, const MultiPolygon& b, MultiPolygonList& out)
{
    return differencePolygons(a, single(b), out);
}

float GeometryAlgo::polygonArea(const MultiPolygonList& list)
{
    double sum = 0;
    for (const MultiPolygon& mp : list) {
        if (mp.contours.empty())
            continue;
        Polygon p;
        p.outer() = toRing(mp.contours.front());
        for (const Polygon2f& h : mp.holes)
            p.inners().push_back(toRing(h));
        double area = 0;
        if (guarded("area", [&] { area = bg::area(p); }) && std::isfinite(area))
            sum += area;
        else
            LOG_WARNING("Polygon area left out: not a finite number");
    }
    return float(sum);
}

bool GeometryAlgo::normalizeForTriangulation(const MultiPolygon& polygon, MultiPolygonList& out)
{
    // Every contour on its own, overlaps merged; then all holes (turned counter-clockwise) cut at once.
    bool dropped = false;
    auto gather = [&](const std::vector<Polygon2f>& rings, bool reverse, Multi& into) {
        into.reserve(rings.size());
        for (const Polygon2f& ring : rings) {
            math::MultiPolygonf piece;
            piece.contours.push_back(reverse ? ring.reversed() : ring);
            Polygon p;
            if (toPolygon(piece, p, dropped))
                into.push_back(std::move(p));
        }
    };
    Multi contours, holes, result;
    gather(polygon.contours, false, contours);
    if (!contours.empty())
        gather(polygon.holes, true, holes);
    const bool ok = guarded("triangulation outline", [&] {
        mergeMembers(contours);
        mergeMembers(holes);
        if (holes.empty())
            result = std::move(contours);
        else
            bg::difference(contours, holes, result);
    });
    if (!ok)
        return false;
    appendResult(result, out);
    return !dropped;
}
