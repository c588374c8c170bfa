/*
 * Collects triangles in CPU vectors and turns them into interleaved vertex bytes for a geometry
 * buffer. The append methods share one pattern: they ask fits first, remember the vertex count,
 * then add positions and indices shifted by that count, so a refusal leaves the mesh as it was.
 * Normals and texture coordinates are filled in afterwards or alongside, and pack leaves out
 * either list when its length does not match the positions. The two free functions at the end run
 * pack and hand the result to a GeometryBuffer together with the format that matches its mask.
 */
#include "Engine3D/MeshData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/GL/RenderEnums.h"
#include "Engine3D/GL/RingTessellation.h"
#include "Engine3D/GL/VertexFormat.h"
#include "Engine3D/RenderEngine.h"
#include "Math/MathConstants.h"
#include "Platform/Logger.h"

namespace engine3D {

namespace {

using V3 = math::Vector3<float>;
using V2 = math::Vector2<float>;

// Takes its argument by value, so the caller's vector stays as it is. faceNormal relies on a
// vector too short to normalise coming out as zero.
V3 unit(V3 v)
{
    v.normalize(math::kEpsilon);
    return v;
}

// Maps a component to a signed byte, cutting toward zero: 0.5 gives 64, and 1.0 gives 128, which
// is held at 127.
signed char packComponent(float c)
{
    const float scaled = std::trunc(128.0f * c);
    // Written as a negated comparison so that NaN, for which each comparison is false, also ends
    // here and never reaches the cast.
    if (!(scaled > -128.0f))
        return -128;
    return static_cast<signed char>(std::min(scaled, 127.0f));
}

// Returns false so that a caller can log and refuse in one expression.
bool refuseLarge(std::size_t total)
{
    LOG_ERROR("Mesh of %zu vertices refused: 16-bit indices address at most %zu", total, MeshData::kMaxVertices);
    return false;
}

} // namespace

void MeshData::clear()
{
    positions.clear();
    normals.clear();
    uvs.clear();
    indices.clear();
}

// Exactly 65,536 vertices still fit, because the last one then has index 65,535. The error is
// logged only when the left side of the || fails.
bool MeshData::fits(std::size_t added) const
{
    return positions.size() + added <= kMaxVertices || refuseLarge(positions.size() + added);
}

bool MeshData::appendQuad(const V3 corners[4])
{
    if (!fits(4))
        return false;
    // The cast cannot lose bits: after fits(4) the first new vertex is at most 65,532. With four
    // vertices already present the indices become 4, 6, 5 and 6, 4, 7.
    const auto a = static_cast<std::uint16_t>(positions.size());
    positions.insert(positions.end(), corners, corners + 4);
    const std::uint16_t quad[6] = {a, static_cast<std::uint16_t>(a + 2), static_cast<std::uint16_t>(a + 1),
                                   static_cast<std::uint16_t>(a + 2), a, static_cast<std::uint16_t>(a + 3)};
    indices.insert(indices.end(), quad, quad + 6);
    return true;
}

// Coordinates go in only after the quad was accepted, so a refusal cannot leave the two lists with
// different lengths.
bool MeshData::appendTexturedQuad(const V3 corners[4], const V2 coordinates[4])
{
    if (!appendQuad(corners))
        return false;
    uvs.insert(uvs.end(), coordinates, coordinates + 4);
    return true;
}

// Three consecutive corners make one triangle and nothing is shared. The corner count has to be a
// multiple of three, since readers group the index list in threes from its start and a remainder
// would shift each later triangle.
bool MeshData::appendTriangles(const std::vector<V3>& corners)
{
    if (!fits(corners.size()))
        return false;
    const std::size_t a = positions.size();
    positions.insert(positions.end(), corners.begin(), corners.end());
    for (std::size_t i = 0; i < corners.size(); ++i)
        indices.push_back(static_cast<std::uint16_t>(a + i));
    return true;
}

// The local indices count from the first of the given points. With ten vertices already in the
// mesh, local index 2 is stored as 12.
bool MeshData::appendIndexed(const std::vector<V3>& points, const std::vector<std::uint16_t>& local)
{
    if (!fits(points.size()))
        return false;
    const std::size_t a = positions.size();
    positions.insert(positions.end(), points.begin(), points.end());
    for (std::uint16_t i : local)
        indices.push_back(static_cast<std::uint16_t>(a + i));
    return true;
}

// Narrows the indices before the shared path adds the offset, so 65,538 is treated as local index
// 2.
bool MeshData::appendIndexed(const std::vector<V3>& points, const std::vector<std::uint32_t>& local)
{
    std::vector<std::uint16_t> low(local.size());
    std::transform(local.begin(), local.end(), low.begin(), [](std::uint32_t i) { return static_cast<std::uint16_t>(i); });
    return appendIndexed(points, low);
}

bool MeshData::appendTessellated(const std::vector<V3>& ring, const std::vector<V3>* ringNormals)
{
    // A ring without area is not an error: nothing is added and the caller may carry on.
    if (ring.size() < 3)
        return true;
    // Working copies, because the tessellated corners refer to entries of tp and tn by index,
    // while the caller's ring must stay untouched.
    std::vector<V3> tp(ring);
    std::vector<V3> tn = ringNormals ? *ringNormals : std::vector<V3>(ring.size());
    // A shorter normal list is filled up and a longer one cut, so a ring index is valid in both
    // arrays.
    tn.resize(ring.size());
    std::vector<V2> tt(ring.size());
    std::vector<Tessellator3D::Vertex> corners;
    const bool ok = tessellateRing(tp, tn, tt, ring.size(), corners);
    // The limit is tested on the tessellated corners, not on the ring: a ring of four points split
    // into two triangles needs six vertices.
    if (!ok || !fits(corners.size()))
        return false;
    const std::size_t a = positions.size();
    indices.reserve(indices.size() + corners.size());
    const bool withNormals = ringNormals != nullptr;
    // A mesh that had no normals gets zero ones for its earlier vertices.
    if (withNormals)
        normals.resize(a);
    // Without ring normals the normal list does not grow here. If the mesh had normals before, its
    // lengths now differ, and pack writes none until they are set or computed again.
    for (std::size_t k = 0; k < corners.size(); ++k) {
        const auto i = static_cast<std::size_t>(corners[k].position);
        indices.push_back(static_cast<std::uint16_t>(a + k));
        positions.push_back(tp[i]);
        if (withNormals)
            normals.push_back(tn[i]);
    }
    return true;
}

bool MeshData::appendPolygon(const std::vector<V3>& ring) { return appendTessellated(ring, nullptr); }

bool MeshData::appendPolygonWithNormals(const std::vector<V3>& ring, const std::vector<V3>& ringNormals)
{
    return appendTessellated(ring, &ringNormals);
}

bool MeshData::appendPolygonWithNormal(const std::vector<V3>& ring, const V3& normal)
{
    return appendPolygonWithNormals(ring, std::vector<V3>(ring.size(), normal));
}

// A ring whose corner triples are all degenerate is still added, with zero normals.
bool MeshData::appendPlanarPolygon(const std::vector<V3>& ring)
{
    return appendPolygonWithNormal(ring, faceNormal(ring));
}

void MeshData::setAllNormals(const V3& normal) { normals.assign(positions.size(), normal); }

void MeshData::computeFlatNormals()
{
    // Starts from zero, so a vertex that no triangle uses keeps a zero normal.
    normals.assign(positions.size(), V3());
    // The t + 2 bound drops one or two left-over indices at the end and also copes with an empty
    // list.
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        const std::uint16_t idx[3] = {indices[t], indices[t + 1], indices[t + 2]};
        if (idx[0] >= positions.size() || idx[1] >= positions.size() || idx[2] >= positions.size())
            continue;
        // Winding decides the side: (0,0,0), (1,0,0), (0,1,0) gives (0,0,1), and swapping the last
        // two corners gives (0,0,-1).
        const V3 n = unit((positions[idx[1]] - positions[idx[0]]).cross(positions[idx[2]] - positions[idx[0]]));
        for (std::uint16_t i : idx)
            normals[i] = n;
    }
}

