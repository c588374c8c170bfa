/*
 * Removes the projected silhouettes of volumes from a planar face and returns what is left as
 * world-space triangles. The constructor fixes the working frame and decides whether the face is
 * usable and whether it is edge-on. Calls to addObjectVolumes and addVolume then merge silhouettes
 * into m_openings; cut reads them and changes no member, so volumes have to be added before it.
 * Rotated points are (along, depth, height) while the 2D work uses (height, along), so each
 * conversion swaps the axes.
 */
#include "Core/Entities/FaceCutter.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "Core/Entities/ObjectBooleanManager.h"
#include "Math/BoostGeometryModel.h"
#include "Math/GeometryAlgo.h"
#include "Platform/Logger.h"

namespace core {

namespace {

namespace bg = boost::geometry;
using math::Vector2f;
using math::Vector3f;
using Lines = bg::model::multi_linestring<math::bgmodel::Line>;

// Rings with a signed area below this are turned round, and its magnitude doubles as the area an
// opening has to exceed.
constexpr float kNegativeArea = -1.0000001e-6f;
// Openings reach this far below the face so that no strip is left under a door.
constexpr float kBelowFace = 0.002f;
// The edge line runs this far beyond both ends of the along-range, while openings are clamped to
// the range. An opening that touches an end therefore still leaves a stub there, and a single
// remaining piece means that nothing was cut out.
constexpr float kEdgeLineOverhang = 0.001f;
constexpr float kEdgeOnTolerance = 0.00001f;
constexpr float kDegenerateSpread = 0.001f;
constexpr float kFoldedArea = 1e-9f;

bool near(float a, float b, float t) { return std::fabs(a - b) <= t; }

int sign(float value) { return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0); }

math::bgmodel::Polygon toBoost(const math::Polygon2f& ring)
{
    math::bgmodel::Polygon polygon;
    polygon.outer().assign(ring.begin(), ring.end());
    return polygon;
}

// Each element takes part as its first contour with its holes; further contours stand alone.
math::bgmodel::Multi toBoost(const std::vector<math::MultiPolygonf>& list)
{
    math::bgmodel::Multi multi;
    for (const math::MultiPolygonf& mp : list) {
        for (size_t i = 0; i < mp.contours.size(); ++i) {
            multi.push_back(toBoost(mp.contours[i]));
            if (i == 0)
                for (const math::Polygon2f& hole : mp.holes)
                    multi.back().inners().emplace_back(hole.begin(), hole.end());
        }
    }
    return multi;
}

// The library's own checks throw; a failed call gives no pieces.
template <typename F>
bool guarded(const char* what, F&& f)
{
    // Only exceptions derived from std::exception become false. The result may be partly filled by
    // then, so callers skip or reset it.
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        LOG_WARNING("%s failed: %s", what, e.what());
    }
    return false;
}

} // namespace

