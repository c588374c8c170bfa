#include "Architecture/Wall.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Architecture/ControlPoint.h"
#include "Architecture/Room.h"
#include "Architecture/WallJunction.h"
#include "Math/PlanLines.h"
#include "Math/PolygonPredicates.h"

// How a wall's outline is cut where it meets its neighbours at its control points.

namespace arch {

using math::lineIntersection;

namespace junction {

math::Segment2f ringEdge(const math::Polygon2f& ring, int k)
{
    return {ring[k % 6], ring[(k + 1) % 6]};
}

bool parallel(const math::Vector2f& a, const math::Vector2f& b)
{
    return std::fabs(a.normalizedOrZero().dot(b.normalizedOrZero())) >= 1.0f - kTolerance;
}

bool perpendicular(const math::Vector2f& a, const math::Vector2f& b)
{
    return std::fabs(a.normalizedOrZero().dot(b.normalizedOrZero())) <= kTolerance;
}

} // namespace junction

namespace {

constexpr float kTwoPi = 6.2831855f;

// Which neighbour fits which corner: the end it sits at, whether the sorted walls are scanned
// from the first, the edge of this wall that meets it, the corner it moves and the sign of the
// turn that makes the corner an inner one.
struct JunctionSlot {
    int end;
    bool fromFirst;
    int edge;
    int corner;
    bool innerWhenPositive;
};
constexpr JunctionSlot kJunctionSlots[4] = {
    {0, true, 4, 5, true}, {1, false, 4, 4, false}, {0, false, 1, 1, false}, {1, true, 1, 2, true}};

math::Polygon2f rectangleOf(const math::Polygon2f& outline)
{
    return math::Polygon2f{outline[1], outline[2], outline[4], outline[5], outline[1]};
}

// The face line of an outline farther from `hit`: through point 4 towards point 5, or through
// point 1 towards point 2.
void farFaceLine(const math::Polygon2f& outline, const math::Vector2f& hit, math::Vector2f& origin,
                 math::Vector2f& direction)
{
    const float dA = math::closestPointOnSegment(math::Segment2f(outline[5], outline[4]), hit);
    const float dB = math::closestPointOnSegment(math::Segment2f(outline[1], outline[2]), hit);
    if (dB <= dA) {
        origin = outline[4];
        direction = (outline[5] - outline[4]).normalizedOrZero();
    } else {
        origin = outline[1];
        direction = (outline[2] - outline[1]).normalizedOrZero();
    }
}

} // namespace

float Wall::signedAngleTo(const Wall* other) const
{
    if (!other)
        return 0.0f;
    ControlPoint* shared = nullptr;
    for (int end = 0; end < 2 && !shared; ++end)
        if (other->controlPoint(end) && hasControlPoint(other->controlPoint(end)))
            shared = other->controlPoint(end);
    if (!shared)
        return 0.0f;
    const math::Segment2f mine = segment();
    const math::Segment2f theirs = other->segment();
    const math::Vector2f here = shared->position();
    const math::Vector2f u = (controlPoint(0) == shared ? mine.end - mine.start : mine.start - mine.end).normalizedOrZero();
    const math::Vector2f far = other->controlPoint(0) == shared ? theirs.end : theirs.start;
    return math::Vector2f::signedAngle(u, (far - here).normalizedOrZero());
}

float Wall::angleKey(const Wall* other) const
{
    const float angle = signedAngleTo(other);
    return angle < 0.0f ? angle + kTwoPi : angle;
}

Wall::Ray Wall::junctionBisector(const Wall* other) const
{
    return bisectorAt(sharedControlPoint(other), other);
}

Wall::Ray Wall::bisectorAt(const ControlPoint* point, const Wall* other) const
{
    Ray ray;
    if (!point || !other)
        return ray;
    ray.origin = point->position();
    const ControlPoint* mineFar = otherControlPoint(point);
    const ControlPoint* theirFar = other->otherControlPoint(point);
    const math::Vector2f u = mineFar ? (mineFar->position() - ray.origin).normalizedOrZero() : math::Vector2f();
    const math::Vector2f v = theirFar ? (theirFar->position() - ray.origin).normalizedOrZero() : math::Vector2f();
    ray.direction = (u + v) / 2.0f;
    if (std::fabs(ray.direction.x) <= junction::kTolerance && std::fabs(ray.direction.y) <= junction::kTolerance)
        ray.direction = math::Vector2f(-u.y, u.x);
    return ray;
}

void Wall::sortedWallsAtEnd(int end, std::vector<Wall*>& out) const
{
    out.clear();
    const ControlPoint* point = controlPoint(end);
    if (!point)
        return;
    // One angle per bundle of walls towards one far point: a wall of a stack costs one bundle,
    // not an angle and a sort place per wall of the stack. Equal angles keep the bundles'
    // order, so ties come out the same way every time.
    struct Keyed {
        float key;
        const ControlPoint::WallBundle* bundle;
    };
    std::vector<Keyed> keyed;
    for (const ControlPoint::WallBundle& bundle : point->wallBundles()) {
        const auto other = std::find_if(bundle.walls.begin(), bundle.walls.end(), [this](const Wall* w) { return w != this; });
        if (other != bundle.walls.end())
            keyed.push_back(Keyed{angleKey(*other), &bundle});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    for (const Keyed& entry : keyed)
        for (Wall* wall : entry.bundle->walls)
            if (wall != this)
                out.push_back(wall);
}

Wall* Wall::neighbourWall(int end, int code) const
{
    std::vector<Wall*> walls;
    sortedWallsAtEnd(end, walls);
    if ((end == 0) != (code == LeftSide))
        std::reverse(walls.begin(), walls.end());
    for (Wall* wall : walls)
        if (wall->isVisible())
            return wall;
    return nullptr;
}

void Wall::computeJunctionFootprint(math::Polygon2f& out) const
{
    const math::Polygon2f& base = virtualGeometry();
    out = base;
    std::vector<Wall*> atEnd[2];
    sortedWallsAtEnd(0, atEnd[0]);
    sortedWallsAtEnd(1, atEnd[1]);
    const float ownHeight = isVisible() ? getHeight() : 0.0f;

    for (const JunctionSlot& slot : kJunctionSlots) {
        const std::vector<Wall*>& walls = atEnd[slot.end];
        // A lower wall shapes the corner only when nothing at least as high stands on that
        // side, and never when it lies between two rooms.
        Wall* neighbour = nullptr;
        Wall* lower = nullptr;
        for (std::size_t i = 0; i < walls.size() && !neighbour; ++i) {
            Wall* wall = walls[slot.fromFirst ? i : walls.size() - 1 - i];
            if (!wall->isVisible())
                continue;
            if (wall->getHeight() >= ownHeight)
                neighbour = wall;
            else if (!lower && wall->rooms().size() != 2)
                lower = wall;
        }
        if (!neighbour)
            neighbour = lower;
        if (!neighbour)
            continue;

        ControlPoint* point = controlPoint(slot.end);
        const math::Vector2f junction = point ? point->position() : base[slot.end == 0 ? 0 : 3];
        const math::Vector2f ray = bisectorAt(point, neighbour).direction;
        const math::Polygon2f& other = neighbour->virtualGeometry();
        const bool bothSameEnd = (slot.end == 0) == (neighbour->controlPoint(0) == point);
        const int otherEdge = bothSameEnd ? (slot.edge + 3) % 6 : slot.edge;

        std::vector<math::Vector2f> hits;
        math::Vector2f hit;
        const math::Segment2f ownFace = junction::ringEdge(base, slot.edge);
        const math::Segment2f theirFace = junction::ringEdge(other, otherEdge);
        if (math::segmentIntersection(ownFace, theirFace, &hit, junction::kTolerance)) {
            hits.push_back(hit);
        } else if (walls.size() == 1) {
            // Two walls alone at a point meet where their face lines do, also when one is
            // shorter than the other is thick and the faces themselves never cross: so the
            // footprints of a chain tile. Faces in one line leave the corner.
            math::Vector2f mitre;
            if (lineIntersection(ownFace.start, (ownFace.end - ownFace.start).normalizedOrZero(), theirFace.start,
                                 (theirFace.end - theirFace.start).normalizedOrZero(), mitre, junction::kTolerance))
                out[slot.corner] = mitre;
            continue;
        } else {
            math::polygonsIntersect(rectangleOf(base), rectangleOf(other), &hits, junction::kTolerance);
        }

        const float s = signedAngleTo(neighbour);
        const bool inner = slot.innerWhenPositive ? s > 0.0f : s < 0.0f;

        bool chosen = false;
        float best = 0.0f;
        for (const math::Vector2f& candidate : hits) {
            if (std::fabs(candidate.x - junction.x) <= junction::kTolerance &&
                std::fabs(candidate.y - junction.y) <= junction::kTolerance)
                continue;
            const float angle = std::fabs(math::Vector2f::signedAngle(ray, candidate - junction));
            if (!chosen || angle < best) {
                hit = candidate;
                best = angle;
                chosen = true;
            }
        }
        if (!chosen)
            continue;
        if (inner) {
            out[slot.corner] = hit;
            continue;
        }
        math::Vector2f theirOrigin, theirDirection, ownOrigin, ownDirection, mitre;
        farFaceLine(other, hit, theirOrigin, theirDirection);
        farFaceLine(base, hit, ownOrigin, ownDirection);
        if (lineIntersection(ownOrigin, ownDirection, theirOrigin, theirDirection, mitre, junction::kTolerance))
            out[slot.corner] = mitre;
    }
}

} // namespace arch
