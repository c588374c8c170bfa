/*
 * Checks what a storey derives from its elements, using small houses whose results can be worked
 * out by hand: outlines and area, room lookup, wire snapping, top altitude and the span of
 * volumes. Storeys at 3.0 show whether a storey's own altitude is added exactly once.
 */
#include <gtest/gtest.h>

#include "Architecture/Architecture.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Room.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Architecture/Wire.h"
#include "support/HouseFixture.h"

using namespace arch;

TEST(StoreyGeometryTest, OutlinesAreasAndRoomLookupCountNestedRoomsOnce)
{
    dmvtest::HouseFixture house;
    Storey& storey = house.storey();
    EXPECT_TRUE(storey.getGeometry().empty());
    EXPECT_EQ(storey.getAreaSize(), 0.0f);

    Room* outer = house.addRoom(house.addChain({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true));
    ASSERT_EQ(storey.getOutdoorGeometry().size(), 1u);
    const float area = storey.getAreaSize();
    EXPECT_GT(area, 100.0f) << "the outer outline runs along the walls' outer faces";
    // A room inside the first adds no outline and no area.
    house.addRoom(house.addChain({{2, 2}, {4, 2}, {4, 4}, {2, 4}}, true));
    EXPECT_EQ(storey.getGeometry().size(), 1u);
    EXPECT_EQ(storey.getAreaSize(), area);
    // (9, 9) is in the outer room and clear of the inner one, which ends at 4, so just one answer
    // is possible.
    EXPECT_EQ(storey.findRoomAt({9, 9}), outer);
    EXPECT_EQ(storey.findRoomAt({50, 50}), nullptr);
}

TEST(StoreyGeometryTest, WireEndsSnapWithinTheRadiusButNotToTheirOwnWire)
{
    dmvtest::HouseFixture house;
    Wire* own = house.addWire({0, 0, 0}, {1, 0, 0});
    house.addWire({3, 0, 0}, {5, 0, 0});
    math::Vector3f point(1, 0, 0);
    // The point sits on an end of its own wire, at distance 0, which must not count. The nearest
    // foreign end is at x = 3, so a radius of 1.9 fails and exactly 2.0 succeeds. A successful
    // call moves the point.
    EXPECT_FALSE(house.storey().snapToWireEnd(own, point, 1.9f));
    EXPECT_TRUE(house.storey().snapToWireEnd(own, point, 2.0f));
    EXPECT_EQ(point, math::Vector3f(3, 0, 0));
    // 1 + 2: the snap moved the point passed in and left the wire itself alone.
    EXPECT_FLOAT_EQ(house.storey().getWiresLength(), 3.0f);
}

// The top of the highest storey is its altitude plus what stands on it, counted once.
TEST(StoreyGeometryTest, TopAltitudeCountsTheStoreyAltitudeOnce)
{
    dmvtest::HouseFixture house;
    house.addFreeWall({0, 0}, {4, 0});
    EXPECT_FLOAT_EQ(house.architecture().getTopAltitude(), 2.5f);
    house.useStorey(house.architecture().createStorey(3.0f));
    house.addFreeWall({0, 0}, {4, 0});
    // 3.0 + 2.5; adding the storey's altitude twice would give 8.5.
    EXPECT_FLOAT_EQ(house.architecture().getTopAltitude(), 5.5f);
    house.addObject(Object::FreeStanding, {1, 1});
    // The object stays below the top of the wall, so the result does not change.
    EXPECT_FLOAT_EQ(house.storey().computeTopAltitude(), 5.5f);
}

// The chain is 2.5 high on a storey at 3.0, so the wall's and the room's volumes must both run
// from 3.0 to 5.5 in absolute altitude, not from 0.
TEST(StoreyGeometryTest, VolumesSpanAltitudesOnAnUpperStorey)
{
    dmvtest::HouseFixture house;
    house.useStorey(house.architecture().createStorey(3.0f));
    NodeList* contour = house.addChain({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, true, 0.1f, 2.5f);
    Room* room = house.addRoom(contour);
    ASSERT_NE(room, nullptr);
    Wall* wall = house.storey().getWalls().front();
    ASSERT_FALSE(wall->volumes().empty());
    EXPECT_FLOAT_EQ(wall->volumes().front()->bottom(), 3.0f);
    EXPECT_FLOAT_EQ(wall->volumes().front()->top(), 5.5f);
    ASSERT_FALSE(room->volumes().empty());
    EXPECT_FLOAT_EQ(room->volumes().front()->bottom(), 3.0f);
    EXPECT_FLOAT_EQ(room->volumes().front()->top(), 5.5f);
    // The faces stand between the same altitudes.
    std::vector<std::vector<math::Vector3f>> faces;
    wall->buildFaces(0, faces, 0);
    ASSERT_FALSE(faces.empty());
    // In the faces y is the altitude. Both values are exact in a float, so plain equality works.
    for (const math::Vector3f& p : faces.front())
        EXPECT_TRUE(p.y == 3.0f || p.y == 5.5f) << p.y;
}
