/*
 * Works out the flat surfaces of a room and where its lamps hang, all in plan coordinates until
 * toMeshes lifts the triangles to a height. Floor and ceiling take the same path: the footprints
 * are cut from the outline, the remaining polygons are triangulated, and the triangles are
 * appended to the caller's list. The lamp side starts from the free floor, measures signed
 * clearance from its edges, and searches for the roomiest point, once for the whole room and again
 * before each wall face still unlit. No state is kept between calls; the results depend on the
 * arguments alone.
 */
#include "Core/Entities/RoomGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

#include "Math/Segment2.h"

namespace core {

namespace {

bool onSegment(const math::Vector2f& p, const math::Vector2f& a, const math::Vector2f& b)
{
    return math::isPointOnSegment(math::Segment2f(a, b), p, RoomGeometry::kTolerance);
}

// The on-segment test measures an angle: across a long room it would take real slivers, whose
// loss leaves gaps in the floor. A triangle goes only when its height is below a length.
bool isDegenerate(const math::Vector2f& a, const math::Vector2f& b, const math::Vector2f& c)
{
    // The cross product is twice the area, so dividing it by the longest side gives the height
    // over that side: a sliver 10 long with a cross of 0.1 is 0.01 high.
    const math::Vector2f ab = b - a;
    const math::Vector2f ac = c - a;
    const math::Vector2f bc = c - b;
    const double cross = std::fabs(double(ab.x) * ac.y - double(ab.y) * ac.x);
    const double longest = std::max({double(ab.length()), double(ac.length()), double(bc.length())});
    // Written as a negated comparison so that a NaN length counts as degenerate too.
    if (!(longest > RoomGeometry::kTolerance) || !std::isfinite(cross))
        return true;
    return cross / longest <= RoomGeometry::kDegenerateHeight;
}

// An empty outline leaves the result list untouched. With no footprints the outline passes through
// uncut.
void subtract(const RoomGeometry::MultiPolygon& outline, const RoomGeometry::MultiPolygonList& footprints,
              RoomGeometry::MultiPolygonList& out)
{
    if (outline.contours.empty())
        return;
    if (footprints.empty() || !GeometryAlgo::differencePolygons(outline, footprints, out)) {
        // A footprint the library refuses cuts nothing: the room keeps its whole surface.
        out.clear();
        out.push_back(outline);
    }
}

} // namespace

// Removes points that add no shape: one lying between its neighbours, or the tip of a spike folded
// back on itself. Each step looks at three consecutive points, wrapping round the end, and drops
// the one lying on the segment between the other two.
void RoomGeometry::cleanRing(math::Polygon2f& ring)
{
    std::size_t i = 0;
    while (ring.size() >= 3 && i < ring.size()) {
        const std::size_t n = ring.size();
        const std::size_t i0 = i % n;
        const std::size_t i1 = (i + 1) % n;
        const std::size_t i2 = (i + 2) % n;
        std::size_t removed = n;
        if (onSegment(ring[i1], ring[i2], ring[i0]))
            removed = i1;
        else if (onSegment(ring[i2], ring[i0], ring[i1]))
            removed = i2;
        else if (onSegment(ring[i0], ring[i1], ring[i2]))
            removed = i0;
        // The index moves on only when nothing was removed; after a removal the same position is
        // tried again, as its neighbours have changed. Each turn either advances or shortens the
        // ring, so the loop ends.
        if (removed == n) {
            ++i;
            continue;
        }
        ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(removed));
    }
}

void RoomGeometry::cleanRings(MultiPolygonList& polygons)
{
    if (polygons.empty())
        return;
    MultiPolygon& first = polygons.front();
    if (!first.contours.empty())
        cleanRing(first.contours.front());
    for (math::Polygon2f& hole : first.holes)
        cleanRing(hole);
}

void RoomGeometry::removeDegenerateTriangles(Triangles& triangles)
{
    Triangles kept;
    kept.reserve(triangles.size());
    // Points left over after the last whole triple are dropped as well.
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const math::Vector2f& a = triangles[i];
        const math::Vector2f& b = triangles[i + 1];
        const math::Vector2f& c = triangles[i + 2];
        if (isDegenerate(a, b, c))
            continue;
        kept.push_back(a);
        kept.push_back(b);
        kept.push_back(c);
    }
    triangles.swap(kept);
}

