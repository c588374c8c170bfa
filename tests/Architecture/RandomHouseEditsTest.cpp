#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Architecture/Architecture.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/NodeAnchor.h"
#include "Architecture/Shallow.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Room.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Architecture/architecture.pb.h"
#include "support/FakeModelCatalogue.h"
#include "support/HouseFixture.h"

using namespace arch;

namespace {

template <typename Kind>
Kind* pickFrom(const std::vector<Kind*>& items, dmvtest::Picker& next)
{
    return items.empty() ? nullptr : items[next(static_cast<unsigned>(items.size()))];
}

// One edit on the storey, chosen by the picker: destructions (holes and contours among them),
// rooms on free closed lists, wall-hung and free objects, moves and heights.
void randomEdit(dmvtest::HouseFixture& house, Storey& storey, dmvtest::Picker& next)
{
    switch (next(9)) {
    case 0:
        if (Wall* wall = pickFrom(storey.getWalls(), next))
            storey.destroyWall(wall);
        break;
    case 1:
        if (Room* room = pickFrom(storey.getRooms(), next))
            storey.destroyRoom(room);
        break;
    case 2:
        if (NodeList* list = pickFrom(storey.getNodeLists(), next))
            storey.destroyNodeListRecursive(list);
        break;
    case 3: {
        NodeList* list = pickFrom(storey.getNodeLists(), next);
        if (list && list->isClosed() && !list->getRoom() && list->nodeCount() >= 3)
            house.addRoom(list);
        break;
    }
    case 4: {
        NodeList* list = pickFrom(storey.getNodeLists(), next);
        if (list && list->nodeCount() >= 2)
            house.addWallObject(next(2) ? Object::Opening : Object::FreeStanding, next(2) ? "window" : "wardrobe",
                                math::AABB3f({-0.4f, -0.1f, 0.8f}, {0.4f, 0.3f, 2.0f}), list,
                                0.1f * static_cast<float>(next(5)));
        else
            house.addObject(Object::FreeStanding, {1.0f + next(8), 1.0f + next(8)});
        break;
    }
    case 5:
        if (Object* object = pickFrom(storey.getObjects(), next)) {
            math::Transform3f moved = object->getTransform();
            moved.position.x += 0.25f;
            object->setTransform(moved);
        }
        break;
    case 6:
        if (Object* object = pickFrom(storey.getObjects(), next))
            storey.destroyObject(object);
        break;
    case 7:
        if (Room* room = pickFrom(storey.getRooms(), next))
            room->setHeight(2.0f + 0.25f * static_cast<float>(next(4)));
        break;
    default:
        if (Wall* wall = pickFrom(storey.getWalls(), next))
            wall->setHeight(2.25f + 0.25f * static_cast<float>(next(3)));
        break;
    }
}

std::vector<Storey*> storeysOf(Architecture& architecture)
{
    std::vector<Storey*> out;
    for (const auto& entry : architecture.getStoreys())
        out.push_back(entry.second);
    return out;
}

// A house with holes on several storeys: the two-storey fixture plus a third storey whose two
// rooms share a wall and each have a hole, with objects hung on their walls.
void buildHouseWithHoles(dmvtest::HouseFixture& house)
{
    dmvtest::buildTwoStoreyHouse(house);
    house.useStorey(house.architecture().createStorey(6.5f));
    NodeList* left = house.addChain({{0, 0}, {5, 0}, {5, 4}, {0, 4}}, true);
    NodeList* right = house.addChain({{5, 0}, {9, 0}, {9, 4}, {5, 4}}, true);
    NodeList* leftHole = house.addChain({{1, 1}, {2, 1}, {2, 2}, {1, 2}}, true);
    NodeList* rightHole = house.addChain({{6, 1}, {7, 1}, {7, 2}, {6, 2}}, true);
    house.inGroup([&] {
        house.addRoom(left, {leftHole});
        house.addRoom(right, {rightHole});
        house.addWallObject(Object::Opening, "window", math::AABB3f({-0.5f, -0.1f, 0.9f}, {0.5f, 0.1f, 2.1f}), right,
                            0.0f);
        house.addWallObject(Object::FreeStanding, "wardrobe", math::AABB3f({-0.6f, 0.0f, 0.0f}, {0.6f, 0.6f, 2.0f}),
                            left, 0.5f);
    });
    house.useStorey(house.architecture().getStoreys().begin()->second);
}

// The catalogue's answers for the types these houses use.
int kindOf(const std::string& typeName)
{
    if (typeName == "window")
        return Object::Opening;
    if (typeName == "wardrobe")
        return Object::FreeStanding;
    return typeName.empty() ? Object::FreeStanding : typeName.back() - '0';
}

math::AABB3f boundsOf(const std::string& typeName)
{
    if (typeName == "window")
        return math::AABB3f({-0.5f, -0.1f, 0.9f}, {0.5f, 0.1f, 2.1f});
    if (typeName == "wardrobe")
        return math::AABB3f({-0.6f, 0.0f, 0.0f}, {0.6f, 0.6f, 2.0f});
    return math::AABB3f({-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 1.0f});
}

// The catalogue the houses' objects come from.
dmvtest::FakeModelCatalogue fixtureCatalogue()
{
    dmvtest::FakeModelCatalogue catalogue;
    catalogue.kinds = &kindOf;
    catalogue.bounds = &boundsOf;
    return catalogue;
}

} // namespace