FaceCutter::FaceCutter(const Vector3f& faceNormal, const std::vector<Vector3f>& facePolygon,
                       const math::AABB2f& bounds)
    : m_facePolygon(facePolygon), m_rotation(math::Quaternionf::fromUpTo(faceNormal)),
      m_inverse(math::Quaternionf::inverse(m_rotation)), m_minAlong(bounds.minimum.y), m_maxAlong(bounds.maximum.y)
{
    // An unusable face leaves m_rotated and m_outline empty, and addVolume and cut then return at
    // once. The size test also guarantees the three points that cutEdgeOn reads for its reference
    // normal.
    m_valid = facePolygon.size() >= 3 && std::isfinite(faceNormal.x) && std::isfinite(faceNormal.y) &&
              std::isfinite(faceNormal.z) && faceNormal.length() > math::kEpsilon &&
              std::all_of(facePolygon.begin(), facePolygon.end(), [](const Vector3f& p) {
                  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
              });
    if (!m_valid) {
        LOG_WARNING("Face of %zu points left uncut: no usable plane", facePolygon.size());
        return;
    }
    m_rotated.reserve(facePolygon.size());
    m_outline.reserve(facePolygon.size());
    for (const Vector3f& p : facePolygon) {
        m_rotated.push_back(math::Quaternionf::rotatePoint(m_rotation, p));
        m_outline.push_back({m_rotated.back().z, m_rotated.back().x});
    }
    // Depth drops out of the 2D work, so the first point's depth stands for the whole face when
    // toWorld lifts points back. An edge-on face spans a range of depths, which is stored
    // separately below.
    if (!m_rotated.empty())
        m_depth0 = m_rotated.front().y;
    m_edgeOn = m_outline.size() >= 2 && isCollinear(m_outline, kEdgeOnTolerance);
    if (m_edgeOn) {
        std::set<float> depths;
        for (const Vector3f& p : m_rotated)
            depths.insert(p.y);
        m_minDepth = *depths.begin();
        m_maxDepth = *depths.rbegin();
        m_edgeLine = {{m_outline[0].x, m_minAlong - kEdgeLineOverhang}, {m_outline[1].x, m_maxAlong + kEdgeLineOverhang}};
    } else if (m_outline.getSignedArea() < kNegativeArea) {
        // The outline is kept with positive area so that openings can be passed as holes by
        // reversing them.
        std::reverse(m_outline.begin(), m_outline.end());
    }
}

void FaceCutter::addObjectVolumes(const std::vector<Boolean3D*>& volumes, const math::Transform3f& transform)
{
    std::set<int> kinds;
    std::vector<Vector3f> placed;
    for (const Boolean3D* volume : volumes) {
        // insert reports false for a kind already seen in this call: with kinds 1, 1 and 2 the
        // second volume is skipped. The null test has to come before the kind is read.
        if (!volume || !kinds.insert(volume->getKind()).second)
            continue;
        placed.clear();
        volume->transformPoints(transform, placed);
        addVolume(placed);
    }
}

void FaceCutter::addVolume(const std::vector<Vector3f>& worldTriangles)
{
    if (!m_valid)
        return;
    std::vector<Vector2f> uv;
    uv.reserve(worldTriangles.size());
    for (const Vector3f& p : worldTriangles) {
        const Vector3f r = math::Quaternionf::rotatePoint(m_rotation, p);
        uv.push_back({r.z, r.x});
    }
    std::vector<math::MultiPolygonf> silhouette;
    mergeTriangles(uv, silhouette);
    if (silhouette.empty()) {
        LOG_INFO("Empty boolean");
        return;
    }
    std::vector<math::MultiPolygonf> rings;
    for (const math::MultiPolygonf& mp : silhouette) {
        if (mp.contours.empty())
            continue;
        // Just the first contour is kept, so a hole in the silhouette becomes part of the opening.
        math::Polygon2f ring = mp.contours.front();
        for (Vector2f& p : ring) {
            // The shift moves the whole ring: heights from 0 to 2.1 become -0.002 to 2.098. The
            // clamp works on the other axis: for an along-range of 0 to 4, a ring from 3.5 to 4.5
            // ends at 4.
            p.x -= kBelowFace;
            p.y = std::min(std::max(p.y, m_minAlong), m_maxAlong);
        }
        // A silhouette wholly past the face's ends collapses under the clamp: it cuts nothing.
        if (std::fabs(ring.getSignedArea()) <= -kNegativeArea)
            continue;
        math::MultiPolygonf adjusted;
        adjusted.addContour(ring);
        rings.push_back(adjusted);
    }
    if (rings.empty())
        return;
    // Edge-on openings are united one by one, so a failed union loses that ring alone. Otherwise
    // the first volume's rings are taken as they are and later ones join in one call, where a
    // failure drops the whole new set.
    if (m_edgeOn) {
        for (const math::MultiPolygonf& ring : rings) {
            std::vector<math::MultiPolygonf> united;
            if (GeometryAlgo::unitePolygons(m_openings, ring, united))
                m_openings.swap(united);
        }
    } else if (m_openings.empty()) {
        m_openings = rings;
    } else {
        std::vector<math::MultiPolygonf> united;
        if (GeometryAlgo::unitePolygons(m_openings, rings, united))
            m_openings.swap(united);
    }
}

