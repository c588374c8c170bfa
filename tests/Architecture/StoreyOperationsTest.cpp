/*
 * Runs a storey's structural edits on small fixture houses and checks what each edit destroys,
 * detaches or keeps, and that undo and redo bring it all back. The usual path is to build with the
 * fixture helpers, keep a serialise() string, make the edit inside inGroup so that one undo()
 * reverts it, and compare strings afterwards. Elements that an undo or redo recreates are looked
 * up again by identifier, because a pointer taken before the destruction may no longer be valid.
 * Pointers are reused only for elements that the edit left alive.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Architecture/Architecture.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/ElementCommands.h"
#include "Architecture/Node.h"
#include "Architecture/NodeAnchor.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Plan.h"
#include "Architecture/Room.h"
#include "Architecture/Shallow.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Platform/Logger.h"
#include "support/GridHouse.h"
#include "support/HouseFixture.h"
#include "support/TestSupport.h"
#include "Utilities/UndoCommand.h"

using namespace arch;

namespace {

// Corners of a 4 by 3 contour in running order. Added as a closed chain it gives four walls, the
// last running from (0,3) back to (0,0), and its first edge is the wall from (0,0) to (4,0) that
// several tests pick.
const std::vector<math::Vector2f> Rectangle{{0, 0}, {4, 0}, {4, 3}, {0, 3}};

// Finds a wall through the control points at its two ends. Both positions must be corners that the
// house already has, since the first lookup is dereferenced at once.
Wall* wallBetween(dmvtest::HouseFixture& house, const math::Vector2f& a, const math::Vector2f& b)
{
    return house.controlPointAt(a)->getWallTo(house.controlPointAt(b));
}

// The kinds of the commands a group received, keeping only the creation and destruction ones
// and the list openings.
std::vector<int> structuralKinds(const utilities::UndoCommandGroup& group)
{
    // Keeps the order in which the commands were pushed, so callers can compare whole sequences.
    std::vector<int> kinds;
    for (const utilities::UndoCommand* command : group.getChildren()) {
        const int kind = command->getKind();
        // The filter goes by command class, not by kind code: six destruction classes and the
        // opening of a list pass, and other commands, such as those that only detach something,
        // are left out of the sequence.
        const bool destroy = dynamic_cast<const DestroyControlPointCommand*>(command)
                          || dynamic_cast<const DestroyNodeCommand*>(command)
                          || dynamic_cast<const DestroyNodeListCommand*>(command)
                          || dynamic_cast<const DestroyWallCommand*>(command)
                          || dynamic_cast<const DestroyRoomCommand*>(command)
                          || dynamic_cast<const DestroyObjectCommand*>(command)
                          || dynamic_cast<const OpenAfterNodeListCommand*>(command);
        if (destroy)
            kinds.push_back(kind);
    }
    return kinds;
}

} // namespace

// Sets two objects on the same wall to show the two outcomes: the opening cannot exist without the
// wall and is destroyed, while the free-standing object stays and only loses its link to the list.
TEST(StoreyOperationsTest, DestroyingAWallTakesItsOpeningsAndFreesTheRest)
{
    dmvtest::HouseFixture house;
    NodeList* contour = house.addChain(Rectangle, true);
    Node* start = contour->firstNode();
    // The window sits at the middle of the first edge, and the wardrobe half a unit off it. Both
    // name the edge's start node, which is what ties them to this wall.
    Object* window = house.addObject(Object::Opening, {2, 0}, contour, start);
    Object* wardrobe = house.addObject(Object::FreeStanding, {2, 0.5f}, contour, start);
    ASSERT_TRUE(window && wardrobe);
    Wall* wall = wallBetween(house, {0, 0}, {4, 0});
    std::vector<Object*> attached;
    wall->attachedElements(attached);
    EXPECT_EQ(attached.size(), 2u);
    // The identifiers are read while the elements are alive; after the destruction the wall and
    // window pointers must not be used.
    const Id windowId = window->getId(), wardrobeId = wardrobe->getId(), wallId = wall->getId();
    const std::string before = house.serialise();

    house.inGroup([&] { house.storey().destroyWall(wall); });
    EXPECT_EQ(house.storey().getWall(wallId), nullptr);
    EXPECT_EQ(house.storey().getObject(windowId), nullptr);
    // Comparing with the old pointer proves that the wardrobe survived in place and was not
    // destroyed and recreated.
    ASSERT_EQ(house.storey().getObject(wardrobeId), wardrobe);
    EXPECT_EQ(wardrobe->getConstraint().nodeList, nullptr);
    // The link has two sides, the object's constraint and the list's own object collection. Both
    // must be cut, or the list would still count an object that no longer points to it.
    EXPECT_TRUE(std::find(contour->getObjects().begin(), contour->getObjects().end(), wardrobe)
                == contour->getObjects().end());

    house.undoStack().undo();
    // The window was destroyed, so it is fetched again by identifier. The wardrobe, the contour
    // and its start node lived through the edit, so their old pointers still serve for comparison.
    Object* back = house.storey().getObject(windowId);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getConstraint().previousNode, start);
    EXPECT_EQ(wardrobe->getConstraint().nodeList, contour);
    EXPECT_NE(house.storey().getWall(wallId), nullptr);
    EXPECT_TRUE(house.serialise() == before);
}

// Puts one object of each relevant placement in the same contour. Destroying the room removes the
// lamp and the rug, releases the table from the list, and leaves the window's link to the contour
// as it was.
TEST(StoreyOperationsTest, DestroyingARoomTakesOnlyItsCeilingAndFloorFixtures)
{
    dmvtest::HouseFixture house;
    NodeList* contour = house.addChain(Rectangle, true);
    Room* room = house.addRoom(contour);
    Object* lamp = house.addObject(Object::CeilingFixture, {2, 1.5f}, contour);
    Object* rug = house.addObject(Object::FloorFixture, {1, 1}, contour);
    Object* table = house.addObject(Object::FreeStanding, {3, 1}, contour);
    Object* window = house.addObject(Object::Opening, {2, 0}, contour, contour->firstNode());
    ASSERT_TRUE(room && lamp && rug && table && window);
    // Gives the room a material of its own before the snapshot, so the undo has to restore the
    // room's properties and not merely create a room on the same contour.
    house.inGroup([&] { room->setFloorMaterial("oak"); });
    const Id lampId = lamp->getId(), rugId = rug->getId(), roomId = room->getId();
    const std::string before = house.serialise();

    house.inGroup([&] { house.storey().destroyRoom(room); });
    EXPECT_EQ(house.storey().getRoom(roomId), nullptr);
    EXPECT_EQ(house.storey().getObject(lampId), nullptr);
    EXPECT_EQ(house.storey().getObject(rugId), nullptr);
    // The table is the same element as before; only its tie to the contour goes with the room.
    EXPECT_EQ(house.storey().getObject(table->getId()), table);
    EXPECT_EQ(table->getConstraint().nodeList, nullptr);
    // On a wall, not in the room: untouched.
    EXPECT_EQ(window->getConstraint().nodeList, contour);

    house.undoStack().undo();
    Room* back = house.storey().getRoom(roomId);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->floorMaterial(), "oak");
    EXPECT_TRUE(back->isCeilingVisible());
    EXPECT_NE(house.storey().getObject(lampId), nullptr);
    EXPECT_TRUE(house.serialise() == before);
}

// Pins the exact order of the cascade. Elements that depend on others go first, so walking the
// sequence backwards brings back the list, points and nodes before the room, walls and object that
// need them.
TEST(StoreyOperationsTest, DestroyingAClosedListPushesItsCascadeInOrder)
{
    dmvtest::HouseFixture house;
    NodeList* contour = house.addChain(Rectangle, true);
    house.addRoom(contour);
    house.addObject(Object::FreeStanding, {2, 1.5f}, contour);
    const std::string before = house.serialise();
    const std::size_t elements = house.storey().getElements().size();

    // The group is opened by hand instead of through inGroup, because its commands have to be read
    // while it is still the current group.
    house.beginGroup();
    utilities::UndoCommandGroup* group = house.architecture().getCurrentCommandGroup();
    house.storey().destroyNodeListRecursive(contour);
    const std::vector<int> kinds = structuralKinds(*group);
    house.endGroup();
    // Object, four walls, room, opening, four nodes each with its control point, the list.
    using K = ECommandKind;
    // The destruction of a control point is reported under the kind ControlPoint, which has no
    // "Destroy" in its name, unlike the wall and node kinds beside it.
    const K wall = K::DestroyWall, node = K::DestroyNode, point = K::ControlPoint;
    // The sequence has 16 entries: 1 object, 4 walls, 1 room, 1 opening of the ring, 4 pairs of
    // node and control point, and 1 list. Each node precedes its point, as the point is free to go
    // once its node has left.
    std::vector<int> expected;
    for (K kind : {K::DestroyObject, wall, wall, wall, wall, K::DestroyRoom, K::OpenNodeList, node, point, node, point,
                   node, point, node, point, K::DestroyNodeList})
        expected.push_back(kindCode(kind));
    EXPECT_EQ(kinds, expected);
    EXPECT_TRUE(house.storey().getElements().empty());

    house.undoStack().undo();
    EXPECT_EQ(house.storey().getElements().size(), elements);
    EXPECT_TRUE(house.serialise() == before);
    // Redo must work from the recreated elements, since the ones the commands first destroyed are
    // gone. The text is taken between the redo and the next undo, while the storey is empty.
    const std::string emptied = [&] {
        house.undoStack().redo();
        return house.serialise();
    }();
    EXPECT_TRUE(house.storey().getElements().empty());
    house.undoStack().undo();
    EXPECT_TRUE(house.serialise() == before);
    // Even a house without elements serialises to some text, so the comparisons of strings are not
    // comparisons of nothing with nothing.
    EXPECT_FALSE(emptied.empty());
}

// Calls the clean-up directly with the node after which a list is to be cut, and covers its two
// simplest outcomes: a list too short to survive, and a ring that merely opens.
TEST(StoreyOperationsTest, CleaningUpCutsTheListsThatRanAlongADestroyedWall)
{
    dmvtest::HouseFixture house;
    NodeList* pair = house.addChain({{0, 0}, {4, 0}}, false);
    Node* first = pair->firstNode();
    const Id listId = pair->getId();
    // Cutting a two-node list after its first node would leave one node on each side. Neither part
    // has an edge, so the list itself disappears.
    house.inGroup([&] { house.storey().cleanUpNodeLists({first}); });
    EXPECT_EQ(house.storey().getNodeList(listId), nullptr);

    NodeList* ring = house.addChain({{10, 0}, {14, 0}, {14, 3}, {10, 3}}, true);
    // The cut node is the second one, at (14,0). Opening the ring after it makes the chain run
    // (14,3), (10,3), (10,0), (14,0): the same list, still with four nodes, now ending at the cut.
    Node* cut = ring->firstNode()->nextNode();
    house.inGroup([&] { house.storey().cleanUpNodeLists({cut}); });
    EXPECT_FALSE(ring->isClosed());
    EXPECT_EQ(ring->lastNode(), cut);
    EXPECT_EQ(ring->nodeCount(), 4u);
}

// Covers the cut in the middle of an open chain, where the nodes behind the cut move to another
// list and the objects placed on them must change lists too.
TEST(StoreyOperationsTest, CuttingAListMovesTheObjectsOnItsTailWithTheirNodes)
{
    dmvtest::HouseFixture house;
    NodeList* chain = house.addChain({{0, 0}, {4, 0}, {8, 0}, {12, 0}, {16, 0}}, false);
    // With nodes at x = 0, 4, 8, 12 and 16, the cut is at 4 and onTail is at 12. The window at 14
    // therefore lies on the edge from 12 to 16, well behind the cut.
    Node* cut = chain->firstNode()->nextNode();
    Node* onTail = cut->nextNode()->nextNode();
    Object* window = house.addObject(Object::Opening, {14, 0}, chain, onTail);
    const Id windowId = window->getId();
    const std::string before = house.serialise();
    house.inGroup([&] { house.storey().cleanUpNodeLists({cut}); });
    ASSERT_NE(onTail->nodeList(), chain);
    // The window keeps its anchor node, and its list must be the one that node now belongs to. If
    // the two disagreed, destroying the tail would miss the window.
    EXPECT_EQ(window->getConstraint().previousNode, onTail);
    EXPECT_EQ(window->getConstraint().nodeList, onTail->nodeList());
    // Taking the tail away takes its window; nothing is left on a deleted node.
    house.inGroup([&] { house.storey().destroyNodeListRecursive(onTail->nodeList()); });
    EXPECT_EQ(house.storey().getObject(windowId), nullptr);
    for (Object* object : house.storey().getObjects())
        if (object->getConstraint().previousNode)
            EXPECT_EQ(house.storey().getNode(object->getConstraint().previousNode->getId()),
                      object->getConstraint().previousNode);
    // Two groups were made since the snapshot, so the first undo restores the tail and the second
    // joins it to the chain again.
    house.undoStack().undo();
    house.undoStack().undo();
    EXPECT_TRUE(house.serialise() == before);
}

// An identifier is the only lasting handle on a wall, because undoing and redoing its creation
// replaces the element. Later commands in the history can find the wall only if the redo gives it
// the same identifier.
TEST(StoreyOperationsTest, ACreatedWallKeepsItsIdentifierThroughUndoAndRedo)
{
    dmvtest::HouseFixture house;
    ControlPoint* a = house.addControlPointAt({0, 0});
    ControlPoint* b = house.addControlPointAt({4, 0});
    ControlPoint* c = house.addControlPointAt({4, 3});
    Wall* wall = nullptr;
    house.inGroup([&] { wall = house.storey().createWallBetween(a, b); });
    ASSERT_NE(wall, nullptr);
    const Id id = wall->getId();

    house.undoStack().undo();
    EXPECT_EQ(house.storey().getWall(id), nullptr);
    house.undoStack().redo();
    // The earlier pointer belongs to the wall that the undo removed, so the new one is fetched
    // before it is used.
    Wall* again = house.storey().getWall(id);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->controlPoint(1), b);

    // A later command that moves the wall's end finds it by identifier after another round.
    house.inGroup([&] { again->setControlPoints(a, c); });
    // The first undo reverts the moved end and the second removes the wall. The two redos then
    // create it once more and move its end, so the second command acts on a wall that did not
    // exist when it was recorded.
    house.undoStack().undo();
    house.undoStack().undo();
    house.undoStack().redo();
    house.undoStack().redo();
    ASSERT_NE(house.storey().getWall(id), nullptr);
    EXPECT_EQ(house.storey().getWall(id)->controlPoint(1), c);
}

// Destroys a wall by pointer, then replays that destruction when the pointer no longer means
// anything.
TEST(StoreyOperationsTest, AWallDestructionUndoesAndRedoesWithoutItsPointer)
{
    dmvtest::HouseFixture house;
    house.addChain(Rectangle, true);
    Wall* wall = wallBetween(house, {0, 0}, {4, 0});
    const Id id = wall->getId();
    const std::string before = house.serialise();
    house.inGroup([&] { house.storey().destroyWall(wall); });
    const std::string after = house.serialise();
    // The second round starts from a wall that the history itself recreated, so it would show a
    // command that works only once or a state that drifts between rounds.
    for (int round = 0; round < 2; ++round) {
        house.undoStack().undo();
        ASSERT_NE(house.storey().getWall(id), nullptr);
        EXPECT_TRUE(house.serialise() == before);
        house.undoStack().redo();
        EXPECT_EQ(house.storey().getWall(id), nullptr);
        EXPECT_TRUE(house.serialise() == after);
    }
}

// Creates two objects from one snapshot. Each must get an identifier of its own, which works
// because creating an object does not write the identifier into the snapshot.
TEST(StoreyOperationsTest, ObjectsComeBackUnderTheirIdentifiers)
{
    dmvtest::HouseFixture house;
    ShallowObject snapshot;
    snapshot.typeName = "chair";
    Id a, b;
    // Both creations share a group, so a single undo removes the two and a single redo returns
    // them.
    house.inGroup([&] {
        a = house.storey().createObject(snapshot)->getId();
        b = house.storey().createObject(snapshot)->getId();
    });
    EXPECT_FALSE(snapshot.id.isValid()); // the caller's snapshot is left alone
    EXPECT_NE(a, b);
    house.undoStack().undo();
    EXPECT_TRUE(house.storey().getObjects().empty());
    house.undoStack().redo();
    ASSERT_EQ(house.storey().getObjects().size(), 2u);
    EXPECT_NE(house.storey().getObject(a), nullptr);
    EXPECT_NE(house.storey().getObject(b), nullptr);
}

// A storey holds one plan at a time, so creating a second one also destroys the first, and both
// changes belong to the same undo step.
TEST(StoreyOperationsTest, ANewPlanDestroysTheOldOneWithItsNotificationsAndUndoRestoresIt)
{
    // Records the order of the plan notifications as words, so the whole sequence can be compared
    // in one check.
    struct PlanHook : StoreyListener {
        std::vector<std::string> heard;
        void onPlanCreated(Plan*) override { heard.push_back("created"); }
        void onPlanDestroying(Plan*) override { heard.push_back("destroying"); }
        void onPlanDestroyed(Plan*) override { heard.push_back("destroyed"); }
    };
    dmvtest::HouseFixture house;
    ShallowPlan snapshot;
    snapshot.opacity = 0.5f;
    Plan* old = nullptr;
    house.inGroup([&] { old = house.storey().createPlan(snapshot); });
    ASSERT_NE(old, nullptr);
    const Id oldId = old->getId();
    PlanHook hook;
    // Registered after the first plan exists, so its creation is not in the record and the
    // expected list starts with "destroying".
    house.storey().addListener(&hook);

    snapshot.opacity = 0.8f;
    Plan* fresh = nullptr;
    house.inGroup([&] { fresh = house.storey().createPlan(snapshot); });
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(hook.heard, (std::vector<std::string>{"destroying", "destroyed", "created"}));
    // The old plan's identifier was released (the new plan may take it): no orphan holds it.
    EXPECT_EQ(house.architecture().findElement(fresh->getId()), fresh);
    EXPECT_FLOAT_EQ(fresh->opacity(), 0.8f);
    // Counts plans among all elements, as getPlan() returns one plan and could not reveal a second
    // one left behind.
    std::size_t plans = 0;
    for (Element* element : house.storey().getElements())
        plans += element->asPlan() ? 1 : 0;
    EXPECT_EQ(plans, 1u);

    house.undoStack().undo();
    ASSERT_NE(house.storey().getPlan(), nullptr);
    EXPECT_EQ(house.storey().getPlan()->getId(), oldId);
    EXPECT_FLOAT_EQ(house.storey().getPlan()->opacity(), 0.5f);
    // The hook is declared after the house and so is destroyed before it. It has to be
    // unregistered first, or the storey would keep a pointer to a dead listener.
    house.storey().removeListener(&hook);
}

// Removes elements without recording it, so the history still holds creations whose elements are
// gone. Undoing them must report an error and change nothing else.
TEST(StoreyOperationsTest, ACommandWhoseElementVanishedLogsAndLeavesTheRest)
{
    dmvtest::HouseFixture house;
    NodeList* contour = house.addChain(Rectangle, true);
    Room* room = house.addRoom(contour);
    Object* chair = house.addObject(Object::FreeStanding, {1, 1});
    ASSERT_TRUE(room && chair);
    // Gone behind the history's back.
    house.storey().destroyRoomWithoutCommand(room);
    house.storey().destroyObjectWithoutCommand(chair);
    dmvtest::LogCapture log;
    // Undo runs from the newest step back: the chair was added last, so its creation is undone
    // first and the room's second.
    house.undoStack().undo(); // the chair's creation
    house.undoStack().undo(); // the room's creation
    EXPECT_TRUE(log.contains(Logger::ERROR, "no object"));
    EXPECT_TRUE(log.contains(Logger::ERROR, "no room"));
    // The contour was built before both and is not reached by these two undos: its four walls and
    // single list are intact.
    EXPECT_EQ(house.storey().getWalls().size(), 4u);
    EXPECT_EQ(house.storey().getNodeLists().size(), 1u);
}

// Applies 80 mixed edits to a grid house, one group each, then undoes all and redoes all. Only the
// two end states are compared, so an error in any step has to show in the serialised text to be
// caught.
TEST(StoreyOperationsTest, RandomEditsOfWallsRoomsAndObjectsUndoAndRedoByteForByte)
{
    dmvtest::HouseFixture house;
    dmvtest::GridHouseShape shape;
    shape.columns = 3;
    shape.rows = 2;
    shape.rooms = true;
    shape.openings = 3;
    dmvtest::buildGridHouse(house, shape);
    const std::string start = house.serialise();
    dmvtest::Picker next(11);
    const int groups = 80;
    for (int g = 0; g < groups; ++g) {
        // Each edit gets a group even if it finds nothing to act on, which keeps the number of
        // undos and redos below equal to the number of rounds.
        house.inGroup([&] {
            Storey& storey = house.storey();
            // Values 0 to 5 have a case of their own, and the remaining value, 6, goes to the
            // default, which changes a room's height.
            switch (next(7)) {
            case 0:
                if (!storey.getWalls().empty())
                    storey.destroyWall(storey.getWalls()[next(static_cast<unsigned>(storey.getWalls().size()))]);
                break;
            case 1:
                if (!storey.getRooms().empty())
                    storey.destroyRoom(storey.getRooms()[next(static_cast<unsigned>(storey.getRooms().size()))]);
                break;
            case 2: {
                // This refers to the storey's own collection, so the list is picked from it before
                // anything is edited and the reference is not used afterwards.
                const std::vector<NodeList*>& lists = storey.getNodeLists();
                NodeList* list = lists.empty() ? nullptr : lists[next(static_cast<unsigned>(lists.size()))];
                // A closed list without a room gets one, which makes up for rooms destroyed in
                // other rounds. Otherwise a list that carries objects is destroyed with all it
                // holds, and a list that fits neither is left alone.
                if (list && list->isClosed() && !list->getRoom())
                    house.addRoom(list);
                else if (list && !list->getObjects().empty())
                    storey.destroyNodeListRecursive(list);
                break;
            }
            case 3: {
                const std::vector<NodeList*>& lists = storey.getNodeLists();
                NodeList* list = lists.empty() ? nullptr : lists[next(static_cast<unsigned>(lists.size()))];
                // The placement kind runs from 0 to 4, x from 1 to 8 and y from 1 to 5. With no
                // lists left the pointer is null and the object is added without one.
                house.addObject(static_cast<int>(next(5)), {1.0f + next(8), 1.0f + next(5)}, list);
                break;
            }
            case 4:
                if (!storey.getObjects().empty()) {
                    Object* object = storey.getObjects()[next(static_cast<unsigned>(storey.getObjects().size()))];
                    // The transform is copied, changed and set as a whole. Together with the
                    // materials this puts two changes of one object into one undo step.
                    math::Transform3f moved = object->getTransform();
                    moved.position.x += 0.25f;
                    object->setTransform(moved);
                    object->setMaterials({{"seat", "red"}}, true);
                }
                break;
            case 5:
                if (!storey.getObjects().empty())
                    storey.destroyObject(storey.getObjects()[next(static_cast<unsigned>(storey.getObjects().size()))]);
                break;
            default:
                // Heights come out as 2.0, 2.25, 2.5 or 2.75, so a round may well set the height a
                // room already has.
                if (!storey.getRooms().empty())
                    storey.getRooms()[next(static_cast<unsigned>(storey.getRooms().size()))]->setHeight(2.0f + 0.25f * next(4));
                break;
            }
        });
        // Every read answers from live elements.
        for (Room* room : house.storey().getRooms())
            (void)room->getIndoorAreaSize();
        for (Object* object : house.storey().getObjects())
            (void)object->isVisible();
    }
    const std::string end = house.serialise();
    // Undoes just the 80 rounds, which leaves the grid house that was built before them.
    for (int k = 0; k < groups; ++k)
        house.undoStack().undo();
    EXPECT_TRUE(house.serialise() == start);
    for (int k = 0; k < groups; ++k)
        house.undoStack().redo();
    EXPECT_TRUE(house.serialise() == end);
}

// Builds nodes, a list and a wall through the storey's own recorded calls instead of the fixture's
// helpers, all in one group, so one undo must empty the storey.
TEST(StoreyOperationsTest, UndoableNodesAndListsComeBackUnderTheirIdentifiers)
{
    dmvtest::HouseFixture house;
    Node* a = nullptr;
    Node* b = nullptr;
    NodeList* list = nullptr;
    ShallowNodeList listSnapshot;
    house.inGroup([&] {
        a = house.storey().createNodeAt({0, 0}, 0);
        b = house.storey().createNodeAt({4, 0}, 0);
        list = house.storey().createNodeList(listSnapshot);
        list->appendNode(a);
        list->appendNode(b);
        // Uses the control points that came with the two nodes, so the nodes have to be created
        // first.
        house.storey().createWallBetween(a->controlPoint(), b->controlPoint());
    });
    ASSERT_TRUE(a && b && list);
    EXPECT_TRUE(listSnapshot.id.isValid()); // written into the caller's snapshot
    EXPECT_NE(a->controlPoint(), b->controlPoint());
    const Id aId = a->getId(), listId = list->getId();
    const std::string built = house.serialise();
    house.undoStack().undo();
    EXPECT_TRUE(house.storey().getElements().empty());
    house.undoStack().redo();
    EXPECT_TRUE(house.serialise() == built);
    ASSERT_NE(house.storey().getNodeList(listId), nullptr);
    // Both sides are looked up afresh, since the pointers from the first build died with the undo.
    // The list must again start with the node that has the old identifier.
    EXPECT_EQ(house.storey().getNodeList(listId)->firstNode(), house.storey().getNode(aId));
}

// Commands that link nodes must note the neighbours at the moment they run, not when they are
// built, because earlier commands in the same group may change the chain in between.
TEST(StoreyOperationsTest, LinkingCommandsRestoreTheNeighboursTheyFoundWhenTheyRan)
{
    dmvtest::HouseFixture house;
    NodeList* chain = house.addChain({{0, 0}, {4, 0}, {8, 0}}, false);
    Node* first = chain->firstNode();
    house.inGroup([&] { chain->removeNode(first); });
    EXPECT_EQ(chain->nodeCount(), 2u);
    house.undoStack().undo();
    EXPECT_EQ(chain->firstNode(), first);
    EXPECT_EQ(chain->nodeCount(), 3u);

    // Built for the chain as it is, run after its last node changed: the undo reopens after
    // the node that was last when the close ran.
    Node* oldLast = chain->lastNode();
    // At this point the chain ends at (8,0). The command is only built here; it runs when
    // pushCommand receives it, after that node has been removed.
    CloseNodeListCommand* close = new CloseNodeListCommand(chain->getId(), &house.storey());
    house.beginGroup();
    chain->removeNode(oldLast);
    house.architecture().pushCommand(close);
    house.endGroup();
    EXPECT_TRUE(chain->isClosed());
    // In a closed list the node before the first is the last one. With (8,0) removed that is the
    // node at (4,0).
    Node* lastWhenRun = first->previousNode();
    ASSERT_NE(lastWhenRun, nullptr);
    EXPECT_NE(lastWhenRun, oldLast);
    // The undo first opens the ring after (4,0), then puts (8,0) back behind it. Had the command
    // kept the last node from its construction, it would try to open after a node that is not in
    // the list at that time.
    house.undoStack().undo();
    EXPECT_FALSE(chain->isClosed());
    EXPECT_EQ(chain->lastNode(), oldLast);

    // A registration undone leaves the node without a control point.
    dmvtest::HouseFixture other;
    ControlPoint* point = other.addControlPoint();
    ShallowNode snapshot;
    // Creating a node without a command needs an identifier in the snapshot beforehand. As the
    // creation is not recorded, the undo below reverts only the registration and the node itself
    // stays.
    snapshot.id = other.architecture().allocateId();
    Node* loose = other.storey().createNodeWithoutCommand(snapshot);
    other.inGroup([&] { point->registerNode(loose); });
    EXPECT_EQ(loose->controlPoint(), point);
    other.undoStack().undo();
    EXPECT_EQ(loose->controlPoint(), nullptr);
}

// Containment shows up twice: as the free list's parent link once it is added, and in whether
// destroying the contour destroys the free list as well. The two must agree in every case.
TEST(StoreyOperationsTest, AContourTakesOnlyTheFreeWallsInsideItWhicheverWayTheyRun)
{
    // One end inside is not enough: the wall from (3,1.5) to (6,1.5) starts within the rectangle,
    // which ends at x = 4, yet it does not belong to the contour. Touching or lying on the outline
    // does not count either.
    const struct {
        math::Vector2f start;
        math::Vector2f end;
        bool inside;
    } cases[] = {
        {{1, 1}, {3, 1}, true},      // well inside
        {{4, 1.5f}, {6, 1.5f}, false}, // touching the contour from outside
        {{3, 1.5f}, {6, 1.5f}, false}, // crossing it
        {{1, 3}, {3, 3}, false},     // lying on it
        {{5, 5}, {7, 5}, false},     // apart
    };
    // Five cases in two directions give ten separate houses, so no contour or wall from one case
    // can affect the next.
    for (const auto& c : cases)
        for (bool reversed : {false, true}) {
            SCOPED_TRACE(std::to_string(c.start.x) + "," + std::to_string(c.start.y) + (reversed ? " reversed" : ""));
            dmvtest::HouseFixture house;
            NodeList* contour = house.addChain(Rectangle, true);
            house.addRoom(contour);
            // Swapping the ends changes which node is first in the list, so a test of the first
            // node alone would give different answers for the same wall.
            NodeList* free = reversed ? house.addChain({c.end, c.start}, false) : house.addChain({c.start, c.end}, false);
            // Kept because the destruction below may take the list, after which its pointer is not
            // usable.
            const Id freeId = free->getId();
            EXPECT_EQ(free->constraint().parent == contour, c.inside);
            house.inGroup([&] { house.storey().destroyNodeListRecursive(contour); });
            EXPECT_EQ(house.storey().getNodeList(freeId) == nullptr, c.inside);
        }
}
