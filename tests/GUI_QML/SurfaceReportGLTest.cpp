// The rooms and materials reports on a scene built by script and loaded as a project is.
#include "Engine3D/GLFixture.h"

#include <QColor>

#include <cmath>
#include <memory>

#include "Architecture/Architecture.h"
#include "Architecture/Room.h"
#include "Architecture/Storey.h"
#include "Architecture/architecture.pb.h"
#include "Core/Application/Application.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/ArchitectureSiteManager.h"
#include "Core/Entities/SceneManager.h"
#include "Core/Catalogue/DatabaseManager.h"
#include "Core/Entities/ObjectBooleanManager.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Entities/WallEntity.h"
#include "Engine3D/Material.h"
#include "Core/core.pb.h"
#include "Engine3D/FramebufferTarget.h"
#include "Engine3D/RenderTarget.h"
#include "GUI_QML/ProjectManagerWrapper.h"
#include "GUI_QML/SurfaceReportModels.h"
#include "Utilities/Property.h"
#include "Platform/ResourcesManager.h"
#include "support/AppBoot.h"
#include "support/HouseFixture.h"
#include "support/SceneFixture.h"
#include "support/TestSupport.h"

namespace {

using core::SurfaceMaterial;
using core::SurfaceRoom;

// Pixels are read back from the same framebuffer the target hands out as its own.
struct Target : dmvtest::FramebufferTarget<engine3D::RenderTarget, 320, 240> {
    engine3D::FramebufferHandle readFramebuffer() override { return framebuffer(); }
};

// A 4 x 3 m room of 2.5 m walls 0.2 thick (axes on the contour), and a free 2 m wall outside.
class SurfaceReportTest : public dmvtest::GLFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first; what follows is built on its set-up.
        GLFixture::SetUp();
        resources = std::make_unique<platform::ResourcesManager>(dmvtest::sourcePath("Resources"), scratch.path());
        booleans = std::make_unique<core::ObjectBooleanManager>();
        application = std::make_unique<core::Application>();
        target = std::make_unique<Target>();
        target->setSize(320, 240);
        dmvtest::AppBoot::Options options;
        options.managers = false;
        // Handed over as a raw pointer: the fixture keeps ownership, so the target has to outlive
        // the application.
        options.target = target.get();
        ASSERT_TRUE(dmvtest::AppBoot(*application, options).isStarted());
        wrapper = std::make_unique<qml::ProjectManagerWrapper>(nullptr, application.get());
    }
    void TearDown() override
    {
        // Teardown runs against the order of use: the wrapper holds a pointer to the application,
        // and the application holds one to the target. The application is terminated while both
        // the target and the boolean manager still exist.
        wrapper.reset();
        application->terminate();
        application.reset();
        target.reset();
        booleans.reset();
    }

    // Loads the house as the site's architecture and lets the plan build.
    void load(dmvtest::HouseFixture& house)
    {
        // The house travels through its saved form, so the reports see what a project file would
        // give. The application then holds objects of its own: after this call, changes to the
        // house no longer reach the scene, and tests go through site or firstRoom() instead.
        proto::core::SceneManager record;
        dmvtest::fillScene(&record, 0, 0, 0);
        // Site 0 must already be in the record, which is why fillScene comes first.
        house.architecture().saveToProto(
            record.mutable_architecture_site_manager()->mutable_architecture_sites(0)->mutable_architecture());
        ASSERT_TRUE(application->getSceneManager()->loadFromProto(record));
        // Borrowed from the application, and valid only until TearDown destroys it.
        site = application->getSceneManager()->getArchitectureSiteManager()->getCurrentArchitectureSite();
        ASSERT_NE(site, nullptr);
        ASSERT_NE(site->getActiveStorey(), nullptr);
        application->update(0.0f);
    }
    static void buildRoomAndFreeWall(dmvtest::HouseFixture& house)
    {
        // The 0.1 is half the thickness: each wall reaches 0.1 m to either side of its axis, so
        // the 4 x 3 m contour leaves 3.8 x 2.8 m inside and measures 4.2 x 3.2 m outside.
        arch::NodeList* contour = house.addChain({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, true, 0.1f, 2.5f);
        arch::Room* room = house.addRoom(contour);
        room->setNameWithoutCommand("Kitchen");
        house.addFreeWall({6, 0}, {8, 0}, 0.1f, 2.5f);
    }
    // Needs a loaded house with at least one room on the active storey, as front() on an empty
    // list is undefined.
    arch::Room* firstRoom() const { return site->getActiveStorey()->getRooms().front(); }
    // Returned by value, so a test keeps its entries while it changes the mode or asks for another
    // report.
    std::vector<SurfaceRoom> roomsReport() const { return wrapper->getCurrentProjectRoomsSurfaces()->rooms(); }
    std::vector<SurfaceMaterial> materialsReport() const
    {
        return wrapper->getCurrentProjectMaterialsSurfaces()->materials();
    }

    // Declared first, hence destroyed last: the resources manager is given this folder's path and
    // goes before it.
    dmvtest::ScratchDir scratch;
    std::unique_ptr<platform::ResourcesManager> resources;
    std::unique_ptr<core::ObjectBooleanManager> booleans;
    std::unique_ptr<core::Application> application;
    std::unique_ptr<Target> target;
    std::unique_ptr<qml::ProjectManagerWrapper> wrapper;
    core::ArchitectureSite* site = nullptr;
};

