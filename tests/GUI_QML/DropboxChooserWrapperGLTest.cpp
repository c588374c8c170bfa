// Project archives in a cloud account, against a stand-in storage service on this machine,
// with the running application and its project library behind the chooser.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QUrlQuery>

#include <map>
#include <memory>

#include "Core/Application/Application.h"
#include "Core/Projects/Project.h"
#include "Core/Projects/ProjectManager.h"
#include "Core/core.pb.h"
#include "Engine3D/RenderTarget.h"
#include "GUI_QML/DropboxChooserWrapper.h"
#include "Platform/FileHelper.h"
#include "Platform/PlatformSpecificationsQtPlatforms.h"
#include "Utilities/CloudTokenStore.h"
#include "support/AppBoot.h"
#include "support/FakeHttpServer.h"
#include "support/OffscreenGL.h"
#include "support/OldProjectWriter.h"
#include "support/StandInWebView.h"
#include "support/TestSupport.h"

namespace {

using dmvtest::FakeHttpServer;
using qml::DropboxChooserWrapper;

// Drives DropboxChooserWrapper through authorisation, listing, import and export over HTTP, with
// FakeHttpServer handing requests to FakeCloud, whose maps play the account. The fixture writes
// the server's address into the settings before the application boots, so the chooser talks to
// this server. Most tests fill the cloud, store the token, let the chooser list, and then act on
// the listed names. Outcomes are read from the chooser's signals, from the requests the server
// recorded and from the project library. This token is what the service hands out, what it demands
// back and what connectAccount stores.
const QByteArray kToken = "tok-123-secret";

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The storage service: a token for "good-code", and a root folder of named files.
class FakeCloud {
public:
    // The handler keeps a pointer to this object, so the object has to stay in place for as long
    // as the server answers requests.
    explicit FakeCloud(FakeHttpServer& server)
    {
        server.handler = [this](const FakeHttpServer::Request& r) { return answer(r); };
    }

    // Answers one request by its path. The token exchange comes first because a client has no
    // token yet at that point; whatever follows is refused with 401 unless it bears the token. A
    // path that matches nothing gets 404.
    FakeHttpServer::Response answer(const FakeHttpServer::Request& r)
    {
        if (r.path() == "/oauth2/token") {
            const QUrlQuery form(QString::fromUtf8(r.body));
            if (form.queryItemValue("code") != "good-code")
                return {400, R"({"error":"invalid_grant"})"};
            return {200, R"({"access_token":")" + kToken + R"(","token_type":"bearer"})"};
        }
        if (r.headers.value("authorization") != "Bearer " + kToken)
            return {401, "bad token"};
        // Downloads and uploads name their file in this JSON header, since the body is for the
        // file's bytes. Where the header is absent the path comes out empty, which the listing
        // does not use.
        const QString path = QJsonDocument::fromJson(r.headers.value("dropbox-api-arg")).object().value("path").toString();
        if (r.path() == "/2/files/list_folder" || r.path() == "/2/files/list_folder/continue") {
            // Two pages: the first two names, then the rest.
            const bool first = r.path().endsWith("list_folder");
            // The continuation path ends in "continue", so it counts as the second page.
            QByteArray entries;
            int i = 0;
            for (const QString& name : order) {
                // Page one keeps positions 0 and 1, page two the positions from 2 on. With five
                // names, position 2 gives (2 < 2) = false, which is skipped when first is true and
                // kept when it is false.
                if ((i++ < 2) != first)
                    continue;
                auto file = files.find("/" + name);
                // A name in the order without bytes in the map is listed as a folder; that is how
                // a test makes one.
                QJsonObject entry{{"name", name}, {".tag", file == files.end() ? "folder" : "file"}};
                // A claimed size wins over the true one, so a test can list a small archive as a
                // huge one. Folders carry no size.
                if (file != files.end())
                    entry.insert("size", sizes.count(name) ? sizes[name] : double(file->second.size()));
                entries += (entries.isEmpty() ? "" : ",") + QJsonDocument(entry).toJson(QJsonDocument::Compact);
            }
            // The first page promises more even when the account holds two names or fewer; the
            // second page is then an empty list. The cursor is a constant and is not checked when
            // it comes back.
            return {200, "{\"entries\":[" + entries + "],\"cursor\":\"c1\",\"has_more\":" + (first ? "true" : "false") + "}"};
        }
        if (r.path() == "/2/files/download") {
            auto it = files.find(path);
            // A file taken out of the map after the listing answers 409 here, which is how a test
            // makes an archive vanish.
            return it == files.end() ? FakeHttpServer::Response{409, "path/not_found"} : FakeHttpServer::Response{200, it->second};
        }
        if (r.path() == "/2/files/upload") {
            // The refusal comes before the store, so a failed upload leaves the account as it was.
            if (failUploads)
                return {500, "full"};
            // The bytes are kept but the order is not extended, so an uploaded file does not show
            // up in a later listing.
            files[path] = r.body;
            return {200, "{}"};
        }
        return {404, ""};
    }

