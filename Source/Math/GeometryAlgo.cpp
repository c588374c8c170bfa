/*
 * Runs union, difference, area and outline clean-up of plan polygons on Boost.Geometry. The
 * overlays copy their input into library polygons through appendPolygon, which refuses unusable
 * rings and turns the others to the orientation the library needs. mergeMembers then removes
 * overlaps within one operand, the overlay runs inside guarded, and appendResult copies the
 * outcome to the caller's list. A refused ring only sets the dropped flag, so an operation can
 * append a result for the remaining polygons and still answer false.
 */
#include "Math/BoostGeometryModel.h"

#include <algorithm>
#include <cmath>

#include "Math/GeometryAlgo.h"
#include "Math/MathConstants.h"
#include "Platform/Logger.h"

namespace boost {

// Boost calls this in place of its own assert when BOOST_ENABLE_ASSERT_HANDLER is defined, and
// leaves the definition to the program. It must not return normally, since the code after a failed
// assertion relies on the condition.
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
    // The comparisons are negated so that NaN, which fails every ordered comparison, is refused as
    // well as infinity.
    for (const Vector2f& p : ring)
        if (!(std::fabs(p.x) <= kMaxCoordinate) || !(std::fabs(p.y) <= kMaxCoordinate))
            return false;
    int distinct = 0;
    const size_t n = ring.size();
    // Counts neighbours that differ, with the last point compared to the first, so repeated points
    // add nothing: A, A, B, C gives 3 and A, A, B gives 2. An empty ring skips the loop and with
    // it the modulo by zero.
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
using math::bgmodel::guarded;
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
    // Boxes that merely touch count as meeting, so neighbours sharing an edge are still merged.
    bool meets(const Envelope& o) const
    {
        return minX <= o.maxX && o.minX <= maxX && minY <= o.maxY && o.minY <= maxY;
    }
};

// What the overlay cannot take: non-finite or out-of-range coordinates, fewer than three
// distinct points, crossing edges. Whole-polygon validation would triple the cost of adding one
// piece to a large footprint, so only rings are checked.
bool isOverlayRing(const Polygon2f& ring)
{
    if (!math::bgmodel::isUsableRing(ring))
        return false;
    bool crosses = true;
    return guarded("self-intersection", [&] { crosses = bg::intersects(ring); }) && !crosses;
}

void mergeMembers(Multi& m);

Ring orientedRing(const Polygon2f& ring, bool counterClockwise)
{
    Ring out = toRing(ring);
    // A ring of signed area -4 is reversed when counter-clockwise is wanted, one of +4 when
    // clockwise is.
    if ((ring.getSignedArea() < 0) == counterClockwise)
        std::reverse(out.begin(), out.end());
    return out;
}

// One list element as library polygons, appended: the first contour cut by every hole, oriented
// the library's way. A hole whose box lies in the contour's box goes in as an inner ring; one
// that straddles the box is cut out by a difference (it may split the contour); one wholly
// outside cuts nothing. False when the element cannot take part; holes it cannot take are dropped.
bool appendPolygon(const math::MultiPolygonf& mp, Multi& out, bool& dropped)
{
    // An element without a contour is no error: dropped stays as it was.
    if (mp.contours.empty())
        return false;
    const Polygon2f& contour = mp.contours.front();
    if (!isOverlayRing(contour)) {
        LOG_WARNING("Polygon left out of a boolean operation: its contour crosses itself, has fewer than 3 "
                    "distinct points or a coordinate out of range");
        dropped = true;
        return false;
    }
    Polygon polygon;
    polygon.outer() = orientedRing(contour, true);
    const Envelope outer(contour);
    Multi straddling;
    for (const Polygon2f& hole : mp.holes) {
        if (!isOverlayRing(hole)) {
            LOG_WARNING("Hole left out of a boolean operation: it crosses itself, has fewer than 3 distinct "
                        "points or a coordinate out of range");
            dropped = true;
            continue;
        }
        const Envelope box(hole);
        if (outer.contains(box)) {
            // Inner rings run clockwise, against the outer ring, as the Polygon type expects.
            polygon.inners().push_back(orientedRing(hole, false));
        } else if (outer.meets(box)) {
            // Here the hole is an outline of its own to be subtracted, so it runs
            // counter-clockwise. For a contour box from 0 to 10 in x and y, a hole from 8 to 12 in
            // x and 2 to 4 in y ends up here.
            straddling.emplace_back();
            straddling.back().outer() = orientedRing(hole, true);
        }
    }
    if (straddling.empty()) {
        out.push_back(std::move(polygon));
        return true;
    }
    Multi cut;
    if (!guarded("hole cut", [&] {
            // Straddling holes may overlap one another, so they are merged before they serve as
            // one operand.
            mergeMembers(straddling);
            bg::difference(polygon, straddling, cut);
        })) {
        dropped = true;
        return false;
    }
    for (Polygon& piece : cut)
        out.push_back(std::move(piece));
    return true;
}

