// Project sync over a folder shared by program homes: each home is a library of its own on
// disk, opened in turn (the library is one per process), all syncing with one folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <memory>

#include "Core/Projects/Project.h"
#include "Core/Projects/ProjectManager.h"
#include "Core/Projects/ProjectSync.h"
#include "Platform/FileHelper.h"
#include "Platform/ProjectArchive.h"
#include "Platform/SyncFolderStore.h"
#include "support/ProjectLibraryFixture.h"
#include "support/TestSupport.h"

using core::Project;
using core::ProjectManager;
using core::ProjectSync;

namespace {

class Home {
public:
    Home(std::string root, std::int64_t* clock) : m_root(std::move(root)), m_clock(clock) {}
    ~Home() { close(); }

    ProjectManager& open(const std::string& syncFolder)
    {
        close();
        platform = std::make_unique<dmvtest::RecordingPlatform>(m_root);
        resources = std::make_unique<platform::ResourcesManager>(m_root + "/resources", m_root + "/user");
        library = std::make_unique<ProjectManager>(&delegate, m_root + "/base");
        library->loadProjects();
        library->createNewProjectTemplate();
        ProjectSync::Options options;
        options.stateFile = m_root + "/base/sync/state.txt";
        options.tempFolder = m_root + "/tmp/sync";
        options.trashFolder = m_root + "/base/sync/removed";
        options.deviceName = "home " + m_root.substr(m_root.size() - 1);
        options.clock = [this] { return *m_clock; };
        options.notice = [this](const std::string&, const std::string& text) { notices.push_back(text); };
        sync = std::make_unique<ProjectSync>(*library, archiver(), options);
        if (!syncFolder.empty())
            sync->setFolder(syncFolder);
        return *library;
    }

    void close()
    {
        sync.reset();
        library.reset();
        resources.reset();
        platform.reset();
    }

    // As the application archives and restores a project that is not open.
    ProjectSync::Archiver archiver()
    {
        ProjectSync::Archiver a;
        a.exportArchive = [this](int index, const std::string& path) {
            Project* project = library->getProject(index);
            return project && platform::FileHelper::zipDirectory(path, project->getBackupLocation(), "") ? path
                                                                                                          : std::string();
        };
        a.importArchive = [this](const std::string& path, const std::string& uuid) {
            if (onImport)
                onImport();
            Project* project = library->getProjectByUUID(uuid);
            if (!project || !platform::ProjectArchive::extractReplacing(path, project->getBackupLocation()))
                return -1;
            return library->getProjectIndex(project->getId());
        };
        a.reopen = [this](Project& project) { delegate.calls.push_back("reopen " + project.getName()); };
        return a;
    }

    // A new project with this name and scene.
    Project& make(const std::string& name, const std::string& scene)
    {
        Project* project = library->getProject(library->createNewProject());
        project->rename(name);
        edit(*project, scene);
        return *project;
    }

    static void edit(Project& project, const std::string& scene)
    {
        // A later time than any earlier write of the file, whatever the file system's precision.
        QThread::msleep(15);
        dmvtest::writeText(project.getProjectFilePath(), scene);
    }

    Project* find(const std::string& name) const
    {
        for (int i = 0; i < library->getProjectsCount(); ++i)
            if (library->getProject(i)->getName() == name)
                return library->getProject(i);
        return nullptr;
    }

    std::string sceneOf(const std::string& name) const
    {
        Project* project = find(name);
        return project ? dmvtest::readText(project->getProjectFilePath()) : std::string("<none>");
    }

    std::string root() const { return m_root; }

