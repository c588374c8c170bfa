#include "Core/Entities/DefaultHouse.h"
#include "Engine3D/GLFixture.h"

#include <QFileInfo>
#include <QSemaphore>

#include <iostream>
#include <memory>
#include <string>

#include "Architecture/Object.h"
#include "Core/Application/Application.h"
#include "Core/Entities/ElementEntity.h"
#include "Core/Entities/ObjectBooleanManager.h"
#include "Core/Entities/PrintExportQueries.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Entities/SubEntity.h"
#include "Core/Entities/WallEntity.h"
#include "Core/Presentation/EditorContext.h"
#include "Core/Presentation/ScratchPlatform.h"
#include "Core/Print/PrintExportSession.h"
#include "Core/Print/PrintModelSnapshot.h"
#include "Engine3D/FramebufferTarget.h"
#include "Engine3D/Print/PrintObjWriter.h"
#include "Platform/FileHelper.h"
#include "Platform/PlatformSpecificationsQtPlatforms.h"
#include "Platform/ResourcesManager.h"
#include "support/ObjFileCheck.h"
#include "support/TestSupport.h"
#include "support/WaitFor.h"

using core::PrintExportSession;
using Exporter = engine3D::PrintableObjExporter;

namespace {

struct Target : dmvtest::FramebufferTarget<engine3D::RenderTarget, 640, 480> {
    engine3D::FramebufferHandle readFramebuffer() override { return framebuffer(); }
};

// The built-in default house opened in the editor, entered into the print preview as the
// tool bar does it.
class PrintExportSessionGLTest : public dmvtest::GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        platformObject = std::make_unique<platform::PlatformSpecificationsQtPlatforms>(dmvtest::scratchLocations(scratch));
        platformObject->init();
        // A server that answers nothing: the preview opens and its fetch fails later.
        ASSERT_TRUE(dmvtest::writeContentServer(platformObject->getInternalStoragePath(), "http://127.0.0.1:9"));
        resources = std::make_unique<platform::ResourcesManager>(dmvtest::sourcePath("Resources"), scratch.path());
        booleans = std::make_unique<core::ObjectBooleanManager>();
        application = std::make_unique<core::Application>();
        target = std::make_unique<Target>();
        target->setSize(640, 480);
        node = dmvtest::openDefaultHouse(*application, *target, scratch);
        ASSERT_NE(node, nullptr);
        application->update(0.0f);
        application->activateEditionModePrint3D();
        // The camera's transition over, the preview draws its printed geometry.
        application->setEditionModeState(core::EditionModeStatePrint3D);
        application->update(0.0f);
        session = application->getPrintExport();
        ASSERT_NE(session, nullptr);
    }
    void TearDown() override
    {
        session = nullptr;
        if (application)
            application->destroyManagers();
        application.reset();
        target.reset();
        booleans.reset();
        resources.reset();
    }
    bool exportModel()
    {
        bool ready = false;
        QObject context;
        QObject::connect(session, &PrintExportSession::priceFileReady, &context, [&]() { ready = true; });
        QObject::connect(session, &PrintExportSession::exportFailed, &context, [&]() { ready = true; });
        if (!session->startModelExport())
            return false;
        return dmvtest::waitFor([&]() { return ready && !session->isExporting(); }, 20000);
    }

    dmvtest::ScratchDir scratch;
    std::unique_ptr<platform::PlatformSpecificationsQtPlatforms> platformObject;
    std::unique_ptr<platform::ResourcesManager> resources;
    std::unique_ptr<core::ObjectBooleanManager> booleans;
    std::unique_ptr<core::Application> application;
    std::unique_ptr<Target> target;
    core::StoreyNode* node = nullptr;
    PrintExportSession* session = nullptr;
};

} // namespace

