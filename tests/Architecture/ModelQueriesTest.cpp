/*
 * Queries a small built house by point, box, polygon, segment, control point pair and identifier,
 * then checks how rooms and walls relate to each other. Each test places something well away from
 * the main room, so that a query returning everything would fail. Results arrive in vectors passed
 * in by the caller, which are cleared before being used again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Architecture/Architecture.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Room.h"
#include "Architecture/Storey.h"
#include "Architecture/Structure.h"
#include "Architecture/Wall.h"
#include "support/HouseFixture.h"

using namespace arch;

namespace {

// Compares addresses without following them; an empty list gives false.
template <typename Kind>
bool holds(const std::vector<Kind*>& list, const Kind* item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace

TEST(ModelQueriesTest, TypedStoreyQueriesAndLookups)
{
    dmvtest::HouseFixture house;
    NodeList* room = house.addChain({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, true);
    NodeList* far = house.addChain({{20, 20}, {24, 20}}, false);
    Object* table = house.addObject(Object::FreeStanding, {2, 1.5f});
    Storey& storey = house.storey();

    std::vector<NodeList*> lists;
    storey.queryNodeListsAtPoint({2, 0}, lists);
    EXPECT_TRUE(holds(lists, room));
    EXPECT_FALSE(holds(lists, far));
    lists.clear();
    // The area is given by two opposite corners and encloses the distant chain alone, so the
    // result is compared as a whole list.
    storey.queryNodeListsAroundPolygon({{19, 19}, {25, 21}}, lists);
    EXPECT_EQ(lists, std::vector<NodeList*>{far});

    std::vector<Node*> nodes;
    storey.queryNodesAtPoint({4, 3}, nodes);
    ASSERT_FALSE(nodes.empty());
    for (Node* node : nodes)
        EXPECT_EQ(node->nodeList(), room);
    nodes.clear();
    storey.queryNodesAroundPolygon({{3.5f, 2.5f}, {4.5f, 3.5f}}, nodes);
    ASSERT_FALSE(nodes.empty());
    // The query may return neighbours as well as the corner itself. The bound of 4.1 admits the
    // nodes at (4, 0) and (0, 3), which are 3 and 4 away, but not the origin at a distance of 5.
    for (Node* node : nodes)
        EXPECT_LT((node->position() - math::Vector2f(4, 3)).length(), 4.1f);
    EXPECT_FALSE(holds(nodes, house.controlPointAt({0, 0})->node(0)));
    nodes.clear();
    // A probe across the corner at (4, 3) finds the nodes there, and only nodes whose box it meets.
    storey.findNodesAlongSegment({3.5f, 3.5f}, {4.5f, 2.5f}, nodes);
    EXPECT_TRUE(holds(nodes, house.controlPointAt({4, 3})->node(0)));
    EXPECT_FALSE(holds(nodes, house.controlPointAt({0, 0})->node(0)));

    std::vector<Object*> objects;
    // The table at (2, 1.5) lies inside this box.
    storey.queryObjectsInBox(math::AABB2f({1, 1}, {3, 2}), objects);
    EXPECT_EQ(objects, std::vector<Object*>{table});
    objects.clear();
    storey.queryObjectsAroundPolygon({{10, 10}, {12, 12}}, objects);
    EXPECT_TRUE(objects.empty());

    ControlPoint* a = house.controlPointAt({0, 0});
    ControlPoint* b = house.controlPointAt({4, 0});
    // Asked with the ends swapped on purpose: the wall has to be found whichever point comes
    // first.
    Wall* wall = storey.findWallBetween(b, a);
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(storey.getWallBetween(a, b), wall);
    // These two points are opposite corners, joined by no wall.
    EXPECT_EQ(storey.findWallBetween(a, house.controlPointAt({4, 3})), nullptr);
    EXPECT_EQ(storey.getElement(wall->getId()), wall);
    EXPECT_EQ(storey.getElement(table->getId()), table);
    EXPECT_EQ(storey.getElement(Id()), nullptr);
}

TEST(ModelQueriesTest, StructureConnectionsPlansAndSides)
{
    dmvtest::HouseFixture house;
    // A storey at 3 rather than 0 makes a forgotten altitude visible. It is selected before
    // anything is added, so that the elements below land on it.
    house.useStorey(house.architecture().createStorey(3.0f));
    NodeList* contour = house.addChain({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, true);
    Room* room = house.addRoom(contour);
    // Starts at the room's corner (4, 0), which is what connects the two; the next wall shares no
    // point with the room.
    Wall* spur = house.addFreeWall({4, 0}, {8, 0});
    Wall* apart = house.addFreeWall({20, 0}, {24, 0});
    Object* lamp = house.addObject(Object::FloorFixture, {2, 1}, contour);
    Object* window = house.addObject(Object::Opening, {2, 0}, contour, contour->firstNode());

    EXPECT_FLOAT_EQ(room->storeyAltitude(), 3.0f);
    EXPECT_TRUE(room->isConnectedTo(spur));
    EXPECT_TRUE(spur->isConnectedTo(room));
    EXPECT_FALSE(room->isConnectedTo(apart));

    std::vector<Object*> plans;
    room->collectPlans(plans);
    // The lamp stands within the contour and is collected, while the window sits in one of its
    // walls and is left out.
    EXPECT_TRUE(holds(plans, lamp));
    EXPECT_FALSE(holds(plans, window));
    std::vector<Element*> segments;
    room->collectSegmentElements(segments);
    // One element for each side of the rectangle.
    EXPECT_EQ(segments.size(), 4u);

    const math::Vector2f centre = room->getContourCentroid();
    EXPECT_NEAR(centre.x, 2.0f, 1e-5f);
    EXPECT_NEAR(centre.y, 1.5f, 1e-5f);

    const Volume* floor = room->volumes().front();
    EXPECT_TRUE(floor->containsPoint({2, 1.5f}));
    // x = 6 is 2 beyond the room's right edge at x = 4.
    EXPECT_FALSE(floor->containsPoint({6, 1.5f}));

    // A wall of the room has the room on one side only; a free wall has both sides free.
    Wall* edge = house.storey().findWallBetween(house.controlPointAt({0, 0}), house.controlPointAt({4, 0}));
    ASSERT_NE(edge, nullptr);
    // Exactly one of the two is true. Which one depends on the direction the wall runs in, so the
    // test does not fix it.
    EXPECT_NE(edge->sideHasRoom(Wall::LeftSide), edge->sideHasRoom(Wall::RightSide));
    EXPECT_TRUE(edge->hasRoomFreeSide());
    EXPECT_TRUE(apart->sideHasRoom(Wall::LeftSide));

    // The height through the structure interface is one undoable change of every face.
    Structure* structure = spur;
    house.inGroup([&] { structure->setHeight(3.25f); });
    EXPECT_FLOAT_EQ(spur->getHeight(), 3.25f);

    StructureListener listener;
    structure->addListener(&listener);
    // The listener is declared after the house and is destroyed before it, so it has to be taken
    // off while it still exists.
    structure->removeListener(&listener);
}
