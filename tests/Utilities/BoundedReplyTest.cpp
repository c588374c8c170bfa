// Replies held to their cap and to the redirect rule, against loopback servers that answer
// too much, without end, or elsewhere.
#include <gtest/gtest.h>

#include "Utilities/BoundedReply.h"
#include "support/FakeHttpServer.h"
#include "support/FloodServer.h"
#include "support/TestCertificates.h"
#include "support/TestSupport.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QThread>

#include <cstdio>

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
// to take what comes (a frame being drawn between two turns of the event loop).
Outcome fetch(QNetworkAccessManager& network, const QUrl& url, qint64 cap, const QByteArray& verb = "GET",
              const QByteArray& body = QByteArray(), bool busy = false)
{
    QNetworkRequest request(url);
    BoundedReply::prepare(request);
    request.setTransferTimeout(20000);
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain"));
    QNetworkReply* reply = network.sendCustomRequest(request, verb, body);
    BoundedReply::watch(reply, cap);
    Outcome out;
    QObject::connect(reply, &QNetworkReply::finished, reply, [&]() {
        out.finished = true;
        out.error = reply->error();
        out.refusal = BoundedReply::refusalOf(reply);
        out.body = BoundedReply::bodyOf(reply);
    });
    QElapsedTimer clock;
    clock.start();
    while (!out.finished && clock.elapsed() < dmvtest::scaled(15000)) {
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

// Two gigabytes announced, chunks without end, and a redirect whose own body never ends, from
// a server that sends as fast as the connection takes them while the program is slow: each
// stops at once or at its cap, with no more than a few blocks held, and goes nowhere else.
TEST(BoundedReply, AnAnswerWithoutEndStopsAtItsCap)
{
    using Flood = dmvtest::FloodServer;
    struct Case {
        Flood::EBody body;
        const char* name;
        const char* why;
    } const cases[] = {
        {Flood::EBody::Announced, "announced", "larger than 65536 bytes"},
        {Flood::EBody::Chunked, "chunked", "larger than 65536 bytes"},
        {Flood::EBody::RedirectChunked, "redirect", "a redirect whose length is not announced"},
    };
    QNetworkAccessManager network;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Flood flood(c.body);
        ASSERT_TRUE(flood.listening());
        const dmvtest::PeakMemory memory;
        const Outcome out = fetch(network, QUrl(flood.url("answer.json")), 64 * 1024, "GET", QByteArray(), true);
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
        EXPECT_EQ(flood.connections(), 1);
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
// 303 turns it into a GET); one to another address or port of this machine, one from HTTPS down
// to HTTP, one whose body is larger than the answer may be, and a second one are refused before
// anything connects where they point.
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
        {server.url("heavy"), "GET", "", "larger than 4096 bytes"},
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
    EXPECT_EQ(server.to("/landed").size(), 2u);
    QSslConfiguration::setDefaultConfiguration(before);
}

} // namespace