// Tries consecutive triples, so collinear points at the start do no harm: for (0,0,0), (1,0,0),
// (2,0,0), (2,1,0) the first triple yields zero and the second (0,0,1).
V3 MeshData::faceNormal(const std::vector<V3>& ring)
{
    for (std::size_t i = 0; i + 2 < ring.size(); ++i) {
        const V3 n = unit((ring[i + 1] - ring[i]).cross(ring[i + 2] - ring[i]));
        if (n != V3())
            return n;
    }
    return V3();
}

// Projects absolute positions, not offsets from a corner, so neighbouring triangles in one plane
// continue the same texture pattern. A vertex shared by triangles with different normals keeps the
// coordinates of the last one.
void MeshData::computePlanarUVs(const V2& scale, float angle)
{
    uvs.resize(positions.size());
    const float c = std::cos(angle), s = std::sin(angle);
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        const std::uint16_t idx[3] = {indices[t], indices[t + 1], indices[t + 2]};
        if (idx[0] >= positions.size() || idx[1] >= positions.size() || idx[2] >= positions.size())
            continue;
        const V3& p0 = positions[idx[0]];
        const V3 n = unit((positions[idx[1]] - p0).cross(positions[idx[2]] - p0));
        // Picks the helper axis from the normal. A wall with normal (0,0,1) gives w = (0,1,0),
        // hence u = x and v = y; a floor with normal (0,1,0) gives w = (0,0,1), hence u = -x and v
        // = z.
        const V3 w = unit(V3(0.0f, std::fabs(n.x) + std::fabs(n.z), std::fabs(n.y)));
        const V3 tangent = unit(w.cross(n));
        const V3 bitangent = unit(n.cross(tangent));
        for (std::uint16_t i : idx) {
            const V3& p = positions[i];
            float u = p.dot(tangent) * scale.x, v = p.dot(bitangent) * scale.y;
            if (angle != 0.0f) {
                // Both results are computed before u is overwritten, since each needs the old
                // pair. A quarter turn takes (1,0) to (0,1), after scaling.
                const float ru = u * c - v * s, rv = v * c + u * s;
                u = ru;
                v = rv;
            }
            uvs[i] = V2(u, v);
        }
    }
}