    // Puts a file into both containers: the order decides its place in the listing, which the map,
    // sorted by key, could not do. The map's key has the leading slash of a service path.
    void add(const QString& name, const QByteArray& bytes)
    {
        order << name;
        files["/" + name] = bytes;
    }

    // Names without a slash, in listing order. It may hold names that have no bytes.
    QStringList order;
    // Bytes by path with a leading slash, so "Plan.dmva" is found under "/Plan.dmva".
    std::map<QString, QByteArray> files;
    // Sizes the listing claims instead of the true ones.
    std::map<QString, double> sizes;
    // Makes uploads answer 500 while set.
    bool failUploads = false;
};

// Boots the whole application on folders of its own for each test. Members are built in SetUp in
// the order they depend on each other: platform object, settings, web view, application, boot.
// TearDown takes them down explicitly and does not leave it to the order of declaration.
class DropboxChooserGLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here skips the test's body but not TearDown, which therefore has to
        // cope with members that were not created.
        ASSERT_TRUE(dmvtest::makeOffscreenGLCurrent()) << "no GL context";
        platform::PlatformSpecificationsQtPlatforms::Locations l;
        // The writable folders all lie in the scratch folder, so neither the user's projects nor a
        // stored token is touched; the application folder is the source tree.
        l.tempRoot = scratch.file("tmp");
        l.dataFolder = scratch.file("data");
        l.homeFolder = scratch.file("home");
        l.applicationDir = dmvtest::sourcePath("Source");
        platformObject = std::make_unique<platform::PlatformSpecificationsQtPlatforms>(l);
        platformObject->init();
        // The path comes from the platform object, so that object has to be initialised before the
        // settings can be written.
        QSettings services(QString::fromStdString(platformObject->getInternalStoragePath()) + "/services.ini",
                           QSettings::IniFormat);
        services.setValue("cloud/appKey", "key123");
        services.setValue("cloud/appSecret", "secret456");
        services.setValue("cloud/webHost", server.url());
        // The three hosts are one server, so the tests tell requests apart by path alone.
        services.setValue("cloud/apiHost", server.url());
        services.setValue("cloud/contentHost", server.url());
        services.setValue("cloud/redirectUri", server.url("1/oauth2/redirect_uri"));
        // Writes the file now. The settings object lives to the end of SetUp, and without this the
        // application could start before the values reach the disk.
        services.sync();

        // The window shows web pages, so the authorisation comes back through its redirect.
        webView = std::make_unique<dmvtest::StandInWebView>();
        app = std::make_unique<core::Application>();
        boot = std::make_unique<dmvtest::AppBoot>(*app);
        ASSERT_TRUE(boot->isStarted()) << "no GL context";
        library = app->getProjectManager();
        ASSERT_NE(library, nullptr);
    }
    void TearDown() override
    {
        // Null when SetUp stopped early. The managers are destroyed while the application and the
        // platform object still exist.
        if (app)
            app->destroyManagers();
        app.reset();
        boot.reset();
        webView.reset();
        platformObject.reset();
    }

    // A project of the library named so, archived by the application itself.
    QByteArray projectArchive(const std::string& name)
    {
        // Creates, names and exports a project, then removes it again, so the library is left
        // without it and a later import shows up as a new project.
        const int position = library->createNewProject();
        // An expectation because the function returns a value; the fatal kind can only be used in
        // functions returning void.
        EXPECT_GE(position, 0);
        library->renameProject(position, name);
        // The path used afterwards is the one the export returns, not the one asked for.
        const std::string archive = app->exportProjectArchive(position, scratch.file(name + "-fixture.dmva"));
        library->removeProject(position);
        return readAll(QString::fromStdString(archive));
    }
    // An archive saved by a newer program (metadata format 4).
    QByteArray newerArchive()
    {
        // Builds the archive by hand from a folder of two files, metadata and thumbnail, without
        // going through the library.
        const std::string folder = scratch.file("newer");
        QDir().mkpath(QString::fromStdString(folder));
        proto::core::ProjectMetaData meta;
        meta.set_name("Newer");
        meta.set_area_size(0);
        meta.set_description("");
        meta.set_is_public(false);
        // The listing test expects an archive of this format to be listed but not readable.
        meta.set_protoversion(4);
        EXPECT_TRUE(platform::FileHelper::writeFile(folder + "/project.meta", meta.SerializeAsString()));
        // Its thumbnail declares more pixels than a picture may have.
        EXPECT_TRUE(platform::FileHelper::writeFile(folder + "/project.proto.bmp", dmvtest::hugeBlackPng(9000, 4)));
        EXPECT_TRUE(platform::FileHelper::zipDirectory(scratch.file("newer.dmva"), folder, ""));
        return readAll(QString::fromStdString(scratch.file("newer.dmva")));
    }
    // Stands for an earlier authorisation: the token goes straight into the default store. A
    // chooser does not count as connected through this alone; it picks the token up when
    // isAuthorized is called.
    void connectAccount()
    {
        // A failure here leaves just this helper, and the calling test goes on.
        ASSERT_TRUE(utilities::CloudTokenStore::createDefault()->write(kToken));
    }
    // Names in library order, so comparing two of these lists also shows a project that moved or
    // was renamed.
    QStringList projectNames() const
    {
        QStringList out;
        for (int i = 0; i < library->getProjectsCount(); ++i)
            out << QString::fromStdString(library->getProject(i)->getName());
        return out;
    }

    // Declared first and so destroyed last, after the members that work in its folders.
    dmvtest::ScratchDir scratch;
    FakeHttpServer server;
    // Needs the server built before it, since its constructor sets the server's handler.
    FakeCloud cloud{server};
    std::unique_ptr<platform::PlatformSpecificationsQtPlatforms> platformObject;
    std::unique_ptr<dmvtest::StandInWebView> webView;
    std::unique_ptr<core::Application> app;
    std::unique_ptr<dmvtest::AppBoot> boot;
    // A plain pointer obtained from the application in SetUp, not owned here and not to be used
    // once the managers are destroyed.
    core::ProjectManager* library = nullptr;
};

