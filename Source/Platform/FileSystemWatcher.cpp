/*
 * Qt reports changes to the wrapper's two slots, which convert the path to UTF-8 and hand it to
 * every registered listener. The watcher owns the wrapper, and the wrapper reads the watcher's
 * listener list anew at each notice. A list of paths kept beside Qt's own answers containsPath.
 * Neither list has a lock, so registration and notices belong on one thread.
 */
#include "Platform/FileSystemWatcher.h"

#include <algorithm>

namespace platform {

FileSystemWatcher::FileSystemWatcher()
    : mWrapper(std::make_unique<QFileSystemWatcherWrapper>(this))
{
}

FileSystemWatcher::~FileSystemWatcher() = default;

// Duplicates are not filtered: a listener added twice is called twice per notice, and
// removeListener takes out one registration at a time.
void FileSystemWatcher::addListener(FileSystemWatcherListener* listener) { mListeners.push_back(listener); }

void FileSystemWatcher::removeListener(FileSystemWatcherListener* listener)
{
    const auto it = std::find(mListeners.begin(), mListeners.end(), listener);
    if (it != mListeners.end())
        mListeners.erase(it);
}

bool FileSystemWatcher::addPath(const std::string& path)
{
    if (!mWrapper->addPath(QString::fromStdString(path)))
        return false;
    if (!containsPath(path))
        mPaths.push_back(path);
    return true;
}

bool FileSystemWatcher::containsPath(const std::string& path) const
{
    return std::find(mPaths.begin(), mPaths.end(), path) != mPaths.end();
}

void FileSystemWatcher::removePath(const std::string& path)
{
    // A path that is not in the list is ignored without asking Qt.
    const auto it = std::find(mPaths.begin(), mPaths.end(), path);
    if (it == mPaths.end())
        return;
    mPaths.erase(it);
    mWrapper->removePath(QString::fromStdString(path));
}

// ---------------------------------------------------------------------------------------

QFileSystemWatcherWrapper::QFileSystemWatcherWrapper(FileSystemWatcher* watcher)
    : mWatcher(watcher)
{
    connect(this, &QFileSystemWatcher::directoryChanged, this, &QFileSystemWatcherWrapper::slotDirectoryChanged);
    connect(this, &QFileSystemWatcher::fileChanged, this, &QFileSystemWatcherWrapper::slotFileChanged);
}

QFileSystemWatcherWrapper::~QFileSystemWatcherWrapper() = default;

namespace {

// A listener that another one removes during the round is still called from the copy, so it must
// stay alive until the round ends.
template <typename Call> void notifyListeners(const std::vector<FileSystemWatcherListener*>& current, Call call)
{
    // Over a copy: a listener may remove itself during the call.
    const std::vector<FileSystemWatcherListener*> listeners = current;
    for (FileSystemWatcherListener* listener : listeners)
        if (listener)
            call(listener);
}

} // namespace

void QFileSystemWatcherWrapper::slotDirectoryChanged(const QString& path)
{
    const std::string utf8 = path.toStdString();
    notifyListeners(mWatcher->listeners(), [&](FileSystemWatcherListener* l) { l->directoryChanged(utf8); });
}

void QFileSystemWatcherWrapper::slotFileChanged(const QString& path)
{
    const std::string utf8 = path.toStdString();
    notifyListeners(mWatcher->listeners(), [&](FileSystemWatcherListener* l) { l->fileChanged(utf8); });
    // Editors that save by replacing the file drop the watch: take it up again.
    removePath(path);
    addPath(path);
}

} // namespace platform