// Appends to the result, and adds nothing when triangulation fails. Slivers go before the split at
// outline points, so the split works only on triangles that stay.
void RoomGeometry::buildFloor(const MultiPolygon& outline, const MultiPolygonList& footprints, bool watertight,
                              Triangles& out)
{
    MultiPolygonList surface;
    subtract(outline, footprints, surface);
    cleanRings(surface);
    Triangles triangles;
    if (!GeometryAlgo::triangulateAll(surface, triangles))
        return;
    removeDegenerateTriangles(triangles);
    if (watertight) {
        // The points come from the rings already cleaned, gathered from all the pieces, so the
        // split does not bring back points the cleaning took out.
        MultiPolygon points;
        for (const MultiPolygon& polygon : surface) {
            points.contours.insert(points.contours.end(), polygon.contours.begin(), polygon.contours.end());
            points.holes.insert(points.holes.end(), polygon.holes.begin(), polygon.holes.end());
        }
        GeometryAlgo::splitTrianglesAtOutlinePoints(triangles, points);
    }
    out.insert(out.end(), triangles.begin(), triangles.end());
}

void RoomGeometry::buildCeiling(const MultiPolygon& outline, const MultiPolygonList& footprints, Triangles& out)
{
    MultiPolygonList surface;
    subtract(outline, footprints, surface);
    Triangles triangles;
    if (!GeometryAlgo::triangulateAll(surface, triangles))
        return;
    // Reversing the whole list turns each triangle over: a b c d e f becomes f e d, c b a. The
    // ceiling thus winds opposite to the floor. This relies on the list holding whole triples.
    std::reverse(triangles.begin(), triangles.end());
    out.insert(out.end(), triangles.begin(), triangles.end());
}

void RoomGeometry::buildCeilingTop(const math::Polygon2f& contour, Triangles& out)
{
    MultiPolygon polygon;
    // The contour is handed on with positive signed area, whichever way the caller wound it. No
    // footprints are cut here.
    polygon.addContour(contour.getSignedArea() > 1e-6f ? contour : contour.reversed());
    GeometryAlgo::triangulate(polygon, out);
}

// The sum is signed by winding: (0,0), (2,0), (0,2) gives 2, and the same corners in reverse give
// -2. Triangles of opposite winding cancel out in one list.
float RoomGeometry::area(const Triangles& t)
{
    double sum = 0.0;
    for (std::size_t i = 0; i + 2 < t.size(); i += 3)
        sum += 0.5 * ((double(t[i + 1].x) - t[i].x) * (double(t[i + 2].y) - t[i].y) -
                      (double(t[i + 2].x) - t[i].x) * (double(t[i + 1].y) - t[i].y));
    return static_cast<float>(sum);
}

void RoomGeometry::toMeshes(const Triangles& triangles, float height, const math::Vector3<float>& normal,
                            std::vector<engine3D::MeshData>& out)
{
    const std::size_t count = triangles.size() - triangles.size() % 3;
    // Splits the list into meshes of limited size. The step must be a multiple of three, or a
    // triangle would be torn across two meshes.
    for (std::size_t start = 0; start < count; start += kVerticesPerMesh) {
        const std::size_t end = std::min(count, start + kVerticesPerMesh);
        std::vector<math::Vector3<float>> corners;
        corners.reserve(end - start);
        for (std::size_t i = start; i < end; ++i)
            corners.push_back(toWorld(triangles[i], height));
        engine3D::MeshData mesh;
        mesh.appendTriangles(corners);
        mesh.setAllNormals(normal);
        mesh.computePlanarUVs({1.0f, 1.0f}, 0.0f);
        out.push_back(std::move(mesh));
    }
}

void RoomGeometry::freeFloor(const MultiPolygon& outline, const MultiPolygonList& walls, MultiPolygonList& out)
{
    subtract(outline, walls, out);
}

