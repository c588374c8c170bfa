/*
 * Builds small houses room by room and checks how core::PrintRoomSets groups, measures, selects
 * and cuts them for the printer. A test adds rooms to the shared house and calls build(), which
 * brings the storey node up to date and groups the rooms into sets. The sets are then either
 * measured with measureAll(), or cut with cutToThePrinter() and laid out with arrangeForPreview().
 * Expected values are worked from the plan: one unit is 10 on the model at 1/100 and 20 at 1/50.
 * The tests read the resulting room records back by element id.
 */
#include "Engine3D/GLFixture.h"

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Architecture/Node.h"
#include "Architecture/NodeList.h"
#include "Architecture/Object.h"
#include "Architecture/Room.h"
#include "Architecture/Storey.h"
#include "Architecture/Wall.h"
#include "Core/Application/Application.h"
#include "Core/Entities/ElementEntity.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Presentation/SkinManager.h"
#include "Core/Print/PrintRoomSets.h"
#include "Platform/ResourcesManager.h"
#include "support/EditorFixture.h"
#include "support/HouseFixture.h"
#include "support/TestSupport.h"

using core::PrintRoomSets;
using Exporter = engine3D::PrintableObjExporter;

namespace {

std::uint32_t idOf(const arch::Element* e) { return e->getId().value(); }

// The field is a pointer to member, so one helper serves walls, shared walls and objects alike.
// The result is a set: count() on it tells whether an id is there, not how often the list holds
// it.
template <typename Record>
std::set<std::uint32_t> ids(const std::vector<Record>& list, std::uint32_t Record::*field)
{
    std::set<std::uint32_t> out;
    for (const Record& r : list)
        out.insert(r.*field);
    return out;
}

// Holds what a storey node needs around it: resources, application, skins and camera, made in that
// order. The node points at the storey of `house` and shares the application's context, so both
// must outlive it.
class PrintRoomSetsGLTest : public dmvtest::GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        resources = std::make_unique<platform::ResourcesManager>(dmvtest::sourcePath("Resources"), scratch.path());
        application = std::make_unique<core::Application>();
        skins = std::make_unique<core::SkinManager>();
        camera = std::make_unique<core::CameraManager>(application->getContext());
        node = std::make_unique<core::StoreyNode>(&house.storey(), nullptr, application->getContext());
    }
    void TearDown() override
    {
        // Released in the reverse order of SetUp: the node and the camera were made with the
        // application's context, so they go before the application.
        node.reset();
        camera.reset();
        skins.reset();
        application.reset();
        resources.reset();
    }

    // A closed room over the corners, its walls `height` high.
    arch::Room* addRoom(const std::vector<math::Vector2f>& corners, float height = 2.5f, const std::string& name = "")
    {
        arch::NodeList* chain = house.addChain(corners, true, 0.1f, height);
        arch::Room* room = house.addRoom(chain);
        // A null room is handed back as it is, so callers that depend on the room assert on the
        // result.
        if (room && !name.empty())
            room->setNameWithoutCommand(name);
        return room;
    }
    // Corners run from (x, y) along the depth first, then across the width. Boxes that meet repeat
    // the same corner values: box(0, 0, 4, 3) and box(4, 0, 2, 3) both have (4, 3) and (4, 0),
    // which lets the house give them one common wall.
    static std::vector<math::Vector2f> box(float x, float y, float w, float d)
    {
        return {{x, y}, {x, y + d}, {x + w, y + d}, {x + w, y}};
    }
    // The sets are built from the node while rooms are added straight to the house, so the node is
    // updated first. It may be called again after more rooms are added; the sets are then built
    // anew from the whole storey.
    void build()
    {
        node->update(0.0f);
        sets.buildRoomSets(node.get(), 0.0f, 0.0f, nullptr);
    }
    // Finds the first record of a room in set order, or null when no set holds it. The pointer
    // leads into the sets' own storage, so look it up again after anything that rebuilds or
    // rearranges them.
    const Exporter::PrintRoom* roomRecord(const arch::Room* room) const
    {
        for (const Exporter::PrintRoomSet& set : sets.roomSets())
            for (const Exporter::PrintRoom& r : set.rooms)
                if (r.roomId == idOf(room))
                    return &r;
        return nullptr;
    }

    dmvtest::ScratchDir scratch;
    dmvtest::Editor editor;
    dmvtest::HouseFixture house;
    std::unique_ptr<platform::ResourcesManager> resources;
    std::unique_ptr<core::Application> application;
    std::unique_ptr<core::SkinManager> skins;
    std::unique_ptr<core::CameraManager> camera;
    std::unique_ptr<core::StoreyNode> node;
    PrintRoomSets sets;
};

} // namespace