// Runs a table of pasted texts, each against a fresh chooser, then looks at the link, the exchange
// and the stored file. Every case checks the same things: result, connection, one status signal,
// whether the service was asked, whether a token file exists, and what the log holds.
TEST_F(DropboxChooserGLTest, AuthorisationAcceptsOnlyItsOwnRedirectAndStateAndKeepsTheTokenPrivate)
{
    const QString redirect = server.url("1/oauth2/redirect_uri");
    struct Case {
        const char* what;
        QString text; // "{state}" stands for the chooser's own state
        bool accepted;
        // Tells a refusal the chooser makes by itself from one the service makes: a wrong state,
        // an error or a foreign address must not cause a request at all.
        bool reachesService;
    };
    const Case cases[] = {
        {"bare code", "good-code", true, true},
        {"address landed on", redirect + "?code=good-code&state={state}", true, true},
        {"another state", redirect + "?code=good-code&state=forged", false, false},
        {"refused on the page", redirect + "?error=access_denied&state={state}", false, false},
        {"another address", "https://elsewhere.example/1/oauth2/redirect_uri?code=good-code&state={state}", false, false},
        {"code the service refuses", "bad-code", false, true},
    };
    for (const Case& c : cases) {
        // An accepted case leaves its token file behind; without the removal the next refused case
        // would find it and fail.
        QFile::remove(utilities::CloudTokenStore::defaultPath());
        dmvtest::LogCapture log;
        DropboxChooserWrapper chooser;
        // Asking for the link is what creates the state, so it has to come before the token
        // request that quotes it.
        const QString state = QUrlQuery(chooser.authorizationLink()).queryItemValue("state");
        ASSERT_GE(state.size(), 16);
        QSignalSpy status(&chooser, &DropboxChooserWrapper::connectStatusChanged);
        // Drops the requests of earlier cases, so the count below belongs to this one.
        server.requests.clear();
        // Texts without the "{state}" mark pass through unchanged, so a bare code goes in without
        // a state.
        const bool result = chooser.requestToken(QString(c.text).replace("{state}", state));
        EXPECT_EQ(result, c.accepted) << c.what;
        EXPECT_EQ(chooser.isConnected(), c.accepted) << c.what;
        // Refusal is signalled as well as success, and just once in either case.
        EXPECT_EQ(status.count(), 1) << c.what;
        EXPECT_EQ(server.to("oauth2/token").size(), c.reachesService ? 1u : 0u) << c.what;
        EXPECT_EQ(QFile::exists(utilities::CloudTokenStore::defaultPath()), c.accepted) << c.what;
        // Neither the token, the code nor the application secret may appear in a log entry, in
        // refused cases too.
        for (const auto& entry : log.entries()) {
            EXPECT_EQ(entry.text.find(kToken.toStdString()), std::string::npos) << entry.text;
            EXPECT_EQ(entry.text.find("good-code"), std::string::npos) << entry.text;
            EXPECT_EQ(entry.text.find("secret456"), std::string::npos) << entry.text;
        }
    }
    // The link names the application and the redirect; the exchange sends key, secret and redirect.
    DropboxChooserWrapper chooser;
    // Each call of authorizationLink makes a new state, so the two calls here differ in it; the
    // checks below do not look at it, and the bare code used later needs none.
    const QUrlQuery link(chooser.authorizationLink());
    EXPECT_EQ(chooser.authorizationLink().path(), "/oauth2/authorize");
    EXPECT_EQ(link.queryItemValue("response_type"), "code");
    EXPECT_EQ(link.queryItemValue("client_id"), "key123");
    // The redirect is an address inside a query, so it is compared fully decoded.
    EXPECT_EQ(link.queryItemValue("redirect_uri", QUrl::FullyDecoded), redirect);
    server.requests.clear();
    ASSERT_TRUE(chooser.requestToken("good-code"));
    const QUrlQuery form(QString::fromUtf8(server.to("oauth2/token").at(0).body));
    EXPECT_EQ(form.queryItemValue("grant_type"), "authorization_code");
    EXPECT_EQ(form.queryItemValue("client_secret"), "secret456");
    EXPECT_EQ(form.queryItemValue("redirect_uri", QUrl::FullyDecoded), redirect);

    // Kept in the owner's file only, in its one-member form, and found again by a new chooser.
    QFile file(utilities::CloudTokenStore::defaultPath());
    // Compared byte for byte: a change in indentation or in the final line break fails here.
    EXPECT_EQ(readAll(file.fileName()), "{\n    \"access_token\": \"" + kToken + "\"\n}\n");
    // None of the group's or others' read and write bits may be set.
    EXPECT_EQ(file.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther), 0);
    // A new chooser starts unconnected even though the file exists; isAuthorized reads the store
    // and connects it. resetUser deletes the file, so the next question is answered with no.
    DropboxChooserWrapper next;
    EXPECT_FALSE(next.isConnected());
    EXPECT_TRUE(next.isAuthorized());
    EXPECT_TRUE(next.isConnected());
    next.resetUser();
    EXPECT_FALSE(QFile::exists(file.fileName()));
    EXPECT_FALSE(next.isAuthorized());
}

