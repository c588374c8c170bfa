// One program per library: a later start on a library hands its files to the program holding it.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QtEndian>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "GUI_QML/InstanceChannel.h"
#include "support/TestSupport.h"
#include "support/WaitFor.h"

namespace {

using qml::InstanceChannel;
using EStart = InstanceChannel::EStart;

// Scratch folders for the libraries and for the locks and sockets, never the user's own.
struct Folders {
    dmvtest::ScratchDir scratch;
    QString library(const QString& name) const
    {
        const QString path = QString::fromStdString(scratch.path()) + "/" + name;
        QDir().mkpath(path);
        return path;
    }
    InstanceChannel::Options options(int waitMs = 5000) const
    {
        InstanceChannel::Options options;
        options.folder = QString::fromStdString(scratch.path()) + "/runtime";
        options.waitMs = waitMs;
        return options;
    }
};

// Runs work on a thread of its own (as a second process would block) while this thread's
// events go on, so the channel that listens here can answer.
void beside(const std::function<void()>& work)
{
    std::atomic<bool> done{false};
    std::thread thread([&] {
        work();
        done = true;
    });
    const bool ended = dmvtest::waitFor([&] { return done.load(); }, 30000);
    thread.join();
    EXPECT_TRUE(ended);
}

// The answer of the channel listening at the path to these bytes: "ok\n", "no\n", or "" when
// it closed without a word.
QByteArray answerTo(const QString& socketPath, const QByteArray& bytes)
{
    QByteArray reply;
    beside([&] {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        if (!socket.waitForConnected(2000))
            return;
        socket.write(bytes);
        socket.waitForBytesWritten(2000);
        while (reply.size() < 3 && socket.waitForReadyRead(dmvtest::scaled(2000)))
            reply += socket.readAll();
        reply += socket.readAll();
    });
    return reply;
}

QByteArray header(const char* magic, quint32 length)
{
    QByteArray bytes(magic, 4);
    bytes.resize(8);
    qToBigEndian<quint32>(length, bytes.data() + 4);
    return bytes;
}

QByteArray withHeader(const QByteArray& payload) { return header("DMVH", quint32(payload.size())) + payload; }

TEST(InstanceChannelTest, ALaterStartOnTheLibraryHandsItsFilesToTheFirstAndEnds)
{
    const struct {
        const char* what;
        QStringList files;
    } cases[] = {
        {"one archive", {"/home/someone/house.dmva"}},
        {"none: the window only", {}},
        {"several, with spaces and accents", {"/tmp/a b/Maison été.dmva", "/tmp/second.dmva", "/x.dmva"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Folders folders;
        InstanceChannel first(folders.library("lib"), folders.options());
        ASSERT_EQ(first.start({}), EStart::First);
        QSignalSpy handed(&first, &InstanceChannel::filesHandedOver);
        EStart later = EStart::First;
        beside([&] {
            InstanceChannel second(folders.library("lib"), folders.options());
            later = second.start(c.files);
        });
        EXPECT_EQ(later, EStart::HandedOver);
        ASSERT_TRUE(dmvtest::waitFor([&] { return handed.count() == 1; }));
        EXPECT_EQ(handed.at(0).at(0).toStringList(), c.files);
    }
}

TEST(InstanceChannelTest, StartsOnOtherLibrariesRunSideBySide)
{
    Folders folders;
    InstanceChannel first(folders.library("one"), folders.options());
    InstanceChannel second(folders.library("two"), folders.options());
    EXPECT_EQ(first.start({}), EStart::First);
    EXPECT_EQ(second.start({"/tmp/x.dmva"}), EStart::First);
    EXPECT_NE(first.socketPath(), second.socketPath());
    // The same library through a link is the same library.
    const QString link = QString::fromStdString(folders.scratch.path()) + "/link";
    ASSERT_TRUE(QFile::link(folders.library("one"), link));
    InstanceChannel third(link, folders.options());
    EXPECT_EQ(third.socketPath(), first.socketPath());
}

TEST(InstanceChannelTest, TheLibraryIsFreeOnceTheProgramHoldingItHasGone)
{
    Folders folders;
    auto first = std::make_unique<InstanceChannel>(folders.library("lib"), folders.options());
    ASSERT_EQ(first->start({}), EStart::First);
    first.reset();
    InstanceChannel next(folders.library("lib"), folders.options());
    EXPECT_EQ(next.start({"/tmp/x.dmva"}), EStart::First);
}

// A program that crashed leaves its socket behind, and its lock file: neither keeps the next
// start from taking the library, which then takes hand-overs itself.
TEST(InstanceChannelTest, TheSocketOfAProgramThatCrashedIsTakenOver)
{
    Folders folders;
    InstanceChannel probe(folders.library("lib"), folders.options());
    {
        const int lock = ::open(probe.lockPath().toLocal8Bit().constData(), O_RDWR | O_CREAT, 0600);
        ASSERT_GE(lock, 0);
        ::close(lock);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, probe.socketPath().toLocal8Bit().constData(), sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
        ASSERT_TRUE(QFileInfo::exists(probe.socketPath()));
    }
    QElapsedTimer clock;
    clock.start();
    InstanceChannel restarted(folders.library("lib"), folders.options());
    ASSERT_EQ(restarted.start({}), EStart::First);
    EXPECT_LT(clock.elapsed(), 2000) << "no wait for a program that is not there";
    QSignalSpy handed(&restarted, &InstanceChannel::filesHandedOver);
    EXPECT_EQ(answerTo(restarted.socketPath(), InstanceChannel::message({"/tmp/x.dmva"})), "ok\n");
    EXPECT_TRUE(dmvtest::waitFor([&] { return handed.count() == 1; }));
}

TEST(InstanceChannelTest, WhatIsNoListOfFilesWithinBoundsIsRefusedWhole)
{
    // Paths /f0, /f1 ... as a payload.
    const auto files = [](int count) {
        QByteArray payload;
        for (int i = 0; i < count; ++i)
            payload += (i ? QByteArray("\0/f", 3) : QByteArray("/f")) + QByteArray::number(i);
        return payload;
    };
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"another program's greeting", header("HTTP", 0)},
        {"a length past the bound", header("DMVH", InstanceChannel::kMaxPayloadBytes + 1)
                                        + QByteArray(InstanceChannel::kMaxPayloadBytes + 1, 'a')},
        {"more bytes than said", withHeader("/tmp/x.dmva") + "/tmp/y.dmva"},
        {"a relative path", withHeader("house.dmva")},
        {"an empty entry", withHeader(QByteArray("/a.dmva\0\0/b.dmva", 16))},
        {"a path past the bound", withHeader("/" + QByteArray(InstanceChannel::kMaxPathBytes, 'p'))},
        {"more files than the bound", withHeader(files(InstanceChannel::kMaxFiles + 1))},
        {"no UTF-8", withHeader("/tmp/\xff\xfe.dmva")},
    };
    Folders folders;
    InstanceChannel first(folders.library("lib"), folders.options());
    ASSERT_EQ(first.start({}), EStart::First);
    QSignalSpy handed(&first, &InstanceChannel::filesHandedOver);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(answerTo(first.socketPath(), c.bytes), "no\n");
    }
    // The bounds themselves are taken.
    EXPECT_EQ(answerTo(first.socketPath(), withHeader(files(InstanceChannel::kMaxFiles))), "ok\n");
    ASSERT_TRUE(dmvtest::waitFor([&] { return handed.count() == 1; }));
    EXPECT_EQ(handed.at(0).at(0).toStringList().size(), InstanceChannel::kMaxFiles);
}

