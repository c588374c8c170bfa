/*
 * Runs a real download queue against local servers and compares the files it saves, the signals it
 * emits and the requests the servers see. A shared fixture points the queue at a scratch folder
 * and records finishes, progress and errors; a test enqueues addresses, starts the queue and turns
 * the event loop until it finishes. The first group uses a small server with fixed answers per
 * path, covering order, failures, timeouts and naming. The second swaps in a delayed network
 * manager and servers with endless bodies or redirects to other places, to test the size cap and
 * the redirect rules.
 */
#include <gtest/gtest.h>

#include "Utilities/DownloadManager.h"
#include "support/FakeHttpServer.h"
#include "support/FloodServer.h"
#include "support/LateNetworkManager.h"
#include "support/TestCertificates.h"
#include "support/TestSupport.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

using dmvtest::waitFor;

// A small HTTP server on 127.0.0.1 with fixed answers per path.
class LoopbackServer : public QObject {
public:
    // Keys are paths as they appear in the request line, still percent-encoded, hence "a%20b".
    // Port 0 lets the system pick a free port, so the port is known only after listen().
    LoopbackServer()
    {
        bodies["/one.bin"] = "first";
        bodies["/two.bin"] = "second";
        bodies["/three.bin"] = "third";
        bodies["/files/a%20b.png"] = "spaced";
        bodies["/"] = "root";
        bodies["/x.png"] = "x";
        bodies["/target.bin"] = "target body";
        connect(&server, &QTcpServer::newConnection, this, &LoopbackServer::accept);
        server.listen(QHostAddress::LocalHost, 0);
    }

    // The path must go in with the last arg(): a path such as "/files/a%20b.png" holds "%20",
    // which a later arg() would take for a place marker.
    QUrl url(const QString& path) const
    {
        return QUrl::fromEncoded(QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path).toUtf8());
    }

    bool listening() const { return server.isListening(); }
    QStringList requested;
    QMap<QString, QByteArray> bodies;

private:
    // A request may arrive in pieces, so bytes gather in a buffer per connection until the blank
    // line that ends the headers. The lambda shares ownership of the buffer, which keeps it alive
    // between reads. From "GET /one.bin HTTP/1.1" the second word, "/one.bin", is what gets
    // answered.
    void accept()
    {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                buffer->append(socket->readAll());
                if (!buffer->contains("\r\n\r\n"))
                    return;
                const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
                buffer->clear();
                answer(socket, requestLine.size() > 1 ? QString::fromLatin1(requestLine[1]) : QString());
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    // The length is taken from the body, so "first" is sent with Content-Length: 5. Extra header
    // lines must bring their own "\r\n", because the next bytes written are the blank line that
    // ends the headers.
    static QByteArray response(const QByteArray& status, const QByteArray& body, const QByteArray& extra = {})
    {
        return "HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size())
            + "\r\nConnection: close\r\n" + extra + "\r\n" + body;
    }

    // The path is recorded before any answer, so stalled and failing requests count too. Entries
    // in bodies win over the special paths, and a test can add its own before starting the queue.
    void answer(QTcpSocket* socket, const QString& path)
    {
        requested << path;
        if (path == "/stall.bin") {
            // Promises 100 bytes, sends 10, then nothing more.
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789");
            // Returning here leaves the connection open, so the client sees neither the missing 90
            // bytes nor an end.
            return;
        }
        QByteArray reply;
        if (bodies.contains(path))
            reply = response("200 OK", bodies[path]);
        else if (path == "/redirect.bin")
            reply = response("302 Found", "moved", "Location: /target.bin\r\n");
        else if (path == "/loop.bin")
            reply = response("302 Found", "again", "Location: /loop.bin\r\n");
        else if (path == "/nowhere.bin")
            reply = response("302 Found", "moved nowhere");
        else if (path == "/unchanged.bin")
            reply = response("304 Not Modified", "");
        else
            reply = response("404 Not Found", "no such file");
        socket->write(reply);
        // Qt closes the socket after the pending bytes are written, so the reply isn't cut off.
        socket->disconnectFromHost();
    }

    QTcpServer server;
};