TEST_F(DropboxChooserGLTest, AServiceThatCannotBeReachedRefusesTheCode)
{
    // Takes FakeCloud's place for this test, so no request reaches its answers.
    server.handler = [](const FakeHttpServer::Request&) { return FakeHttpServer::Response{0, "", true}; };
    DropboxChooserWrapper chooser;
    QSignalSpy status(&chooser, &DropboxChooserWrapper::connectStatusChanged);
    EXPECT_FALSE(chooser.requestToken("good-code"));
    EXPECT_FALSE(chooser.isConnected());
    // The panel is told of the failed attempt too, once, and no token is stored.
    EXPECT_EQ(status.count(), 1);
    EXPECT_FALSE(QFile::exists(utilities::CloudTokenStore::defaultPath()));
}

TEST_F(DropboxChooserGLTest, TheListingShowsArchivesWithThumbnailsDatesAndReadability)
{
    dmvtest::OldProjectWriter old;
    old.project.set_name("Vieux");
    cloud.add("Maison_2017_05_05_12_59_07_042.dmva", projectArchive("Maison"));
    cloud.add("notes.txt", "not an archive");
    cloud.add("Newer_2018_01_02_03_04_05_006.dmva", newerArchive());
    cloud.add("Vieux_05_05_12_59_07.dmva", QByteArray::fromStdString(old.bytes()));
    // "Sub" gets no bytes and is therefore listed as a folder. With these two the account holds
    // six names: Maison and the text file on the first page, the other four on the second.
    cloud.order << "Sub" << "../escape.dmva";
    cloud.files["/../escape.dmva"] = "PK must never land outside";
    connectAccount();

    DropboxChooserWrapper chooser;
    ASSERT_TRUE(chooser.isAuthorized());
    QSignalSpy changed(&chooser, &DropboxChooserWrapper::filesChanged);
    chooser.updateFiles();
    // Two pages are fetched but one change is signalled.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(server.to("list_folder/continue").size(), 1u);

    // The stamp is turned to day first and loses its milliseconds: 2018_01_02_03_04_05_006 shows
    // as 02/01/2018 - 03:04:05. The line break separates name and date.
    EXPECT_EQ(chooser.files(), QStringList({"Maison\n05/05/2017 - 12:59:07", "Newer\n02/01/2018 - 03:04:05"}));
    EXPECT_EQ(chooser.fullNames(), QStringList({"Maison_2017_05_05_12_59_07_042", "Newer_2018_01_02_03_04_05_006"}));
    // The thumbnail that declares too many pixels is not shown, nor left in the folder.
    EXPECT_EQ(chooser.images(), QStringList({"Maison_2017_05_05_12_59_07_042.bmp", ""}));
    // The images list runs parallel to the full names, so an archive without a usable thumbnail
    // holds its place with an empty entry.
    EXPECT_FALSE(QFile::exists(chooser.getTempPath() + "Newer_2018_01_02_03_04_05_006.bmp"));
    // Old-format archives go into lists of their own, marked "(v2)", and their shown date has no
    // year because their stamp has none.
    EXPECT_EQ(chooser.filesV2(), QStringList({"Vieux (v2)\n05/05 - 12:59:07"}));
    EXPECT_EQ(chooser.fullNamesV2(), QStringList({"Vieux_05_05_12_59_07"}));
    // The stamp 05_05_12_59_07 names no year, so the record takes the current one.
    EXPECT_EQ(chooser.records().back().date.date().year(), QDate::currentDate().year());
    // Being listed and being readable are separate: the newer archive is in the list above yet
    // refused here, and a name that was not listed is simply not readable.
    EXPECT_TRUE(chooser.isReadable("Maison_2017_05_05_12_59_07_042"));
    EXPECT_FALSE(chooser.isReadable("Newer_2018_01_02_03_04_05_006"));
    EXPECT_FALSE(chooser.isReadable("Nobody_2017_05_05_12_59_07_042"));
    // The interface reads the same lists as properties.
    QQmlEngine engine;
    // The bindings guard against a null chooser, since the object is created before the property
    // is set; until then they hold '' and -1. The chooser was declared before the engine and
    // outlives the view.
    QQmlComponent component(&engine);
    component.setData("import QtQuick 2.15\nQtObject { property QtObject chooser\n"
                      "  property string first: chooser ? chooser.files[0] + '|' + chooser.images[0] : ''\n"
                      "  property int old: chooser ? chooser.fullNamesV2.length : -1 }",
                      QUrl());
    std::unique_ptr<QObject> view(component.create());
    ASSERT_TRUE(view) << component.errorString().toStdString();
    // Setting the property makes both bindings run again, now against the real lists.
    view->setProperty("chooser", QVariant::fromValue<QObject*>(&chooser));
    EXPECT_EQ(view->property("first").toString(), chooser.files().at(0) + '|' + chooser.images().at(0));
    EXPECT_EQ(view->property("old").toInt(), 1);

    // The local folder: thumbnails and metadata, nothing else; what is no archive is not fetched.
    const QDir local(chooser.getTempPath());
    EXPECT_TRUE(QFile::exists(chooser.getTempPath() + chooser.images().at(0)));
    EXPECT_GT(QFileInfo(chooser.getTempPath() + chooser.images().at(0)).size(), 2);
    EXPECT_FALSE(local.exists("notes.txt"));
    // The archive was downloaded to get at its thumbnail and metadata and is gone once the listing
    // is done.
    EXPECT_FALSE(local.exists("Maison_2017_05_05_12_59_07_042.dmva"));
    for (const auto& r : server.to("files/download"))
        EXPECT_FALSE(r.headers.value("dropbox-api-arg").contains("notes")) << r.headers.value("dropbox-api-arg").constData();
    // The platform's own temporary folder is checked as well, as a download could be left there
    // instead.
    EXPECT_TRUE(QDir(QString::fromStdString(platformObject->getTempPath())).entryList({"*.dmva"}, QDir::Files).isEmpty());
    // A name that leads out of the folder is neither fetched nor written anywhere.
    for (const auto& r : server.to("files/download"))
        EXPECT_FALSE(r.headers.value("dropbox-api-arg").contains("escape")) << r.headers.value("dropbox-api-arg").constData();
    EXPECT_FALSE(QFile::exists(chooser.getTempPath() + "../escape.dmva"));

    // Without a token the listing comes out empty and the folder is emptied.
    chooser.resetUser();
    // With false the update stays silent, so the signal count is still the 1 from the first
    // listing.
    chooser.updateFiles(false);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(chooser.files().isEmpty());
    EXPECT_EQ(QDir(chooser.getTempPath()).entryList(QDir::Files), QStringList());
}