// Solves the two edge equations for the direction in which u grows. With corners (0,0,0), (1,0,0),
// (0,1,0) and coordinates (0,0), (1,0), (0,1), d is -1 and the result is (1,0,0).
V3 MeshData::triangleTangent(const V3 p[3], const V2 uv[3])
{
    const float du1 = uv[1].x - uv[0].x, dv1 = uv[1].y - uv[0].y;
    const float du2 = uv[2].x - uv[0].x, dv2 = uv[2].y - uv[0].y;
    const float d = dv1 * du2 - du1 * dv2;
    // The coordinates span no area, so no direction exists and the division below would be by
    // zero.
    if (d == 0.0f)
        return V3();
    const V3 e1 = p[1] - p[0], e2 = p[2] - p[0];
    return unit((e2 * dv1 - e1 * dv2) / d);
}

void MeshData::packDirection(const V3& d, unsigned char out[4])
{
    const signed char b[3] = {packComponent(d.x), packComponent(d.y), packComponent(d.z)};
    std::memcpy(out, b, 3);
    out[3] = 0;
}

// Overwrites the output with one record per vertex. An empty mesh gives no bytes and a mask with
// the position bit alone.
std::uint32_t MeshData::pack(bool withTangents, std::vector<unsigned char>& out) const
{
    const std::size_t count = positions.size();
    // A list of another length is treated as absent, which keeps the copy loop from reading beyond
    // its end.
    const bool hasNormals = !normals.empty() && normals.size() == count;
    const bool hasUVs = !uvs.empty() && uvs.size() == count;
    const bool hasTangents = withTangents && hasUVs;
    std::vector<V3> tangents;
    if (hasTangents) {
        tangents.assign(count, V3());
        for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
            const std::uint16_t idx[3] = {indices[t], indices[t + 1], indices[t + 2]};
            if (idx[0] >= count || idx[1] >= count || idx[2] >= count)
                continue;
            const V3 p[3] = {positions[idx[0]], positions[idx[1]], positions[idx[2]]};
            const V2 uv[3] = {uvs[idx[0]], uvs[idx[1]], uvs[idx[2]]};
            const V3 tangent = triangleTangent(p, uv);
            for (std::uint16_t i : idx)
                tangents[i] = tangent;
        }
    }
    const std::uint32_t mask = VAM_POSITION3D | (hasNormals ? VAM_NORMAL : 0u) | (hasTangents ? VAM_TANGENT : 0u) |
                               (hasUVs ? VAM_TEXCOORD0 : 0u);
    // The stride has to agree with the writes below: with all attributes it is 12 + 4 + 4 + 8 = 28
    // bytes, in the order position, normal, tangent, texture coordinate.
    const std::size_t stride = 12u + (hasNormals ? 4u : 0u) + (hasTangents ? 4u : 0u) + (hasUVs ? 8u : 0u);
    out.resize(count * stride);
    unsigned char* w = out.data();
    for (std::size_t i = 0; i < count; ++i) {
        const float xyz[3] = {positions[i].x, positions[i].y, positions[i].z};
        std::memcpy(w, xyz, 12);
        w += 12;
        if (hasNormals) {
            packDirection(normals[i], w);
            w += 4;
        }
        if (hasTangents) {
            packDirection(tangents[i], w);
            w += 4;
        }
        if (hasUVs) {
            const float st[2] = {uvs[i].x, uvs[i].y};
            std::memcpy(w, st, 8);
            w += 8;
        }
    }
    return mask;
}