// A closed or open chain drawn as the room tracer draws one, every step undoable: nodes on
// fresh control points with their faces shaped, linked, closed, and a wall on every segment.
NodeList* drawChain(Storey& storey, const std::vector<math::Vector2f>& corners, bool closed)
{
    NodeList* list = storey.createNodeList();
    std::vector<Node*> nodes;
    for (const math::Vector2f& corner : corners) {
        Node* node = storey.createNodeAt(corner, 1);
        for (int anchor = 0; anchor < 2; ++anchor)
            for (int side = 0; side < 2; ++side) {
                node->anchorSide(anchor, side)->setHeight(2.5f);
                node->anchorSide(anchor, side)->setThickness(0.1f);
            }
        if (nodes.empty())
            list->appendNode(node);
        else
            list->addNodeAfter(node, nodes.back());
        nodes.push_back(node);
    }
    if (closed)
        list->close();
    const std::size_t segments = closed ? nodes.size() : nodes.size() - 1;
    for (std::size_t i = 0; i < segments; ++i)
        storey.createWallBetween(nodes[i]->controlPoint(), nodes[(i + 1) % nodes.size()]->controlPoint());
    return list;
}

// A corner dropped 5 cm from another and merged into it, as the merge solver ends a drag: the
// walls the merge left without ends are given back where the lists still run, the rest go.
void mergeOntoNeighbour(Storey& storey, dmvtest::Picker& next)
{
    std::vector<ControlPoint*> points;
    for (const auto& entry : storey.getControlPoints())
        points.push_back(entry.second);
    if (points.size() < 2)
        return;
    ControlPoint* moved = points[next(static_cast<unsigned>(points.size()))];
    ControlPoint* target = points[next(static_cast<unsigned>(points.size()))];
    if (moved == target)
        return;
    moved->moveNodes(target->position() + math::Vector2f(0.05f, 0.0f));
    std::vector<ControlPoint*> absorbed;
    moved->mergeNearby(absorbed);
    std::vector<Wall*> orphans;
    for (Wall* wall : storey.getWalls()) {
        std::vector<Node*> sides;
        wall->collectSideNodes(sides);
        if (sides.empty())
            orphans.push_back(wall);
    }
    auto provide = [&](ControlPoint* from, ControlPoint* to) {
        if (!from || !to || from == to || from->getWallTo(to) || to->getWallTo(from))
            return;
        if (orphans.empty()) {
            storey.createWallBetween(from, to);
        } else {
            orphans.back()->setControlPoints(from, to);
            orphans.pop_back();
        }
    };
    const std::vector<Node*> nodes = moved->nodes();
    for (Node* node : nodes) {
        if (Node* after = node->nextNode())
            provide(moved, after->controlPoint());
        if (Node* before = node->previousNode())
            provide(before->controlPoint(), moved);
    }
    for (Wall* wall : orphans)
        storey.destroyWall(wall);
}

