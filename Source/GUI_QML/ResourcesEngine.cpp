/*
 * Lets Qt's file classes read files inside mounted packages as if they were ordinary ones. Qt
 * offers file names to the handler's create(); a name that contains a mount gets a ResourcesEngine
 * for the part from the mount onwards, and for other names null leaves the file to Qt. The engine
 * is read-only: it reads content through mFile, asks Manager for sizes, flags and listings, and
 * refuses to write, rename or remove. Manager may be absent, so hasInstance() is tested before
 * each use of singleton().
 */
#include "GUI_QML/ResourcesEngine.h"

#include <QDateTime>
#include <QFile>

namespace qml {

namespace {

std::string utf8(const QString& s)
{
    const QByteArray bytes = s.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// fileFlags() masks the request with these bits, so write and execute permissions are not reported
// for a packaged file.
const QAbstractFileEngine::FileFlags kReadPermissions = QAbstractFileEngine::ReadOwnerPerm
    | QAbstractFileEngine::ReadUserPerm | QAbstractFileEngine::ReadGroupPerm
    | QAbstractFileEngine::ReadOtherPerm;

} // namespace

// ---------------------------------------------------------------------------------------

ResourcesEngineHandler::~ResourcesEngineHandler() = default;

// Returns the name from the first fitting mount onwards, or an empty string. With the mount
// "res.pak", "/app/res.pak/img/a.png" gives "res.pak/img/a.png".
QString ResourcesEngineHandler::packagedPath(const QString& fileName)
{
    if (!Manager::hasInstance() || !Manager::singleton().hasMounts() || fileName.isEmpty())
        return QString();
    const QByteArray name = fileName.toUtf8();
    for (const std::string& mount : Manager::singleton().listMounts()) {
        // This shares the bytes of mount without copying them, so it must not outlive the loop
        // pass.
        const QByteArray m = QByteArray::fromRawData(mount.data(), static_cast<int>(mount.size()));
        // A hit counts only if the name ends there or a slash follows; otherwise the search goes
        // on one byte further. In "/app/res.pakx/res.pak/a" the first hit is followed by "x" and
        // passed over, and the second gives "res.pak/a".
        for (int at = name.indexOf(m); at >= 0; at = name.indexOf(m, at + 1)) {
            const int end = at + m.size();
            if (end == name.size() || name.at(end) == '/')
                return QString::fromUtf8(name.constData() + at, name.size() - at);
        }
    }
    return QString();
}

QAbstractFileEngine* ResourcesEngineHandler::create(const QString& fileName) const
{
    const QString path = packagedPath(fileName);
    return path.isEmpty() ? nullptr : new ResourcesEngine(path);
}

// ---------------------------------------------------------------------------------------

ResourcesEngine::ResourcesEngine(const QString& path) { setFileName(path); }

ResourcesEngine::~ResourcesEngine() { mFile.close(); }

bool ResourcesEngine::open(QIODevice::OpenMode openMode)
{
    // Both tests are needed: ReadWrite contains the ReadOnly bit and passes the first, but its
    // WriteOnly bit is outside the allowed set.
    const QIODevice::OpenMode allowed = QIODevice::ReadOnly | QIODevice::Unbuffered | QIODevice::Text;
    if (mPath.isEmpty() || !(openMode & QIODevice::ReadOnly) || (openMode & ~allowed))
        return false;
    if (!Manager::hasInstance())
        return false;
    return mFile.open(utf8(mPath), true);
}

bool ResourcesEngine::close()
{
    mFile.close();
    return true;
}

bool ResourcesEngine::flush() { return true; }

bool ResourcesEngine::syncToDisk() { return false; }

qint64 ResourcesEngine::size() const
{
    if (mFile.isOpen())
        return mFile.size();
    // QFileInfo asks for the size without opening.
    if (!Manager::hasInstance())
        return 0;
    // A negative answer from the manager becomes 0, so callers don't see a negative size.
    return std::max<qint64>(Manager::singleton().fileSize(utf8(mPath)), 0);
}

qint64 ResourcesEngine::pos() const { return mFile.pos(); }

bool ResourcesEngine::seek(qint64 pos) { return mFile.seek(pos); }

bool ResourcesEngine::isSequential() const { return false; }

bool ResourcesEngine::remove() { return false; }

bool ResourcesEngine::copy(const QString& newName)
{
    if (newName.isEmpty() || !Manager::hasInstance())
        return false;
    // A separate PackageFile is used, so copying does not disturb the read position of mFile.
    Manager::PackageFile source;
    if (!source.open(utf8(mPath), true))
        return false;
    QFile target(newName);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    char buffer[4096];
    // Copies in blocks of at most 4096 bytes: a file of 10000 bytes goes over as 4096, 4096 and
    // 1808.
    while (!source.atEnd()) {
        const qint64 got = source.read(buffer, sizeof buffer);
        // A stream that stops short (a package shrunk under us) must not pass for a copy.
        if (got <= 0 || target.write(buffer, got) != got) {
            target.close();
            target.remove();
            return false;
        }
    }
    // QFile buffers what it is given, so a full disk may show only here; the partial target is
    // then removed as in the loop.
    if (!target.flush()) {
        target.close();
        target.remove();
        return false;
    }
    return true;
}

bool ResourcesEngine::rename(const QString&) { return false; }

bool ResourcesEngine::renameOverwrite(const QString&) { return false; }

bool ResourcesEngine::link(const QString&) { return false; }

bool ResourcesEngine::mkdir(const QString&, bool) const { return false; }

bool ResourcesEngine::rmdir(const QString&, bool) const { return false; }

bool ResourcesEngine::setSize(qint64) { return false; }

bool ResourcesEngine::caseSensitive() const { return true; }

// A packaged path starts at its mount and may lack a leading slash, yet it must not be resolved
// against the current folder.
bool ResourcesEngine::isRelativePath() const { return false; }

// Lists the direct result of getFiles(), keeping files and folders only as the filters ask. With
// neither kind requested the list is empty, and other filter bits have no effect here.
std::vector<Manager::FileInfo> ResourcesEngine::children(QDir::Filters filters) const
{
    std::vector<Manager::FileInfo> kept;
    if (!Manager::hasInstance())
        return kept;
    const bool files = filters & QDir::Files;
    const bool folders = filters & (QDir::Dirs | QDir::AllDirs);
    for (const Manager::FileInfo& child : Manager::singleton().getFiles(utf8(mPath)))
        if ((child.isFile() && files) || (child.isDirectory() && folders))
            kept.push_back(child);
    return kept;
}

QStringList ResourcesEngine::entryList(QDir::Filters filters, const QStringList&) const
{
    QStringList list;
    for (const Manager::FileInfo& child : children(filters))
        list << fromUtf8(child.path());
    return list;
}

bool ResourcesEngine::isMountRoot() const
{
    // Trailing slashes are dropped before the lookup, so "res.pak//" is tested as "res.pak". The
    // length check keeps a lone "/" from becoming empty.
    QString path = mPath;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return Manager::hasInstance() && Manager::singleton().isMounted(utf8(path));
}

QAbstractFileEngine::FileFlags ResourcesEngine::fileFlags(FileFlags type) const
{
    FileFlags flags = type & kReadPermissions;
    // Permission bits are answered from the request alone; the package is consulted only when
    // existence or type is asked for.
    if (!(type & (ExistsFlag | FileType | DirectoryType)) || !Manager::hasInstance())
        return flags;
    // The mount itself is the root folder of the package.
    if (isMountRoot())
        return flags | ExistsFlag | DirectoryType;
    const Manager::FileInfo info = Manager::singleton().getFileInfo(utf8(mPath));
    if (info.exists())
        flags |= ExistsFlag;
    if (info.isFile())
        flags |= FileType;
    if (info.isDirectory())
        flags |= DirectoryType;
    return flags;
}

bool ResourcesEngine::setPermissions(uint) { return false; }

QString ResourcesEngine::fileName(FileName file) const
{
    // Names that stand for the parent folder or the last part are answered as such, so
    // that QFileInfo::absolutePath() and QML's relative lookups find the right folder.
    const int slash = mPath.lastIndexOf(QLatin1Char('/'));
    // For "res.pak/img/a.png" the base name is "a.png" and the folder "res.pak/img". A bare
    // "res.pak" has no slash: it is its own base name and its folder is "/".
    switch (file) {
    case BaseName:
        return slash < 0 ? mPath : mPath.mid(slash + 1);
    case PathName:
    case AbsolutePathName:
    case CanonicalPathName:
        return slash <= 0 ? QStringLiteral("/") : mPath.left(slash);
    default:
        return mPath;
    }
}

// Qt's own ownerId() value for a file whose owner is not known.
uint ResourcesEngine::ownerId(FileOwner) const { return static_cast<uint>(-2); }

QString ResourcesEngine::owner(FileOwner) const { return QString(); }

QDateTime ResourcesEngine::fileTime(FileTime) const { return QDateTime(); }

void ResourcesEngine::setFileName(const QString& file)
{
    // An open file belongs to the old path, so it is closed before the path changes.
    mFile.close();
    mPath = file;
}

int ResourcesEngine::handle() const { return 0; }

// Every child goes to the iterator: QDirIterator applies the filters itself and must see
// the folders to descend into them even when it lists files only.
QAbstractFileEngine::Iterator* ResourcesEngine::beginEntryList(QDir::Filters filters,
                                                               const QStringList& filterNames)
{
    return new ResourcesEngineIterator(filters, filterNames, children(QDir::Files | QDir::AllDirs));
}

QAbstractFileEngine::Iterator* ResourcesEngine::endEntryList() { return nullptr; }

qint64 ResourcesEngine::read(char* data, qint64 maxlen) { return mFile.isOpen() ? mFile.read(data, maxlen) : -1; }

qint64 ResourcesEngine::readLine(char*, qint64) { return -1; }

qint64 ResourcesEngine::write(const char*, qint64) { return -1; }

bool ResourcesEngine::extension(Extension, const ExtensionOption*, ExtensionReturn*) { return false; }

// With no extension offered, QFile::map() gets no mapping here and callers have to read the
// content instead.
bool ResourcesEngine::supportsExtension(Extension) const { return false; }

// ---------------------------------------------------------------------------------------

ResourcesEngineIterator::ResourcesEngineIterator(QDir::Filters filters, const QStringList& nameFilters,
                                                 std::vector<Manager::FileInfo> children)
    : QAbstractFileEngineIterator(filters, nameFilters)
    , mChildren(std::move(children))
{
}

ResourcesEngineIterator::~ResourcesEngineIterator() = default;

QString ResourcesEngineIterator::next()
{
    if (!hasNext())
        return QString();
    ++mIndex;
    return currentFilePath();
}

// mIndex is the entry last handed out, so this looks one further: with two children, index 0 still
// has a next one (1 < 2) and index 1 has none.
bool ResourcesEngineIterator::hasNext() const { return mIndex + 1 < static_cast<int>(mChildren.size()); }

// Qt joins this name to the folder path itself, so it is the last part only.
QString ResourcesEngineIterator::currentFileName() const
{
    // A negative index stands before the first entry, where there is no name to give.
    if (mIndex < 0 || mIndex >= static_cast<int>(mChildren.size()))
        return QString();
    const std::string path = mChildren[static_cast<std::size_t>(mIndex)].path();
    const std::size_t slash = path.rfind('/');
    return fromUtf8(slash == std::string::npos ? path : path.substr(slash + 1));
}

QFileInfo ResourcesEngineIterator::currentFileInfo() const
{
    if (mIndex < 0 || mIndex >= static_cast<int>(mChildren.size()))
        return QFileInfo();
    // The whole path goes in, because packagedPath() knows a packaged file by the mount in its
    // name; the last part alone would be looked up as an ordinary file.
    return QFileInfo(fromUtf8(mChildren[static_cast<std::size_t>(mIndex)].path()));
}

} // namespace qml