    std::unique_ptr<dmvtest::RecordingPlatform> platform;
    std::unique_ptr<platform::ResourcesManager> resources;
    dmvtest::RecordingDelegate delegate;
    std::unique_ptr<ProjectManager> library;
    std::unique_ptr<ProjectSync> sync;
    std::vector<std::string> notices;
    std::function<void()> onImport;

private:
    std::string m_root;
    std::int64_t* m_clock;
};

class ProjectSyncTest : public ::testing::Test {
protected:
    std::string folder() const { return scratch.file("synced"); }
    QStringList folderFiles(const std::string& sub = "") const
    {
        return QDir(QString::fromStdString(folder() + sub)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // Past the quiet period that follows every local change.
    void later() { clock += ProjectSync::kQuietPeriodMs + 1; }
    void update(Home& home)
    {
        later();
        home.sync->updateProjects();
        ASSERT_TRUE(home.sync->waitForUploads(10000));
    }

    dmvtest::ScratchDir scratch;
    std::int64_t clock = 1000;
    Home a{scratch.file("homeA"), &clock};
    Home b{scratch.file("homeB"), &clock};

    void SetUp() override { QDir().mkpath(QString::fromStdString(folder())); }
};

TEST_F(ProjectSyncTest, TwoHomesShareProjectsConflictsAndRemovals)
{
    // Made in A: the first update uploads it.
    a.open(folder());
    const std::string uuid = a.make("Villa", "scene A1").getUuid();
    update(a);
    EXPECT_EQ(folderFiles(), (QStringList{QString::fromStdString(uuid + ".dmva"), QString::fromStdString(uuid + ".record")}));
    EXPECT_TRUE(a.find("Villa")->isOnCloud());
    EXPECT_TRUE(QDir(QString::fromStdString(a.root() + "/tmp/sync")).entryList(QDir::Files).isEmpty())
        << "the upload's temporary archive is removed";
    a.close();

    // Appears in B after an update.
    b.open(folder());
    update(b);
    ASSERT_NE(b.find("Villa"), nullptr);
    EXPECT_EQ(b.sceneOf("Villa"), "scene A1");
    EXPECT_EQ(b.find("Villa")->getUuid(), uuid);
    EXPECT_TRUE(b.find("Villa")->isOnCloud());
    EXPECT_TRUE(QDir(QString::fromStdString(b.root() + "/tmp/sync")).entryList(QDir::Files).isEmpty());
    // Edited in B and not yet uploaded.
    Home::edit(*b.find("Villa"), "scene B2");
    b.close();

    // Edited and uploaded in A.
    a.open(folder());
    Home::edit(*a.find("Villa"), "scene A2");
    a.sync->uploadProject(uuid);
    ASSERT_TRUE(a.sync->waitForUploads(10000));
    a.close();

    // B: one conflict, nothing overwritten on either side, and the same version not reported twice.
    b.open(folder());
    update(b);
    update(b);
    EXPECT_EQ(b.library->getCloudConflictProjects(), (std::vector<std::string>{uuid}));
    EXPECT_EQ(b.library->getCloudConflictDeviceNames(), (std::vector<std::string>{"home A"}));
    EXPECT_EQ(b.sceneOf("Villa"), "scene B2");
    // The other side's thumbnail comes from its copy, kept for the choice.
    const std::string thumbnail = b.sync->cloudThumbnail(uuid);
    EXPECT_EQ(thumbnail, b.root() + "/tmp/sync/" + uuid + "/project.proto.bmp");
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(thumbnail)));
    // Taking the other side replaces the local project by the folder's version.
    b.sync->takeCloudVersion(uuid);
    EXPECT_EQ(b.sceneOf("Villa"), "scene A2");
    b.close();

