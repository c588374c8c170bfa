/*
 * Turns a floor's triangles into the walls and underside of the slab below it, as one drawable
 * mesh. slabOf runs the stages in order: build lays out eight equal blocks of triangles,
 * removeInnerSideFaces merges vertices and deletes repeated walls, and toTriangleList unrolls what
 * follows the tops. The stages are bound by block order: a triangle's number alone tells whether
 * it is top, bottom or wall, so build and removeInnerSideFaces must change together.
 */
#include "Engine3D/Print/PrintSlab.h"

#include <algorithm>
#include <array>
#include <map>

#include "Engine3D/Print/PrintVertexMerge.h"
#include "Platform/Logger.h"

namespace engine3D {

namespace {

using Quad = std::array<std::uint32_t, 4>;

// The four distinct vertices of the side quad made of triangles t and t + 1 block later, in
// increasing order; false when they are not four.
bool quadOf(const std::vector<std::uint32_t>& indices, std::size_t first, std::size_t second, Quad& quad)
{
    // Sorting makes two quads over the same edge compare equal however their triangles are wound.
    // An edge whose ends merged into one vertex leaves fewer than four distinct corners and is
    // refused.
    std::array<std::uint32_t, 6> corners{};
    for (int k = 0; k < 3; ++k) {
        corners[k] = indices[first * 3 + k];
        corners[3 + k] = indices[second * 3 + k];
    }
    std::sort(corners.begin(), corners.end());
    std::size_t distinct = 0;
    for (std::size_t k = 0; k < corners.size(); ++k)
        if (k == 0 || corners[k] != corners[k - 1]) {
            // Checked before the write, as a fifth vertex would land past the end of quad.
            if (distinct == 4)
                return false;
            quad[distinct++] = corners[k];
        }
    return distinct == 4;
}

float clampTexCoord(float v)
{
    // Argument order matters for NaN: max tests low < v, which is false for it, so the result is
    // kLowestTexCoord.
    return std::min(PrintSlab::kHighestTexCoord, std::max(PrintSlab::kLowestTexCoord, v));
}

} // namespace

std::size_t PrintSlab::appendTriangles(const std::vector<std::uint32_t>& source, std::vector<std::uint32_t>& target,
                                       std::size_t first, const int corners[3], const std::uint32_t offsets[3])
{
    const std::size_t count = source.size() / 3;
    // The target only grows, so blocks written earlier stay whole.
    if (target.size() < (first + count) * 3)
        target.resize((first + count) * 3);
    for (std::size_t t = 0; t < count; ++t)
        for (int k = 0; k < 3; ++k)
            target[(first + t) * 3 + k] = source[t * 3 + corners[k]] + offsets[k];
    return first + count;
}

PrintSlab::Mesh PrintSlab::build(const std::vector<math::Vector3f>& floor, const std::vector<math::Vector2f>& texCoords,
                                 const std::vector<std::uint32_t>& triangles)
{
    Mesh mesh;
    // n is also the distance from a floor vertex to its lowered copy: with 4 floor vertices,
    // vertex 2 has its copy at 6.
    const auto n = static_cast<std::uint32_t>(floor.size());
    mesh.positions.reserve(2 * floor.size());
    mesh.positions = floor;
    for (const math::Vector3f& p : floor)
        mesh.positions.push_back({p.x, p.y - kThickness, p.z});
    // On a count mismatch the list stays empty; the later stages compare the two sizes to learn
    // whether there are texture coordinates.
    if (texCoords.size() == floor.size()) {
        mesh.texCoords.reserve(2 * floor.size());
        for (int copy = 0; copy < 2; ++copy)
            for (const math::Vector2f& uv : texCoords)
                mesh.texCoords.push_back({clampTexCoord(uv.x), clampTexCoord(uv.y)});
    }
    // Triangles naming a vertex the floor does not have are left out.
    std::vector<std::uint32_t> source;
    // Filtered once, before any block is written, so that all eight blocks have the same length.
    source.reserve(triangles.size());
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3)
        if (triangles[t] < n && triangles[t + 1] < n && triangles[t + 2] < n)
            source.insert(source.end(), triangles.begin() + static_cast<std::ptrdiff_t>(t),
                          triangles.begin() + static_cast<std::ptrdiff_t>(t + 3));
    // One block of the output. The bottom swaps b and c, which turns its winding against the
    // top's.
    struct Step {
        int corners[3];
        std::uint32_t offsets[3];
    };
    // a, b, c are corners 0, 1, 2; a primed corner is its lowered copy (+ n).
    const Step steps[] = {
        {{0, 1, 2}, {0, 0, 0}}, // top a b c
        {{0, 2, 1}, {n, n, n}}, // bottom a' c' b'
        {{0, 2, 0}, {0, n, n}}, // a c' a'
        {{0, 2, 2}, {0, 0, n}}, // a c c'
        {{1, 2, 1}, {n, 0, 0}}, // b' c b
        {{2, 2, 1}, {n, 0, n}}, // c' c b'
        {{0, 0, 1}, {0, n, 0}}, // a a' b
        {{0, 1, 1}, {n, n, 0}}, // a' b' b
    };
    std::size_t next = 0;
    for (const Step& step : steps)
        next = appendTriangles(source, mesh.indices, next, step.corners, step.offsets);
    return mesh;
}

