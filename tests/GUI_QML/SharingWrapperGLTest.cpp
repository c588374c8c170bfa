// What the interface hands to the desktop: archives of projects, the support mail with the
// crash log, screenshots, the print picture, contacts from vCard files, checked on what reaches
// the system bridge (recording) with a real window and an initialised editor core.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QUrl>

#include <algorithm>
#include <memory>

#include "Core/Application/Application.h"
#include "Core/Presentation/ScratchPlatform.h"
#include "Core/Projects/Project.h"
#include "Core/Projects/ProjectManager.h"
#include "GUI_QML/ApplicationWrapper.h"
#include "GUI_QML/CrashReportWrapper.h"
#include "GUI_QML/PlatformWrapper.h"
#include "GUI_QML/QtText.h"
#include "GUI_QML/SharingWrapper.h"
#include "Platform/FileHelper.h"
#include "Platform/Logger.h"
#include "Platform/MacOSSpecifications.h"
#include "Platform/PlatformSpecificationsQtPlatforms.h"
#include "support/TestSupport.h"
#include "support/WaitFor.h"

namespace {

using Call = platform::MacOSSpecifications::RecordedCall;

// Starts the application wrapper on a scratch folder with the bridge recording, so that a test can
// call a sharing method and then read back what was asked of the system. The tests make or open
// projects through the library, call the wrapper, filter the recorded calls by kind and compare
// their arguments with the files on disk. The recording adds up during a test, so one that counts
// the same kind twice clears it in between. The archive name cases need no window or core and run
// without the fixture.
class SharingWrapperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::PlatformSpecificationsQtPlatforms::Locations l = dmvtest::scratchLocations(scratch);
        l.applicationDir = dmvtest::sourcePath("Source");
        platformObject = std::make_unique<platform::PlatformSpecificationsQtPlatforms>(l);
        platformObject->init();
        // Recording starts before the wrapper exists, so nothing the start-up asks of the bridge
        // is missed by it.
        bridge()->setRecording(true);
        wrapper = std::make_unique<qml::ApplicationWrapper>(argc, argv);
        ASSERT_TRUE(wrapper->initialize());
        // A true result from initialize() is not taken as ready: the core is used only once
        // initialized() reports it.
        ASSERT_TRUE(dmvtest::waitFor([&] { return wrapper->initialized(); }, 60000)) << "never initialised";
        library = wrapper->core()->getProjectManager();
        ASSERT_NE(library, nullptr);
        // Drops what the start-up itself recorded; the tests count calls exactly and would
        // otherwise count those too.
        bridge()->clearRecordedCalls();
    }
    void TearDown() override
    {
        // The wrapper goes first, while the platform object it was started on still exists.
        wrapper.reset();
        platformObject.reset();
    }

    static platform::MacOSSpecifications* bridge() { return platform::MacOSSpecifications::getInstance(); }
    // Returns copies in the order of recording, so a result stays valid after
    // clearRecordedCalls().
    std::vector<Call> calls(const std::string& kind) const
    {
        std::vector<Call> found;
        for (const Call& call : bridge()->recordedCalls())
            if (call.kind == kind)
                found.push_back(call);
        return found;
    }
    // Gives back the position in the library, not the project's id; the two are converted with
    // getProject(position)->getId() and getProjectIndex(id).
    int make(const std::string& name)
    {
        const int position = library->createNewProject();
        library->renameProject(position, name);
        return position;
    }
    std::string temp() const { return platformObject->getTempPath(); }
    qml::SharingWrapper& sharing() const { return *wrapper->sharing(); }
    // A project open in the editor, as after the library opened it.
    core::Project* openProject(const std::string& name)
    {
        const int position = make(name);
        // Null when the library refuses to open the project, so callers assert on the result
        // before using it.
        return library->openProject(position) ? library->getCurrentProject() : nullptr;
    }

    // Declared first and therefore destroyed last, after the objects that work inside the folder.
    dmvtest::ScratchDir scratch;
    std::unique_ptr<platform::PlatformSpecificationsQtPlatforms> platformObject;
    std::unique_ptr<qml::ApplicationWrapper> wrapper;
    core::ProjectManager* library = nullptr;
    int argc = 1;
    // Seven letters and the closing zero fill the array exactly. It is a writable member, as argv
    // takes char*, and it outlives the wrapper that receives it.
    char name[8] = "domovia";
    char* argv[2] = {name, nullptr};
};

