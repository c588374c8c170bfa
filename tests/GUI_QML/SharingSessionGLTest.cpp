// Sharing and mail in the real program, driven by real clicks on controls found by name: the
// desktop's programs are recording stand-ins first on PATH and a recording file manager on the
// test's own session bus.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <unistd.h>

#include "GUI_QML/ProgramSession.h"
#include "Platform/FileHelper.h"
#include "Platform/ProjectArchive.h"
#include "Platform/SyncFolderStore.h"
#include "support/DesktopStandIns.h"
#include "support/ProjectLibraryFixture.h"
#include "support/WaitFor.h"

namespace {

using dmvtest::DesktopStandIns;
using dmvtest::ProgramSession;
using Calls = std::vector<std::vector<std::string>>;

class SharingSession : public ::testing::Test {
protected:
    void start()
    {
        ASSERT_TRUE(m_standIns.ready());
        m_session.start();
        m_window = m_session.window();
        ASSERT_NE(m_window, 0u) << m_session.output().toStdString();
    }

    // The control found by name once it is shown and enabled, clicked at its centre.
    bool click(const QString& name) { return m_session.click(m_window, name); }

    bool shown(const QString& name) { return m_session.waitForControl(name, 30000).shown(); }

    // The calls of a stand-in once there are that many.
    Calls callsOf(const QString& program, std::size_t count)
    {
        dmvtest::waitFor([&] { return m_standIns.calls(program).size() >= count; }, 20000);
        return m_standIns.calls(program);
    }

    QString temp() const { return m_session.home() + "/tmp/domovia-" + QString::number(geteuid()); }
    QImage shot(const QString& name) { return m_session.screenshotWhen(QDir::tempPath() + "/domovia-sharing-" + name + ".png", [](const QImage&) { return true; }, 1); }

    void finish() { EXPECT_TRUE(m_session.endsCleanly(m_window)) << m_session.output().toStdString(); }