TEST_F(DropboxChooserGLTest, ListedArchivesImportAsNewOpenProjects)
{
    dmvtest::OldProjectWriter old;
    // The old-format project gets a room, so the import has some content to convert.
    old.addRectangleRoom(1, 0, 0, 4, 3, {0, 1, 2, 3}, "Kitchen");
    old.project.set_name("Old name");
    cloud.add("Maison_2017_05_05_12_59_07_042.dmva", projectArchive("Maison"));
    cloud.add("Vieux_05_05_12_59_07.dmva", QByteArray::fromStdString(old.bytes()));
    connectAccount();
    DropboxChooserWrapper chooser;
    ASSERT_TRUE(chooser.isAuthorized());
    chooser.updateFiles();
    QSignalSpy imported(&chooser, &DropboxChooserWrapper::projectImported);
    QSignalSpy failed(&chooser, &DropboxChooserWrapper::importError);
    // Counted after the archives were made; projectArchive removed its project again, so both
    // imports add to this number.
    const int before = library->getProjectsCount();

    chooser.importProject("Maison_2017_05_05_12_59_07_042");
    ASSERT_EQ(imported.count(), 1);
    // takeFirst empties the spy, which is why the next import is again expected to leave a count
    // of 1.
    EXPECT_EQ(imported.takeFirst().value(0).toString(), "Maison");
    EXPECT_EQ(library->getProjectsCount(), before + 1);
    ASSERT_NE(library->getCurrentProject(), nullptr);
    EXPECT_EQ(library->getCurrentProject()->getName(), "Maison");

    chooser.importProject("Vieux_05_05_12_59_07");
    ASSERT_EQ(imported.count(), 1);
    // The old project calls itself "Old name" inside; signal and library both use the name of the
    // archive, without its stamp.
    EXPECT_EQ(imported.takeFirst().value(0).toString(), "Vieux");
    EXPECT_EQ(library->getProjectsCount(), before + 2);
    EXPECT_EQ(library->getCurrentProject()->getName(), "Vieux");

    // A name the listing does not hold is reported to the panel, not passed over in silence.
    chooser.importProject("Nobody_05_05_12_59_07");
    // The error carries the name as the user sees it, "Nobody", with the stamp cut off, and the
    // library does not grow.
    EXPECT_EQ(imported.count(), 0);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.takeFirst().value(0).toString(), "Nobody");
    EXPECT_EQ(library->getProjectsCount(), before + 2);
}

