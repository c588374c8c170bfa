#pragma once

#include <utility>
#include <vector>

#include "Math/AABB2.h"
#include "Math/MultiPolygon.h"
#include "Math/Quaternion.h"
#include "Math/Transform3.h"
#include "Math/Vector2.h"
#include "Math/Vector3.h"

namespace core {

class Boolean3D;

// A 3D polygon set: contour and hole rings of world-space points.
using Polygon3 = std::vector<math::Vector3f>;
using MultiPolygon3 = math::MultiPolygon<Polygon3>;
using Segment3 = std::pair<math::Vector3f, math::Vector3f>;

// Cuts one planar face of a structure by the silhouettes of the volumes set into it. The face
// is worked on in its own frame: (u, v) = (height, along). A face seen edge-on (its outline a
// line in that frame, as a wall's top passed with a horizontal normal) is cut into the quads
// between the openings instead.
class FaceCutter {
public:
    using TriangleLists = std::vector<std::vector<math::Vector3f>>;

    // bounds: the face's (u, v) box; only its along-range (the second coordinates) is used.
    FaceCutter(const math::Vector3f& faceNormal, const std::vector<math::Vector3f>& facePolygon,
               const math::AABB2f& bounds);

    // The first volume of each kind, placed by the object's transform.
    void addObjectVolumes(const std::vector<Boolean3D*>& volumes, const math::Transform3f& transform);
    // One volume: world-space triangles, three points each. Logs "Empty boolean" when its
    // silhouette on the face is empty.
    void addVolume(const std::vector<math::Vector3f>& worldTriangles);

    // Appends the face's triangles with the openings removed, the openings' outlines and the
    // opening edges inside the face. An edge-on face no opening interrupts empties
    // outTriangles: the caller then uses the face unchanged. A face without a usable plane (a
    // zero or non-finite normal or point, fewer than three points) is left as it is.
    void cut(TriangleLists& outTriangles, std::vector<MultiPolygon3>& outOpenings,
             std::vector<Segment3>& outOpeningEdges) const;

    bool isEdgeOn() const { return m_edgeOn; }
    // The 2D frame of the face.
    const math::Quaternionf& getRotation() const { return m_rotation; }
    const std::vector<math::MultiPolygonf>& getOpenings() const { return m_openings; }

    // The union of the triangles (three points each) that are not degenerate.
    static void mergeTriangles(const std::vector<math::Vector2f>& triangles, std::vector<math::MultiPolygonf>& out);
    // Whether the points lie on one line through the first point; directions are compared
    // with their signs.
    static bool isCollinear(const std::vector<math::Vector2f>& points, float tolerance);
    static void rotatePolygon(MultiPolygon3& polygon, const math::Quaternionf& rotation);

private:
    math::Vector3f toWorld(const math::Vector2f& uv) const;
    void cutOrdinary(TriangleLists& outTriangles, std::vector<MultiPolygon3>& outOpenings,
                     std::vector<Segment3>& outOpeningEdges) const;
    void cutEdgeOn(TriangleLists& outTriangles) const;

    std::vector<math::Vector3f> m_facePolygon;
    math::Quaternionf m_rotation;
    math::Quaternionf m_inverse;
    std::vector<math::Vector3f> m_rotated;
    math::Polygon2f m_outline;
    float m_minAlong;
    float m_maxAlong;
    float m_depth0 = 0.0f;
    bool m_valid = false;
    bool m_edgeOn = false;
    float m_minDepth = 0.0f;
    float m_maxDepth = 0.0f;
    std::vector<math::Vector2f> m_edgeLine;
    std::vector<math::MultiPolygonf> m_openings;
};

} // namespace core