TEST(SharingWrapperArchiveNames, RefusedCharactersGoAndNothingHiddenIsLeft)
{
    struct Case {
        QString name;
        QString expected;
    };
    // Refused characters are removed, not replaced: "Villa: 2/3?" loses the colon, the slash and
    // the question mark and gives "Villa 23". Spaces and dots go from the ends, and when nothing
    // remains the id stands in, 42 as "0042". The last case cuts 300 characters to 100, counted as
    // characters and not as UTF-8 bytes, which would be 200 for this letter.
    const std::vector<Case> cases = {
        {"Villa: 2/3?", "Villa 23"},
        {"a/b\\c", "abc"},
        {"%*|\"<>:~?/", "0042"},
        {"...", "0042"},
        {".hidden", "hidden"},
        {"  Maison d'\xc3\xa9t\xc3\xa9 . ", "Maison d'\xc3\xa9t\xc3\xa9"},
        {"tab\there\nnewline", "tabherenewline"},
        {QString(300, QChar(0x00e9)), QString(100, QChar(0x00e9))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qml::SharingWrapper::archiveBaseName(c.name, 42), c.expected) << qml::toUtf8(c.name);
}

TEST_F(SharingWrapperTest, EveryProjectGetsItsOwnArchiveEvenWithEqualNames)
{
    // Differs from the next project's name, yet both clean to "Villa 23", so the clash appears
    // only after cleaning and the second archive takes " (2)".
    make("Villa: 2/3?");
    make("Villa 23");
    // Nothing of this name survives cleaning, so its archive is named after the id.
    const int bare = make("???");
    const int bareId = library->getProject(bare)->getId();
    sharing().exportDMVAAllProjects();
    const auto shares = calls("shareFiles");
    // One share carries the whole list of archives, not one share per project.
    ASSERT_EQ(shares.size(), 1u);
    std::vector<std::string> files = shares[0].arguments;
    // Only the presence of these three is checked, so other projects in the library would not fail
    // the test.
    for (const std::string& expected : {temp() + "/Villa 23.dmva", temp() + "/Villa 23 (2).dmva",
                                        temp() + "/" + core::Project::folderNameOfId(bareId) + ".dmva"})
        EXPECT_NE(std::find(files.begin(), files.end(), expected), files.end()) << expected;
    // std::unique finds only neighbouring duplicates, hence the sort; it returns the end when
    // there are none.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(std::unique(files.begin(), files.end()), files.end()) << "no archive written twice";
    for (const std::string& file : files) {
        EXPECT_TRUE(QFileInfo::exists(qml::fromUtf8(file))) << file;
        EXPECT_NE(QFileInfo(qml::fromUtf8(file)).fileName().at(0), '.') << file;
    }
}

TEST_F(SharingWrapperTest, TheCurrentProjectIsSharedAndMailedWithItsCloudFlagClearedInTheArchiveOnly)
{
    core::Project* current = openProject("Maison: \xc3\xa9t\xc3\xa9?");
    ASSERT_NE(current, nullptr);
    current->setOnCloud(true);
    // Writes the flag to the project's metadata, so that an archive made from the files as they
    // stand would carry it.
    current->saveMetaData(false);
    const std::string thumbnail = current->getThumbnailPath();
    // With the picture gone, finding it again after the export proves that the export wrote it.
    QFile::remove(qml::fromUtf8(thumbnail));
    sharing().exportDMVAProject();
    const auto shares = calls("shareFiles");
    ASSERT_EQ(shares.size(), 1u);
    ASSERT_EQ(shares[0].arguments.size(), 1u);
    const std::string archive = shares[0].arguments[0];
    EXPECT_EQ(archive, temp() + "/" + qml::toUtf8(qml::SharingWrapper::archiveBaseName(
                                            qml::fromUtf8(current->getName()), current->getId())) + ".dmva");
    EXPECT_TRUE(QFileInfo::exists(qml::fromUtf8(thumbnail))) << "the thumbnail is saved before the share";
    EXPECT_TRUE(current->isOnCloud()) << "the library keeps the flag";
    // Imported elsewhere, the archive is no synced copy.
    const int imported = wrapper->core()->importProjectArchive(archive, std::string());
    ASSERT_GE(imported, 0);
    EXPECT_FALSE(library->getProject(imported)->isOnCloud());

    bridge()->clearRecordedCalls();
    // Takes a library position, looked up from the id again now that the import has added a
    // project.
    ASSERT_TRUE(sharing().mailProjectArchive(library->getProjectIndex(current->getId())));
    const auto mails = calls("sendMail");
    ASSERT_EQ(mails.size(), 1u);
    // The attachment has the same path as the shared archive, without a " (2)", although the file
    // from the first export was already there.
    EXPECT_EQ(mails[0].arguments, (std::vector<std::string>{"--utf8", "--subject", current->getName(), "--attach", archive}));
    // A position outside the library is answered with false.
    EXPECT_FALSE(sharing().shareProjectArchive(-1));
}

TEST_F(SharingWrapperTest, TheSupportMailAttachesTheNewestCrashLogNeverATextLog)
{
    const QString logs = qml::fromUtf8(Logger::instance()->logsDirectory());
    // One time serves as the base for every log, so their ages differ by exactly the seconds
    // listed.
    const QDateTime now = QDateTime::currentDateTime();
    struct Log {
        const char* name;
        int ageSeconds;
    };
    // Of the three files ending in .crash the youngest is 60 seconds old. Both text logs are
    // younger, at 0 seconds, so picking simply the newest file would attach the wrong one.
    for (const Log& log : {Log{"2026-01-01.crash", 300}, Log{"2026-02-01.crash", 60}, Log{"2026-01-15.crash", 120},
                           Log{"2026-03-01.txt", 0}, Log{"2026-03-02.crash.txt", 0}}) {
        QFile file(logs + log.name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("log");
        file.flush(); // before the time, or the close would write it again
        // Qt sets a file's time only while the file is open, so this comes before the QFile closes
        // at the end of the turn.
        file.setFileTime(now.addSecs(-log.ageSeconds), QFileDevice::FileModificationTime);
    }
    EXPECT_EQ(qml::CrashReportWrapper::newestCrashLog(logs), logs + "2026-02-01.crash");
    sharing().sendMailToSupport(false);
    auto mails = calls("sendMail");
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].arguments,
              (std::vector<std::string>{"--utf8", "--subject", "Crash report", "--body",
                                        "Please explain your problem ( english or french ).", "--attach",
                                        qml::toUtf8(logs) + "2026-02-01.crash", "support@velmor-interactive.example"}));
    bridge()->clearRecordedCalls();
    ASSERT_NE(openProject("Joined"), nullptr);
    // With true the open project is attached as well, which gives a second --attach.
    sharing().sendMailToSupport(true);
    mails = calls("sendMail");
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(std::count(mails[0].arguments.begin(), mails[0].arguments.end(), "--attach"), 2)
        << "the crash log and the project";
}