// An edit that builds: a room with a hole, a free wall, a light at a room's ceiling or an
// object hung on a wall, a corner merged into another; or one of the edits above.
void randomBuildingEdit(dmvtest::HouseFixture& house, Storey& storey, dmvtest::Picker& next)
{
    const float x = 2.0f * static_cast<float>(next(20)), y = 2.0f * static_cast<float>(next(20));
    switch (next(11)) {
    case 10:
        mergeOntoNeighbour(storey, next);
        break;
    case 7: {
        // A corner dragged a little, then what it now crosses joined in, as the merge does.
        std::vector<ControlPoint*> points;
        for (const auto& entry : storey.getControlPoints())
            points.push_back(entry.second);
        if (ControlPoint* point = pickFrom(points, next)) {
            const math::Vector2f at = point->position() + math::Vector2f(0.5f * (float(next(5)) - 2.0f), 0.5f);
            point->moveNodes(at);
            std::set<NodeList*> lists(storey.getNodeLists().begin(), storey.getNodeLists().end());
            std::vector<Node*> moved;
            point->appendNodesTo(moved);
            for (Node* node : moved)
                if (NodeList* list = node->nodeList()) {
                    list->attachCrossingNodes(lists);
                    break;
                }
        }
        break;
    }
    case 8: {
        // A wall taken out, its lists cut where it stood, as deleting a wall does.
        if (Wall* wall = pickFrom(storey.getWalls(), next)) {
            std::vector<Node*> sides;
            wall->collectSideNodes(sides);
            std::vector<Id> ids;
            for (const Node* node : sides)
                if (node)
                    ids.push_back(node->getId());
            storey.destroyWall(wall);
            std::vector<Node*> remaining;
            for (const Id& id : ids)
                if (Node* node = storey.getNode(id))
                    remaining.push_back(node);
            if (!remaining.empty())
                storey.cleanUpNodeLists(remaining);
        }
        break;
    }
    case 9: {
        NodeList* list = pickFrom(storey.getNodeLists(), next);
        std::vector<ControlPoint*> removed;
        if (list)
            list->collapseCoincidentNodes(removed);
        break;
    }
    case 0: {
        NodeList* contour = drawChain(storey, {{x, y}, {x + 5, y}, {x + 5, y + 4}, {x, y + 4}}, true);
        NodeList* hole = drawChain(storey, {{x + 1, y + 1}, {x + 2, y + 1}, {x + 2, y + 2}, {x + 1, y + 2}}, true);
        house.addRoom(contour, {hole});
        break;
    }
    case 1:
        drawChain(storey, {{x, y}, {x + 3, y + 1}}, false);
        break;
    case 2:
        if (Room* room = pickFrom(storey.getRooms(), next)) {
            ShallowObject light;
            light.bounds = math::AABB3f({-0.2f, -0.2f, -0.3f}, {0.2f, 0.2f, 0.0f});
            light.constraintKind = Object::CeilingFixture;
            light.typeName = "light";
            const math::Vector2f centre = room->getCentre();
            light.transform.position = {centre.x, centre.y, storey.getAltitude()};
            if (Object* object = storey.createObject(light))
                object->updateConstraint(false, false);
        }
        break;
    case 3: {
        NodeList* list = pickFrom(storey.getNodeLists(), next);
        if (list && list->nodeCount() >= 2)
            house.addWallObject(next(2) ? Object::Opening : Object::WallOpening, next(2) ? "window" : "shelf",
                                math::AABB3f({-0.15f, -0.4f, 0.2f}, {0.15f, 0.4f, 1.4f}), list,
                                0.2f * static_cast<float>(next(5)) - 0.4f);
        break;
    }
    default:
        randomEdit(house, storey, next);
        break;
    }
}