Vector3f FaceCutter::toWorld(const Vector2f& uv) const
{
    // For example, (2, 3) becomes the rotated point (3, m_depth0, 2) before it is turned back.
    return math::Quaternionf::rotatePoint(m_inverse, Vector3f(uv.y, m_depth0, uv.x));
}

void FaceCutter::cut(TriangleLists& outTriangles, std::vector<MultiPolygon3>& outOpenings,
                     std::vector<Segment3>& outOpeningEdges) const
{
    if (!m_valid)
        return;
    if (m_edgeOn)
        cutEdgeOn(outTriangles);
    else
        cutOrdinary(outTriangles, outOpenings, outOpeningEdges);
}

void FaceCutter::cutOrdinary(TriangleLists& outTriangles, std::vector<MultiPolygon3>& outOpenings,
                             std::vector<Segment3>& outOpeningEdges) const
{
    math::MultiPolygonf face;
    face.addContour(m_outline);
    // A hole is wound against the outline, hence the reversed copy. The stored opening stays
    // unchanged for the steps below.
    for (const math::MultiPolygonf& opening : m_openings)
        if (!opening.contours.empty())
            face.addHole(opening.contours.front().reversed());
    GeometryAlgo::TrianglePoints triangles;
    // When triangulation fails no triangle list is added, yet the opening edges and outlines are
    // still delivered.
    if (GeometryAlgo::triangulate(face, triangles)) {
        std::vector<Vector3f> world;
        world.reserve(triangles.size());
        for (const Vector2f& p : triangles)
            world.push_back(toWorld(p));
        outTriangles.push_back(std::move(world));
    }

    std::vector<Segment3> edges;
    const math::bgmodel::Polygon outline = toBoost(m_outline);
    for (const math::MultiPolygonf& opening : m_openings) {
        if (opening.contours.empty())
            continue;
        math::bgmodel::Line line(opening.contours.front().begin(), opening.contours.front().end());
        // Repeating the first point closes the line, so that the side from the last corner back to
        // the first is tested too.
        line.push_back(line.front());
        Lines pieces;
        if (!guarded("Opening edge intersection", [&] { bg::intersection(line, outline, pieces); }))
            continue;
        for (const math::bgmodel::Line& piece : pieces)
            for (size_t i = 0; i + 1 < piece.size(); ++i)
                edges.emplace_back(toWorld(piece[i]), toWorld(piece[i + 1]));
    }

    // Entries already in outOpenings are in world space. Only those added from here on may be
    // turned by the loop below, or the earlier ones would be misplaced.
    const size_t first = outOpenings.size();
    outOpenings.reserve(first + m_openings.size());
    auto lift = [this](const math::Polygon2f& ring) {
        Polygon3 lifted;
        lifted.reserve(ring.size());
        for (const Vector2f& p : ring)
            lifted.emplace_back(p.y, m_depth0, p.x);
        return lifted;
    };
    for (const math::MultiPolygonf& opening : m_openings) {
        MultiPolygon3 set;
        for (const math::Polygon2f& ring : opening.contours)
            set.addContour(lift(ring));
        for (const math::Polygon2f& ring : opening.holes)
            set.addHole(lift(ring));
        outOpenings.push_back(std::move(set));
    }
    for (size_t i = first; i < outOpenings.size(); ++i)
        rotatePolygon(outOpenings[i], m_inverse);
    outOpeningEdges.insert(outOpeningEdges.end(), edges.begin(), edges.end());
}

