// The print preview built from the fetched data, on the default house: the slabs under the
// rooms, the printable models in the room sets, what the order screen is told, and the
// include/exclude revision the scene follows.
#include "Core/Print/PrintPreviewFixture.h"

#include <QObject>

#include <algorithm>
#include <string>

#include "Architecture/Room.h"
#include "Architecture/Wall.h"
#include "Core/Entities/PrintExportQueries.h"
#include "Core/Entities/RoomEntity.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Print/PrintModelSnapshot.h"
#include "Core/Session/EditSession.h"
#include "Engine3D/GL/GeometryBuffer.h"
#include "Engine3D/Print/PrintObjWriter.h"
#include "Engine3D/Scene/RenderableEntity.h"
#include "support/ObjFileCheck.h"

using core::PrintExportSession;
using Exporter = engine3D::PrintableObjExporter;
using Preview = PrintExportSession::EPreview;

namespace {

class PrintPreviewGLTest : public dmvtest::PrintPreviewFixture {
protected:
    std::vector<core::RoomEntity*> rooms() const
    {
        std::vector<core::RoomEntity*> out;
        for (core::ElementEntity* entity : node->getEntities())
            if (core::RoomEntity* room = entity->asRoomEntity())
                out.push_back(room);
        return out;
    }
    static std::uint64_t slabVertices(core::RoomEntity* room)
    {
        const core::SubEntity* slab = room->getSubEntity("floorThickness");
        const engine3D::RenderableEntity* renderable = slab ? slab->getRenderableEntity(0) : nullptr;
        return renderable && renderable->getGeometry() ? renderable->getGeometry()->vertexCount() : 0;
    }
};

} // namespace

TEST_F(PrintPreviewGLTest, TheDefaultHouseStandsOnItsSlabsWithItsPrintableFurniture)
{
    ASSERT_TRUE(enterPreview());
    ASSERT_EQ(state(), Preview::Ready);
    const core::PrintRoomSets& sets = session()->roomSets();
    // One set of the two rooms, fitting both scales: its record for 1/100 and its copy for 1/50.
    ASSERT_EQ(sets.roomSets().size(), 2u);
    EXPECT_TRUE(sets.roomSets()[0].printableAt100 && !sets.roomSets()[0].printableAt50);
    EXPECT_TRUE(!sets.roomSets()[1].printableAt100 && sets.roomSets()[1].printableAt50);
    EXPECT_EQ(sets.currentRoomSet(), 0u);
    for (core::RoomEntity* room : rooms()) {
        // Bottom and sides of the floor, three vertices a triangle.
        EXPECT_GT(slabVertices(room), 0u);
        EXPECT_EQ(slabVertices(room) % 3, 0u);
        EXPECT_TRUE(core::PrintExportQueries::exported(room));
    }
    // The furniture the rooms print is what has a printable model; the hung lamps are neither.
    std::size_t printed = 0;
    for (const Exporter::PrintRoom& room : sets.roomSets()[0].rooms)
        for (const Exporter::PrintObject& object : room.objects) {
            core::ObjectEntity* entity = sets.objectEntity(object.objectId);
            ASSERT_NE(entity, nullptr);
            EXPECT_TRUE(entity->hasPrintableModel()) << object.typeName;
            EXPECT_NE(object.constraintKind, arch::Object::CeilingFixture);
            ++printed;
        }
    EXPECT_EQ(printed, furnitureTypes().size() + 1);
    EXPECT_EQ(screen.wallsTooThin, 0);
    EXPECT_EQ(screen.modelWasCutFetched, 1);
    EXPECT_EQ(screen.prices.size(), 1u);
    EXPECT_EQ(application->getCameraManager()->getPerspectiveCameraState(), core::Print3DPreview);
}

// Several walls thinner than the printer takes are flagged once.
TEST_F(PrintPreviewGLTest, ThinWallsAreFlaggedOnce)
{
    int thinned = 0;
    for (arch::Wall* wall : node->getStorey()->getWalls())
        if (thinned < 3) {
            core::Transaction group = application->getSession().begin("Edit");
            wall->setThickness(0.05f);
            group.end(true);
            ASSERT_LT(wall->thickness(), 0.09f);
            ++thinned;
        }
    application->update(0.0f);
    ASSERT_TRUE(enterPreview());
    EXPECT_EQ(state(), Preview::Ready);
    EXPECT_EQ(screen.wallsTooThin, 1);
}

