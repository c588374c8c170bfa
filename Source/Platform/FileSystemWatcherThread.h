#pragma once

#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

// Rescans a folder tree on request, at the lowest priority, and emits dirChanged (from
// its own thread) when a file in it was modified since the previous scan.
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
    QDateTime mLastCheck;
    // Read by the scan without the mutex, so a long walk ends early on destruction.
    std::atomic<bool> mStopping{false};
};