// The marker text tells a file that can't be opened from one that is empty.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A queue saving into a scratch folder, beside a server of the given kind, and what it told.
template <typename Server> class QueueFixture : public ::testing::Test {
protected:
    // The proxy is switched off so that a proxy set on the machine can't take over requests to the
    // loopback address. The counters are filled by direct signal connections, so a test can read
    // them right after the event loop has run.
    void SetUp() override
    {
        ASSERT_TRUE(server.listening());
        downloads.networkManager->setProxy(QNetworkProxy::NoProxy);
        downloads.saveDirectory = QString::fromStdString(dir.path());
        QObject::connect(&downloads, &DownloadManager::finished, [this] { ++finishedCount; });
        QObject::connect(&downloads, &DownloadManager::onProgress, [this](float p) { progress << p; });
        QObject::connect(&downloads, &DownloadManager::onError,
                         [this](QUrl url, QString error) { errors << qMakePair(url, error); });
    }

    QString file(const QString& name) const { return QString::fromStdString(dir.file(name.toStdString())); }
    // Sorted by name, not by time of saving: "three.bin" comes before "two.bin" in the expected
    // lists.
    QStringList savedFiles() const { return QDir(downloads.saveDirectory).entryList(QDir::Files, QDir::Name); }
    // Returns as soon as a finish has been counted, including an earlier one. A test that runs the
    // queue again has to reset finishedCount first.
    bool runQueue() { return waitFor([this] { return finishedCount > 0; }, 30000); }

    // Members are destroyed in reverse order, so the queue goes before the server it talks to and
    // the folder it writes in.
    dmvtest::ScratchDir dir;
    Server server;
    DownloadManager downloads;
    int finishedCount = 0;
    QList<float> progress;
    QList<QPair<QUrl, QString>> errors;
};

using DownloadManagerTest = QueueFixture<LoopbackServer>;

// Progress is told once per download, from the number already dealt with: 90 * 0 / 3 = 0, 90 * 1 /
// 3 = 30, 90 * 2 / 3 = 60. The upper bound itself isn't reported; the end is told by finished.
TEST_F(DownloadManagerTest, ThreeDownloadsReportProgressThenFinish)
{
    downloads.progressMin = 0;
    downloads.progressMax = 90;
    for (const char* path : {"/one.bin", "/two.bin", "/three.bin"})
        downloads.enqueue(server.url(path));
    downloads.start();
    EXPECT_EQ(server.requested.size(), 0); // nothing goes out inside start()
    ASSERT_TRUE(runQueue());
    EXPECT_EQ(progress, (QList<float>{0.0f, 30.0f, 60.0f}));
    EXPECT_EQ(finishedCount, 1);
    EXPECT_TRUE(errors.isEmpty());
    // The requests arrive in the order of enqueueing.
    EXPECT_EQ(server.requested, (QStringList{"/one.bin", "/two.bin", "/three.bin"}));
    EXPECT_EQ(contents(file("one.bin")), "first");
    EXPECT_EQ(contents(file("three.bin")), "third");
    EXPECT_EQ(savedFiles(), (QStringList{"one.bin", "three.bin", "two.bin"}));
}

