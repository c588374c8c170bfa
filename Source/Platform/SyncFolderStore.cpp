/*
 * Keeps, for each uuid, an archive and a small text record in a shared folder, and moves or copies
 * archives into a trash folder inside it. The object holds no listing, so every call looks at the
 * folder afresh; calls that reach its entries open it once and work relative to that descriptor,
 * staying in the same folder even if its path is renamed meanwhile. The record's size and MD5 tie
 * it to its archive: the size gives a quick answer when listing, and the MD5 is compared when the
 * bytes are copied out. Files written into the folder or its trash appear under their final name
 * only when complete.
 */
#include "Platform/SyncFolderStore.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QUuid>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <functional>

#include "Platform/FileHelper.h"
#include "Platform/Logger.h"
#include "Platform/MD5.h"

namespace platform {

namespace {

using Record = SyncFolderStore::Record;

const char* const kArchiveSuffix = ".dmva";
const char* const kRecordSuffix = ".record";
const std::size_t kChunk = 1 << 20;

QString q(const std::string& text) { return QString::fromStdString(text); }

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Two lower-case digits a byte, high half first: 0xAF gives "af". The 16 bytes of an MD5 thus give
// the 32 characters parseRecord asks for.
std::string hex(const unsigned char* bytes, int count)
{
    static const char* const kDigits = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

// Sole owner of one file descriptor, closed on destruction; -1 stands for none. Copying is
// forbidden because two owners would close the same number twice, the second time perhaps closing
// a file opened since.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Gives up ownership without closing; the caller must close the descriptor or hand it on.
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// Missing is kept apart from Other so that an entry which exists but can't be used is reported,
// not taken for absent.
enum class EEntry { Missing, File, Other };

EEntry entryKind(int dir, const std::string& name, struct stat* info = nullptr)
{
    struct stat st;
    // The link itself is examined, not its target, so a link counts as Other even when it points
    // to a plain file. Errors other than "no such entry" count as Other too, and info is then not
    // filled.
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? EEntry::Missing : EEntry::Other;
    if (info)
        *info = st;
    return S_ISREG(st.st_mode) ? EEntry::File : EEntry::Other;
}

// What an entry that is not a plain file is, for the user.
std::string describe(int dir, const std::string& name)
{
    const std::string kind = FileHelper::describeEntry(dir, name);
    // Called where a plain file was wanted and not obtained; if the entry is a plain file after
    // all, opening it is what failed.
    return kind == "a file" ? "unreadable" : kind;
}

void refuse(std::vector<std::string>* refused, const std::string& folder, const std::string& name,
            const std::string& why)
{
    // Reports an entry and changes nothing on disk. The log gets it in any case, the caller's list
    // only when one was given.
    LOG_WARNING("Sync folder: \"%s/%s\" is left alone: %s", folder.c_str(), name.c_str(), why.c_str());
    if (refused)
        refused->push_back(name + " (" + why + ")");
}

// The folder itself may be reached through a link; anything but a directory fails to open.
int openFolder(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

// A plain file of the folder opened for reading: never through a link, and never a pipe or a
// device (opened without blocking, then looked at).
int openPlainFile(int dir, const std::string& name, struct stat& info)
{
    return FileHelper::openPlainFile(dir, name, info, false);
}

using FileHelper::writeAll;

// The descriptor read to its end into the sink; the MD5 and size of what passed.
bool pump(int fd, const std::function<bool(const char*, std::size_t)>& sink, std::string& md5, std::int64_t& size)
{
    MD5 context;
    MD5::init(context);
    size = 0;
    const bool read = FileHelper::readAll(
        fd,
        [&](const char* data, std::size_t count) {
            MD5::update(context, reinterpret_cast<const unsigned char*>(data), static_cast<uint32_t>(count));
            if (!sink(data, count))
                return false;
            size += static_cast<std::int64_t>(count);
            return true;
        },
        kChunk);
    if (!read)
        return false;
    unsigned char digest[16];
    MD5::final(digest, context);
    md5 = hex(digest, 16);
    return true;
}

bool copyInto(int in, int out, std::string& md5, std::int64_t& size)
{
    return pump(in, [out](const char* data, std::size_t count) { return writeAll(out, data, count); }, md5, size);
}

// The name written through a hidden file of the folder renamed over it: whatever the name held,
// a link included, is replaced, and what a link pointed to is never touched.
bool writeAtomically(int dir, const std::string& name, const std::string& where, const std::function<bool(int)>& fill)
{
    struct stat st;
    const EEntry before = entryKind(dir, name, &st);
    if (before == EEntry::Other && S_ISDIR(st.st_mode)) {
        LOG_WARNING("Can't write \"%s\": a folder has its name", where.c_str());
        return false;
    }
    std::string temp;
    Descriptor out;
    // O_EXCL accepts only a name not yet taken, a dangling link included. A taken name gets
    // another random number, up to 8 attempts; other errors end the loop at once, since a new name
    // would not help.
    for (int attempt = 0; attempt < 8 && !out.valid(); ++attempt) {
        // The leading dot and the ending keep such a file out of list(): ".abc.dmva.part-7" ends
        // in neither of the two suffixes.
        temp = "." + name + ".part-" + std::to_string(QRandomGenerator::global()->generate());
        out.reset(::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!out.valid() && errno != EEXIST)
            break;
    }
    if (!out.valid()) {
        LOG_WARNING("Can't write \"%s\": %s", where.c_str(), std::strerror(errno));
        return false;
    }
    // Flushed before the rename, so that a crash can't leave the final name pointing at data that
    // never reached the disk.
    bool written = fill(out.get()) && ::fsync(out.get()) == 0;
    // The close comes first in the expression so that it happens even after a failed write; its
    // own result counts because some file systems report write errors only then.
    written = ::close(out.release()) == 0 && written;
    // Must come before the rename, while describe can still see the entry about to be replaced.
    if (written && before == EEntry::Other)
        LOG_WARNING("\"%s\" was %s, not a plain file: replaced by one, what it pointed to left alone", where.c_str(),
                    describe(dir, name).c_str());
    if (written && ::renameat(dir, temp.c_str(), dir, name.c_str()) != 0) {
        LOG_WARNING("Can't write \"%s\": %s", where.c_str(), std::strerror(errno));
        written = false;
    }
    if (!written)
        ::unlinkat(dir, temp.c_str(), 0);
    return written;
}

bool writeText(int dir, const std::string& name, const std::string& where, const std::string& text)
{
    return writeAtomically(dir, name, where, [&](int out) { return writeAll(out, text.data(), text.size()); });
}

// The trash of the folder, made when missing; refused when its name holds anything but a folder.
int openTrash(int dir, const std::string& folder)
{
    // A trash that already exists is fine here; the open below decides whether it is a real
    // folder, and O_NOFOLLOW turns down a link that would lead the files elsewhere.
    if (::mkdirat(dir, SyncFolderStore::kTrashFolder, 0777) != 0 && errno != EEXIST) {
        LOG_WARNING("Can't make the sync folder's trash in \"%s\": %s", folder.c_str(), std::strerror(errno));
        return -1;
    }
    const int trash = ::openat(dir, SyncFolderStore::kTrashFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (trash < 0)
        LOG_WARNING("The sync folder's trash \"%s/%s\" is not a folder of its own: nothing goes there",
                    folder.c_str(), SyncFolderStore::kTrashFolder);
    return trash;
}

// A name in the trash, free for both files of the record.
std::string trashStem(int trash, const std::string& uuid)
{
    const std::string stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmsszzz")).toStdString();
    std::string stem = stamp + "-" + uuid;
    for (int i = 2; entryKind(trash, stem + kArchiveSuffix) != EEntry::Missing
                    || entryKind(trash, stem + kRecordSuffix) != EEntry::Missing;
         ++i)
        stem = stamp + "-" + std::to_string(i) + "-" + uuid;
    return stem;
}

// One "key=value" a line; a value never holds a line break (the writer drops them).
std::string recordText(const Record& record)
{
    const auto line = [](const char* key, std::string value) {
        for (char& c : value)
            if (c == '\n' || c == '\r')
                c = ' ';
        return std::string(key) + "=" + value + "\n";
    };
    return line("uuid", record.uuid) + line("device", record.device) + line("revision", record.revision)
           + line("modified", record.modified) + line("size", std::to_string(record.size)) + line("md5", record.md5);
}

// Fills the fields it finds and leaves the others alone, so the record should come in empty.
// Unknown keys and lines without "=" are skipped, and a repeated key takes its last value. The
// uuid, revision and a 32-character MD5 are required; device and modified may be absent.
bool parseRecord(const std::string& text, Record& record)
{
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        // A last line without a line break is still read; at then passes the end of the text and
        // the loop stops.
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        // Splits at the first "=", so a value may hold more of them: "device=a=b" gives "a=b".
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (key == "uuid")
            record.uuid = value;
        else if (key == "device")
            record.device = value;
        else if (key == "revision")
            record.revision = value;
        else if (key == "modified")
            record.modified = value;
        else if (key == "size")
            record.size = QString::fromStdString(value).toLongLong();
        else if (key == "md5")
            record.md5 = value;
    }
    return !record.uuid.empty() && !record.revision.empty() && record.size >= 0 && record.md5.size() == 32;
}

// The record file; its archive's entry is told of too when asked (a listing tells of every
// entry on its own).
bool readRecord(int dir, const std::string& folder, const std::string& uuid, Record& record,
                std::vector<std::string>* refused, bool tellOfArchive)
{
    record = Record();
    struct stat archive;
    // Looked at before the record, so that an unusable archive is reported even when the record
    // turns out missing or damaged.
    const EEntry archiveKind = entryKind(dir, uuid + kArchiveSuffix, &archive);
    if (archiveKind == EEntry::Other && tellOfArchive)
        refuse(refused, folder, uuid + kArchiveSuffix, describe(dir, uuid + kArchiveSuffix));
    const std::string name = uuid + kRecordSuffix;
    struct stat info;
    Descriptor file(openPlainFile(dir, name, info));
    if (!file.valid()) {
        // A record that is simply absent gives false without a report; one that exists but can't
        // be opened is reported.
        if (entryKind(dir, name) != EEntry::Missing)
            refuse(refused, folder, name, describe(dir, name));
        return false;
    }
    if (info.st_size > SyncFolderStore::kMaxRecordFileBytes) {
        refuse(refused, folder, name,
               "larger than " + std::to_string(SyncFolderStore::kMaxRecordFileBytes / 1024) + " KB");
        return false;
    }
    // One byte more than allowed: if the file grew after its size was taken, that extra byte gets
    // filled and the check below turns it down.
    std::string text(static_cast<std::size_t>(SyncFolderStore::kMaxRecordFileBytes) + 1, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(file.get(), &text[got], text.size() - got);
        // A read interrupted by a signal is repeated, and a short read goes on from where it
        // stopped.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    if (got > static_cast<std::size_t>(SyncFolderStore::kMaxRecordFileBytes) || !parseRecord(text, record)
        || record.uuid != uuid) {
        refuse(refused, folder, name, "damaged");
        record = Record();
        return false;
    }
    // The size tells a copy still arriving; the MD5 is checked once the archive is fetched.
    record.hasData = archiveKind == EEntry::File && archive.st_size == record.size;
    return true;
}

// The record's archive, checked against it on the way, into a file of the trash.
bool copyArchive(int in, const Record& record, int trash, const std::string& name, const std::string& where)
{
    std::string md5;
    std::int64_t size = 0;
    return writeAtomically(trash, name, where, [&](int out) {
        return copyInto(in, out, md5, size) && size == record.size && md5 == record.md5;
    });
}

} // namespace

SyncFolderStore::SyncFolderStore(std::string folder) : m_folder(std::move(folder)) {}

// A link to a folder counts as a folder here, as it does in openFolder.
bool SyncFolderStore::isAvailable() const { return !m_folder.empty() && QFileInfo(q(m_folder)).isDir(); }

// From 1 to 64 letters, digits, "-", "{" or "}". With "/" and "." ruled out, a name built from it
// can't lead out of the folder or be hidden, which the public methods count on before they touch a
// file.
bool SyncFolderStore::isValidName(const std::string& uuid)
{
    if (uuid.empty() || uuid.size() > 64)
        return false;
    for (char c : uuid)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '{' && c != '}')
            return false;
    return true;
}

bool SyncFolderStore::read(const std::string& uuid, Record& record, std::vector<std::string>* refused) const
{
    // Cleared first, so that a false return never leaves a former record in place.
    record = Record();
    if (!isValidName(uuid))
        return false;
    Descriptor dir(openFolder(m_folder));
    return dir.valid() && readRecord(dir.get(), m_folder, uuid, record, refused, true);
}

bool SyncFolderStore::list(std::vector<Record>& records, std::set<std::string>& names,
                           std::vector<std::string>* refused) const
{
    records.clear();
    names.clear();
    Descriptor dir(m_folder.empty() ? -1 : openFolder(m_folder));
    // closedir closes the descriptor its stream was given, while dir is still needed to examine
    // the entries afterwards; the stream therefore gets a duplicate.
    Descriptor listed(dir.valid() ? ::fcntl(dir.get(), F_DUPFD_CLOEXEC, 0) : -1);
    DIR* stream = listed.valid() ? ::fdopendir(listed.get()) : nullptr;
    if (stream)
        listed.release(); // the stream owns it now
    if (!stream) {
        LOG_WARNING("The sync folder \"%s\" cannot be read", m_folder.c_str());
        return false;
    }
    std::vector<std::string> entries;
    for (;;) {
        // readdir returns null both at the end and on an error; only errno tells them apart, so it
        // is cleared before each call. A partial listing must not pass for a whole one, or names
        // not reached would look removed.
        errno = 0;
        const dirent* entry = ::readdir(stream);
        if (!entry)
            break;
        entries.emplace_back(entry->d_name);
    }
    const bool failed = errno != 0;
    ::closedir(stream);
    if (failed) {
        LOG_WARNING("The sync folder \"%s\" cannot be read: %s", m_folder.c_str(), std::strerror(errno));
        return false;
    }
    // Gives the records and reports a stable order, whatever order the file system returns.
    std::sort(entries.begin(), entries.end());
    for (const std::string& name : entries) {
        const bool isRecord = endsWith(name, kRecordSuffix);
        const std::size_t suffix = std::strlen(isRecord ? kRecordSuffix : kArchiveSuffix);
        // Names with neither suffix become empty and are dropped by the check below. "abc.dmva"
        // and "abc.record" both give "abc", which the set holds once.
        const std::string uuid = isRecord || endsWith(name, kArchiveSuffix) ? name.substr(0, name.size() - suffix)
                                                                            : std::string();
        if (!isValidName(uuid))
            continue;
        // Present in any form: a name that is there is never taken for a removal.
        names.insert(uuid);
        if (entryKind(dir.get(), name) != EEntry::File) {
            refuse(refused, m_folder, name, describe(dir.get(), name));
            continue;
        }
        Record record;
        // An archive alone adds its name but no record, as does a record that can't be read. The
        // last argument is false because the loop reports a bad archive when it reaches that entry
        // itself.
        if (isRecord && readRecord(dir.get(), m_folder, uuid, record, refused, false))
            records.push_back(record);
    }
    return true;
}

bool SyncFolderStore::fetch(const Record& record, const std::string& destination) const
{
    if (!isValidName(record.uuid))
        return false;
    Descriptor dir(openFolder(m_folder));
    const std::string name = record.uuid + kArchiveSuffix;
    struct stat info;
    Descriptor in(dir.valid() ? openPlainFile(dir.get(), name, info) : -1);
    if (!in.valid()) {
        LOG_WARNING("Can't read \"%s/%s\": %s", m_folder.c_str(), name.c_str(),
                    dir.valid() ? describe(dir.get(), name).c_str() : "no folder");
        return false;
    }
    // Written to a temporary file that replaces the destination only on commit, so a failed fetch
    // leaves an existing file there untouched.
    QSaveFile out(q(destination));
    if (!out.open(QIODevice::WriteOnly)) {
        LOG_WARNING("Can't write \"%s\": %s", destination.c_str(), out.errorString().toStdString().c_str());
        return false;
    }
    std::string md5;
    std::int64_t size = 0;
    // The size is compared first, so an archive still arriving is turned down without copying it.
    const bool copied = info.st_size == record.size && pump(in.get(), [&out](const char* data, std::size_t count) {
        return out.write(data, static_cast<qint64>(count)) == static_cast<qint64>(count);
    }, md5, size);
    // The bytes that were copied are what is checked, not the file as it stood earlier; a change
    // during the read shows up here.
    if (!copied || size != record.size || md5 != record.md5) {
        out.cancelWriting();
        LOG_WARNING("The synced archive of %s does not match its record yet: left for later", record.uuid.c_str());
        return false;
    }
    if (!out.commit()) {
        LOG_WARNING("Can't write \"%s\": %s", destination.c_str(), out.errorString().toStdString().c_str());
        return false;
    }
    return true;
}

// Replaces the uuid's archive and record without keeping the former ones in the trash. The written
// argument is set only when both files are in place.
bool SyncFolderStore::save(const std::string& uuid, const std::string& archive, const std::string& device,
                           Record& written, const std::string& revision)
{
    Descriptor dir(isValidName(uuid) && !m_folder.empty() ? openFolder(m_folder) : -1);
    if (!dir.valid()) {
        LOG_WARNING("No sync folder to save %s in", uuid.c_str());
        return false;
    }
    Descriptor in(::open(archive.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.valid()) {
        LOG_WARNING("Can't read \"%s\": %s", archive.c_str(), std::strerror(errno));
        return false;
    }
    Record record;
    record.uuid = uuid;
    record.device = device;
    // A given revision is stored as it is; otherwise a new random one of 32 hexadecimal digits
    // marks this save.
    record.revision = revision.empty() ? QUuid::createUuid().toString(QUuid::Id128).toStdString() : revision;
    record.modified = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
    const std::string where = m_folder + "/" + uuid;
    // The archive goes first because the copy is what fills in the MD5 and size the record needs.
    // Until the new record follows, the old one describes other bytes, and fetch refuses the pair
    // on its MD5.
    if (!writeAtomically(dir.get(), uuid + kArchiveSuffix, where + kArchiveSuffix,
                         [&](int out) { return copyInto(in.get(), out, record.md5, record.size); }))
        return false;
    if (!writeText(dir.get(), uuid + kRecordSuffix, where + kRecordSuffix, recordText(record)))
        return false;
    record.hasData = true;
    written = record;
    return true;
}

bool SyncFolderStore::remove(const std::string& uuid, std::string* trashedArchive)
{
    Descriptor dir(isValidName(uuid) && !m_folder.empty() ? openFolder(m_folder) : -1);
    if (!dir.valid())
        return false;
    const std::string archive = uuid + kArchiveSuffix;
    const std::string record = uuid + kRecordSuffix;
    // Nothing under this uuid: returns before a trash folder is made for no reason.
    if (entryKind(dir.get(), archive) == EEntry::Missing && entryKind(dir.get(), record) == EEntry::Missing)
        return false;
    Descriptor trash(openTrash(dir.get(), m_folder));
    if (!trash.valid())
        return false;
    const std::string stem = trashStem(trash.get(), uuid);
    bool moved = true;
    // Each file is moved on its own, and a failure doesn't stop the other. A false return can
    // therefore mean that one of them did move; trashedArchive is set whenever the archive did.
    for (const char* suffix : {kArchiveSuffix, kRecordSuffix}) {
        const std::string name = uuid + suffix;
        if (entryKind(dir.get(), name) == EEntry::Missing)
            continue;
        // A link moves as a link: what it points to stays where it is.
        if (::renameat(dir.get(), name.c_str(), trash.get(), (stem + suffix).c_str()) != 0) {
            LOG_WARNING("Can't move \"%s/%s\" to the sync folder's trash: %s", m_folder.c_str(), name.c_str(),
                        std::strerror(errno));
            moved = false;
        } else if (suffix == kArchiveSuffix && trashedArchive) {
            *trashedArchive = m_folder + "/" + kTrashFolder + "/" + stem + suffix;
        }
    }
    return moved;
}

// Puts a checked copy in the trash and leaves the original in the folder, unlike remove. It
// succeeds only if the archive still matches the record passed in, so a version replaced meanwhile
// isn't kept under the wrong record.
bool SyncFolderStore::copyToTrash(const Record& record, std::string& keptArchive)
{
    Descriptor dir(isValidName(record.uuid) && !m_folder.empty() ? openFolder(m_folder) : -1);
    struct stat info;
    Descriptor in(dir.valid() ? openPlainFile(dir.get(), record.uuid + kArchiveSuffix, info) : -1);
    // The opening is tested first, as info means nothing without it; a wrong size ends here before
    // a trash is made.
    if (!in.valid() || info.st_size != record.size) {
        LOG_WARNING("The synced archive of %s is not there whole: it cannot be kept", record.uuid.c_str());
        return false;
    }
    Descriptor trash(openTrash(dir.get(), m_folder));
    if (!trash.valid())
        return false;
    const std::string stem = trashStem(trash.get(), record.uuid);
    const std::string kept = m_folder + "/" + kTrashFolder + "/" + stem;
    if (!copyArchive(in.get(), record, trash.get(), stem + kArchiveSuffix, kept + kArchiveSuffix)) {
        LOG_WARNING("The synced archive of %s could not be kept in the trash", record.uuid.c_str());
        return false;
    }
    // The archive is what counts; its record only tells where it came from.
    if (!writeText(trash.get(), stem + kRecordSuffix, kept + kRecordSuffix, recordText(record)))
        LOG_WARNING("The record of %s was not kept beside its archive", record.uuid.c_str());
    keptArchive = kept + kArchiveSuffix;
    return true;
}

// Keeps an archive from any path, not one already in the folder under its uuid. There is no record
// to check against, so none is written beside it and the computed MD5 and size go unused.
bool SyncFolderStore::addToTrash(const std::string& uuid, const std::string& archive, std::string& keptArchive)
{
    Descriptor dir(isValidName(uuid) && !m_folder.empty() ? openFolder(m_folder) : -1);
    Descriptor in(dir.valid() ? ::open(archive.c_str(), O_RDONLY | O_CLOEXEC) : -1);
    if (!in.valid()) {
        LOG_WARNING("Can't keep \"%s\" in the sync folder's trash: %s", archive.c_str(), std::strerror(errno));
        return false;
    }
    Descriptor trash(openTrash(dir.get(), m_folder));
    if (!trash.valid())
        return false;
    const std::string name = trashStem(trash.get(), uuid) + kArchiveSuffix;
    const std::string kept = m_folder + "/" + kTrashFolder + "/" + name;
    std::string md5;
    std::int64_t size = 0;
    if (!writeAtomically(trash.get(), name, kept, [&](int out) { return copyInto(in.get(), out, md5, size); }))
        return false;
    // Set only once the file has its final name, so on failure the caller's value stays as it was.
    keptArchive = kept;
    return true;
}

} // namespace platform
