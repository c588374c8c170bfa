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
#include "support/DesktopStandIns.h"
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

TEST_F(SharingSession, WithoutAMailProgramTheUserIsToldAndTheFolderOpens)
{
    m_standIns.setExitCode("xdg-email", 3);
    start();
    ASSERT_TRUE(dmvtest::waitFor([&] { return m_session.output().contains("Loading project"); }, 30000));
    ASSERT_TRUE(click("projectsButton"));
    ASSERT_TRUE(click("mailTile0"));
    const Calls opened = callsOf("xdg-open", 1);
    ASSERT_EQ(opened.size(), 1u) << m_session.output().toStdString();
    EXPECT_EQ(opened[0], (std::vector<std::string>{temp().toStdString()}));
    EXPECT_TRUE(dmvtest::waitFor([&] { return m_session.output().contains("No mail program could take the mail"); }, 10000));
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

    // Starts the run, opens its library (with a new project of its own when asked: the
    // built-in house is never synced) and makes it sync with the shared folder.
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

    QTemporaryDir m_folder;
};

TEST_F(SyncSession, AProjectOfOneHomeAppearsInTheOther)
{
    {
        Run a;
        syncWithFolder(a, true);
        ASSERT_TRUE(dmvtest::waitFor([&] { return records().size() == 1; }, 30000)) << a.session.output().toStdString();
        EXPECT_TRUE(a.session.endsCleanly(a.window)) << a.session.output().toStdString();
    }
    Run b;
    syncWithFolder(b, false);
    // A's project comes into B's library, beside B's own house.
    ASSERT_TRUE(b.session.waitForControl("shareTile1", 30000).shown()) << b.session.output().toStdString();
    const QImage library = b.session.screenshotWhen(QDir::tempPath() + "/domovia-sync-library.png",
                                                    [](const QImage&) { return true; }, 1);
    EXPECT_FALSE(library.isNull());
    EXPECT_TRUE(b.session.control("syncFolderButton").shown());
    EXPECT_EQ(records().size(), 1) << "nothing of B's went to the folder";
    EXPECT_TRUE(b.session.endsCleanly(b.window)) << b.session.output().toStdString();
}

} // namespace