TEST_F(PrintExportSessionGLTest, TheDefaultHouseExportsAModelAnOutsideReaderTakes)
{
    // The export folder is in the program's own temporary folder, closed to other users.
    const std::string folder = session->exporter().exportFolder();
    EXPECT_EQ(folder.rfind(platformObject->getTempPath() + "/", 0), 0u);
    const QFileInfo info(QString::fromStdString(folder));
    EXPECT_TRUE(info.isDir());
    EXPECT_EQ(static_cast<int>(info.permissions() & 0x7077), 0x7000);
    EXPECT_EQ(static_cast<int>(QFileInfo(QString::fromStdString(platformObject->getTempPath())).permissions() & 0x0077), 0);

    const core::PrintRoomSets& sets = session->roomSets();
    // The preview shows what is printed: every wall and room of the house.
    for (core::ElementEntity* wall : node->getWallEntities()) {
        EXPECT_TRUE(core::PrintExportQueries::exported(wall));
        const core::SubEntity* face = wall->getSubEntity(core::WallEntity::kFaceNames[1]);
        ASSERT_NE(face, nullptr);
        EXPECT_TRUE(face->isVisible());
    }
    for (core::ElementEntity* entity : node->getEntities())
        if (entity->asRoomEntity())
            EXPECT_TRUE(core::PrintExportQueries::exported(entity));
    ASSERT_GE(sets.roomSets().size(), 1u);
    ASSERT_GE(sets.countPrintableRoomSets(), 1);
    ASSERT_TRUE(exportModel());
    EXPECT_TRUE(session->lastFailure().isEmpty()) << session->lastFailure().toStdString();

    const std::string obj = folder + "/export.obj";
    const dmvtest::ObjFileStats ours = dmvtest::readObjFile(obj);
    EXPECT_TRUE(ours.referencesValid);
    EXPECT_GT(ours.faces, 100u);
    EXPECT_GE(ours.objects, 3u);
    dmvtest::AssimpStats theirs;
    std::string error;
    ASSERT_TRUE(dmvtest::readWithAssimp(obj, theirs, error)) << error;
    EXPECT_EQ(theirs.faces, ours.faces);
    EXPECT_EQ(theirs.vertices, 3 * ours.faces);
    EXPECT_NEAR(theirs.minimum.x, ours.minimum.x, 1e-3);
    EXPECT_NEAR(theirs.maximum.y, ours.maximum.y, 1e-3);

    // Whether each set's mesh is closed, as a printer wants it: said, for the record.
    const Exporter::ModelSnapshot snapshot = core::PrintModelSnapshot::take(sets);
    for (std::size_t s = 0; s < snapshot.roomSets.size(); ++s) {
        if (!snapshot.roomSets[s].isPrintableAt(snapshot.scaleIndex))
            continue;
        Exporter::ModelSnapshot one = snapshot;
        one.roomSets = {snapshot.roomSets[s]};
        dmvtest::ScratchDir alone;
        engine3D::PrintObjWriter writer(nullptr, nullptr);
        ASSERT_EQ(writer.write(alone.path() + "/", one), engine3D::PrintObjWriter::EResult::Written);
        const dmvtest::ObjFileStats stats = dmvtest::readObjFile(alone.file("export.obj"));
        std::cout << "room set " << s << ": " << snapshot.roomSets[s].rooms.size() << " rooms, " << stats.faces
                  << " faces, closed " << (stats.closed ? "yes" : "no") << " (" << stats.openEdges
                  << " edges not shared by exactly two faces, " << stats.borderEdges << " of them borders)" << std::endl;
        RecordProperty("set" + std::to_string(s) + "OpenEdges", std::to_string(stats.openEdges));
    }
}

