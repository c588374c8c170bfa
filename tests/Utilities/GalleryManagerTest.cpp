// The photo-gallery client against a stand-in service on this machine: the login check and
// what it keeps, the publication's requests in order, and how each exchange ends.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QNetworkReply>
#include <QSettings>
#include <QSignalSpy>
#include <QUrlQuery>

#include <memory>

#include "Platform/PlatformSpecificationsQtPlatforms.h"
#include "Utilities/GalleryManager.h"
#include "support/FakeHttpServer.h"
#include "support/FloodServer.h"
#include "support/LateNetworkManager.h"
#include "support/TestSupport.h"
#include "support/WaitFor.h"

namespace {

using dmvtest::FakeHttpServer;
using utilities::GalleryManager;

// An empty result stands for a missing or unreadable file as well as for an empty one, so a caller
// comparing contents first has to check that it got something.
std::string readBytes(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// Replaces the whole content of the file, as opening write-only truncates it. The length is passed
// on, so zero bytes in the middle are written too. A failed open is silent and shows up only in
// the later checks of a test.
void writeBytes(const std::string& path, const std::string& bytes)
{
    QFile f(QString::fromStdString(path));
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// Written to the services file by the fixture and used again to compute the expected key, so both
// sides hash with the same salt.
const QString kSalt = QStringLiteral("01234567890123456789");

// Plain fields behind the interface, so a test can change the project between two calls. The
// manager is given a pointer to it, which is why each test declares the project before the
// manager: locals are destroyed in reverse order.
class FakeProject : public utilities::GalleryProjectSource {
public:
    bool hasCurrentProject() const override { return open; }
    QString currentProjectName() const override { return name; }
    QString currentProjectGalleryId() const override { return galleryId; }
    // Keeps the id in the field that currentProjectGalleryId() reads, so an id stored by one
    // publication is there for the next.
    void setCurrentProjectGalleryId(const QString& id) override { galleryId = id; }
    int currentRoomCount() const override { return rooms; }
    double currentAreaSize() const override { return area; }
    QStringList screenshots() const override { return shots; }

    bool open = true;
    // The spaces and the ampersand have to be escaped in a form body. A raw ampersand would end
    // the title field early.
    QString name = QStringLiteral("Maison & jardin");
    QString galleryId;
    int rooms = 4;
    // More digits than the request carries: the record is expected to say 123.457, which is six
    // significant digits.
    double area = 123.456789;
    QStringList shots;
};

// A platform over a scratch tree whose services file points the gallery at the stand-in.
class GalleryTest : public ::testing::Test {
protected:
    // The order matters: the storage path is asked for only after init(), and the services file is
    // complete before a test builds its first GalleryManager. The members already exist when this
    // body runs, so the server can give its address.
    GalleryTest()
    {
        platform::PlatformSpecificationsQtPlatforms::Locations l;
        l.tempRoot = scratch.file("tmp");
        l.dataFolder = scratch.file("data");
        l.homeFolder = scratch.file("home");
        platformObject = std::make_unique<platform::PlatformSpecificationsQtPlatforms>(l);
        platformObject->init();
        QSettings services(QString::fromStdString(platformObject->getInternalStoragePath()) + "/services.ini",
                           QSettings::IniFormat);
        services.setValue("gallery/baseAddress", server.url("sharephoto/"));
        services.setValue("gallery/salt", kSalt);
        services.sync();
        server.handler = [this](const FakeHttpServer::Request& r) { return answer(r); };
    }

    // A GET carries its fields in the query, any other method in the body. A request without the
    // field gives an empty string, which answer() turns into a 404.
    QString command(const FakeHttpServer::Request& r) const
    {
        const QUrlQuery query(QString::fromLatin1(r.method == "GET" ? r.query() : r.body));
        return query.queryItemValue("command");
    }
    // The default service. Uploads are recognised by their path before command() is tried, since
    // their multipart body is no url-encoded form. An unknown command gets a 404, so an unexpected
    // request ends as an error instead of passing unnoticed.
    FakeHttpServer::Response answer(const FakeHttpServer::Request& r)
    {
        if (r.path().endsWith("postFile.php"))
            return {200, "stored"};
        const QString c = command(r);
        if (c == "checkuser")
            return {200, checkAnswer};
        // Three entries for three cases: a string id, a number where a string belongs, and a
        // repeated id.
        if (c == "getProjet")
            return {200, R"([{"projet":{"id":"7"}},{"projet":{"id":8}},{"projet":{"id":"7"}}])"};
        if (c == "postProjet")
            return {200, R"({"postProjet":42})"};
        // The explicit length of 5 keeps the leading zero byte. Built from the bare literal, the
        // array would stop at that byte and be empty. The first answer is therefore "img1", a zero
        // byte and "tail".
        if (c == "getIdImage")
            return {200, "img" + QByteArray::number(++imageCount) + QByteArray("\0tail", 5)};
        return {404, ""};
    }
    std::string loginFile() const { return GalleryManager::loginFilePath().toStdString(); }
    // The new address reaches the file when the local QSettings is destroyed at the end of this
    // function. Call it before building the GalleryManager that should use the address.
    void pointAt(const QString& baseAddress) const
    {
        QSettings services(QString::fromStdString(platformObject->getInternalStoragePath()) + "/services.ini",
                           QSettings::IniFormat);
        services.setValue("gallery/baseAddress", baseAddress);
    }
    // The requests recorded so far, in the order of the server's list. Uploads have no command and
    // appear as "upload", so a whole exchange can be compared with one list.
    QStringList commands() const
    {
        QStringList out;
        for (const auto& r : server.requests)
            out << (r.path().endsWith("postFile.php") ? QStringLiteral("upload") : command(r));
        return out;
    }

    // Declared first and so destroyed last: the folders remain until the platform object and the
    // server are gone.
    dmvtest::ScratchDir scratch;
    std::unique_ptr<platform::PlatformSpecificationsQtPlatforms> platformObject;
    FakeHttpServer server;
    // Read anew for every login check, so a test can change it between two logins.
    QByteArray checkAnswer = R"({"connect":"OK"})";
    int imageCount = 0;
};

TEST_F(GalleryTest, AnAcceptedLoginKeepsTheLoginAndKeyOwnerOnlyAndNeverThePassword)
{
    dmvtest::LogCapture log;
    GalleryManager gallery;
    QSignalSpy registered(&gallery, &GalleryManager::userRegistered);
    gallery.logUser("a&b=c#d", "s3cret pass");
    // Known at once, before the answer.
    EXPECT_TRUE(gallery.isUserRegistered());
    ASSERT_TRUE(registered.wait(5000));
    EXPECT_EQ(registered.takeFirst().value(0).toBool(), true);
    // The request for the projects follows the accepted check, so it may not have reached the
    // server yet when the signal arrives.
    ASSERT_TRUE(dmvtest::waitFor([&] { return commands().size() == 2; }));
    EXPECT_EQ(commands(), QStringList({"checkuser", "getProjet"}));

    const QString key = GalleryManager::hashPassword(kSalt, "s3cret pass");
    EXPECT_EQ(key.size(), 32);
    // The login was chosen for this line: unescaped, its & and = would split the field and its #
    // would cut off the rest of the query as a fragment.
    EXPECT_EQ(server.requests[0].query(), "login=a%26b%3Dc%23d&password=" + key.toLatin1() + "&command=checkuser");

    QFile file(QString::fromStdString(loginFile()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    EXPECT_TRUE(stored.contains("a&b=c#d"));
    EXPECT_TRUE(stored.contains(key.toLatin1()));
    EXPECT_FALSE(stored.contains("s3cret"));
    EXPECT_EQ(file.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther), 0);
    for (const auto& request : server.requests)
        EXPECT_FALSE(request.target.contains("s3cret") || request.body.contains("s3cret"));
    // The log is held to a stricter rule than the requests and the login file: neither the
    // password nor the key made from it may appear there.
    for (const auto& entry : log.entries()) {
        EXPECT_EQ(entry.text.find("s3cret"), std::string::npos) << entry.text;
        EXPECT_EQ(entry.text.find(key.toStdString()), std::string::npos) << entry.text;
    }

    // The gallery projects: string ids only, each once.
    ASSERT_TRUE(dmvtest::waitFor([&] { return gallery.getPendingRequestCount() == 0; }));
    // "7" is kept, the number 8 yields an empty string, and the second "7" is dropped as a
    // duplicate.
    EXPECT_EQ(gallery.getGalleryProjectIds(), QStringList({"7", ""}));

    // The next start finds the user and asks for the projects at once.
    GalleryManager next;
    EXPECT_TRUE(next.isUserRegistered());
    EXPECT_EQ(next.getLogin(), "a&b=c#d");
}

TEST_F(GalleryTest, EveryAnswerButExactlyOKIsARefusalThatKeepsTheSavedUser)
{
    {
        GalleryManager earlier;
        QSignalSpy registered(&earlier, &GalleryManager::userRegistered);
        earlier.logUser("saved", "pw");
        ASSERT_TRUE(registered.wait(5000));
    }
    const std::string savedFile = readBytes(loginFile());
    // Without this check a missing file would read as empty before and after, and the comparisons
    // below would prove nothing.
    ASSERT_FALSE(savedFile.empty());
    // One near miss each: wrong case, a trailing space, a number, no content, no JSON, an array in
    // place of an object, and the right value under the wrong name.
    const QByteArray answers[] = {R"({"connect":"ok"})", R"({"connect":"OK "})", R"({"connect":1})", "",
                                  "not json", R"(["OK"])", R"({"other":"OK"})"};
    for (const QByteArray& refusal : answers) {
        checkAnswer = refusal;
        GalleryManager gallery;
        QSignalSpy registered(&gallery, &GalleryManager::userRegistered);
        gallery.logUser("someone", "pw");
        ASSERT_TRUE(registered.wait(5000)) << refusal.constData();
        EXPECT_FALSE(registered.takeFirst().value(0).toBool()) << refusal.constData();
        // The refusal takes the user away from this instance only. The file keeps the earlier
        // login byte for byte, as the next line checks.
        EXPECT_FALSE(gallery.isUserRegistered());
        EXPECT_EQ(readBytes(loginFile()), savedFile) << refusal.constData();
    }
}

TEST_F(GalleryTest, ANetworkErrorIsReportedWithItsCode)
{
    server.handler = [](const FakeHttpServer::Request&) { return FakeHttpServer::Response{500, "down"}; };
    GalleryManager gallery;
    QSignalSpy errors(&gallery, &GalleryManager::requestError);
    QSignalSpy registered(&gallery, &GalleryManager::userRegistered);
    gallery.logUser("someone", "pw");
    ASSERT_TRUE(errors.wait(5000));
    // The signal carries Qt's own error value, not the HTTP status 500.
    EXPECT_EQ(errors.takeFirst().value(0).toInt(), static_cast<int>(QNetworkReply::InternalServerError));
    // A failed exchange is not a refusal: userRegistered stays silent, so a listener has to handle
    // requestError as well.
    EXPECT_EQ(registered.count(), 0);
    EXPECT_EQ(gallery.getPendingRequestCount(), 0u);
    EXPECT_FALSE(QFile::exists(GalleryManager::loginFilePath()));
}

TEST_F(GalleryTest, ResetAndDamagedLoginFilesLeaveNoUser)
{
    {
        GalleryManager gallery;
        QSignalSpy registered(&gallery, &GalleryManager::userRegistered);
        gallery.logUser("saved", "pw");
        ASSERT_TRUE(registered.wait(5000));
        gallery.resetUser();
        EXPECT_FALSE(gallery.isUserRegistered());
        EXPECT_TRUE(gallery.getGalleryProjectIds().isEmpty());
    }
    {
        // Having no saved user is a normal start and must not be logged as damage. The capture
        // begins before the manager is built because the login is loaded during construction.
        dmvtest::LogCapture log;
        GalleryManager gallery;
        EXPECT_FALSE(gallery.isUserRegistered());
        EXPECT_FALSE(log.contains(6, "Can't parse Gallery login data."));
    }
    // The second literal is split because a hex escape takes every hex digit that follows: joined,
    // the escape would swallow "abc". The length 5 counts two escaped bytes and three letters.
    for (const std::string& damaged : {std::string(), std::string("\x0a\x03" "abc", 5)}) {
        writeBytes(loginFile(), damaged);
        dmvtest::LogCapture log;
        GalleryManager gallery;
        EXPECT_FALSE(gallery.isUserRegistered());
        EXPECT_TRUE(log.contains(6, "Can't parse Gallery login data."));
    }
}

TEST_F(GalleryTest, APublicationSendsOneRecordThenOneImagePerScreenshot)
{
    FakeProject project;
    // Each file gets its own content, so an upload can be traced back to its screenshot.
    for (int i = 1; i <= 3; ++i) {
        const std::string path = scratch.file("Screenshot_0" + std::to_string(i) + ".jpg");
        writeBytes(path, "jpeg bytes " + std::to_string(i));
        project.shots << QString::fromStdString(path);
    }
    GalleryManager gallery;
    gallery.setProjectSource(&project);
    QSignalSpy sent(&gallery, &GalleryManager::imagesSent);
    QSignalSpy errors(&gallery, &GalleryManager::requestError);
    gallery.sendImages();
    ASSERT_TRUE(sent.wait(5000));
    EXPECT_EQ(sent.count(), 1);
    EXPECT_TRUE(sent.takeFirst().value(0).toBool());
    EXPECT_EQ(errors.count(), 0);

    // The record comes first because its answer, 42, is the id that every upload carries. All
    // image ids are fetched before the first upload starts.
    QStringList expected = {"postProjet", "getIdImage", "getIdImage", "getIdImage", "upload", "upload", "upload"};
    EXPECT_EQ(commands(), expected);
    // An id of -1 stands for a project without a gallery id. The user fields are empty because
    // nobody has logged in here.
    EXPECT_EQ(server.requests[0].body, "command=postProjet&id=-1&username=&password=&title=Maison%20%26%20jardin"
                                       "&description=&nbrpiece=4&surface=123.457&tags=&public=1");
    EXPECT_EQ(server.requests[0].headers.value("content-type"), "application/x-www-form-urlencoded");
    const auto uploads = server.to("postFile.php");
    ASSERT_EQ(uploads.size(), 3u);
    // Uploads travel side by side: each pairs its screenshot with the id at the same position
    // among the ids in their order of arrival.
    QMap<QByteArray, QByteArray> fileOfGuid;
    for (const auto& upload : uploads) {
        const QByteArray& body = upload.body;
        EXPECT_EQ(dmvtest::multipartValue(body, "id"), "42");
        EXPECT_EQ(dmvtest::multipartValue(body, "fichier"), dmvtest::multipartValue(body, "thumbnail"));
        EXPECT_TRUE(body.contains("form-data; name=\"fichier\"; filename=\"filename.jpg\""));
        // Keyed by guid, so the order in which the uploads arrive does not matter. If two uploads
        // shared a guid, one would overwrite the other and a lookup below would fail.
        fileOfGuid.insert(dmvtest::multipartValue(body, "guid"), dmvtest::multipartValue(body, "fichier"));
    }
    ASSERT_EQ(gallery.getImageIds().size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(fileOfGuid.value(gallery.getImageIds()[i].toLatin1()), "jpeg bytes " + QByteArray::number(i + 1));
    // The project now carries the gallery id, and the next publication sends it.
    EXPECT_EQ(project.galleryId, "42");
    EXPECT_TRUE(gallery.getGalleryProjectIds().contains("42"));
    // Once nothing is pending, no request of the first publication can land in the cleared list,
    // and the first entry belongs to the second one.
    ASSERT_TRUE(dmvtest::waitFor([&] { return gallery.getPendingRequestCount() == 0; }));
    server.requests.clear();
    gallery.sendImages();
    ASSERT_TRUE(sent.wait(5000));
    EXPECT_TRUE(server.requests[0].body.startsWith("command=postProjet&id=42&"));
}

TEST_F(GalleryTest, NothingIsSentWithoutAProjectOrScreenshots)
{
    FakeProject project;
    GalleryManager gallery;
    gallery.sendImages(); // no source at all
    gallery.setProjectSource(&project);
    gallery.sendImages(); // no screenshot
    // Now there is a screenshot, so the closed project is the only thing left that can hold the
    // publication back.
    project.shots << "x.jpg";
    project.open = false;
    gallery.sendImages();
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requests.empty());
    // Catches a request that was started but has not reached the server yet, which the empty list
    // alone would miss.
    EXPECT_EQ(gallery.getPendingRequestCount(), 0u);
}

TEST_F(GalleryTest, AFailedUploadEndsWithAnErrorAndNeverWithImagesSent)
{
    FakeProject project;
    for (int i = 1; i <= 2; ++i) {
        const std::string path = scratch.file("Screenshot_0" + std::to_string(i) + ".jpg");
        writeBytes(path, "jpeg");
        project.shots << QString::fromStdString(path);
    }
    int uploads = 0;
    // Only the first upload to arrive fails. The second still succeeds, and that success must not
    // be taken for a complete publication.
    server.handler = [&](const FakeHttpServer::Request& r) {
        if (r.path().endsWith("postFile.php"))
            return ++uploads == 1 ? FakeHttpServer::Response{500, ""} : FakeHttpServer::Response{200, "stored"};
        return answer(r);
    };
    GalleryManager gallery;
    gallery.setProjectSource(&project);
    QSignalSpy sent(&gallery, &GalleryManager::imagesSent);
    QSignalSpy errors(&gallery, &GalleryManager::requestError);
    gallery.sendImages();
    // Waits for both uploads to end, not just for the error, so that an imagesSent coming after
    // the error would still be counted.
    ASSERT_TRUE(dmvtest::waitFor([&] { return uploads == 2 && gallery.getPendingRequestCount() == 0; }));
    EXPECT_EQ(errors.count(), 1);
    EXPECT_EQ(sent.count(), 0);
}

TEST_F(GalleryTest, ASilentServiceTimesOutEveryPendingRequestOnce)
{
    FakeProject project;
    // These files are never created: the exchange stops at the image ids, before any upload.
    for (int i = 1; i <= 3; ++i)
        project.shots << QString::fromStdString(scratch.file("s" + std::to_string(i) + ".jpg"));
    server.handler = [&](const FakeHttpServer::Request& r) {
        // The record is still answered, so exactly the three image id requests are waiting when
        // the interval runs out.
        if (command(r) == "getIdImage")
            return FakeHttpServer::Response{200, "", false, true};
        return answer(r);
    };
    dmvtest::LogCapture log;
    GalleryManager gallery;
    gallery.setTimeoutInterval(200);
    gallery.setProjectSource(&project);
    QSignalSpy timeouts(&gallery, &GalleryManager::requestTimeout);
    gallery.sendImages();
    ASSERT_TRUE(timeouts.wait(5000));
    // Gives a second timeout signal the chance to arrive before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(timeouts.count(), 1);
    EXPECT_EQ(gallery.getPendingRequestCount(), 0u);
    EXPECT_TRUE(log.contains(6, "Server didn't respond in time - deleting 3 requests"));
}

// An answer that announces two gigabytes or never ends, or a redirect to one that never ends,
// from a service sending as fast as the connection takes it while the program's thread is busy,
// also the moment the request has gone out: the login check stops at the cap of an answer,
// holding no more than a few blocks, and ends as a failed request with a log line that says why;
// the user is not kept.
TEST_F(GalleryTest, AnAnswerWithoutEndStopsAtItsCapAndIsAFailedRequest)
{
    using Flood = dmvtest::FloodServer;
    // The program's thread, busy drawing a frame between two turns of its loop.
    constexpr int kBusyMs = 100;
    for (const dmvtest::FloodCase& test : dmvtest::clientFloods()) {
        SCOPED_TRACE(test.name);
        Flood flood(test.body);
        ASSERT_TRUE(flood.listening());
        pointAt(flood.url("sharephoto/"));
        dmvtest::LogCapture log;
        GalleryManager gallery(test.late ? new dmvtest::LateNetworkManager : nullptr);
        QSignalSpy errors(&gallery, &GalleryManager::requestError);
        QSignalSpy registered(&gallery, &GalleryManager::userRegistered);
        // Taken after the setup and right before the login, so the growth measured is that of the
        // exchange.
        const dmvtest::PeakMemory memory;
        gallery.logUser("someone", "pw");
        // A reading without bound is cut short, before it fills the machine's memory.
        ASSERT_TRUE(dmvtest::waitForWhileBusy([&] { return errors.count() > 0 || flood.sentBytes() > (64LL << 20); },
                                              kBusyMs, 15000));
        // The wait also ends when the flood passes 64 MiB, and this check turns that ending into a
        // failure. The 24 MiB limit lies far above the cap of 1 MiB, leaving room for what the
        // connection buffers while the thread is busy.
        ASSERT_LT(flood.sentBytes(), 24LL << 20);
        EXPECT_LT(memory.growthBytes(), 24LL << 20);
        EXPECT_EQ(registered.count(), 0);
        EXPECT_EQ(gallery.getPendingRequestCount(), 0u);
        EXPECT_TRUE(log.contains(Logger::WARNING, "larger than 1048576 bytes"));
        EXPECT_FALSE(QFile::exists(GalleryManager::loginFilePath()));
    }
}

// A redirect on the service's host is followed; one to another address of this machine is a
// failed request, and nothing connects there.
TEST_F(GalleryTest, RedirectsAreFollowedOnTheServiceHostOnly)
{
    FakeHttpServer elsewhere(QHostAddress(QStringLiteral("127.0.0.2")));
    ASSERT_TRUE(elsewhere.listening());
    // Would accept the login, so a client that followed the redirect here would report success
    // instead of an error.
    elsewhere.handler = [](const FakeHttpServer::Request&) { return FakeHttpServer::Response{200, R"({"connect":"OK"})"}; };
    for (const bool away : {false, true}) {
        SCOPED_TRACE(away ? "another address" : "same host");
        // The first round saves a user. Left in place, it would make the second manager ask for
        // the projects at once, and that request could add an error to the one counted below.
        QFile::remove(GalleryManager::loginFilePath());
        server.handler = [&](const FakeHttpServer::Request& r) {
            // Only the original path is redirected. The moved path falls through to answer(), so
            // the redirect ends after one hop.
            if (r.path().endsWith("/sharephoto/api.php")) {
                const QByteArray to = (away ? elsewhere.url("moved/api.php") : server.url("moved/api.php")).toUtf8();
                // The query is repeated in the new address because answer() finds the command
                // there. Without it the moved request would get a 404.
                return FakeHttpServer::Response{302, "moved", false, false, {"Location: " + to + '?' + r.query()}};
            }
            return answer(r);
        };
        dmvtest::LogCapture log;
        GalleryManager gallery;
        QSignalSpy errors(&gallery, &GalleryManager::requestError);
        QSignalSpy registered(&gallery, &GalleryManager::userRegistered);
        gallery.logUser("someone", "pw");
        // Waits for either outcome, so a wrong one fails at the counts below rather than by
        // running out of time.
        ASSERT_TRUE(dmvtest::waitFor([&] { return errors.count() + registered.count() > 0; }, 5000));
        if (away) {
            EXPECT_EQ(errors.count(), 1);
            EXPECT_EQ(registered.count(), 0);
            EXPECT_TRUE(log.contains(Logger::WARNING, "was refused"));
        } else {
            ASSERT_EQ(registered.count(), 1);
            EXPECT_TRUE(registered.takeFirst().value(0).toBool());
        }
    }
    // Counts connections, not requests, so even one opened without sending anything would fail the
    // test.
    EXPECT_EQ(elsewhere.connections, 0);
}

} // namespace