float RoomGeometry::distanceToSegment(const math::Vector2f& p, const math::Vector2f& a, const math::Vector2f& b)
{
    const math::Vector2f ab = b - a;
    const float length2 = ab.x * ab.x + ab.y * ab.y;
    // The projection is clamped to the ends, and a segment of no length counts as its first point.
    // For p (5,4) and the segment (0,0) to (2,0), 10 / 4 clamps to 1, the nearest point is (2,0)
    // and the distance is 5.
    const float t = length2 > 0.0f ? std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / length2, 0.0f, 1.0f) : 0.0f;
    return (p - (a + ab * t)).length();
}

namespace {

float distanceToRings(const std::vector<math::Polygon2f>& rings, const math::Vector2f& p)
{
    float best = std::numeric_limits<float>::max();
    for (const math::Polygon2f& ring : rings)
        for (std::size_t i = 0; i < ring.size(); ++i)
            best = std::min(best, RoomGeometry::distanceToSegment(p, ring[i], ring[(i + 1) % ring.size()]));
    return best;
}

} // namespace

// Positive inside the area, negative outside: the middle of a 4 by 3 rectangle gives 1.5. Edges of
// holes count like outer ones, so a point within a hole comes out negative. An area without edges
// gives -1.
float RoomGeometry::clearanceAt(const MultiPolygonList& area, const math::Vector2f& p)
{
    float edge = std::numeric_limits<float>::max();
    bool inside = false;
    for (const MultiPolygon& piece : area) {
        edge = std::min({edge, distanceToRings(piece.contours, p), distanceToRings(piece.holes, p)});
        inside = inside || piece.contains(p);
    }
    if (edge == std::numeric_limits<float>::max())
        return -1.0f;
    return inside ? edge : -edge;
}

RoomGeometry::Clearance RoomGeometry::farthestFromEdges(const MultiPolygonList& area, float precision,
                                                         const math::Vector2f& towards)
{
    // Square cells searched best bound first on a score, the distance from the edges less a
    // twentieth of the distance to `towards`: a cell holds no point scoring more than its
    // centre's score plus its half diagonal (and a twentieth of it).
    constexpr float kPull = 0.05f;
    struct Cell {
        math::Vector2f centre;
        float half = 0.0f;
        float distance = 0.0f;
        float score = 0.0f;
        float bound() const { return score + half * 1.4142135f * (1.0f + kPull); }
        // The priority queue pops its largest element, so ordering by bound brings up the most
        // promising cell first.
        bool operator<(const Cell& o) const { return bound() < o.bound(); }
    };
    constexpr int kMaxCells = 20000;
    Clearance best;
    float minX = std::numeric_limits<float>::max(), minY = minX, maxX = -minX, maxY = -minX;
    for (const MultiPolygon& piece : area)
        for (const math::Polygon2f& ring : piece.contours)
            for (const math::Vector2f& p : ring) {
                if (!std::isfinite(p.x) || !std::isfinite(p.y))
                    return best;
                minX = std::min(minX, p.x);
                maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y);
                maxY = std::max(maxY, p.y);
            }
    const float side = std::min(maxX - minX, maxY - minY);
    // Also catches an area without points, whose box is still inside out.
    if (!(side > 0.0f))
        return best;
    const auto cell = [&](const math::Vector2f& centre, float half) {
        const float distance = clearanceAt(area, centre);
        return Cell{centre, half, distance, distance - kPull * (centre - towards).length()};
    };
    std::priority_queue<Cell> queue;
    // The squares are as wide as the shorter side of the box and may overhang the longer one: a 6
    // by 4 box starts with two cells of half size 2.
    const float half = side / 2;
    for (float x = minX; x < maxX; x += side)
        for (float y = minY; y < maxY; y += side)
            queue.push(cell({x + half, y + half}, half));
    int cells = static_cast<int>(queue.size());
    float bestScore = -std::numeric_limits<float>::max();
    while (!queue.empty()) {
        const Cell top = queue.top();
        queue.pop();
        // Only a centre inside the area can be the answer. The score decides, so a point 2 farther
        // from the target must have over 0.1 more clearance to win.
        if (top.distance > 0.0f && top.score > bestScore) {
            best.point = top.centre;
            best.distance = top.distance;
            bestScore = top.score;
        }
        // A cell that cannot beat the best by more than the precision is not split. Past the cell
        // limit nothing more is pushed, so the queue drains, yet the centres still waiting are
        // compared.
        if (top.bound() - bestScore <= precision || cells > kMaxCells)
            continue;
        const float h = top.half / 2;
        for (const math::Vector2f offset : {math::Vector2f(-h, -h), math::Vector2f(h, -h), math::Vector2f(-h, h),
                                            math::Vector2f(h, h)})
            queue.push(cell(top.centre + offset, h));
        cells += 4;
    }
    return best;
}