// Adds up every entry of the room, floor and ceiling included, so a caller after the walls alone
// has to subtract those two.
float materialsSurface(const SurfaceRoom& room)
{
    float sum = 0.0f;
    for (const SurfaceMaterial& m : room.materials)
        sum += m.surface;
    return sum;
}

TEST_F(SurfaceReportTest, TheRoomCountsItsInnerSidesAndTheOutsideEntryComesLastWithTheRest)
{
    dmvtest::HouseFixture house;
    buildRoomAndFreeWall(house);
    // Set on the house before load(), so the material has to survive saving and loading to reach
    // the report.
    house.storey().getRooms().front()->setFloorMaterialWithoutCommand("floor_oak");
    load(house);
    core::DatabaseManager catalogue;
    // Loaded before the report is taken, because the floor's category and picture are checked
    // against it at the end.
    catalogue.load(dmvtest::sourcePath("Resources/Database"), "en");
    ASSERT_EQ(application->getEditionModeState(), core::EditionModeStateEditionMode2D);

    const std::vector<SurfaceRoom> rooms = roomsReport();
    // Taking a report must leave the edition mode as it found it; the next test checks the same
    // from 3D.
    EXPECT_EQ(application->getEditionModeState(), core::EditionModeStateEditionMode2D);
    ASSERT_EQ(rooms.size(), 2u);
    const SurfaceRoom* room = &rooms[0];
    const SurfaceRoom* outside = &rooms[1];
    EXPECT_EQ(room->name, "Kitchen");
    EXPECT_EQ(outside->name, "METRE_OUTSIDE_ROOM_NAME");
    // (4 - 0.2) * (3 - 0.2) = 10.64 m2, the floor between the inner faces rather than the area
    // inside the axes.
    EXPECT_NEAR(room->surface, 3.8f * 2.8f, 1e-3f);
    // Inner faces: 3.8 + 2.8 twice, 2.5 high. Outer faces 4.2 + 3.2 twice, plus both 2 m sides
    // of the free wall (and its two 0.2 m ends, half on each side).
    EXPECT_NEAR(room->wallSurface, 13.2f * 2.5f, 1e-2f);
    // 37 m2 of outer faces, plus 11 for the free wall: two sides of 5 m2 and two ends of 0.5 m2.
    // Total 48.
    EXPECT_NEAR(outside->wallSurface, 14.8f * 2.5f + 2.0f * (2.0f * 2.5f + 0.2f * 2.5f), 1e-2f);
    // Outside has walls only, with neither floor nor ceiling to count.
    EXPECT_EQ(outside->surface, 0.0f);
    EXPECT_EQ(outside->ceilingSurface, 0.0f);
    EXPECT_NEAR(room->ceilingSurface, firstRoom()->getIndoorCeilingAreaExcludingBooleans(), 1e-4f);
    // Floor, ceiling, then one merged entry for the four walls in the same paint.
    ASSERT_EQ(room->materials.size(), 3u);
    // What remains after floor and ceiling must equal the wall surface, which shows that merging
    // the four walls lost nothing and counted nothing twice.
    EXPECT_NEAR(materialsSurface(*room) - room->surface - room->ceilingSurface, room->wallSurface, 1e-2f);
    EXPECT_NEAR(materialsSurface(*outside), outside->wallSurface, 1e-2f);
    for (const SurfaceMaterial& m : room->materials)
        EXPECT_FALSE(std::isnan(m.rolls));
    // The floor's catalogue record: its category and picture.
    const SurfaceMaterial& floor = room->materials.front();
    EXPECT_EQ(floor.name, "floor_oak");
    EXPECT_EQ(floor.category, "Parquets");
    EXPECT_FALSE(floor.fileName.empty());
    // A floor gets no rolls. Later tests rely on this to tell floors and ceilings, at zero, from
    // walls.
    EXPECT_EQ(floor.rolls, 0.0f);
}

