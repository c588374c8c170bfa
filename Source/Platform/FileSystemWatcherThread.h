#pragma once

#include <QDateTime>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

// Rescans a folder tree on request, at the lowest priority, and emits dirChanged (from
// its own thread) when a file in it was modified since the previous scan. Scans compare file
// times with file times, never with the clock: the file system stamps from a coarser clock,
// so a file saved just after a clock reading can carry an earlier time.
class FileSystemWatcherThread : public QThread {
    Q_OBJECT
public:
    explicit FileSystemWatcherThread(QObject* parent = nullptr);
    ~FileSystemWatcherThread() override;

    void requestCheck(const QString& folderPath);

    // Whether a file below the folder was modified at or after the time. Hidden entries are
    // left out and symbolic links to folders are not followed. Gives up (false) as soon as
    // the stop flag is set.
    static bool hasChangesSince(const QString& folder, const QDateTime& time,
                                const std::atomic<bool>* stop = nullptr);

    // What one scan saw: the newest modification time below the folder and the files that
    // carry it, and whether a file is newer than `after` (or as new, and not in `seenAtAfter`).
    struct Scan {
        bool changed = false;
        QDateTime newest;
        QSet<QString> atNewest;
    };
    static Scan scan(const QString& folder, const QDateTime& after, const QSet<QString>& seenAtAfter,
                     const std::atomic<bool>* stop = nullptr);

signals:
    void dirChanged();

protected:
    void run() override;

private:
    QMutex mMutex;
    QWaitCondition mWakeUp;
    bool mWakeRequested = false;
    bool mStopRequested = false;
    QString mPath;
    // Files newer than this, or as new and not listed, are changes.
    QDateTime mLastCheck;
    QSet<QString> mSeenAtLastCheck;
    // Read by the scan without the mutex, so a long walk ends early on destruction.
    std::atomic<bool> mStopping{false};
};