// The screenshots alone are shared, in name order, and no mail is written nor the project
// archived; with none taken the share is still asked for, and shows nothing.
TEST_F(SharingWrapperTest, TheScreenshotsAloneAreShared)
{
    ASSERT_NE(openProject("Plan"), nullptr);
    sharing().sendScreenshotsAndPlanByMail();
    auto shares = calls("shareFiles");
    ASSERT_EQ(shares.size(), 1u);
    // The call is recorded even without pictures, with an empty list.
    EXPECT_TRUE(shares[0].arguments.empty());
    bridge()->clearRecordedCalls();

    wrapper->takeScreenshot();
    wrapper->takeScreenshot();
    const QStringList shots = wrapper->screenshots();
    // Two shots taken one right after the other must still be two files, neither replacing the
    // other.
    ASSERT_EQ(shots.size(), 2);
    sharing().sendScreenshotsAndPlanByMail();
    shares = calls("shareFiles");
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0].arguments, (std::vector<std::string>{qml::toUtf8(shots[0]), qml::toUtf8(shots[1])}));
    EXPECT_TRUE(calls("sendMail").empty());
    // This is the path an export of the project "Plan" would have written.
    EXPECT_FALSE(QFileInfo::exists(qml::fromUtf8(temp() + "/Plan.dmva"))) << "the project was archived";
}

