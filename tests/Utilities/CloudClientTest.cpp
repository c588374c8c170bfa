// The cloud storage client against a stand-in service on this machine: downloads are bounded.
#include <gtest/gtest.h>

#include <QFile>

#include "Utilities/CloudClient.h"
#include "Utilities/ServiceSettings.h"
#include "support/FakeHttpServer.h"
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
