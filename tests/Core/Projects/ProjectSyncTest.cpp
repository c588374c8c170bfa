// Project sync over a folder shared by program homes: each home is a library of its own on
// disk, opened in turn (the library is one per process), all syncing with one folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <memory>
#include <random>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
        options.notice = [this](const std::string& text, bool) { notices.push_back(text); };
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
            if (afterImport)
                afterImport();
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
    std::function<void()> afterImport;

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

    // The scene of the project an archive holds, as opening it would find it.
    std::string sceneIn(const std::string& archive)
    {
        const std::string into = scratch.file("opened/" + std::to_string(++m_opened));
        QDir().mkpath(QString::fromStdString(scratch.file("opened")));
        return platform::ProjectArchive::extractReplacing(archive, into) ? dmvtest::readText(into + "/project.proto")
                                                                         : std::string("<unreadable>");
    }
    // The archives in the folder's trash, oldest first.
    std::vector<std::string> trashedArchives() const
    {
        std::vector<std::string> paths;
        for (const QString& name : QDir(QString::fromStdString(folder() + "/trash")).entryList({"*.dmva"}, QDir::Files, QDir::Name))
            paths.push_back(folder() + "/trash/" + name.toStdString());
        return paths;
    }
    bool told(const Home& home, const std::string& fragment) const
    {
        for (const std::string& notice : home.notices)
            if (notice.find(fragment) != std::string::npos)
                return true;
        return false;
    }

    dmvtest::ScratchDir scratch;
    int m_opened = 0;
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
    EXPECT_EQ(folderFiles("/trash").size(), 3) << "the record's two files, and B's side of the conflict";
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
    ASSERT_EQ(b.notices.size(), 2u);
    EXPECT_NE(b.notices[0].find(uuid + ".dmva (a folder)"), std::string::npos) << b.notices[0];
    EXPECT_NE(b.notices[1].find("could not be written"), std::string::npos) << b.notices[1];
}

