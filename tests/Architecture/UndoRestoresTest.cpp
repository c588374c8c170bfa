/*
 * Checks that undo gives back exactly what an edit took away, by comparing the serialised house
 * from before the edit with the one after undo. Each edit runs inside one group, so a single undo
 * reverts all its steps and leaves the setup before it alone. Tests that destroy an element keep
 * its id and look it up again afterwards, because the old pointer does not outlive the edit. Some
 * tests also redo and undo once more, which fails if the history replays to a different state than
 * the edit left.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Architecture/Architecture.h"
#include "Architecture/ControlPoint.h"
#include "Architecture/Node.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Shallow.h"
#include "Architecture/Room.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Architecture/architecture.pb.h"
#include "support/HouseFixture.h"

using namespace arch;

namespace {

struct HoledRoom {
    NodeList* contour;
    NodeList* hole;
    Room* room;
};

// Makes a closed 10 by 8 contour with a closed 2 by 2 hole inside it and a room on the two. The
// lists and the room belong to the house, so the result is usable only while that house lives.
HoledRoom buildHoledRoom(dmvtest::HouseFixture& house)
{
    HoledRoom out;
    out.contour = house.addChain({{0, 0}, {10, 0}, {10, 8}, {0, 8}}, true);
    out.hole = house.addChain({{4, 3}, {6, 3}, {6, 5}, {4, 5}}, true);
    house.inGroup([&] { out.room = house.addRoom(out.contour, {out.hole}); });
    return out;
}

} // namespace

TEST(UndoRestoresTest, UndoingTheEndOfAHoleGivesTheRoomItsHoleBack)
{
    struct Case {
        const char* name;
        std::function<void(Storey&, const HoledRoom&)> edit;
    };
    const Case cases[] = {
        {"opening the hole", [](Storey&, const HoledRoom& h) { h.hole->openAfter(h.hole->firstNode()); }},
        {"destroying the hole", [](Storey& s, const HoledRoom& h) { s.destroyNodeListRecursive(h.hole); }},
        {"destroying the contour", [](Storey& s, const HoledRoom& h) { s.destroyNodeListRecursive(h.contour); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new house for each case, so no case starts from what an earlier one left in the
        // history.
        dmvtest::HouseFixture house;
        const HoledRoom h = buildHoledRoom(house);
        const Id roomId = h.room->getId();
        const std::string before = house.serialise();
        const float area = h.room->getIndoorAreaSize();
        house.inGroup([&] { c.edit(house.storey(), h); });
        // Without a real change here, the comparison after undo would pass with nothing restored.
        ASSERT_NE(house.serialise(), before);
        house.undoStack().undo();
        Room* room = house.storey().getRoom(roomId);
        ASSERT_NE(room, nullptr);
        EXPECT_EQ(room->holes().size(), 1u);
        EXPECT_FLOAT_EQ(room->getIndoorAreaSize(), area);
        // Comparing inside EXPECT_TRUE keeps a failure from printing both serialised strings.
        EXPECT_TRUE(house.serialise() == before);
        house.undoStack().redo();
        house.undoStack().undo();
        EXPECT_TRUE(house.serialise() == before);
    }
}

TEST(UndoRestoresTest, DestroyAndUndoKeepTheFloorThicknessAndStackedWalls)
{
    dmvtest::HouseFixture house;
    const HoledRoom h = buildHoledRoom(house);
    // A saved floor thickness the editor does not set.
    proto::arch::Architecture message;
    house.architecture().saveToProto(&message);
    for (proto::arch::Room& room : *message.mutable_storeys(0)->mutable_rooms())
        room.set_floor_thickness(0.45f);
    // Loading keeps the ids, so ids taken from the first house find the matching elements in this
    // one. The pointers in h still belong to the first house and serve here only to read ids.
    dmvtest::HouseFixture loaded;
    loaded.architecture().loadFromProto(message);
    Storey& storey = *loaded.architecture().getStoreys().begin()->second;
    loaded.useStorey(&storey);
    Room* room = storey.getRoom(h.room->getId());
    ASSERT_NE(room, nullptr);
    ASSERT_FLOAT_EQ(room->floorThickness(), 0.45f);

    // A second wall on the pair of control points of the first contour edge.
    ControlPoint* a = loaded.controlPointAt({0, 0});
    ControlPoint* b = loaded.controlPointAt({10, 0});
    Wall* twin = nullptr;
    loaded.inGroup([&] { twin = storey.createWallBetween(a, b); });
    ASSERT_NE(twin, nullptr);
    const Id twinId = twin->getId();
    // Taken after the twin is added, so the twin is part of what each undo must bring back.
    const std::string before = loaded.serialise();

    // The three steps share one house: each undo returns it to the same bytes, and the next step
    // starts from there. Elements are looked up afresh in each step, since the step before may
    // have destroyed and recreated them.
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        loaded.inGroup([&] {
            if (step == 0)
                storey.destroyRoom(storey.getRoom(h.room->getId()));
            else if (step == 1)
                storey.destroyControlPoint(loaded.controlPointAt({0, 0}));
            else
                storey.destroyNodeListRecursive(storey.getNodeList(h.contour->getId()));
        });
        loaded.undoStack().undo();
        EXPECT_TRUE(loaded.serialise() == before);
        Room* back = storey.getRoom(h.room->getId());
        ASSERT_NE(back, nullptr);
        EXPECT_FLOAT_EQ(back->floorThickness(), 0.45f);
        Wall* wall = storey.getWall(twinId);
        ASSERT_NE(wall, nullptr);
        // A wall can exist without control points, so finding it by id does not yet show that its
        // ends were reconnected.
        EXPECT_NE(wall->controlPoint(0), nullptr);
        EXPECT_NE(wall->controlPoint(1), nullptr);
    }
}

TEST(UndoRestoresTest, AnObjectComesBackWithItsMaterials)
{
    dmvtest::HouseFixture house;
    Object* chair = house.addObject(Object::FreeStanding, {1, 1});
    house.inGroup([&] { chair->setMaterials({{"seat", "red"}, {"legs", "oak"}}, true); });
    const Id id = chair->getId();
    const std::string before = house.serialise();
    house.inGroup([&] { house.storey().destroyObject(chair); });
    house.undoStack().undo();
    Object* back = house.storey().getObject(id);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getMaterials(), (Object::Materials{{"seat", "red"}, {"legs", "oak"}}));
    EXPECT_TRUE(house.serialise() == before);
    // The shallow copy made from the restored object has to carry the materials as well.
    EXPECT_EQ(ShallowObject(*back).materials, back->getMaterials());
}

// A shelf hung on a segment whose wall comes or goes: where the segment has no wall the shelf
// keeps the turn and height it last stood at, which a read between the edit's steps followed.
// Undo gives back the bytes from before the edit and redo those the edit ended with, though
// the history replays the steps without that read.
TEST(UndoRestoresTest, AShelfWhoseWallComesOrGoesUndoesAndRedoesToTheSameBytes)
{
    struct Case {
        const char* name;
        // Whether the segment has its wall when the edit begins; the edit leaves it the other way
        // round.
        bool wallAtStart;
    };
    const Case cases[] = {
        {"the segment gets a wall", false},
        {"the segment loses its wall", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dmvtest::HouseFixture house;
        NodeList* list = house.addChain({{0, 0}, {4, 0}}, false);
        ASSERT_EQ(house.storey().getWalls().size(), 1u);
        Wall* wall = house.storey().getWalls().front();
        ControlPoint* start = wall->controlPoint(0);
        ControlPoint* end = wall->controlPoint(1);
        // Done in a group of its own before the bytes are taken, so the undo below stops short of
        // it.
        if (!c.wallAtStart)
            house.inGroup([&] { wall->setControlPoints(nullptr, nullptr); });
        Object* shelf = house.addWallObject(Object::WallOpening, "shelf",
                                            math::AABB3f({-0.15f, -0.4f, 0.2f}, {0.15f, 0.4f, 1.4f}), list, 0.5f);
        ASSERT_NE(shelf, nullptr);
        const std::string before = house.serialise();

        // The order matters: the wall must be attached at its new place when the shelf is read.
        // The corner goes from (4, 0) to (2.5, 3), turning the wall by about 50 degrees. A missing
        // wall is therefore attached before the read, and a present one is detached only after it,
        // so the shelf has already followed the turn.
        house.inGroup([&] {
            // The far corner swings round, so the wall's face turns the shelf.
            end->moveNodes({2.5f, 3.0f});
            if (!c.wallAtStart)
                wall->setControlPoints(start, end);
            (void)shelf->getTransform(); // a view draws the step
            if (c.wallAtStart)
                wall->setControlPoints(nullptr, nullptr);
        });
        const std::string after = house.serialise();
        ASSERT_FALSE(after == before);

        house.undoStack().undo();
        EXPECT_TRUE(house.serialise() == before) << "undo";
        house.undoStack().redo();
        EXPECT_TRUE(house.serialise() == after) << "redo";
        house.undoStack().undo();
        EXPECT_TRUE(house.serialise() == before) << "second undo";
    }
}