// Needs the full layout of build and gives it up: the remaining triangles close the gaps, so the
// block arithmetic no longer holds afterwards. Tops and bottoms are never deleted, so the tops
// stay first.
void PrintSlab::removeInnerSideFaces(Mesh& mesh, ESearch search)
{
    std::vector<std::uint32_t> remap, kept;
    const bool withTexCoords = mesh.texCoords.size() == mesh.positions.size();
    // Walls are matched by vertex number, so equal vertices need one number first; otherwise floor
    // triangles that bring their own vertices for a common edge would keep the wall between them.
    PrintVertexMerge::mergeGrid(mesh.positions, withTexCoords ? &mesh.texCoords : nullptr, remap, kept);
    Mesh merged;
    merged.positions.reserve(kept.size());
    for (std::uint32_t v : kept) {
        merged.positions.push_back(mesh.positions[v]);
        if (withTexCoords)
            merged.texCoords.push_back(mesh.texCoords[v]);
    }
    // Indices are renumbered but no triangle goes, even one whose corners fell together, because
    // the blocks below are found by count.
    merged.indices.reserve(mesh.indices.size());
    for (std::uint32_t i : mesh.indices)
        merged.indices.push_back(i < remap.size() ? remap[i] : 0);
    mesh = std::move(merged);

    const std::size_t total = mesh.triangleCount();
    if (total < 8)
        return;
    const std::size_t t = total / 8;
    // Quad k of side s is triangles (2 + 2 s) t + k and (3 + 2 s) t + k.
    struct Side {
        std::size_t first, second;
        Quad vertices;
        bool valid;
    };
    std::vector<Side> quads;
    quads.reserve(3 * t);
    for (std::size_t s = 0; s < 3; ++s)
        for (std::size_t k = 0; k < t; ++k) {
            // Floor triangles 0 1 2 and 0 2 3 (n = 4, t = 2, nothing merged) share edge 0-2: side
            // 0, k = 0 is triangles 4 and 6, side 2, k = 1 is triangles 13 and 15. Both quads hold
            // 0 2 4 6, so both go.
            Side side{(2 + 2 * s) * t + k, (3 + 2 * s) * t + k, {}, false};
            side.valid = quadOf(mesh.indices, side.first, side.second, side.vertices);
            quads.push_back(side);
        }
    std::vector<bool> dropped(quads.size(), false);
    if (search == ESearch::Pairwise) {
        for (std::size_t i = 0; i < quads.size(); ++i)
            for (std::size_t j = i + 1; j < quads.size(); ++j)
                if (quads[i].valid && quads[j].valid && quads[i].vertices == quads[j].vertices)
                    dropped[i] = dropped[j] = true;
    } else {
        std::map<Quad, std::size_t> seen;
        for (std::size_t i = 0; i < quads.size(); ++i) {
            if (!quads[i].valid)
                continue;
            // A failed emplace returns the entry of the first quad with this key, so that one and
            // each later repeat are flagged, also when three or more coincide.
            const auto found = seen.emplace(quads[i].vertices, i);
            if (!found.second)
                dropped[i] = dropped[found.first->second] = true;
        }
    }
    // Flags first, deletion in one pass after: deleting at once would shift the triangle numbers
    // the quads hold.
    std::vector<bool> droppedTriangle(total, false);
    for (std::size_t i = 0; i < quads.size(); ++i)
        if (dropped[i])
            droppedTriangle[quads[i].first] = droppedTriangle[quads[i].second] = true;
    std::vector<std::uint32_t> indices;
    indices.reserve(mesh.indices.size());
    for (std::size_t tri = 0; tri < total; ++tri)
        if (!droppedTriangle[tri])
            indices.insert(indices.end(), mesh.indices.begin() + static_cast<std::ptrdiff_t>(tri * 3),
                           mesh.indices.begin() + static_cast<std::ptrdiff_t>(tri * 3 + 3));
    mesh.indices.swap(indices);
}

bool PrintSlab::toTriangleList(const Mesh& mesh, std::size_t skip, MeshData& out)
{
    out.clear();
    const std::size_t total = mesh.triangleCount();
    if (skip >= total)
        return false;
    // Each corner becomes a vertex of its own, so 10 triangles need 30. The loop narrows vertex
    // numbers to 16 bits without a check, so the limit is tested here.
    if ((total - skip) * 3 > MeshData::kMaxVertices)
        return false;
    const bool withTexCoords = mesh.texCoords.size() == mesh.positions.size();
    for (std::size_t tri = skip; tri < total; ++tri)
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t v = mesh.indices[tri * 3 + k];
            out.indices.push_back(static_cast<std::uint16_t>(out.positions.size()));
            out.positions.push_back(mesh.positions[v]);
            if (withTexCoords)
                out.uvs.push_back(mesh.texCoords[v]);
        }
    return true;
}

bool PrintSlab::slabOf(const std::vector<math::Vector3f>& floor, const std::vector<math::Vector2f>& texCoords,
                       const std::vector<std::uint32_t>& triangles, MeshData& out, ESearch search)
{
    Mesh mesh = build(floor, texCoords, triangles);
    // Counted before walls go: a floor of two triangles sharing an edge drops from 16 triangles to
    // 12, and 12 / 8 would give 1 top instead of 2.
    const std::size_t tops = mesh.triangleCount() / 8;
    if (tops == 0) {
        out.clear();
        return false;
    }
    removeInnerSideFaces(mesh, search);
    if (!toTriangleList(mesh, tops, out)) {
        LOG_WARNING("A floor slab of %zu triangles is too large for one mesh: the room gets none", mesh.triangleCount());
        return false;
    }
    return true;
}

} // namespace engine3D
