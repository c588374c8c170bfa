/*
 * Answers set questions about two rings, or a ring and a segment, through Boost.Geometry. Rings
 * are first screened by acceptable, then the library runs inside guarded, so a standard exception
 * from it ends as a logged false instead of reaching the caller. Listing crossings is different:
 * there polygonsIntersect compares the edges itself and skips the screening. Segment tests go
 * through segmentWithinClosedCopy, which works on its own closed copy of the ring.
 */
#include "Math/BoostGeometryModel.h"

#include "Math/PolygonPredicates.h"
#include "Platform/Logger.h"

namespace math {

namespace {

namespace bg = boost::geometry;

// Runs a library predicate; a library failure answers false.
template <typename F>
bool guarded(const char* what, F&& f)
{
    try {
        return f();
    } catch (const std::exception& e) {
        LOG_WARNING("Geometry predicate %s failed: %s", what, e.what());
    }
    return false;
}

// Whether the library can take the ring. A clockwise ring is taken as it is: the segment
// tests hand over reversed rings on purpose. The validity check itself can throw.
bool acceptable(const Polygon2f& ring)
{
    if (!bgmodel::isUsableRing(ring))
        return false;
    bg::validity_failure_type failure = bg::no_failure;
    // guarded also answers false when the check throws, so failure decides what follows: the ring
    // then passes only if the recorded failure is its orientation.
    if (guarded("validity", [&] { return bg::is_valid(ring, failure); }))
        return true;
    if (failure == bg::failure_wrong_orientation)
        return true;
    LOG_DEBUG("Ring rejected by the geometry library (failure %d)", int(failure));
    return false;
}

bool bothAcceptable(const Polygon2f& a, const Polygon2f& b)
{
    return acceptable(a) && acceptable(b);
}

// The library's linear/areal relation misreads open rings (a segment that leaves the ring or
// only touches it counts as within when it runs one way): the test runs on a closed ring type.
using ClosedRing = bg::model::ring<Vector2f, false, true>;

bool within(const bgmodel::Line& line, const ClosedRing& closedRing)
{
    return guarded("within", [&] { return bg::within(line, closedRing); });
}

bool relateWithin(const Polygon2f& a, const Polygon2f& b)
{
    if (!bothAcceptable(a, b))
        return false;
    // The interiors must meet, and neither the interior nor the boundary of a may reach outside b.
    // Shared edges are allowed, so a valid ring lies within itself.
    return guarded("within", [&] { return bg::relate(a, b, bg::de9im::mask("T*F**F***")); });
}

// The ring is taken by value because it may be reversed here; the caller's ring keeps its order.
bool segmentWithinClosedCopy(Polygon2f ring, const Segment2f& segment, bool reversed)
{
    if (reversed)
        std::reverse(ring.begin(), ring.end());
    if (!acceptable(ring))
        return false;
    // The library reads a clockwise ring as its complement.
    if (ring.getSignedArea() < 0)
        std::reverse(ring.begin(), ring.end());
    ClosedRing closed(ring.begin(), ring.end());
    // ClosedRing expects the first point again at the end: (0,0), (1,0), (0,1) is handed over as
    // (0,0), (1,0), (0,1), (0,0).
    closed.push_back(ring.front());
    // acceptable looks at the ring alone, so the segment's coordinates need their own check.
    if (!std::isfinite(segment.start.x) || !std::isfinite(segment.start.y) || !std::isfinite(segment.end.x)
        || !std::isfinite(segment.end.y))
        return false;
    bgmodel::Line line;
    line.push_back(segment.start);
    line.push_back(segment.end);
    return within(line, closed);
}

} // namespace

bool polygonsIntersect(const Polygon2f& a, const Polygon2f& b, std::vector<Vector2f>* crossings, float tolerance)
{
    if (!crossings) {
        if (a.empty() || b.empty() || !bothAcceptable(a, b))
            return false;
        return guarded("disjoint", [&] { return !bg::disjoint(a, b); });
    }
    const size_t na = a.size(), nb = b.size();
    // pi trails i by one and starts at the last point, so the closing edge comes first. For an
    // empty ring na - 1 wraps around, but the loop body never runs.
    for (size_t i = 0, pi = na - 1; i < na; pi = i++) {
        const Segment2f ea(a[pi], a[i]);
        for (size_t j = 0, pj = nb - 1; j < nb; pj = j++) {
            Vector2f p;
            if (segmentIntersection(ea, Segment2f(b[pj], b[j]), &p, tolerance))
                crossings->push_back(p);
        }
    }
    // Entries the caller left in the list count too.
    return !crossings->empty();
}

bool polygonsOverlap(const Polygon2f& a, const Polygon2f& b)
{
    if (a.empty() || b.empty() || !bothAcceptable(a, b))
        return false;
    // Two squares that share just an edge are not disjoint but do touch, so they do not overlap.
    return guarded("overlap", [&] { return !bg::disjoint(a, b) && !bg::touches(a, b); });
}

bool isWithin(const Polygon2f& a, const Polygon2f& b)
{
    return relateWithin(a, b);
}

bool containsPolygon(const Polygon2f& a, const Polygon2f& b)
{
    return relateWithin(b, a);
}

bool isSegmentWithin(const Polygon2f& ring, const Segment2f& segment)
{
    if (ring.empty())
        return false;
    return segmentWithinClosedCopy(ring, segment, false);
}

bool isSegmentWithinReversed(const Polygon2f& ring, const Segment2f& segment)
{
    if (ring.size() < 3)
        return false;
    return segmentWithinClosedCopy(ring, segment, true);
}

bool isSegmentInside(const Polygon2f& ring, const Segment2f& segment)
{
    if (ring.size() < 2)
        return false;
    return isSegmentWithinReversed(ring, segment) || isSegmentWithin(ring, segment);
}

bool polygonsEqual(const Polygon2f& a, const Polygon2f& b)
{
    if (a.empty() || b.empty() || !bothAcceptable(a, b))
        return false;
    return guarded("equals", [&] { return bg::equals(a, b); });
}

bool polygonsDisjoint(const Polygon2f& a, const Polygon2f& b)
{
    // An empty or rejected ring gives false here and also in polygonsIntersect without a list, so
    // neither is the plain negation of the other.
    if (a.empty() || b.empty() || !bothAcceptable(a, b))
        return false;
    return guarded("disjoint", [&] { return bg::disjoint(a, b); });
}

bool polygonsTouch(const Polygon2f& a, const Polygon2f& b)
{
    if (a.empty() || b.empty() || !bothAcceptable(a, b))
        return false;
    // True when the boundaries meet but the interiors do not.
    return guarded("touches", [&] { return bg::touches(a, b); });
}

} // namespace math