TEST_F(PrintRoomSetsGLTest, TwoRoomsSharingAWallAreOneSetTheWallPrintedByTheFirst)
{
    // Walls to the outside: 4 + 4 + 3 = 11 for the big room and 2 + 2 + 3 = 7 for the small one,
    // the common side of 3 left out.
    arch::Room* big = addRoom(box(0, 0, 4, 3), 2.5f, "Big");
    arch::Room* small = addRoom(box(4, 0, 2, 3), 2.5f, "Small");
    ASSERT_TRUE(big && small);
    build();
    ASSERT_EQ(sets.roomSets().size(), 1u);
    const Exporter::PrintRoomSet& set = sets.roomSets()[0];
    ASSERT_EQ(set.rooms.size(), 2u);
    // The seed has the longest exterior walls.
    EXPECT_EQ(set.rooms[0].roomId, idOf(big));
    EXPECT_EQ(set.rooms[0].name, "Big");
    std::vector<arch::Wall*> bigWalls;
    big->contour()->getSegmentElements(bigWalls);
    std::vector<arch::Wall*> smallWalls;
    small->contour()->getSegmentElements(smallWalls);
    // The common wall is found by pointer, which works only if the house made one wall of the two
    // sides that coincide. The size check below guards that before its id is used.
    std::set<std::uint32_t> common;
    for (arch::Wall* w : bigWalls)
        for (arch::Wall* v : smallWalls)
            if (w == v)
                common.insert(idOf(w));
    ASSERT_EQ(common.size(), 1u);
    EXPECT_EQ(ids(set.rooms[0].walls, &Exporter::PrintWall::wallId).count(*common.begin()), 1u);
    EXPECT_EQ(ids(set.rooms[1].sharedWalls, &Exporter::PrintWall::wallId), common);
    EXPECT_EQ(ids(set.rooms[1].walls, &Exporter::PrintWall::wallId).count(*common.begin()), 0u);
    // Four sides less the common one, which is listed under sharedWalls instead.
    EXPECT_EQ(set.rooms[1].walls.size(), 3u);
    // The marker is there from the start, before any room has been excluded.
    EXPECT_EQ(set.toggledRooms, (std::set<int>{Exporter::kNeverPriced}));
    EXPECT_EQ(sets.totalRoomCount(), 2u);
}

TEST_F(PrintRoomSetsGLTest, DisjointRoomsAreSetsLongestOutsideFirstAndANestedRoomHasItsParent)
{
    // The small room is added first on purpose: with 8 of outside wall against 32 it must still
    // come second. The third room spans 12 to 14 by 2 to 4, inside the large one's 10 to 18 by 0
    // to 8, so three rooms give two sets.
    arch::Room* small = addRoom(box(0, 0, 2, 2));
    arch::Room* large = addRoom(box(10, 0, 8, 8));
    arch::Room* inside = addRoom(box(12, 2, 2, 2));
    ASSERT_TRUE(small && large && inside);
    build();
    ASSERT_EQ(sets.roomSets().size(), 2u);
    const Exporter::PrintRoomSet& first = sets.roomSets()[0];
    ASSERT_EQ(first.rooms.size(), 2u);
    EXPECT_EQ(first.rooms[0].roomId, idOf(large));
    EXPECT_TRUE(first.rooms[0].isParent);
    EXPECT_EQ(first.rooms[1].roomId, idOf(inside));
    EXPECT_EQ(first.rooms[1].parentRoomId, idOf(large));
    EXPECT_FALSE(first.rooms[1].isParent);
    ASSERT_EQ(sets.roomSets()[1].rooms.size(), 1u);
    EXPECT_EQ(sets.roomSets()[1].rooms[0].roomId, idOf(small));
    EXPECT_EQ(sets.roomSets()[1].toggledRooms, (std::set<int>{Exporter::kNeverPriced}));
}