// Only this user's programs meet: a channel that takes another user for its owner sees every
// peer here as a stranger, on either side.
TEST(InstanceChannelTest, APeerOfAnotherUserIsRefusedOnEitherSide)
{
    Folders folders;
    InstanceChannel::Options stranger = folders.options(1000);
    stranger.owner = ::geteuid() + 1;
    {
        InstanceChannel first(folders.library("lib"), stranger);
        ASSERT_EQ(first.start({}), EStart::First);
        QSignalSpy handed(&first, &InstanceChannel::filesHandedOver);
        EXPECT_EQ(answerTo(first.socketPath(), InstanceChannel::message({"/tmp/x.dmva"})), "");
        QCoreApplication::processEvents();
        EXPECT_EQ(handed.count(), 0);
    }
    InstanceChannel first(folders.library("lib"), folders.options());
    ASSERT_EQ(first.start({}), EStart::First);
    QSignalSpy handed(&first, &InstanceChannel::filesHandedOver);
    EStart later = EStart::First;
    beside([&] { later = InstanceChannel(folders.library("lib"), stranger).start({"/tmp/x.dmva"}); });
    EXPECT_EQ(later, EStart::NotTaken);
    QCoreApplication::processEvents();
    EXPECT_EQ(handed.count(), 0);
}

// A library held by a program that takes nothing (hung, or ending) is still not written by a
// second one: the later start gives up after its wait.
TEST(InstanceChannelTest, ALaterStartThatNobodyAnswersEndsWithoutTheLibrary)
{
    Folders folders;
    InstanceChannel probe(folders.library("lib"), folders.options());
    const int held = ::open(probe.lockPath().toLocal8Bit().constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    InstanceChannel later(folders.library("lib"), folders.options(300));
    EXPECT_EQ(later.start({"/tmp/x.dmva"}), EStart::NotTaken);
    // Once the holder goes, the library is the next start's.
    ::close(held);
    EXPECT_EQ(later.start({}), EStart::First);
}

} // namespace
