/*
 * Mounts package files and serves the files inside them by paths such as "/textures.pak/ui/a.png",
 * where the first part is the mount name. mountPackage() reads the table of contents into memory,
 * from one file or from numbered parts, and the path queries and PackageFile::open() work on those
 * tables. A PackageFile then opens its own stream on the package and reads only inside its entry's
 * byte range. Failures show in the return value, with the reason for a failed package read or
 * lookup on open in the manager's lastError.
 */
#include "Externals/packageReader/Manager.h"

#include "Platform/MD5.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>
#include <set>

Manager* Manager::mInstance = nullptr;

namespace {

const char kMagic[6] = {'V', 'y', 'r', 'P', 'a', 'c'};
const std::uint8_t kVersion = 3;
// 6 magic bytes + version + header byte + 16 digest bytes + two 4-byte numbers = 32. The table of
// contents starts here, and the file data follows it.
const std::size_t kHeaderSize = 32;

std::string collapseSlashes(const std::string& path)
{
    std::string out;
    out.reserve(path.size());
    for (char c : path)
        if (c != '/' || out.empty() || out.back() != '/')
            out.push_back(c);
    return out;
}

// The mount part: up to the first "/" that is not the first character.
std::string mountPart(const std::string& path)
{
    const std::size_t slash = path.find('/', 1);
    return slash == std::string::npos ? path : path.substr(0, slash);
}

// Builds the value low byte first, so the result does not depend on the host's byte order: 0x2C
// 0x01 read as 16 bits gives 300. A short read returns false and leaves value as it was.
template <typename T> bool readLE(std::istream& in, T& value)
{
    unsigned char bytes[sizeof(T)];
    if (!in.read(reinterpret_cast<char*>(bytes), sizeof(T)))
        return false;
    value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value |= static_cast<T>(static_cast<T>(bytes[i]) << (8 * i));
    return true;
}

// textures.pak -> textures-00.pak; the caller makes sure the file name has a ".".
std::string partPath(const std::string& path, int number)
{
    const std::size_t dot = path.rfind('.');
    std::string digits = std::to_string(number);
    if (digits.size() < 2)
        digits.insert(0, 2 - digits.size(), '0');
    return path.substr(0, dot) + "-" + digits + path.substr(dot);
}

bool hasExtension(const std::string& path)
{
    // Only a dot after the last slash counts: "my.dir/textures" has no extension, and partPath()
    // would otherwise split the folder name.
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

} // namespace

// ---------------------------------------------------------------------------------------

std::string Manager::FileInfo::fileName() const
{
    if (mKind != EFile)
        return "";
    const std::size_t slash = mPath.rfind('/');
    return slash == std::string::npos ? mPath : mPath.substr(slash + 1);
}

// ---------------------------------------------------------------------------------------

Manager::Manager()
{
    assert(!mInstance && "only one package Manager may exist");
    mInstance = this;
}

Manager::~Manager()
{
    for (auto& [name, packages] : mPackages)
        for (Package* p : packages)
            delete p;
    mPackages.clear();
    // Asserts vanish when NDEBUG is set, so a second manager may have taken the pointer; only the
    // current one clears it.
    if (mInstance == this)
        mInstance = nullptr;
}

Manager& Manager::singleton()
{
    assert(mInstance && "no package Manager exists");
    return *mInstance;
}

std::string Manager::mountPackage(const std::string& path, bool checkIntegrity)
{
    lastError = ESuccess;
    const std::size_t slash = path.rfind('/');
    // Only the file name makes the mount name: "a/data.pak" and "b/data.pak" both become
    // "/data.pak", so the second is turned away with an empty result.
    const std::string mountName = "/" + (slash == std::string::npos ? path : path.substr(slash + 1));
    if (isMounted(mountName))
        return "";

    if (Package* whole = openPackage(path, checkIntegrity)) {
        mPackages[mountName].push_back(whole);
        return mountName;
    }
    // Numbered parts only stand in for a plain file that is not there: a plain file that
    // exists but is damaged keeps its own error.
    if (lastError != EOpenFailed)
        return "";
    if (!hasExtension(path)) {
        lastError = EOpenFailed;
        return "";
    }

    std::vector<Package*> parts;
    // Numbering starts at 00 and must have no gap: with parts 00, 01 and 03, the run stops at 02
    // and 03 is not mounted.
    for (int number = 0;; ++number) {
        Package* part = openPackage(partPath(path, number), checkIntegrity);
        if (part) {
            parts.push_back(part);
            continue;
        }
        // The run ends at the first missing part; a part that is there but damaged
        // refuses the whole package rather than silently hiding its files.
        if (lastError != EOpenFailed || parts.empty()) {
            // These parts are not in mPackages yet, so the destructor would not free them.
            for (Package* p : parts)
                delete p;
            return "";
        }
        break;
    }
    mPackages[mountName] = std::move(parts);
    return mountName;
}

// Checks the header, then reads the table into a new package that the caller owns, or returns null
// with the reason in lastError. The code matters to mountPackage(): EOpenFailed lets it turn to
// numbered parts or end their run, and other codes make it give up.
Manager::Package* Manager::openPackage(const std::string& path, bool integrity)
{
    std::ifstream in(path, std::ios::in | std::ios::binary);
    if (!in.is_open()) {
        lastError = EOpenFailed;
        return nullptr;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff endPos = in.tellg();
    in.seekg(0, std::ios::beg);
    if (endPos < 0) {
        lastError = EOpenFailed;
        return nullptr;
    }
    const std::uint64_t fileLength = static_cast<std::uint64_t>(endPos);

    char magic[6];
    if (!in.read(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof magic) != 0) {
        lastError = EBadFormat;
        return nullptr;
    }
    std::uint8_t version = 0;
    std::uint8_t headerByte = 0;
    if (!readLE(in, version) || !readLE(in, headerByte) || version != kVersion) {
        lastError = EBadVersion;
        return nullptr;
    }
    unsigned char digest[16];
    if (!in.read(reinterpret_cast<char*>(digest), sizeof digest)) {
        lastError = EBadHeader;
        return nullptr;
    }
    // Has to run here: the stream stands just after the digest, at byte 24, and the digest is
    // compared with a hash of everything from there to the end.
    if (integrity && !checkIntegrity(in, digest)) {
        lastError = ECorrupted;
        return nullptr;
    }

    std::uint32_t entryCount = 0;
    std::uint32_t tableLength = 0;
    if (!readLE(in, entryCount) || !readLE(in, tableLength)) {
        lastError = EBadHeader;
        return nullptr;
    }
    // Added in 64 bits, since a large tableLength could wrap in 32: 0xFFFFFFF0 + 32 would come out
    // as 16 and pass the check below.
    const std::uint64_t dataStart = kHeaderSize + static_cast<std::uint64_t>(tableLength);
    if (dataStart > fileLength) {
        lastError = EBadHeader;
        return nullptr;
    }

    // Held by a unique_ptr so that the early returns below free the half-filled package.
    auto package = std::make_unique<Package>();
    package->filesTableLength = tableLength;
    package->version = version;
    package->headerByte = headerByte;
    package->path = path;

    const std::streamoff tableStart = in.tellg();
    std::string name;
    for (std::uint32_t i = 0; i < entryCount; ++i) {
        std::uint8_t kind = 0;
        std::uint16_t nameLength = 0;
        if (!readLE(in, kind) || !readLE(in, nameLength)) {
            lastError = EBadHeader;
            return nullptr;
        }
        name.assign(nameLength, '\0');
        if (nameLength > 0 && !in.read(&name[0], nameLength)) {
            lastError = EBadHeader;
            return nullptr;
        }
        // The name ends at its first zero byte; the stream has already passed all nameLength
        // bytes, so the next field still lines up.
        const std::size_t zero = name.find('\0');
        if (zero != std::string::npos)
            name.resize(zero);

        // A name that occurs twice in the table keeps its last entry.
        Entry entry;
        entry.kind = kind;
        if (kind == 0) {
            std::uint32_t offset = 0;
            std::uint32_t size = 0;
            if (!readLE(in, offset) || !readLE(in, size)) {
                lastError = EBadHeader;
                return nullptr;
            }
            // The table counts offsets from the start of the data; they are stored as absolute
            // file positions. With a 100-byte table, offset 50 becomes 32 + 100 + 50 = 182.
            entry.offset = dataStart + offset;
            entry.size = size;
            // A file whose bytes run past the end would read garbage: refuse the package.
            if (entry.offset + size > fileLength) {
                lastError = EBadHeader;
                return nullptr;
            }
        } else if (kind == 1) {
            entry.offset = 0;
            entry.size = -1;
        } else {
            lastError = EBadHeader;
            return nullptr;
        }
        package->files[name] = entry;
    }
    // The data start was computed from tableLength, so the entries must end exactly there, or the
    // stored offsets would not fit the file.
    if (in.tellg() != tableStart + static_cast<std::streamoff>(tableLength)) {
        lastError = EBadHeader;
        return nullptr;
    }
    return package.release();
}

bool Manager::checkIntegrity(std::ifstream& stream, const unsigned char digest[16])
{
    const std::streampos start = stream.tellg();
    MD5 context;
    MD5::init(context);
    std::vector<char> buffer(64 * 1024);
    // The last read comes up short and sets the stream's fail bit, but gcount() still tells how
    // many bytes arrived, so the tail is hashed too.
    while (stream.good()) {
        stream.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const std::streamsize got = stream.gcount();
        if (got > 0)
            MD5::update(context, reinterpret_cast<const unsigned char*>(buffer.data()), static_cast<uint32_t>(got));
    }
    unsigned char computed[16];
    MD5::final(computed, context);
    // Without clear() the seek would fail on the set flags, and openPackage() could not go on
    // reading at the entry count.
    stream.clear();
    stream.seekg(start);
    return std::memcmp(computed, digest, 16) == 0;
}

bool Manager::isMounted(const std::string& mountName) const { return mPackages.count(mountName) != 0; }

std::vector<std::string> Manager::listMounts() const
{
    std::vector<std::string> names;
    names.reserve(mPackages.size());
    for (const auto& [name, packages] : mPackages)
        names.push_back(name);
    return names;
}

// Splits the path into mount and name: "/data.pak//ui/" becomes "/data.pak" and "ui". The parts
// are searched in mount order and the first one holding the name wins. The pointers handed back
// lead into the manager's own tables and are set only on Found.
Manager::ELookup Manager::lookup(const std::string& rawPath, const Entry** entry, const Package** package) const
{
    const std::string path = collapseSlashes(rawPath);
    const std::string mount = mountPart(path);
    const auto mounted = mPackages.find(mount);
    if (mounted == mPackages.end())
        return ELookup::NotMounted;
    // Needs a slash and at least one character after the mount name, so the mount itself is not an
    // entry.
    if (path.size() < mount.size() + 2)
        return ELookup::NoEntry;
    std::string name = path.substr(mount.size() + 1);
    if (name.size() > 1 && name.back() == '/')
        name.pop_back();
    for (const Package* p : mounted->second) {
        const auto it = p->files.find(name);
        if (it != p->files.end()) {
            *entry = &it->second;
            if (package)
                *package = p;
            return ELookup::Found;
        }
    }
    return ELookup::NoEntry;
}

bool Manager::exists(const std::string& path) const
{
    const Entry* entry = nullptr;
    return lookup(path, &entry, nullptr) == ELookup::Found;
}

Manager::FileInfo Manager::getFileInfo(const std::string& path) const
{
    const Entry* entry = nullptr;
    if (lookup(path, &entry, nullptr) != ELookup::Found)
        return FileInfo();
    return FileInfo(entry->kind == 0 ? FileInfo::EFile : FileInfo::EFolder, std::string());
}

std::int64_t Manager::fileSize(const std::string& path) const
{
    const Entry* entry = nullptr;
    if (lookup(path, &entry, nullptr) != ELookup::Found || entry->kind != 0)
        return -1;
    return entry->size;
}

std::vector<Manager::FileInfo> Manager::getFiles(const std::string& folderPath) const
{
    std::vector<FileInfo> children;
    const std::string path = collapseSlashes(folderPath);
    const std::string mount = mountPart(path);
    const auto mounted = mPackages.find(mount);
    if (mounted == mPackages.end())
        return children;

    std::string folder = path.substr(mount.size());
    if (!folder.empty() && folder.front() == '/')
        folder.erase(0, 1);
    if (!folder.empty() && folder.back() != '/')
        folder.push_back('/');

    // A name held by several parts of one package is listed once.
    std::set<std::string> seen;
    for (const Package* p : mounted->second) {
        // Names are sorted, so those that begin with the folder lie side by side and the first
        // mismatch ends the walk. An empty folder is the package root and matches each name.
        for (auto it = p->files.lower_bound(folder); it != p->files.end(); ++it) {
            const std::string& name = it->first;
            if (name.compare(0, folder.size(), folder) != 0)
                break;
            // Keeps direct children only: for "ui/", "ui/a.png" is listed and "ui/icons/b.png" is
            // not.
            if (name.size() == folder.size() || name.find('/', folder.size()) != std::string::npos)
                continue;
            if (!seen.insert(name).second)
                continue;
            const int kind = it->second.kind == 0 ? FileInfo::EFile
                : it->second.kind == 1            ? FileInfo::EFolder
                                                  : FileInfo::ENone;
            children.emplace_back(kind, mount + "/" + name);
        }
    }
    return children;
}

std::string Manager::errorString(int code)
{
    switch (code) {
    case ESuccess:
        return "Success";
    case EPackageNotFound:
        return "Package not found.";
    case EOpenFailed:
        return "Fail to open package.";
    case EBadFormat:
        return "Format of the specified package file isn't reconized.";
    case EBadVersion:
        return "Version of the specified package file isn't supported.";
    case ECorrupted:
        return "Package file corrupted.";
    case EBadHeader:
        return "Failed to interpret the header of the package file.";
    case EFileNotFound:
        return "File not found in the package.";
    default:
        return "";
    }
}

// ---------------------------------------------------------------------------------------

Manager::PackageFile::~PackageFile() { close(); }

// Reopening is allowed: the old file is closed first, even when the new path then fails.
bool Manager::PackageFile::open(const std::string& path, bool binary)
{
    close();
    mPosition = 0;
    if (!Manager::hasInstance())
        return false;
    Manager& manager = Manager::singleton();
    const Entry* entry = nullptr;
    const Package* package = nullptr;
    switch (manager.lookup(path, &entry, &package)) {
    case ELookup::NotMounted:
        manager.lastError = EPackageNotFound;
        return false;
    case ELookup::NoEntry:
        manager.lastError = EFileNotFound;
        return false;
    case ELookup::Found:
        break;
    }
    if (entry->kind != 0) {
        manager.lastError = EFileNotFound;
        return false;
    }
    mStream.clear();
    mStream.open(package->path, binary ? std::ios::in | std::ios::binary : std::ios::in);
    if (!mStream.is_open()) {
        manager.lastError = EFileNotFound;
        return false;
    }
    // A copy, so that reading does not depend on the manager's table once the file is open.
    mEntry = *entry;
    return true;
}

void Manager::PackageFile::close()
{
    if (mStream.is_open())
        mStream.close();
    mPosition = 0;
}

std::int64_t Manager::PackageFile::read(char* buffer, std::int64_t count)
{
    if (!isOpen() || count <= 0 || !buffer)
        return 0;
    const std::int64_t left = mEntry.size - mPosition;
    if (left <= 0)
        return 0;
    // Stops at the end of this entry, since another file's bytes may follow in the package: size
    // 100 at position 90 turns a request for 50 into 10.
    count = std::min(count, left);
    // A read that came up short leaves flags that would make seekg() fail. Seeking on each call
    // lets seek() change mPosition alone.
    mStream.clear();
    mStream.seekg(static_cast<std::streamoff>(mEntry.offset + static_cast<std::uint64_t>(mPosition)));
    mStream.read(buffer, static_cast<std::streamsize>(count));
    const std::int64_t got = std::max<std::streamsize>(mStream.gcount(), 0);
    mPosition += got;
    return got;
}

bool Manager::PackageFile::atEnd() const { return !isOpen() || mPosition >= mEntry.size; }

std::int64_t Manager::PackageFile::pos() const { return isOpen() ? mPosition : 0; }

std::int64_t Manager::PackageFile::size() const { return isOpen() ? mEntry.size : 0; }

bool Manager::PackageFile::seek(std::int64_t position)
{
    // The end itself is a valid position; read() then returns 0.
    if (!isOpen() || position < 0 || position > mEntry.size)
        return false;
    mPosition = position;
    return true;
}