TEST_F(SurfaceReportTest, AHiddenCeilingCountsNothingAndTheModeComesBackFromThreeDimensions)
{
    dmvtest::HouseFixture house;
    buildRoomAndFreeWall(house);
    load(house);
    // Changed on the loaded room, since the house is only a source by now.
    firstRoom()->setCeilingVisibleWithoutCommand(false);
    application->setEditionModeState(core::EditionModeStateEditionMode3D);
    application->update(0.0f);

    const std::vector<SurfaceRoom> rooms = roomsReport();
    EXPECT_EQ(application->getEditionModeState(), core::EditionModeStateEditionMode3D);
    ASSERT_FALSE(rooms.empty());
    const SurfaceRoom& room = rooms[0];
    EXPECT_EQ(room.ceilingSurface, 0.0f);
    // A hidden ceiling drops its entry altogether instead of leaving one with a zero surface.
    EXPECT_EQ(room.materials.size(), 2u); // floor and walls, no ceiling entry

    application->setEditionModeState(core::EditionModeStateEditionMode2D);
    const std::vector<SurfaceMaterial> materials = materialsReport();
    EXPECT_EQ(application->getEditionModeState(), core::EditionModeStateEditionMode2D);
    // Every visible wall's two sides plus the floor, merged by name and colour.
    float walls = 0.0f, floors = 0.0f;
    // Only walls have rolls, so the sign of that one value sorts the entries without knowing any
    // material name.
    for (const SurfaceMaterial& m : materials)
        (m.rolls > 0.0f ? walls : floors) += m.surface;
    // 33 m2 inside, 37 outside and 11 on the free wall: 81 in all.
    EXPECT_NEAR(walls, 13.2f * 2.5f + 14.8f * 2.5f + 2.0f * 5.5f, 2e-2f);
    // The ceiling is still hidden, so the entries without rolls add up to the floor alone, 10.64
    // m2.
    EXPECT_NEAR(floors, 3.8f * 2.8f, 1e-3f);
}

TEST_F(SurfaceReportTest, AnEmptyStoreyGivesNoEntryAtAll)
{
    dmvtest::HouseFixture house;
    load(house);
    // With no wall there is not even an outside entry, so the list is truly empty rather than one
    // row of zeros.
    EXPECT_TRUE(roomsReport().empty());
    EXPECT_TRUE(materialsReport().empty());
    EXPECT_EQ(wrapper->getCurrentProjectRoomsSurfaces()->rowCount(), 0);
}

