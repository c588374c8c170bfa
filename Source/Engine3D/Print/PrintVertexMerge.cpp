/*
 * Finds equal vertices of a block and numbers the ones that stay. mergePairwise compares a kept
 * vertex with the vertices after it, while mergeGrid sorts kept vertices into small cubic cells
 * and looks only at the 27 cells round a new vertex. Both fill the same two outputs: `kept` holds
 * input numbers, and `remap` holds positions within `kept`, not input numbers. The two must stay
 * in step, since they share one notion of equality and one rule for which kept vertex wins.
 */
#include "Engine3D/Print/PrintVertexMerge.h"

#include <cmath>
#include <unordered_map>

namespace engine3D {

namespace {

// Strictly closer than the tolerance. A NaN makes the comparison false, and so do two equal
// infinities, whose difference is NaN, so such a vertex does not even equal itself.
bool near(float a, float b) { return std::fabs(a - b) < PrintVertexMerge::kTolerance; }

// A cell no smaller than the tolerance, so equal vertices lie in the same or a neighbouring cell.
constexpr double kCell = 1.0 / 65536.0;

std::int64_t cellOf(float v) { return static_cast<std::int64_t>(std::floor(static_cast<double>(v) / kCell)); }

std::uint64_t cellKey(std::int64_t x, std::int64_t y, std::int64_t z)
{
    // Mixes the three cell numbers; collisions only put more candidates in one list.
    std::uint64_t h = static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull;
    // Negative cell numbers wrap round as unsigned values, which is well defined and gives the
    // same key each time.
    h ^= static_cast<std::uint64_t>(y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= static_cast<std::uint64_t>(z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return h;
}

bool finite(const math::Vector3f& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Cell numbers stay far inside the 64-bit range for coordinates a house can hold.
constexpr float kLargestGridCoordinate = 1.0e12f;

// At the limit a cell number is about 1e12 * 65536 = 6.6e16, well below the 9.2e18 a signed 64-bit
// number holds.
bool inGrid(const math::Vector3f& p)
{
    return finite(p) && std::fabs(p.x) < kLargestGridCoordinate && std::fabs(p.y) < kLargestGridCoordinate &&
           std::fabs(p.z) < kLargestGridCoordinate;
}

} // namespace

bool PrintVertexMerge::samePosition(const math::Vector3f& a, const math::Vector3f& b)
{
    return near(a.x, b.x) && near(a.y, b.y) && near(a.z, b.z);
}

bool PrintVertexMerge::sameTexCoord(const math::Vector2f& a, const math::Vector2f& b)
{
    return near(a.x, b.x) && near(a.y, b.y);
}

void PrintVertexMerge::mergePairwise(const std::vector<math::Vector3f>& positions,
                                     const std::vector<math::Vector2f>* texCoords, std::vector<std::uint32_t>& remap,
                                     std::vector<std::uint32_t>& kept)
{
    const std::size_t n = positions.size();
    std::vector<std::uint32_t> owner(n, 0);
    std::vector<bool> removed(n, false);
    remap.assign(n, 0);
    kept.clear();
    for (std::size_t i = 0; i < n; ++i) {
        // A dropped vertex does not attract others, so equality is not chained. With x = 0,
        // 0.000008 and 0.000016 the second joins the first, but the third is too far from the
        // first and is kept: `kept` is {0, 2} and `remap` is {0, 0, 1}.
        if (removed[i])
            continue;
        const auto keptNumber = static_cast<std::uint32_t>(kept.size());
        kept.push_back(static_cast<std::uint32_t>(i));
        remap[i] = keptNumber;
        for (std::size_t j = i + 1; j < n; ++j) {
            if (removed[j] || !samePosition(positions[i], positions[j]))
                continue;
            if (texCoords && !sameTexCoord((*texCoords)[i], (*texCoords)[j]))
                continue;
            removed[j] = true;
            remap[j] = keptNumber;
        }
    }
}

void PrintVertexMerge::mergeGrid(const std::vector<math::Vector3f>& positions,
                                 const std::vector<math::Vector2f>* texCoords, std::vector<std::uint32_t>& remap,
                                 std::vector<std::uint32_t>& kept)
{
    const std::size_t n = positions.size();
    remap.assign(n, 0);
    kept.clear();
    // Kept vertex numbers (into `kept`) per cell, in increasing order.
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> cells;
    cells.reserve(n);
    // Kept vertices outside the grid. Keeping them apart loses no match: near 1e12 neighbouring
    // floats are thousands of units apart, so a vertex beyond the limit cannot be within the
    // tolerance of one inside it.
    std::vector<std::uint32_t> huge;
    for (std::size_t v = 0; v < n; ++v) {
        const math::Vector3f& p = positions[v];
        // Non-finite coordinates equal nothing; huge ones are searched one by one.
        if (!inGrid(p)) {
            std::uint32_t match = UINT32_MAX;
            if (finite(p))
                for (std::uint32_t candidate : huge) {
                    const std::uint32_t source = kept[candidate];
                    if (samePosition(positions[source], p) &&
                        (!texCoords || sameTexCoord((*texCoords)[source], (*texCoords)[v]))) {
                        // The list grows in kept order, so the first match is also the earliest
                        // kept vertex, as in mergePairwise.
                        match = candidate;
                        break;
                    }
                }
            if (match != UINT32_MAX) {
                remap[v] = match;
                continue;
            }
            remap[v] = static_cast<std::uint32_t>(kept.size());
            if (finite(p))
                huge.push_back(remap[v]);
            kept.push_back(static_cast<std::uint32_t>(v));
            continue;
        }
        const std::int64_t cx = cellOf(p.x), cy = cellOf(p.y), cz = cellOf(p.z);
        std::uint32_t best = UINT32_MAX;
        // Two equal vertices can lie on either side of a cell border on any axis, so the
        // neighbours one step away are searched too.
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy)
                for (std::int64_t dz = -1; dz <= 1; ++dz) {
                    auto it = cells.find(cellKey(cx + dx, cy + dy, cz + dz));
                    if (it == cells.end())
                        continue;
                    for (std::uint32_t candidate : it->second) {
                        // `best` is the lowest match from the cells seen so far. Lists are in
                        // increasing order, so nothing further on in this one can beat it. Without
                        // this the winner would depend on the order of the cells.
                        if (candidate >= best)
                            break;
                        const std::uint32_t source = kept[candidate];
                        if (!samePosition(positions[source], p))
                            continue;
                        if (texCoords && !sameTexCoord((*texCoords)[source], (*texCoords)[v]))
                            continue;
                        best = candidate;
                        break;
                    }
                }
        if (best != UINT32_MAX) {
            remap[v] = best;
            continue;
        }
        const auto number = static_cast<std::uint32_t>(kept.size());
        kept.push_back(static_cast<std::uint32_t>(v));
        remap[v] = number;
        // Only kept vertices enter the grid; entering dropped ones would chain merges and part
        // from the pairwise result.
        cells[cellKey(cx, cy, cz)].push_back(number);
    }
}

} // namespace engine3D