    // Removed in A: removed in B, its archive kept in B's trash and the record in the folder's.
    a.open(folder());
    a.sync->deleteProject(uuid);
    a.library->removeProjectByUUID(uuid);
    a.close();
    EXPECT_TRUE(folderFiles().isEmpty());
    EXPECT_EQ(folderFiles("/trash").size(), 2);
    b.open(folder());
    update(b);
    EXPECT_EQ(b.find("Villa"), nullptr);
    EXPECT_EQ(QDir(QString::fromStdString(b.root() + "/base/sync/removed")).entryList(QDir::Files).size(), 1);
}

TEST_F(ProjectSyncTest, AHalfArrivedRecordNeverRemovesAndADamagedOneIsNotImported)
{
    a.open(folder());
    const std::string kept = a.make("Kept", "kept").getUuid();
    const std::string other = a.make("Other", "other").getUuid();
    update(a);
    a.close();
    b.open(folder());
    update(b);
    ASSERT_NE(b.find("Kept"), nullptr);
    ASSERT_NE(b.find("Other"), nullptr);
    const int count = b.library->getProjectsCount();

    // The sync tool has brought one file of each record only, or a record that does not match.
    QFile::remove(QString::fromStdString(folder() + "/" + kept + ".dmva"));
    QFile::remove(QString::fromStdString(folder() + "/" + other + ".record"));
    update(b);
    EXPECT_EQ(b.library->getProjectsCount(), count);
    EXPECT_NE(b.find("Kept"), nullptr);
    EXPECT_NE(b.find("Other"), nullptr);

    // A record whose archive matches it but cannot be read: not imported, no empty project left,
    // told once.
    const std::string junk = scratch.file("junk.dmva");
    dmvtest::writeText(junk, "not a zip");
    platform::SyncFolderStore store(folder());
    platform::SyncFolderStore::Record written;
    ASSERT_TRUE(store.save("{0f7a6c1e-0000-4000-8000-000000000001}", junk, "elsewhere", written));
    b.notices.clear();
    update(b);
    update(b);
    EXPECT_EQ(b.library->getProjectsCount(), count);
    ASSERT_EQ(b.notices.size(), 1u);
    EXPECT_NE(b.notices[0].find("damaged"), std::string::npos);
}

TEST_F(ProjectSyncTest, QuietPeriodUploadsInFlightAndAFullLibrary)
{
    a.open(folder());
    const std::string one = a.make("One", "1").getUuid();
    const std::string two = a.make("Two", "2").getUuid();
    a.sync->uploadProject(one);
    a.sync->uploadProject(two);
    EXPECT_EQ(a.sync->uploadsInFlight(), 2);
    ASSERT_TRUE(a.sync->waitForUploads(10000));
    EXPECT_FALSE(a.sync->isSaving()) << "the flag holds until the last upload ends";
    a.close();

    b.open(folder());
    // A home whose library has no free place left.
    while (b.library->getFreeProjectIdCount() > 0)
        b.library->createNewProject();
    const int full = b.library->getProjectsCount();
    update(b);
    EXPECT_EQ(b.library->getProjectsCount(), full);
    ASSERT_FALSE(b.notices.empty());
    EXPECT_NE(b.notices.back().find("library is full"), std::string::npos) << b.notices.back();
    b.close();

    b.open(folder());
    // Within the quiet period after a local change an update does nothing, and later it runs.
    b.library->removeProject(0);
    b.library->removeProject(0);
    b.sync->uploadProject(b.make("Mine", "m").getUuid());
    ASSERT_TRUE(b.sync->waitForUploads(10000));
    const int before = b.library->getProjectsCount();
    clock += ProjectSync::kQuietPeriodMs - 10;
    b.sync->updateProjects();
    EXPECT_EQ(b.library->getProjectsCount(), before);
    clock += 20;
    b.sync->updateProjects();
    ASSERT_TRUE(b.sync->waitForUploads(10000));
    EXPECT_EQ(b.library->getProjectsCount(), before + 1) << "one free place: one project fetched";
}

TEST_F(ProjectSyncTest, AFolderThatVanishesOrRefusesWritesRemovesNothing)
{
    a.open(folder());
    const std::string uuid = a.make("Villa", "v").getUuid();
    const std::string second = a.make("Second", "s").getUuid();
    update(a);
    a.close();
    b.open(folder());
    update(b);
    ASSERT_NE(b.find("Villa"), nullptr);
    b.close();

    // The folder goes in the middle of an update (its first import takes it away).
    a.open(folder());
    Home::edit(*a.find("Villa"), "v2");
    Home::edit(*a.find("Second"), "s2");
    a.sync->uploadProject(uuid);
    a.sync->uploadProject(second);
    ASSERT_TRUE(a.sync->waitForUploads(10000));
    a.close();
    b.open(folder());
    b.onImport = [this] { QDir(QString::fromStdString(folder())).removeRecursively(); };
    update(b);
    EXPECT_NE(b.find("Villa"), nullptr);
    EXPECT_NE(b.find("Second"), nullptr);
    // And stays away.
    b.onImport = nullptr;
    b.notices.clear();
    update(b);
    EXPECT_NE(b.find("Villa"), nullptr);
    ASSERT_EQ(b.notices.size(), 1u);
    EXPECT_NE(b.notices[0].find("cannot be read"), std::string::npos);

    // A folder that takes no writes: the upload fails, is told, and the flag comes down.
    QDir().mkpath(QString::fromStdString(folder() + "/" + uuid + ".dmva")); // a folder where the archive goes
    b.notices.clear();
    Home::edit(*b.find("Villa"), "v3");
    b.sync->setFolder(folder());
    b.sync->uploadProject(uuid);
    ASSERT_TRUE(b.sync->waitForUploads(10000));
    EXPECT_FALSE(b.sync->isSaving());
    ASSERT_EQ(b.notices.size(), 1u);
    EXPECT_NE(b.notices[0].find("could not be written"), std::string::npos) << b.notices[0];
}

TEST(SyncFolderStore, RefusesNamesThatLeaveTheFolder)
{
    for (const char* name : {"", "../x", "a/b", "{uuid}.", "x y", "."})
        EXPECT_FALSE(platform::SyncFolderStore::isValidName(name)) << name;
    EXPECT_TRUE(platform::SyncFolderStore::isValidName("{0f7a6c1e-1d2b-4c3a-9e8f-123456789abc}"));
}

} // namespace
