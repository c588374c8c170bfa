// The online catalogue against a content server of our own on the loopback interface: what a
// run fetches, what it installs, and that nothing damaged, cut or misplaced is ever kept.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <vector>

#include "Core/Application/Application.h"
#include "Core/Session/EditSession.h"
#include "GUI_QML/OnlineDatabaseWrapper.h"
#include "GUI_QML/QmlTypes.h"
#include "Platform/Logger.h"
#include "support/FloodServer.h"
#include "support/LateNetworkManager.h"
#include "support/ProjectLibraryFixture.h"
#include "support/TestSupport.h"
#include "support/WaitFor.h"

namespace {

using qml::OnlineDatabaseWrapper;

QString sha1(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Answers GETs from a table of paths; a missing path is a 404. A reply can be cut: it declares
// more bytes than it sends and closes; or it can send the client elsewhere.
class ContentServer : public QObject {
public:
    struct Reply {
        QByteArray body;
        bool cut = false;
        QByteArray location = QByteArray(); // a redirect there
    };

    explicit ContentServer(const QHostAddress& address = QHostAddress::LocalHost)
    {
        m_server.listen(address, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
        });
    }

    QString url(const QString& host = QStringLiteral("127.0.0.1")) const
    {
        return QStringLiteral("http://%1:%2").arg(host).arg(m_server.serverPort());
    }
    void stop() { m_server.close(); }
    int requests(const QString& path) const { return m_requests.value(path); }
    int totalRequests() const
    {
        int total = 0;
        for (int n : m_requests)
            total += n;
        return total;
    }
    QStringList requestedPaths() const { return m_requests.keys(); }

    QMap<QString, Reply> routes;

private:
    void answer(QTcpSocket* socket)
    {
        QByteArray& request = m_buffers[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        const QString path = QString::fromLatin1(request.split(' ').value(1));
        ++m_requests[path];
        m_buffers.remove(socket);
        QByteArray head;
        QByteArray body;
        if (!routes.contains(path)) {
            head = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n";
        } else {
            const Reply& reply = routes[path];
            body = reply.body;
            const int declared = reply.cut ? body.size() * 2 + 10 : body.size();
            head = reply.location.isEmpty() ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 302 Found\r\nLocation: " + reply.location + "\r\n";
            head += "Content-Length: " + QByteArray::number(declared) + "\r\n";
        }
        socket->write(head + "Connection: close\r\n\r\n" + body);
        socket->flush();
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QMap<QString, int> m_requests;
    QMap<QTcpSocket*, QByteArray> m_buffers;
};

// The desktop platform over scratch folders, the application with the online catalogue
// switched on, and the catalogue object pointed at the local server.
struct OnlineFixture {
    dmvtest::ScratchDir scratch;
    dmvtest::RecordingPlatform platform{scratch.path()};
    std::unique_ptr<core::Application> application;
    ContentServer server;
    std::unique_ptr<OnlineDatabaseWrapper> online;
    std::vector<float> progress;

    OnlineFixture()
    {
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        platform.init();
        application = std::make_unique<core::Application>();
        application->setOnlineDatabaseEnabled(true);
        makeWrapper();
    }

    void makeWrapper()
    {
        online = std::make_unique<OnlineDatabaseWrapper>(application.get());
        online->updater().setBaseUrl(server.url());
        QObject::connect(online.get(), &OnlineDatabaseWrapper::downloadProgressionChanged, online.get(),
                         [this] { progress.push_back(online->getDownloadProgression()); });
    }

    QString backup(const QString& relative) const
    {
        return QString::fromStdString(platform.getBackupPath()) + "/" + relative;
    }
    QString serverPath(const QString& name) const { return online->updater().getServerFolder() + name; }

    // The server's set: the assets as listed, the file list and its hash file. `served`
    // overrides what is sent for a listed file.
    void publish(const QMap<QString, QByteArray>& assets, const QMap<QString, ContentServer::Reply>& served = {},
                 const QByteArray& extraListLines = QByteArray())
    {
        server.routes.clear();
        QByteArray list;
        for (auto it = assets.constBegin(); it != assets.constEnd(); ++it) {
            list += (it.key() + ";" + sha1(it.value()) + "\n").toUtf8();
            server.routes[serverPath("Database/" + it.key())] = {it.value(), false};
        }
        list += extraListLines;
        for (auto it = served.constBegin(); it != served.constEnd(); ++it)
            server.routes[serverPath("Database/" + it.key())] = it.value();
        server.routes[serverPath(online->updater().getFileListName())] = {list, false};
        server.routes[serverPath(online->updater().getHashFileName())] = {(sha1(list) + "\n").toLatin1(), false};
    }

    // Runs one update until nothing is under way: every request answered and handled.
    void run()
    {
        progress.clear();
        const int before = server.totalRequests();
        online->downloadHashFile();
        dmvtest::waitFor([&] { return server.totalRequests() > before; }, 5000);
        settle();
    }

    // Until every request is answered and handled, and no new one came for a while.
    void settle()
    {
        int seen = -1;
        QElapsedTimer quiet;
        quiet.start();
        dmvtest::waitFor([&] {
            if (server.totalRequests() != seen || online->updater().getRequestsInFlight() != 0) {
                seen = server.totalRequests();
                quiet.restart();
            }
            return quiet.elapsed() > 200;
        }, 15000);
    }

    QByteArray installed(const QString& relative) const { return readAll(backup("DLC/Database/" + relative)); }
};

void expectRising(const std::vector<float>& values)
{
    ASSERT_FALSE(values.empty());
    for (std::size_t i = 1; i < values.size(); ++i)
        EXPECT_GE(values[i], values[i - 1]) << "step " << i;
    for (float v : values) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
}

const QMap<QString, QByteArray> kFirstSet = {{"Models/chair.mod", "chair model v1"},
                                              {"TexturesThumbnails/oak.webp", QByteArray(20000, 'o')},
                                              {"objects.csv", "id;name\nchair;Chair\n"}};

TEST(OnlineDatabase, FirstRunInstallsTheSetThenFetchesOnlyWhatChangedAndWaitsToInstallIt)
{
    OnlineFixture f;
    dmvtest::LogCapture log;
    ASSERT_FALSE(f.online->isEntireDBDownloaded());
    f.publish(kFirstSet);
    f.run();

    // No full set yet: the last asset installs at once.
    EXPECT_TRUE(f.online->isEntireDBDownloaded());
    EXPECT_FALSE(f.online->getMustDownloadAssets());
    EXPECT_TRUE(f.online->isConnectionOK());
    for (auto it = kFirstSet.constBegin(); it != kFirstSet.constEnd(); ++it)
        EXPECT_EQ(f.installed(it.key()), it.value()) << it.key().toStdString();
    EXPECT_EQ(readAll(f.backup("DLC/fileList.csv")), readAll(f.backup("DLC/fileListServer.csv")));
    EXPECT_FALSE(QFileInfo::exists(f.backup("DLC_TMP")));
    EXPECT_FALSE(QFileInfo::exists(f.backup("DLC/downloadedFiles.csv")));
    EXPECT_TRUE(log.contains(Logger::INFO, "Must download 3 files"));
    expectRising(f.progress);
    EXPECT_FLOAT_EQ(f.progress.back(), 1.0f);

    // Nothing changed on the server: only the hash file is asked for.
    const int before = f.server.totalRequests();
    f.run();
    EXPECT_EQ(f.server.totalRequests(), before + 1);
    EXPECT_TRUE(log.contains(Logger::INFO, "Same hash -> do nothing ..."));
    EXPECT_FLOAT_EQ(f.online->getDownloadProgression(), 1.0f);

    // One file changed and one is new; a project is open, so the update waits to be installed.
    f.online->onProjectLoading();
    QMap<QString, QByteArray> second = kFirstSet;
    second["Models/chair.mod"] = "chair model v2";
    second["Models/table.mod"] = "table model";
    f.publish(second);
    const int oakRequests = f.server.requests(f.serverPath("Database/TexturesThumbnails/oak.webp"));
    f.run();
    EXPECT_EQ(f.server.requests(f.serverPath("Database/TexturesThumbnails/oak.webp")), oakRequests);
    EXPECT_TRUE(f.online->isNewDBAvailable());
    EXPECT_EQ(f.installed("Models/chair.mod"), QByteArray("chair model v1"));
    expectRising(f.progress);
    f.online->finishDownloadingAssets();
    EXPECT_EQ(f.installed("Models/chair.mod"), QByteArray("chair model v2"));
    EXPECT_EQ(f.installed("Models/table.mod"), QByteArray("table model"));
    EXPECT_EQ(readAll(f.backup("DLC/fileList.csv")), readAll(f.backup("DLC/fileListServer.csv")));
}

TEST(OnlineDatabase, ADamagedOrCutDownloadKeepsTheInstalledSetAndSaysSo)
{
    struct Case {
        const char* name;
        bool cutAsset;
        bool damagedAsset;
        bool damagedList;
        bool damagedHashFile;
    } cases[] = {{"damaged asset", false, true, false, false},
                 {"cut asset", true, false, false, false},
                 {"damaged file list", false, false, true, false},
                 {"hash file without a digest", false, false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnlineFixture f;
        f.publish(kFirstSet);
        f.run();
        ASSERT_TRUE(f.online->isEntireDBDownloaded());
        const QByteArray listBefore = readAll(f.backup("DLC/fileList.csv"));

        dmvtest::LogCapture log;
        QMap<QString, QByteArray> second = kFirstSet;
        second["Models/chair.mod"] = "chair model v2, somewhat longer";
        QMap<QString, ContentServer::Reply> served;
        if (c.cutAsset)
            served["Models/chair.mod"] = {"chair model v2", true};
        if (c.damagedAsset)
            served["Models/chair.mod"] = {"chair model V2, somewhat longer", false};
        f.publish(second, served);
        if (c.damagedList)
            f.server.routes[f.serverPath(f.online->updater().getFileListName())].body.chop(5);
        if (c.damagedHashFile)
            f.server.routes[f.serverPath(f.online->updater().getHashFileName())].body = "<html>maintenance</html>\n";
        f.run();

        EXPECT_FALSE(f.online->isConnectionOK());
        EXPECT_FALSE(f.online->isNewDBAvailable());
        EXPECT_EQ(f.installed("Models/chair.mod"), QByteArray("chair model v1"));
        EXPECT_EQ(readAll(f.backup("DLC/fileList.csv")), listBefore);
        EXPECT_TRUE(log.contains(Logger::INFO, "ERROR Download of ")) << c.name;
        EXPECT_LT(f.online->getDownloadProgression(), 1.0f);
        expectRising(f.progress);

        // Once the server sends the set intact, the next run installs it: a refused list was
        // not taken as seen.
        f.publish(second);
        f.online->finishDownloadingAssets();
        EXPECT_EQ(f.installed("Models/chair.mod"), QByteArray("chair model v1"));
        f.online->onProjectLoading();
        f.run();
        EXPECT_TRUE(f.online->isConnectionOK());
        EXPECT_TRUE(f.online->isNewDBAvailable());
        f.online->finishDownloadingAssets();
        EXPECT_EQ(f.installed("Models/chair.mod"), second["Models/chair.mod"]);
    }
}

TEST(OnlineDatabase, AServerThatDoesNotAnswerIsAClearErrorAndChangesNothing)
{
    OnlineFixture f;
    f.publish(kFirstSet);
    f.server.stop();
    dmvtest::LogCapture log;
    f.online->downloadHashFile();
    ASSERT_TRUE(dmvtest::waitFor([&] { return !f.online->isConnectionOK(); }, 10000));
    bool named = false;
    for (const dmvtest::LogEntry& entry : log.entries())
        named = named
                || (entry.text.find("ERROR Download of http://127.0.0.1:") == 0
                    && entry.text.find(f.online->updater().getHashFileName().toStdString() + " failed: Connection refused")
                           != std::string::npos);
    EXPECT_TRUE(named);
    EXPECT_FALSE(QFileInfo::exists(f.backup("DLC/fileListHash.csv")));
    EXPECT_FALSE(f.online->isEntireDBDownloaded());
    EXPECT_FLOAT_EQ(f.online->getDownloadProgression(), 0.0f);
}

// A hash file that announces two gigabytes or never ends, or a redirect to one that never ends,
// from a server sending as fast as the connection takes it while the program's thread is busy,
// also the moment the request has gone out, stops at the few bytes a hash file holds; an asset
// larger than any the catalogue has is refused from what it announces. Each is a failed download
// that says why, and nothing of it is kept.
TEST(OnlineDatabase, AnAnswerBeyondItsCapIsStoppedWhileItIsRead)
{
    using Flood = dmvtest::FloodServer;
    // The program's thread, busy drawing a frame between two turns of its loop.
    constexpr int kBusyMs = 100;
    for (const dmvtest::FloodCase& test : dmvtest::clientFloods()) {
        SCOPED_TRACE(test.name);
        Flood flood(test.body);
        ASSERT_TRUE(flood.listening());
        OnlineFixture f;
        QString base = flood.url(QString());
        base.chop(1);
        f.online->updater().setBaseUrl(base);
        if (test.late)
            f.online->updater().setNetworkManager(std::make_unique<dmvtest::LateNetworkManager>());
        dmvtest::LogCapture log;
        const dmvtest::PeakMemory memory;
        f.online->downloadHashFile();
        // A reading without bound is cut short, before it fills the machine's memory.
        ASSERT_TRUE(dmvtest::waitForWhileBusy(
            [&] { return !f.online->isConnectionOK() || flood.sentBytes() > (64LL << 20); }, kBusyMs, 15000));
        ASSERT_LT(flood.sentBytes(), 24LL << 20);
        EXPECT_LT(memory.growthBytes(), 24LL << 20);
        EXPECT_EQ(f.online->updater().getRequestsInFlight(), 0);
        EXPECT_TRUE(log.contains(Logger::INFO, "failed: the answer is larger than 4096 bytes"));
        EXPECT_FALSE(QFileInfo::exists(f.backup("DLC/fileListHashServer.csv")));
        EXPECT_FALSE(QFileInfo::exists(f.backup("DLC/fileListHash.csv")));
    }

    OnlineFixture f;
    QMap<QString, QByteArray> set = kFirstSet;
    set["Models/huge.mod"] = QByteArray(core::OnlineDatabase::kMaxAssetBytes + 1, 'h');
    f.publish(set);
    dmvtest::LogCapture log;
    f.run();
    EXPECT_FALSE(f.online->isConnectionOK());
    EXPECT_TRUE(log.contains(Logger::INFO, "failed: the answer is larger than 16777216 bytes"));
    EXPECT_FALSE(QFileInfo::exists(f.backup("DLC_TMP/Database/Models/huge.mod")));
    EXPECT_FALSE(QFileInfo::exists(f.backup("DLC/Database/Models/huge.mod")));
    EXPECT_EQ(f.installed("Models/chair.mod"), QByteArray());
}

// A redirect on the server's host is followed; one to another address of this machine fails the
// run, says so, and nothing connects there.
TEST(OnlineDatabase, RedirectsAreFollowedOnTheServerHostOnly)
{
    ContentServer elsewhere(QHostAddress(QStringLiteral("127.0.0.2")));
    for (const bool away : {true, false}) {
        SCOPED_TRACE(away ? "another address" : "same host");
        OnlineFixture f;
        f.publish(kFirstSet);
        const QString hashFile = f.serverPath(f.online->updater().getHashFileName());
        elsewhere.routes[hashFile] = f.server.routes[hashFile];
        f.server.routes["/moved.csv"] = f.server.routes[hashFile];
        const QByteArray target = away ? (elsewhere.url("127.0.0.2") + hashFile).toUtf8() : QByteArray("/moved.csv");
        f.server.routes[hashFile] = ContentServer::Reply{QByteArray(), false, target};
        dmvtest::LogCapture log;
        f.run();
        EXPECT_EQ(f.online->isEntireDBDownloaded(), !away);
        EXPECT_EQ(f.online->isConnectionOK(), !away);
        EXPECT_EQ(f.installed("Models/chair.mod"), away ? QByteArray() : kFirstSet["Models/chair.mod"]);
        if (away) {
            EXPECT_TRUE(log.contains(Logger::INFO, "was refused"));
        }
    }
    EXPECT_EQ(elsewhere.totalRequests(), 0);
}

// The hash file vouches for the list, but both come from the server: over plain HTTP anyone on
// the way could hand in a matching pair. A server that answers plain HTTP on another address
// of this machine is never asked; the same server through the loopback name is.
TEST(OnlineDatabase, PlainHttpToAnythingButThisMachineIsRefusedBeforeAnyRequest)
{
    QString outside;
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            outside = address.toString();
    OnlineFixture f;
    f.publish(kFirstSet);
    ContentServer wide(QHostAddress::AnyIPv4);
    wide.routes = f.server.routes;
    dmvtest::LogCapture log;
    for (const QString& address : {QStringLiteral("http://dlc.velmor-interactive.example"),
                                   outside.isEmpty() ? QString() : wide.url(outside)}) {
        if (address.isEmpty())
            continue;
        SCOPED_TRACE(address.toStdString());
        f.online->updater().setBaseUrl(address);
        f.online->downloadHashFile();
        dmvtest::waitFor([] { return false; }, 300);
        EXPECT_FALSE(f.online->isConnectionOK());
        EXPECT_EQ(f.online->updater().getRequestsInFlight(), 0);
        EXPECT_EQ(wide.totalRequests(), 0);
        EXPECT_TRUE(log.contains(Logger::INFO, "ERROR Online database: no data folder, or a server address that is "
                                               "neither HTTPS nor on this machine ('" + address.toStdString() + "')"));
    }
    EXPECT_FALSE(QFileInfo::exists(f.backup("DLC")));

    f.online->updater().setBaseUrl(wide.url("localhost"));
    f.progress.clear();
    f.online->downloadHashFile();
    ASSERT_TRUE(dmvtest::waitFor([&] { return f.online->isEntireDBDownloaded(); }, 15000));
    EXPECT_TRUE(f.online->isConnectionOK());
    EXPECT_EQ(f.installed("objects.csv"), kFirstSet["objects.csv"]);
}

TEST(OnlineDatabase, ListedPathsOutsideTheCatalogueFolderAreNeitherFetchedNorWritten)
{
    OnlineFixture f;
    const QByteArray evil = ("evil;" + sha1("x")).toLatin1();
    const QByteArray lines = "../outside.txt;" + sha1("x").toLatin1() + "\n" + "/etc/passwd_copy;"
                             + sha1("x").toLatin1() + "\n" + "Models/../../../outside.txt;" + sha1("x").toLatin1()
                             + "\n" + "Models\\..\\..\\outside.txt;" + sha1("x").toLatin1() + "\n"
                             + "C:/outside.txt;" + sha1("x").toLatin1() + "\n" + "Models//double.mod;"
                             + sha1("x").toLatin1() + "\n" + "Models/short-hash.mod;abc\n" + evil.left(4) + "\n";
    f.publish(kFirstSet, {}, lines);
    f.run();
    EXPECT_TRUE(f.online->isEntireDBDownloaded());
    EXPECT_EQ(f.installed("Models/chair.mod"), QByteArray("chair model v1"));
    for (const QString& path : f.server.requestedPaths())
        EXPECT_TRUE(path == f.serverPath(f.online->updater().getHashFileName()) || path == f.serverPath(f.online->updater().getFileListName())
                    || kFirstSet.contains(path.mid(f.serverPath("Database/").size())))
            << path.toStdString();
    EXPECT_FALSE(QFileInfo::exists(f.backup("outside.txt")));
    EXPECT_FALSE(QFileInfo::exists(f.backup("DLC/outside.txt")));
    EXPECT_EQ(core::OnlineDatabase::readFileList(f.backup("DLC/fileList.csv")).keys(), kFirstSet.keys());

    struct PathCase {
        const char* path;
        bool safe;
    } paths[] = {{"Models/chair.mod", true}, {"objects.csv", true},  {"a b/c#d?.mod", true}, {"", false},
                 {"/abs.mod", false},        {"../x", false},        {"a/../x", false},      {"a/./x", false},
                 {"a//x", false},            {"a/", false},          {"a\\x", false},        {"C:x", false}};
    for (const PathCase& p : paths)
        EXPECT_EQ(core::OnlineDatabase::isSafeRelativePath(QString::fromUtf8(p.path)), p.safe) << p.path;
}

TEST(OnlineDatabase, AnInterruptedRunResumesFromItsJournal)
{
    OnlineFixture f;
    f.publish(kFirstSet);
    // A run that stopped after its first asset: the hash accepted, the list and one file kept.
    const QByteArray list = f.server.routes[f.serverPath(f.online->updater().getFileListName())].body;
    ASSERT_TRUE(writeAll(f.backup("DLC/fileListServer.csv"), list));
    ASSERT_TRUE(writeAll(f.backup("DLC/fileListHash.csv"), (sha1(list) + "\n").toLatin1()));
    ASSERT_TRUE(writeAll(f.backup("DLC_TMP/Database/objects.csv"), kFirstSet["objects.csv"]));
    ASSERT_TRUE(writeAll(f.backup("DLC/downloadedFiles.csv"), ("objects.csv;" + sha1(kFirstSet["objects.csv"]) + "\n").toUtf8()));
    dmvtest::LogCapture log;
    f.run();
    EXPECT_TRUE(log.contains(Logger::INFO, "Same hash but tmp files exist -> checking ..."));
    EXPECT_EQ(f.server.requests(f.serverPath("Database/objects.csv")), 0);
    EXPECT_EQ(f.server.requests(f.serverPath(f.online->updater().getFileListName())), 0);
    EXPECT_TRUE(f.online->isEntireDBDownloaded());
    for (auto it = kFirstSet.constBegin(); it != kFirstSet.constEnd(); ++it)
        EXPECT_EQ(f.installed(it.key()), it.value()) << it.key().toStdString();
    expectRising(f.progress);

    // A journal that names a file whose waiting copy was changed since: that one is not installed.
    ASSERT_TRUE(writeAll(f.backup("DLC_TMP/Database/Models/chair.mod"), "tampered"));
    ASSERT_TRUE(writeAll(f.backup("DLC/downloadedFiles.csv"),
                         ("Models/chair.mod;" + sha1("chair model v3") + "\n").toUtf8()));
    f.online->finishDownloadingAssets();
    EXPECT_EQ(f.installed("Models/chair.mod"), QByteArray("chair model v1"));
}

TEST(OnlineDatabase, TheApplicationDrivesRunsAndTheAnnouncement)
{
    OnlineFixture f;
    f.publish(kFirstSet);
    f.run();
    ASSERT_TRUE(f.online->isEntireDBDownloaded());

    // Start-up's first activation starts nothing; coming back to the front does.
    const int before = f.server.totalRequests();
    f.application->setApplicationDeviceState(3);
    dmvtest::waitFor([] { return false; }, 200);
    EXPECT_EQ(f.server.totalRequests(), before);
    f.application->setApplicationDeviceState(2);
    f.application->setApplicationDeviceState(3);
    EXPECT_TRUE(dmvtest::waitFor([&] { return f.server.totalRequests() == before + 1; }));
    f.settle();

    // An update that ends while a transaction is open is announced once it closes.
    (void)f.application->loadProject(f.backup("none/project.proto").toStdString());
    EXPECT_TRUE(f.online->isProjectAlreadyLoaded());
    QMap<QString, QByteArray> second = kFirstSet;
    second["objects.csv"] = "id;name\nchair;Chair\ntable;Table\n";
    f.publish(second);
    core::Transaction edit = f.application->getSession().begin("Edit");
    f.run();
    EXPECT_FALSE(f.online->isNewDBAvailable());
    edit.end(true);
    EXPECT_TRUE(f.online->isNewDBAvailable());
    // Writing false forgets a pending announcement.
    f.online->setNewDBAvailable(false);
    f.application->getSession().begin("Edit").end(true);
    EXPECT_FALSE(f.online->isNewDBAvailable());

    // Switched off, nothing is ever asked.
    f.application->setOnlineDatabaseEnabled(false);
    const int total = f.server.totalRequests();
    EXPECT_FALSE(f.online->isAvailable());
    f.online->downloadHashFile();
    f.application->setApplicationDeviceState(2);
    f.application->setApplicationDeviceState(3);
    dmvtest::waitFor([] { return false; }, 200);
    EXPECT_EQ(f.server.totalRequests(), total);
}

// What the interface shows of it: nothing while idle, the failure, then the waiting update.
TEST(OnlineDatabase, TheInterfaceShowsAFailureAndAnUpdateWaitingToBeInstalled)
{
    OnlineFixture f;
    f.publish(kFirstSet);
    f.run();
    qml::registerQmlTypes();
    QQmlEngine engine;
    engine.rootContext()->setContextProperty("onlineDatabase", f.online.get());
    QQmlComponent component(&engine);
    component.setData("import QtQuick 2.15\nOnlineDatabaseProgress {}",
                      QUrl::fromLocalFile(QString::fromStdString(dmvtest::sourcePath("Resources/qml")) + "/Probe.qml"));
    std::unique_ptr<QObject> panel(component.create());
    ASSERT_TRUE(panel) << component.errorString().toStdString();
    QObject* text = panel->findChild<QObject*>("onlineStateText");
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(panel->property("visible").toBool());

    f.server.routes[f.serverPath(f.online->updater().getHashFileName())].body = "garbage\n";
    f.run();
    EXPECT_TRUE(panel->property("visible").toBool());
    EXPECT_EQ(text->property("text").toString(), QString("The online catalogue could not be updated."));

    QMap<QString, QByteArray> second = kFirstSet;
    second["objects.csv"] = "id;name\n";
    f.publish(second);
    f.online->onProjectLoading();
    f.run();
    EXPECT_TRUE(panel->property("visible").toBool());
    EXPECT_EQ(text->property("text").toString(), QString("New catalogue items are ready."));
    // The panel's install button does what it says, and the panel goes.
    ASSERT_TRUE(QMetaObject::invokeMethod(panel.get(), "install"));
    EXPECT_EQ(f.installed("objects.csv"), second["objects.csv"]);
    EXPECT_FALSE(panel->property("visible").toBool());
}

TEST(OnlineDatabase, DeveloperToolsListHashAndDamageTheSet)
{
    OnlineFixture f;
    const QString root = QString::fromStdString(f.scratch.path()) + "/Resources/Database/";
    ASSERT_TRUE(writeAll(root + "Models/chair.mod", "chair"));
    ASSERT_TRUE(writeAll(root + "objects.csv", "id\n"));
    ASSERT_TRUE(writeAll(root + "fileList.csv", "old"));
    f.online->updater().setGenerateRoot(root);
    f.online->generateHashFile();
    const QByteArray list = readAll(root + "../fileList.csv");
    EXPECT_EQ(list, ("Models/chair.mod;" + sha1("chair") + "\nobjects.csv;" + sha1("id\n") + "\n").toUtf8());
    EXPECT_EQ(readAll(root + "../fileListHash.csv"), (sha1(list) + "\n").toLatin1());

    f.publish(kFirstSet);
    f.run();
    std::srand(1);
    f.online->simulateDatabaseUpdate();
    EXPECT_FALSE(QFileInfo::exists(f.backup("DLC/fileListHash.csv")));
    f.online->deleteLocalDatabase();
    EXPECT_FALSE(QFileInfo::exists(f.backup("DLC")));
}

} // namespace
