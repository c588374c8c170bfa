// Replies held to their cap and to the redirect rule, against loopback servers that answer
// too much, without end, or elsewhere.
#include <gtest/gtest.h>

#include "Utilities/BoundedReply.h"
#include "support/FakeHttpServer.h"
#include "support/FloodServer.h"
#include "support/LateNetworkManager.h"
#include "support/TestCertificates.h"
#include "support/TestSupport.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QThread>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

using dmvtest::FakeHttpServer;
using utilities::BoundedReply;

struct Outcome {
    bool finished = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString refusal;
    QByteArray body;
};

// One request through a watcher, its body read once it finished; `busy` makes the program slow
// to take what comes (a frame being drawn between two turns of the event loop). A flood that
// is read without bound is given up on before it fills the machine's memory.
Outcome fetch(QNetworkAccessManager& network, const QUrl& url, qint64 cap, const QByteArray& verb = "GET",
              const QByteArray& body = QByteArray(), bool busy = false, const dmvtest::FloodServer* flood = nullptr)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(20000);
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain"));
    QNetworkReply* reply = body.isEmpty() ? BoundedReply::send(network, request, verb, cap)
                                          : BoundedReply::send(network, request, verb, body, cap);
    Outcome out;
    QObject::connect(reply, &QNetworkReply::finished, reply, [&]() {
        out.finished = true;
        out.error = reply->error();
        out.refusal = BoundedReply::refusalOf(reply);
        out.body = BoundedReply::bodyOf(reply);
    });
    QElapsedTimer clock;
    clock.start();
    while (!out.finished && clock.elapsed() < dmvtest::scaled(15000) && (!flood || flood->sentBytes() < (64LL << 20))) {
        if (busy)
            QThread::msleep(100);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    if (!out.finished) {
        QObject::disconnect(reply, nullptr, nullptr, nullptr);
        reply->abort();
    }
    delete reply;
    return out;
}