// A project deleted while the folder's trash is a link, or a file, cannot go there: its files
// stay where they are, nothing outside the folder changes, the user is told so and why, and
// the next update does not bring the project back.
TEST_F(ProjectSyncTest, ADeletedProjectWhoseTrashIsRefusedSaysItsFilesStay)
{
    const std::string outside = scratch.file("outside");
    QDir().mkpath(QString::fromStdString(outside));
    const struct {
        const char* name;
        bool link;
        const char* why;
    } cases[] = {{"Linked", true, "is a link"}, {"Filed", false, "is no folder"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        a.open(folder());
        const std::string uuid = a.make(c.name, "v").getUuid();
        update(a);
        const QString trash = QString::fromStdString(folder() + "/trash");
        QDir(trash).removeRecursively();
        QFile::remove(trash);
        if (c.link)
            ASSERT_TRUE(QFile::link(QString::fromStdString(outside), trash));
        else
            ASSERT_TRUE(dmvtest::writeText(trash.toStdString(), "a file"));
        const std::string before = dmvtest::treeHash(outside);
        a.notices.clear();
        a.sync->deleteProject(uuid);
        a.library->removeProjectByUUID(uuid);
        EXPECT_TRUE(folderFiles().contains(QString::fromStdString(uuid + ".dmva")));
        EXPECT_TRUE(folderFiles().contains(QString::fromStdString(uuid + ".record")));
        EXPECT_EQ(dmvtest::treeHash(outside), before);
        ASSERT_EQ(a.notices.size(), 1u);
        EXPECT_TRUE(told(a, std::string("\u201c") + c.name + "\u201d is deleted here, but its files stay in the sync folder"))
            << a.notices[0];
        EXPECT_TRUE(told(a, c.why)) << a.notices[0];
        update(a);
        EXPECT_EQ(a.find(c.name), nullptr) << "the deleted project came back";
        a.close();
        QFile::remove(trash);
    }
}

// Anyone who can write into the folder can put links there, to the user's own files: none is
// written or read through, nothing outside the folder changes or comes into the library, and
// the user is told what was left alone, an oversized record too.
TEST_F(ProjectSyncTest, EntriesThatAreNoPlainFilesNeverReachOutsideTheFolder)
{
    // The user's own files, and an archive of a project of theirs, outside the folder.
    const std::string outside = scratch.file("outside");
    const std::string secret = outside + "/secret";
    QDir().mkpath(QString::fromStdString(secret));
    ASSERT_TRUE(dmvtest::writeProjectMeta(secret, "Secret", "{0f7a6c1e-0000-4000-8000-0000000000a1}"));
    dmvtest::writeText(secret + "/project.proto", "secret scene");
    ASSERT_TRUE(platform::FileHelper::zipDirectory(outside + "/secret.dmva", secret, ""));
    dmvtest::writeText(outside + "/notes.txt", "the user's notes");
    dmvtest::writeText(outside + "/letter.txt", "the user's letter");

    a.open(folder());
    Project& villa = a.make("Villa", "v1");
    const std::string uuid = villa.getUuid();
    update(a);
    const int count = a.library->getProjectsCount();
    const auto planted = [&](const std::string& name) { return QString::fromStdString(folder() + "/" + name); };
    const auto link = [&](const std::string& target, const std::string& name) {
        QFile::remove(planted(name));
        ASSERT_TRUE(QFile::link(QString::fromStdString(target), planted(name))) << name;
    };
    // The project's own two files turned into links to the user's files.
    link(outside + "/notes.txt", uuid + ".record");
    link(outside + "/letter.txt", uuid + ".dmva");
    // A record of its own whose archive is a link to the user's project archive.
    platform::SyncFolderStore store(folder());
    platform::SyncFolderStore::Record written;
    const std::string linked = "{0f7a6c1e-0000-4000-8000-000000000001}";
    ASSERT_TRUE(store.save(linked, outside + "/secret.dmva", "elsewhere", written));
    link(outside + "/secret.dmva", linked + ".dmva");
    // A record read through a link, beside an archive that matches it.
    const std::string throughLink = "{0f7a6c1e-0000-4000-8000-000000000002}";
    ASSERT_TRUE(store.save(throughLink, outside + "/secret.dmva", "elsewhere", written));
    ASSERT_TRUE(QFile::rename(planted(throughLink + ".record"), QString::fromStdString(outside + "/record.txt")));
    link(outside + "/record.txt", throughLink + ".record");
    // A pipe (opening it to read would wait for ever), a folder, a link to nowhere, and a record
    // of 50 MB.
    const std::string pipe = "{0f7a6c1e-0000-4000-8000-000000000003}";
    ASSERT_EQ(::mkfifo(planted(pipe + ".record").toLocal8Bit().constData(), 0644), 0);
    const std::string folderRecord = "{0f7a6c1e-0000-4000-8000-000000000004}";
    QDir().mkpath(planted(folderRecord + ".record"));
    const std::string dangling = "{0f7a6c1e-0000-4000-8000-000000000005}";
    link(outside + "/gone.txt", dangling + ".record");
    const std::string large = "{0f7a6c1e-0000-4000-8000-000000000006}";
    dmvtest::writeText(folder() + "/" + large + ".record",
                       "uuid=" + large + "\nrevision=r\nsize=1\nmd5=" + std::string(32, '0') + "\n" + std::string(50 << 20, 'x'));
    const std::string before = dmvtest::treeHash(outside);

    // Opening the library: an update, then the open project's upload.
    dmvtest::LogCapture log;
    Home::edit(villa, "v2");
    update(a);
    a.sync->uploadProject(uuid);
    ASSERT_TRUE(a.sync->waitForUploads(10000));

    EXPECT_EQ(dmvtest::treeHash(outside), before) << "no file outside the folder changed";
    EXPECT_EQ(a.library->getProjectsCount(), count) << "nothing outside the folder came in";
    EXPECT_EQ(a.find("Secret"), nullptr);
    // The project's links were replaced by files of the folder's own, holding this version.
    for (const char* suffix : {".record", ".dmva"})
        EXPECT_FALSE(QFileInfo(planted(uuid + suffix)).isSymLink()) << suffix;
    platform::SyncFolderStore::Record record;
    ASSERT_TRUE(store.read(uuid, record));
    EXPECT_TRUE(record.hasData);
    ASSERT_TRUE(store.fetch(record, scratch.file("fetched.dmva")));
    EXPECT_EQ(sceneIn(scratch.file("fetched.dmva")), "v2");

    // Each refusal has its log line and is told, with the entry's name and why.
    const struct {
        std::string entry;
        const char* why;
    } refusals[] = {
        {uuid + ".record", "a link"}, {uuid + ".dmva", "a link"}, {linked + ".dmva", "a link"},
        {throughLink + ".record", "a link"}, {pipe + ".record", "not a plain file"},
        {folderRecord + ".record", "a folder"}, {dangling + ".record", "a link"},
        {large + ".record", "larger than 64 KB"},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.entry);
        EXPECT_TRUE(told(a, refusal.entry + " (" + refusal.why + ")"));
        EXPECT_TRUE(log.contains(Logger::WARNING, refusal.entry + "\" is left alone: " + refusal.why));
    }
}

