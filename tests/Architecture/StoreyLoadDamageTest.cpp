#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Architecture/Architecture.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Room.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Architecture/architecture.pb.h"
#include "Platform/Logger.h"
#include "support/HouseFixture.h"
#include "support/TestSupport.h"

using namespace arch;

namespace {

// Two rooms side by side, the left one with a hole, a free wall.
proto::arch::Storey savedHouse()
{
    dmvtest::HouseFixture house;
    NodeList* left = house.addChain({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, true);
    NodeList* hole = house.addChain({{1, 1}, {2, 1}, {2, 2}, {1, 2}}, true);
    NodeList* right = house.addChain({{4, 0}, {8, 0}, {8, 4}, {4, 4}}, true);
    house.addFreeWall({10, 0}, {10, 4});
    house.inGroup([&] {
        house.addRoom(left, {hole});
        house.addRoom(right);
    });
    proto::arch::Storey message;
    house.storey().saveToProto(&message);
    return message;
}

std::uint32_t idOf(const proto::arch::Element& element)
{
    return element.super().id().value();
}

// Reads everything a view reads, then takes the storey apart element by element.
void exercise(Storey& storey, dmvtest::HouseFixture& house)
{
    for (Room* room : storey.getRooms()) {
        (void)room->getGeometry();
        (void)room->getIndoorAreaSize();
    }
    for (Wall* wall : storey.getWalls())
        (void)wall->getGeometry();
    (void)storey.getGeometry();
    house.inGroup([&] {
        while (!storey.getNodeLists().empty())
            storey.destroyNodeListRecursive(storey.getNodeLists().front());
    });
    for (Room* room : storey.getRooms())
        (void)room->getGeometry();
    house.undoStack().undo();
    for (Room* room : storey.getRooms())
        (void)room->getGeometry();
}

} // namespace

TEST(StoreyLoadDamageTest, EveryBrokenCrossReferenceKeepsTheFirstClaimWithOneWarning)
{
    struct Case {
        const char* name;
        std::function<void(proto::arch::Storey&)> damage;
        int rooms, holes, walls;
    };
    const proto::arch::Storey intact = savedHouse();
    ASSERT_EQ(intact.rooms_size(), 2);
    const std::uint32_t holeList = intact.rooms(0).hole_ids(0).value();
    const std::uint32_t leftList = intact.rooms(0).contour_id().value();
    const int walls = intact.walls_size();
    const Case cases[] = {
        {"two rooms on one contour",
         [&](proto::arch::Storey& m) { m.mutable_rooms(1)->mutable_contour_id()->set_value(leftList); }, 1, 1, walls},
        {"a hole that is the room's own contour",
         [&](proto::arch::Storey& m) { m.mutable_rooms(0)->mutable_hole_ids(0)->set_value(leftList); }, 2, 0, walls},
        {"a hole claimed by two rooms",
         [&](proto::arch::Storey& m) { m.mutable_rooms(1)->add_hole_ids()->set_value(holeList); }, 2, 1, walls},
        {"a hole repeated many times",
         [&](proto::arch::Storey& m) {
             for (int i = 0; i < 50; ++i)
                 m.mutable_rooms(0)->add_hole_ids()->set_value(holeList);
         },
         2, 1, walls},
        {"a node in two lists",
         [&](proto::arch::Storey& m) {
             *m.mutable_node_lists(2)->add_node_ids() = m.node_lists(0).node_ids(0);
         },
         2, 1, walls},
        {"a node twice in one list",
         [&](proto::arch::Storey& m) {
             for (int i = 0; i < 20; ++i)
                 *m.mutable_node_lists(0)->add_node_ids() = m.node_lists(0).node_ids(1);
         },
         2, 1, walls},
        {"a wall end naming a node",
         [&](proto::arch::Storey& m) {
             m.mutable_walls(0)->mutable_start_control_point_id()->set_value(idOf(m.nodes(0).super()));
         },
         2, 1, walls - 1},
        {"a control point naming a missing node",
         [&](proto::arch::Storey& m) {
             for (int i = 0; i < 10; ++i)
                 m.mutable_control_points(0)->add_node_ids()->set_value(777777);
         },
         2, 1, walls},
        {"two walls on one pair of control points",
         [&](proto::arch::Storey& m) {
             proto::arch::Wall* twin = m.add_walls();
             *twin = m.walls(0);
             twin->mutable_super()->mutable_super()->mutable_super()->mutable_id()->set_value(888888);
         },
         2, 1, walls},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        proto::arch::Storey message = intact;
        c.damage(message);
        dmvtest::LogCapture log;
        dmvtest::HouseFixture house;
        house.storey().loadFromProto(message);
        EXPECT_EQ(log.count(Logger::WARNING) + log.count(Logger::ERROR), 1);
        Storey& storey = house.storey();
        ASSERT_EQ(static_cast<int>(storey.getRooms().size()), c.rooms);
        int holes = 0;
        for (Room* room : storey.getRooms())
            holes += static_cast<int>(room->holes().size());
        EXPECT_EQ(holes, c.holes);
        EXPECT_EQ(static_cast<int>(storey.getWalls().size()), c.walls);
        exercise(storey, house);
    }
}

TEST(StoreyLoadDamageTest, CoordinatesPastTheSaneRangeAreRefusedLikeNaN)
{
    proto::arch::Storey message = savedHouse();
    // One flipped exponent bit.
    message.mutable_nodes(1)->mutable_position()->set_x(5.5e19f);
    dmvtest::LogCapture log;
    dmvtest::HouseFixture house;
    house.storey().loadFromProto(message);
    EXPECT_TRUE(log.contains(Logger::WARNING, "finite"));
    for (Node* node : house.storey().getNodes())
        EXPECT_LE(std::fabs(node->position().x), 1e5f);
    exercise(house.storey(), house);
}
