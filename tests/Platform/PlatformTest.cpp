/*
 * Exercises the Qt desktop platform object: language choice, the paths set by init, the temporary
 * folder and the logger beneath it, permissions, mail, sharing and event lines. Each fixture test
 * builds a platform whose folders all lie under its own scratch directory. The platform registers
 * itself as the shared instance and brings a shared bridge with it, and both are gone once it is
 * destroyed, so the tests keep one platform alive at a time. Results are read back through
 * getters, captured log entries, recorded bridge calls or files on disk.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSysInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "Platform/MacOSSpecifications.h"
#include "Platform/PlatformSpecificationsQtPlatforms.h"
#include "support/TestSupport.h"

using platform::MacOSSpecifications;
using platform::PlatformSpecifications;
using platform::PlatformSpecificationsQtPlatforms;

namespace {

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class PlatformTest : public ::testing::Test {
protected:
    PlatformSpecificationsQtPlatforms::Locations locations() const
    {
        PlatformSpecificationsQtPlatforms::Locations l;
        l.tempRoot = scratch.file("tmp");
        l.dataFolder = scratch.file("data/Domovia");
        l.homeFolder = scratch.file("home");
        l.applicationDir = scratch.file("app/bin");
        return l;
    }
    // Works out the expected folder without asking the platform, so that the platform's answer can
    // be compared with it: for effective user id 1000 it ends in /tmp/domovia-1000.
    std::string privateTemp() const { return scratch.file("tmp") + "/domovia-" + std::to_string(geteuid()); }

    dmvtest::ScratchDir scratch;
};

TEST(PlatformLanguage, LanguageAndCountryFromTheInterfaceLanguages)
{
    struct Case {
        QStringList languages;
        QString locale;
        std::string language;
        std::string country;
    };
    // For Chinese the script follows the region of the locale, not the script tag of the interface
    // language: zh-Hant-TW gives zh-Hant under zh_TW but zh-Hans under zh_CN. TW, HK and MO lead
    // to zh-Hant, the other locales of the zh rows to zh-Hans, and their country is CN throughout.
    // A bare fr has its own code returned as the country, and an empty list falls back to en and
    // US.
    const std::vector<Case> cases = {
        {{"fr-FR", "en-US"}, "fr_FR", "fr", "FR"},
        {{"pt_BR"}, "pt_BR", "pt", "BR"},
        {{"fr"}, "fr_FR", "fr", "fr"},
        {{"zh-Hant-TW"}, "zh_TW", "zh-Hant", "CN"},
        {{"zh-Hant-TW"}, "zh_CN", "zh-Hans", "CN"},
        {{"zh-HK"}, "zh_HK", "zh-Hant", "CN"},
        {{"zh-MO"}, "zh_MO", "zh-Hant", "CN"},
        {{"zh-SG"}, "zh_SG", "zh-Hans", "CN"},
        {{"zh"}, "en_US", "zh-Hans", "CN"},
        {{}, "C", "en", "US"},
    };
    for (const Case& c : cases) {
        const auto result = PlatformSpecificationsQtPlatforms::languageAndCountry(c.languages, c.locale);
        EXPECT_EQ(result.first, c.language) << c.languages.join(",").toStdString() << " " << c.locale.toStdString();
        EXPECT_EQ(result.second, c.country) << c.languages.join(",").toStdString() << " " << c.locale.toStdString();
    }
}

TEST_F(PlatformTest, GettersBeforeInitWarnAndGiveNothing)
{
    PlatformSpecificationsQtPlatforms platform(locations());
    EXPECT_EQ(PlatformSpecifications::instance(), &platform);
    dmvtest::LogCapture capture;
    const std::vector<std::function<bool()>> emptyGetters = {
        [&] { return platform.getResourcePath().empty(); },
        [&] { return platform.getUserPath().empty(); },
        [&] { return platform.getBackupPath().empty(); },
        [&] { return platform.getTempPath().empty(); },
        [&] { return platform.getInternalStoragePath().empty(); },
        [&] { return platform.getOS().empty(); },
        [&] { return platform.getVersion().empty(); },
        [&] { return platform.getBuildNumber().empty(); },
        [&] { return platform.getDpi() == 0.0; },
        [&] { return platform.getDeviceType() == platform::DeviceTypeUndefined; },
        [&] { return platform.getUserLanguage() == "en"; },
        [&] { return platform.getUserCountry() == "US"; },
    };
    for (size_t i = 0; i < emptyGetters.size(); ++i) {
        // Cleared before each getter, so that the count below belongs to that getter alone:
        // exactly one warning, its text matched letter for letter.
        capture.clear();
        EXPECT_TRUE(emptyGetters[i]()) << i;
        int notInitialized = 0;
        for (const dmvtest::LogEntry& e : capture.entries())
            notInitialized += e.level == Logger::WARNING && e.text == "PlatformSpecification not initalized";
        EXPECT_EQ(notInitialized, 1) << i;
    }
    // Relies on getUserCountry being last in the list: the capture was cleared before it ran, so
    // its entries are the ones still held. A getter added after it would wipe this message before
    // the check.
    EXPECT_TRUE(capture.contains(Logger::WARNING, "Can't find the current country of the device!!!\nSwitch to US."));
}

TEST_F(PlatformTest, InitComputesEveryValueOnce)
{
    PlatformSpecificationsQtPlatforms platform(locations());
    platform.init();
    // Starts after init, so the warnings counted below come from the getters and not from init
    // itself.
    dmvtest::LogCapture capture;
    EXPECT_TRUE(platform.isInitialized());
    EXPECT_EQ(platform.getOS(), "Linux");
    EXPECT_EQ(platform.getVersion(), "4.1.1");
    EXPECT_EQ(platform.getBuildNumber(), "237");
    EXPECT_EQ(platform.getUserPath(), scratch.file("home"));
    EXPECT_EQ(platform.getBackupPath(), scratch.file("data/Domovia"));
    EXPECT_EQ(platform.getInternalStoragePath(), scratch.file("data/Domovia"));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(platform.getBackupPath())));
    EXPECT_EQ(platform.getResourcePath(), scratch.file("app/bin") + "/../Resources");
    EXPECT_EQ(platform.getDeviceType(), platform::DeviceTypeDesktop);
    EXPECT_EQ(platform.getDeviceTypeName(), "Desktop");
    EXPECT_EQ(platform.getInputTypeName(), "Desktop");
    EXPECT_GT(platform.getDpi(), 0.0);
    EXPECT_FALSE(platform.getUserLanguage().empty());
    EXPECT_EQ(platform.getTempPath(), privateTemp());
    EXPECT_EQ(capture.count(Logger::WARNING), 0);
    double latitude = 0, longitude = 0;
    platform.defaultGeoLocation(latitude, longitude);
    EXPECT_DOUBLE_EQ(latitude, 48.851971);
    EXPECT_DOUBLE_EQ(longitude, 2.425938);

    // The getters hand out what init computed: with the backup folder gone they give the same
    // path and make nothing anew.
    const std::string backup = platform.getBackupPath();
    const std::string temp = platform.getTempPath();
    ASSERT_TRUE(QDir(QString::fromStdString(backup)).removeRecursively());
    ASSERT_TRUE(QDir(QString::fromStdString(temp)).removeRecursively());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(platform.getBackupPath(), backup);
        EXPECT_EQ(platform.getInternalStoragePath(), backup);
        EXPECT_EQ(platform.getTempPath(), temp);
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(backup)));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(temp)));
    EXPECT_EQ(capture.count(Logger::WARNING), 0);
}

TEST_F(PlatformTest, TemporaryFolderIsPrivateToTheUser)
{
    {
        PlatformSpecificationsQtPlatforms platform(locations());
        platform.init();
        struct stat info;
        // lstat doesn't follow links, so a symbolic link to a directory would fail the S_ISDIR
        // check.
        ASSERT_EQ(lstat(platform.getTempPath().c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_EQ(info.st_uid, geteuid());
    }
    // a folder of ours left open to others is closed again
    chmod(privateTemp().c_str(), 0777);
    {
        PlatformSpecificationsQtPlatforms platform(locations());
        platform.init();
        struct stat info;
        ASSERT_EQ(stat(privateTemp().c_str(), &info), 0);
        EXPECT_EQ(platform.getTempPath(), privateTemp());
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
}

// Puts something at the expected path before init runs, then checks that the platform picks
// another folder beside it, logs an error and has the logger use that folder too.
TEST_F(PlatformTest, PlantedTemporaryFolderIsRefused)
{
    std::vector<std::function<void()>> plants = {
        [&] { // a link to somewhere else
            ASSERT_EQ(system(("mkdir -p '" + scratch.file("elsewhere") + "' '" + scratch.file("tmp") + "'").c_str()), 0);
            ASSERT_EQ(symlink(scratch.file("elsewhere").c_str(), privateTemp().c_str()), 0);
        },
        [&] { // a plain file
            std::ofstream(privateTemp()) << "x";
        },
    };
    // Giving a folder to another user takes root rights, so this case is added only when the
    // effective user is root; otherwise two cases run.
    if (geteuid() == 0)
        plants.push_back([&] { // a folder owned by another user
            ASSERT_EQ(system(("mkdir -p '" + privateTemp() + "'").c_str()), 0);
            ASSERT_EQ(chown(privateTemp().c_str(), 65534, 65534), 0);
        });
    for (size_t i = 0; i < plants.size(); ++i) {
        // Both folders go, since removing tmp deletes a link inside it but not the folder the link
        // points to. The empty tmp made next gives each case the same start.
        ASSERT_EQ(system(("rm -rf '" + scratch.file("tmp") + "' '" + scratch.file("elsewhere") + "'").c_str()), 0);
        ASSERT_EQ(system(("mkdir -p '" + scratch.file("tmp") + "'").c_str()), 0);
        plants[i]();
        dmvtest::LogCapture capture;
        PlatformSpecificationsQtPlatforms platform(locations());
        platform.init();
        const std::string temp = platform.getTempPath();
        EXPECT_NE(temp, privateTemp()) << i;
        // A backward search from position 0 can match only at the start, so this is a prefix test:
        // the usual path, a dash, then whatever follows.
        EXPECT_EQ(temp.rfind(privateTemp() + "-", 0), 0u) << temp;
        struct stat info;
        ASSERT_EQ(lstat(temp.c_str(), &info), 0);
        // Octal 077 selects the group and other bits: 0700 & 077 is 0 and passes, while 0750 & 077
        // is 050 and fails.
        EXPECT_TRUE(S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0) << i;
        EXPECT_GE(capture.count(Logger::ERROR), 1) << i;
        {
            Logger logger("Allterran");
            EXPECT_EQ(logger.logsDirectory(), temp + "/Domovia_Allterran/logs/");
        }
        // Matters for the link case: had the logger gone through the link, its folder would have
        // appeared in elsewhere. In the other cases elsewhere doesn't exist.
        EXPECT_FALSE(QFile::exists(QString::fromStdString(scratch.file("elsewhere/Domovia_Allterran"))));
    }
}

TEST_F(PlatformTest, LoggerWritesUnderThePlatformsTemporaryFolder)
{
    PlatformSpecificationsQtPlatforms platform(locations());
    platform.init();
    std::string path;
    {
        // The path is copied out before the logger goes, and the file is read after the block, so
        // the check doesn't hinge on when a live logger writes its lines out.
        Logger logger("Allterran");
        path = logger.logFilePath();
        LOG_ERROR("stored");
    }
    EXPECT_EQ(path.rfind(privateTemp() + "/Domovia_Allterran/logs/", 0), 0u) << path;
    EXPECT_NE(readAll(path).find("stored"), std::string::npos);
}

TEST_F(PlatformTest, PermissionIsAnsweredBeforeTheCallReturns)
{
    PlatformSpecificationsQtPlatforms platform(locations());
    std::vector<std::pair<platform::Permissions, bool>> answers;
    // The callback is static, not tied to this platform, and the lambda refers to the local
    // answers. It is reset to nullptr at the end so that no later request calls into a vector that
    // is gone.
    PlatformSpecifications::setPermissionCallback(
        [&](platform::Permissions kind, bool granted) { answers.emplace_back(kind, granted); });
    platform.requestPermission(platform::Camera);
    // Checked straight after the call, with no event loop run in between, which shows that the
    // answer is immediate. It also guards the indexing below.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].first, platform::Camera);
    EXPECT_TRUE(answers[0].second);
    platform.requestPermission(platform::ExternalStorageReadWrite);
    EXPECT_EQ(answers.size(), 2u);
    PlatformSpecifications::setPermissionCallback(nullptr);
}

TEST_F(PlatformTest, DeviceTypesCycleAndName)
{
    PlatformSpecificationsQtPlatforms platform(locations());
    platform.init();
    std::vector<platform::DeviceType> seen;
    // init leaves the type at Desktop, so the first switch wraps round to Phone and the third
    // leads back to Desktop.
    for (int i = 0; i < 3; ++i) {
        platform.SwitchDeviceType();
        seen.push_back(platform.getDeviceType());
    }
    EXPECT_EQ(seen, (std::vector<platform::DeviceType>{platform::DeviceTypePhone, platform::DeviceTypeTablet,
                                                        platform::DeviceTypeDesktop}));
    struct Case {
        unsigned type;
        std::string name;
        platform::InputType input;
        std::string inputName;
    };
    // Values 0 and 4 lie just outside the three named types and must yield an empty name and
    // undefined input. For 2 the chain goes Tablet, InputTypeTouch, Touch.
    for (const Case& c : std::vector<Case>{{0, "", platform::InputTypeUndefined, ""},
                                           {1, "Phone", platform::InputTypeTouch, "Touch"},
                                           {2, "Tablet", platform::InputTypeTouch, "Touch"},
                                           {3, "Desktop", platform::InputTypeDesktop, "Desktop"},
                                           {4, "", platform::InputTypeUndefined, ""}}) {
        const auto type = static_cast<platform::DeviceType>(c.type);
        EXPECT_EQ(PlatformSpecifications::deviceTypeName(type), c.name);
        EXPECT_EQ(PlatformSpecifications::inputTypeOf(type), c.input);
        EXPECT_EQ(PlatformSpecifications::inputTypeName(PlatformSpecifications::inputTypeOf(type)), c.inputName);
    }
}

TEST_F(PlatformTest, RecordedMailKeepsItsTextsAsArgumentsAndTheAttachments)
{
    PlatformSpecificationsQtPlatforms platform(locations());
    MacOSSpecifications::getInstance()->setRecording(true);
    const std::string attachment = scratch.file("2017-05-05.crash");
    std::ofstream(attachment) << "log";
    // The subject contains printf conversions, so the comparison below fails if it is ever
    // expanded as a format.
    platform.sendMail("%s%n report", {"support@x.org"}, "body", {attachment}, false);
    const auto calls = MacOSSpecifications::getInstance()->recordedCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, "sendMail");
    EXPECT_EQ(calls[0].arguments, (std::vector<std::string>{"--utf8", "--subject", "%s%n report", "--body", "body",
                                                            "--attach", attachment, "support@x.org"}));
    EXPECT_EQ(readAll(attachment), "log") << "the mail program reads the attachment after the call";
}

TEST_F(PlatformTest, BridgeRecordsNoticesAndSharesWithoutADisplay)
{
    // Counts the callback fired by sharing. The bridge is handed a pointer to this local object,
    // so it is declared before the platform, which it thereby outlives, and is unhooked at the
    // end.
    struct Listener : platform::MacOSSpecificationsListener {
        int calls = 0;
        void onBeforeShareFiles() override { ++calls; }
    } listener;
    PlatformSpecificationsQtPlatforms platform(locations());
    MacOSSpecifications* bridge = MacOSSpecifications::getInstance();
    ASSERT_NE(bridge, nullptr);
    bridge->setListener(&listener);
    platform.showMessage("Error", "Can't load settings.");
    platform.shareFiles({"/a/one.png", "/b/two.zip"}, "image/png", "title", "text", false);
    const auto calls = bridge->recordedCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, "showMessage");
    EXPECT_EQ(calls[0].arguments, (std::vector<std::string>{"Error", "Can't load settings."}));
    EXPECT_EQ(calls[1].kind, "shareFiles");
    EXPECT_EQ(calls[1].arguments, (std::vector<std::string>{"/a/one.png", "/b/two.zip"}));
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(platform.computerName(), QSysInfo::machineHostName().toStdString());
    EXPECT_EQ(platform.iCloudGetCloudThumbnail("project"), "");
    EXPECT_FALSE(platform.isSavingToCloud()) << "no sync handler registered";
    EXPECT_FALSE(platform.isDeviceContactsAvailable());
    bridge->setListener(nullptr);
}

TEST_F(PlatformTest, ReporterLinesGoBesideTheLogs)
{
    PlatformSpecificationsQtPlatforms platform(locations());
    platform.init();
    std::string path;
    {
        Logger logger("Allterran");
        path = logger.logsDirectory() + "reporter.log";
        EXPECT_EQ(MacOSSpecifications::getInstance()->lineLogPath(), path);
        // The parameters are given as storey, kind but expected as kind, storey: they come out in
        // key order. The closing bool leaves no trace in the line.
        platform.analyticsLogEvent("Add new room", {{"storey", "2"}, {"kind", "free"}}, true);
        platform.analyticsLogEvent("Add new wire", false);
        platform.crashLog("Application::setApplicationDeviceState '%d'", 3);
        // A line break inside a message becomes a space, so one event stays one line in the file.
        platform.crashLog("two\nlines");
    }
    EXPECT_EQ(readAll(path), "Add new room, kind:free, storey:2\n"
                             "Add new wire\n"
                             "Application::setApplicationDeviceState '3'\n"
                             "two lines\n");
}

TEST_F(PlatformTest, BridgeLivesWithThePlatform)
{
    {
        PlatformSpecificationsQtPlatforms platform(locations());
        EXPECT_NE(MacOSSpecifications::getInstance(), nullptr);
    }
    // A pointer from getInstance is good only while the platform lives, so code must fetch it
    // again after a new platform is built.
    EXPECT_EQ(MacOSSpecifications::getInstance(), nullptr);
    EXPECT_EQ(PlatformSpecifications::instance(), nullptr);
}

} // namespace
