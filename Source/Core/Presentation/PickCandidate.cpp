/*
 * Turns the depth grids of a region pick into scored candidates and appends the eligible ones to
 * the output list, which it then sorts. One pass over the groups collects what each candidate
 * covers by itself, and a second lets the candidates compete for one shared grid; the largest
 * squares found in the two give the visibility. Narrow gaps are filled afterwards, because the
 * filling reads the visibility and must not change it. Distances, world point and score come from
 * the filled grid. Candidates keep pointers to the coverage records, so the groups must outlive
 * them.
 */
#include "Core/Presentation/PickCandidate.h"

#include <algorithm>
#include <cmath>

namespace core {

namespace {

constexpr int kGrid = PickCandidate::kGrid;
constexpr float kFar = PickCandidate::kFar;
constexpr int kCentre = kGrid / 2;

std::size_t at(int column, int row) { return static_cast<std::size_t>(row * kGrid + column); }

// Side of the largest square of cells that pass.
template <typename Pass>
int largestSquare(Pass&& pass)
{
    // Each entry becomes the side of the largest passing square whose last row and column end at
    // that cell. It is one more than the smallest of the entries to the left, above and diagonally
    // between: 2, 2 and 1 give 2. Cells that fail keep 0, which stops squares from growing across
    // them.
    std::vector<int> count(static_cast<std::size_t>(kGrid * kGrid), 0);
    int best = 0;
    for (int row = 0; row < kGrid; ++row)
        for (int column = 0; column < kGrid; ++column) {
            if (!pass(column, row))
                continue;
            int c = 1;
            if (row > 0 && column > 0)
                c = 1 + std::min({count[at(column - 1, row)], count[at(column, row - 1)], count[at(column - 1, row - 1)]});
            count[at(column, row)] = c;
            best = std::max(best, c);
        }
    return best;
}

// A cell of the grid the candidates compete for. comparison is the depth to beat and is reset
// alone when a group clears the depth, so owner and nearest keep the last winner until another
// sample takes the cell.
struct OwnerCell {
    PickCandidate* owner = nullptr;
    float nearest = kFar;
    float comparison = kFar;
};

// Along one line of cells (rows or columns), gaps in a candidate's cells narrower than the
// radius are filled where the interpolated depth lies in front.
void fillGaps(PickCandidate& c, std::vector<OwnerCell>& grid, float radius, float cell, bool rows)
{
    // line is the row when filling along rows and the column otherwise, so the same loop serves
    // both directions.
    auto index = [rows](int line, int i) { return rows ? at(i, line) : at(line, i); };
    for (int line = 0; line < kGrid; ++line) {
        int i = 0;
        while (i < kGrid) {
            while (i < kGrid && grid[index(line, i)].owner != &c)
                ++i;
            while (i + 1 < kGrid && grid[index(line, i + 1)].owner == &c)
                ++i;
            if (i >= kGrid)
                break;
            // w is the last cell of one run of the candidate and u the first cell of its next run;
            // the cells strictly between them form the gap.
            const int w = i;
            int u = w + 1;
            while (u < kGrid && grid[index(line, u)].owner != &c)
                ++u;
            if (u >= kGrid)
                break;
            // The width is measured from w to u: with cells of 4 pixels and u - w = 3, the gap is
            // filled when the radius is above 12 pixels.
            if (u - w > 1 && radius > cell * static_cast<float>(u - w)) {
                const float dw = grid[index(line, w)].nearest;
                const float du = grid[index(line, u)].nearest;
                for (int p = w + 1; p < u; ++p) {
                    OwnerCell& g = grid[index(line, p)];
                    if (g.owner == &c)
                        continue;
                    // With w = 4 and u = 8, cell 5 has f = 0.25 and takes three quarters of its
                    // depth from w. The sample comes from the closer end, since a filled cell may
                    // later be unprojected with that sample's matrices.
                    const float f = static_cast<float>(p - w) / static_cast<float>(u - w);
                    const float h = du * f + dw * (1.0f - f);
                    // The filling takes empty cells and cells of owners less than half visible; an
                    // owner seen better than that keeps its cell even when it lies behind.
                    if (g.nearest > h && (!g.owner || g.owner->visibility < 0.5f)) {
                        PickCandidate::Cell& own = c.cells[index(line, p)];
                        own.nearest = h;
                        own.sample = c.cells[index(line, f < 0.5f ? w : u)].sample;
                        g.owner = &c;
                        g.nearest = h;
                    }
                }
            }
            // The run starting at u is the left side of the next possible gap.
            i = u;
        }
    }
}

} // namespace

bool PickCandidate::before(const PickCandidate& a, const PickCandidate& b)
{
    if (b.score >= a.score - 0.001f && b.score <= a.score + 0.001f)
        return a.nearestDistance < b.nearestDistance;
    return a.score > b.score;
}

void rankPickCandidates(const std::vector<engine3D::PickGroupResult>& groups, float radius, float halfSide,
                        PickKeyOf keyOf, PickCandidateList& out)
{
    const float side = 2.0f * halfSide;
    const float cell = side / static_cast<float>(kGrid);
    PickCandidateList candidates;
    auto candidateOf = [&candidates](const void* key) -> PickCandidate* {
        for (auto& c : candidates)
            if (c->key == key)
                return c.get();
        // The list holds pointers, so growing it leaves the candidates where they are and the
        // addresses kept in the grid stay valid.
        candidates.push_back(std::make_unique<PickCandidate>());
        candidates.back()->key = key;
        return candidates.back().get();
    };
    std::vector<PickCandidate*> sampleOwner;
    for (const engine3D::PickGroupResult& group : groups) {
        // A group that clears the depth lies over the earlier ones: with comparison reset, its
        // samples win even when they are farther away. nearest is left alone, so cells the group
        // does not reach keep their earlier hit.
        if (group.clearsDepth)
            for (auto& c : candidates)
                for (PickCandidate::Cell& x : c->cells)
                    x.comparison = kFar;
        for (const engine3D::CoverageRecord& sample : group.records) {
            // Without keyOf, or for a null key, the samples gather in one candidate with a null
            // key, and so they still hide what is behind them.
            PickCandidate* c = candidateOf(keyOf ? keyOf(sample.pickable) : nullptr);
            const int index = static_cast<int>(c->samples.size());
            c->samples.push_back(&sample);
            for (std::size_t k = 0; k < c->cells.size() && k < sample.depth.size(); ++k)
                if (sample.depth[k] < c->cells[k].comparison) {
                    c->cells[k].comparison = c->cells[k].nearest = sample.depth[k];
                    c->cells[k].sample = index;
                }
        }
    }
    for (auto& c : candidates) {
        // Measured on the candidate's own cells, so whatever stands in front of it makes no
        // difference here.
        c->coveredSquareCells = largestSquare([&c](int x, int y) { return c->cells[at(x, y)].nearest != kFar; });
        c->coveredSquarePixels = static_cast<float>(c->coveredSquareCells) * cell;
    }

    std::vector<OwnerCell> grid(static_cast<std::size_t>(kGrid * kGrid));
    for (const engine3D::PickGroupResult& group : groups) {
        if (group.clearsDepth)
            for (OwnerCell& g : grid)
                g.comparison = kFar;
        // The same contest as above, but between candidates. Their keys were met in the first
        // pass, so this finds them and adds none.
        for (const engine3D::CoverageRecord& sample : group.records) {
            PickCandidate* c = candidateOf(keyOf ? keyOf(sample.pickable) : nullptr);
            for (std::size_t k = 0; k < grid.size() && k < sample.depth.size(); ++k)
                if (sample.depth[k] < grid[k].comparison) {
                    grid[k].comparison = grid[k].nearest = sample.depth[k];
                    grid[k].owner = c;
                }
        }
    }
    if (candidates.empty())
        return;
    for (auto& c : candidates) {
        PickCandidate* self = c.get();
        c->visibleSquareCells = largestSquare([&grid, self](int x, int y) { return grid[at(x, y)].owner == self; });
        c->visibleSquarePixels = static_cast<float>(c->visibleSquareCells) * cell;
        c->visibleSquareBySide = side > 0.0f ? c->visibleSquarePixels / side : 0.0f;
        // A candidate covering a square of 6 cells, of which a square of 3 stays in view, has a
        // visibility of 0.5. One that covers next to nothing gets 0, which also avoids dividing by
        // zero.
        c->visibility = c->coveredSquarePixels < 0.001f ? 0.0f : c->visibleSquarePixels / c->coveredSquarePixels;
    }
    // Rows are done for the whole list before columns, so the second direction builds on the cells
    // filled by the first.
    for (auto& c : candidates)
        fillGaps(*c, grid, radius, cell, true);
    for (auto& c : candidates)
        fillGaps(*c, grid, radius, cell, false);

    for (auto& c : candidates) {
        int counted = 0;
        float sx = 0.0f, sy = 0.0f;
        for (int row = 0; row < kGrid; ++row)
            for (int column = 0; column < kGrid; ++column) {
                if (grid[at(column, row)].owner != c.get())
                    continue;
                // Offsets are taken from the centre cell, which therefore has distance 0. Their
                // sign does not matter, as they end up in lengths.
                const float ox = static_cast<float>(kCentre - column) * cell;
                const float oy = static_cast<float>(kCentre - row) * cell;
                const float d = std::sqrt(ox * ox + oy * oy);
                if (d > radius)
                    continue;
                ++counted;
                sx += ox;
                sy += oy;
                if (d < c->nearestDistance) {
                    c->nearestDistance = d;
                    c->nearestColumn = column;
                    c->nearestRow = row;
                }
            }
        if (counted > 0)
            c->centroidDistance = std::sqrt((sx / counted) * (sx / counted) + (sy / counted) * (sy / counted));
        if (c->nearestColumn >= 0) {
            const PickCandidate::Cell& nearest = c->cells[at(c->nearestColumn, c->nearestRow)];
            if (nearest.sample >= 0 && nearest.sample < static_cast<int>(c->samples.size())) {
                const engine3D::CoverageRecord* s = c->samples[static_cast<std::size_t>(nearest.sample)];
                // The half moves the point from the cell's corner to its middle; the depth is the
                // one stored for that cell, interpolated if the cell was filled.
                const math::Vector4<float> p{static_cast<float>(c->nearestColumn) + 0.5f,
                                             static_cast<float>(c->nearestRow) + 0.5f, nearest.nearest, 1.0f};
                const math::Vector4<float> v = math::Matrix4<float>::transformVector4(s->inverseGridProjection, p);
                if (v.w != 0.0f) {
                    c->viewDepth = -v.z / v.w;
                    const math::Vector4<float> world = math::Matrix4<float>::transformVector4(
                        s->inverseView, {v.x / v.w, v.y / v.w, v.z / v.w, 1.0f});
                    c->worldPoint = {world.x, world.y, world.z};
                }
            }
        }
        // Ranking needs a cell strictly inside the radius and a visibility above 0.05. The negated
        // comparisons drop a NaN as well.
        if (!(c->nearestDistance < radius) || !(c->visibility > 0.05f))
            continue;
        c->nearestDistanceBySide = halfSide > 0.0f ? c->nearestDistance / halfSide : 0.0f;
        c->nearestDistanceByRadius = radius > 0.0f ? c->nearestDistance / radius : 0.0f;
        c->centroidDistanceByRadius = radius > 0.0f ? c->centroidDistance / radius : 0.0f;
        c->distanceTerm = -c->nearestDistanceByRadius;
        // Size counts against a candidate, so a small thing can win over the large one around it.
        // The term bottoms out at -1.05, visibility adds at most 1 and distance takes away less
        // than 1. Half the radius away, a tenth of the side wide and half visible gives -0.5 - 0.3
        // + 1 = 0.2.
        c->sizeTerm = -5.0f * 0.6f * std::min(0.35f, std::max(0.0f, c->visibleSquareBySide));
        c->visibilityTerm = 5.0f * std::min(0.2f, std::max(0.0f, c->visibility));
        c->score = c->sizeTerm + c->distanceTerm + c->visibilityTerm;
        // Only the pointer moves, so the grid's owner addresses still serve the candidates that
        // follow.
        out.push_back(std::move(c));
    }
    // Stable: the tolerance makes the order no strict weak ordering, which std::sort may run past.
    std::stable_sort(out.begin(), out.end(),
              [](const std::unique_ptr<PickCandidate>& a, const std::unique_ptr<PickCandidate>& b) {
                  return PickCandidate::before(*a, *b);
              });
}

} // namespace core