    DesktopStandIns m_standIns{DesktopStandIns::EFileManager::Answering};
    ProgramSession m_session{ProgramSession::Interface::Real};
    unsigned long m_window = 0;
};

TEST_F(SharingSession, AfterACrashTheBannerMailsTheCrashLogToSupport)
{
    // What a run that ended uncleanly leaves: its lock and its log of the day.
    const QString base = temp() + "/Domovia_Allterran";
    QDir().mkpath(base + "/logs");
    ProgramSession::write(base + "/.crash_lock", "2026-12-30");
    ProgramSession::write(base + "/logs/2026-12-30.txt", "the last lines before the crash\n");
    ProgramSession::write(base + "/logs/2026-12-31.txt", "a later plain log\n");
    start();
    ASSERT_TRUE(shown("crashBanner")) << m_session.output().toStdString();
    shot("crash-banner");
    ASSERT_TRUE(click("crashBannerMail"));
    const Calls mails = callsOf("xdg-email", 1);
    ASSERT_EQ(mails.size(), 1u) << m_session.output().toStdString();
    EXPECT_EQ(mails[0], (std::vector<std::string>{"--utf8", "--subject", "Crash report", "--body",
                                                  "Please explain your problem ( english or french ).", "--attach",
                                                  (base + "/logs/2026-12-30.crash").toStdString(),
                                                  "support@velmor-interactive.example"}));
    EXPECT_TRUE(m_session.waitForControlGone("crashBanner", 10000)) << "the banner goes once used";
    finish();
}

// In French the banner's words are longer: they and both buttons stay inside the banner.
TEST_F(SharingSession, AfterACrashTheBannerHoldsItsWordsAndButtonsInFrench)
{
    ASSERT_TRUE(m_session.withSettings(false, [](core::Settings& settings) {
        settings.setLanguage("fr");
        return settings.save();
    }));
    const QString base = temp() + "/Domovia_Allterran";
    QDir().mkpath(base + "/logs");
    ProgramSession::write(base + "/.crash_lock", "2026-12-30");
    ProgramSession::write(base + "/logs/2026-12-30.txt", "the last lines before the crash\n");
    start();
    ASSERT_TRUE(shown("crashBanner")) << m_session.output().toStdString();
    ASSERT_TRUE(m_session.waitForProperty("crashBannerDismiss", "text", "Pas maintenant"));
    shot("crash-banner-fr");
    const QRect banner = m_session.control("crashBanner").rect;
    for (const char* part : {"crashBannerText", "crashBannerMail", "crashBannerDismiss"}) {
        const QRect rect = m_session.waitForControl(part, 20000, 0, false).rect;
        EXPECT_TRUE(banner.contains(rect))
            << part << " at " << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height()
            << " runs out of the banner at " << banner.x() << "," << banner.y() << " " << banner.width() << "x"
            << banner.height();
    }
    ASSERT_TRUE(click("crashBannerDismiss"));
    EXPECT_TRUE(m_session.waitForControlGone("crashBanner", 10000));
    finish();
}

TEST_F(SharingSession, ScreenshotsAreSharedAloneTilesShareAndMailTheirArchiveAndTheLibraryExportsAll)
{
    start();
    ASSERT_TRUE(dmvtest::waitFor([&] { return m_session.output().contains("Loading project"); }, 30000));
    ASSERT_TRUE(dmvtest::waitFor([&] { return m_session.output().contains("Project loaded"); }, 30000));
    EXPECT_FALSE(m_session.control("crashBanner").shown()) << "no banner after a clean end";

    // A screenshot, then the screenshots alone shown by the file manager, as a tile shares.
    ASSERT_TRUE(click("screenshotButton"));
    ASSERT_TRUE(shown("screenshotsPanel"));
    shot("screenshots-panel");
    ASSERT_TRUE(click("shareScreenshotsButton"));
    Calls showItems = callsOf("FileManager1", 1);
    ASSERT_EQ(showItems.size(), 1u) << m_session.output().toStdString();
    ASSERT_EQ(showItems[0].size(), 2u) << "one address and the start-up id";
    EXPECT_EQ(showItems[0][0], QUrl::fromLocalFile(temp() + "/DMVAScreenshots/Screenshot_00.jpg")
                               .toString(QUrl::FullyEncoded)
                               .toStdString());
    EXPECT_FALSE(QFileInfo::exists(temp() + "/My house.dmva")) << "the project was archived for the screenshots";

    ASSERT_TRUE(click("projectsButton"));
    ASSERT_TRUE(shown("shareTile0"));
    shot("library");
    ASSERT_TRUE(click("shareTile0"));
    showItems = callsOf("FileManager1", 2);
    ASSERT_EQ(showItems.size(), 2u);
    ASSERT_EQ(showItems[1].size(), 2u) << "one address and the start-up id";
    EXPECT_EQ(showItems[1][0], QUrl::fromLocalFile(temp() + "/My house.dmva").toString(QUrl::FullyEncoded).toStdString());

    ASSERT_TRUE(click("mailTile0"));
    const Calls mails = callsOf("xdg-email", 1);
    ASSERT_EQ(mails.size(), 1u) << "the screenshots went by mail too";
    EXPECT_EQ(mails[0], (std::vector<std::string>{"--utf8", "--subject", "My house", "--attach",
                                                  (temp() + "/My house.dmva").toStdString()}));

    ASSERT_TRUE(click("exportAllButton"));
    showItems = callsOf("FileManager1", 3);
    ASSERT_EQ(showItems.size(), 3u);
    EXPECT_GE(showItems[2].size(), 2u);
    for (std::size_t i = 0; i + 1 < showItems[2].size(); ++i)
        EXPECT_TRUE(QFileInfo::exists(QUrl(QString::fromStdString(showItems[2][i])).toLocalFile())) << showItems[2][i];
    EXPECT_TRUE(m_standIns.calls("xdg-open").empty()) << "the file manager answered: no folder opened";
    finish();
}

// The archive waits in the user's documents folder, which opens and which the notice names.
TEST_F(SharingSession, WithoutAMailProgramTheArchiveWaitsInTheDocumentsFolderThatOpens)
{
    m_standIns.setExitCode("xdg-email", 3);
    start();
    ASSERT_TRUE(dmvtest::waitFor([&] { return m_session.output().contains("Loading project"); }, 30000));
    ASSERT_TRUE(click("projectsButton"));
    ASSERT_TRUE(click("mailTile0"));
    const Calls opened = callsOf("xdg-open", 1);
    ASSERT_EQ(opened.size(), 1u) << m_session.output().toStdString();
    const QString folder = m_session.home() + "/Documents/Domovia";
    EXPECT_EQ(opened[0], (std::vector<std::string>{folder.toStdString()}));
    EXPECT_TRUE(QFileInfo(folder + "/My house.dmva").size() > 0);
    EXPECT_TRUE(dmvtest::waitFor(
        [&] { return m_session.output().contains("The files to send are in the folder " + folder + ":"); }, 10000))
        << m_session.output().toStdString();
    // The notice is a window of its own, shown until closed.
    EXPECT_FALSE(m_session.run("timeout", {"10", "xdotool", "search", "--sync", "--name", "^Mail$"}).trimmed().isEmpty());
    shot("no-mail-program");
    finish();
}

} // namespace

