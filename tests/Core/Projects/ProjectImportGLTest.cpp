// A project file of the previous generation brought into the running application: it becomes
// a project of the library, listed first and open; a file that cannot be read leaves nothing.
#include <gtest/gtest.h>

#include <QDir>

#include <memory>

#include "Architecture/Architecture.h"
#include "Architecture/Room.h"
#include "Architecture/Storey.h"
#include "Core/Application/Application.h"
#include "Core/Projects/ProjectManager.h"
#include "Core/Session/EditSession.h"
#include "Engine3D/RenderEngine.h"
#include "Engine3D/RenderTarget.h"
#include "Platform/FileHelper.h"
#include "Core/Presentation/ScratchPlatform.h"
#include "Platform/PlatformSpecificationsQtPlatforms.h"
#include "support/AppBoot.h"
#include "support/OffscreenGL.h"
#include "support/OldProjectWriter.h"
#include "support/ProjectLibraryFixture.h"
#include "support/TestSupport.h"

namespace {

using dmvtest::OldProjectWriter;

// Boots a whole application over a scratch directory for each test, so an import goes through the
// same managers, session and GL scene that the running program uses.
class ProjectImportGLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::PlatformSpecificationsQtPlatforms::Locations l = dmvtest::scratchLocations(scratch);
        // Locations come from the scratch directory except this one, which points at the Source
        // folder of the source tree.
        l.applicationDir = dmvtest::sourcePath("Source");
        platformObject = std::make_unique<platform::PlatformSpecificationsQtPlatforms>(l);
        platformObject->init();
        app = std::make_unique<core::Application>();
        boot = std::make_unique<dmvtest::AppBoot>(*app);
        // A fatal failure here skips the test body but not TearDown, which therefore has to cope
        // with a partly built fixture.
        ASSERT_TRUE(boot->isStarted()) << "no GL context";
        library = app->getProjectManager();
        ASSERT_NE(library, nullptr);
    }
    void TearDown() override
    {
        // The managers are destroyed while the boot object and the platform object still exist;
        // the platform goes last because it was there before the application. The check covers a
        // SetUp that ended before the application was made.
        if (app)
            app->destroyManagers();
        app.reset();
        boot.reset();
        platformObject.reset();
    }
    // Names of the directories directly below the projects root. QDir sorts entries by name unless
    // told otherwise, so two results can be compared as vectors.
    std::vector<std::string> folders() const
    {
        std::vector<std::string> out;
        for (const QString& name : QDir(QString::fromStdString(library->getProjectsRootPath())).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            out.push_back(name.toStdString());
        return out;
    }

    dmvtest::ScratchDir scratch;
    std::unique_ptr<platform::PlatformSpecificationsQtPlatforms> platformObject;
    std::unique_ptr<core::Application> app;
    std::unique_ptr<dmvtest::AppBoot> boot;
    // Borrowed from the application and not owned here; it must not be used once TearDown has
    // destroyed the managers.
    core::ProjectManager* library = nullptr;
};

TEST_F(ProjectImportGLTest, AnOlderProjectIsListedFirstAndOpens)
{
    OldProjectWriter w;
    // This one rectangle accounts for the four walls and the single room counted after the import.
    w.addRectangleRoom(1, 0, 0, 4, 3, {0, 1, 2, 3}, "Kitchen");
    w.addFurniture("sofa", 1, 1, 0);
    w.project.set_name("Old house");
    const std::string file = scratch.file("old house.dmva");
    ASSERT_TRUE(w.write(file));

    // Start-up may already have put projects into the library, so the checks count from here and
    // not from zero.
    const int before = library->getProjectsCount();
    app->importProject(file);
    ASSERT_EQ(library->getProjectsCount(), before + 1);
    EXPECT_EQ(library->getCurrentProjectIndex(), 0);
    ASSERT_NE(library->getCurrentProject(), nullptr);
    EXPECT_EQ(library->getCurrentProject()->getName(), "Old house");
    arch::Architecture* architecture = app->getCurrentArchitecture();
    ASSERT_NE(architecture, nullptr);
    ASSERT_EQ(architecture->getStoreys().size(), 1u);
    const arch::Storey* storey = architecture->getStoreys().begin()->second;
    EXPECT_EQ(storey->getWalls().size(), 4u);
    EXPECT_EQ(storey->getRooms().size(), 1u);

    // The same project as an archive comes back as a third project with an identity of its own,
    // named as its duplicate would be.
    const core::Project* first = library->getCurrentProject();
    // The archive is zipped straight from the project's folder, so this step depends on the import
    // alone and not on the export.
    const std::string archive = scratch.file("copy.dmva");
    ASSERT_TRUE(platform::FileHelper::zipDirectory(archive, first->getBackupLocation(), ""));
    // The path is given as a file URL here, while the export test passes a plain path; both forms
    // must work. The answer is the new record's position, or -1 on refusal.
    const int copy = app->importProjectArchive("file://" + archive, "");
    ASSERT_GE(copy, 0);
    EXPECT_EQ(library->getProjectsCount(), before + 2);
    const core::Project* copied = library->getProject(copy);
    EXPECT_EQ(copied->getName(), "Old house (copy)");
    EXPECT_NE(copied->getUuid(), first->getUuid());
    // A UUID in braces has 38 characters: 32 hexadecimal digits, 4 hyphens and 2 braces.
    EXPECT_EQ(copied->getUuid().size(), 38u);
    EXPECT_FALSE(copied->isOnCloud());
    EXPECT_TRUE(platform::FileHelper::exists(copied->getProjectFilePath()));
    // Only ".dmva", exactly so, is an archive.
    EXPECT_EQ(app->importProjectArchive(scratch.file("copy.DMVA"), ""), -1);
    EXPECT_EQ(library->getProjectsCount(), before + 2);
}

