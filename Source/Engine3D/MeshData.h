#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Engine3D/GL/RenderEnums.h"
#include "Math/Vector2.h"
#include "Math/Vector3.h"

namespace engine3D {

class GeometryBuffer;

// A mesh collected on the CPU before it becomes a geometry buffer: positions, optional
// normals and texture coordinates (one per position), three 16-bit indices per triangle.
// Every append refuses (false, ERROR, mesh unchanged) what would pass 65,536 vertices.
struct MeshData {
    static constexpr std::size_t kMaxVertices = 65536;

    std::vector<math::Vector3<float>> positions;
    std::vector<math::Vector3<float>> normals;
    std::vector<math::Vector2<float>> uvs;
    std::vector<std::uint16_t> indices;

    void clear();
    std::size_t vertexCount() const { return positions.size(); }

    // Four corners; triangles (a, a+2, a+1) and (a+2, a, a+3).
    bool appendQuad(const math::Vector3<float> corners[4]);
    bool appendTexturedQuad(const math::Vector3<float> corners[4], const math::Vector2<float> uvs[4]);
    bool appendTriangles(const std::vector<math::Vector3<float>>& corners);
    bool appendIndexed(const std::vector<math::Vector3<float>>& points, const std::vector<std::uint16_t>& local);
    // 32-bit indices keep their low 16 bits.
    bool appendIndexed(const std::vector<math::Vector3<float>>& points, const std::vector<std::uint32_t>& local);
    // One ring, tessellated with the odd rule; every triangle corner is a new vertex.
    bool appendPolygon(const std::vector<math::Vector3<float>>& ring);
    bool appendPolygonWithNormals(const std::vector<math::Vector3<float>>& ring,
                                  const std::vector<math::Vector3<float>>& ringNormals);
    bool appendPolygonWithNormal(const std::vector<math::Vector3<float>>& ring, const math::Vector3<float>& normal);
    bool appendPlanarPolygon(const std::vector<math::Vector3<float>>& ring);
    void appendUV(float u, float v) { uvs.emplace_back(u, v); }
    // Resizes the normals to the vertex count, every one `normal`.
    void setAllNormals(const math::Vector3<float>& normal);
    // Every vertex gets the face normal of the last triangle that uses it.
    void computeFlatNormals();
    // Planar projection per triangle: floors along z, walls along y; `angle` rotates (u, v).
    void computePlanarUVs(const math::Vector2<float>& scale, float angle);

    // The first non-degenerate corner triple's normal, or zero.
    static math::Vector3<float> faceNormal(const std::vector<math::Vector3<float>>& ring);
    static math::Vector3<float> triangleTangent(const math::Vector3<float> p[3], const math::Vector2<float> uv[3]);
    // clamp(trunc(128 x c), -128, 127) per component, then a zero byte.
    static void packDirection(const math::Vector3<float>& d, unsigned char out[4]);

    // The interleaved vertices and their attribute mask (2 | 4 normals | 8 tangents | 16 uvs).
    // Tangents need texture coordinates; without them none are written.
    std::uint32_t pack(bool withTangents, std::vector<unsigned char>& out) const;

private:
    bool fits(std::size_t added) const;
    bool appendTessellated(const std::vector<math::Vector3<float>>& ring,
                           const std::vector<math::Vector3<float>>* ringNormals);
};

// A new triangle buffer; tangents when asked and the engine's normal-map flag is on. Null
// (ERROR) for more than 65,536 vertices.
std::unique_ptr<GeometryBuffer> buildGeometryBuffer(const MeshData& mesh, bool computeTangents, EBufferUsage usage);
// Repacks into `buffer`, keeping mode and usage; tangents exactly when its format has them.
bool fillGeometryBuffer(const MeshData& mesh, GeometryBuffer& buffer);

} // namespace engine3D
