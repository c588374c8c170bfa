#pragma once

#include <cstddef>

namespace dmvtest {

class HouseFixture;

struct GridHouseShape {
    int columns = 1;
    int rows = 1;
    float cellWidth = 4.0f;
    float cellDepth = 3.0f;
    // Free walls, one across the middle of each of the first rooms.
    int freeWalls = 0;
    // A room on every contour.
    bool rooms = false;
    // Windows (placement kind 2), one in the middle of the first wall of each of the first
    // contours.
    int openings = 0;
    // Armchairs of 0.87 x 0.92 x 0.87 m (catalogue type "armchair"), placed room by room on a
    // 3 x 2 slot layout.
    int armchairs = 0;
};

// What the generator made.
struct GridHouse {
    std::size_t walls = 0;
    std::size_t contours = 0;
    std::size_t rooms = 0;
    std::size_t openings = 0;
    std::size_t armchairs = 0;
};

// A columns x rows grid of closed contours (one per room, counter-clockwise) on shared control
// points, so each inner wall carries two contours; faces at 0.1, height 2.5; rooms and windows
// and armchairs as the shape asks.
GridHouse buildGridHouse(HouseFixture& house, const GridHouseShape& shape);

// The shape with about `walls` walls: a near-square grid, plus free walls for the rest.
GridHouseShape gridShapeForWalls(std::size_t walls);

} // namespace dmvtest