// A door (kind 6 through the floor) is not the seed's; a window above the sill and an
// opening of kind 2 are.
TEST_F(PrintRoomSetsGLTest, TheSeedKeepsWindowsAndKindTwoOpeningsButNotDoors)
{
    arch::Room* room = addRoom(box(0, 0, 4, 3));
    ASSERT_TRUE(room);
    arch::NodeList* contour = room->contour();
    // A bottom of 0.04 is still treated as standing on the floor, while 0.9 is a window. The last
    // case also starts at 0 yet is listed, so for that kind the height does not decide.
    const struct {
        int kind;
        float bottom;
        bool listed;
    } cases[] = {{arch::Object::WallOpening, 0.0f, false},
                 {arch::Object::WallOpening, 0.04f, false},
                 {arch::Object::WallOpening, 0.9f, true},
                 {arch::Object::Opening, 0.0f, true}};
    std::vector<std::pair<arch::Object*, bool>> made;
    // The offsets come out as -1.2, -0.4, 0.4 and 1.2. The step of 0.8 equals the extent of each
    // box from -0.4 to 0.4, so neighbours touch without overlapping.
    float offset = -1.2f;
    for (const auto& c : cases) {
        arch::Object* object = house.addWallObject(c.kind, "opening", {{-0.1f, -0.4f, c.bottom}, {0.1f, 0.4f, c.bottom + 1.0f}},
                                                   contour, offset);
        ASSERT_NE(object, nullptr);
        made.push_back({object, c.listed});
        offset += 0.8f;
    }
    build();
    const Exporter::PrintRoom* seed = roomRecord(room);
    ASSERT_NE(seed, nullptr);
    const std::set<std::uint32_t> listed = ids(seed->objects, &Exporter::PrintObject::objectId);
    for (const auto& m : made)
        EXPECT_EQ(listed.count(idOf(m.first)), m.second ? 1u : 0u) << m.first->constraintKind() << " "
                                                                  << m.first->getBoundsMinZ();
}

