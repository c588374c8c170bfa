#pragma once

#include <cstdint>
#include <vector>

#include "Math/Vector2.h"
#include "Math/Vector3.h"

namespace engine3D {

// Merging of a block's equal vertices before it is written: a vertex equal to an earlier kept
// one (every coordinate closer than kTolerance, texture coordinates too when given) is dropped
// and its triangles take the kept one. A vertex goes to the first kept vertex it equals, in
// order; the grid search gives exactly what the pairwise search gives, in linear time.
class PrintVertexMerge {
public:
    static constexpr float kTolerance = 0.00001f;

    // Per input vertex, the number of its kept vertex among the kept ones; `kept` lists the
    // input numbers of the kept vertices in order. `texCoords` is null or one pair per position.
    static void mergePairwise(const std::vector<math::Vector3f>& positions,
                              const std::vector<math::Vector2f>* texCoords, std::vector<std::uint32_t>& remap,
                              std::vector<std::uint32_t>& kept);
    static void mergeGrid(const std::vector<math::Vector3f>& positions, const std::vector<math::Vector2f>* texCoords,
                          std::vector<std::uint32_t>& remap, std::vector<std::uint32_t>& kept);

    static bool samePosition(const math::Vector3f& a, const math::Vector3f& b);
    static bool sameTexCoord(const math::Vector2f& a, const math::Vector2f& b);
};

} // namespace engine3D