namespace {

bool setPacked(const MeshData& mesh, bool tangents, GeometryBuffer& buffer)
{
    std::vector<unsigned char> packed;
    const std::uint32_t mask = mesh.pack(tangents, packed);
    const VertexFormat* previous = buffer.format();
    // The format goes in before the data it describes. When setData fails the former one is put
    // back, so the format does not describe data that never arrived.
    buffer.setFormat(VertexFormat::get(mask));
    if (buffer.setData(mesh.positions.size(), packed.data(), mesh.indices.size(), mesh.indices.data()))
        return true;
    buffer.setFormat(previous);
    return false;
}

} // namespace

std::unique_ptr<GeometryBuffer> buildGeometryBuffer(const MeshData& mesh, bool computeTangents, EBufferUsage usage)
{
    // The vectors are public and can be filled without the append methods, so the limit is tested
    // again before packing.
    if (mesh.positions.size() > MeshData::kMaxVertices) {
        refuseLarge(mesh.positions.size());
        return nullptr;
    }
    const RenderEngine* engine = RenderEngine::instance();
    const bool tangents = computeTangents && engine && (engine->flags() & RenderEngine::FLAG_NORMAL_MAPS);
    // The position-only format is a starting value; setPacked replaces it with the one for the
    // packed mask.
    auto buffer = std::make_unique<GeometryBuffer>(VertexFormat::get(VAM_POSITION3D), EPrimitive::Triangles, usage);
    if (!setPacked(mesh, tangents, *buffer))
        return nullptr;
    return buffer;
}

bool fillGeometryBuffer(const MeshData& mesh, GeometryBuffer& buffer)
{
    if (mesh.positions.size() > MeshData::kMaxVertices)
        return refuseLarge(mesh.positions.size());
    // Read before setPacked, which replaces the buffer's format.
    const bool tangents = buffer.format() && buffer.format()->provides(VAM_TANGENT);
    return setPacked(mesh, tangents, buffer);
}

} // namespace engine3D