// Two gigabytes announced, chunks without end, a redirect whose own body never ends (left unread,
// its target another such redirect) and a redirect to chunks without end, from a server that sends as fast as the connection takes them
// while the program is slow, also the moment each request has gone out (a GET starts within the
// call, a POST on the loop's next turn): each stops at once or at its cap, with no more than a
// few blocks held, and goes nowhere else.
TEST(BoundedReply, AnAnswerWithoutEndStopsAtItsCap)
{
    using Flood = dmvtest::FloodServer;
    struct Case {
        Flood::EBody body;
        bool late;
        const char* verb;
        const char* name;
        const char* why;
        int connections;
    } const cases[] = {
        {Flood::EBody::Announced, false, "GET", "announced", "larger than 65536 bytes", 1},
        {Flood::EBody::Chunked, false, "GET", "chunked", "larger than 65536 bytes", 1},
        {Flood::EBody::RedirectChunked, false, "GET", "redirect", "a redirect after a redirect", 2},
        {Flood::EBody::Announced, true, "GET", "announced, late", "larger than 65536 bytes", 1},
        {Flood::EBody::Chunked, true, "GET", "chunked, late", "larger than 65536 bytes", 1},
        {Flood::EBody::Chunked, true, "POST", "chunked POST, late", "larger than 65536 bytes", 1},
        {Flood::EBody::Redirected, true, "GET", "redirected, late", "larger than 65536 bytes", 2},
        {Flood::EBody::Redirected, true, "POST", "redirected POST, late", "larger than 65536 bytes", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Flood flood(c.body);
        ASSERT_TRUE(flood.listening());
        std::unique_ptr<QNetworkAccessManager> network(c.late ? new dmvtest::LateNetworkManager : new QNetworkAccessManager);
        const dmvtest::PeakMemory memory;
        const QByteArray verb(c.verb);
        const Outcome out = fetch(*network, QUrl(flood.url("answer.json")), 64 * 1024, verb,
                                  verb == "POST" ? QByteArray("form=1") : QByteArray(), true, &flood);
        const long long growth = memory.growthBytes();
        std::printf("[ bounded ] %s: %.1f MiB sent before the stop, peak +%.1f MiB\n", c.name,
                    static_cast<double>(flood.sentBytes()) / (1 << 20), static_cast<double>(growth) / (1 << 20));
        ASSERT_TRUE(out.finished);
        EXPECT_NE(out.error, QNetworkReply::NoError);
        EXPECT_TRUE(out.refusal.contains(c.why)) << out.refusal.toStdString();
        EXPECT_TRUE(out.body.isEmpty());
        // What the system's socket buffers hold beyond the cap, no more.
        EXPECT_LT(flood.sentBytes(), 24LL << 20);
        EXPECT_LT(growth, 24LL << 20);
        EXPECT_EQ(flood.connections(), c.connections);
    }
}

TEST(BoundedReply, AnAnswerUpToItsCapIsKeptWholeAndOneByteMoreIsNot)
{
    FakeHttpServer server;
    const QByteArray full(4096, 'a');
    server.handler = [&](const FakeHttpServer::Request& r) {
        return FakeHttpServer::Response{200, r.path() == "/full" ? full : full + 'b'};
    };
    QNetworkAccessManager network;
    const Outcome kept = fetch(network, QUrl(server.url("full")), 4096);
    EXPECT_EQ(kept.error, QNetworkReply::NoError);
    EXPECT_TRUE(kept.refusal.isEmpty());
    EXPECT_EQ(kept.body, full);
    const Outcome over = fetch(network, QUrl(server.url("over")), 4096);
    EXPECT_NE(over.error, QNetworkReply::NoError);
    EXPECT_TRUE(over.refusal.contains("larger than 4096 bytes")) << over.refusal.toStdString();
    EXPECT_TRUE(over.body.isEmpty());
}

// A redirect on the host asked is followed as HTTP has it (a 307 sends the same POST again, a
// 303 turns it into a GET), its own body unread however large it says it is; one to another
// address or port of this machine, one from HTTPS down to HTTP and a second one are refused
// before anything connects where they point.
TEST(BoundedReply, RedirectsAreFollowedOnTheHostAskedAndNowhereElse)
{
    const dmvtest::ScratchDir tls;
    dmvtest::TestCertificates certificates;
    ASSERT_TRUE(certificates.make(QString::fromStdString(tls.path())));
    FakeHttpServer server;
    FakeHttpServer elsewhere(QHostAddress(QStringLiteral("127.0.0.2")));
    FakeHttpServer otherPort;
    FakeHttpServer secure;
    ASSERT_TRUE(server.listening() && elsewhere.listening() && otherPort.listening());
    ASSERT_TRUE(secure.enableTls(certificates.serverCert, certificates.serverKey));
    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusted = before;
    trusted.setCaCertificates(trusted.caCertificates() + QSslCertificate::fromPath(certificates.caFile));
    QSslConfiguration::setDefaultConfiguration(trusted);

    const auto moved = [](int status, const QString& to) {
        return FakeHttpServer::Response{status, "moved", false, false, {"Location: " + to.toUtf8()}};
    };
    server.handler = [&](const FakeHttpServer::Request& r) {
        if (r.path() == "/keep")
            return moved(307, "/landed");
        if (r.path() == "/see")
            return moved(303, "/landed");
        if (r.path() == "/away")
            return moved(302, elsewhere.url("landed"));
        if (r.path() == "/port")
            return moved(302, otherPort.url("landed"));
        if (r.path() == "/twice")
            return moved(302, "/keep");
        if (r.path() == "/heavy") {
            FakeHttpServer::Response heavy = moved(302, "/landed");
            heavy.announcedLength = 0x7fffffff;
            return heavy;
        }
        return FakeHttpServer::Response{200, r.method + " landed " + r.body};
    };
    secure.handler = [&](const FakeHttpServer::Request& r) {
        if (r.path() == "/down")
            return moved(302, QString(secure.url("landed")).replace("https://", "http://"));
        return FakeHttpServer::Response{200, "secure landed"};
    };
    for (FakeHttpServer* target : {&elsewhere, &otherPort})
        target->handler = [](const FakeHttpServer::Request&) { return FakeHttpServer::Response{200, "not ours"}; };

    struct Case {
        QString url;
        QByteArray verb;
        QByteArray answer; // empty: refused
        const char* why;
    } const cases[] = {
        {server.url("keep"), "POST", "POST landed form=1", ""},
        {server.url("see"), "POST", "GET landed ", ""},
        {server.url("away"), "GET", "", "was refused"},
        {server.url("port"), "GET", "", "was refused"},
        {server.url("heavy"), "GET", "GET landed ", ""},
        {server.url("twice"), "GET", "", "a redirect after a redirect"},
        {secure.url("down"), "GET", "", "was refused"},
    };
    QNetworkAccessManager network;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        const Outcome out = fetch(network, QUrl(c.url), 4096, c.verb, c.verb == "POST" ? "form=1" : QByteArray());
        ASSERT_TRUE(out.finished);
        EXPECT_EQ(out.body, c.answer);
        if (c.answer.isEmpty()) {
            EXPECT_NE(out.error, QNetworkReply::NoError);
            EXPECT_TRUE(out.refusal.contains(c.why)) << out.refusal.toStdString();
        } else {
            EXPECT_EQ(out.error, QNetworkReply::NoError) << out.refusal.toStdString();
        }
    }
    EXPECT_EQ(elsewhere.connections, 0);
    EXPECT_EQ(otherPort.connections, 0);
    EXPECT_EQ(server.to("/landed").size(), 3u);
    QSslConfiguration::setDefaultConfiguration(before);
}

