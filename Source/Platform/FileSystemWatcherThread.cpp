/*
 * A request stores the folder and starts the thread or wakes it; the thread then walks the tree,
 * compares file times with those of earlier scans and signals a change. The mutex guards the path,
 * the wake and stop flags and the scan memory, but is released during the walk, so a request never
 * waits for the disk. The atomic stop flag is what reaches into a running walk.
 */
#include "Platform/FileSystemWatcherThread.h"

#include <QDir>
#include <QFileInfo>

FileSystemWatcherThread::FileSystemWatcherThread(QObject* parent)
    : QThread(parent)
    , mLastCheck(QDateTime::currentDateTime())
{
}

FileSystemWatcherThread::~FileSystemWatcherThread()
{
    {
        // Flags are set under the mutex so the thread cannot test them, miss the wake-up and then
        // sleep for good. The lock must be released before wait(), because the thread needs it to
        // leave its own wait.
        QMutexLocker lock(&mMutex);
        mStopRequested = true;
        mStopping = true;
        mWakeRequested = true;
        mWakeUp.wakeAll();
    }
    wait();
}

void FileSystemWatcherThread::requestCheck(const QString& folderPath)
{
    // Requests made during a scan merge into one further scan, of the last folder given.
    QMutexLocker lock(&mMutex);
    mPath = folderPath;
    if (!isRunning()) {
        start(QThread::LowestPriority);
    } else {
        mWakeRequested = true;
        mWakeUp.wakeAll();
    }
}

void FileSystemWatcherThread::run()
{
    while (true) {
        QString path;
        QDateTime after;
        QSet<QString> seen;
        {
            QMutexLocker lock(&mMutex);
            path = mPath;
            after = mLastCheck;
            seen = mSeenAtLastCheck;
        }
        const Scan result = scan(path, after, seen, &mStopping);
        // A walk cut short has seen only part of the tree, so its result is dropped before it can
        // move mLastCheck.
        if (mStopping)
            return;
        {
            // The next scan starts from the newest file time seen: a file saved during this
            // scan is newer (or as new and unlisted), and what this scan reported is not.
            QMutexLocker lock(&mMutex);
            if (result.newest.isValid() && result.newest > mLastCheck) {
                mLastCheck = result.newest;
                mSeenAtLastCheck = result.atNewest;
            } else if (result.newest.isValid() && result.newest == mLastCheck) {
                // Same newest time as before: with a.txt remembered and b.txt now found at that
                // time, both are remembered and neither counts again.
                mSeenAtLastCheck.unite(result.atNewest);
            }
        }
        if (result.changed)
            emit dirChanged();
        QMutexLocker lock(&mMutex);
        if (mStopRequested)
            return;
        // A request that came during the scan has already set the flag, so the wait is skipped and
        // that request is not lost.
        if (!mWakeRequested)
            mWakeUp.wait(&mMutex);
        mWakeRequested = false;
        if (mStopRequested)
            return;
    }
}

namespace {

void scanFolder(const QString& folder, const QDateTime& after, const QSet<QString>& seenAtAfter,
                FileSystemWatcherThread::Scan& out, const std::atomic<bool>* stop)
{
    const QFileInfoList entries
        = QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        if (stop && *stop)
            return;
        if (entry.isDir()) {
            // A link to a folder may lead back up the tree: never follow one.
            if (!entry.isSymLink())
                scanFolder(entry.absoluteFilePath(), after, seenAtAfter, out, stop);
            continue;
        }
        const QDateTime modified = entry.lastModified();
        const QString path = entry.absoluteFilePath();
        // With `after` at 12:00:05 and only a.txt in the set, b.txt stamped 12:00:05 is a change,
        // while a.txt at 12:00:05 and c.txt at 12:00:04 are not.
        if (modified > after || (modified == after && !seenAtAfter.contains(path)))
            out.changed = true;
        if (!out.newest.isValid() || modified > out.newest) {
            out.newest = modified;
            out.atNewest.clear();
        }
        if (modified == out.newest)
            out.atNewest.insert(path);
    }
}

} // namespace

FileSystemWatcherThread::Scan FileSystemWatcherThread::scan(const QString& folder, const QDateTime& after,
                                                            const QSet<QString>& seenAtAfter,
                                                            const std::atomic<bool>* stop)
{
    Scan out;
    if (!folder.isEmpty())
        scanFolder(folder, after, seenAtAfter, out, stop);
    return out;
}

// Ends at the first match, whereas scan must visit every file to find the newest time.
bool FileSystemWatcherThread::hasChangesSince(const QString& folder, const QDateTime& time,
                                              const std::atomic<bool>* stop)
{
    if (folder.isEmpty())
        return false;
    const QFileInfoList entries
        = QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        if (stop && *stop)
            return false;
        if (entry.isDir()) {
            // A link to a folder may lead back up the tree: never follow one.
            if (entry.isSymLink())
                continue;
            if (hasChangesSince(entry.absoluteFilePath(), time, stop))
                return true;
        } else if (entry.lastModified() >= time) {
            return true;
        }
    }
    return false;
}