namespace {

// Two program homes, each its own run of the program, syncing with one folder picked in the
// library's folder dialog.
class SyncSession : public ::testing::Test {
protected:
    struct Run {
        ProgramSession session{ProgramSession::Interface::Real};
        unsigned long window = 0;
    };

    bool click(Run& run, const QString& name) { return run.session.click(run.window, name); }

    // Starts the run, opens its library (with a new project of its own when asked) and makes
    // it sync with the shared folder.
    void syncWithFolder(Run& run, bool newProject)
    {
        run.session.start();
        run.window = run.session.window();
        ASSERT_NE(run.window, 0u);
        ASSERT_TRUE(dmvtest::waitFor([&] { return run.session.output().contains("Loading project"); }, 30000));
        ASSERT_TRUE(click(run, "projectsButton"));
        if (newProject) {
            ASSERT_TRUE(click(run, "newProjectButton"));
            ASSERT_TRUE(click(run, "createProjectButton"));
            ASSERT_TRUE(run.session.waitForControlGone("projectLibrary"));
            ASSERT_TRUE(click(run, "projectsButton"));
        }
        ASSERT_TRUE(click(run, "syncFolderButton"));
        const QString id = run.session.run("timeout", {"20", "xdotool", "search", "--sync", "--name", "^Folder to sync with$"})
                               .split('\n', Qt::SkipEmptyParts)
                               .value(0);
        ASSERT_FALSE(id.isEmpty()) << "no folder dialog";
        run.session.run("xdotool", {"windowfocus", "--sync", id});
        run.session.run("xdotool", {"type", "--delay", "20", m_folder.path()});
        run.session.run("xdotool", {"key", "Return"});
        // Entering a folder's name opens it; a second Return chooses it, unless the first did.
        if (!dmvtest::waitFor([&] { return run.session.output().contains("saved in the sync folder"); }, 3000)
            && !run.session.run("xdotool", {"search", "--name", "^Folder to sync with$"}).trimmed().isEmpty())
            run.session.run("xdotool", {"key", "Return"});
    }

    QStringList records() const { return QDir(m_folder.path()).entryList({"*.record"}, QDir::Files); }
    QStringList trash(const QString& pattern) const
    {
        return QDir(m_folder.path() + "/trash").entryList({pattern}, QDir::Files, QDir::Name);
    }
    std::string file(const QString& name) const { return (m_folder.path() + "/" + name).toStdString(); }
    static std::string uuidOf(const QString& record) { return record.left(record.size() - 7).toStdString(); }