// Fit tests at both scales; the height counts on the first measure already.
TEST_F(PrintRoomSetsGLTest, PrintabilityFollowsTheBuildAreaAndTheHeightFromTheFirstMeasure)
{
    // One room and what is expected of it. There is no field for the set at 1/50, because each
    // room stands in a set of its own and the set must then agree with aloneAt50.
    struct Case {
        float w, d, wallHeight;
        bool aloneAt100, aloneAt50, setAt100;
    };
    const Case cases[] = {
        {20, 30, 2.5f, true, false, true},     // 200 x 300 turned fits 376 x 249; 400 does not
        {5, 4, 19.5f, true, false, true},      // 19.7 with the slab: 197 < 198
        {5, 4, 19.6f, false, false, false},    // 19.8: 198 is not below 198
        {5, 4, 9.7f, true, true, true},        // 20 x (9.9 - 0.1) = 196
        {5, 4, 9.8f, true, false, true},       // 20 x (10.0 - 0.1) = 198
        {40, 20, 2.5f, false, false, false},   // too long either way
    };
    float x = 0.0f;
    std::vector<arch::Room*> rooms;
    for (const Case& c : cases) {
        rooms.push_back(addRoom(box(x, 0, c.w, c.d), c.wallHeight));
        // The gap of 10 keeps the rooms apart, so none share a wall and each becomes its own set.
        // They start at 0, 30, 45, 60, 75 and 90.
        x += c.w + 10.0f;
    }
    build();
    sets.measureAll();
    for (std::size_t i = 0; i < rooms.size(); ++i) {
        SCOPED_TRACE(i);
        const Exporter::PrintRoom* r = roomRecord(rooms[i]);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->printableAloneAt100, cases[i].aloneAt100);
        EXPECT_EQ(r->printableAloneAt50, cases[i].aloneAt50);
        // Sets are ordered by outside wall and not by the order of adding, so the matching one is
        // found through its first room.
        for (const Exporter::PrintRoomSet& set : sets.roomSets())
            if (set.rooms.front().roomId == r->roomId) {
                EXPECT_EQ(set.printableAt100, cases[i].setAt100);
                EXPECT_EQ(set.printableAt50, cases[i].aloneAt50);
            }
    }
    // The return value answers for 1/100 and the second argument receives the answer for 1/50: 200
    // x 300 fits, 400 x 600 does not.
    bool at50 = false;
    EXPECT_TRUE(PrintRoomSets::fitsBuildArea({{0, 0}, {20, 30}}, at50));
    EXPECT_FALSE(at50);
}

TEST_F(PrintRoomSetsGLTest, TheModelHeightDoublesAtOneFiftiethLessTheCut)
{
    // Walls of 0.8 on a slab of 0.2 give 1.0. At 1/50 the cut of 0.1 comes off before doubling: 2
    // x (1.0 - 0.1) = 1.8.
    ASSERT_NE(addRoom(box(0, 0, 3, 3), 0.8f), nullptr);
    build();
    sets.measureAll();
    EXPECT_NEAR(sets.modelHeight(), 1.0f, 1e-5f);
    sets.setScaleIndex(Exporter::Scale50);
    EXPECT_NEAR(sets.modelHeight(), 1.8f, 1e-5f);
}

// Out-of-range selections keep what was selected and leave the camera where it was.
TEST_F(PrintRoomSetsGLTest, SelectionTakesPrintableSetsOnlyAndTheWholeHouseWithTwo)
{
    // Ordered by outside wall these become set 1 (16), set 2 (12) and set 0 (180). The last is 450
    // a side at 1/100, too long for the printer.
    addRoom(box(0, 0, 4, 4));
    addRoom(box(10, 0, 3, 3));
    addRoom(box(30, 0, 45, 45));
    build();
    sets.measureAll();
    ASSERT_EQ(sets.roomSets().size(), 3u);
    EXPECT_EQ(sets.countPrintableRoomSets(), 2);
    const math::Vector3f before = camera->getOrbitTarget();
    // 3 and 5 lie past the last of the three sets, -2 lies below -1, which stands for the whole
    // house, and 0 is in range but does not print.
    for (long bad : {5L, 3L, -2L, 0L}) {
        SCOPED_TRACE(bad);
        // Set 0 is the large one, not printable.
        EXPECT_FALSE(sets.setRoomSelection(bad, camera.get(), &house.architecture()));
        EXPECT_TRUE(sets.isWholeHouse());
        EXPECT_EQ(camera->getOrbitTarget(), before);
    }
    EXPECT_TRUE(sets.setRoomSelection(2, camera.get(), &house.architecture()));
    EXPECT_FALSE(sets.isWholeHouse());
    EXPECT_EQ(sets.currentRoomSet(), 2u);
    EXPECT_TRUE(sets.setRoomSelection(-1, camera.get(), &house.architecture()));
    EXPECT_TRUE(sets.isWholeHouse());

    // At 1/50 nothing at all fits: -1 has no set to fall back to.
    sets.setScaleIndex(Exporter::Scale50);
    sets.updateExtents();
    EXPECT_EQ(sets.countPrintableRoomSets(), 2);
}