TEST_F(SharingWrapperTest, AContactFileReachesThePlatformWrapperOrIsRefusedWithAMessage)
{
    // Nothing here connects the receiver to the wrapper: a picked contact has to reach it by
    // itself.
    qml::PlatformWrapper receiver;
    QSignalSpy changed(&receiver, SIGNAL(contactChanged()));
    const std::string card = scratch.file("card.vcf");
    ASSERT_TRUE(platform::FileHelper::writeFile(
        card, "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Martin;Claire;;;\r\nEMAIL:claire@example.org\r\n"
              "ADR:;;3 place du March\xc3\xa9;Nantes;;44000;France\r\nEND:VCARD\r\n"));
    // An empty result means the card was accepted; a refusal returns its text. This call passes a
    // file URL and the later one a plain path, and both forms have to work.
    EXPECT_EQ(wrapper->pickContactFile(QUrl::fromLocalFile(qml::fromUtf8(card)).toString()), QString());
    ASSERT_EQ(changed.count(), 1);
    QObject* contact = receiver.contact();
    ASSERT_NE(contact, nullptr);
    EXPECT_EQ(contact->property("lastname").toString(), "Martin");
    EXPECT_EQ(contact->property("street").toString(), QString::fromUtf8("3 place du Marché"));
    // The card says "France"; the two-letter code is derived from that name.
    EXPECT_EQ(contact->property("isoCountry").toString(), "FR");

    const std::string broken = scratch.file("broken.vcf");
    // The card has no END:VCARD line, which is what the refusal complains about.
    ASSERT_TRUE(platform::FileHelper::writeFile(broken, "BEGIN:VCARD\nN:Only;Half\n"));
    const QString refused = wrapper->pickContactFile(qml::fromUtf8(broken));
    EXPECT_TRUE(refused.contains("does not end")) << qml::toUtf8(refused);
    // Still the one signal from the good card: a refused file leaves the receiver's contact alone.
    EXPECT_EQ(changed.count(), 1);
    const auto notices = calls("showMessage");
    // The recording was not cleared since the good card, so this also shows that accepting a card
    // raises no message.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].arguments[1], qml::toUtf8(refused));
}

} // namespace

// The print picture goes into the program's own temporary folder whatever address is given, and
// that one file is shared as a picture.
TEST_F(SharingWrapperTest, ThePrintPictureIsDrawnIntoTheTemporaryFolderAndSharedAlone)
{
    ASSERT_NE(openProject("Print picture"), nullptr);
    const std::string elsewhere = scratch.path() + "/elsewhere.jpg";
    sharing().savePrintImage(QUrl::fromLocalFile(qml::fromUtf8(elsewhere)).toString(), true);
    const auto shares = calls("shareFiles");
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0].arguments, (std::vector<std::string>{temp() + "/DMVAPrint.jpg"}));
    // QFileInfo gives size 0 for a missing file, so this checks that the picture exists and is not
    // a mere stub.
    EXPECT_GT(QFileInfo(qml::fromUtf8(temp() + "/DMVAPrint.jpg")).size(), 100);
    EXPECT_FALSE(QFileInfo::exists(qml::fromUtf8(elsewhere)));
    // A missing folder would report no permissions at all and pass the next check; the owner's
    // right to read rules that out.
    EXPECT_TRUE(QFileInfo(qml::fromUtf8(temp())).permissions().testFlag(QFileDevice::ReadOwner));
    EXPECT_FALSE(QFileInfo(qml::fromUtf8(temp())).permissions().testFlag(QFileDevice::ReadOther))
        << "the temporary folder is the program's own";
}