// 600 edits in 200 groups over holed rooms on three storeys that also draw rooms with holes,
// walls and hung objects and merge corners: undoing walks back through every recorded state,
// and redoing walks forward through the same states, step by step.
TEST(RandomHouseEditsTest, SixHundredBuildingEditsUndoAndRedoThroughEveryRecordedState)
{
    dmvtest::HouseFixture house;
    buildHouseWithHoles(house);
    house.undoStack().clear();
    std::vector<std::string> states{house.serialise()};
    dmvtest::Picker next(4711);
    for (int group = 0; group < 200; ++group) {
        const std::int32_t before = house.undoStack().getIndex();
        house.inGroup([&] {
            const std::vector<Storey*> storeys = storeysOf(house.architecture());
            Storey* storey = storeys[next(static_cast<unsigned>(storeys.size()))];
            house.useStorey(storey);
            for (int e = 0; e < 3; ++e) {
                randomBuildingEdit(house, *storey, next);
                // The views read between edits; a redo replays the group without those reads.
                for (Object* object : storey->getObjects())
                    (void)object->getTransform();
                for (Wall* wall : storey->getWalls())
                    (void)wall->getGeometry();
            }
        });
        if (house.undoStack().getIndex() != before)
            states.push_back(house.serialise());
    }
    std::size_t walls = 0, rooms = 0, objects = 0;
    for (Storey* storey : storeysOf(house.architecture())) {
        walls += storey->getWalls().size();
        rooms += storey->getRooms().size();
        objects += storey->getObjects().size();
    }
    std::printf("building edits end at %zu walls, %zu rooms and %zu objects\n", walls, rooms, objects);
    EXPECT_GT(walls, 150u);
    EXPECT_GT(rooms, 15u);
    ASSERT_EQ(states.size(), static_cast<std::size_t>(house.undoStack().getIndex()) + 2);
    for (std::size_t step = states.size() - 1; step > 0; --step) {
        house.undoStack().undo();
        ASSERT_TRUE(house.serialise() == states[step - 1]) << "undoing step " << step;
    }
    for (std::size_t step = 1; step < states.size(); ++step) {
        house.undoStack().redo();
        ASSERT_TRUE(house.serialise() == states[step]) << "redoing step " << step;
    }
}

// The fingerprint printed at the end is the same in the release and the sanitizer builds.
// Now and then a few groups are undone, so the house keeps something to destroy and the redo
// tail is dropped by the next edit.
TEST(RandomHouseEditsTest, TwoThousandEditsOverHolesAndStoreysUndoAndRedoByteForByte)
{
    dmvtest::HouseFixture house;
    buildHouseWithHoles(house);
    house.undoStack().clear();
    // states.front() is the state before the oldest kept command, then one per command.
    std::deque<std::string> states{house.serialise()};
    dmvtest::Picker next(2027);
    const int editsPerGroup = 4;
    int edits = 0;
    while (edits < 2000) {
        if (next(5) == 0 && house.undoStack().canUndo()) {
            for (unsigned k = next(3) + 1; k > 0 && house.undoStack().canUndo(); --k) {
                house.undoStack().undo();
                states.pop_back();
            }
            ASSERT_TRUE(house.serialise() == states.back()) << "after " << edits << " edits";
            continue;
        }
        const utilities::UndoStack& stack = house.undoStack();
        auto top = [&stack]() -> const utilities::UndoCommand* {
            return stack.getIndex() >= 0 ? stack.getChildren()[static_cast<std::size_t>(stack.getIndex())] : nullptr;
        };
        const utilities::UndoCommand* before = top();
        house.inGroup([&] {
            const std::vector<Storey*> storeys = storeysOf(house.architecture());
            Storey* storey = storeys[next(static_cast<unsigned>(storeys.size()))];
            house.useStorey(storey);
            for (int e = 0; e < editsPerGroup; ++e)
                randomEdit(house, *storey, next);
        });
        edits += editsPerGroup;
        if (top() == before)
            continue; // nothing changed
        states.push_back(house.serialise());
        while (states.size() > static_cast<std::size_t>(stack.getIndex()) + 2)
            states.pop_front();
        // Every read answers from live elements.
        for (Storey* storey : storeysOf(house.architecture())) {
            for (Room* room : storey->getRooms())
                (void)room->getIndoorAreaSize();
            for (Wall* wall : storey->getWalls())
                (void)wall->getGeometry().area();
            for (Object* object : storey->getObjects())
                (void)object->getTransform();
        }
    }
    const std::string end = house.serialise();
    ASSERT_TRUE(end == states.back());
    const std::size_t kept = static_cast<std::size_t>(house.undoStack().getIndex() + 1);
    ASSERT_EQ(states.size(), kept + 1);
    for (std::size_t k = 0; k < kept; ++k)
        house.undoStack().undo();
    EXPECT_FALSE(house.undoStack().canUndo());
    EXPECT_TRUE(house.serialise() == states.front());
    for (std::size_t k = 0; k < kept; ++k)
        house.undoStack().redo();
    EXPECT_TRUE(house.serialise() == end);
    std::printf("house fingerprint %zx (%zu bytes, %zu commands kept)\n", std::hash<std::string>()(end), end.size(),
                kept);
}