bool toMulti(const List& list, Multi& out, bool& dropped)
{
    out.clear();
    out.reserve(list.size());
    for (const math::MultiPolygonf& mp : list)
        appendPolygon(mp, out, dropped);
    return !out.empty();
}

void appendResult(const Multi& result, List& out)
{
    out.reserve(out.size() + result.size());
    for (const Polygon& p : result) {
        math::MultiPolygonf mp;
        // Orientation and the open form are kept from the library's rings: counter-clockwise
        // outside, clockwise holes, which the tessellator's winding rule builds on.
        mp.contours.emplace_back(p.outer().begin(), p.outer().end());
        mp.holes.reserve(p.inners().size());
        for (const Ring& h : p.inners())
            mp.holes.emplace_back(h.begin(), h.end());
        out.push_back(std::move(mp));
    }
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
    // The box test is cheap beside an overlay and lets members that are apart stay as they are.
    // One meeting pair is enough to send all of them through the merge.
    bool meet = false;
    for (size_t i = 0; i < boxes.size() && !meet; ++i)
        for (size_t j = i + 1; j < boxes.size() && !meet; ++j)
            meet = boxes[i].meets(boxes[j]);
    if (!meet)
        return;
    std::vector<Multi> level;
    level.reserve(m.size());
    // The polygons are moved out of m, so after a throwing union m no longer holds its members;
    // callers give up the operation then.
    for (Polygon& p : m)
        level.push_back(Multi{std::move(p)});
    while (level.size() > 1) {
        std::vector<Multi> next;
        next.reserve(level.size() / 2 + 1);
        // Neighbours are joined pairwise and an odd last one is carried over: 5 members become 3,
        // then 2, then 1.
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
    // Both inputs are copied before anything is appended, so out may be the same list as a or b;
    // it then keeps its old elements beside the result.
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
    Multi pa;
    // An a without contours leaves nothing to cut and counts as success with no output; an a that
    // was refused answers false.
    if (!appendPolygon(a, pa, dropped))
        return a.contours.empty();
    Multi mb;
    toMulti(b, mb, dropped);
    Multi result;
    const bool ok = guarded("difference", [&] {
        mergeMembers(mb);
        if (mb.empty())
            result = pa;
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
        // Holes count as the overlay cuts them: inside the contour's box they subtract, wholly
        // outside it they cut nothing, straddling it they are cut out first.
        const Envelope outer(mp.contours.front());
        bool straddles = false;
        Polygon p;
        p.outer() = toRing(mp.contours.front());
        for (const Polygon2f& h : mp.holes) {
            const Envelope box(h);
            if (outer.contains(box))
                p.inners().push_back(toRing(h));
            else if (outer.meets(box))
                straddles = true;
        }
        double area = 0;
        bool ok = false;
        if (straddles) {
            bool dropped = false;
            Multi cut;
            if (appendPolygon(mp, cut, dropped) && !dropped) {
                // appendPolygon has turned the contour counter-clockwise, so its original sign is
                // put back here to match the other branch, where bg::area is signed by the ring's
                // direction: a clockwise 10 by 10 square counts -100.
                const double sign = mp.contours.front().getSignedArea() < 0 ? -1.0 : 1.0;
                ok = guarded("area", [&] { area = sign * bg::area(cut); });
            }
        } else {
            ok = guarded("area", [&] { area = bg::area(p); });
        }
        if (ok && std::isfinite(area))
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
    // Each ring travels as the contour of a piece without holes, so overlapping or straddling
    // holes are left to one common difference.
    auto gather = [&](const std::vector<Polygon2f>& rings, bool reverse, Multi& into) {
        into.reserve(rings.size());
        for (const Polygon2f& ring : rings) {
            math::MultiPolygonf piece;
            piece.contours.push_back(reverse ? ring.reversed() : ring);
            appendPolygon(piece, into, dropped);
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
    // The remaining rings have been appended even when one was dropped; triangulateWith takes the
    // false answer and discards them.
    return !dropped;
}
