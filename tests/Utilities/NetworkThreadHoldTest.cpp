// Holding the thread in which Qt reads a manager's answers, against a stand-in server on this machine.
#include <gtest/gtest.h>

#include "Utilities/DownloadManager.h"
#include "Utilities/NetworkThreadHold.h"
#include "support/FakeHttpServer.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace {

using dmvtest::FakeHttpServer;
using utilities::NetworkThreadHold;

struct NetworkThreadHoldTest : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(server.listening());
        server.handler = [](const FakeHttpServer::Request&) { return FakeHttpServer::Response{200, "answer"}; };
        for (QNetworkAccessManager* manager : {&held, &other})
            manager->setProxy(QNetworkProxy::NoProxy);
    }

    QNetworkRequest request() const { return QNetworkRequest(QUrl(server.url("file.bin"))); }

    FakeHttpServer server;
    QNetworkAccessManager held;
    QNetworkAccessManager other;
};

// A request made while its manager's thread is held does not go out, even on the manager's very
// first request, while another manager's does; once released it is answered.
TEST_F(NetworkThreadHoldTest, ARequestMadeWhileHeldGoesOutOnlyOnceReleased)
{
    auto hold = std::make_unique<NetworkThreadHold>(held);
    std::unique_ptr<QNetworkReply> waiting(held.get(request()));
    std::unique_ptr<QNetworkReply> meanwhile(other.get(request()));
    ASSERT_TRUE(dmvtest::waitFor([&] { return meanwhile->isFinished(); }));
    EXPECT_EQ(meanwhile->readAll(), "answer");
    EXPECT_EQ(server.connections, 1);
    EXPECT_FALSE(waiting->isFinished());

    hold.reset();
    ASSERT_TRUE(dmvtest::waitFor([&] { return waiting->isFinished(); }));
    EXPECT_EQ(waiting->readAll(), "answer");
    EXPECT_EQ(server.connections, 2);
}

// A limited request whose reply is dropped before its limit was on its way leaves the thread
// free: the next request is answered long before a forgotten hold would let the thread go.
TEST_F(NetworkThreadHoldTest, AReplyDroppedAtOnceLeavesTheThreadFree)
{
    delete DownloadManager::limitReadAhead(held, [&]() { return held.get(request()); });
    std::unique_ptr<QNetworkReply> next(held.get(request()));
    QElapsedTimer clock;
    clock.start();
    while (!next->isFinished() && clock.elapsed() < NetworkThreadHold::kLongestHoldMs / 2)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(next->isFinished());
    EXPECT_EQ(next->readAll(), "answer");
}

} // namespace
