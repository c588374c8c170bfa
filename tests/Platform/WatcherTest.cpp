/*
 * Tests two layers of watching. The thread class scans a folder tree on request, compares
 * modification times and emits dirChanged, while the watcher class passes the system's notices on
 * to registered listeners. Thread tests save a file, call requestCheck() and count signals.
 * Expected signals are waited for with waitFor, and unwanted ones get a fixed pause in which to
 * turn up. Short pauses around saves and checks keep their times apart.
 */
#include <gtest/gtest.h>

#include "Platform/FileSystemWatcher.h"
#include "Platform/FileSystemWatcherThread.h"
#include "support/TestSupport.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

namespace {

using dmvtest::waitFor;

// Appends and creates missing folders, so a second call on the same path gives the file a new
// modification time. A failed assertion leaves only this helper, not the test that called it.
void writeFile(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
    f.write(bytes);
}

// File times come from a coarser clock than QDateTime: keep changes clear of check times.
void settle() { QThread::msleep(40); }

class WatcherTest : public ::testing::Test {
protected:
    QString path(const QString& relative) const { return root + "/" + relative; }

    // Must stay above root, which is initialised from it: members are built in the order of their
    // declaration.
    dmvtest::ScratchDir dir;
    QString root = QString::fromStdString(dir.path());
};

TEST_F(WatcherTest, ScanFindsDeepChangesAndIgnoresHiddenOnes)
{
    writeFile(path("top.txt"));
    writeFile(path("a/b/c/deep.txt"));
    writeFile(path(".hidden/inside.txt"));
    settle();
    // Taken between two pauses, so the files above are clearly older and the saves below clearly
    // newer.
    const QDateTime since = QDateTime::currentDateTime();
    settle();
    EXPECT_FALSE(FileSystemWatcherThread::hasChangesSince(root, since));

    // New entries also change the times of the folders that hold them, here the root and a. The
    // scan must still say no, so folder times do not count as changes.
    writeFile(path(".dotfile"));
    writeFile(path(".hidden/inside.txt"));
    writeFile(path("a/.hidden.txt"));
    EXPECT_FALSE(FileSystemWatcherThread::hasChangesSince(root, since));

    writeFile(path("a/b/c/deep.txt"));
    EXPECT_TRUE(FileSystemWatcherThread::hasChangesSince(root, since));
    // A missing folder and an empty path both answer "no change" and not an error.
    EXPECT_FALSE(FileSystemWatcherThread::hasChangesSince(path("missing"), since));
    EXPECT_FALSE(FileSystemWatcherThread::hasChangesSince(QString(), since));
}

TEST_F(WatcherTest, AFileModifiedAtTheCheckTimeCountsAsChanged)
{
    writeFile(path("same.txt"));
    const QDateTime stamp = QDateTime::currentDateTime().addSecs(-60);
    QFile f(path("same.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    f.close();
    // The comparison includes the check time itself: a file stamped exactly then counts, and a
    // check time 1 ms later leaves it out.
    EXPECT_TRUE(FileSystemWatcherThread::hasChangesSince(root, stamp));
    EXPECT_FALSE(FileSystemWatcherThread::hasChangesSince(root, stamp.addMSecs(1)));
}

TEST_F(WatcherTest, SymbolicLinksToFoldersAreNotFollowed)
{
    writeFile(path("a/b/file.txt"));
    // Lies beside the scratch folder, not in it, and carries its name so that parallel runs do not
    // share it. The test therefore removes it itself at the end.
    writeFile(path("../outside-" + QFileInfo(root).fileName() + "/changed.txt"));
    const QString outside = QFileInfo(path("../outside-" + QFileInfo(root).fileName())).absoluteFilePath();
    settle();
    const QDateTime since = QDateTime::currentDateTime();
    settle();
    // Followed, this link would lead the scan back to its own start again and again. The next one
    // leads to a file that really is newer, so following it would turn the answer to true.
    ASSERT_TRUE(QFile::link(root, path("a/b/loop")));
    ASSERT_TRUE(QFile::link(outside, path("a/elsewhere")));
    writeFile(outside + "/changed.txt");

    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(FileSystemWatcherThread::hasChangesSince(root, since));
    EXPECT_LT(clock.elapsed(), 2000);
    QDir(outside).removeRecursively();
}

TEST_F(WatcherTest, OneChangeGivesOneNotification)
{
    writeFile(path("a/b/c/deep.txt"));
    settle();
    std::atomic<int> changes{0};
    FileSystemWatcherThread watcher;
    // Connected without a receiver object, the lambda runs in whichever thread emits the signal,
    // so the counter has to be atomic.
    QObject::connect(&watcher, &FileSystemWatcherThread::dirChanged, [&changes] { ++changes; });
    settle();

    writeFile(path("a/b/c/deep.txt"));
    watcher.requestCheck(root);
    ASSERT_TRUE(waitFor([&] { return changes == 1; }));
    settle();

    // Nothing was saved since the last check. As there is no event to wait for, the pause gives a
    // wrong second signal time to arrive.
    watcher.requestCheck(root);
    QThread::msleep(150);
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 1);

    settle();
    writeFile(path("a/new.txt"));
    watcher.requestCheck(root);
    ASSERT_TRUE(waitFor([&] { return changes == 2; }));
    QThread::msleep(100);
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 2);
}

// The file system stamps saves from a coarser clock than the watcher reads, so a save made
// during or just after a scan can carry a time before the scan ended: it must still count, and
// once only.
TEST_F(WatcherTest, ASaveStampedBeforeTheScanEndedStillCountsOnce)
{
    std::atomic<int> changes{0};
    FileSystemWatcherThread watcher;
    QObject::connect(&watcher, &FileSystemWatcherThread::dirChanged, [&changes] { ++changes; });
    settle();
    writeFile(path("a.txt"));
    const QDateTime first = QFileInfo(path("a.txt")).lastModified();
    settle();
    watcher.requestCheck(root);
    ASSERT_TRUE(waitFor([&] { return changes == 1; }));
    settle();

    writeFile(path("b.txt"));
    QFile late(path("b.txt"));
    ASSERT_TRUE(late.open(QIODevice::ReadWrite));
    // Saved after the first scan but stamped 1 ms after a.txt, well before that scan ended. A
    // watcher that kept only the time of its last scan would miss it.
    ASSERT_TRUE(late.setFileTime(first.addMSecs(1), QFileDevice::FileModificationTime));
    late.close();
    watcher.requestCheck(root);
    ASSERT_TRUE(waitFor([&] { return changes == 2; }));

    // A file with the very time already reported counts; the reported ones do not again.
    writeFile(path("c.txt"));
    QFile same(path("c.txt"));
    ASSERT_TRUE(same.open(QIODevice::ReadWrite));
    // c.txt gets the very stamp of b.txt, so the time alone cannot tell new from reported: a plain
    // comparison would either miss c.txt or report b.txt again with the last check.
    ASSERT_TRUE(same.setFileTime(first.addMSecs(1), QFileDevice::FileModificationTime));
    same.close();
    watcher.requestCheck(root);
    ASSERT_TRUE(waitFor([&] { return changes == 3; }));
    watcher.requestCheck(root);
    QThread::msleep(150);
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 3);
}