    // The library closed and opened again, as the user brings it up to date.
    void reopenLibrary(Run& run)
    {
        ASSERT_TRUE(click(run, "closeLibraryButton"));
        ASSERT_TRUE(run.session.waitForControlGone("projectLibrary"));
        ASSERT_TRUE(click(run, "projectsButton"));
    }
    // The library's message once it holds the fragment; what it says.
    QString messageWith(Run& run, const QString& fragment)
    {
        QString text;
        dmvtest::waitFor([&] {
            text = run.session.property("libraryMessageText", "text");
            return text.contains(fragment);
        }, 30000);
        return text;
    }
    // The position of the tile with that title, -1 when none.
    int tileNamed(Run& run, const QString& title)
    {
        for (int i = 0; run.session.control("projectTitle" + QString::number(i)).shown(); ++i)
            if (run.session.property("projectTitle" + QString::number(i), "text") == title)
                return i;
        return -1;
    }
    // The library project's folder with another name in its metadata, as another computer
    // would have saved it: the archive.
    std::string otherVersion(Run& run, const std::string& uuid, const std::string& name)
    {
        const std::string copy = m_scratch.file(name);
        const QString folder = run.session.dataFolder() + "/projects/0250";
        if (!platform::FileHelper::copyRecursively(folder.toStdString(), copy)
            || !dmvtest::writeProjectMeta(copy, name, uuid)
            || !platform::FileHelper::zipDirectory(copy + ".dmva", copy, ""))
            return std::string();
        return copy + ".dmva";
    }
    std::string nameIn(const std::string& archive)
    {
        const std::string into = m_scratch.file("opened" + std::to_string(++m_opened));
        return platform::ProjectArchive::extractReplacing(archive, into) ? dmvtest::readText(into + "/project.meta")
                                                                         : std::string();
    }
    QImage shot(Run& run, const QString& name)
    {
        return run.session.screenshotWhen(QDir::tempPath() + "/domovia-sync-" + name + ".png",
                                          [](const QImage&) { return true; }, 1);
    }

