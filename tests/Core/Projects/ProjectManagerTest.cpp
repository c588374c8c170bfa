/*
 * Exercises the project library against real folders in a scratch directory: each project is a
 * four-digit folder with a project.meta and a project.proto, and list.txt keeps the order. A test
 * usually lays out the folders first, then loads the library through the fixture, acts on it, and
 * compares the records in memory with what is on disk. The recording delegate, platform and
 * listener show which calls and notices went out and in what order. Methods take positions in the
 * list, which shift as projects are opened or removed, whereas ids name the folders and mostly
 * stay.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Core/Projects/ProjectManager.h"
#include "Engine3D/Material.h"
#include "Engine3D/MaterialManager.h"
#include "Engine3D/engine3D.pb.h"
#include "Platform/FileHelper.h"
#include "support/ProjectLibraryFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>

using core::Project;
using core::ProjectManager;
using dmvtest::LibraryFixture;
using dmvtest::LogCapture;

namespace {

// A plain file at the path does not count, because QDir::exists is true only for a directory.
bool hasFolder(const std::string& path) { return QDir(QString::fromStdString(path)).exists(); }

// Writes a material with one pass whose shininess serves as a marker: a test gives each copy
// another value and can tell from the number which file was found. Missing parent folders are made
// first. The function returns void because ASSERT_TRUE needs that.
void writeMaterial(const std::string& path, const std::string& name, float shininess)
{
    proto::engine3D::Material material;
    material.set_name(name);
    material.add_passes()->set_shininess(shininess);
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
    ASSERT_TRUE(dmvtest::writeText(path, material.SerializeAsString()));
}

// The shininess of the material found under that file name, or -1 when none is found.
float foundShininess(const std::string& fileName)
{
    engine3D::Material material{std::string()};
    // The lookup gets a bare file name and goes through the shared manager, so its result depends
    // on which project is open at that moment.
    if (!engine3D::MaterialManager::instance().loadMaterial(fileName, material))
        return -1.0f;
    return material.getPass()->shininess();
}

// Gives each test its own scratch library. The manager belongs to f.library, so a reference
// obtained from f.load() ends with the next f.library.reset().
class LibraryTest : public ::testing::Test {
protected:
    // Reads the file anew on each call, so it shows the order that has reached the disk and not
    // the one in memory.
    std::string listText() const { return dmvtest::readText(f.root() + "/list.txt"); }
    LibraryFixture f;
};

} // namespace

TEST_F(LibraryTest, ListFileOrdersTheScanAndNonNumbersAreIgnored)
{
    f.addProject(3, "three");
    f.addProject(1, "one");
    QDir().mkpath(QString::fromStdString(f.root() + "/abc"));
    QDir().mkpath(QString::fromStdString(f.root() + "/ImportedTextures"));
    // The listed order is the reverse of the folder order, so a library that ignored the file
    // would give {1, 3}.
    dmvtest::writeText(f.root() + "/list.txt", "0003\n0001\n");
    ProjectManager& library = f.load();
    EXPECT_EQ(f.ids(), (std::vector<int>{3, 1}));
    // User ids run from 0 to 249; with 1 and 3 taken, 250 - 2 = 248 remain.
    EXPECT_EQ(library.getFreeProjectIdCount(), 248);
    int id = -1;
    // Ids are handed out from the smallest free one upwards, and 0 has no folder here.
    EXPECT_TRUE(library.takeFreeProjectId(id));
    EXPECT_EQ(id, 0);
    // Loading lists the projects but opens none of them.
    EXPECT_EQ(library.getCurrentProject(), nullptr);
    EXPECT_EQ(library.getCurrentProjectIndex(), -1);
}

TEST_F(LibraryTest, AListedIdWithoutAProjectIsLoggedOnceAndDroppedFromTheList)
{
    f.addProject(3, "three");
    f.addProject(1, "one");
    // Id 7 comes first and has no folder, so the remaining lines must still be applied after the
    // failed one.
    dmvtest::writeText(f.root() + "/list.txt", "0007\n0003\n0001\n");
    LogCapture capture;
    f.load();
    EXPECT_EQ(f.ids(), (std::vector<int>{3, 1}));
    std::vector<std::string> errors;
    for (const dmvtest::LogEntry& e : capture.entries())
        if (e.level == Logger::ERROR)
            errors.push_back(e.text);
    // Looking up id 7 gives position -1, and the attempt to move that position among 2 projects
    // produces the one error. Comparing the whole vector also proves that nothing else was logged
    // as an error.
    EXPECT_EQ(errors, (std::vector<std::string>{"changeProjectIndex failed, because fromIndex is out of range : -1/2."}));
    // Loading has already rewritten the file without the stale id.
    EXPECT_EQ(listText(), "0003\n0001\n");
}

TEST_F(LibraryTest, TheOrderIsRestoredUpToTheFirstLineWithoutANumber)
{
    // Each of these ends the reading of the order: blank lines, plain text, signed numbers and one
    // too large for a 32-bit int.
    const std::vector<std::string> junk = {"", "junk", "-2", "99999999999", "  \t", "+4"};
    for (const std::string& line : junk) {
        f.library.reset(); // its last order would overwrite the file
        f.addProject(1, "one");
        f.addProject(2, "two");
        f.addProject(3, "three");
        dmvtest::writeText(f.root() + "/list.txt", "0003\n" + line + "\n0002\n");
        f.load();
        // Id 3 is moved to the front, then the bad line stops the reading, so 1 and 2 keep their
        // folder order. Skipping the line instead would give {3, 2, 1}.
        EXPECT_EQ(f.ids(), (std::vector<int>{3, 1, 2})) << "'" << line << "'";
    }
    // Text after the number on a line is ignored; projects not listed keep their folder order.
    f.library.reset();
    // Leading blanks and a carriage return before the line end must not stop the reading either.
    // Id 1 is not listed and so follows 2 and 3.
    dmvtest::writeText(f.root() + "/list.txt", "  0002 trailing\n0003\r\n");
    f.load();
    EXPECT_EQ(f.ids(), (std::vector<int>{2, 3, 1}));
}

TEST_F(LibraryTest, DamagedMetadataIsNotListedAndKeepsItsId)
{
    f.addProject(1, "one");
    // An empty file is treated as damage just like the two with unreadable content.
    const std::vector<std::string> damaged = {"", "\x0a\x05hel", "garbage that is no message"};
    for (const std::string& bytes : damaged) {
        QDir().mkpath(QString::fromStdString(f.root() + "/0000"));
        dmvtest::writeText(f.root() + "/0000/project.meta", bytes);
        LogCapture capture;
        ProjectManager& library = f.load();
        EXPECT_EQ(f.ids(), (std::vector<int>{1}));
        EXPECT_TRUE(capture.contains(Logger::ERROR, "Failed to load project : \"0000\"."));
        EXPECT_TRUE(capture.contains(Logger::ERROR, "Can't load project from : \"" + f.root() + "/0000/project.meta\""));
        // Id 0 is held by the damaged folder and id 1 by a sound project, so the smallest id that
        // may be given out is 2.
        const int position = library.createNewProject();
        ASSERT_GE(position, 0);
        EXPECT_EQ(library.getProject(position)->getId(), 2) << "id 0 is still taken by the damaged folder";
        // Removing the project frees id 2 again, so the next round expects the same number.
        library.removeProject(position);
    }
    // After all rounds the damaged folder is still there: neither loading nor creating a project
    // cleared it away.
    EXPECT_TRUE(hasFolder(f.root() + "/0000"));
}

TEST_F(LibraryTest, NamesThatOnlyReadAsTheIdGiveNoSecondRecord)
{
    f.addProject(5, "five");
    // All of these convert to the number 5, but the folder of id 5 is called "0005". Only that
    // exact spelling may give a record.
    for (const char* name : {"5", "00005", "+5", " 5"})
        dmvtest::writeProjectMeta(f.root() + "/" + name, "copy");
    ProjectManager& library = f.load();
    EXPECT_EQ(f.ids(), (std::vector<int>{5}));
    // The odd folders carry the name "copy", so the name shows which folder was read.
    EXPECT_EQ(library.getProject(0)->getName(), "five");
}

TEST_F(LibraryTest, ARootUnderAFileIsReportedAndStartUpGoesOn)
{
    // The base path is a plain file, so no directory can be created below it.
    dmvtest::writeText(f.scratch.file("file"), "x");
    LogCapture capture;
    // Built directly instead of through f.load(), because the test needs a base path of its own.
    ProjectManager library(&f.delegate, f.scratch.file("file"));
    library.loadProjects();
    library.createNewProjectTemplate();
    EXPECT_TRUE(capture.contains(Logger::ERROR, "Unable to create the backup directory of projects"));
    EXPECT_EQ(library.getProjectsCount(), 0);
    // Without a root no project can be made; the call has to answer -1 and leave the plain file as
    // it was.
    EXPECT_EQ(library.createNewProject(), -1);
    EXPECT_EQ(dmvtest::readText(f.scratch.file("file")), "x");
}

TEST_F(LibraryTest, FirstLaunchCopiesTheDefaultProjectsAsLocalProjects)
{
    f.addDefaultProject(0, "Maison");
    f.addDefaultProject(1, "Studio");
    // The delegate's answer about the first launch is what makes loading copy the default
    // projects.
    f.delegate.firstLaunch = true;
    ProjectManager& library = f.load();
    // Default project n gets id 250 + n, so 0 becomes 250 and 1 becomes 251.
    EXPECT_EQ(f.ids(), (std::vector<int>{250, 251}));
    EXPECT_EQ(listText(), "0250\n0251\n");
    // The ids of default projects lie above the user range of 0 to 249, so all 250 user ids are
    // still free.
    EXPECT_EQ(library.getFreeProjectIdCount(), 250);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(library.getProject(i)->getUuid(), "");
        EXPECT_FALSE(library.getProject(i)->isOnCloud());
    }
    EXPECT_EQ(dmvtest::readText(f.root() + "/0250/project.proto"), "scene Maison");
    // A second Project object reads the metadata from disk, which shows that the empty identity
    // was saved and not merely set in memory.
    Project reread(&library);
    ASSERT_TRUE(reread.load(251));
    EXPECT_EQ(reread.getUuid(), "");

    // A later launch does not bring back a removed default project.
    library.removeProject(0);
    f.delegate.firstLaunch = false;
    f.load();
    EXPECT_EQ(f.ids(), (std::vector<int>{251}));
    // Renaming a default project makes it the user's: its folder moves to the smallest free id.
    ASSERT_TRUE(f.library->renameProject(0, "Mine"));
    EXPECT_EQ(f.library->getProject(0)->getId(), 0);
    EXPECT_TRUE(hasFolder(f.root() + "/0000"));
    // The folder is moved and not copied, so nothing may remain under the old id.
    EXPECT_FALSE(hasFolder(f.root() + "/0251"));
    // By now neither 0250 nor 0251 exists, so asking for the copy explicitly brings both back
    // behind the user's project. Loading alone did not do so, because it was no longer the first
    // launch.
    f.library->copyDefaultProjects(false);
    EXPECT_EQ(f.ids(), (std::vector<int>{0, 250, 251}));
}

TEST_F(LibraryTest, NewProjectsCopyTheTemplateAndTakeTheSmallestFreeId)
{
    for (int id = 0; id < 10; ++id)
        f.addProject(id, "p" + std::to_string(id));
    ProjectManager& library = f.load();
    // The template is no project: nothing of it lies among the projects, whose folder holds
    // only what "list.txt" lists, and it goes with the library.
    const std::string templateFolder = library.getNewProjectTemplate()->getBackupLocation();
    // The last thing loading asked of the delegate was to save an empty scene into the template's
    // folder.
    EXPECT_EQ(f.delegate.calls.back(), "save empty " + templateFolder + "/project.proto");
    // Searching backwards from position 0 finds the root only as a prefix; any other answer than 0
    // means the template lies outside it.
    EXPECT_NE(templateFolder.rfind(f.root(), 0), 0u) << templateFolder;
    EXPECT_TRUE(hasFolder(templateFolder));
    QStringList listed;
    for (int id = 0; id < 10; ++id)
        listed << QString::fromStdString(Project::folderNameOfId(id));
    // The folder names are padded with zeros, so sorting by name gives the same order as sorting
    // by id.
    EXPECT_EQ(QDir(QString::fromStdString(f.root())).entryList(QDir::Dirs | QDir::NoDotAndDotDot), listed);
    ASSERT_TRUE(library.removeProject(library.getProjectIndex(4)));
    EXPECT_FALSE(hasFolder(f.root() + "/0004"));
    const int position = library.createNewProject();
    // Nine projects are left at positions 0 to 8, so the new one is appended at 9 although its id
    // is the freed 4.
    ASSERT_EQ(position, 9);
    Project* fresh = library.getProject(position);
    EXPECT_EQ(fresh->getId(), 4);
    EXPECT_EQ(fresh->getName(), "New project");
    // The files are copied from the template but the identity is not; otherwise all new projects
    // would share one UUID.
    EXPECT_NE(fresh->getUuid(), library.getNewProjectTemplate()->getUuid());
    EXPECT_EQ(dmvtest::readText(f.root() + "/0004/project.proto"), "scene");
    // With the gap at 4 filled, the next smallest free id is 10, which here equals the position.
    EXPECT_EQ(library.createNewProject(), 10);
    EXPECT_EQ(library.getProject(10)->getId(), 10);
    f.library.reset();
    EXPECT_FALSE(hasFolder(templateFolder));
}

TEST_F(LibraryTest, TheLimitOf250RefusesWithANoticeAndTouchesNothing)
{
    for (int id = 0; id < 250; ++id)
        f.addProject(id, "p");
    ProjectManager& library = f.load();
    ASSERT_EQ(library.getFreeProjectIdCount(), 0);
    // The hash is taken after loading, so files written by the load itself do not count as a
    // change.
    const std::string before = dmvtest::treeHash(f.root());
    f.platform->calls.clear();
    LogCapture capture;
    EXPECT_EQ(library.createNewProject(), -1);
    EXPECT_EQ(library.copyProject(0), -1);
    // The same notice is expected twice, once for the refused creation and once for the refused
    // copy.
    EXPECT_EQ(f.platform->calls, (std::vector<std::string>(
                                     2, "message: ERROR, Failed to create the new project backup, limit exceeded.")));
    EXPECT_TRUE(capture.contains(Logger::ERROR, "Unable to create project, limit exceeded."));
    EXPECT_EQ(dmvtest::treeHash(f.root()), before);
    EXPECT_EQ(library.getProjectsCount(), 250);
}

TEST_F(LibraryTest, OpeningMovesTheProjectToTheFrontAndTellsTheListener)
{
    for (int id = 0; id < 5; ++id)
        f.addProject(id, "p" + std::to_string(id));
    ProjectManager& library = f.load();
    dmvtest::LibraryRecordingListener listener;
    library.addListener(&listener);
    // Loading has already called the delegate, so its record is emptied to leave only the calls
    // made by opening.
    f.delegate.calls.clear();
    ASSERT_TRUE(library.openProject(3));
    // A listener sees the move as a removal at the old position and an insertion at 0, and hears
    // of the new current index only after both.
    EXPECT_EQ(listener.events, (std::vector<std::string>{"removed 3", "inserted 0", "current 0"}));
    // The scene path is built from the id, so it stays in folder 0003 although the record has
    // moved to position 0.
    EXPECT_EQ(f.delegate.calls, (std::vector<std::string>{"browser 0", "start 0", "load " + f.root() + "/0003/project.proto"}));
    EXPECT_EQ(library.getCurrentProjectIndex(), 0);
    EXPECT_EQ(library.getCurrentProject()->getId(), 3);
    EXPECT_TRUE(library.getCurrentProject()->isCurrent());
    EXPECT_EQ(listText(), "0003\n0000\n0001\n0002\n0004\n");

    listener.events.clear();
    // Position 0 is already the open project, so the call succeeds without moving, reloading or
    // telling anybody.
    EXPECT_TRUE(library.openProject(0));
    EXPECT_TRUE(listener.events.empty());

    // A scene that fails to load leaves the record in front and nothing open.
    f.delegate.loadSucceeds = false;
    // The order is now 3, 0, 1, 2, 4, so position 2 holds id 1. That record still moves to the
    // front, but the current index becomes -1 because its scene did not load.
    EXPECT_FALSE(library.openProject(2));
    EXPECT_EQ(listener.events, (std::vector<std::string>{"removed 2", "inserted 0", "current -1"}));
    EXPECT_EQ(library.getProject(0)->getId(), 1);
    EXPECT_EQ(library.getCurrentProject(), nullptr);
    EXPECT_EQ(library.getCurrentProjectIndex(), -1);
    // With five projects the valid positions are 0 to 4, so -1 and 5 test both sides of the range.
    EXPECT_FALSE(library.openProject(-1));
    EXPECT_FALSE(library.openProject(5));
    // The listener lives on this function's stack and ends before the library, so it has to be
    // taken off first.
    library.removeListener(&listener);
}

// Painted and imported materials live in the open project's "Materials" folder and in the
// library's imported materials; each project finds its own, and none once it is closed.
TEST_F(LibraryTest, MaterialsAreFoundInTheOpenProjectAndTheImportedOnes)
{
    f.addProject(1, "one");
    f.addProject(2, "two");
    // Both projects use the same file name with different shininess, so the value read back tells
    // whose folder was searched.
    writeMaterial(f.root() + "/0001/Materials/folders_own.mat", "folders_own", 11.0f);
    writeMaterial(f.root() + "/0002/Materials/folders_own.mat", "folders_own", 22.0f);
    writeMaterial(f.root() + "/ImportedTextures/Materials/folders_picture.mat", "folders_picture", 33.0f);
    ProjectManager& library = f.load();
    {
        LogCapture capture;
        EXPECT_EQ(foundShininess("folders_own.mat"), -1.0f);
        EXPECT_TRUE(capture.contains(Logger::ERROR, "Can't load material : \"folders_own.mat\""));
    }
    // Imported materials belong to the library as a whole and are found even while no project is
    // open.
    EXPECT_EQ(foundShininess("folders_picture.mat"), 33.0f);
    // Opening a project moves it to the front, so the position is looked up from the id each time
    // and not remembered.
    ASSERT_TRUE(library.openProject(library.getProjectIndex(1)));
    EXPECT_EQ(foundShininess("folders_own.mat"), 11.0f);
    ASSERT_TRUE(library.openProject(library.getProjectIndex(2)));
    EXPECT_EQ(foundShininess("folders_own.mat"), 22.0f);
    library.closeCurrentProject();
    // The material was loaded a moment ago, yet closing the project must make it unreachable.
    EXPECT_EQ(foundShininess("folders_own.mat"), -1.0f);
}

TEST_F(LibraryTest, CopyAppendsTheSuffixedNameWithANewIdentity)
{
    f.addProject(0, "a");
    f.addProject(1, "b");
    f.addProject(2, "Kitchen", "{kitchen}");
    dmvtest::writeText(f.root() + "/0002/project.proto", "kitchen scene");
    ProjectManager& library = f.load();
    // The answer is the position of the source and not of the copy. A target of -1 appends, so the
    // copy itself is at position 3.
    EXPECT_EQ(library.copyProject(2, -1), 2);
    ASSERT_EQ(library.getProjectsCount(), 4);
    Project* copy = library.getProject(3);
    EXPECT_EQ(copy->getName(), "Kitchen copy");
    EXPECT_EQ(copy->getId(), 3);
    EXPECT_NE(copy->getUuid(), "{kitchen}");
    EXPECT_EQ(dmvtest::readText(f.root() + "/0003/project.proto"), "kitchen scene");
    // Read again from disk to show that the new name and the new identity were both saved in the
    // copy's own metadata.
    Project reread(&library);
    ASSERT_TRUE(reread.load(3));
    EXPECT_EQ(reread.getName(), "Kitchen copy");
    EXPECT_EQ(reread.getUuid(), copy->getUuid());
    // Inserted in front of another, and refused past the end.
    EXPECT_EQ(library.copyProject(0, 1), 0);
    EXPECT_EQ(library.getProject(1)->getName(), "a copy");
    // A target past the end and a source that does not exist are both refused, and the count of 5
    // below shows that neither left a record.
    EXPECT_EQ(library.copyProject(0, 99), -1);
    EXPECT_EQ(library.copyProject(42), -1);
    EXPECT_EQ(library.getProjectsCount(), 5);
}

TEST_F(LibraryTest, RemovingClosesTheCurrentOneAndKeepsItsIndexRight)
{
    for (int id = 0; id < 4; ++id)
        f.addProject(id, "p");
    ProjectManager& library = f.load();
    ASSERT_TRUE(library.openProject(2)); // [2, 0, 1, 3]
    dmvtest::LibraryRecordingListener listener;
    library.addListener(&listener);
    // Moving a record does not adjust the current index, which stays 0 although the open project
    // is now at position 2.
    library.changeProjectIndex(0, 2); // [0, 1, 2, 3]: the caller keeps the index
    // Since the index still says 0, this counts as opening another position and moves id 2 to the
    // front again, giving [2, 0, 1, 3].
    library.openProject(2);
    listener.events.clear();
    ASSERT_TRUE(library.removeProject(3));
    // The index is the one the listener saw inside the removal callback, so it has to be right
    // before the listeners are told.
    EXPECT_EQ(listener.currentIndexAtRemoval.back(), 0);
    // Position 2 of [2, 0, 1] holds id 1, so the order becomes [1, 2, 0] with id 1 open.
    ASSERT_TRUE(library.openProject(2)); // [x, 2, ...]
    ASSERT_TRUE(library.removeProject(1));
    EXPECT_EQ(library.getCurrentProjectIndex(), 0);
    // This removes the open project itself, so it has to be closed first and the index falls back
    // to -1.
    ASSERT_TRUE(library.removeProject(0));
    EXPECT_EQ(library.getCurrentProject(), nullptr);
    EXPECT_EQ(library.getCurrentProjectIndex(), -1);
    EXPECT_FALSE(library.removeProject(7));
    // The count is one past the last valid position, so it is the smallest target that must be
    // refused.
    EXPECT_FALSE(library.changeProjectIndex(0, library.getProjectsCount()));
    library.removeListener(&listener);
}

TEST_F(LibraryTest, RemoveByUuidAnswersTheRemovalsResult)
{
    f.addProject(0, "a", "{a}");
    f.addProject(1, "b", "{b}");
    ProjectManager& library = f.load();
    dmvtest::LibraryRecordingListener listener;
    library.addListener(&listener);
    // An unknown UUID announces nothing: the events compared below stem from the second call
    // alone.
    EXPECT_FALSE(library.removeProjectByUUID("{none}"));
    EXPECT_TRUE(library.removeProjectByUUID("{a}"));
    EXPECT_EQ(listener.events, (std::vector<std::string>{"removed 0", "force 1", "force 0"}));

    // A folder that cannot go: the record stays and the answer is false.
    const std::string folder = f.root() + "/0001";
    // The immutable attribute makes the file system refuse the deletion. Setting it needs suitable
    // rights and file system support, so the rest is skipped where the command fails.
    if (std::system(("chattr +i '" + folder + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no immutable attribute on this file system";
    listener.events.clear();
    // The result is stored and checked later, so that the attribute is lifted before anything else
    // happens; with it set, the scratch folder could not be deleted.
    const bool removed = library.removeProjectByUUID("{b}");
    std::system(("chattr -i '" + folder + "'").c_str());
    EXPECT_FALSE(removed);
    EXPECT_EQ(library.getProjectsCount(), 1);
    // No removal is announced because the record stayed, but the forced update still starts and
    // ends.
    EXPECT_EQ(listener.events, (std::vector<std::string>{"force 1", "force 0"}));
    library.removeListener(&listener);
}

TEST_F(LibraryTest, DeleteAllAsksTheCloudForEachAndForcesAnUpdate)
{
    f.addProject(0, "a", "{a}");
    // This project has no UUID, and the platform is asked about it all the same, with an empty
    // one.
    f.addProject(1, "b", "");
    ProjectManager& library = f.load();
    f.platform->calls.clear();
    library.deleteAllProjects();
    EXPECT_EQ(f.platform->calls, (std::vector<std::string>{"delete: {a}", "delete: "}));
    EXPECT_EQ(library.getProjectsCount(), 0);
    // Both ids return to the pool, so the full range of 250 is free again.
    EXPECT_EQ(library.getFreeProjectIdCount(), 250);
    EXPECT_EQ(listText(), "");
}

TEST_F(LibraryTest, ListFileIsReplacedThroughARename)
{
    f.addProject(0, "a");
    f.addProject(1, "b");
    ProjectManager& library = f.load();
    // Saves the order explicitly so that list.txt surely exists before a hard link to it is made.
    library.saveProjectsOrder();
    const std::string link = f.scratch.file("old-list");
    // The hard link keeps hold of the old file's content. Writing list.txt in place would show
    // through the link, whereas renaming a new file over it leaves the link with the old text.
    ASSERT_EQ(::link((f.root() + "/list.txt").c_str(), link.c_str()), 0);
    library.changeProjectIndex(1, 0);
    EXPECT_EQ(dmvtest::readText(link), "0000\n0001\n");
    EXPECT_EQ(listText(), "0001\n0000\n");
}

TEST_F(LibraryTest, CloudConflictsQueueOnceAndShiftTogether)
{
    ProjectManager& library = f.load();
    dmvtest::LibraryRecordingListener listener;
    library.addListener(&listener);
    library.addCloudConflict("A", "mac", "cloud A", "local A");
    // A second conflict for the same project is dropped, so the listener hears of the four lists
    // once and the first entry's values stay.
    library.addCloudConflict("A", "other", "x", "y");
    EXPECT_EQ(listener.events, (std::vector<std::string>{"conflicts", "devices", "local", "cloud"}));
    library.addCloudConflict("B", "pad", "cloud B", "local B");
    // The four lists run in parallel, and the shift takes the front entry off all of them. If one
    // were missed, the remaining dates or device names would belong to the wrong project.
    library.shiftCloudArrays();
    EXPECT_EQ(library.getCloudConflictProjects(), std::vector<std::string>{"B"});
    EXPECT_EQ(library.getCloudConflictDeviceNames(), std::vector<std::string>{"pad"});
    EXPECT_EQ(library.getCloudConflictCloudDates(), std::vector<std::string>{"cloud B"});
    EXPECT_EQ(library.getCloudConflictLocalDates(), std::vector<std::string>{"local B"});
    library.shiftCloudArrays();
    // The lists were emptied by the shift before this one, so this call shows that shifting empty
    // lists does nothing.
    library.shiftCloudArrays();
    EXPECT_TRUE(library.getCloudConflictProjects().empty());
    EXPECT_TRUE(library.getCloudConflictLocalDates().empty());

    listener.events.clear();
    library.forceUpdate();
    // A forced update reaches the listeners twice, first with the flag set and then with it
    // cleared.
    EXPECT_EQ(listener.events, (std::vector<std::string>{"force 1", "force 0"}));
    EXPECT_FALSE(library.isForcingUpdate());
    f.platform->calls.clear();
    // No project is open, so there is nothing to upload and the platform must not be called.
    library.uploadCurrentProjectToCloud();
    EXPECT_TRUE(f.platform->calls.empty());
    library.removeListener(&listener);
}

TEST_F(LibraryTest, AListenerMayLeaveDuringABroadcast)
{
    ProjectManager& library = f.load();
    // Takes itself off the library from inside its own callback, which changes the listener list
    // while it is being walked.
    struct Leaving : core::ProjectManagerListener {
        void onForceUpdate(ProjectManager* l) override
        {
            ++calls;
            l->removeListener(this);
        }
        int calls = 0;
    } leaving;
    dmvtest::LibraryRecordingListener staying;
    // The leaving listener is registered first on purpose: its removal moves the other one
    // forward, and a plain loop by index would then skip it.
    library.addListener(&leaving);
    library.addListener(&staying);
    library.forceUpdate();
    // The update notifies twice, but this listener was gone after the first call.
    EXPECT_EQ(leaving.calls, 1);
    EXPECT_EQ(staying.events, (std::vector<std::string>{"force 1", "force 0"}));
    library.removeListener(&staying);
}

TEST_F(LibraryTest, ResetWorksOnlyUnderAnAbsoluteFolder)
{
    f.addProject(0, "a");
    f.load();
    f.library.release(); // reset deletes the singleton itself
    LogCapture capture;
    // A relative or empty base is refused before anything is deleted: the old instance and its
    // project folder are still there afterwards.
    EXPECT_EQ(ProjectManager::reset("."), nullptr);
    EXPECT_EQ(ProjectManager::reset("relative/base"), nullptr);
    EXPECT_EQ(ProjectManager::reset(""), nullptr) << "the scratch platform was never initialised";
    EXPECT_NE(ProjectManager::getInstance(), nullptr);
    EXPECT_TRUE(hasFolder(f.root() + "/0000"));

    // With an absolute base the old library and its project folders go, and a new instance starts
    // with an empty root.
    ProjectManager* fresh = ProjectManager::reset(f.scratch.file("base"));
    // The fixture takes ownership before the pointer is asserted, so the new instance is released
    // even if a later check ends the test.
    f.library.reset(fresh);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(ProjectManager::getInstance(), fresh);
    EXPECT_EQ(fresh->getProjectsCount(), 0);
    EXPECT_FALSE(hasFolder(f.root() + "/0000"));
    EXPECT_TRUE(hasFolder(f.root()));
}

TEST_F(LibraryTest, LeftOpenCasesNeverListARecordWithoutItsFolder)
{
    // No template yet: nothing is created and nothing is written.
    f.addProject(0, "a");
    // The argument false loads the projects without making the template, and a new project needs
    // that template to copy from.
    ProjectManager& early = f.load(false);
    const std::string before = dmvtest::treeHash(f.root());
    EXPECT_EQ(early.createNewProject(), -1);
    EXPECT_EQ(dmvtest::treeHash(f.root()), before);

    // A default project's folder whose metadata is damaged stays as it is, unlisted.
    f.library.reset();
    f.addDefaultProject(0, "Maison");
    // The folder that default project 0 would be copied to already exists, so copying must neither
    // overwrite it nor list it.
    QDir().mkpath(QString::fromStdString(f.root() + "/0250"));
    dmvtest::writeText(f.root() + "/0250/project.meta", "damaged");
    ProjectManager& library = f.load();
    library.copyDefaultProjects(false);
    EXPECT_EQ(f.ids(), std::vector<int>{0});
    EXPECT_EQ(dmvtest::readText(f.root() + "/0250/project.meta"), "damaged");

    // With every user id taken a renamed default project keeps its own id.
    f.library.reset();
    // The damaged folder is cleared away so that the default project can be copied to id 250 this
    // time.
    platform::FileHelper::removeRecursively(f.root() + "/0250");
    // Takes all user ids from 0 to 249, leaving no id to which a renamed default project could
    // move.
    for (int id = 0; id < 250; ++id)
        f.addProject(id, "p");
    f.delegate.firstLaunch = true;
    ProjectManager& full = f.load();
    const int position = full.getProjectIndex(250);
    ASSERT_GE(position, 0);
    // The rename itself still succeeds; only the move to a user id is left out.
    EXPECT_TRUE(full.renameProject(position, "Renamed"));
    EXPECT_EQ(full.getProject(position)->getId(), 250);
    // Reading folder 0250 again shows that the new name was written under the old id.
    Project reread(&full);
    ASSERT_TRUE(reread.load(250));
    EXPECT_EQ(reread.getName(), "Renamed");
}

// Uses TEST and not the fixture, because the fixture would supply the platform object that has to
// be absent here.
TEST(LibraryWithoutARoot, GivesNoPathsAndWritesNothing)
{
    LogCapture capture;
    ProjectManager library; // no base folder and no platform object
    library.loadProjects();
    // Without a root each path is empty as a whole. Joining a file name to an empty root would
    // give something like "/list.txt" and lead to the top of the file system.
    EXPECT_EQ(library.getProjectsRootPath(), "");
    EXPECT_EQ(library.getImportedTexturesPath(), "");
    EXPECT_EQ(library.getImportedMaterialsPath(), "");
    EXPECT_EQ(library.getListFilePath(), "");
    EXPECT_EQ(library.getProjectsCount(), 0);
    // Making the template must also be harmless without a root; it leaves nothing to copy, so
    // creating a project answers -1.
    library.createNewProjectTemplate();
    EXPECT_EQ(library.createNewProject(), -1);
    EXPECT_TRUE(capture.contains(Logger::ERROR, "Unable to create the backup directory of projects"));
}

namespace {

// The notices the platform was asked to show, as "message: ERROR, text".
std::vector<std::string> notices(const dmvtest::RecordingPlatform& platform)
{
    // Keeps the order of the calls and drops other entries such as "delete:", so a test can count
    // the notices alone.
    std::vector<std::string> shown;
    for (const std::string& call : platform.calls)
        if (call.rfind("message:", 0) == 0 || call.rfind("fatal:", 0) == 0)
            shown.push_back(call);
    return shown;
}

// False for an empty list, so a check that expects some text also fails when nothing was shown at
// all.
bool anyContains(const std::vector<std::string>& texts, const std::string& part)
{
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

} // namespace

// Two programs on one library, each with the ids it found free at its start: every project
// either makes lands in a folder of its own and no folder is lost.
TEST_F(LibraryTest, TwoLibrariesOnOneFolderLoseNoFolder)
{
    f.addProject(1, "one");
    ProjectManager& first = f.load();
    // This manager reads the same root but keeps its own set of free ids, which goes stale as soon
    // as the first one makes a folder.
    auto second = std::make_unique<ProjectManager>(&f.delegate, f.scratch.file("base"));
    second->loadProjects();
    second->createNewProjectTemplate();
    std::map<std::string, int> madeBy;
    for (int round = 0; round < 4; ++round) {
        for (ProjectManager* library : {&first, second.get()}) {
            // Even rounds create and odd rounds copy, so both ways of taking an id are tried by
            // both managers in turn.
            const int position = round % 2 ? library->copyProject(0) : library->createNewProject();
            ASSERT_GE(position, 0) << "round " << round;
            // Copying answers with the source's position, so the new record is taken from the end
            // of the list; creating answers with the new position itself.
            Project* made = library->getProject(round % 2 ? library->getProjectsCount() - 1 : position);
            ASSERT_TRUE(made);
            const std::string folder = Project::folderNameOfId(made->getId());
            EXPECT_EQ(madeBy.count(folder), 0u) << folder << " was handed out twice";
            madeBy[folder] = library == &first ? 1 : 2;
        }
    }
    // If one manager had overwritten or removed a folder of the other, that record's metadata
    // would now be missing or empty.
    for (ProjectManager* library : {&first, second.get()})
        for (int i = 0; i < library->getProjectsCount(); ++i)
            EXPECT_TRUE(dmvtest::readText(library->getProject(i)->getMetaDataFilePath()).size() > 0)
                << library->getProject(i)->getBackupLocation();
    // Four rounds with two managers make 8 projects, each under its own folder name.
    EXPECT_EQ(madeBy.size(), 8u);
    EXPECT_FALSE(anyContains(notices(*f.platform), "ERROR")) << notices(*f.platform).front();
    // Nothing is left aside under a temporary name either.
    std::vector<std::string> folders;
    // Paths are relative to the root, so one without a slash is a direct child; the folders inside
    // projects are left out.
    for (const auto& [path, kind] : dmvtest::entriesBelow(f.root()))
        if (kind == "folder" && path.find('/') == std::string::npos)
            folders.push_back(path);
    // The project from the start plus the 8 new ones give 9 folders.
    EXPECT_EQ(folders.size(), 9u);
    second.reset();
}

// A copy that fails says why, keeps the free ids, and takes nothing of what was there.
TEST_F(LibraryTest, AFailedCopySaysWhyAndRemovesNothingItDidNotMake)
{
    f.addProject(0, "zero");
    f.addProject(1, "one");
    ProjectManager& library = f.load();
    const auto before = dmvtest::entriesBelow(f.root());
    // The folder is moved away after loading, so the library still lists the project and learns
    // only while copying that its source is gone.
    ASSERT_EQ(::rename((f.root() + "/0001").c_str(), f.scratch.file("away").c_str()), 0);
    const int free = library.getFreeProjectIdCount();
    EXPECT_EQ(library.copyProject(library.getProjectIndex(1)), -1);
    // An id reserved for the copy has to go back to the pool when the copy fails.
    EXPECT_EQ(library.getFreeProjectIdCount(), free);
    const std::vector<std::string> shown = notices(*f.platform);
    ASSERT_EQ(shown.size(), 1u);
    // The notice has to name the folder that is missing, so the cause can be found from the
    // message alone.
    EXPECT_NE(shown[0].find(f.root() + "/0001\" is missing"), std::string::npos) << shown[0];
    EXPECT_FALSE(anyContains(shown, "disk space"));
    // The folder is put back so that the whole tree can be compared; any remnant of the failed
    // copy would show up as an extra entry.
    ASSERT_EQ(::rename(f.scratch.file("away").c_str(), (f.root() + "/0001").c_str()), 0);
    EXPECT_EQ(dmvtest::entriesBelow(f.root()), before);
}

// Whatever stands in place of one of the library's files, the library says so, names it, and
// leaves every file as it was; nothing waits on a pipe and no disk is said to be full.
TEST_F(LibraryTest, DamagedLibraryFilesAreSaidAndLeftAsTheyAre)
{
    // One kind of damage: a label, the function that inflicts it below the given root, and the
    // text a notice must contain. The label also matters to the test, since those starting with
    // "list" concern list.txt and the others project.meta.
    struct Case {
        const char* place;
        std::function<bool(const std::string& root)> damage;
        const char* said;
    };
    // The existing file is removed first because mkfifo fails on a path that exists. The comma
    // lets the lambda return only the result of the second step.
    const auto pipe = [](const std::string& path) { return ::unlink(path.c_str()), ::mkfifo(path.c_str(), 0600) == 0; };
    const auto folder = [](const std::string& path) {
        return ::unlink(path.c_str()), QDir().mkpath(QString::fromStdString(path));
    };
    // The link leads to the sound metadata of project 2, so a library that followed it in place of
    // project 1's metadata would read the wrong project without noticing.
    const auto toSecond = [](const std::string& path, const std::string& root) {
        return ::unlink(path.c_str()), ::symlink((root + "/0002/project.meta").c_str(), path.c_str()) == 0;
    };
    const std::string meta = "/0001/project.meta";
    const std::vector<Case> cases = {
        {"empty meta", [&](const std::string& r) { return dmvtest::writeText(r + meta, ""); },
         "0001 (project.meta is empty)"},
        {"cut meta", [&](const std::string& r) { return dmvtest::writeText(r + meta, dmvtest::readText(r + meta).substr(0, 5)); },
         "0001 (project.meta is damaged)"},
        {"missing meta", [&](const std::string& r) { return ::unlink((r + meta).c_str()) == 0; },
         "0001 (project.meta is missing)"},
        {"meta of 64 MiB",
         [&](const std::string& r) {
             // The file starts with sound metadata and is then padded with 64 << 20 = 67108864
             // spaces, far over the limit of 1048576 bytes named in the notice, so it must be
             // refused for its size.
             return dmvtest::writeText(r + meta, dmvtest::readText(r + meta) + std::string(64 << 20, ' '));
         },
         "0001 (project.meta can't be read (larger than 1048576 bytes))"},
        {"meta folder", [&](const std::string& r) { return folder(r + meta); }, "0001 (project.meta is a folder)"},
        {"meta link", [&](const std::string& r) { return toSecond(r + meta, r); }, "0001 (project.meta is a link)"},
        {"meta pipe", [&](const std::string& r) { return pipe(r + meta); }, "0001 (project.meta is not a plain file)"},
        {"list folder", [&](const std::string& r) { return folder(r + "/list.txt"); }, "list.txt is a folder"},
        {"list link", [&](const std::string& r) { return toSecond(r + "/list.txt", r); }, "list.txt is a link"},
        {"list pipe", [&](const std::string& r) { return pipe(r + "/list.txt"); }, "list.txt is not a plain file"},
    };
    for (const Case& c : cases) {
        // The library of the previous case goes before its folders are removed, so nothing it
        // writes at its end can land in the new layout.
        f.library.reset();
        f.platform->calls.clear();
        ASSERT_TRUE(QDir(QString::fromStdString(f.root())).removeRecursively());
        f.addProject(1, "one");
        f.addProject(2, "two");
        ASSERT_TRUE(dmvtest::writeText(f.root() + "/list.txt", "0002\n0001\n"));
        ASSERT_TRUE(c.damage(f.root())) << c.place;
        // Taken after the damage was done, so the damaged item itself is part of what must stay
        // unchanged.
        auto before = dmvtest::entriesBelow(f.root());
        const std::string place = f.root() + (std::string(c.place).rfind("list", 0) == 0 ? "/list.txt" : meta);
        // Opening a pipe that nobody writes to can block for ever, so loading, saving and closing
        // run under a time limit.
        ASSERT_TRUE(dmvtest::endsInTime(
            [&] {
                f.load(false);
                // Saving is asked for explicitly so that writing the order meets the damaged item
                // as well as reading it does.
                f.library->saveProjectsOrder();
                f.library.reset();
            },
            {place}))
            << c.place << ": waited on a pipe";
        const std::vector<std::string> shown = notices(*f.platform);
        EXPECT_TRUE(anyContains(shown, c.said)) << c.place << ": " << (shown.empty() ? "nothing said" : shown.front());
        EXPECT_FALSE(anyContains(shown, "disk space")) << c.place;
        auto after = dmvtest::entriesBelow(f.root());
        // A project left out of the list is left out of the order file too; nothing else moves.
        if (std::string(c.place).rfind("list", 0) != 0) {
            // The file held 0002 and 0001; project 1 cannot be listed, so only 0002 is saved. This
            // expected change is then taken out of both snapshots before they are compared.
            EXPECT_EQ(after["list.txt"], "file:0002\n") << c.place;
            before.erase("list.txt");
            after.erase("list.txt");
        }
        EXPECT_EQ(after, before) << c.place;
    }
}

// The library where the data folder is, though its name is not UTF-8 (a Latin-1 "é"): its
// projects are listed and no folder with a replacement character is made beside it.
TEST_F(LibraryTest, ALibraryUnderANonUtf8DataFolderIsFoundWhereItIs)
{
    const std::string data = f.scratch.file("donn\xe9es");
    const char* previous = std::getenv("XDG_DATA_HOME");
    // The value is copied because a later setenv may invalidate the pointer from getenv. After
    // that the pointer serves only to tell whether the variable was set.
    const std::string kept = previous ? previous : "";
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    {
        // The platform object reads the variable when it is initialised, so it is made after the
        // change and ends before the old value is restored.
        platform::PlatformSpecificationsQtPlatforms system;
        system.init();
        const std::string backup = system.getBackupPath();
        // The backup path must begin with exactly the bytes that were set, including the one that
        // is not valid UTF-8.
        EXPECT_EQ(backup.compare(0, data.size(), data), 0) << backup;
        ASSERT_TRUE(dmvtest::writeProjectMeta(backup + "/projects/0003", "three"));
        // No base folder is passed, so the library has to take its root from the platform object,
        // which is the path under test.
        std::unique_ptr<ProjectManager> library = std::make_unique<ProjectManager>(&f.delegate);
        library->loadProjects();
        ASSERT_EQ(library->getProjectsCount(), 1);
        EXPECT_EQ(library->getProject(0)->getName(), "three");
        EXPECT_EQ(library->getProjectsRootPath(), backup + "/projects");
        // The library is released first so that list.txt is read after its last write.
        library.reset();
        EXPECT_EQ(dmvtest::readText(backup + "/projects/list.txt"), "0003\n");
    }
    if (previous)
        ::setenv("XDG_DATA_HOME", kept.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    // These three bytes are the replacement character in UTF-8, which a lossy conversion puts in
    // place of the invalid byte. Finding them in a path would mean that a second, wrongly named
    // folder was made.
    for (const auto& [path, kind] : dmvtest::entriesBelow(f.scratch.path()))
        EXPECT_EQ(path.find("\xef\xbf\xbd"), std::string::npos) << path;
}