// The finish is delivered through the event loop and not from inside start() or appendUrls(), so a
// caller can still connect to the signal after starting. Appending an empty list to an idle queue
// also ends in a finish.
TEST_F(DownloadManagerTest, AnEmptyQueueFinishesOnTheNextTurn)
{
    downloads.start();
    EXPECT_EQ(finishedCount, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(finishedCount, 1);

    downloads.appendUrls({});
    EXPECT_EQ(finishedCount, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(finishedCount, 2);
    EXPECT_TRUE(progress.isEmpty());
}

TEST_F(DownloadManagerTest, AFailedDownloadIsReportedRemovedAndTheQueueGoesOn)
{
    // An older copy at the failing target survives the failure.
    QFile old(file("missing.bin"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("older copy");
    old.close();

    for (const char* path : {"/one.bin", "/missing.bin", "/three.bin"})
        downloads.enqueue(server.url(path));
    downloads.start();
    ASSERT_TRUE(runQueue());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].first, server.url("/missing.bin"));
    EXPECT_FALSE(errors[0].second.isEmpty());
    // The failed download takes its progress step like the others, so three entries give three
    // reports.
    EXPECT_EQ(progress.size(), 3);
    EXPECT_EQ(contents(file("missing.bin")), "older copy");
    EXPECT_EQ(contents(file("three.bin")), "third");
    EXPECT_EQ(savedFiles(), (QStringList{"missing.bin", "one.bin", "three.bin"})); // no partial left
}

// One redirect has a target, one has no Location header and one is a 304 without a body. The first
// is saved under the name of the address that was enqueued, redirect.bin, and not under that of
// its target.
TEST_F(DownloadManagerTest, RedirectsAreFollowedAndNeverSavedAsData)
{
    dmvtest::LogCapture log;
    downloads.enqueue(server.url("/redirect.bin"));
    downloads.enqueue(server.url("/nowhere.bin"));
    downloads.enqueue(server.url("/unchanged.bin"));
    downloads.start();
    ASSERT_TRUE(runQueue());
    EXPECT_EQ(contents(file("redirect.bin")), "target body");
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[0].first, server.url("/nowhere.bin"));
    EXPECT_FALSE(errors[0].second.isEmpty());
    // Qt sees no error in a 304; the queue does not count it as a saved file either.
    EXPECT_EQ(errors[1].first, server.url("/unchanged.bin"));
    EXPECT_TRUE(errors[1].second.contains("304")) << errors[1].second.toStdString();
    EXPECT_EQ(savedFiles(), QStringList{"redirect.bin"});
    EXPECT_TRUE(log.contains(Logger::ERROR, "Failed: "));
}

// The stalling path never closes its connection, so the timeout is what ends it. With the default
// of 30000 ms the elapsed check would fail, which shows that the 200 ms set here is in effect. The
// second entry proves that the queue moves on afterwards.
TEST_F(DownloadManagerTest, AStalledTransferTimesOut)
{
    EXPECT_EQ(downloads.transferTimeout(), 30000);
    downloads.setTransferTimeout(200);
    downloads.enqueue(server.url("/stall.bin"));
    downloads.enqueue(server.url("/one.bin"));
    QElapsedTimer clock;
    clock.start();
    downloads.start();
    ASSERT_TRUE(runQueue());
    EXPECT_LT(clock.elapsed(), 4000);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].first, server.url("/stall.bin"));
    EXPECT_TRUE(errors[0].second.contains("Connection timed out")) << errors[0].second.toStdString();
    EXPECT_EQ(savedFiles(), QStringList{"one.bin"});
}

TEST_F(DownloadManagerTest, DestroyedMidTransferLeavesNoPartialFile)
{
    // A separate queue is used because the fixture's own lives until the test is over, too late to
    // look at the folder afterwards.
    auto early = std::make_unique<DownloadManager>();
    early->networkManager->setProxy(QNetworkProxy::NoProxy);
    early->saveDirectory = downloads.saveDirectory;
    early->enqueue(server.url("/stall.bin"));
    early->start();
    // Waiting for the server to see the request makes sure that the transfer is under way. The
    // extra turn of the event loop gives the ten bytes a chance to arrive before the queue is
    // destroyed.
    ASSERT_TRUE(waitFor([this] { return server.requested.contains("/stall.bin"); }));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    early.reset();
    EXPECT_TRUE(savedFiles().isEmpty());
}

// The explicit name leads into a folder that doesn't exist. The target is opened before the
// request goes out, so the server sees nothing but /two.bin, while progress still counts both
// entries.
TEST_F(DownloadManagerTest, ATargetThatCannotBeOpenedIsReported)
{
    dmvtest::LogCapture log;
    downloads.enqueueEntry({server.url("/one.bin"), "no/such/folder/one.bin"});
    downloads.enqueue(server.url("/two.bin"));
    downloads.start();
    ASSERT_TRUE(runQueue());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].first, server.url("/one.bin"));
    EXPECT_TRUE(log.contains(Logger::ERROR, "Problem opening save file"));
    EXPECT_EQ(progress.size(), 2);
    EXPECT_EQ(contents(file("two.bin")), "second");
    EXPECT_EQ(server.requested, QStringList{"/two.bin"});
}

// append() starts an idle queue by itself, so there is no start() here. The stalled transfer is in
// flight when /one.bin is added; its timeout then appends /two.bin from inside the error handler,
// which puts it behind /one.bin.
TEST_F(DownloadManagerTest, URLsAppendedWhileDownloadingWaitTheirTurn)
{
    downloads.setTransferTimeout(300);
    // The exporter's fallback: on an error, append another URL for the same file.
    bool fellBack = false;
    // The flag limits the fallback to the first error, so a failing fallback couldn't keep feeding
    // the queue.
    QObject::connect(&downloads, &DownloadManager::onError, [this, &fellBack](QUrl, QString) {
        if (!fellBack)
            downloads.append(server.url("/two.bin"));
        fellBack = true;
    });
    downloads.append(server.url("/stall.bin"));
    ASSERT_TRUE(waitFor([this] { return server.requested.size() == 1; }));
    downloads.append(server.url("/one.bin")); // the queue is empty but a download is in flight
    ASSERT_TRUE(runQueue());
    // Further turns of the event loop give a second finish, if one were queued, the chance to show
    // up before the count is checked.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_EQ(finishedCount, 1);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(server.requested, (QStringList{"/stall.bin", "/one.bin", "/two.bin"}));
    EXPECT_EQ(contents(file("one.bin")), "first");
    EXPECT_EQ(contents(file("two.bin")), "second");
    EXPECT_EQ(savedFiles(), (QStringList{"one.bin", "two.bin"}));
}