// Rooms all open to the sky: an unprintable project, back to the plan, and no price asked.
TEST_F(PrintPreviewGLTest, AHouseOfOpenRoomsIsUnprintableAndAsksNoPrice)
{
    for (arch::Room* room : node->getStorey()->getRooms())
        room->setCeilingVisibleWithoutCommand(false);
    application->update(0.0f);
    ASSERT_TRUE(enterPreview());
    EXPECT_EQ(state(), Preview::Unprintable);
    EXPECT_TRUE(screen.unprintable);
    EXPECT_FALSE(screen.welcome);
    EXPECT_TRUE(screen.prices.empty());
    EXPECT_EQ(session()->roomSets().countPrintableRoomSets(), 0);
    EXPECT_TRUE(application->getEditionModeState() == core::EditionModeStateTransitionPrint3DTo2D ||
                application->getEditionModeState() == core::EditionModeStateEditionMode2D);
}

// Every change of what is printed moves the revision on, so a room taken in again shows again.
TEST_F(PrintPreviewGLTest, TheRevisionMovesOnWithEveryChangeSoARoomTakenInAgainShows)
{
    ASSERT_TRUE(enterPreview());
    core::PrintRoomSets& sets = session()->roomSets();
    ASSERT_EQ(sets.countPrintableRooms(), 2);
    std::size_t s = 0, r = 0;
    ASSERT_TRUE(sets.locateRoom(0, s, r));
    core::RoomEntity* first = sets.roomEntity(sets.roomSets()[s].rooms[r].roomId);
    ASSERT_NE(first, nullptr);
    std::vector<int> revisions{sets.revision()};
    ASSERT_TRUE(session()->excludeRoomAt(0));
    revisions.push_back(sets.revision());
    EXPECT_FALSE(core::PrintExportQueries::exported(first));
    // The last room stays.
    EXPECT_FALSE(session()->excludeRoomAt(1));
    ASSERT_TRUE(session()->includeRoomAt(0));
    revisions.push_back(sets.revision());
    EXPECT_TRUE(core::PrintExportQueries::exported(first));
    ASSERT_TRUE(session()->excludeRoomAt(0));
    revisions.push_back(sets.revision());
    ASSERT_TRUE(session()->includeRoomAt(0));
    revisions.push_back(sets.revision());
    for (std::size_t i = 1; i < revisions.size(); ++i)
        EXPECT_GT(revisions[i], revisions[i - 1]) << i;
    application->update(0.0f);
    EXPECT_TRUE(first->getSubEntity("floor")->isVisible());
}

// What the preview prints of the default house has no hole: walls, floors on their slabs and
// furniture are each closed; where they touch they share edges, which is no border.
TEST_F(PrintPreviewGLTest, TheDefaultHousesPrintedSetHasNoBorderEdge)
{
    ASSERT_TRUE(enterPreview());
    const Exporter::ModelSnapshot snapshot = core::PrintModelSnapshot::take(session()->roomSets());
    ASSERT_FALSE(snapshot.roomSets.empty());
    // The rooms alone, then the whole set, so a hole is told apart from the furniture's.
    for (const bool furnished : {false, true}) {
        Exporter::ModelSnapshot one = snapshot;
        one.roomSets = {snapshot.roomSets[0]};
        if (!furnished)
            for (Exporter::PrintRoom& room : one.roomSets[0].rooms)
                room.objects.clear();
        dmvtest::ScratchDir folder;
        engine3D::PrintObjWriter writer(nullptr, nullptr);
        ASSERT_EQ(writer.write(folder.path() + "/", one), engine3D::PrintObjWriter::EResult::Written);
        const dmvtest::ObjFileStats stats = dmvtest::readObjFile(folder.file("export.obj"));
        EXPECT_GT(stats.faces, furnished ? 1000u : 200u);
        EXPECT_EQ(stats.borderEdges, 0u) << (furnished ? "furnished" : "rooms and walls");
        RecordProperty(furnished ? "furnishedContactEdges" : "roomContactEdges", std::to_string(stats.openEdges));
    }
}

