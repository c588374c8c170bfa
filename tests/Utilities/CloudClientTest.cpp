// The cloud storage client against a stand-in service on this machine: downloads are bounded.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QNetworkRequest>
#include <QThread>

#include <cstdio>

#include "Utilities/CloudClient.h"
#include "Utilities/ServiceSettings.h"
#include "support/FakeHttpServer.h"
#include "support/FloodServer.h"
#include "support/LateNetworkManager.h"
#include "support/TestSupport.h"

namespace {

using dmvtest::FakeHttpServer;

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The listing's sizes come from the service and may be wrong: the download holds to its own cap,
// keeps nothing past it and leaves the local file as it was.
TEST(CloudClient, ADownloadPastItsCapFailsAndLeavesTheLocalFileAsItWas)
{
    FakeHttpServer server;
    const QByteArray body(5000, 'z');
    server.handler = [&](const FakeHttpServer::Request&) { return FakeHttpServer::Response{200, body}; };
    utilities::ServiceSettings settings;
    settings.cloudContentHost = server.url();
    utilities::CloudClient client(QStringLiteral("token"), settings);
    dmvtest::ScratchDir scratch;
    const QString local = QString::fromStdString(scratch.file("archive.dmva"));

    const struct {
        qint64 cap;
        bool fetched;
    } cases[] = {{-1, true}, {5000, true}, {4999, false}, {0, false}};
    for (const auto& c : cases) {
        {
            QFile before(local);
            ASSERT_TRUE(before.open(QIODevice::WriteOnly));
            before.write("before");
        }
        qint64 received = -1;
        const bool fetched = client.downloadFile(QStringLiteral("/archive.dmva"), local, c.cap,
                                                 [&](qint64 done, qint64) { received = done; });
        EXPECT_EQ(fetched, c.fetched) << "cap " << c.cap;
        EXPECT_EQ(readAll(local), c.fetched ? body : QByteArray("before")) << "cap " << c.cap;
        if (c.fetched)
            EXPECT_EQ(received, body.size()) << "cap " << c.cap;
    }
}

} // namespace

namespace {

// A service that sends without end while the program is slow to take it (each progress report
// waits), also the moment the request has gone out: the download stops at its cap and holds no
// more than a few blocks of what came.
TEST(CloudClient, ADownloadFromAServiceThatNeverEndsStopsAtItsCap)
{
    using Flood = dmvtest::FloodServer;
    dmvtest::ScratchDir scratch;
    const QString local = QString::fromStdString(scratch.file("archive.dmva"));
    const auto slowly = [](qint64, qint64) { QThread::msleep(100); };
    for (const bool late : {false, true}) {
        for (const Flood::EBody body : {Flood::EBody::Announced, Flood::EBody::Chunked}) {
            SCOPED_TRACE(late ? "late after the start" : "");
            Flood flood(body);
            ASSERT_TRUE(flood.listening());
            const dmvtest::PeakMemory memory;
            if (late) {
                dmvtest::LateNetworkManager network;
                QNetworkRequest request(utilities::CloudClient::routeUrl(flood.url(QString()), "2/files/download"));
                request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
                QBuffer sink;
                sink.open(QIODevice::WriteOnly);
                const utilities::CloudClient::Reply reply
                    = utilities::CloudClient::send(network, request, QByteArray(), nullptr, &sink, 64 * 1024, slowly);
                EXPECT_FALSE(reply.ok());
                EXPECT_TRUE(reply.errorText.contains("larger than")) << reply.errorText.toStdString();
            } else {
                utilities::ServiceSettings settings;
                settings.cloudContentHost = flood.url(QString());
                utilities::CloudClient client(QStringLiteral("token"), settings);
                EXPECT_FALSE(client.downloadFile(QStringLiteral("/archive.dmva"), local, 64 * 1024, slowly));
                EXPECT_FALSE(QFile::exists(local));
            }
            std::printf("[ bounded ] %s%s: %.1f MiB sent before the stop, peak +%.1f MiB\n",
                        body == Flood::EBody::Announced ? "announced" : "chunked", late ? " (late)" : "",
                        static_cast<double>(flood.sentBytes()) / (1 << 20),
                        static_cast<double>(memory.growthBytes()) / (1 << 20));
            EXPECT_LT(flood.sentBytes(), 24LL << 20);
            EXPECT_LT(memory.growthBytes(), 24LL << 20);
        }
    }
}

} // namespace