// "Take the other" and "Keep mine" each put the side not taken whole into the folder's trash
// and say where; the conflict waits through a restart until the user settles it.
TEST_F(ProjectSyncTest, EitherChoiceInAConflictKeepsTheOtherSideWholeInTheTrash)
{
    for (const bool takeOther : {true, false}) {
        SCOPED_TRACE(takeOther ? "take the other" : "keep mine");
        const std::string name = takeOther ? "Taken" : "Kept";
        a.open(folder());
        const std::string uuid = a.make(name, "A1").getUuid();
        update(a);
        a.close();
        b.open(folder());
        update(b);
        Home::edit(*b.find(name), "B2");
        b.close();
        a.open(folder());
        Home::edit(*a.find(name), "A2");
        a.sync->uploadProject(uuid);
        ASSERT_TRUE(a.sync->waitForUploads(10000));
        a.close();
        b.open(folder());
        update(b);
        ASSERT_EQ(b.library->getCloudConflictProjects(), (std::vector<std::string>{uuid}));
        // Unsettled, the conflict is asked again after a restart and nothing is written over.
        b.open(folder());
        ASSERT_EQ(b.library->getCloudConflictProjects(), (std::vector<std::string>{uuid}));
        ASSERT_EQ(b.library->getCloudConflictDeviceNames(), (std::vector<std::string>{"home A"}));
        b.sync->uploadProject(uuid);
        ASSERT_TRUE(b.sync->waitForUploads(10000));
        const std::size_t trashed = trashedArchives().size();

        // As the library's buttons do.
        b.library->shiftCloudArrays();
        b.notices.clear();
        if (takeOther) {
            b.sync->takeCloudVersion(uuid);
        } else {
            b.sync->uploadProject(uuid);
            ASSERT_TRUE(b.sync->waitForUploads(10000));
        }
        ASSERT_EQ(trashedArchives().size(), trashed + 1);
        const std::string kept = trashedArchives().back();
        EXPECT_EQ(sceneIn(kept), takeOther ? "B2" : "A2") << "the side not taken, whole";
        EXPECT_EQ(b.sceneOf(name), takeOther ? "A2" : "B2");
        platform::SyncFolderStore::Record record;
        ASSERT_TRUE(platform::SyncFolderStore(folder()).read(uuid, record));
        ASSERT_TRUE(platform::SyncFolderStore(folder()).fetch(record, scratch.file("now.dmva")));
        EXPECT_EQ(sceneIn(scratch.file("now.dmva")), takeOther ? "A2" : "B2");
        ASSERT_EQ(b.notices.size(), 1u);
        EXPECT_NE(b.notices[0].find(kept), std::string::npos) << b.notices[0];
        // Settled: a restart asks nothing more.
        b.open(folder());
        EXPECT_TRUE(b.library->getCloudConflictProjects().empty());
        b.close();
    }
}

// A project without a UUID, as the first start's default house, syncs once a folder is picked,
// and not before.
TEST_F(ProjectSyncTest, AProjectWithoutUuidSyncsOnceAFolderIsPicked)
{
    a.open("");
    Project& house = a.make("My house", "default");
    house.setUuid(std::string());
    ASSERT_TRUE(house.saveMetaData(false));
    update(a);
    EXPECT_TRUE(house.getUuid().empty()) << "no UUID before a folder is picked";
    ASSERT_TRUE(a.sync->setFolder(folder()));
    ASSERT_FALSE(house.getUuid().empty());
    update(a);
    EXPECT_EQ(folderFiles(), (QStringList{QString::fromStdString(house.getUuid() + ".dmva"),
                                          QString::fromStdString(house.getUuid() + ".record")}));
    a.close();
    b.open(folder());
    update(b);
    EXPECT_EQ(b.sceneOf("My house"), "default");
}