    QTemporaryDir m_folder;
    dmvtest::ScratchDir m_scratch;
    int m_opened = 0;
};

TEST_F(SyncSession, AProjectOfOneHomeAppearsInTheOther)
{
    {
        Run a;
        syncWithFolder(a, true);
        // The new project, and the first start's house once a folder is picked.
        ASSERT_TRUE(dmvtest::waitFor([&] { return records().size() == 2; }, 30000)) << a.session.output().toStdString();
        EXPECT_TRUE(a.session.endsCleanly(a.window)) << a.session.output().toStdString();
    }
    Run b;
    syncWithFolder(b, false);
    // A's projects come into B's library, beside B's own house, which goes to the folder.
    ASSERT_TRUE(b.session.waitForControl("shareTile2", 30000).shown()) << b.session.output().toStdString();
    const QImage library = shot(b, "library");
    EXPECT_FALSE(library.isNull());
    EXPECT_TRUE(b.session.control("syncFolderButton").shown());
    EXPECT_TRUE(dmvtest::waitFor([&] { return records().size() == 3; }, 30000));
    EXPECT_TRUE(b.session.endsCleanly(b.window)) << b.session.output().toStdString();
}

// An archive in the folder that links to a project elsewhere, a record of 50 MB, then the
// open project's own files turned into links to the user's files: nothing outside changes or
// comes in, and the library says what it left alone.
TEST_F(SyncSession, LinksToTheUsersFilesAreLeftAloneAndShown)
{
    Run a;
    const std::string outside = (a.session.home() + "/Documents").toStdString();
    QDir().mkpath(QString::fromStdString(outside + "/secret"));
    ASSERT_TRUE(dmvtest::writeProjectMeta(outside + "/secret", "Secret", "{0f7a6c1e-0000-4000-8000-0000000000a1}"));
    ASSERT_TRUE(dmvtest::writeText(outside + "/secret/project.proto", dmvtest::emptySceneBytes()));
    ASSERT_TRUE(platform::FileHelper::zipDirectory(outside + "/secret.dmva", outside + "/secret", ""));
    ASSERT_TRUE(dmvtest::writeText(outside + "/notes.txt", "the user's notes"));
    ASSERT_TRUE(dmvtest::writeText(outside + "/letter.txt", "the user's letter"));
    const auto link = [&](const std::string& target, const QString& name) {
        QFile::remove(QString::fromStdString(file(name)));
        return QFile::link(QString::fromStdString(target), QString::fromStdString(file(name)));
    };
    platform::SyncFolderStore store(m_folder.path().toStdString());
    platform::SyncFolderStore::Record written;
    const QString linked = "{0f7a6c1e-0000-4000-8000-000000000001}";
    ASSERT_TRUE(store.save(linked.toStdString(), outside + "/secret.dmva", "elsewhere", written));
    ASSERT_TRUE(link(outside + "/secret.dmva", linked + ".dmva"));
    const QString large = "{0f7a6c1e-0000-4000-8000-000000000006}";
    ASSERT_TRUE(dmvtest::writeText(file(large + ".record"), std::string(50 << 20, 'x')));
    const std::string before = dmvtest::treeHash(outside);

    // Picking the folder brings the library up to date.
    syncWithFolder(a, false);
    QString message = messageWith(a, "Left alone");
    shot(a, "refused");
    EXPECT_TRUE(message.contains(linked + ".dmva (a link)")) << message.toStdString();
    EXPECT_TRUE(message.contains(large + ".record (larger than 64 KB)")) << message.toStdString();
    EXPECT_EQ(a.session.property("libraryMessage", "visible"), "true");
    EXPECT_EQ(tileNamed(a, "Secret"), -1) << "nothing outside the folder came in";

    // The open project's files in the folder become links to the user's files.
    ASSERT_TRUE(dmvtest::waitFor([&] { return records().size() == 3; }, 30000)) << a.session.output().toStdString();
    std::string uuid;
    for (const QString& record : records())
        if (!record.startsWith(large) && !record.startsWith(linked))
            uuid = uuidOf(record);
    const QString record = QString::fromStdString(uuid + ".record");
    const QString archive = QString::fromStdString(uuid + ".dmva");
    ASSERT_TRUE(dmvtest::waitFor([&] { return a.session.output().count("saved in the sync folder") >= 1; }, 30000));
    ASSERT_TRUE(link(outside + "/notes.txt", record));
    ASSERT_TRUE(link(outside + "/letter.txt", archive));
    const int saves = a.session.output().count("saved in the sync folder");
    reopenLibrary(a);
    message = messageWith(a, "Not read from");
    shot(a, "replaced");
    EXPECT_TRUE(message.contains(record + " (a link)")) << message.toStdString();
    EXPECT_TRUE(message.contains(archive + " (a link)")) << message.toStdString();
    // The open project goes to the folder again, as files of the folder's own.
    ASSERT_TRUE(dmvtest::waitFor([&] { return a.session.output().count("saved in the sync folder") > saves; }, 30000));
    EXPECT_FALSE(QFileInfo(QString::fromStdString(file(record))).isSymLink());
    EXPECT_FALSE(QFileInfo(QString::fromStdString(file(archive))).isSymLink());
    EXPECT_EQ(dmvtest::treeHash(outside), before) << "no file of the user's changed";
    EXPECT_TRUE(a.session.output().contains("is left alone: a link"));
    EXPECT_TRUE(a.session.endsCleanly(a.window)) << a.session.output().toStdString();
}

// Another computer changes the open project: "Keep mine", then "Take the other", each keeps
// the side not taken whole in the folder's trash and the library says where; a project deleted
// in the library goes to the folder's trash.
TEST_F(SyncSession, AConflictKeepsBothSidesAndADeleteReachesTheFolderTrash)
{
    {
        Run a;
        syncWithFolder(a, true);
        ASSERT_TRUE(dmvtest::waitFor([&] { return records().size() == 2; }, 30000)) << a.session.output().toStdString();
        EXPECT_TRUE(a.session.endsCleanly(a.window)) << a.session.output().toStdString();
    }
    const QStringList ofA = records();
    Run b;
    syncWithFolder(b, false);
    ASSERT_TRUE(dmvtest::waitFor([&] { return records().size() == 3; }, 30000)) << b.session.output().toStdString();
    std::string uuid;
    for (const QString& record : records())
        if (!ofA.contains(record))
            uuid = uuidOf(record);
    ASSERT_TRUE(dmvtest::waitFor([&] { return b.session.output().count("saved in the sync folder") >= 1; }, 30000));
    platform::SyncFolderStore store(m_folder.path().toStdString());
    platform::SyncFolderStore::Record written;

    // Keep mine: the other computer's version goes to the trash, whole.
    const std::string first = otherVersion(b, uuid, "First other house");
    ASSERT_TRUE(store.save(uuid, first, "the other computer", written));
    reopenLibrary(b);
    ASSERT_TRUE(b.session.waitForControl("syncConflict", 30000).shown()) << b.session.output().toStdString();
    shot(b, "conflict");
    ASSERT_TRUE(click(b, "keepMineButton"));
    QString message = messageWith(b, "kept in");
    shot(b, "kept-mine");
    ASSERT_EQ(trash("*.dmva").size(), 1) << message.toStdString();
    const std::string keptOther = (m_folder.path() + "/trash/" + trash("*.dmva")[0]).toStdString();
    EXPECT_TRUE(message.contains(QString::fromStdString(keptOther))) << message.toStdString();
    EXPECT_NE(nameIn(keptOther).find("First other house"), std::string::npos);
    EXPECT_TRUE(b.session.waitForControlGone("syncConflict"));
    EXPECT_EQ(b.session.property("projectTitle0", "text"), "My house");

    // Take the other: this computer's version goes to the trash, whole, and the other opens.
    const std::string second = otherVersion(b, uuid, "Second other house");
    ASSERT_TRUE(store.save(uuid, second, "the other computer", written));
    reopenLibrary(b);
    ASSERT_TRUE(b.session.waitForControl("syncConflict", 30000).shown()) << b.session.output().toStdString();
    ASSERT_TRUE(click(b, "takeOtherButton"));
    message = messageWith(b, "yours is kept in");
    shot(b, "took-other");
    ASSERT_EQ(trash("*.dmva").size(), 2) << message.toStdString();
    const std::string keptMine = (m_folder.path() + "/trash/" + trash("*.dmva")[1]).toStdString();
    EXPECT_TRUE(message.contains(QString::fromStdString(keptMine))) << message.toStdString();
    EXPECT_NE(nameIn(keptMine).find("My house"), std::string::npos);
    EXPECT_TRUE(b.session.waitForProperty("projectTitle0", "text", "Second other house"));

    // A local delete: the project's two files leave the folder for its trash.
    const int tile = tileNamed(b, "New project");
    ASSERT_GE(tile, 0);
    const QStringList before = records();
    ASSERT_TRUE(click(b, "deleteProjectButton" + QString::number(tile)));
    ASSERT_TRUE(click(b, "confirmDeleteProjectButton" + QString::number(tile)));
    ASSERT_TRUE(dmvtest::waitFor([&] { return records().size() == before.size() - 1; }, 30000));
    QString deleted;
    for (const QString& record : before)
        if (!records().contains(record))
            deleted = record.left(record.size() - 7);
    EXPECT_EQ(trash("*" + deleted + ".record").size(), 1);
    EXPECT_EQ(trash("*" + deleted + ".dmva").size(), 1);
    messageWith(b, "sync folder's trash");
    shot(b, "deleted");
    EXPECT_TRUE(b.session.endsCleanly(b.window)) << b.session.output().toStdString();
}

// A project deleted while the folder's trash is a link to elsewhere: nothing goes through the
// link, and the library says that the project's files stay in the sync folder, and why.
TEST_F(SyncSession, ADeleteWhoseTrashIsALinkSaysTheFilesStay)
{
    Run a;
    syncWithFolder(a, true);
    ASSERT_TRUE(dmvtest::waitFor([&] { return records().size() == 2; }, 30000)) << a.session.output().toStdString();
    const QString elsewhere = QString::fromStdString(m_scratch.file("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    QDir(m_folder.path() + "/trash").removeRecursively();
    ASSERT_TRUE(QFile::link(elsewhere, m_folder.path() + "/trash"));
    reopenLibrary(a);
    const int tile = tileNamed(a, "New project");
    ASSERT_GE(tile, 0);
    const QStringList before = records();
    ASSERT_TRUE(click(a, "deleteProjectButton" + QString::number(tile)));
    ASSERT_TRUE(click(a, "confirmDeleteProjectButton" + QString::number(tile)));
    const QString message = messageWith(a, "files stay in the sync folder");
    shot(a, "deleted-through-link");
    EXPECT_TRUE(message.contains("\u201cNew project\u201d is deleted here")) << message.toStdString();
    EXPECT_TRUE(message.contains("is a link")) << message.toStdString();
    EXPECT_EQ(a.session.property("libraryMessage", "color"), "#fde8e8") << "told as a failure";
    EXPECT_EQ(tileNamed(a, "New project"), -1);
    EXPECT_EQ(records(), before);
    EXPECT_TRUE(QDir(elsewhere).entryList(QDir::Files).isEmpty()) << "written through the link";
    EXPECT_TRUE(a.session.endsCleanly(a.window)) << a.session.output().toStdString();
}

} // namespace