// Openings are subtracted from the edge line, and each remaining piece is widened by the depth
// range into a quad. With a face from 0 to 4 and an opening from 1 to 2, the line from -0.001 to
// 4.001 leaves -0.001 to 1 and 2 to 4.001, which give quads from 0 to 1 and from 2 to 4.
void FaceCutter::cutEdgeOn(TriangleLists& outTriangles) const
{
    Lines pieces;
    const math::bgmodel::Line edgeLine(m_edgeLine.begin(), m_edgeLine.end());
    if (m_openings.empty()) {
        pieces.push_back(edgeLine);
    } else {
        const math::bgmodel::Multi openings = toBoost(m_openings);
        // On failure the full line is put back, which the single-piece test below treats as an
        // uncut face.
        if (!guarded("Edge-on face difference", [&] { bg::difference(edgeLine, openings, pieces); }))
            pieces = Lines{edgeLine};
    }
    pieces.erase(std::remove_if(pieces.begin(), pieces.end(), [](const math::bgmodel::Line& l) { return l.empty(); }),
                 pieces.end());
    // Clearing also removes lists that were there before the call, whereas the exit after it
    // leaves them untouched.
    if (pieces.size() == 1) {
        outTriangles.clear();
        return;
    }
    if (pieces.empty() || m_rotated.size() < 4)
        return;

    // Corners as (along, depth); in each pair the one of smaller depth first.
    std::vector<Vector2f> corners;
    for (size_t i = 0; i < 4; ++i)
        corners.push_back({m_rotated[i].x, m_rotated[i].y});
    // After the sort the first two corners form the low end and the last two the high end. The
    // outer quads use these real corners, so a slanted end with points at 0 and 0.2 keeps its
    // slant and the overhang does not reach the quads.
    std::stable_sort(corners.begin(), corners.end(), [](const Vector2f& a, const Vector2f& b) { return a.x < b.x; });
    if (!(corners[0].y < corners[1].y))
        std::swap(corners[0], corners[1]);
    if (corners[3].y < corners[2].y)
        std::swap(corners[2], corners[3]);

    // The loop hands out the real corners by position in the list, so the pieces must run from low
    // to high along the face.
    std::sort(pieces.begin(), pieces.end(), [](const math::bgmodel::Line& a, const math::bgmodel::Line& b) {
        return a.front().y < b.front().y;
    });
    const Vector3f reference = math::triangleNormal(m_facePolygon[0], m_facePolygon[1], m_facePolygon[2]);
    for (size_t k = 0; k < pieces.size(); ++k) {
        const math::bgmodel::Line& piece = pieces[k];
        float low = piece.front().y, high = piece.front().y;
        for (const Vector2f& p : piece) {
            low = std::min(low, p.y);
            high = std::max(high, p.y);
        }
        const bool firstPiece = k == 0, lastPiece = k + 1 == pieces.size();
        math::Polygon2f quad;
        quad.push_back(firstPiece ? corners[0] : Vector2f(low, m_minDepth));
        if (lastPiece) {
            quad.push_back(corners[2]);
            quad.push_back(corners[3]);
        } else {
            quad.push_back({high, m_minDepth});
            quad.push_back({high, m_maxDepth});
        }
        quad.push_back(firstPiece ? corners[1] : Vector2f(low, m_maxDepth));
        if (quad.getSignedArea() < 0.0f)
            std::reverse(quad.begin(), quad.end());
        math::MultiPolygonf polygon;
        polygon.addContour(quad);
        GeometryAlgo::TrianglePoints triangles;
        if (!GeometryAlgo::triangulate(polygon, triangles) || triangles.size() < 3)
            continue;
        const float height = piece.front().x;
        std::vector<Vector3f> world;
        world.reserve(triangles.size());
        for (const Vector2f& p : triangles)
            world.push_back(math::Quaternionf::rotatePoint(m_inverse, Vector3f(p.x, p.y, height)));
        // Winding follows the original face, judged by the y part of the first triangle's normal.
        // Reversing the whole list turns each triangle and keeps the triples together: a, b, c, d,
        // e, f becomes f, e, d, c, b, a.
        if (sign(math::triangleNormal(world[0], world[1], world[2]).y) != sign(reference.y))
            std::reverse(world.begin(), world.end());
        outTriangles.push_back(std::move(world));
    }
}