TEST_F(SurfaceReportTest, AWallBetweenTwoRoomsGivesOneSideToEachAndNothingOutside)
{
    dmvtest::HouseFixture house;
    house.addRoom(house.addChain({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, true, 0.1f, 2.5f));
    // This chain runs along the first room's right side, from (4, 0) to (4, 3), and must share
    // that wall instead of laying a second one over it.
    house.addRoom(house.addChain({{4, 0}, {8, 0}, {8, 3}, {4, 3}}, true, 0.1f, 2.5f));
    load(house);
    // 4 + 4 - 1 shared. With eight walls the surfaces below would mean something else, so the test
    // stops here.
    ASSERT_EQ(site->getActiveStorey()->getWalls().size(), 7u);

    const std::vector<SurfaceRoom> rooms = roomsReport();
    ASSERT_EQ(rooms.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        // Both rooms are 4 x 3 m on the axes, so the same figures hold for each: the shared wall
        // gives its full inner face to either side.
        EXPECT_NEAR(rooms[i].wallSurface, 13.2f * 2.5f, 1e-2f) << i;
        EXPECT_NEAR(rooms[i].surface, 3.8f * 2.8f, 1e-3f) << i;
    }
    // The outer faces only: 8.2 + 3.2 twice.
    EXPECT_NEAR(rooms[2].wallSurface, 22.8f * 2.5f, 1e-2f);
}

TEST_F(SurfaceReportTest, TheSameMaterialUnderAnotherOverlayColourIsAnEntryOfItsOwn)
{
    dmvtest::HouseFixture house;
    buildRoomAndFreeWall(house);
    load(house);
    // The colour is put on the faces of the 3D entities, so the scene is switched and updated
    // before they are looked up.
    application->setEditionModeState(core::EditionModeStateEditionMode3D);
    application->update(0.0f);
    core::WallEntity* painted = nullptr;
    // An entity may be no wall, and a wall entity may have no wall behind it; both are passed
    // over. The house has a single free wall, so the match is unique.
    for (core::ElementEntity* entity : site->getActiveStoreyNode()->getWallEntities())
        if (core::WallEntity* wall = entity->asWallEntity())
            if (wall->getWall() && wall->getWall()->isFree())
                painted = wall;
    ASSERT_NE(painted, nullptr);
    // All six faces are painted, so no part of this wall stays in the white entry.
    for (int face = 0; face < 6; ++face)
        painted->getFace(face)->getMaterial()->setOverlayColor(1.0f, 0.5f, 0.0f);
    // The expected surface is read from the entity's own face areas rather than worked out by
    // hand.
    float paintedSides = 0.0f;
    for (int face = 0; face < 6; ++face)
        paintedSides += painted->getFaceArea(face);

    qml::SurfaceMaterialsModel* model = wrapper->getCurrentProjectMaterialsSurfaces();
    const std::vector<SurfaceMaterial> materials = model->materials();
    ASSERT_FALSE(materials.empty());
    // The first entry has to be the wall paint, as the rows below are picked by its name.
    const std::string paint = materials[0].name;
    int sameName = 0;
    // Read through the model's roles, as a view would, and not from the copied entries.
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row);
        if (model->data(index, qml::SurfaceMaterialsModel::NameRole).toString() != QString::fromStdString(paint))
            continue;
        ++sameName;
        const float surface = model->data(index, qml::SurfaceMaterialsModel::SurfaceRole).toFloat();
        // The 0.5 green component truncates to 127; a wall without an overlay reports white.
        if (model->data(index, qml::SurfaceMaterialsModel::OverlayColorRole).value<QColor>() == QColor(255, 127, 0)) {
            EXPECT_NEAR(surface, paintedSides, 1e-3f);
            EXPECT_GT(model->data(index, qml::SurfaceMaterialsModel::RollsRole).toFloat(), 0.0f);
        } else {
            EXPECT_EQ(model->data(index, qml::SurfaceMaterialsModel::OverlayColorRole).value<QColor>(),
                      QColor(255, 255, 255));
            // The four room walls, inside and out: 13.2 + 14.8 = 28 m of faces, 70 m2.
            EXPECT_NEAR(surface, 28.0f * 2.5f, 2e-2f);
        }
    }
    // The loop checks only the rows it meets, so a lost entry would go unnoticed without this
    // count.
    EXPECT_EQ(sameName, 2);
}

