#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Engine3D/MeshData.h"
#include "Math/Vector2.h"
#include "Math/Vector3.h"

namespace engine3D {

// The slab a printed room stands on: its floor, copied 0.2 lower, closed by side walls along
// the floor's outline. Built from the floor's triangles in the scene's frame (y up): for each
// floor triangle its top, its bottom and the two triangles (one quad) of each of its edges;
// then equal vertices merge and every side quad that another quad repeats, an edge inside the
// floor, goes with that other quad; the top is dropped (the floor itself draws it).
class PrintSlab {
public:
    static constexpr float kThickness = 0.2f;
    // Texture coordinates are kept inside this range.
    static constexpr float kLowestTexCoord = -65536.0f;
    static constexpr float kHighestTexCoord = 65535.0f;

    // How inner side quads are found: every quad against every other, or by a key of its four
    // vertices (the same result).
    enum class ESearch { Pairwise, Hashed };

    struct Mesh {
        std::vector<math::Vector3f> positions;
        // Empty, or one per position.
        std::vector<math::Vector2f> texCoords;
        // Three per triangle.
        std::vector<std::uint32_t> indices;
        std::size_t triangleCount() const { return indices.size() / 3; }
    };

    // Writes one triangle per source triangle from triangle `first` on: corner k of each is
    // the source triangle's corner `corners[k]` plus `offsets[k]`. The triangle after the last.
    static std::size_t appendTriangles(const std::vector<std::uint32_t>& source, std::vector<std::uint32_t>& target,
                                       std::size_t first, const int corners[3], const std::uint32_t offsets[3]);
    // The 8 t triangles of a floor of t triangles, in order: tops, bottoms, then the two
    // triangles of the sides of edges a-c, b-c and a-b.
    static Mesh build(const std::vector<math::Vector3f>& floor, const std::vector<math::Vector2f>& texCoords,
                      const std::vector<std::uint32_t>& triangles);
    // Merges equal vertices, then drops the side quads that another quad repeats.
    static void removeInnerSideFaces(Mesh& mesh, ESearch search = ESearch::Hashed);
    // The triangles after the first `skip`, one vertex per corner, in order.
    static bool toTriangleList(const Mesh& mesh, std::size_t skip, MeshData& out);

    // All of it: the slab's triangles without the top, or false (logged) when the floor has
    // none or they do not fit one mesh.
    static bool slabOf(const std::vector<math::Vector3f>& floor, const std::vector<math::Vector2f>& texCoords,
                       const std::vector<std::uint32_t>& triangles, MeshData& out, ESearch search = ESearch::Hashed);
};

} // namespace engine3D