// Adds one triangle at a time to the union in out, which may already hold polygons. Incomplete
// trailing points are ignored: 7 points give two triangles.
void FaceCutter::mergeTriangles(const std::vector<Vector2f>& triangles, std::vector<math::MultiPolygonf>& out)
{
    out.reserve(out.size() + triangles.size() / 3);
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const Vector2f& a = triangles[i];
        const Vector2f& b = triangles[i + 1];
        const Vector2f& c = triangles[i + 2];
        // A triangle is skipped when its first and third points both lie within 0.001 of the
        // second in x, or both in y. With x values of 0, 0.0005 and 0.0008 it is dropped, however
        // tall it is.
        if ((near(a.x, b.x, kDegenerateSpread) && near(c.x, b.x, kDegenerateSpread)) ||
            (near(a.y, b.y, kDegenerateSpread) && near(c.y, b.y, kDegenerateSpread)))
            continue;
        math::Polygon2f ring{a, b, c};
        // The sides of a volume seen edge-on fold to lines: they add nothing to the union.
        const float signedArea = ring.getSignedArea();
        if (std::fabs(signedArea) <= kFoldedArea)
            continue;
        if (signedArea < kNegativeArea)
            std::reverse(ring.begin(), ring.end());
        math::MultiPolygonf triangle;
        triangle.addContour(ring);
        // The union goes into a separate list that is swapped in on success, so a failure loses
        // this triangle and not what was gathered before.
        std::vector<math::MultiPolygonf> united;
        if (GeometryAlgo::unitePolygons(out, triangle, united))
            out.swap(united);
    }
}

// The first point that differs from the start gives the direction, and the others are compared
// with it. From (0, 0) and (2, 1) the slope is 0.5, so (4, 2) passes and (4, 2.1) with 0.525 does
// not. Up to two points, or points that all coincide, count as collinear.
bool FaceCutter::isCollinear(const std::vector<Vector2f>& points, float t)
{
    if (points.size() <= 2)
        return true;
    const Vector2f& first = points.front();
    auto coincides = [&](const Vector2f& p) { return near(p.x, first.x, t) && near(p.y, first.y, t); };
    size_t r = 1;
    while (r < points.size() && coincides(points[r]))
        ++r;
    if (r == points.size())
        return true;
    const Vector2f& reference = points[r];
    // Nearly equal x values would make the slope divide by zero or almost zero, so they are
    // handled apart. An edge-on face of constant height takes this path, as x is the height here.
    const bool vertical = near(reference.x, first.x, t);
    const float slope = vertical ? 0.0f : (first.y - reference.y) / (first.x - reference.x);
    // The leeway grows with the slope: 0.5 with a tolerance of 0.00001 allows 0.000005 either way,
    // and a slope of 0 allows none.
    const float band = std::fabs(slope) * t;
    for (size_t i = r + 1; i < points.size(); ++i) {
        const Vector2f& p = points[i];
        if (coincides(p))
            continue;
        if (vertical) {
            if (near(p.y, first.y, t) || !near(p.x, first.x, t))
                return false;
        } else {
            if (near(p.x, first.x, t))
                return false;
            const float s = (first.y - p.y) / (first.x - p.x);
            if (s < slope - band || s > slope + band)
                return false;
        }
    }
    return true;
}

void FaceCutter::rotatePolygon(MultiPolygon3& polygon, const math::Quaternionf& rotation)
{
    for (auto* rings : {&polygon.contours, &polygon.holes})
        for (Polygon3& ring : *rings)
            for (Vector3f& p : ring)
                p = math::Quaternionf::rotatePoint(rotation, p);
}

} // namespace core