// The worker reads only its copy: while it runs, every change is refused, a new visit waits
// for it, and what it writes is the selection as it was at the start.
TEST_F(PrintExportSessionGLTest, ChangesAreRefusedWhileTheWorkerRunsAndANewVisitWaits)
{
    QSemaphore inside, release;
    QObject::connect(&session->exporter(), &Exporter::onProgress, &session->exporter(),
                     [&](float p) {
                         if (p == 30.0f) {
                             inside.release();
                             release.acquire();
                         }
                     },
                     Qt::DirectConnection);
    core::PrintRoomSets& sets = session->roomSets();
    const int revision = sets.revision();
    const int scale = sets.scaleIndex();
    ASSERT_TRUE(session->startModelExport());
    inside.acquire();
    // Meanwhile the user clicks everything.
    EXPECT_FALSE(session->setScaleIndex(1 - scale));
    EXPECT_FALSE(session->setRoomSelection(-1));
    EXPECT_FALSE(session->setRoomSelection(0));
    EXPECT_FALSE(session->excludeRoomAt(0));
    EXPECT_FALSE(session->includeRoomAt(0));
    EXPECT_FALSE(session->excludeRoomSetAt(0));
    EXPECT_FALSE(session->startModelExport());
    EXPECT_FALSE(session->beginPrint3D());
    application->switchTo2DMode();
    application->activateEditionModePrint3D();
    EXPECT_TRUE(session->isBeginPending());
    EXPECT_EQ(sets.revision(), revision);
    EXPECT_EQ(sets.scaleIndex(), scale);
    for (int i = 0; i < 5; ++i)
        application->update(0.016f);
    release.release();
    ASSERT_TRUE(dmvtest::waitFor([&]() { return !session->isExporting() && !session->isBeginPending(); }, 20000));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(session->exporter().priceFilePath())));
    // The waiting visit took place once the worker had ended, and forgot that price file.
    EXPECT_TRUE(session->lastPriceFile().empty());
    EXPECT_GT(sets.revision(), revision);
    EXPECT_TRUE(session->setScaleIndex(1));
}

// A price file serves again only for the visit and the selection it was written for.
TEST_F(PrintExportSessionGLTest, APriceFileIsReusedOnlyForTheSelectionItWasWrittenFor)
{
    int ready = 0;
    QObject context;
    QObject::connect(session, &PrintExportSession::priceFileReady, &context, [&]() { ++ready; });
    ASSERT_TRUE(exportModel());
    const int afterExport = ready;
    ASSERT_TRUE(session->askPrice(false));
    EXPECT_EQ(ready, afterExport + 1);
    EXPECT_FALSE(session->isExporting());

    // Another selection: the price file is written anew.
    ASSERT_TRUE(session->setScaleIndex(1));
    ASSERT_TRUE(session->askPrice(false));
    EXPECT_TRUE(session->isExporting());
    ASSERT_TRUE(dmvtest::waitFor([&]() { return !session->isExporting(); }, 20000));
    ASSERT_TRUE(session->askPrice(false));
    EXPECT_FALSE(session->isExporting());

    // A new visit forgets it, even with the same selection.
    ASSERT_TRUE(session->beginPrint3D());
    ASSERT_TRUE(session->askPrice(false));
    EXPECT_TRUE(session->isExporting());
    ASSERT_TRUE(dmvtest::waitFor([&]() { return !session->isExporting(); }, 20000));
}

// The developer panel's road: the model, then the order archive.
TEST_F(PrintExportSessionGLTest, FinishingTheExportWritesTheOrderArchive)
{
    QString archive;
    QObject context;
    QObject::connect(session, &PrintExportSession::orderArchiveReady, &context, [&](const QString& p) { archive = p; });
    ASSERT_TRUE(session->finishExport());
    ASSERT_TRUE(dmvtest::waitFor([&]() { return !archive.isEmpty() && !session->isExporting(); }, 20000));
    EXPECT_TRUE(QFileInfo::exists(archive));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(session->exporter().orderArchiveBase64Path())));
    EXPECT_FALSE(application->isExportFor3DPrintProgressVisible());
}

// The house's entities and the preview's ruler reach the export through their editor, and
// nothing of it is left there once it goes.
TEST_F(PrintExportSessionGLTest, TheEditorReachesTheExportOnlyWhileItLives)
{
    core::EditorContext& editor = application->getContext();
    EXPECT_EQ(editor.getPrintExportQueries(), session);
    EXPECT_EQ(editor.getPrintRulerSource(), &session->rulerSource());
    session = nullptr;
    application->destroyManagers();
    EXPECT_EQ(editor.getPrintExportQueries(), nullptr);
    EXPECT_EQ(editor.getPrintRulerSource(), nullptr);
    application.reset();
}
