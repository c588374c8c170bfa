/*
 * Loads houses whose saved messages were damaged on purpose and checks that what remains can be
 * used and that the log tells of the damage. Each test starts from an intact message, breaks a
 * copy or the message itself, starts a log capture and loads into a fresh fixture. Broken
 * references are then tested by reading, destroying and undoing the storey, and broken numbers by
 * checking that what is derived from them stays finite and within limits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Architecture/Architecture.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Plan.h"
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
    // The order of creation matters, because the tests pick their targets by index: room 0 is the
    // left one with the hole, and node lists 0, 1 and 2 are left, hole and right.
    house.inGroup([&] {
        house.addRoom(left, {hole});
        house.addRoom(right);
    });
    proto::arch::Storey message;
    house.storey().saveToProto(&message);
    return message;
}

// The id lies one level below the element record, so a node is passed as node.super().
std::uint32_t idOf(const proto::arch::Element& element)
{
    return element.super().id().value();
}

// Reads everything a view reads, then takes the storey apart element by element.
void exercise(Storey& storey, dmvtest::HouseFixture& house)
{
    // The values are thrown away: the point is to make each one be computed on the loaded data.
    for (Room* room : storey.getRooms()) {
        (void)room->getGeometry();
        (void)room->getIndoorAreaSize();
    }
    for (Wall* wall : storey.getWalls())
        (void)wall->getGeometry();
    (void)storey.getGeometry();
    // Everything goes in one group, so the single undo below brings it all back. The front list is
    // read afresh on each turn, since a recursive destruction may change the collection.
    house.inGroup([&] {
        while (!storey.getNodeLists().empty())
            storey.destroyNodeListRecursive(storey.getNodeLists().front());
    });
    // Rooms that are still there after their node lists are gone must cope with being read.
    for (Room* room : storey.getRooms())
        (void)room->getGeometry();
    house.undoStack().undo();
    // After the undo the geometry has to be computable again from the restored elements.
    for (Room* room : storey.getRooms())
        (void)room->getGeometry();
}

} // namespace

TEST(StoreyLoadDamageTest, EveryBrokenCrossReferenceKeepsTheFirstClaimWithOneWarning)
{
    // One kind of damage and the numbers of rooms, holes and walls that must be left after the
    // load. The intact house has two rooms and one hole.
    struct Case {
        const char* name;
        std::function<void(proto::arch::Storey&)> damage;
        int rooms, holes, walls;
    };
    // The cases compare with this message and copy it, so it is never changed itself.
    const proto::arch::Storey intact = savedHouse();
    ASSERT_EQ(intact.rooms_size(), 2);
    const std::uint32_t holeList = intact.rooms(0).hole_ids(0).value();
    const std::uint32_t leftList = intact.rooms(0).contour_id().value();
    const int walls = intact.walls_size();
    // The first claim wins. With two rooms on one contour the second room goes, while the first
    // keeps its hole and the walls stay, which gives 1, 1 and all walls. A room naming its own
    // contour as a hole loses just that hole.
    const Case cases[] = {
        {"two rooms on one contour",
         [&](proto::arch::Storey& m) { m.mutable_rooms(1)->mutable_contour_id()->set_value(leftList); }, 1, 1, walls},
        {"a hole that is the room's own contour",
         [&](proto::arch::Storey& m) { m.mutable_rooms(0)->mutable_hole_ids(0)->set_value(leftList); }, 2, 0, walls},
        {"a hole claimed by two rooms",
         [&](proto::arch::Storey& m) { m.mutable_rooms(1)->add_hole_ids()->set_value(holeList); }, 2, 1, walls},
        {"a hole repeated many times",
         [&](proto::arch::Storey& m) {
             // With the original that makes 51 references to one list: they must come out as one
             // hole and one log entry, not fifty.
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
             // Twenty repeats of a node the list already has.
             for (int i = 0; i < 20; ++i)
                 *m.mutable_node_lists(0)->add_node_ids() = m.node_lists(0).node_ids(1);
         },
         2, 1, walls},
        {"a wall end naming a node",
         [&](proto::arch::Storey& m) {
             // The id exists but belongs to a node, not a control point, so finding the id is not
             // enough. The wall cannot stand without that end and is dropped, hence walls - 1.
             m.mutable_walls(0)->mutable_start_control_point_id()->set_value(idOf(m.nodes(0).super()));
         },
         2, 1, walls - 1},
        {"a control point naming a missing node",
         [&](proto::arch::Storey& m) {
             // An id that nothing in the house uses, named ten times; the control point survives
             // and the log still gets one entry.
             for (int i = 0; i < 10; ++i)
                 m.mutable_control_points(0)->add_node_ids()->set_value(777777);
         },
         2, 1, walls},
        {"two walls on one pair of control points",
         [&](proto::arch::Storey& m) {
             proto::arch::Wall* twin = m.add_walls();
             *twin = m.walls(0);
             // The twin gets an id of its own, so the clash is over the pair of control points and
             // not over a repeated id. The first wall stays, and the count is that of the intact
             // house.
             twin->mutable_super()->mutable_super()->mutable_super()->mutable_id()->set_value(888888);
         },
         2, 1, walls},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that damage does not add up.
        proto::arch::Storey message = intact;
        c.damage(message);
        // Has to exist before the load, or the messages would be missed.
        dmvtest::LogCapture log;
        dmvtest::HouseFixture house;
        house.storey().loadFromProto(message);
        // Warnings and errors are counted together: damage must be reported, and just once however
        // often it repeats.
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

// 5.5e19 passes std::isfinite, but its square, about 3e39, is past the largest float (about
// 3.4e38), so lengths computed from it would become infinite. The load therefore has to check the
// range as well.
TEST(StoreyLoadDamageTest, CoordinatesPastTheSaneRangeAreRefusedLikeNaN)
{
    proto::arch::Storey message = savedHouse();
    // One flipped exponent bit.
    message.mutable_nodes(1)->mutable_position()->set_x(5.5e19f);
    dmvtest::LogCapture log;
    dmvtest::HouseFixture house;
    house.storey().loadFromProto(message);
    // The value is reported with the same wording as one that is not a number.
    EXPECT_TRUE(log.contains(Logger::WARNING, "finite"));
    for (Node* node : house.storey().getNodes())
        EXPECT_LE(std::fabs(node->position().x), 1e5f);
    exercise(house.storey(), house);
}

namespace {

// Looks at each point of the contours and holes; geometry without any points passes.
bool finite(const PlanGeometry& geometry)
{
    for (const auto* rings : {&geometry.contours, &geometry.holes})
        for (const auto& ring : *rings)
            for (const math::Vector2f& p : ring)
                if (!std::isfinite(p.x) || !std::isfinite(p.y))
                    return false;
    return true;
}

// What the plan, the 3D view, the areas and the print export read of a loaded house, each
// within reach of a building.
void expectSane(Architecture& architecture)
{
    // The limits used below are 1e5 for positions and altitudes, 1000 for thicknesses, heights and
    // object scales, and 1e10 for an area, which is 1e5 times 1e5.
    const auto sane = [](float v, float limit) { return std::isfinite(v) && std::fabs(v) <= limit; };
    for (const auto& entry : architecture.getStoreys()) {
        const Storey* storey = entry.second;
        EXPECT_TRUE(sane(storey->getAltitude(), 1e5f));
        for (Wall* wall : storey->getWalls()) {
            EXPECT_TRUE(sane(wall->thickness(), 1000.0f)) << "wall " << wall->thickness() << " thick";
            EXPECT_TRUE(sane(wall->getHeight(), 1000.0f)) << "wall " << wall->getHeight() << " high";
            EXPECT_TRUE(finite(wall->getGeometry()));
            for (const Volume* volume : wall->volumes())
                EXPECT_TRUE(finite(volume->polygon()) && sane(volume->bottom(), 1e5f) && sane(volume->top(), 1e5f));
        }
        for (Room* room : storey->getRooms()) {
            EXPECT_TRUE(finite(room->getGeometry()));
            EXPECT_TRUE(sane(room->getIndoorAreaSize(), 1e10f)) << "indoor area " << room->getIndoorAreaSize();
            EXPECT_TRUE(sane(room->getHeight(), 1000.0f));
            for (const Volume* volume : room->volumes())
                EXPECT_TRUE(finite(volume->polygon()) && sane(volume->bottom(), 1e5f) && sane(volume->top(), 1e5f));
        }
        for (Object* object : storey->getObjects()) {
            const math::Transform3f t = object->getTransform();
            const math::Quaternion<float>& q = t.orientation;
            // A rotation needs a quaternion of length 1. One damaged component breaks that even
            // when the number is finite, and a NaN fails this check too.
            EXPECT_NEAR(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z, 1.0f, 1e-3f) << "object " << object->getId().value();
            for (float v : {t.position.x, t.position.y, t.position.z})
                EXPECT_TRUE(sane(v, 1e5f));
            // A scale of 0 would flatten the object, so zero is refused although it is finite.
            for (float v : {t.scale.x, t.scale.y, t.scale.z})
                EXPECT_TRUE(sane(v, 1000.0f) && v != 0.0f) << "object scale " << v;
            const math::AABB3f box = object->computeAABB();
            // An object may have no valid box, and then there is nothing to measure.
            if (box.isValid()) {
                for (float v : {box.minimum.x, box.maximum.y, box.maximum.z})
                    EXPECT_TRUE(sane(v, 1e6f));
            }
        }
        if (const Plan* plan = storey->getPlan()) {
            const math::Transform3f& t = plan->transform();
            for (float v : {t.position.x, t.position.z, t.scale.x, t.scale.z, t.orientation.w, plan->opacity()})
                EXPECT_TRUE(sane(v, 1e5f));
        }
    }
}

} // namespace

// Each number that reaches geometry, damaged as a disk or a foreign tool damages it: the house
// loads, everything drawn, measured or printed of it is finite and near, and one warning names
// the value.
TEST(StoreyLoadDamageTest, DamagedNumbersFallBackAndAreNamedInTheLog)
{
    dmvtest::HouseFixture built;
    dmvtest::buildTwoStoreyHouse(built);
    proto::arch::Architecture intact;
    ASSERT_TRUE(intact.ParseFromString(built.serialise()));
    ASSERT_GT(intact.storeys(0).objects_size(), 0);
    ASSERT_GT(intact.storeys(0).rooms_size(), 0);
    // These helpers take the message as an argument, so they reach into the copy being damaged and
    // leave the intact one alone.
    const auto storey = [](proto::arch::Architecture& m) { return m.mutable_storeys(0); };
    const auto face = [&](proto::arch::Architecture& m) {
        return storey(m)->mutable_nodes(0)->mutable_next_anchor()->mutable_left_side();
    };
    const auto object = [&](proto::arch::Architecture& m) { return storey(m)->mutable_objects(0); };
    // The plan may be on any storey, so its index is searched for; the assertion below stops the
    // test if there is none.
    int planStorey = -1;
    for (int i = 0; i < intact.storeys_size(); ++i)
        if (intact.storeys(i).plans_size() > 0)
            planStorey = i;
    ASSERT_GE(planStorey, 0);
    const auto plan = [&](proto::arch::Architecture& m) { return m.mutable_storeys(planStorey)->mutable_plans(0); };

    using M = proto::arch::Architecture;
    // What is damaged, as the warning names it.
    const std::pair<const char*, std::function<void(M&, float)>> cases[] = {
        {"face thickness", [&](M& m, float v) { face(m)->set_thickness(v); }},
        {"face height", [&](M& m, float v) { face(m)->set_height(v); }},
        {"floor thickness", [&](M& m, float v) { storey(m)->mutable_rooms(0)->set_floor_thickness(v); }},
        {"storey altitude", [&](M& m, float v) { storey(m)->set_altitude(v); }},
        {"object scale", [&](M& m, float v) { object(m)->mutable_transform()->mutable_scale()->set_y(v); }},
        {"object orientation", [&](M& m, float v) { object(m)->mutable_transform()->mutable_orientation()->set_w(v); }},
        {"constraint altitude", [&](M& m, float v) { object(m)->mutable_constraint()->set_altitude(v); }},
        {"constraint offset",
         [&](M& m, float v) { object(m)->mutable_constraint()->mutable_position_from_center()->set_x(v); }},
        {"plan scale", [&](M& m, float v) { plan(m)->mutable_transform()->mutable_scale()->set_x(v); }},
        {"plan orientation", [&](M& m, float v) { plan(m)->mutable_transform()->mutable_orientation()->set_y(v); }},
        {"plan opacity", [&](M& m, float v) { plan(m)->set_opacity(v); }},
        {"image size", [&](M& m, float v) { plan(m)->mutable_echelle()->set_x(v); }},
    };
    // Three values that are not finite and two that are but lie far out of range. NaN needs its
    // own turn, because each ordering comparison with it is false and a check such as v > limit
    // would let it through.
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), 1e30f, -1e30f};
    // Twelve fields times five values make 60 separate loads.
    for (const auto& c : cases)
        for (float value : values) {
            SCOPED_TRACE(std::string(c.first) + " " + std::to_string(value));
            proto::arch::Architecture message = intact;
            c.second(message, value);
            dmvtest::LogCapture log;
            dmvtest::HouseFixture house;
            house.architecture().loadFromProto(message);
            // A bad number costs its own value and never a storey, even when it is the storey's
            // altitude.
            EXPECT_EQ(house.architecture().getStoreys().size(), 2u);
            EXPECT_EQ(log.count(Logger::WARNING), 1);
            // The case name doubles as the text looked for in the log, so rewording a warning
            // means changing the table as well.
            EXPECT_TRUE(log.contains(Logger::WARNING, c.first));
            expectSane(house.architecture());
        }
}
