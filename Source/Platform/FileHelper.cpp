/*
 * Does the program's file work on paths held as byte strings: reading, writing, copying, moving,
 * deleting and listing, plus images, zip archives and Base64. Paths cross into Qt through toQtPath
 * and back through fromQtPath, which both use the locale's codec, so keepFileNameBytes must run
 * before the first conversion if names that are not valid UTF-8 are to survive. Where the kind of
 * an entry matters, POSIX calls are used, and openPlainFile judges the file it has opened, not its
 * name. Whole-file writes go to a temporary file that takes the final name once complete. Failures
 * come back as return values, often with a log line and sometimes with a reason.
 */
#include "Platform/FileHelper.h"

#include "Platform/Logger.h"
#include "Platform/ProjectArchive.h"
#include "Platform/ResourcesManager.h"

#include <QDir>
#include <QFile>
#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTextCodec>
#include <QUrl>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>
#include <quazipnewinfo.h>
#include <zip.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <vector>
#include <limits>
#include <utility>

namespace platform {
namespace FileHelper {

namespace {

QString q(const std::string& text) { return toQtPath(text); }

std::string s(const QString& text) { return fromQtPath(text); }

// UTF-8 in which a byte that is not part of valid UTF-8 stands for itself as U+DC80..U+DCFF
// and turns back into that byte, so that no file name is lost between disk and Qt.
class FileNameCodec : public QTextCodec {
public:
    QByteArray name() const override { return QByteArrayLiteral("UTF-8 (file names)"); }
    // Qt's folder listings pass over every name the locale's codec would not take back, unless
    // it says it is a single-byte one: this one takes every name back.
    int mibEnum() const override { return 4; }

protected:
    // Walks the bytes once. A complete valid sequence gives one code point; a byte that cannot
    // start or complete one gives 0xdc00 plus its value. So c3 a9 becomes U+00E9 and a lone ff
    // becomes U+DCFF. With a state, bytes held back from the previous piece are put in front of
    // the new ones.
    QString convertToUnicode(const char* in, int length, ConverterState* state) const override
    {
        QByteArray bytes;
        if (state && state->remainingChars > 0) {
            for (int i = 0; i < state->remainingChars; ++i)
                bytes += static_cast<char>(state->state_data[i]);
            state->remainingChars = 0;
        }
        bytes.append(in, length);
        int at = 0;
        // As Qt's own UTF-8: a stream's leading byte-order mark is skipped, once.
        if (state && !(state->flags & IgnoreHeader)) {
            // One or two bytes that match the start of the mark cannot be judged yet and wait for
            // the next piece; an empty first piece also ends here. Without a state nothing is
            // skipped, so a name that begins with the mark keeps it.
            if (bytes.size() < 3 && QByteArrayLiteral("\xef\xbb\xbf").startsWith(bytes)) {
                keep(bytes, 0, state);
                return QString();
            }
            if (bytes.startsWith("\xef\xbb\xbf"))
                at = 3;
            state->flags |= IgnoreHeader;
        }
        QString out;
        out.reserve(bytes.size() - at);
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
        const int size = bytes.size();
        while (at < size) {
            const unsigned char lead = data[at];
            if (lead < 0x80) {
                out += QChar(lead);
                ++at;
                continue;
            }
            int count = 0;
            uint code = 0;
            // The limits for the first continuation byte. After e0 and f0 the raised lower limit
            // shuts out overlong forms, after ed the lowered upper one shuts out coded surrogates,
            // and after f4 it stops at U+10FFFF. Leads 80 to c1 and f5 to ff match no branch,
            // leave count at 0 and so are invalid.
            unsigned char low = 0x80, high = 0xbf;
            if (lead >= 0xc2 && lead <= 0xdf) {
                count = 1;
                code = lead & 0x1f;
            } else if (lead >= 0xe0 && lead <= 0xef) {
                count = 2;
                code = lead & 0x0f;
                low = lead == 0xe0 ? 0xa0 : 0x80;
                high = lead == 0xed ? 0x9f : 0xbf;
            } else if (lead >= 0xf0 && lead <= 0xf4) {
                count = 3;
                code = lead & 0x07;
                low = lead == 0xf0 ? 0x90 : 0x80;
                high = lead == 0xf4 ? 0x8f : 0xbf;
            }
            int taken = 0;
            bool valid = count > 0;
            // Ends at the first byte out of range or at the end of the input. For c3 a9 the code
            // starts as 3, and (3 << 6) | 0x29 gives 0xe9.
            for (; valid && taken < count && at + 1 + taken < size; ++taken) {
                const unsigned char next = data[at + 1 + taken];
                if (next < (taken == 0 ? low : 0x80) || next > (taken == 0 ? high : 0xbf))
                    valid = false;
                else
                    code = (code << 6) | (next & 0x3f);
            }
            if (valid && taken < count && state) {
                // Cut at the end of this piece: the rest comes with the next.
                keep(bytes, at, state);
                return out;
            }
            // Only the lead byte is replaced; the bytes behind it are judged afresh. Without a
            // state, e2 82 at the end of a name becomes U+DCE2 U+DC82, which encodes back into the
            // same two bytes.
            if (!valid || taken < count) {
                out += QChar(static_cast<ushort>(0xdc00 + lead));
                ++at;
                continue;
            }
            // A code point above U+FFFF does not fit one QChar, so fromUcs4 makes a surrogate pair
            // of it.
            out += code > 0xffff ? QString::fromUcs4(&code, 1) : QString(QChar(static_cast<ushort>(code)));
            at += 1 + count;
        }
        return out;
    }