// Names the program writes itself: a project name holding "_", and names without a stamp.
TEST_F(DropboxChooserGLTest, ArchiveNamesWithUnderscoresOrWithoutAStampListAndImport)
{
    // The stamp has to be taken from the end: splitting at the first "_" would give the name "Ma"
    // and a broken date.
    cloud.add("Ma_maison_2026_01_02_03_04_05_006.dmva", projectArchive("Ma_maison"));
    cloud.add("Plain.dmva", projectArchive("Plain"));
    cloud.add("Atelier_du_fond.dmva", projectArchive("Atelier du fond"));
    connectAccount();
    DropboxChooserWrapper chooser;
    ASSERT_TRUE(chooser.isAuthorized());
    chooser.updateFiles();
    EXPECT_EQ(chooser.fullNames(),
              QStringList({"Ma_maison_2026_01_02_03_04_05_006", "Plain", "Atelier_du_fond"}));
    // Without a stamp the line break stays and the date after it is empty, so an entry still
    // consists of two parts.
    EXPECT_EQ(chooser.files(), QStringList({"Ma_maison\n02/01/2026 - 03:04:05", "Plain\n", "Atelier_du_fond\n"}));
    QSignalSpy imported(&chooser, &DropboxChooserWrapper::projectImported);
    QSignalSpy failed(&chooser, &DropboxChooserWrapper::importError);
    for (const QString& name : chooser.fullNames())
        chooser.importProject(name);
    EXPECT_EQ(failed.count(), 0);
    ASSERT_EQ(imported.count(), 3);
    EXPECT_EQ(imported.at(0).value(0).toString(), "Ma_maison");
    EXPECT_EQ(imported.at(1).value(0).toString(), "Plain");
    // The signal reports the archive's name, with underscores, although the project inside was
    // named with spaces.
    EXPECT_EQ(imported.at(2).value(0).toString(), "Atelier_du_fond");
}

// A listed name is what the service knows the archive by: only its last ".dmva" goes for the
// name shown, and the download asks for the name as listed.
TEST_F(DropboxChooserGLTest, ANameHoldingTheExtensionTwiceImportsItsOwnArchive)
{
    // Removing every ".dmva" would make both names "Plan", and one archive could then be imported
    // in place of the other.
    cloud.add("Plan.dmva.dmva", projectArchive("Twice"));
    cloud.add("Plan.dmva", projectArchive("Once"));
    connectAccount();
    DropboxChooserWrapper chooser;
    ASSERT_TRUE(chooser.isAuthorized());
    chooser.updateFiles();
    ASSERT_EQ(chooser.fullNames(), QStringList({"Plan.dmva", "Plan"}));
    EXPECT_EQ(chooser.files(), QStringList({"Plan.dmva\n", "Plan\n"}));
    EXPECT_EQ(chooser.images(), QStringList({"Plan.dmva.bmp", "Plan.bmp"}));
    QSignalSpy imported(&chooser, &DropboxChooserWrapper::projectImported);
    // Each row ties a listed name to the path that must be requested and to the project found
    // inside: "Plan.dmva" plus the extension gives "/Plan.dmva.dmva", which holds "Twice".
    const struct {
        const char* fullName;
        const char* download;
        const char* project;
    } cases[] = {{"Plan.dmva", "/Plan.dmva.dmva", "Twice"}, {"Plan", "/Plan.dmva", "Once"}};
    for (const auto& c : cases) {
        // The listing downloaded both archives already; clearing leaves just the import's own
        // download to count.
        server.requests.clear();
        chooser.importProject(c.fullName);
        ASSERT_EQ(imported.count(), 1) << c.fullName;
        // The signal speaks of the listed name, while the library below shows the name stored in
        // the archive. Both are checked because they differ here.
        EXPECT_EQ(imported.takeFirst().value(0).toString(), c.fullName);
        const auto downloads = server.to("files/download");
        ASSERT_EQ(downloads.size(), 1u) << c.fullName;
        EXPECT_EQ(QJsonDocument::fromJson(downloads[0].headers.value("dropbox-api-arg")).object().value("path").toString(),
                  c.download);
        ASSERT_NE(library->getCurrentProject(), nullptr);
        EXPECT_EQ(library->getCurrentProject()->getName(), c.project);
    }
}

