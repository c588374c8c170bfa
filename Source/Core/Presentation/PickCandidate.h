#pragma once

#include <memory>
#include <vector>

#include "Engine3D/Scene/PickLayer.h"
#include "Math/Vector3.h"

namespace core {

// One thing found by a region pick around the pointer, with how well it is seen there.
struct PickCandidate {
    static constexpr int kGrid = engine3D::CoverageRecord::kGridSize;
    static constexpr float kFar = engine3D::CoverageRecord::kEmpty;
    struct Cell {
        int sample = -1;
        float nearest = kFar;
        float comparison = kFar;
    };

    const void* key = nullptr;
    std::vector<const engine3D::CoverageRecord*> samples;
    std::vector<Cell> cells = std::vector<Cell>(static_cast<std::size_t>(kGrid * kGrid));
    float nearestDistance = kFar;
    int nearestColumn = -1;
    int nearestRow = -1;
    float nearestDistanceBySide = 0.0f;
    float nearestDistanceByRadius = 0.0f;
    float centroidDistance = 0.0f;
    float centroidDistanceByRadius = 0.0f;
    math::Vector3<float> worldPoint{0, 0, 0};
    float viewDepth = 0.0f;
    int coveredSquareCells = 0;
    float coveredSquarePixels = 0.0f;
    int visibleSquareCells = 0;
    float visibleSquarePixels = 0.0f;
    float visibleSquareBySide = 0.0f;
    float visibility = 0.0f;
    float sizeTerm = 0.0f;
    float visibilityTerm = 0.0f;
    float distanceTerm = 0.0f;
    float score = 0.0f;

    // Scores within 0.001 of each other go by nearest distance.
    static bool before(const PickCandidate& a, const PickCandidate& b);
};

using PickCandidateList = std::vector<std::unique_ptr<PickCandidate>>;

// Turns the depth grids of a region pick into candidates, best first. keyOf names the
// candidate a pickable belongs to (null: none); radius in pixels, halfSide the region's.
using PickKeyOf = const void* (*)(const engine3D::Pickable* pickable);
void rankPickCandidates(const std::vector<engine3D::PickGroupResult>& groups, float radius, float halfSide,
                        PickKeyOf keyOf, PickCandidateList& out);

} // namespace core