    // The reverse of convertToUnicode: U+DC80..U+DCFF turn into single raw bytes, other surrogates
    // without a partner into a question mark, and everything else into plain UTF-8. A byte-order
    // mark is written only with a state that does not forbid it, and once per stream.
    QByteArray convertFromUnicode(const QChar* in, int length, ConverterState* state) const override
    {
        QByteArray out;
        // A UTF-16 unit needs at most three bytes, since a pair of two units needs four; the extra
        // room holds the byte-order mark.
        out.reserve(length * 3 + 4);
        if (state && !(state->flags & IgnoreHeader))
            out += "\xef\xbb\xbf";
        if (state)
            state->flags |= IgnoreHeader;
        QString text;
        if (state && state->remainingChars > 0) {
            text += QChar(static_cast<ushort>(state->state_data[0]));
            state->remainingChars = 0;
        }
        text.append(in, length);
        for (int i = 0; i < text.size(); ++i) {
            const ushort unit = text.at(i).unicode();
            uint code = unit;
            if (QChar::isHighSurrogate(unit)) {
                // The partner may come with the next piece, so the unit waits in the state and is
                // put in front of that piece. Without a state there is no next piece and the unit
                // counts as unpaired.
                if (i + 1 == text.size() && state) {
                    state->remainingChars = 1;
                    state->state_data[0] = unit;
                    break;
                }
                if (i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
                    code = QChar::surrogateToUcs4(unit, text.at(i + 1).unicode());
                    ++i;
                } else {
                    out += '?';
                    if (state)
                        ++state->invalidChars;
                    continue;
                }
            } else if (QChar::isLowSurrogate(unit)) {
                if (unit >= 0xdc80 && unit <= 0xdcff) {
                    out += static_cast<char>(unit - 0xdc00);
                } else {
                    out += '?';
                    if (state)
                        ++state->invalidChars;
                }
                continue;
            }
            if (code < 0x80) {
                out += static_cast<char>(code);
            } else if (code < 0x800) {
                out += static_cast<char>(0xc0 | (code >> 6));
                out += static_cast<char>(0x80 | (code & 0x3f));
            } else if (code < 0x10000) {
                out += static_cast<char>(0xe0 | (code >> 12));
                out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
                out += static_cast<char>(0x80 | (code & 0x3f));
            } else {
                // U+1F600, held as D83D DE00, comes out as f0 9f 98 80.
                out += static_cast<char>(0xf0 | (code >> 18));
                out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
                out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
                out += static_cast<char>(0x80 | (code & 0x3f));
            }
        }
        return out;
    }

private:
    // Holds back at most three bytes: two of an incomplete byte-order mark, or three of a
    // four-byte sequence. That is as much as a ConverterState has room for.
    static void keep(const QByteArray& bytes, int from, ConverterState* state)
    {
        state->remainingChars = bytes.size() - from;
        for (int i = 0; i < state->remainingChars; ++i)
            state->state_data[i] = static_cast<unsigned char>(bytes.at(from + i));
    }
};

// Null means a regular file, so callers can use the result both as the test and as the text. "a
// link" can only come from a mode read without following links.
const char* kindOf(mode_t mode)
{
    if (S_ISLNK(mode))
        return "a link";
    if (S_ISDIR(mode))
        return "a folder";
    return S_ISREG(mode) ? nullptr : "not a plain file";
}

// Stops past `most` bytes (EFBIG), whatever the size said when it was opened.
bool readDescriptor(int fd, const struct stat& info, std::string& text, std::size_t most)
{
    // Collected apart from the caller's text, which stays as it was on failure. The size only
    // serves to reserve memory; the read goes on to the real end of the file.
    std::string bytes;
    if (info.st_size > 0 && static_cast<std::uint64_t>(info.st_size) <= most)
        bytes.reserve(static_cast<size_t>(info.st_size));
    bool tooLarge = false;
    if (!readAll(fd, [&](const char* data, size_t count) {
            // bytes never grows past the limit, so the subtraction cannot wrap. With a limit of
            // 100 and 90 bytes held, a block of 20 exceeds the 10 left and ends the read.
            tooLarge = count > most - bytes.size();
            if (!tooLarge)
                bytes.append(data, count);
            return !tooLarge;
        })) {
        // A sink that stops readAll sets no errno, so the cause is put there for readWhole.
        if (tooLarge)
            errno = EFBIG;
        return false;
    }
    text.swap(bytes);
    return true;
}

// The common core of readFile and readPlainFile, which differ in whether a link is followed and
// whether the reason is handed back. On failure text is unchanged.
bool readWhole(const std::string& path, std::string& text, bool followLinks, std::string* why, std::size_t most)
{
    struct stat info;
    std::string reason;
    const int fd = openPlainFile(AT_FDCWD, path, info, followLinks, &reason);
    if (fd < 0) {
        LOG_ERROR("Can't open file \"%s\" for reading: %s", path.c_str(), reason.c_str());
        if (why)
            *why = reason;
        return false;
    }
    // A file that is already too large is refused before anything is read. One of exactly the
    // permitted size passes.
    const bool fits = static_cast<std::uint64_t>(info.st_size) <= most;
    const bool read = fits && readDescriptor(fd, info, text, most);
    // Saved before close, which may change errno.
    const int error = fits ? errno : EFBIG;
    ::close(fd);
    if (!read) {
        reason = error == EFBIG ? "larger than " + std::to_string(most) + " bytes" : std::strerror(error);
        LOG_ERROR("Can't read file \"%s\": %s", path.c_str(), reason.c_str());
        if (why)
            *why = reason;
    }
    return read;
}

} // namespace

// Passes the file on block by block until its end. Reads interrupted by a signal are repeated.
// False means either a read error, with errno from read, or a sink that refused a block, with
// errno as the sink left it. blockSize must be above 0, because a read of no bytes returns 0 and
// would count as the end. The descriptor stays open.
bool readAll(int fd, const std::function<bool(const char*, size_t)>& sink, size_t blockSize)
{
    std::vector<char> block(blockSize);
    for (;;) {
        const ssize_t got = ::read(fd, block.data(), block.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (!sink(block.data(), static_cast<size_t>(got)))
            return false;
    }
}

// write may take less than it is given: if 60 of 100 bytes go out, the next round starts at byte
// 60 with 40 left. A call that writes nothing counts as a failure, which keeps the loop from
// running forever.
bool writeAll(int fd, const char* data, size_t count)
{
    while (count > 0) {
        const ssize_t written = ::write(fd, data, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

namespace {

// For messages only. toUtf8 does not turn U+DC80..U+DCFF back into bytes as fromQtPath can, so its
// result must not be used to open a file.
QByteArray u8(const QString& text) { return text.toUtf8(); }

// A dangling symbolic link counts as something at the path.
bool present(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// zipDirectory and testRead must use the same codec, or names written without the UTF-8 flag would
// come back changed. Qt owns the codec.
QTextCodec* entryNameCodec() { return QTextCodec::codecForName("IBM866"); }

// Only folders and regular files below a walked folder; links are never followed, so a walk
// cannot leave the tree or loop.
QFileInfoList walkEntries(const QString& folder, QDir::Filters extra = QDir::Filters())
{
    // Links to existing files and folders are still listed, so each caller has to test isSymLink
    // before it descends. The extra filter lets copyRecursively see special entries as well and
    // report them.
    return QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | extra, QDir::Unsorted);
}

// Names that could reach outside the folder they are extracted into.
bool escapesFolder(const QString& name)
{
    // Refuses absolute names in either slash style, drive letters, and ".." as a whole component.
    // "a\..\b" splits into "a", "..", "b" and is refused, while "a..b" is an ordinary name.
    if (name.startsWith('/') || name.startsWith('\\'))
        return true;
    if (name.size() >= 2 && name[1] == ':' && name[0].isLetter())
        return true;
    const QStringList parts = QString(name).replace('\\', '/').split('/');
    return parts.contains(QStringLiteral(".."));
}

// QuaZip sets the UTF-8 flag for a whole archive only: an entry of its own takes it here.
bool addUtf8Entry(QuaZip& zip, const QString& name, const QFileInfo& info, QFile& in)
{
    zip_fileinfo fields{};
    const QDateTime time = info.lastModified();
    fields.tmz_date.tm_sec = static_cast<uInt>(time.time().second());
    fields.tmz_date.tm_min = static_cast<uInt>(time.time().minute());
    fields.tmz_date.tm_hour = static_cast<uInt>(time.time().hour());
    fields.tmz_date.tm_mday = static_cast<uInt>(time.date().day());
    // The zip library counts months from 0 and Qt from 1, so March goes in as 2.
    fields.tmz_date.tm_mon = static_cast<uInt>(time.date().month() - 1);
    fields.tmz_date.tm_year = static_cast<uInt>(time.date().year());
    // Made on Unix, with the file's permissions, as QuaZip writes its own entries; readers
    // convert the names of entries made on DOS from its code page.
    fields.external_fa = (0100000u | 0644u) << 16;
    const QByteArray bytes = name.toUtf8();
    zipFile file = zip.getZipFile();
    // Works on the raw handle that QuaZip has open, so no other entry may be open at this point.
    // The negative window size asks for deflate data without a zlib header, which is the form zip
    // entries hold.
    if (zipOpenNewFileInZip4_64(file, bytes.constData(), &fields, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                (3u << 8) | 20u, ZIP_ENCODING_UTF8, 1)
        != ZIP_OK) {
        LOG_WARNING("outFile.open(): %s", bytes.constData());
        return false;
    }
    char block[64 * 1024];
    qint64 n;
    bool copied = true;
    while (copied && (n = in.read(block, sizeof(block))) > 0)
        copied = zipWriteInFileInZip(file, block, static_cast<unsigned>(n)) == ZIP_OK;
    // Closed after a failed copy too, so that no entry stays open in the archive. A negative n is
    // a read error that ended the loop.
    const bool closed = zipCloseFileInZip(file) == ZIP_OK;
    if (!copied || n < 0 || !closed) {
        LOG_WARNING("outFile.putChar(): %s", bytes.constData());
        return false;
    }
    return true;
}

} // namespace

// fromRawData copies nothing; decodeName builds a new string while path is still alive.
QString toQtPath(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromRawData(path.data(), static_cast<int>(path.size())));
}

std::string fromQtPath(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// The initialiser of the static runs at the first call only, so repeated calls cost nothing. Names
// decoded before that went through the former codec.
void keepFileNameBytes()
{
    // Only a UTF-8 locale loses bytes; any other single-byte one keeps them already.
    static QTextCodec* const codec = [] {
        QTextCodec* system = QTextCodec::codecForLocale();
        if (system && system->mibEnum() != 106)
            return system;
        QTextCodec* own = new FileNameCodec(); // Qt owns the codecs it knows
        QTextCodec::setCodecForLocale(own);
        return own;
    }();
    (void)codec;
}

// lstat looks at the entry itself, so a link is reported as Link whatever it points to. A failing
// lstat, for example for want of permission on the folder, also gives Missing.
EEntry entryAt(const std::string& path)
{
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0)
        return EEntry::Missing;
    if (S_ISLNK(info.st_mode))
        return EEntry::Link;
    if (S_ISDIR(info.st_mode))
        return EEntry::Folder;
    return S_ISREG(info.st_mode) ? EEntry::File : EEntry::Other;
}

// A relative name is looked up from the folder descriptor dir; AT_FDCWD stands for the working
// directory. If the entry cannot be examined, the text is the system's error message.
std::string describeEntry(int dir, const std::string& name)
{
    struct stat info;
    if (::fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::strerror(errno);
    const char* kind = kindOf(info.st_mode);
    return kind ? kind : "a file";
}

std::string describeEntry(const std::string& path) { return describeEntry(AT_FDCWD, path); }

// Returns a descriptor that the caller must close, or -1 with errno set. O_NONBLOCK keeps the open
// from waiting on a pipe that has no writer. O_NOFOLLOW concerns only the last component; links
// among the folders above it are still followed.
int openPlainFile(int dir, const std::string& name, struct stat& info, bool followLinks, std::string* why)
{
    const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        const int error = errno;
        // With O_NOFOLLOW a link makes the open fail with ELOOP, whose system message speaks of
        // too many links; looking at the entry gives the clearer "a link". errno is set again
        // afterwards because that look may change it.
        if (why)
            *why = error == ELOOP && !followLinks ? describeEntry(dir, name) : std::strerror(error);
        errno = error;
        return -1;
    }
    // Tested on the open descriptor, so the verdict is about the file that will be read even if
    // the name has changed hands since.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (why) {
            const char* kind = kindOf(info.st_mode);
            *why = kind ? kind : "unreadable";
        }
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// Follows links: a dangling one counts as missing here, though deleteFile and removeRecursively
// still find it.
bool exists(const std::string& path)
{
    QFile file(q(path));
    const bool found = file.exists();
    if (file.error() != QFileDevice::NoError) {
        LOG_ERROR("file exists error on file \"%s\"", path.c_str());
        LOG_ERROR("%s", u8(file.errorString()).constData());
    }
    return found;
}

bool renameFile(const std::string& from, const std::string& to) { return QFile::rename(q(from), q(to)); }

// Nothing at the path counts as success. A link is removed itself, and its target stays.
bool deleteFile(const std::string& path)
{
    const QString name = q(path);
    if (!present(name))
        return true;
    QFile file(name);
    const bool removed = file.remove();
    if (!removed || file.error() != QFileDevice::NoError) {
        LOG_ERROR("delete error \"%s\"", path.c_str());
        LOG_ERROR("%s", u8(file.errorString()).constData());
        return false;
    }
    if (present(name)) {
        LOG_ERROR("File \"%s\" still exists after deletion", path.c_str());
        return false;
    }
    return true;
}

// A missing path is success, and a file or link goes to deleteFile. Only a real folder takes the
// longer way below.
bool removeRecursively(const std::string& path)
{
    const QString name = q(path);
    if (!present(name))
        return true;
    const QFileInfo info(name);
    if (info.isSymLink() || !info.isDir())
        return deleteFile(path);

    // The folder is first renamed to a free name beside it, so the path becomes free in one step
    // however long the deletion takes. "plan" becomes "plan_1", or "plan_2" if that is taken. If
    // the deletion fails, what is left stays under the new name.
    std::string aside;
    for (int counter = 1;; ++counter) {
        aside = path + "_" + std::to_string(counter);
        if (!present(q(aside)))
            break;
    }
    DMV_CHECK(rename(path, aside), false,
              "Dir \"%s\" can't be renamed to \"%s\" before deletion", path.c_str(), aside.c_str());
    // QDir removes links as entries and never descends through them.
    DMV_CHECK(QDir(q(aside)).removeRecursively(), false, "removeRecursively error \"%s\"", aside.c_str());
    if (present(name)) {
        for (const std::string& entry : listEntries(path, true))
            LOG_ERROR("File \"%s\" still exists after deletion", entry.c_str());
        for (const std::string& entry : listEntries(path, false))
            LOG_ERROR("File \"%s\" still exists after deletion", entry.c_str());
        LOG_ERROR("Dir \"%s\" still exists after deletion", path.c_str());
        return false;
    }
    return true;
}

// The two tests only explain a failure in the log. The result comes from QFile::rename, which
// refuses an existing target.
bool rename(const std::string& from, const std::string& to)
{
    if (!present(q(from)))
        LOG_ERROR("Path \"%s\" doesn't exists before rename", from.c_str());
    if (present(q(to)))
        LOG_ERROR("Path \"%s\" exists, can't rename", to.c_str());
    QFile file(q(from));
    if (!file.rename(q(to))) {
        LOG_ERROR("Can't rename file/dir \"%s\" to \"%s\"", from.c_str(), to.c_str());
        LOG_ERROR("%s", u8(file.errorString()).constData());
        return false;
    }
    return true;
}

// The kernel tests the target and moves the file in one step, so nothing can appear at the target
// in between. Logs nothing; the cause is left in errno, EEXIST when the target is taken.
bool renameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL comes from a file system that lacks the flag, ENOSYS from a kernel that lacks the
    // call. Other errors are real answers and end here.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: the check and the move are two steps there.
    if (entryAt(to) != EEntry::Missing) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// Both paths must lie on one file system, since rename(2) does not copy. After a failure both
// files are as they were.
bool replaceFile(const std::string& from, const std::string& to)
{
    // rename(2) replaces the target atomically; QFile::rename refuses an existing target.
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        LOG_ERROR("Can't move \"%s\" over \"%s\": %s", from.c_str(), to.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

// 0 stands for a missing file as well as for an empty one.
int64_t fileSize(const std::string& path)
{
    const QFileInfo info(q(path));
    return info.exists() ? info.size() : 0;
}

// Makes the target's folder if needed, then copies block by block. The target must not exist yet:
// O_EXCL turns any entry there, even a dangling link, into a failure. A link as the source is
// followed.
bool copyFile(const std::string& from, const std::string& to, WriteFailure* failure)
{
    const QString folder = QFileInfo(q(to)).absolutePath();
    if (!QDir(folder).exists())
        makePath(s(folder));
    // The error number is passed in because logging may change errno. A full disk and a used-up
    // quota both count as diskFull.
    const auto fail = [&](int error, const std::string& path, const std::string& reason) {
        LOG_ERROR("Can't copy file \"%s\" to \"%s\"", from.c_str(), to.c_str());
        LOG_ERROR("%s", reason.c_str());
        if (failure) {
            failure->diskFull = error == ENOSPC || error == EDQUOT;
            failure->reason = "\"" + path + "\": " + reason;
        }
        return false;
    };
    struct stat info;
    std::string why;
    const int in = openPlainFile(AT_FDCWD, from, info, true, &why);
    if (in < 0)
        return fail(errno, from, why);
    // The copy asks for the source's permission bits, which the process's umask may still narrow.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, info.st_mode & 07777);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return fail(error, to, std::strerror(error));
    }
    bool copied = readAll(in, [out](const char* data, size_t count) { return writeAll(out, data, count); });
    // Covers both sides: a failed read and a failed write inside the sink each leave their cause
    // in errno. It is taken before close can change it.
    int error = copied ? 0 : errno;
    ::close(in);
    // Some file systems report a failed write only at close, so the copy does not count as done
    // before this. An earlier error keeps its place as the cause.
    if (::close(out) != 0 && copied) {
        copied = false;
        error = errno;
    }
    if (!copied) {
        // Only what this call made goes: the target did not exist before it.
        ::unlink(to.c_str());
        return fail(error, to, std::strerror(error));
    }
    return true;
}

// mkpath also makes missing parents and accepts a folder that is already there.
bool makePath(const std::string& path)
{
    const bool made = QDir().mkpath(q(path));
    if (!made)
        LOG_ERROR("Can't make path \"%s\"", path.c_str());
    DMV_CHECK(QFileInfo::exists(q(path)), false, "Path was not created \"%s\"", path.c_str());
    return made;
}

// An existing file at the path is emptied.
bool createFile(const std::string& path)
{
    QFile file(q(path));
    DMV_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate), false,
              "Can't create file \"%s\": %s", path.c_str(), u8(file.errorString()).constData());
    return true;
}

// Goes on after a failure so that as much as possible is copied, then returns false if anything
// failed. The caller's failure keeps the first reason. A file that already exists in the target
// makes copyFile fail, so this does not update an older copy.
bool copyRecursively(const std::string& from, const std::string& to, WriteFailure* failure)
{
    const auto note = [failure](const std::string& reason) {
        if (failure && failure->reason.empty())
            failure->reason = reason;
    };
    bool result = true;
    // Folders wait in a queue instead of being handled by recursion, so a deep tree does not use
    // up the stack. A folder is made before its files are copied and before its subfolders are
    // taken up.
    std::deque<std::pair<QString, QString>> work{{q(from), q(to)}};
    while (!work.empty()) {
        const auto [source, target] = work.front();
        work.pop_front();
        if (!QFileInfo(source).isDir()) {
            LOG_ERROR("Source dir \"%s\" doesn't exists", s(source).c_str());
            note("\"" + s(source) + "\" is missing");
            result = false;
            continue;
        }
        if (!makePath(s(target))) {
            note("the folder \"" + s(target) + "\" can't be made");
            result = false;
        }
        // With System entries in the list, pipes and dangling links get a warning instead of being
        // left out silently. Neither a link nor an unknown type makes the result false.
        for (const QFileInfo& entry : walkEntries(source, QDir::System)) {
            const QString sourceChild = source + QLatin1Char('/') + entry.fileName();
            const QString targetChild = target + QLatin1Char('/') + entry.fileName();
            if (entry.isSymLink()) {
                LOG_WARNING("Symbolic link \"%s\" not followed", s(sourceChild).c_str());
            } else if (entry.isFile()) {
                WriteFailure failed;
                if (!copyFile(s(sourceChild), s(targetChild), &failed)) {
                    if (failure && failure->reason.empty())
                        *failure = failed;
                    LOG_ERROR("Can't copy \"%s\" to \"%s\"", u8(sourceChild).constData(), u8(targetChild).constData());
                    result = false;
                }
            } else if (entry.isDir()) {
                work.emplace_back(sourceChild, targetChild);
            } else {
                LOG_WARNING("Unknown type \"%s\"", u8(sourceChild).constData());
            }
        }
    }
    return result;
}

// Expects the rows bottom first, each padded to a multiple of 4 bytes, which is the layout
// loadImage returns. The picture is scaled if the target size differs, without keeping its
// proportions, turned upright and written in the format named by the path's suffix.
bool saveImage(const unsigned char* pixels, int width, int height, const char* path, int targetWidth,
               int targetHeight, bool hasAlpha)
{
    const std::string target = path ? path : "";
    if (!pixels || width <= 0 || height <= 0 || targetWidth <= 0 || targetHeight <= 0) {
        LOG_ERROR("Can't save image \"%s\": no pixels or empty size", target.c_str());
        return false;
    }
    const int channels = hasAlpha ? 4 : 3;
    // Rounds up to the next multiple of 4: five RGB pixels take 15 bytes, and (15 + 3) & ~3 gives
    // 16.
    const int bytesPerLine = (width * channels + 3) & ~3;
    // The view only points at the caller's pixels. Both copy() and scaled() to another size give
    // an image with memory of its own.
    const QImage view(pixels, width, height, bytesPerLine, hasAlpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    QImage picture = (targetWidth == width && targetHeight == height)
        ? view.copy()
        : view.scaled(targetWidth, targetHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    picture = picture.mirrored(false, true);

    const QByteArray format = QFileInfo(q(target)).suffix().toLower().toLatin1();
    // The save file would write what a link points to.
    if (entryAt(target) == EEntry::Link) {
        LOG_ERROR("Can't save image \"%s\": a link is in its place", target.c_str());
        return false;
    }
    QSaveFile file(q(target));
    if (!file.open(QIODevice::WriteOnly)) {
        LOG_ERROR("Can't open image file \"%s\" for writing: %s", target.c_str(), u8(file.errorString()).constData());
        return false;
    }
    // The file appears under its name only with commit, so a failure before that leaves an older
    // image untouched.
    if (!picture.save(&file, format.isEmpty() ? nullptr : format.constData(), 100) || !file.commit()) {
        LOG_ERROR("Can't write image \"%s\": %s", target.c_str(), u8(file.errorString()).constData());
        file.cancelWriting();
        return false;
    }
    return true;
}

namespace {

// Judges the size an image declares in its header, before memory for its pixels is taken. width
// and height may be null and are set only when the image is accepted.
bool checkReaderSize(QImageReader& reader, const std::string& what, int* width, int* height)
{
    const QSize size = reader.size();
    if (!size.isValid()) {
        // Formats that cannot tell their size before decoding are refused too: nothing else
        // bounds what they cost.
        LOG_ERROR("Failed to load image with Qt : \"%s\"", what.c_str());
        return false;
    }
    // Multiplied in 64 bits, because a product such as 65536 x 65536 does not fit an int.
    if (size.width() > kMaxImageSide || size.height() > kMaxImageSide ||
        static_cast<int64_t>(size.width()) * size.height() > kMaxImagePixels) {
        LOG_ERROR("Image \"%s\" refused: it declares %d x %d pixels", what.c_str(), size.width(), size.height());
        return false;
    }
    if (width)
        *width = size.width();
    if (height)
        *height = size.height();
    return true;
}

} // namespace

// stat follows links, so a link to a regular file is accepted. If stat itself fails, the reader
// below finds no valid size and the image is refused there.
bool checkImageSize(const std::string& path, int* width, int* height)
{
    // A pipe would hold the reader until something writes into it.
    struct stat info;
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        LOG_ERROR("Image \"%s\" refused: it is no regular file", path.c_str());
        return false;
    }
    QImageReader reader(q(path));
    return checkReaderSize(reader, path, width, height);
}

bool checkImageDataSize(const std::string& bytes, const std::string& what, int* width, int* height)
{
    // The array only refers to the caller's bytes and is used no longer than this call. Data
    // longer than an int can count is refused before the buffer is opened.
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<int>(bytes.size()));
    QBuffer buffer(&data);
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()) || !buffer.open(QIODevice::ReadOnly)) {
        LOG_ERROR("Failed to load image with Qt : \"%s\"", what.c_str());
        return false;
    }
    QImageReader reader(&buffer);
    return checkReaderSize(reader, what, width, height);
}

// Returns the pixels bottom row first in an array made with new[], which the caller must free with
// delete[], or null on failure. Rows are padded to a multiple of 4 bytes.
unsigned char* loadImage(const char* path, int& width, int& height, bool& hasAlpha)
{
    const QString given = q(path ? path : "");
    const platform::ResourcesManager* resources = platform::ResourcesManager::instance();
    const QString joined = resources ? q(resources->getResourcePath(s(given))) : given;
    QImage image;
    // The path given by the resource manager comes first; the path as passed in is used when
    // nothing exists there.
    const QString chosen = QFileInfo::exists(joined) || joined == given ? joined : given;
    DMV_CHECK(QFileInfo::exists(chosen), nullptr,
              "Failed to load image with Qt : \"%s\"", u8(joined).constData());
    if (!checkImageSize(s(chosen)))
        return nullptr;
    QImageReader reader(chosen);
    DMV_CHECK(reader.read(&image), nullptr, "Failed to load image with Qt : \"%s\"", u8(joined).constData());
    width = image.width();
    height = image.height();
    hasAlpha = image.hasAlphaChannel();
    // Brings each picture to one of two layouts, four bytes per pixel with alpha or three without.
    if (image.format() != QImage::Format_RGBA8888 && image.format() != QImage::Format_RGB888)
        image = image.convertToFormat(hasAlpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (image.isNull()) {
        LOG_ERROR("Failed to load image with Qt (conversion failed) : \"%s\"", u8(joined).constData());
        return nullptr;
    }
    // Taken from the final format, so the caller can rely on it to tell four bytes per pixel from
    // three.
    hasAlpha = image.format() == QImage::Format_RGBA8888;
    const size_t bytesPerLine = static_cast<size_t>(image.bytesPerLine());
    auto* pixels = new unsigned char[bytesPerLine * static_cast<size_t>(height)];
    // Turns the rows over: with a height of 3, row 0 of the image lands in row 2 of the array.
    for (int y = 0; y < height; ++y)
        std::memcpy(pixels + static_cast<size_t>(height - 1 - y) * bytesPerLine, image.constScanLine(y), bytesPerLine);
    return pixels;
}

// Works on the text alone: "a/../b" becomes "b" below the working directory, links are not
// resolved and the path need not exist.
std::string absolutePath(const std::string& path)
{
    return s(QDir::cleanPath(QDir::current().absoluteFilePath(q(path))));
}

std::string localFileUrlPath(const std::string& path)
{
    return s(QUrl::fromLocalFile(q(path)).path(QUrl::FullyDecoded));
}

// Gives bare names in no particular order, without "." and "..". A folder that cannot be read
// gives an empty list, just as an empty one does.
std::list<std::string> listEntries(const std::string& path, bool folders)
{
    std::list<std::string> names;
    const QDir dir(q(path));
    for (const QString& name : dir.entryList((folders ? QDir::Dirs : QDir::Files) | QDir::NoDotAndDotDot, QDir::Unsorted))
        names.push_back(s(name));
    return names;
}

// Compares bytes, so case matters: ".png" does not match "A.PNG". An empty suffix keeps each file.
std::list<std::string> listFilesWithSuffix(const std::string& path, const std::string& suffix)
{
    std::list<std::string> names = listEntries(path, false);
    names.remove_if([&suffix](const std::string& name) {
        return name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0;
    });
    return names;
}

// Paths are relative to the starting folder: "a.png" found in "img" becomes "img/a.png". Links to
// folders are skipped, which keeps the recursion from looping, while links to files are listed.
// Folders themselves do not appear.
std::list<std::string> listFilesRecursively(const std::string& path)
{
    std::list<std::string> paths;
    for (const QFileInfo& entry : walkEntries(q(path))) {
        if (entry.isSymLink() && entry.isDir())
            continue;
        const std::string name = s(entry.fileName());
        if (entry.isDir()) {
            for (const std::string& below : listFilesRecursively(s(entry.absoluteFilePath())))
                paths.push_back(name + "/" + below);
        } else {
            paths.push_back(name);
        }
    }
    return paths;
}

bool readFile(const std::string& path, std::string& text)
{
    return readWhole(path, text, true, nullptr, std::numeric_limits<std::size_t>::max());
}

bool readFile(const std::string& path, std::string& text, std::size_t most)
{
    return readWhole(path, text, true, nullptr, most);
}

// Unlike readFile it refuses a link at the path itself.
bool readPlainFile(const std::string& path, std::string& text, std::string* why, std::size_t most)
{
    return readWhole(path, text, false, why, most);
}

// QSaveFile collects the data in a temporary file and commit puts it in place, so after a failure
// the old content is still there. opened, if given, tells a failed open from a failed write.
bool saveWholeFile(const std::string& path, const char* data, size_t size, bool* opened)
{
    QSaveFile file(q(path));
    const bool isOpen = file.open(QIODevice::WriteOnly);
    if (opened)
        *opened = isOpen;
    DMV_CHECK(isOpen, false,
              "Can't open file \"%s\" for writing: %s", path.c_str(), u8(file.errorString()).constData());
    const qint64 written = size ? file.write(data, static_cast<qint64>(size)) : 0;
    if (written != static_cast<qint64>(size) || !file.commit()) {
        LOG_ERROR("Can't write file \"%s\" (%lld of %zu bytes): %s", path.c_str(), static_cast<long long>(written), size,
                  u8(file.errorString()).constData());
        file.cancelWriting();
        return false;
    }
    return true;
}

bool writeFile(const std::string& path, const std::string& text) { return saveWholeFile(path, text.data(), text.size()); }

// Replaces or creates a regular file by way of a temporary one in the same folder, since rename
// works only within one file system. Something else at the path, such as a link or folder, is
// refused and flagged as notPlain. After a failure the old file is unchanged and the temporary one
// is removed.
bool writePlainFile(const std::string& path, const std::string& text, WriteFailure* failure)
{
    const auto fail = [&](int error, const std::string& reason) {
        LOG_ERROR("Can't write file \"%s\": %s", path.c_str(), reason.c_str());
        if (failure) {
            failure->diskFull = error == ENOSPC || error == EDQUOT;
            failure->reason = reason;
        }
        return false;
    };
    struct stat before;
    const bool existed = ::lstat(path.c_str(), &before) == 0;
    if (existed && !S_ISREG(before.st_mode)) {
        if (failure)
            failure->notPlain = true;
        return fail(0, kindOf(before.st_mode));
    }
    const std::size_t slash = path.rfind('/');
    // "/a/b.txt" gives a temporary name such as "/a/.b.txt.part-123", and "b.txt" gives
    // "./.b.txt.part-123". The leading dot hides it from the listings here, which do not ask for
    // hidden entries.
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temp;
    int fd = -1;
    // Only a name that is already taken is worth another try with a new random number; other
    // errors end the loop at once.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temp = folder + (slash == std::string::npos ? "/." : ".") + base + ".part-"
            + std::to_string(QRandomGenerator::global()->generate());
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return fail(errno, std::strerror(errno));
    // The new file takes over the old one's permissions, since it will stand in its place. A file
    // that did not exist keeps 0666 as narrowed by the umask.
    if (existed)
        ::fchmod(fd, before.st_mode & 07777);
    // The data is forced to disk before the rename, so that after a power loss the name does not
    // point to a file whose content was never written.
    bool written = writeAll(fd, text.data(), text.size()) && ::fsync(fd) == 0;
    int error = written ? 0 : errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    // rename(2) replaces whatever the name holds by then, a link included, and never follows it.
    if (written && ::rename(temp.c_str(), path.c_str()) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        ::unlink(temp.c_str());
        return fail(error, std::strerror(error));
    }
    return true;
}

bool appendToFile(const std::string& path, const std::string& text)
{
    QFile file(q(path));
    DMV_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Append), false,
              "Can't open file \"%s\" for appending: %s", path.c_str(), u8(file.errorString()).constData());
    const qint64 written = file.write(text.data(), static_cast<qint64>(text.size()));
    // QFile buffers what it is given, so a full disk may show only when the buffer is flushed.
    if (written != static_cast<qint64>(text.size()) || !file.flush()) {
        LOG_ERROR("Can't append to file \"%s\": %s", path.c_str(), u8(file.errorString()).constData());
        return false;
    }
    return true;
}

// Adds to the list without clearing it. Each path starts with the folder as passed in, which
// zipDirectory later cuts off. A folder without files adds nothing, so empty folders get no entry
// in the archive.
void collectFilesForZip(const std::string& folder, std::list<std::string>& paths)
{
    for (const QFileInfo& entry : walkEntries(q(folder))) {
        if (entry.isSymLink())
            continue;
        const std::string path = folder + "/" + s(entry.fileName());
        if (entry.isDir())
            collectFilesForZip(path, paths);
        else
            paths.push_back(path);
    }
}

// Packs the regular files below a folder under names relative to it. A failure on any file gives
// up the whole archive, and one that already stood at the path remains.
bool zipDirectory(const std::string& archivePath, const std::string& folderPath, const std::string& comment)
{
    const std::string archiveName = absolutePath(archivePath);
    const std::string folder = absolutePath(folderPath);

    // The archive is written beside its final name and replaces it only when complete;
    // QuaZip commits a QSaveFile when it closes.
    QSaveFile output(q(archiveName));
    QuaZip zip(&output);
    zip.setFileNameCodec(entryNameCodec());
    // After cancelWriting a commit has no effect. This matters because zip is destroyed before
    // output and may still close it on the way out.
    auto fail = [&output]() {
        output.cancelWriting();
        return false;
    };
    if (!zip.open(QuaZip::mdCreate)) {
        LOG_WARNING("error zipping : %s -> %d", archiveName.c_str(), zip.getZipError());
        return fail();
    }
    if (!QFileInfo(q(folder)).isDir()) {
        LOG_WARNING("dir.exists(%s)=FALSE", folder.c_str());
        return fail();
    }
    std::list<std::string> files;
    collectFilesForZip(folder, files);
    for (const std::string& path : files) {
        const QFileInfo info(q(path));
        if (!info.isFile())
            continue;
        // Cuts the folder and its slash: "/a/house/img/x.png" below "/a/house" becomes
        // "img/x.png". This relies on folder being the cleaned absolute path that the list was
        // built from.
        const QString entryName = q(path.substr(folder.size() + 1));
        QFile in(info.filePath());
        if (!in.open(QIODevice::ReadOnly)) {
            LOG_WARNING("inFile.open(): %s", u8(in.errorString()).constData());
            return fail();
        }
        // IBM866 for the names it can hold, as older readers expect; the rest in UTF-8 with the
        // entry's UTF-8 flag, so no name turns into question marks.
        if (!entryNameCodec()->canEncode(entryName)) {
            if (!addUtf8Entry(zip, entryName, info, in))
                return fail();
            continue;
        }
        QuaZipFile out(&zip);
        if (!out.open(QIODevice::WriteOnly, QuaZipNewInfo(entryName, info.filePath()), nullptr, 0, Z_DEFLATED,
                      Z_DEFAULT_COMPRESSION)) {
            LOG_WARNING("outFile.open(): %d", out.getZipError());
            return fail();
        }
        char block[64 * 1024];
        qint64 n;
        bool copied = true;
        while (copied && (n = in.read(block, sizeof(block))) > 0)
            copied = out.write(block, n) == n;
        if (!copied || n < 0 || out.getZipError() != UNZ_OK) {
            LOG_WARNING("outFile.putChar(): %d", out.getZipError());
            return fail();
        }
        // Closed by hand so that errors in finishing the entry can still be read.
        out.close();
        if (out.getZipError() != UNZ_OK) {
            LOG_WARNING("outFile.close(): %d", out.getZipError());
            return fail();
        }
    }
    if (!comment.empty())
        zip.setComment(q(comment));
    // Writes the archive's directory and commits the output, so the comment had to be set before.
    zip.close();
    if (zip.getZipError() != UNZ_OK) {
        LOG_WARNING("zip.close(): %d", zip.getZipError());
        return fail();
    }
    return true;
}

// Extracts the entries whose name contains the filter, or all of them when it is empty. With
// renameTo set, each matching file is written to that one path, so the last one stays. The first
// failure ends the run, and files already extracted remain.
bool testRead(const std::string& archivePath, const std::string& destination, const std::string& filter,
              const std::string& renameTo)
{
    const std::string archiveName = absolutePath(archivePath);
    const QString target = q(absolutePath(destination));
    const QString wanted = q(filter);

    QuaZip zip(q(archiveName));
    zip.setFileNameCodec(entryNameCodec());
    if (!zip.open(QuaZip::mdUnzip)) {
        LOG_WARNING("Error zip.open() file: %s -> %d", archiveName.c_str(), zip.getZipError());
        return false;
    }
    // Whatever is taken out of it, an archive that would unpack beyond reason is left shut.
    if (!ProjectArchive::checkSizes(archiveName))
        return false;
    QuaZipFile entry(&zip);
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info)) {
            LOG_WARNING("testRead(): getCurrentFileInfo(): %d\n", zip.getZipError());
            return false;
        }
        const QString name = info.name;
        if (!wanted.isEmpty() && !name.contains(wanted))
            continue;
        if (escapesFolder(name)) {
            LOG_WARNING("testRead(): entry \"%s\" would be written outside \"%s\", skipped", u8(name).constData(),
                        u8(target).constData());
            continue;
        }
        if (!entry.open(QIODevice::ReadOnly)) {
            LOG_WARNING("testRead(): file.open(): %d", entry.getZipError());
            return false;
        }
        const QString outputPath = target + QLatin1Char('/') + (!renameTo.empty() ? q(renameTo) : name);
        // The destination itself may not exist yet either.
        const int slash = name.lastIndexOf('/');
        // The entry "img/a.png" needs the folder "img" below the destination. For "img/" the part
        // before the slash is the folder itself, so this step is all that a folder entry needs.
        const QString folder = slash >= 0 ? target + QLatin1Char('/') + name.left(slash) : target;
        if (!QDir(folder).exists())
            QDir().mkpath(folder);
        if (!renameTo.empty())
            QDir().mkpath(QFileInfo(outputPath).absolutePath());
        if (entry.getZipError() != UNZ_OK) {
            LOG_WARNING("testRead(): file.getFileName(): %d", entry.getZipError());
            return false;
        }
        // A name that ends in a slash is a folder and has no content to write.
        if (!name.endsWith('/')) {
            QSaveFile output(outputPath);
            if (!output.open(QIODevice::WriteOnly)) {
                LOG_WARNING("testRead(): can't open output \"%s\": %s", u8(outputPath).constData(),
                            u8(output.errorString()).constData());
                return false;
            }
            char block[64 * 1024];
            qint64 n;
            bool written = true;
            // Never more than the entry declared: its size was the one checked.
            std::uint64_t total = 0;
            while (written && (n = entry.read(block, sizeof(block))) > 0) {
                total += static_cast<std::uint64_t>(n);
                written = total <= info.uncompressedSize && output.write(block, n) == n;
            }
            if (!written || !output.commit()) {
                LOG_WARNING("testRead(): can't write output \"%s\": %s", u8(outputPath).constData(),
                            u8(output.errorString()).constData());
                output.cancelWriting();
                return false;
            }
        }
        if (entry.getZipError() != UNZ_OK) {
            LOG_WARNING("testRead(): file.getFileName(): %d", entry.getZipError());
            return false;
        }
        // Confirms that the entry was read to its end.
        if (!entry.atEnd()) {
            LOG_WARNING("testRead(): read all but not EOF");
            return false;
        }
        entry.close();
        if (entry.getZipError() != UNZ_OK) {
            LOG_WARNING("testRead(): file.close(): %d", entry.getZipError());
            return false;
        }
    }
    zip.close();
    if (zip.getZipError() != UNZ_OK) {
        LOG_WARNING("testRead(): zip.close(): %d", zip.getZipError());
        return false;
    }
    return true;
}

