#include "support/GridHouse.h"

#include <algorithm>

#include "Architecture/NodeList.h"
#include "Architecture/Shallow.h"
#include "Architecture/Storey.h"
#include "support/HouseFixture.h"

namespace dmvtest {

GridHouse buildGridHouse(HouseFixture& house, const GridHouseShape& shape)
{
    GridHouse made;
    house.inGroup([&] {
        for (int row = 0; row < shape.rows; ++row) {
            for (int column = 0; column < shape.columns; ++column) {
                const float x0 = column * shape.cellWidth, x1 = x0 + shape.cellWidth;
                const float y0 = row * shape.cellDepth, y1 = y0 + shape.cellDepth;
                arch::NodeList* contour = house.addChain({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, true);
                ++made.contours;
                if (shape.rooms && house.addRoom(contour))
                    ++made.rooms;
                if (static_cast<int>(made.openings) < shape.openings
                    && house.addObject(2, {(x0 + x1) * 0.5f, y0}, contour, contour->firstNode()))
                    ++made.openings;
            }
        }
        const int rooms = shape.columns * shape.rows;
        for (int i = 0; i < shape.freeWalls && i < rooms; ++i) {
            const float x0 = (i % shape.columns) * shape.cellWidth;
            const float y = (i / shape.columns) * shape.cellDepth + shape.cellDepth * 0.5f;
            house.addFreeWall({x0 + 0.5f, y}, {x0 + shape.cellWidth - 0.5f, y});
        }
        int placed = 0;
        for (int cell = 0; cell < rooms && placed < shape.armchairs; ++cell) {
            const float x0 = (cell % shape.columns) * shape.cellWidth;
            const float y0 = (cell / shape.columns) * shape.cellDepth;
            for (int slot = 0; slot < 6 && placed < shape.armchairs; ++slot, ++placed) {
                arch::ShallowObject chair;
                chair.transform.position = {x0 + shape.cellWidth * (1 + slot % 3) / 4.0f,
                                            y0 + shape.cellDepth * (1 + slot / 3) / 3.0f, 0.0f};
                chair.bounds = math::AABB3f({-0.435f, -0.46f, 0.0f}, {0.435f, 0.46f, 0.87f});
                chair.typeName = "armchair";
                if (house.storey().createObject(chair))
                    ++made.armchairs;
            }
        }
    });
    made.walls = house.storey().getWalls().size();
    return made;
}

GridHouseShape gridShapeForWalls(std::size_t walls)
{
    // columns c, rows r: c (r + 1) + r (c + 1) walls.
    GridHouseShape shape;
    int n = 1;
    while (static_cast<std::size_t>(2 * (n + 1) * (n + 2)) <= walls)
        ++n;
    shape.columns = n;
    shape.rows = n;
    const std::size_t grid = static_cast<std::size_t>(2 * n * (n + 1));
    const std::size_t rest = walls > grid ? walls - grid : 0;
    shape.freeWalls = static_cast<int>(std::min<std::size_t>(rest, static_cast<std::size_t>(n * n)));
    return shape;
}

} // namespace dmvtest