// A 307 sends the request again with its whole body, whatever holds it (bytes, a file, a form),
// and the reply is the answer where it landed: its status, its address, its body.
TEST(BoundedReply, ARedirectKeepingTheMethodSendsTheWholeBodyAgain)
{
    FakeHttpServer server;
    ASSERT_TRUE(server.listening());
    server.handler = [](const FakeHttpServer::Request& r) {
        if (r.path() == "/keep")
            return FakeHttpServer::Response{307, "moved", false, false, {"Location: /landed"}};
        return FakeHttpServer::Response{201, r.method + " landed"};
    };
    const dmvtest::ScratchDir scratch;
    QFile file(QString::fromStdString(scratch.file("upload.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(100000, 'f'));
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));

    QNetworkAccessManager network;
    const QNetworkRequest request(QUrl(server.url("keep")));
    const std::function<QNetworkReply*()> sends[] = {
        [&]() { return BoundedReply::send(network, request, "PUT", QByteArray("bytes"), 4096); },
        [&]() { return BoundedReply::send(network, request, "PATCH", &file, 4096); },
        [&]() {
            auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
            QHttpPart text;
            text.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"text\""));
            text.setBody("a field");
            form->append(text);
            auto* attached = new QFile(file.fileName(), form);
            attached->open(QIODevice::ReadOnly);
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"file\""));
            part.setBodyDevice(attached);
            form->append(part);
            QNetworkReply* reply = BoundedReply::send(network, request, "POST", form, 4096);
            form->setParent(reply);
            return reply;
        },
    };
    for (const auto& send : sends) {
        server.requests.clear();
        std::unique_ptr<QNetworkReply> reply(send());
        ASSERT_TRUE(dmvtest::waitFor([&] { return reply->isFinished(); }));
        EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
        EXPECT_EQ(reply->url(), QUrl(server.url("landed")));
        ASSERT_EQ(server.requests.size(), 2u);
        const FakeHttpServer::Request& first = server.requests[0];
        const FakeHttpServer::Request& again = server.requests[1];
        SCOPED_TRACE(first.method.toStdString());
        EXPECT_EQ(BoundedReply::bodyOf(reply.get()), first.method + " landed");
        EXPECT_EQ(again.method, first.method);
        EXPECT_FALSE(first.body.isEmpty());
        EXPECT_EQ(again.body, first.body);
    }
}

} // namespace
