// Mail, sharing and folders handed to the desktop's own programs, checked against recording
// stand-ins of them: "xdg-email" and "xdg-open" first on PATH, and a file manager on the test's
// own session bus.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "Platform/DesktopServices.h"
#include "Platform/MacOSSpecifications.h"
#include "support/DesktopStandIns.h"
#include "support/TestSupport.h"
#include "support/WaitFor.h"

using dmvtest::DesktopStandIns;
using platform::DesktopServices;
using Calls = std::vector<std::vector<std::string>>;

namespace {

// A file that cannot be opened reads as an empty string, so comparing with the expected text fails
// rather than crashing.
std::string contentOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each test gets its own service, scratch folder and notice list. Notices are collected instead of
// shown, with title and text joined so that one search covers both.
class DesktopServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        services.setNotice([this](const std::string& title, const std::string& text) {
            notices.push_back(title + ": " + text);
        });
    }

    std::string file(const std::string& name, const std::string& content = "x")
    {
        const std::string path = scratch.file(name);
        // Names such as "logs/today.crash" contain a folder, which an output stream will not
        // create by itself.
        QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
        // The temporary stream closes at the end of this statement, so the content is written out
        // before the path is handed on.
        std::ofstream(path) << content;
        return path;
    }

    // Requests finish after the call that started them returns. Tests wait here before reading
    // recorded calls or notices; the ten-second limit turns a hang into a failure.
    bool settled() { return dmvtest::waitFor([&] { return services.pending() == 0; }, 10000); }

    dmvtest::ScratchDir scratch;
    DesktopServices services;
    std::vector<std::string> notices;
};

TEST_F(DesktopServicesTest, MailTextsReachTheMailProgramByteForByte)
{
    DesktopStandIns standIns;
    ASSERT_TRUE(standIns.ready());
    const std::string log = file("logs/2017-05-05.crash");
    const std::string archive = file("My house & co #2?.dmva");
    // Characters a hand-built "mailto:" would take for syntax, a line break and non-ASCII.
    const std::string subject = "Crash report & more #1? 100% \xc3\xa9t\xc3\xa9";
    const std::string body = "Please explain your problem ( english or french ).\nLigne 2: caf\xc3\xa9 & th\xc3\xa9 ?x=1#y";
    services.sendMail(subject, {"support@example.org"}, body, {log, archive});
    ASSERT_TRUE(settled());
    // Every text is one separate argument, so no quoting or escaping is applied. Options come
    // first, each attachment has its own --attach, and the recipient closes the list.
    EXPECT_EQ(standIns.calls("xdg-email"),
              (Calls{{"--utf8", "--subject", subject, "--body", body, "--attach", log, "--attach", archive,
                      "support@example.org"}}));
    EXPECT_TRUE(notices.empty());
    EXPECT_TRUE(standIns.calls("xdg-open").empty());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(log))) << "attachments stay for the mail program";
}

TEST_F(DesktopServicesTest, MailArgumentsLeaveOutWhatIsNoAddressAndMakePathsAbsolute)
{
    const auto arguments = DesktopServices::mailArguments("", {"--help", "a@b.org\nBcc: c@d.org", "e@f.org"}, "",
                                                          {"relative.dmva"});
    EXPECT_EQ(arguments, (std::vector<std::string>{"--utf8", "--attach",
                                                   QDir::current().absoluteFilePath("relative.dmva").toStdString(),
                                                   "e@f.org"}));
}

// The files wait in a folder of the user's, which the notice names whether it opens or not; a
// file of the user's there keeps its name and bytes.
TEST_F(DesktopServicesTest, WithoutAMailProgramTheFilesWaitInAFolderOfTheUsersThatTheNoticeNames)
{
    struct Case {
        const char* what;
        bool missing;
        int exitCode;
        bool attachments;
        int openExitCode;
        bool folderBlocked; // a file stands where the folder would be made
    };
    for (const Case& c : {Case{"xdg-email not installed", true, 0, true, 0, false},
                          Case{"no mail program set up", false, 3, true, 0, false},
                          Case{"the mail program failed", false, 4, true, 0, false},
                          Case{"the folder does not open", false, 3, true, 2, false},
                          Case{"no folder can be made", false, 3, true, 0, true},
                          Case{"nothing to attach", false, 3, false, 0, false}}) {
        SCOPED_TRACE(c.what);
        // The fixture lives through all the cases, so notices from the previous one have to go or
        // the count of one below would fail.
        notices.clear();
        dmvtest::ScratchDir home;
        const std::string handOver = home.file("Documents/Domovia");
        // Points the hand-over folder into a scratch home before anything is sent, so the copies
        // land there.
        services.setHandOverFolder(handOver);
        DesktopStandIns standIns;
        if (c.missing)
            standIns.hide("xdg-email");
        else
            standIns.setExitCode("xdg-email", c.exitCode);
        standIns.setExitCode("xdg-open", c.openExitCode);
        const std::string crash = file("logs/today.crash", "the crash");
        const std::string archive = file("exports/house.dmva", "the archive");
        // Documents must exist in every case: the blocked case writes a plain file inside it, and
        // that file then stops a folder of the same name from being made.
        QDir().mkpath(QString::fromStdString(home.file("Documents")));
        if (c.folderBlocked)
            std::ofstream(handOver) << "a file of the user's";
        else
            QDir().mkpath(QString::fromStdString(handOver));
        // This file has the same name as the second attachment and forces a name clash in the
        // hand-over folder.
        const std::string users = handOver + "/house.dmva";
        if (!c.folderBlocked)
            std::ofstream(users) << "the user's own house";
        std::vector<std::string> attachments;
        if (c.attachments)
            attachments = {crash, archive};
        services.sendMail("Crash report", {"support@example.org"}, "body", attachments);
        ASSERT_TRUE(settled());
        // One failed mail leads to exactly one notice, even when the folder fails to open as well.
        // The check is an ASSERT because the next line reads the first entry.
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find("No mail program"), std::string::npos) << notices[0];
        Calls opened = standIns.calls("xdg-open");
        std::sort(opened.begin(), opened.end()); // opened side by side
        if (!c.attachments) {
            EXPECT_TRUE(opened.empty());
            continue;
        }
        if (c.folderBlocked) {
            // With no hand-over folder, the folders that already hold the attachments are opened
            // instead. The calls were sorted, so exports precedes logs, while the notice keeps the
            // order of the attachments.
            EXPECT_EQ(opened, (Calls{{scratch.file("exports")}, {scratch.file("logs")}}));
            EXPECT_NE(notices[0].find(scratch.file("logs") + ", " + scratch.file("exports")), std::string::npos)
                << notices[0];
            continue;
        }
        // Two attachments share one folder, so it is opened once. The attempt is recorded even in
        // the case where the opener answers with an error.
        EXPECT_EQ(opened, (Calls{{handOver}}));
        EXPECT_NE(notices[0].find("in the folder " + handOver + ":"), std::string::npos) << notices[0];
        EXPECT_EQ(contentOf(handOver + "/today.crash"), "the crash");
        // The copy takes a number because house.dmva is already there; today.crash has no clash
        // and keeps its name.
        EXPECT_EQ(contentOf(handOver + "/house (2).dmva"), "the archive");
        EXPECT_EQ(contentOf(users), "the user's own house");
    }
}

