/*
 * Splits file watching into a plain C++ side, which callers and listeners use with UTF-8 strings,
 * and a Qt object that receives the signals. The wrapper is only declared ahead of the watcher,
 * since each class refers to the other.
 */
#pragma once

#include <QFileSystemWatcher>

#include <memory>
#include <string>
#include <vector>

namespace platform {

// Override only the notice wanted; the other does nothing. Listeners are held as plain pointers
// and never deleted here, so remove one before destroying it.
class FileSystemWatcherListener {
public:
    virtual ~FileSystemWatcherListener() = default;
    virtual void directoryChanged(const std::string& /*path*/) {}
    virtual void fileChanged(const std::string& /*path*/) {}
};

class QFileSystemWatcherWrapper;

// Passes the operating system's change notices for watched paths to its listeners.
class FileSystemWatcher {
public:
    FileSystemWatcher();
    // Defined in the source file, where the wrapper's type is complete, as unique_ptr needs to
    // delete it.
    ~FileSystemWatcher();
    FileSystemWatcher(const FileSystemWatcher&) = delete;
    FileSystemWatcher& operator=(const FileSystemWatcher&) = delete;

    void addListener(FileSystemWatcherListener* listener);
    void removeListener(FileSystemWatcherListener* listener);
    // Watches a file or folder (UTF-8); false when the system refuses to watch it.
    bool addPath(const std::string& path);
    bool containsPath(const std::string& path) const;
    void removePath(const std::string& path);

    const std::vector<FileSystemWatcherListener*>& listeners() const { return mListeners; }
    QFileSystemWatcherWrapper* wrapper() const { return mWrapper.get(); }

private:
    std::vector<FileSystemWatcherListener*> mListeners;
    std::vector<std::string> mPaths;
    std::unique_ptr<QFileSystemWatcherWrapper> mWrapper;
};

class QFileSystemWatcherWrapper : public QFileSystemWatcher {
    Q_OBJECT
public:
    explicit QFileSystemWatcherWrapper(FileSystemWatcher* watcher);
    ~QFileSystemWatcherWrapper() override;

public slots:
    void slotDirectoryChanged(const QString& path);
    void slotFileChanged(const QString& path);

private:
    FileSystemWatcher* mWatcher;
};

} // namespace platform
