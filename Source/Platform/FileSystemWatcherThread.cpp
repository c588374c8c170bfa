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
        QDateTime since;
        {
            QMutexLocker lock(&mMutex);
            path = mPath;
            since = mLastCheck;
            mLastCheck = QDateTime::currentDateTime();
        }
        if (hasChangesSince(path, since, &mStopping)) {
            {
                // File times have the clock's millisecond: a file saved in the millisecond the
                // scan ended would count again at the next check (a same-instant change counts).
                // The check time is the millisecond after the end of the scan.
                QMutexLocker lock(&mMutex);
                mLastCheck = QDateTime::currentDateTime().addMSecs(1);
            }
            emit dirChanged();
        }
        QMutexLocker lock(&mMutex);
        if (mStopRequested)
            return;
        if (!mWakeRequested)
            mWakeUp.wait(&mMutex);
        mWakeRequested = false;
        if (mStopRequested)
            return;
    }
}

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