TEST_F(WatcherTest, DestructionReturnsPromptlyWhileWaitingOrScanning)
{
    {
        auto waiting = std::make_unique<FileSystemWatcherThread>();
        waiting->requestCheck(root);
        // Time enough for the small scan, so the thread is likely idle when it is destroyed. The
        // clock then measures the destructor, run by reset().
        QThread::msleep(50);
        QElapsedTimer clock;
        clock.start();
        waiting.reset();
        EXPECT_LT(clock.elapsed(), 1000);
    }
    {
        // A large tree keeps the scan busy; the stop request cuts it short.
        auto scanning = std::make_unique<FileSystemWatcherThread>();
        scanning->requestCheck("/usr");
        QThread::msleep(5);
        QElapsedTimer clock;
        clock.start();
        scanning.reset();
        EXPECT_LT(clock.elapsed(), 1000);
    }
    {
        // Has had no check requested, and its destructor must cope with that too.
        FileSystemWatcherThread neverStarted;
    }
}

// Records paths in the order they arrive. With removeOnCall and watcher set, it unregisters itself
// from inside the notice, while the watcher is still going through its listeners. The watcher
// pointer is borrowed, and while it is null no removal takes place.
class CountingListener : public platform::FileSystemWatcherListener {
public:
    void fileChanged(const std::string& path) override
    {
        files.push_back(path);
        if (removeOnCall && watcher)
            watcher->removeListener(this);
    }
    void directoryChanged(const std::string& path) override { folders.push_back(path); }

    std::vector<std::string> files;
    std::vector<std::string> folders;
    bool removeOnCall = false;
    platform::FileSystemWatcher* watcher = nullptr;
};

TEST_F(WatcherTest, FileNoticesReachEveryRegistrationAndKeepThePathWatched)
{
    writeFile(path("watched.txt"));
    platform::FileSystemWatcher watcher;
    CountingListener twice;
    CountingListener leaving;
    leaving.removeOnCall = true;
    leaving.watcher = &watcher;
    // The one that leaves stands between two registrations of the other. A single notice must give
    // 2 calls and 1 call, so the removal may neither skip nor repeat the entry behind it.
    watcher.addListener(&twice);
    watcher.addListener(&leaving);
    watcher.addListener(&twice);
    const std::string file = path("watched.txt").toStdString();
    ASSERT_TRUE(watcher.addPath(file));
    EXPECT_TRUE(watcher.containsPath(file));

    // Calls the slot directly, which makes the counts exact. The system may send several notices
    // for one save, so the real change below is only checked for having arrived.
    watcher.wrapper()->slotFileChanged(path("watched.txt"));
    EXPECT_EQ(twice.files.size(), 2u);
    EXPECT_EQ(leaving.files.size(), 1u);
    EXPECT_TRUE(watcher.wrapper()->files().contains(path("watched.txt")));

    // A real change arrives through the system's notices.
    twice.files.clear();
    writeFile(path("watched.txt"), "more");
    ASSERT_TRUE(waitFor([&] { return !twice.files.empty(); }));
    EXPECT_EQ(twice.files.front(), file);
    EXPECT_EQ(leaving.files.size(), 1u); // it left during the first notice

    watcher.removePath(file);
    EXPECT_FALSE(watcher.containsPath(file));
    EXPECT_FALSE(watcher.wrapper()->files().contains(path("watched.txt")));
    watcher.removeListener(&twice);
    watcher.removeListener(&twice);
    watcher.removeListener(&twice); // absent: nothing
    EXPECT_TRUE(watcher.listeners().empty());
}

TEST_F(WatcherTest, FolderNoticesReachListeners)
{
    platform::FileSystemWatcher watcher;
    CountingListener listener;
    watcher.addListener(&listener);
    ASSERT_TRUE(watcher.addPath(root.toStdString()));
    writeFile(path("new.txt"));
    ASSERT_TRUE(waitFor([&] { return !listener.folders.empty(); }));
    // A new file is reported under the path of the watched folder, not under its own.
    EXPECT_EQ(listener.folders.front(), root.toStdString());
}

} // namespace