TEST(RandomHouseEditsTest, ReloadKeepsEveryEffectiveTransform)
{
    const dmvtest::FakeModelCatalogue catalogue = fixtureCatalogue();
    dmvtest::HouseFixture house(catalogue);
    buildHouseWithHoles(house);
    proto::arch::Architecture saved;
    house.architecture().saveToProto(&saved);
    Architecture reloaded(catalogue);
    reloaded.loadFromProto(saved);
    std::size_t compared = 0;
    for (const auto& entry : house.architecture().getStoreys()) {
        Storey* other = nullptr;
        for (const auto& candidate : reloaded.getStoreys())
            if (candidate.first == entry.first)
                other = candidate.second;
        ASSERT_NE(other, nullptr);
        for (Object* object : entry.second->getObjects()) {
            const Element* twin = other->getElement(object->getId());
            ASSERT_NE(twin, nullptr);
            const math::Transform3f& a = object->getTransform();
            const math::Transform3f& b = static_cast<const Object*>(twin)->getTransform();
            EXPECT_NEAR(a.position.x, b.position.x, 1e-6f) << object->getId().value();
            EXPECT_NEAR(a.position.y, b.position.y, 1e-6f) << object->getId().value();
            EXPECT_NEAR(a.position.z, b.position.z, 1e-6f) << object->getId().value();
            // The same turn (q and -q are one) and the same scale.
            const float turn = std::fabs(a.orientation.w * b.orientation.w + a.orientation.x * b.orientation.x
                                         + a.orientation.y * b.orientation.y + a.orientation.z * b.orientation.z);
            EXPECT_NEAR(turn, 1.0f, 1e-6f) << object->getId().value();
            EXPECT_NEAR(a.scale.x, b.scale.x, 1e-6f) << object->getId().value();
            EXPECT_NEAR(a.scale.y, b.scale.y, 1e-6f) << object->getId().value();
            EXPECT_NEAR(a.scale.z, b.scale.z, 1e-6f) << object->getId().value();
            ++compared;
        }
    }
    EXPECT_GE(compared, 12u);
}

TEST(RandomHouseEditsTest, TheFootprintsOfEveryStoreyTile)
{
    dmvtest::HouseFixture house;
    buildHouseWithHoles(house);
    std::size_t storeys = 0;
    for (Storey* storey : storeysOf(house.architecture())) {
        SCOPED_TRACE(storey->getAltitude());
        const dmvtest::FootprintTiling t = dmvtest::tileFootprints(storey->getWalls());
        EXPECT_GT(t.sum, 1.0);
        // Footprints are float rings some metres out: their union carries about 1e-5 m² of
        // rounding; an overlap or a gap at a junction is 1e-3 m² or more.
        EXPECT_NEAR(t.unionArea, t.sum, 1e-4);
        EXPECT_TRUE(t.holeAreas.size() >= 1u);
        ++storeys;
    }
    EXPECT_EQ(storeys, 3u);
}