// The survey is the house's: a room upstairs counts as much as one on the ground floor,
// whichever storey is being edited.
TEST_F(SurfaceReportTest, EveryStoreyIsSurveyedFromTheGroundUp)
{
    dmvtest::HouseFixture house;
    buildRoomAndFreeWall(house);
    // From here on, the chain and room go to the new storey instead of the ground floor.
    house.useStorey(house.architecture().createStorey(2.5f));
    // Another size and height than below, so a surface credited to the wrong storey shows up in
    // the figures.
    arch::Room* upstairs = house.addRoom(house.addChain({{0, 0}, {3, 0}, {3, 2}, {0, 2}}, true, 0.1f, 2.4f));
    upstairs->setNameWithoutCommand("Attic");
    upstairs->setFloorMaterialWithoutCommand("floor_walnut");
    load(house);
    ASSERT_GE(site->getArchitecture()->getStoreys().size(), 2u);
    const std::vector<SurfaceRoom> rooms = roomsReport();
    ASSERT_EQ(rooms.size(), 3u);
    // Each room names its storey by its index in the house, as the storey switcher counts.
    const auto storeyOf = [&](const std::string& name) {
        // Counts storeys in iteration order and gives -1 for a name found nowhere. The indices are
        // looked up because the house is only known to have at least two storeys.
        int i = 0;
        for (const auto& entry : site->getArchitecture()->getStoreys()) {
            for (const arch::Room* room : entry.second->getRooms())
                if (room->name() == name)
                    return i;
            ++i;
        }
        return -1;
    };
    EXPECT_EQ(rooms[0].name, "Kitchen");
    EXPECT_EQ(rooms[0].storey, storeyOf("Kitchen"));
    EXPECT_EQ(rooms[1].name, "Attic");
    EXPECT_EQ(rooms[1].storey, storeyOf("Attic"));
    EXPECT_LT(rooms[0].storey, rooms[1].storey);
    // 3 x 2 m on the axes leaves 2.8 x 1.8 = 5.04 m2; the inner faces run 9.2 m, at 2.4 m high
    // 22.08 m2.
    EXPECT_NEAR(rooms[1].surface, 2.8f * 1.8f, 1e-3f);
    EXPECT_NEAR(rooms[1].wallSurface, 9.2f * 2.4f, 1e-2f);
    // The outside entry gathers both storeys' outer faces, once, last.
    EXPECT_EQ(rooms[2].storey, -1);
    // 37 + 11 from the ground floor, and upstairs 2 * (3.2 + 2.2) = 10.8 m at 2.4 m high, 25.92:
    // about 73.9 m2.
    EXPECT_NEAR(rooms[2].wallSurface, 14.8f * 2.5f + 2.0f * 5.5f + 10.8f * 2.4f, 3e-2f);

    // Whichever storey is active.
    ASSERT_TRUE(application->activateStorey(1));
    application->update(0.0f);
    EXPECT_EQ(roomsReport().size(), 3u);
    bool walnut = false;
    float floors = 0.0f;
    for (const SurfaceMaterial& m : materialsReport()) {
        walnut = walnut || m.name == "floor_walnut";
        // No rolls means a floor or a ceiling.
        if (m.rolls == 0.0f)
            floors += m.surface;
    }
    EXPECT_TRUE(walnut) << "the upper storey's floor is not in the materials";
    // Both rooms' floors and ceilings.
    EXPECT_NEAR(floors, 2.0f * (3.8f * 2.8f + 2.8f * 1.8f), 1e-2f);
}

} // namespace