// The path is decoded first and its last part taken after that: "..%2F..%2Fevil.sh" becomes
// "../../evil.sh" and then "evil.sh", which stays inside the folder. Paths that leave no usable
// name, such as "/" or "..", fall back to "download". A folder with a trailing slash doesn't get a
// second one, and an empty folder adds none.
TEST_F(DownloadManagerTest, TargetNamesComeFromTheDecodedUrlPath)
{
    struct Case {
        const char* url;
        const char* directory;
        const char* expected;
    };
    const Case cases[] = {
        {"http://127.0.0.1/files/a%20b.png", "out", "out/a b.png"},
        {"http://127.0.0.1/", "out", "out/download"},
        {"http://127.0.0.1", "out/", "out/download"},
        {"http://127.0.0.1/x.png", "out/", "out/x.png"},
        {"http://127.0.0.1/x.png", "", "x.png"},
        {"http://127.0.0.1/files/..%2F..%2Fevil.sh", "out", "out/evil.sh"},
        {"http://127.0.0.1/files/..", "out", "out/download"},
    };
    for (const Case& c : cases) {
        downloads.saveDirectory = c.directory;
        EXPECT_EQ(downloads.saveFileName({QUrl::fromEncoded(c.url), QString()}), c.expected) << c.url;
    }
    // A name given with the entry takes the place of the one from the address.
    downloads.saveDirectory = "out";
    EXPECT_EQ(downloads.saveFileName({QUrl("http://127.0.0.1/x.png"), "given.bin"}), "out/given.bin");
}

// Numbers start at 0 and go up to the first free name: x.png is taken, so the two downloads become
// x.png.0 and x.png.1.
TEST_F(DownloadManagerTest, WithoutOverwriteNewFilesGetNumberedNames)
{
    downloads.overwriteExisting = false;
    QFile existing(file("x.png"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("original");
    existing.close();
    // Asking for the name doesn't reserve it, so the first download below still gets x.png.0.
    EXPECT_EQ(downloads.saveFileName({server.url("/x.png"), QString()}), file("x.png.0"));

    downloads.appendUrls({server.url("/x.png").toString(), server.url("/x.png").toString()});
    ASSERT_TRUE(runQueue());
    EXPECT_EQ(savedFiles(), (QStringList{"x.png", "x.png.0", "x.png.1"}));
    EXPECT_EQ(contents(file("x.png")), "original");
    EXPECT_EQ(contents(file("x.png.1")), "x");
}

// The request keeps the encoded path, which is how the server finds its entry, while the file on
// disk has the decoded name.
TEST_F(DownloadManagerTest, SpacedNamesAndTheRootAreSavedUnderTheirNames)
{
    downloads.enqueue(server.url("/files/a%20b.png"));
    downloads.enqueue(server.url("/"));
    downloads.start();
    ASSERT_TRUE(runQueue());
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(contents(file("a b.png")), "spaced");
    EXPECT_EQ(contents(file("download")), "root");
}

} // namespace

// A download bigger than the queue takes fails and leaves nothing; a redirect loop ends after
// a few turns.
TEST_F(DownloadManagerTest, OversizedDownloadsAndRedirectLoopsFailWithinBounds)
{
    // 65536 bytes against a cap of 1024, while the five bytes of /one.bin between the two failures
    // fit under it.
    server.bodies["/big.bin"] = QByteArray(64 * 1024, 'b');
    downloads.maximumBytes = 1024;
    downloads.enqueue(server.url("/big.bin"));
    downloads.enqueue(server.url("/one.bin"));
    downloads.enqueue(server.url("/loop.bin"));
    downloads.start();
    ASSERT_TRUE(runQueue());
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[0].first, server.url("/big.bin"));
    EXPECT_TRUE(errors[0].second.contains("larger than 1024")) << errors[0].second.toStdString();
    EXPECT_EQ(errors[1].first, server.url("/loop.bin"));
    EXPECT_EQ(savedFiles(), QStringList{"one.bin"});
    // The first request plus one for each redirect followed; the answer to the last one is not
    // followed any more.
    EXPECT_EQ(server.requested.count("/loop.bin"), DownloadManager::kMaxRedirects + 1);
}

