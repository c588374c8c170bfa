/*
 * Saves houses to protobuf messages, loads them into a second fixture and checks what comes back,
 * what is dropped and what is repaired. Several tests edit the message between saving and loading,
 * to produce records that a house would not write itself. The two houses share no elements, so
 * they are compared through identifiers and serialised bytes, not pointers. Setting v2project on
 * the message turns on the additional repairs and the structure merge during loading, and the
 * tests expect the undo stack to be empty afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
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
#include "support/FakeModelCatalogue.h"
#include "support/HouseFixture.h"
#include "support/TestSupport.h"

using namespace arch;

namespace {

// Returns a message that stands apart from the house, so a test can alter it without changing the
// elements it came from.
proto::arch::Architecture saved(const Architecture& architecture)
{
    proto::arch::Architecture message;
    architecture.saveToProto(&message);
    return message;
}

// Identifiers kind by kind, each kind in list order.
std::map<int, std::vector<std::uint32_t>> idsOf(const Storey& storey)
{
    // Grouping by kind ignores how different kinds are interleaved, which the message does not
    // record, as it stores each kind in a field of its own. The order within a kind is kept and
    // does count.
    std::map<int, std::vector<std::uint32_t>> out;
    for (const Element* element : storey.getElements())
        out[static_cast<int>(element->getKindMask())].push_back(element->getId().value());
    return out;
}

// Plugged into the catalogue as its "models" answer, where true means that the type has a model.
// Only test::object0 has one, so a type such as test::object2 is the one without.
bool noModelFor(const std::string& typeName)
{
    return typeName == "test::object0";
}

// The fixture's type names end in their placement kind, as the catalogue would answer.
int kindFromTypeName(const std::string& typeName)
{
    // Reads the last character as a digit, so "test::object2" gives 2. This holds for kinds 0 to
    // 9; an empty name gives 0.
    return typeName.empty() ? 0 : typeName.back() - '0';
}

// The fixture's objects are 1 m cubes standing on their origin.
math::AABB3f fixtureBounds(const std::string&)
{
    return math::AABB3f({-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 1.0f});
}

// The catalogue the fixture's objects come from.
dmvtest::FakeModelCatalogue fixtureCatalogue()
{
    dmvtest::FakeModelCatalogue catalogue;
    catalogue.kinds = &kindFromTypeName;
    catalogue.bounds = &fixtureBounds;
    return catalogue;
}

} // namespace

// Checks the round trip at three levels: counts, single records and the complete bytes.
TEST(StoreySaveLoadTest, ATwoStoreyHouseSavesLoadsAndSavesTheSameBytes)
{
    const dmvtest::FakeModelCatalogue catalogue = fixtureCatalogue();
    dmvtest::HouseFixture house(catalogue);
    dmvtest::buildTwoStoreyHouse(house);
    const proto::arch::Architecture first = saved(house.architecture());
    ASSERT_EQ(first.storeys_size(), 2);
    // The totals over both storeys make sure that the house really contains every sort of record,
    // as a round trip of empty fields would prove nothing.
    int walls = 0, rooms = 0, objects = 0, plans = 0, comments = 0, wires = 0, holes = 0;
    for (const proto::arch::Storey& storey : first.storeys()) {
        walls += storey.walls_size();
        rooms += storey.rooms_size();
        objects += storey.objects_size();
        plans += storey.plans_size();
        comments += storey.comments_size();
        wires += storey.wires_size();
        for (const proto::arch::Room& room : storey.rooms())
            holes += room.hole_ids_size();
    }
    EXPECT_EQ(walls, 20);
    EXPECT_EQ(rooms, 5);
    EXPECT_EQ(holes, 1);
    EXPECT_EQ(objects, 10);
    EXPECT_EQ(plans, 1);
    EXPECT_EQ(comments, 3);
    EXPECT_EQ(wires, 4);

    dmvtest::HouseFixture other(catalogue);
    other.architecture().loadFromProto(first);
    const proto::arch::Architecture second = saved(other.architecture());
    // Walks the storey's fields by number through reflection and skips unused numbers and fields
    // that are not repeated. Comparing record by record before the full text means a failure names
    // the field and the index where the two differ.
    for (int i = 0; i < 2; ++i)
        for (int f = 1; f <= 13; ++f) {
            const auto* field = proto::arch::Storey::descriptor()->FindFieldByNumber(f);
            if (!field || !field->is_repeated())
                continue;
            const auto* reflection = first.storeys(i).GetReflection();
            const int n = reflection->FieldSize(first.storeys(i), field);
            // The sizes must match before the loop, since the index k is used on both messages.
            ASSERT_EQ(n, reflection->FieldSize(second.storeys(i), field)) << field->name();
            for (int k = 0; k < n; ++k)
                EXPECT_EQ(reflection->GetRepeatedMessage(first.storeys(i), field, k).ShortDebugString(),
                          reflection->GetRepeatedMessage(second.storeys(i), field, k).ShortDebugString())
                    << field->name() << " " << k;
        }
    EXPECT_EQ(other.serialise(), house.serialise());
    // Every element of every storey keeps its identifier and its place, and lives on its own storey.
    auto a = house.architecture().getStoreys().begin();
    auto b = other.architecture().getStoreys().begin();
    // Steps through both storey collections side by side; the check on b comes first because the
    // loop condition watches only a.
    for (; a != house.architecture().getStoreys().end(); ++a, ++b) {
        ASSERT_NE(b, other.architecture().getStoreys().end());
        EXPECT_EQ(idsOf(*a->second), idsOf(*b->second));
        // A loaded object must point to the storey that lists it, which the identifiers alone
        // would not show.
        for (const Object* object : b->second->getObjects())
            EXPECT_EQ(object->storey(), b->second);
        if (Plan* plan = b->second->getPlan()) {
            EXPECT_EQ(plan->storey(), b->second);
        }
    }
    // The last entry is the upper storey, which has the single room "Hall" and must have kept a
    // plan.
    const Storey* upper = other.architecture().getStoreys().rbegin()->second;
    ASSERT_EQ(upper->getRooms().size(), 1u);
    EXPECT_EQ(upper->getRooms().front()->roomName(), "Hall");
    EXPECT_NE(upper->getPlan(), nullptr);
}

// An object whose type has no model cannot become a live element, but its record must not be lost:
// it is held aside while loading and written out again on the next save.
TEST(StoreySaveLoadTest, AnObjectWithoutModelIsKeptAndWrittenBackUnchanged)
{
    dmvtest::HouseFixture house;
    // The placement kind ends the type name, so these two become test::object0, which has a model,
    // and test::object2, which has none.
    house.addObject(Object::FreeStanding, {1, 1});
    house.addObject(Object::Opening, {2, 2});
    proto::arch::Storey message;
    house.storey().saveToProto(&message);

    dmvtest::FakeModelCatalogue catalogue;
    catalogue.models = &noModelFor;
    // Capturing starts before the load, because that is when the warning is logged.
    dmvtest::LogCapture log;
    dmvtest::HouseFixture other(catalogue);
    other.storey().loadFromProto(message);
    EXPECT_EQ(other.storey().getObjects().size(), 1u);
    EXPECT_EQ(log.count(Logger::WARNING), 1);
    EXPECT_TRUE(log.contains(Logger::WARNING, "test::object2"));
    proto::arch::Storey again;
    other.storey().saveToProto(&again);
    // One live object but two records: the second is compared as bytes, so no part of it may
    // change on the way through.
    ASSERT_EQ(again.objects_size(), 2);
    EXPECT_EQ(again.objects(1).SerializeAsString(), message.objects(1).SerializeAsString());
}

// Loads a storey with two plans and a list of a single node. One plan remains, and the short list
// is removed together with the node and point that only it used.
TEST(StoreySaveLoadTest, ExtraPlansAndShortListsDoNotSurviveALoad)
{
    dmvtest::HouseFixture house;
    house.inGroup([&] { house.storey().createPlan(ShallowPlan()); });
    NodeList* single = house.addChain({{1, 1}, {2, 1}}, false);
    proto::arch::Storey message;
    house.storey().saveToProto(&message);
    ASSERT_EQ(message.plans_size(), 1);
    *message.add_plans() = message.plans(0);
    // The copied plan gets a different identifier, so the message has two distinct plans and not
    // the same record twice.
    message.mutable_plans(1)->mutable_super()->mutable_super()->mutable_id()->set_value(9999);
    // Leave the list one node: its second node and that node's point drop out of the message.
    const std::uint32_t listId = single->getId().value();
    const Id lone = single->firstNode()->getId();
    const Id lonePoint = single->firstNode()->controlPoint()->getId();
    for (proto::arch::NodeList& list : *message.mutable_node_lists())
        if (list.super().super().id().value() == listId && list.node_ids_size() == 2)
            list.mutable_node_ids()->RemoveLast();
    // Removes the one record with the given identifier, from whichever repeated field it is
    // handed. It returns straight after the deletion, as the later records have moved up. A
    // missing record fails the test, since the message would then not have the intended shape.
    auto drop = [](auto* records, Id id) {
        for (int i = 0; i < records->size(); ++i)
            if (records->Get(i).super().super().id().value() == id.value()) {
                records->DeleteSubrange(i, 1);
                return;
            }
        ADD_FAILURE() << "no record " << id.value();
    };
    // Only the message was shortened; the list in the house still has two nodes, so lastNode() is
    // the one to drop.
    drop(message.mutable_nodes(), single->lastNode()->getId());
    drop(message.mutable_control_points(), single->lastNode()->controlPoint()->getId());

    dmvtest::HouseFixture other;
    other.storey().loadFromProto(message);
    EXPECT_NE(other.storey().getPlan(), nullptr);
    int plans = 0;
    for (const Element* element : other.storey().getElements())
        plans += element->isKind(ElementType::Plan) ? 1 : 0;
    EXPECT_EQ(plans, 1);
    for (const NodeList* list : other.storey().getNodeLists())
        EXPECT_GE(list->nodeCount(), 2u);
    EXPECT_EQ(other.architecture().findElement(Id(listId)), nullptr);
    // The node left alone on it goes with it, and so does its control point.
    EXPECT_EQ(other.architecture().findElement(lone), nullptr);
    EXPECT_EQ(other.architecture().findElement(lonePoint), nullptr);
    // The house had two points: one was taken out of the message, the other went with its node.
    // None may be left over.
    EXPECT_EQ(other.storey().getControlPoints().size(), 0u);
    EXPECT_EQ(other.storey().getNodes().size(), 0u);
    // Clean-up while loading is not a user edit and must leave nothing to undo.
    EXPECT_EQ(other.undoStack().size(), 0u);
}

// Gives a converted project two defects, a pair of nodes at nearly the same place and a control
// point without a node, and checks both the repairs and the exact log texts.
TEST(StoreySaveLoadTest, ConvertedProjectsLoseDuplicateNodesAndPointsWithoutNodes)
{
    dmvtest::HouseFixture house;
    // The second and third nodes are 0.005 apart on each axis, about 0.007 in all, which the
    // import treats as the same position.
    NodeList* list = house.addChain({{0, 0}, {4, 0}, {4.005f, 0.005f}, {4, 3}}, false);
    std::vector<Node*> nodes;
    list->getNodes(nodes);
    house.addFreeWall({10, 0}, {12, 0});
    ControlPoint* lonely = house.controlPointAt({12, 0});
    proto::arch::Architecture message = saved(house.architecture());
    message.set_v2project(true);
    // The far point of the free wall loses its node.
    proto::arch::Storey* storey = message.mutable_storeys(0);
    // Clears the node identifiers in the current field and in the deprecated one, so that neither
    // still ties the point to a node.
    for (proto::arch::ControlPoint& point : *storey->mutable_control_points())
        if (point.super().super().id().value() == lonely->getId().value())
            point.clear_node_ids(), point.clear_deprecated_node_ids();

    dmvtest::LogCapture log;
    dmvtest::HouseFixture other;
    other.architecture().loadFromProto(message);
    // The message names the earlier node first and gives its position, (4,0), not the slightly
    // shifted one of its duplicate.
    const std::string duplicate = "Error import v2 : different nodes ( " + std::to_string(nodes[1]->getId().value())
        + " and " + std::to_string(nodes[2]->getId().value()) + " ) from same nodelist ( "
        + std::to_string(list->getId().value()) + " ) at same position ( Point[{4.000000,0.000000}] )";
    EXPECT_TRUE(log.contains(Logger::INFO, duplicate)) << duplicate;
    EXPECT_TRUE(log.contains(Logger::INFO, "Error import v2 : control point ( "
                                               + std::to_string(lonely->getId().value()) + " ) without a node"));
    // A wall cannot stay without one of its end points, so removing the lonely point takes the
    // free wall too.
    EXPECT_TRUE(log.contains(Logger::INFO, "  -> Destroying wall : "));
    EXPECT_EQ(other.architecture().findElement(lonely->getId()), nullptr);
    NodeList* loaded = other.architecture().getStoreys().begin()->second->getNodeList(list->getId());
    ASSERT_NE(loaded, nullptr);
    // Four nodes went in and one of the close pair was removed, which leaves three.
    EXPECT_EQ(loaded->nodeCount(), 3u);
}

// Loads the same message twice, changing only the converted flag. An opening without a link to its
// wall is tied to it again when the flag is set, and stays loose when it is not.
TEST(StoreySaveLoadTest, ConvertedProjectsHangTheirOpeningsOnTheWallAgain)
{
    const dmvtest::FakeModelCatalogue catalogue = fixtureCatalogue();
    dmvtest::HouseFixture house(catalogue);
    Wall* wall = house.addFreeWall({0, 0}, {4, 0});
    // No list is passed, so the window lies on the wall by position only. The check that follows
    // confirms that it starts without an anchor.
    Object* window = house.addObject(Object::Opening, {1.5f, 0.0f});
    ASSERT_EQ(window->getConstraint().previousNode, nullptr);
    proto::arch::Architecture message = saved(house.architecture());

    for (bool converted : {false, true}) {
        message.set_v2project(converted);
        dmvtest::HouseFixture other(catalogue);
        other.architecture().loadFromProto(message);
        Storey* storey = other.architecture().getStoreys().begin()->second;
        const Element* loaded = storey->getElement(window->getId());
        ASSERT_NE(loaded, nullptr);
        const ObjectConstraint& constraint = static_cast<const Object*>(loaded)->getConstraint();
        if (!converted) {
            EXPECT_EQ(constraint.previousNode, nullptr) << "only converted projects are repaired";
            continue;
        }
        ASSERT_NE(constraint.previousNode, nullptr);
        // The wall after the anchor node must be the original one; identifiers are compared
        // because the two walls live in different houses.
        EXPECT_EQ(constraint.previousNode->getNextWall()->getId(), wall->getId());
        // The wall's centre is at x = 2 and the window at 1.5, so the distance is 0.5. Its sign
        // depends on the direction in which the wall runs, hence the absolute value.
        EXPECT_NEAR(std::fabs(constraint.positionFromCentre.x), 0.5f, 1e-5f);
        EXPECT_EQ(other.undoStack().size(), 0u);
    }
}

// The editor's merge sees each free wall, then each room, with their control points, each in a
// live group of its own whose changes stay without reaching the caller's history; a structure an
// earlier merge took is not handed on.
TEST(StoreySaveLoadTest, ConvertedProjectsPassFreeWallsThenRoomsToTheMerge)
{
    dmvtest::HouseFixture house;
    NodeList* contour = house.addChain({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, true);
    Room* room = house.addRoom(contour);
    Wall* first = house.addFreeWall({10, 0}, {12, 0});
    Wall* second = house.addFreeWall({10, 2}, {12, 2});
    Wall* third = house.addFreeWall({10, 4}, {12, 4});
    // Collects the room's points in the order of the contour's nodes and without repeats, which is
    // how the merge is expected to receive them.
    std::vector<std::uint32_t> roomPoints;
    std::vector<Node*> nodes;
    contour->getNodes(nodes);
    for (const Node* node : nodes)
        if (std::find(roomPoints.begin(), roomPoints.end(), node->controlPoint()->getId().value()) == roomPoints.end())
            roomPoints.push_back(node->controlPoint()->getId().value());
    // Lists a wall's ends as point 0, then point 1, the order expected in the call.
    auto pointsOf = [](const Wall* wall) {
        return std::vector<std::uint32_t>{wall->controlPoint(0)->getId().value(), wall->controlPoint(1)->getId().value()};
    };
    const std::vector<std::uint32_t> firstPoints = pointsOf(first), thirdPoints = pointsOf(third);
    proto::arch::Architecture message = saved(house.architecture());

    struct Call {
        std::uint32_t structure;
        std::vector<std::uint32_t> points;
    };
    for (bool converted : {false, true}) {
        SCOPED_TRACE(converted ? "converted" : "current");
        message.set_v2project(converted);
        dmvtest::HouseFixture other;
        std::vector<Call> calls;
        bool grouped = true;
        // Has to be set before loading, as the merge runs during the load. It works on the calls
        // and the flag by reference, so both are declared ahead of it.
        other.architecture().setStructureMerge([&](Storey& storey, const std::vector<Id>& points, Id structure) {
            Call call{structure.value(), {}};
            for (const Id& id : points)
                call.points.push_back(id.value());
            calls.push_back(call);
            // Stays true only if every call finds an open group; one call without a group turns it
            // false for good.
            grouped = grouped && other.architecture().getCurrentCommandGroup() != nullptr;
            // The first wall's merge takes the second one, undoably.
            if (structure == first->getId())
                storey.destroyWall(storey.getWall(second->getId()));
        });
        other.architecture().loadFromProto(message);
        if (!converted) {
            EXPECT_TRUE(calls.empty()) << "only converted projects are merged";
            continue;
        }
        // The second wall would come between the two wall calls. Its absence shows that each
        // structure is checked again right before its turn, not just when the work starts.
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[0].structure, first->getId().value());
        EXPECT_EQ(calls[0].points, firstPoints);
        EXPECT_EQ(calls[1].structure, third->getId().value());
        EXPECT_EQ(calls[1].points, thirdPoints);
        EXPECT_EQ(calls[2].structure, room->getId().value());
        EXPECT_EQ(calls[2].points, roomPoints);
        EXPECT_TRUE(grouped);
        const Storey* storey = other.architecture().getStoreys().begin()->second;
        EXPECT_EQ(storey->getWall(second->getId()), nullptr) << "the merge's changes stay";
        // Four contour walls and three free ones, less the one destroyed in the first call, make
        // six.
        EXPECT_EQ(storey->getWalls().size(), 6u);
        // The groups used for the merge are closed again and kept out of the history, although the
        // wall destroyed inside one of them stays destroyed.
        EXPECT_EQ(other.architecture().getCurrentCommandGroup(), nullptr);
        EXPECT_EQ(other.undoStack().size(), 0u);
    }
}