// The program ended just after a version went into the folder, or just after it took one in,
// before it noted either: the next run knows the version for what it is, and no conflict is
// made of it.
TEST_F(ProjectSyncTest, AVersionWrittenOrTakenInJustBeforeAnEndIsNoConflict)
{
    a.open(folder());
    const std::string uuid = a.make("Villa", "v1").getUuid();
    update(a);
    a.close();
    b.open(folder());
    update(b);
    b.close();
    const auto inChild = [](const std::function<void()>& work) {
        const pid_t child = fork();
        if (child == 0) {
            work();
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };

    // A's upload ends with the program once its record is in the folder.
    platform::SyncFolderStore store(folder());
    platform::SyncFolderStore::Record before;
    ASSERT_TRUE(store.read(uuid, before));
    ASSERT_EQ(inChild([&] {
        a.open(folder());
        Home::edit(*a.find("Villa"), "v2");
        a.sync->uploadProject(uuid);
        platform::SyncFolderStore::Record now;
        QElapsedTimer waited;
        waited.start();
        while (!store.read(uuid, now) || now.revision == before.revision) {
            if (waited.elapsed() > 60000)
                _exit(1); // the upload never reached the folder
            QThread::msleep(1);
        }
        _exit(9);
    }), 9);
    a.open(folder());
    Home::edit(*a.find("Villa"), "v3");
    a.sync->uploadProject(uuid);
    ASSERT_TRUE(a.sync->waitForUploads(10000));
    EXPECT_TRUE(a.library->getCloudConflictProjects().empty()) << "its own version is no other side";
    a.close();

    // B's import ends with the program once the project holds the new version; a newer one
    // comes meanwhile.
    ASSERT_EQ(inChild([&] {
        b.open(folder());
        b.afterImport = [] { _exit(9); };
        later();
        b.sync->updateProjects();
    }), 9);
    a.open(folder());
    Home::edit(*a.find("Villa"), "v4");
    a.sync->uploadProject(uuid);
    ASSERT_TRUE(a.sync->waitForUploads(10000));
    a.close();
    b.open(folder());
    EXPECT_EQ(b.sceneOf("Villa"), "v3");
    update(b);
    EXPECT_TRUE(b.library->getCloudConflictProjects().empty()) << "the version taken in is no edit";
    EXPECT_EQ(b.sceneOf("Villa"), "v4");
}

// The program killed at random moments of syncing (one home copying its edits into the folder,
// the other unpacking them into its library): only whole archives are left in either.
TEST_F(ProjectSyncTest, KillsAtRandomMomentsOfASyncLeaveOnlyWholeArchives)
{
    // Scenes whose copies take a while; each one's text follows from its first line.
    const auto scene = [](int round) {
        std::string text = std::to_string(round) + "\n";
        std::mt19937 random(static_cast<unsigned>(round));
        for (int i = 0; i < (2 << 20); ++i)
            text += static_cast<char>('a' + random() % 26);
        return text;
    };
    const auto whole = [&](const std::string& text) {
        return !text.empty() && text == scene(std::atoi(text.substr(0, text.find('\n')).c_str()));
    };
    const auto editAtomically = [](Project& project, const std::string& text) {
        const std::string path = project.getProjectFilePath();
        QThread::msleep(15);
        return dmvtest::writeText(path + ".new", text) && ::rename((path + ".new").c_str(), path.c_str()) == 0;
    };
    a.open(folder());
    Project& villa = a.make("Villa", "");
    ASSERT_TRUE(editAtomically(villa, scene(0)));
    const std::string uuid = villa.getUuid();
    update(a);
    a.close();

    std::mt19937 random(20261231);
    for (int cut = 0; cut < 10; ++cut) {
        SCOPED_TRACE(cut);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int round = cut * 1000 + 1;; ++round) {
                a.open(folder());
                if (!editAtomically(*a.find("Villa"), scene(round)))
                    _exit(1);
                a.sync->uploadProject(uuid);
                a.sync->waitForUploads(60000);
                a.close();
                b.open(folder());
                later();
                b.sync->updateProjects();
                b.close();
            }
        }
        QThread::msleep(100 + random() % 1400);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the sync ended before it was cut off";

        for (const QString& name : folderFiles()) {
            if (name.endsWith(".dmva") && !name.startsWith('.')) {
                EXPECT_TRUE(whole(sceneIn(folder() + "/" + name.toStdString()))) << name.toStdString();
            }
        }
        for (Home* home : {&a, &b}) {
            home->open(folder());
            if (home->find("Villa")) {
                EXPECT_TRUE(whole(home->sceneOf("Villa"))) << home->root();
            }
            home->close();
        }
    }
    // And the next sync carries on from what is left.
    a.open(folder());
    ASSERT_TRUE(editAtomically(*a.find("Villa"), scene(99999)));
    a.sync->uploadProject(uuid);
    ASSERT_TRUE(a.sync->waitForUploads(60000));
    EXPECT_TRUE(a.library->getCloudConflictProjects().empty());
    a.close();
    b.open(folder());
    update(b);
    EXPECT_TRUE(b.library->getCloudConflictProjects().empty());
    EXPECT_EQ(b.sceneOf("Villa"), scene(99999));
}

TEST(SyncFolderStore, RefusesNamesThatLeaveTheFolder)
{
    for (const char* name : {"", "../x", "a/b", "{uuid}.", "x y", "."})
        EXPECT_FALSE(platform::SyncFolderStore::isValidName(name)) << name;
    EXPECT_TRUE(platform::SyncFolderStore::isValidName("{0f7a6c1e-1d2b-4c3a-9e8f-123456789abc}"));
}

} // namespace