namespace {

using dmvtest::FakeHttpServer;

// The queue against stand-in servers that misbehave without end: bodies far beyond the cap,
// redirects off the host; with the program's thread late after each request has gone out.
class BoundedDownloadTest : public QueueFixture<FakeHttpServer> {
protected:
    // The base version must run first, since it connects the signals and sets the folder. It also
    // turned off the proxy on the manager being replaced, so the new one needs that again. The
    // queue is the parent of the new manager and deletes it with itself.
    void SetUp() override
    {
        QueueFixture::SetUp();
        downloads.networkManager = new dmvtest::LateNetworkManager(&downloads);
        downloads.networkManager->setProxy(QNetworkProxy::NoProxy);
    }
};

} // namespace

// Two gigabytes announced, chunks without end, or a redirect whose own body never ends, from a
// server that sends as fast as the connection takes them while the program's thread is busy
// elsewhere (a frame being drawn): the transfer stops at the cap, no more than a few blocks of it
// are held, and the next download runs.
TEST_F(BoundedDownloadTest, ACappedDownloadStopsAtItsCapWhateverTheServerSends)
{
    using Flood = dmvtest::FloodServer;
    for (const Flood::EBody body : {Flood::EBody::Announced, Flood::EBody::Chunked, Flood::EBody::RedirectChunked}) {
        const char* name = body == Flood::EBody::Announced ? "announced"
                           : body == Flood::EBody::Chunked ? "chunked"
                                                           : "redirect";
        SCOPED_TRACE(name);
        Flood flood(body);
        ASSERT_TRUE(flood.listening());
        // The same queue serves all three rounds, so the results of the round before have to be
        // cleared; otherwise the loop below would end at once on the old count.
        finishedCount = 0;
        errors.clear();
        server.handler = [](const FakeHttpServer::Request&) { return FakeHttpServer::Response{200, "small"}; };
        downloads.maximumBytes = 4096;
        downloads.enqueue(QUrl(flood.url("hash.csv")));
        downloads.enqueue(QUrl(server.url("after.bin")));
        // Taken before the start, so the growth measured later covers the whole transfer.
        const dmvtest::PeakMemory memory;
        downloads.start();
        QElapsedTimer clock;
        clock.start();
        // A reading without bound is cut short, before it fills the machine's memory.
        while (finishedCount == 0 && clock.elapsed() < 30000 && flood.sentBytes() < (64LL << 20)) {
            // Sleeping outside the event loop plays the busy thread: the flood goes on sending for
            // 100 ms while nothing here reads. Data that piles up meanwhile must not be taken in
            // without limit on the next turn.
            QThread::msleep(100);
            QCoreApplication::processEvents();
        }
        // The loop can also end on its time limit or at 64 MiB sent, so a missing finish means
        // that the transfer was not stopped.
        ASSERT_EQ(finishedCount, 1) << flood.sentBytes() << " bytes sent and still reading";
        const long long growth = memory.growthBytes();
        std::printf("[ bounded ] %s: %.1f MiB sent before the stop, peak +%.1f MiB\n", name,
                    static_cast<double>(flood.sentBytes()) / (1 << 20), static_cast<double>(growth) / (1 << 20));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].second.contains("larger than 4096")) << errors[0].second.toStdString();
        // What the system's socket buffers hold beyond the cap, no more.
        EXPECT_LT(flood.sentBytes(), 24LL << 20);
        // 24 MiB is far above the cap of 4096 bytes, leaving room for buffers, yet far below the
        // 64 MiB at which the loop gives up.
        EXPECT_LT(growth, 24LL << 20);
        EXPECT_EQ(savedFiles(), QStringList{"after.bin"});
        // Removed so that the file found in the next round must come from that round.
        QFile::remove(QString::fromStdString(dir.file("after.bin")));
    }
}

