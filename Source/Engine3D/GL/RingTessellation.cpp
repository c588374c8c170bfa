/*
 * Feeds one closed ring to GLU and collects the triangle corners as index records. Coordinates are
 * checked before the tessellator exists, then the ring goes in as a single contour, and closing
 * the polygon gives the result.
 */
#include "Engine3D/GL/RingTessellation.h"

#include <GL/glu.h>

#include <cmath>

namespace engine3D {

bool tessellateRing(std::vector<math::Vector3f>& positions, std::vector<math::Vector3f>& normals,
                    std::vector<math::Vector2f>& uvs, std::size_t ringSize, std::vector<Tessellator3D::Vertex>& corners)
{
    // The GLU tessellator crashes on a coordinate that is not a number: such a ring is refused.
    for (std::size_t i = 0; i < ringSize && i < positions.size(); ++i)
        if (!std::isfinite(positions[i].x) || !std::isfinite(positions[i].y) || !std::isfinite(positions[i].z))
            return false;
    Tessellator3D tess(positions, normals, uvs);
    gluTessProperty(tess.handle(), GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    // GLU keeps the pointers given to gluTessVertex until the polygon ends, so both arrays get
    // their full size here and must not grow while the ring is fed.
    std::vector<Tessellator3D::Vertex> records(ringSize);
    std::vector<GLdouble> xyz(3 * ringSize);
    for (std::size_t i = 0; i < ringSize; ++i) {
        const auto k = static_cast<std::int32_t>(i);
        // Ring point 2 becomes {2, 2, 2}: one index serves position, normal and uv.
        records[i] = {k, k, k};
        xyz[3 * i] = positions[i].x;
        xyz[3 * i + 1] = positions[i].y;
        xyz[3 * i + 2] = positions[i].z;
    }
    tess.setOutput(&corners);
    if (!tess.beginPolygon()) {
        tess.setOutput(nullptr);
        return false;
    }
    gluTessBeginContour(tess.handle());
    for (std::size_t i = 0; i < ringSize; ++i)
        gluTessVertex(tess.handle(), &xyz[3 * i], &records[i]);
    gluTessEndContour(tess.handle());
    const bool ok = tess.endPolygon();
    tess.setOutput(nullptr);
    return ok;
}

} // namespace engine3D