// What the preview exports, at either scale: its progress runs to the end (the sets printed at
// the other scale are not counted), and every face of the model has area, as assimp reads it
// too.
TEST_F(PrintPreviewGLTest, TheExportRunsToItsEndAndEveryFaceItWritesHasArea)
{
    ASSERT_TRUE(enterPreview());
    ASSERT_EQ(state(), Preview::Ready);
    ASSERT_TRUE(dmvtest::waitFor([&] { return !session()->isExporting(); }, 20000));
    for (const int scale : {0, 1}) {
        SCOPED_TRACE(scale);
        ASSERT_TRUE(session()->setScaleIndex(scale));
        std::vector<float> heard;
        QObject context;
        QObject::connect(session(), &PrintExportSession::progressChanged, &context,
                         [&](float progress) { heard.push_back(progress); });
        ASSERT_TRUE(session()->startModelExport());
        ASSERT_TRUE(dmvtest::waitFor([&] { return !session()->isExporting(); }, 30000));
        ASSERT_FALSE(heard.empty());
        EXPECT_FLOAT_EQ(heard.back(), 100.0f);
        EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end())) << "the progress never goes back";
        EXPECT_NEAR(heard.size() > 1 ? heard[heard.size() - 2] : 0.0f, 99.0f, 1e-3f) << "the last room written";

        const std::string obj = session()->exporter().exportFolder() + "/export.obj";
        const dmvtest::ObjFileStats stats = dmvtest::readObjFile(obj);
        EXPECT_GT(stats.faces, 200u);
        EXPECT_EQ(stats.collapsedFaces, 0u);
        EXPECT_EQ(stats.flatFaces, 0u);
        EXPECT_EQ(dmvtest::assimpPrimitiveTypes(obj), "triangles");
    }
}

// The preview left for the plan before its data came: when the data comes the plan stays, the
// camera does not fly into the preview and no price is asked.
TEST_F(PrintPreviewGLTest, ThePreviewLeftBeforeItsDataCameStaysLeft)
{
    application->activateEditionModePrint3D();
    application->setEditionModeState(core::EditionModeStatePrint3D);
    ASSERT_NE(session(), nullptr);
    ASSERT_EQ(state(), Preview::Fetching);
    bool modelsReady = false;
    QObject context;
    QObject::connect(&session()->content(), &core::PrintContentDownloads::modelsReady, &context,
                     [&]() { modelsReady = true; });
    application->switchTo2DMode();
    application->setEditionModeState(core::EditionModeStateEditionMode2D);
    ASSERT_TRUE(dmvtest::waitFor([&] { return modelsReady; }, 20000));
    application->update(0.0f);
    EXPECT_EQ(application->getEditionModeState(), core::EditionModeStateEditionMode2D);
    EXPECT_NE(application->getCameraManager()->getPerspectiveCameraState(), core::Print3DPreview);
    EXPECT_TRUE(screen.prices.empty());
    EXPECT_NE(state(), Preview::Ready);
    EXPECT_FALSE(session()->isExporting());

    // The next visit goes on as ever.
    ASSERT_TRUE(enterPreview());
    EXPECT_EQ(state(), Preview::Ready);
    EXPECT_EQ(screen.prices.size(), 1u);
}

// Each visit starts on the whole house, whatever set the last one showed.
TEST_F(PrintPreviewGLTest, EachVisitStartsOnTheWholeHouse)
{
    ASSERT_TRUE(enterPreview());
    core::PrintRoomSets& sets = session()->roomSets();
    EXPECT_TRUE(sets.isWholeHouse());
    const std::vector<std::size_t> printable = sets.collectIncludedRooms();
    ASSERT_FALSE(printable.empty());
    ASSERT_TRUE(session()->setRoomSelection(static_cast<long>(printable.front())));
    ASSERT_FALSE(sets.isWholeHouse());
    ASSERT_TRUE(enterPreview());
    EXPECT_TRUE(sets.isWholeHouse());
}