TEST_F(DesktopServicesTest, TheFileManagerShowsTheSharedFilesSelected)
{
    DesktopStandIns standIns(DesktopStandIns::EFileManager::Answering);
    ASSERT_TRUE(standIns.ready());
    const std::string one = file("shots/Screenshot_00.jpg");
    const std::string two = file("shots/Villa \xc3\xa9t\xc3\xa9 #2.dmva");
    services.showItems({one, two});
    ASSERT_TRUE(settled());
    // Both files travel in one call as file URIs with reserved and non-ASCII bytes
    // percent-encoded: a space becomes %20, é becomes %C3%A9 and # becomes %23. A bare # would
    // start a fragment and cut the name short.
    EXPECT_EQ(standIns.calls("FileManager1"),
              (Calls{{"file://" + scratch.file("shots/Screenshot_00.jpg"),
                      "file://" + scratch.file("shots/Villa%20%C3%A9t%C3%A9%20%232.dmva"), ""}}));
    EXPECT_TRUE(standIns.calls("xdg-open").empty());
}

TEST_F(DesktopServicesTest, AFileManagerMissingOrSilentLeadsToTheFolderWithinTheBound)
{
    for (auto kind : {DesktopStandIns::EFileManager::None, DesktopStandIns::EFileManager::Silent}) {
        SCOPED_TRACE(kind == DesktopStandIns::EFileManager::None ? "no file manager" : "a file manager that never answers");
        DesktopStandIns standIns(kind);
        ASSERT_TRUE(standIns.ready());
        // The silent manager uses up this whole timeout before the fallback starts. The limit of
        // 5000 ms below leaves room for a slow machine but would still catch a wait on the usual
        // D-Bus timeout of 25 seconds.
        services.setBusTimeout(400);
        const std::string shared = file("exports/house.dmva");
        QElapsedTimer clock;
        clock.start();
        services.showItems({shared});
        ASSERT_TRUE(settled());
        EXPECT_LT(clock.elapsed(), 5000);
        // The fallback opens the folder that holds the file, not the file itself, which would
        // start whatever program handles it.
        EXPECT_EQ(standIns.calls("xdg-open"), (Calls{{scratch.file("exports")}}));
        if (kind == DesktopStandIns::EFileManager::Silent)
            EXPECT_EQ(standIns.calls("FileManager1").size(), 1u) << "the call reached it";
    }
}

TEST_F(DesktopServicesTest, TheBridgeSharesThroughTheDesktopOnceToldToLaunch)
{
    DesktopStandIns standIns(DesktopStandIns::EFileManager::Answering);
    ASSERT_TRUE(standIns.ready());
    platform::MacOSSpecifications bridge;
    // A local struct cannot use the test's local variables, so it reaches the list through a
    // pointer, which must be set before the bridge can call the hook.
    struct Hook : platform::MacOSSpecificationsListener {
        std::vector<std::string>* order;
        void onBeforeShareFiles() override { order->push_back("thumbnail"); }
    } hook;
    std::vector<std::string> order;
    hook.order = &order;
    bridge.setListener(&hook);
    bridge.setLaunchMode(platform::MacOSSpecifications::ELaunchMode::Launch);
    const std::string shared = file("house.dmva");
    bridge.shareFiles({shared});
    // Added once shareFiles has returned. If the hook ran later, from a queued event, the two
    // entries would be the other way round.
    order.push_back("shared");
    ASSERT_TRUE(dmvtest::waitFor([&] { return bridge.desktop().pending() == 0; }, 10000));
    EXPECT_EQ(order, (std::vector<std::string>{"thumbnail", "shared"})) << "the hook runs first";
    EXPECT_EQ(standIns.calls("FileManager1").size(), 1u);
    // In launch mode the share goes to the desktop, so nothing may appear among the recorded
    // calls.
    EXPECT_TRUE(bridge.recordedCalls().empty());
    // hook is declared after bridge and so is destroyed first; detaching it keeps the bridge from
    // holding a dangling pointer.
    bridge.setListener(nullptr);
}

} // namespace