TEST_F(PrintRoomSetsGLTest, ExcludingARoomHandsItsSharedWallToTheNeighbourAndTheLastOneIsKept)
{
    arch::Room* big = addRoom(box(0, 0, 4, 3));
    arch::Room* small = addRoom(box(4, 0, 2, 3));
    build();
    sets.measureAll();
    ASSERT_EQ(sets.roomSets().size(), 1u);
    // Taken before the change, since only the growth of the revision matters and not its value.
    const int revision = sets.revision();
    ASSERT_TRUE(sets.excludeRoomAt(0));
    EXPECT_GT(sets.revision(), revision);
    const Exporter::PrintRoom* first = roomRecord(big);
    const Exporter::PrintRoom* second = roomRecord(small);
    EXPECT_TRUE(first->isExcluded);
    EXPECT_TRUE(second->sharedWalls.empty());
    // Three walls of its own plus the one handed over; its shared list is empty in return.
    EXPECT_EQ(second->walls.size(), 4u);
    EXPECT_TRUE(sets.isRoomExported(idOf(small)));
    EXPECT_FALSE(sets.isRoomExported(idOf(big)));
    // The excluded room is noted by its index, 0, beside the marker.
    EXPECT_EQ(sets.roomSets()[0].toggledRooms, (std::set<int>{0, Exporter::kNeverPriced}));
    // The last included room stays.
    EXPECT_FALSE(sets.excludeRoomAt(1));
    EXPECT_FALSE(roomRecord(small)->isExcluded);
    // Back in, it does not take the wall back while the neighbour prints it.
    sets.includeRoomAt(0);
    EXPECT_FALSE(roomRecord(big)->isExcluded);
    EXPECT_EQ(roomRecord(small)->walls.size(), 4u);
    // Taking the room in again removes its index, so the set holds what differs from the start and
    // not a log of changes.
    EXPECT_EQ(sets.roomSets()[0].toggledRooms, (std::set<int>{Exporter::kNeverPriced}));
}

// A storey without rooms, rooms all terrain or open, a NaN in a stored coordinate: a clear
// state with nothing printable, never a crash.
TEST_F(PrintRoomSetsGLTest, BadStoreysEndWithNothingPrintable)
{
    build();
    sets.measureAll();
    EXPECT_TRUE(sets.roomSets().empty());
    EXPECT_EQ(sets.modelHeight(), 0.0f);
    EXPECT_FALSE(sets.setRoomSelection(-1, camera.get(), &house.architecture()));

    arch::Room* terrain = addRoom(box(0, 0, 4, 4));
    terrain->setTerrainWithoutCommand(true);
    arch::Room* open = addRoom(box(10, 0, 4, 4));
    open->setCeilingVisibleWithoutCommand(false);
    build();
    // Building still makes a set for each of these rooms. Measuring is what drops them, so a count
    // taken between the two steps includes rooms that never print.
    EXPECT_EQ(sets.roomSets().size(), 2u);
    sets.measureAll();
    EXPECT_TRUE(sets.roomSets().empty());
    EXPECT_EQ(sets.countPrintableRoomSets(), 0);

    arch::Room* broken = addRoom(box(20, 0, 4, 4));
    // The NaN is written directly into a corner of the contour, so it reaches the grouping and the
    // measuring as a damaged file's value would.
    broken->contour()->firstNode()->setPositionWithoutCommand({std::numeric_limits<float>::quiet_NaN(), 0.0f});
    build();
    sets.measureAll();
    EXPECT_EQ(sets.countPrintableRoomSets(), 0);

    // Walls of no length, one on a room's corner: no set of them, the room beside prints.
    house.addFreeWall({30, 0}, {30, 0});
    ASSERT_NE(addRoom(box(40, 0, 3, 3)), nullptr);
    house.addFreeWall({40, 0}, {40, 0});
    build();
    sets.measureAll();
    EXPECT_EQ(sets.countPrintableRoomSets(), 1);
}