// Encodes the file piece by piece, so memory use does not grow with its size. The result is one
// line of text, and the target is replaced only when all of it has been written.
bool fileToBase64File(const std::string& source, const std::string& target)
{
    QFile in(q(source));
    DMV_CHECK(in.open(QIODevice::ReadOnly), false,
              "Can't open file \"%s\" for reading: %s", source.c_str(), u8(in.errorString()).constData());
    QSaveFile out(q(target));
    DMV_CHECK(out.open(QIODevice::WriteOnly), false,
              "Can't open file \"%s\" for writing: %s", target.c_str(), u8(out.errorString()).constData());
    // A multiple of 3, so that only the last piece can carry padding.
    const qint64 piece = 15000000;
    bool ok = true;
    // 15000000 bytes are 5000000 groups of three and give 20000000 characters, so the pieces join
    // as if encoded in one go.
    for (;;) {
        const QByteArray bytes = in.read(piece);
        if (in.error() != QFileDevice::NoError) {
            ok = false;
            break;
        }
        const QByteArray text = bytes.toBase64();
        if (out.write(text) != text.size()) {
            ok = false;
            break;
        }
        // A short piece is the last one. If the length is an exact multiple, one more read gives
        // no bytes, adds no text and ends the loop here; an empty source gives an empty target in
        // the same way.
        if (bytes.size() < piece)
            break;
    }
    if (!ok || !out.commit()) {
        LOG_ERROR("Can't write the Base64 text of \"%s\" to \"%s\": %s", source.c_str(), target.c_str(),
                  u8(out.errorString()).constData());
        out.cancelWriting();
        return false;
    }
    return true;
}

} // namespace FileHelper
} // namespace platform