// The listing is the service's description: an archive past the size cap is listed without
// being fetched; one within it is fetched with progress and gone again. An export uploads
// and lists nothing.
TEST_F(DropboxChooserGLTest, TheListingFetchesOnlySmallArchivesAndAnExportListsNothing)
{
    cloud.add("Big_2017_05_05_12_59_07_042.dmva", projectArchive("Big"));
    // One byte over the cap, claimed by the listing alone: the archive itself is an ordinary one,
    // so the decision has to rest on the size the service states.
    cloud.sizes["Big_2017_05_05_12_59_07_042.dmva"] = double(DropboxChooserWrapper::kMaxListedArchiveBytes + 1);
    cloud.add("Small_2017_05_05_12_59_07_042.dmva", projectArchive("Small"));
    connectAccount();
    DropboxChooserWrapper chooser;
    ASSERT_TRUE(chooser.isAuthorized());
    QSignalSpy progress(&chooser, &DropboxChooserWrapper::transferProgress);
    chooser.updateFiles();
    EXPECT_EQ(chooser.fullNames(), QStringList({"Big_2017_05_05_12_59_07_042", "Small_2017_05_05_12_59_07_042"}));
    // The archive that was not fetched keeps its place in the list with an empty image.
    EXPECT_EQ(chooser.images(), QStringList({"", "Small_2017_05_05_12_59_07_042.bmp"}));
    const auto downloads = server.to("files/download");
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_TRUE(downloads[0].headers.value("dropbox-api-arg").contains("Small"));
    EXPECT_GT(progress.count(), 0);
    EXPECT_EQ(QDir(chooser.getTempPath()).entryList({"*.dmva"}, QDir::Files), QStringList());

    // An export works on the current project, so one has to be open first.
    const int position = library->createNewProject();
    ASSERT_TRUE(library->openProject(position));
    server.requests.clear();
    chooser.exportFile();
    EXPECT_EQ(server.to("list_folder").size(), 0u);
    EXPECT_EQ(server.to("files/download").size(), 0u);
    EXPECT_EQ(server.to("files/upload").size(), 1u);
}

// The panel may be closed and opened again while the user is on the authorisation page: the
// address that page lands on is taken by the new panel; a newer attempt makes it stale.
TEST_F(DropboxChooserGLTest, TheAuthorisationStateBelongsToTheAttemptNotThePanel)
{
    // The first half destroys the chooser that made the state before another uses it; the second
    // half makes two states from one chooser and tries both.
    const QString redirect = server.url("1/oauth2/redirect_uri");
    QString state;
    {
        // The block ends this chooser's life, so the state it made must be kept somewhere other
        // than in the object.
        DropboxChooserWrapper opened;
        state = QUrlQuery(opened.authorizationLink()).queryItemValue("state");
    }
    DropboxChooserWrapper reopened;
    EXPECT_TRUE(reopened.requestToken(redirect + "?code=good-code&state=" + state));
    EXPECT_TRUE(reopened.isConnected());

    DropboxChooserWrapper again;
    // The second call replaces the state of the first, so just the second may be redeemed.
    const QString first = QUrlQuery(again.authorizationLink()).queryItemValue("state");
    const QString second = QUrlQuery(again.authorizationLink()).queryItemValue("state");
    EXPECT_NE(first, second);
    EXPECT_NE(first, state);
    // The refused attempt must not use up the valid state, since the line after it still succeeds
    // with that one.
    EXPECT_FALSE(again.requestToken(redirect + "?code=good-code&state=" + first));
    EXPECT_TRUE(again.requestToken(redirect + "?code=good-code&state=" + second));
}

TEST_F(DropboxChooserGLTest, ACorruptDownloadLeavesNoProjectAndReportsFailure)
{
    cloud.add("Maison_2017_05_05_12_59_07_042.dmva", projectArchive("Maison"));
    cloud.add("Vieux_05_05_12_59_07.dmva", QByteArray::fromStdString(dmvtest::OldProjectWriter().bytes()));
    connectAccount();
    DropboxChooserWrapper chooser;
    ASSERT_TRUE(chooser.isAuthorized());
    // Listing comes before the damage, so the chooser knows both names and the imports fail at the
    // download or the reading, not for want of a listed name.
    chooser.updateFiles();
    ASSERT_EQ(chooser.fullNames().size(), 1);
    ASSERT_EQ(chooser.fullNamesV2().size(), 1);
    const QStringList before = projectNames();
    // The folders on disk are compared as well as the names: a half-imported project could leave a
    // folder without appearing in the library.
    const QStringList folders = QDir(QString::fromStdString(library->getProjectsRootPath())).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QSignalSpy imported(&chooser, &DropboxChooserWrapper::projectImported);
    QSignalSpy failed(&chooser, &DropboxChooserWrapper::importError);

    // The archive changed on the service since the listing: a zip that breaks off, then an
    // old-format file whose length runs past its bytes, then one that is gone.
    cloud.files["/Maison_2017_05_05_12_59_07_042.dmva"] = QByteArray("PK\x03\x04", 4) + "broken off";
    chooser.importProject("Maison_2017_05_05_12_59_07_042");
    // The size 9 is given because the text holds zero bytes, at the first of which a plain
    // conversion would stop. Four bytes of length are followed by just the five of "trunc".
    cloud.files["/Vieux_05_05_12_59_07.dmva"] = QByteArray("\xff\x00\x00\x00trunc", 9);
    chooser.importProject("Vieux_05_05_12_59_07");
    // The name is still in the chooser's listing, but the service now answers 409 for it.
    cloud.files.clear();
    chooser.importProject("Maison_2017_05_05_12_59_07_042");

    EXPECT_EQ(imported.count(), 0);
    // One error for each of the three imports, and no success among them.
    ASSERT_EQ(failed.count(), 3);
    EXPECT_EQ(failed.at(0).value(0).toString(), "Maison");
    EXPECT_EQ(failed.at(1).value(0).toString(), "Vieux");
    EXPECT_EQ(projectNames(), before);
    EXPECT_EQ(QDir(QString::fromStdString(library->getProjectsRootPath())).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              folders);
}