// The preview's arrangement of a set that fits both scales with nothing cut: it stands twice,
// first for 1/100 alone, its copy at the end for 1/50 alone.
TEST_F(PrintRoomSetsGLTest, ThePreviewCopiesASetThatFitsBothScales)
{
    addRoom(box(0, 0, 4, 3), 2.5f, "Small");
    build();
    // The value returned by the cut is what arrangeForPreview() takes, so the cut must come first
    // and its result be kept.
    const std::size_t before = sets.cutToThePrinter();
    ASSERT_TRUE(sets.anyFits());
    sets.arrangeForPreview(before);
    ASSERT_EQ(sets.roomSets().size(), 2u);
    EXPECT_TRUE(sets.roomSets()[0].printableAt100);
    EXPECT_FALSE(sets.roomSets()[0].printableAt50);
    EXPECT_FALSE(sets.roomSets()[1].printableAt100);
    EXPECT_TRUE(sets.roomSets()[1].printableAt50);
    EXPECT_EQ(sets.roomSets()[1].rooms.front().roomId, sets.roomSets()[0].rooms.front().roomId);
    EXPECT_FALSE(sets.modelWasCut(Exporter::Scale100));
    EXPECT_FALSE(sets.modelWasCut(Exporter::Scale50));
    EXPECT_EQ(sets.currentRoomSet(), 0u);
    // Records are counted, not distinct rooms: the one room stands in both sets and counts twice.
    EXPECT_EQ(sets.totalRoomCount(), 2u);
    sets.setScaleIndex(Exporter::Scale50);
    // The selection follows the current scale. Set 0 now prints at 1/100 only, so at 1/50 the
    // first printable one is the copy.
    sets.selectFirstPrintable();
    EXPECT_EQ(sets.currentRoomSet(), 1u);
}

// A house too long for 1/50 but fine at 1/100 keeps its set for 1/100 and gets pieces for
// 1/50, placed first and printable there only; its cut flag is set for 1/50 alone.
TEST_F(PrintRoomSetsGLTest, AHouseTooLongForOneFiftiethIsCutForThatScaleOnly)
{
    // Four rooms in a row, 20 m long: 200 at 1/100 fits, 400 at 1/50 does not.
    for (int i = 0; i < 4; ++i)
        addRoom(box(5.0f * static_cast<float>(i), 0, 5, 5), 2.5f, "Room " + std::to_string(i));
    build();
    const std::size_t before = sets.cutToThePrinter();
    ASSERT_TRUE(sets.anyFits());
    sets.arrangeForPreview(before);
    EXPECT_FALSE(sets.modelWasCut(Exporter::Scale100));
    EXPECT_TRUE(sets.modelWasCut(Exporter::Scale50));
    ASSERT_GE(sets.roomSets().size(), 3u);
    std::set<std::uint32_t> inPieces;
    // Stops one short of the end, because the last set is the whole house kept for 1/100.
    for (std::size_t s = 0; s + 1 < sets.roomSets().size(); ++s) {
        const Exporter::PrintRoomSet& piece = sets.roomSets()[s];
        EXPECT_TRUE(piece.printableAt50);
        EXPECT_FALSE(piece.printableAt100);
        for (const Exporter::PrintRoom& r : piece.rooms)
            EXPECT_TRUE(inPieces.insert(r.roomId).second);
    }
    EXPECT_EQ(inPieces.size(), 4u);
    const Exporter::PrintRoomSet& whole = sets.roomSets().back();
    EXPECT_EQ(whole.rooms.size(), 4u);
    EXPECT_TRUE(whole.printableAt100);
    EXPECT_FALSE(whole.printableAt50);
    // The scale is still 1/100, where the pieces do not print, so the whole house at the end is
    // selected.
    EXPECT_EQ(sets.currentRoomSet(), sets.roomSets().size() - 1);
    // Each room prints alone at both scales: none is named unprintable.
    EXPECT_TRUE(sets.unprintableRoomNames(Exporter::Scale50).empty());
}