namespace {

math::Polygon2f rectangle(const math::Vector2f& low, const math::Vector2f& high)
{
    return math::Polygon2f({low, {high.x, low.y}, high, {low.x, high.y}});
}

} // namespace

// Measures along the outward direction, which has to be of unit length for the margin to be a
// distance. Only the face's line matters, not its ends: a point far off to the side still counts
// as before it.
bool RoomGeometry::isBefore(const WallFace& face, const math::Vector2f& p)
{
    constexpr float kBefore = 0.05f;
    return (p - face.a).dot(face.outward) > kBefore;
}

std::vector<math::Vector2f> RoomGeometry::lampPoints(const MultiPolygonList& free, const std::vector<WallFace>& walls,
                                                     const math::Vector2f& centroid)
{
    constexpr float kPrecision = 0.02f;
    const Clearance widest = farthestFromEdges(free, kPrecision, centroid);
    // With no room inside the free floor, the centroid is the only lamp point, so the result is
    // never empty.
    if (widest.distance <= 0.0f)
        return {centroid};
    std::vector<math::Vector2f> lamps;
    // The centroid is preferred when it has enough clearance. In a narrow room half the widest
    // clearance is enough, so the lamp does not leave the middle for a small gain.
    const bool centred = clearanceAt(free, centroid) >= std::min(kLampClearance, widest.distance / 2);
    lamps.push_back(centred ? centroid : widest.point);
    // What lies before a face: the free floor within a band out from it, as long as the face
    // and half as long again each way (so that the lamp stands by the face it lights). Cut
    // as the floor less a square far larger than it with the band for a hole.
    float reach = 1.0f;
    for (const MultiPolygon& piece : free)
        for (const math::Polygon2f& ring : piece.contours)
            for (const math::Vector2f& p : ring)
                reach = std::max({reach, std::fabs(p.x - centroid.x), std::fabs(p.y - centroid.y)});
    reach *= 4.0f;
    for (const WallFace& face : walls) {
        if (lamps.size() >= kMaxLamps)
            break;
        // A face that some lamp already stands before needs no other. Lamps added for earlier
        // faces count, so the order of the walls affects the result.
        if (std::any_of(lamps.begin(), lamps.end(), [&](const math::Vector2f& p) { return isBefore(face, p); }))
            continue;
        const math::Vector2f along = (face.b - face.a).normalizedOrZero();
        if (along == math::Vector2f() || face.outward == math::Vector2f())
            continue;
        // At least 1 each way, so a short face still gets a usable band: a face 1 long gets a band
        // 3 long, a face 4 long one of 8.
        const math::Vector2f margin = along * std::max(1.0f, (face.b - face.a).length() / 2);
        math::Polygon2f band = {face.a - margin, face.b + margin, face.b + margin + face.outward * reach,
                                face.a - margin + face.outward * reach};
        // The hole is wound opposite to the rectangle around it, whose corners run with positive
        // signed area.
        if (band.getSignedArea() > 0.0f)
            band = band.reversed();
        const math::Vector2f far(reach * 2, reach * 2);
        MultiPolygon cut;
        cut.addContour(rectangle(centroid - far, centroid + far));
        cut.addHole(band);
        MultiPolygonList before;
        for (const MultiPolygon& piece : free)
            GeometryAlgo::differencePolygons(piece, cut, before);
        const Clearance place = farthestFromEdges(before, kPrecision, (face.a + face.b) * 0.5f);
        // A face with too little free floor before it gets no lamp of its own.
        if (place.distance >= kLampClearance / 2)
            lamps.push_back(place.point);
    }
    return lamps;
}

} // namespace core