// Exports the open project three times: with success, with a service that refuses the upload, and
// with no project open. Exactly one signal is expected for each outcome.
TEST_F(DropboxChooserGLTest, TheCurrentProjectExportsAsADateStampedArchive)
{
    const int position = library->createNewProject();
    library->renameProject(position, "Ma maison");
    ASSERT_TRUE(library->openProject(position));
    connectAccount();
    DropboxChooserWrapper chooser;
    ASSERT_TRUE(chooser.isAuthorized());
    QSignalSpy exported(&chooser, &DropboxChooserWrapper::projectExported);
    QSignalSpy failed(&chooser, &DropboxChooserWrapper::exportError);

    chooser.exportFile();
    ASSERT_EQ(exported.count(), 1);
    EXPECT_EQ(exported.takeFirst().value(0).toString(), "Ma maison");
    const auto uploads = server.to("files/upload");
    ASSERT_EQ(uploads.size(), 1u);
    const QJsonObject argument = QJsonDocument::fromJson(uploads[0].headers.value("dropbox-api-arg")).object();
    const QString path = argument.value("path").toString();
    // The stamp has seven parts, with four digits for the year, two for each of the next five and
    // three for the milliseconds. The space in the project's name is kept.
    EXPECT_TRUE(QRegularExpression("^/Ma maison_\\d{4}_\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d{3}\\.dmva$").match(path).hasMatch())
        << path.toStdString();
    EXPECT_EQ(argument.value("mode").toString(), "overwrite");
    // A zip file starts with these two letters.
    EXPECT_TRUE(uploads[0].body.startsWith("PK"));
    // The archive holds the project: it lists and reads back as the same project.
    const std::string copy = scratch.file("uploaded.dmva");
    ASSERT_TRUE(platform::FileHelper::writeFile(copy, uploads[0].body.toStdString()));
    EXPECT_TRUE(platform::FileHelper::testRead(copy, scratch.file("out"), "project.meta", ""));
    // The archive is written to the temporary folder for the upload and has to be gone afterwards;
    // the same is checked again after the failure.
    EXPECT_TRUE(QDir(QString::fromStdString(platformObject->getTempPath())).entryList({"*.dmva"}, QDir::Files).isEmpty());

    cloud.failUploads = true;
    chooser.exportFile();
    EXPECT_EQ(failed.count(), 1);
    // The first export's signal was taken out of the spy above, so 0 means that no further success
    // was reported.
    EXPECT_EQ(exported.count(), 0);
    EXPECT_TRUE(QDir(QString::fromStdString(platformObject->getTempPath())).entryList({"*.dmva"}, QDir::Files).isEmpty());

    // With no current project the export reports an error, bringing the count to 2.
    library->closeCurrentProject();
    chooser.exportFile();
    EXPECT_EQ(failed.count(), 2);
}

// Needs no fixture, as both functions are static and work on plain values. Slashes in a name
// become hyphens, so "../../x" turns into "..-..-x". The long name is cut from 300 to 100
// characters; in UTF-8 that is 200 bytes, and with the 29 of stamp and extension the file name has
// 229.
TEST(DropboxChooserDates, TheDateRuleReadsSevenOrFiveParts)
{
    EXPECT_EQ(DropboxChooserWrapper::dateOf("2017_05_05_12_59_07_042"),
              QDateTime(QDate(2017, 5, 5), QTime(12, 59, 7, 42), Qt::LocalTime));
    // Five parts are month, day, hour, minute and second; the year is filled in from today and the
    // milliseconds are zero.
    EXPECT_EQ(DropboxChooserWrapper::dateOf("05_05_12_59_07"),
              QDateTime(QDate(QDate::currentDate().year(), 5, 5), QTime(12, 59, 7), Qt::LocalTime));
    // A part that is no number spoils the date but not the time, which is still read from its own
    // four parts.
    EXPECT_EQ(DropboxChooserWrapper::dateOf("2017_xx_05_12_59_07_042").time(), QTime(12, 59, 7, 42));
    const QDateTime at(QDate(2026, 1, 2), QTime(3, 4, 5, 6), Qt::LocalTime);
    // Each part is padded to a fixed width, so month 1 becomes 01 and 6 ms become 006; the result
    // has the seven parts that dateOf reads.
    EXPECT_EQ(DropboxChooserWrapper::archiveNameFor("Maison", at), "Maison_2026_01_02_03_04_05_006.dmva");
    // A name of the user's cannot lead the archive out of its folder.
    EXPECT_EQ(DropboxChooserWrapper::archiveNameFor("../../x", at), "..-..-x_2026_01_02_03_04_05_006.dmva");
    // A name too long for a file is cut, the date kept whole.
    EXPECT_EQ(DropboxChooserWrapper::archiveNameFor(QString(300, QChar(0x00e9)), at),
              QString(100, QChar(0x00e9)) + "_2026_01_02_03_04_05_006.dmva");
}

} // namespace