// A redirect is followed on the host asked and no further: not to another address, not to
// another port of it, never from HTTPS down to HTTP. Nothing connects where it was sent.
TEST_F(BoundedDownloadTest, RedirectsStayOnTheHostAndNeverGoFromHttpsToHttp)
{
    // Hosts compare without regard to case, and a port left out equals the default of its scheme,
    // so "DLC.Example:443" is the same place as "dlc.example" over HTTPS. Going up from HTTP to
    // HTTPS is allowed although the default port changes with it. A longer name that merely begins
    // with the asked host is a different host.
    struct Rule {
        const char* asked;
        const char* to;
        bool allowed;
    } const rules[] = {
        {"https://dlc.example/a/x.mod", "https://dlc.example/b/x.mod", true},
        {"https://dlc.example/x.mod", "https://DLC.Example:443/x.mod", true},
        {"http://dlc.example/x.mod", "https://dlc.example/x.mod", true},
        {"https://dlc.example/x.mod", "http://dlc.example/x.mod", false},
        {"https://dlc.example/x.mod", "https://dlc.example.evil/x.mod", false},
        {"https://dlc.example/x.mod", "https://dlc.example:8443/x.mod", false},
        {"http://127.0.0.1:8080/x.mod", "http://192.0.2.1/x.mod", false},
        {"https://dlc.example/x.mod", "file:///etc/passwd", false},
        {"https://dlc.example/x.mod", "ftp://dlc.example/x.mod", false},
    };
    for (const Rule& r : rules)
        EXPECT_EQ(DownloadManager::isRedirectAllowed(QUrl(r.asked), QUrl(r.to)), r.allowed) << r.asked << " -> " << r.to;

    // The certificates get a folder of their own, so they don't turn up among the saved files.
    const dmvtest::ScratchDir tls;
    dmvtest::TestCertificates certificates;
    ASSERT_TRUE(certificates.make(QString::fromStdString(tls.path())));
    // A second loopback address stands for another host, and a second server on the usual address
    // for another port. Both would answer with 200, so a redirect followed by mistake would show
    // as a saved file and a connection.
    FakeHttpServer elsewhere(QHostAddress(QStringLiteral("127.0.0.2")));
    FakeHttpServer otherPort;
    FakeHttpServer secure;
    ASSERT_TRUE(elsewhere.listening() && otherPort.listening());
    ASSERT_TRUE(secure.enableTls(certificates.serverCert, certificates.serverKey));
    // Makes the queue accept the certificate of the local HTTPS server; without it, down.bin would
    // fail before its redirect is ever seen.
    ASSERT_TRUE(downloads.trustAuthoritiesIn(certificates.caFile));
    for (FakeHttpServer* target : {&elsewhere, &otherPort})
        target->handler = [](const FakeHttpServer::Request&) { return FakeHttpServer::Response{200, "not ours"}; };
    const auto moved = [](const QString& to) {
        return FakeHttpServer::Response{302, "moved", false, false, {"Location: " + to.toUtf8()}};
    };
    // The target of /here.bin is a bare path, which is resolved against the address asked and so
    // stays on the same host and port.
    server.handler = [&](const FakeHttpServer::Request& request) {
        if (request.path() == "/away.bin")
            return moved(elsewhere.url("file.bin"));
        if (request.path() == "/port.bin")
            return moved(otherPort.url("file.bin"));
        if (request.path() == "/here.bin")
            return moved("/file.bin");
        return FakeHttpServer::Response{200, "file"};
    };
    // Swapping the scheme keeps host and port as they were, so the step down from HTTPS is the one
    // difference that can cause the refusal.
    secure.handler = [&](const FakeHttpServer::Request& request) {
        if (request.path() == "/down.bin")
            return moved(QString(secure.url("file.bin")).replace("https://", "http://"));
        return FakeHttpServer::Response{200, "file"};
    };
    for (const char* path : {"away.bin", "port.bin", "here.bin"})
        downloads.enqueue(QUrl(server.url(path)));
    downloads.enqueue(QUrl(secure.url("down.bin")));
    downloads.start();
    ASSERT_TRUE(runQueue());
    // The three refusals are away.bin, port.bin and down.bin. Checking the error text makes sure
    // that they failed by the redirect rule and not by, say, a failed connection.
    ASSERT_EQ(errors.size(), 3);
    for (const auto& error : errors)
        EXPECT_TRUE(error.second.contains("was refused")) << error.first.toString().toStdString() << ": "
                                                          << error.second.toStdString();
    EXPECT_EQ(elsewhere.connections, 0);
    EXPECT_EQ(otherPort.connections, 0);
    // The one connection is the request for down.bin itself; following its redirect would have
    // opened another to the same port.
    EXPECT_EQ(secure.connections, 1);
    EXPECT_EQ(savedFiles(), QStringList{"here.bin"});
}