// An edit made just before exporting the open project, with no frame to save it, is in the
// archive.
TEST_F(ProjectImportGLTest, ExportingTheOpenProjectTakesItsLatestEdit)
{
    OldProjectWriter w;
    w.addRectangleRoom(1, 0, 0, 4, 3, {0, 1, 2, 3}, "Kitchen");
    const std::string file = scratch.file("old.dmva");
    ASSERT_TRUE(w.write(file));
    app->importProject(file);
    arch::Architecture* architecture = app->getCurrentArchitecture();
    ASSERT_NE(architecture, nullptr);
    arch::Room* room = architecture->getStoreys().begin()->second->getRooms().front();
    core::Transaction group = app->getSession().begin("Edit");
    room->setRoomName("Winter garden");
    // The transaction has to be closed before the export, so that the new name is a finished edit
    // of the session.
    group.end(true);

    // The returned path is the one to import, since the name passed in carries no ".dmva" ending.
    // An empty answer means the export failed.
    const std::string archive = app->exportProjectArchive(library->getCurrentProjectIndex(), scratch.file("now"));
    ASSERT_FALSE(archive.empty());
    const int copy = app->importProjectArchive(archive, "");
    ASSERT_GE(copy, 0);
    std::string scene;
    ASSERT_TRUE(platform::FileHelper::readFile(library->getProject(copy)->getProjectFilePath(), scene));
    // Searching the raw scene file works because the room name is stored in it as plain bytes.
    EXPECT_NE(scene.find("Winter garden"), std::string::npos);
}

TEST_F(ProjectImportGLTest, AFileThatCannotBeReadLeavesNoProject)
{
    // The first frame declares the 7 bytes that "garbage" really has, and the second declares 1000
    // for an empty body. The third starts with the zip signature, so it takes the other extraction
    // path and gives a different warning.
    const struct {
        const char* name;
        std::string bytes;
        const char* log;
    } cases[] = {
        {"garbage", OldProjectWriter::frame("garbage", 7), "Failed to extract V2 project to dir"},
        {"length beyond the file", OldProjectWriter::frame("", 1000), "Failed to extract V2 project to dir"},
        {"zip archive", "PK\x03\x04rest", "Failed to extract to dir"},
    };
    const int before = library->getProjectsCount();
    // The count of records alone would miss a directory left behind by a failed extraction, so the
    // folder names are compared as well.
    const std::vector<std::string> foldersBefore = folders();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = scratch.file("bad.dmva");
        ASSERT_TRUE(OldProjectWriter::writeBytes(file, c.bytes));
        // A new capture for each case keeps a warning from an earlier import from satisfying this
        // check.
        dmvtest::LogCapture log;
        app->importProject(file);
        EXPECT_TRUE(log.contains(Logger::WARNING, c.log));
        EXPECT_EQ(library->getProjectsCount(), before);
        EXPECT_EQ(folders(), foldersBefore);
    }
    // A missing file already fails while its format is being determined, which is logged as an
    // error and not as a warning.
    dmvtest::LogCapture log;
    app->importProject(scratch.file("missing.dmva"));
    EXPECT_TRUE(log.contains(Logger::ERROR, "Error Application::isV2Project"));
    EXPECT_EQ(library->getProjectsCount(), before);
}

} // namespace
