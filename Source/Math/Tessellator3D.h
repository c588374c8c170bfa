#pragma once

#include <cstdint>
#include <vector>

#include <boost/pool/pool.hpp>

#include "Math/GluTessellator.h"
#include "Math/Vector2.h"
#include "Math/Vector3.h"

// Triangulates planar 3D polygons whose vertices index three attribute arrays owned by the
// caller. The caller sets the winding rule on handle(), points the output at an empty list, then
// beginPolygon; per contour gluTessBeginContour, gluTessVertex(handle(), xyz, &record),
// gluTessEndContour; then endPolygon (the records must live until then) and clears the output.
// Vertices GLU creates where contours cross are appended to the three arrays.
class Tessellator3D : public math::GluTessellator {
public:
    struct Vertex {
        int32_t position;
        int32_t normal;
        int32_t texCoord;
        bool operator==(const Vertex& o) const
        {
            return position == o.position && normal == o.normal && texCoord == o.texCoord;
        }
    };

    Tessellator3D(std::vector<math::Vector3f>& positions, std::vector<math::Vector3f>& normals,
                  std::vector<math::Vector2f>& texCoords);
    // Texture coordinates of three floats, of which the first two count.
    Tessellator3D(std::vector<math::Vector3f>& positions, std::vector<math::Vector3f>& normals,
                  std::vector<math::Vector3f>& texCoords);
    ~Tessellator3D() override;

    void setOutput(std::vector<Vertex>* output) { m_output = output; }
    std::vector<Vertex>* output() const { return m_output; }

    bool beginPolygon();
    // False (WARNING logged) on a GLU error; the output then holds nothing of this polygon.
    bool endPolygon();

private:
    void onBegin(unsigned kind) override;
    void onVertex(void* data) override;
    void* onCombine(const double coords[3], void* sources[4], const float weights[4]) override;
    math::Vector2f texCoordAt(int32_t index) const;

    std::vector<math::Vector3f>& m_positions;
    std::vector<math::Vector3f>& m_normals;
    std::vector<math::Vector2f>* m_texCoords2 = nullptr;
    std::vector<math::Vector3f>* m_texCoords3 = nullptr;
    std::vector<Vertex>* m_output = nullptr;
    size_t m_outputStart = 0;
    math::TrianglePrimitiveAssembler<Vertex> m_assembler;
    boost::pool<> m_pool;
};
