/*
 * Reads project archives and swaps their contents in for a project folder. Extraction first walks
 * all entries, checking declared sizes and names, then unpacks into a temporary folder beside the
 * destination, lets the caller judge the result, and only then moves the old folder aside and the
 * new one in. Until that last step the existing project is untouched. The folder suffixes used on
 * the way are also what cleanInterrupted() looks for after a run that was cut short, so the two
 * must change together.
 */
#include "Platform/ProjectArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextCodec>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

#include <algorithm>
#include <vector>

#include "Platform/FileHelper.h"
#include "Platform/Logger.h"
#include "Platform/PlatformSpecifications.h"

namespace platform {
namespace ProjectArchive {

namespace {

// Shared by the whole process and changed through setLimits().
Limits g_limits;

QString q(const std::string& text) { return FileHelper::toQtPath(text); }

std::string s(const QString& text) { return FileHelper::fromQtPath(text); }

// Unix mode bits of the entry, kept by the archiver in the high half of the external attributes.
bool isLink(const QuaZipFileInfo64& info)
{
    // The mask keeps the file-type bits and drops the permissions: 0120777 becomes 0120000, a
    // symbolic link, while 0100644 becomes 0100000, a regular file. An entry without Unix mode
    // bits gives 0 and is no link.
    const unsigned mode = (info.externalAttr >> 16) & 0170000u;
    return mode == 0120000u;
}

// Both names are needed: the stored one finds the entry in the archive again, the normalised one
// decides where it lands on disk.
struct Entry {
    QString name;       // as stored
    QString normalised; // relative to the folder
    bool folder = false;
    std::uint64_t size = 0; // unpacked, as the archive declares it
};

// The log line is written in any case; the caller's record is filled only when one was passed, so
// null is fine.
void refuse(Refusal* refusal, ERefusal kind, const std::string& text)
{
    LOG_WARNING("%s", text.c_str());
    if (refusal) {
        refusal->kind = kind;
        refusal->text = text;
    }
}

// Adds up what the entries declare and holds it against the limits, entry by entry, before
// anything is unpacked. A packed size beyond the archive's own is a lie: the archive's counts.
class SizeCheck {
public:
    SizeCheck(const std::string& archive, std::uint64_t archiveBytes)
        : m_archive(archive)
        , m_archiveBytes(archiveBytes)
        , m_limits(g_limits)
    {
    }

    bool add(const QuaZipFileInfo64& info, Refusal* refusal)
    {
        const std::string name = s(info.name);
        // Counts before comparing, so a limit of 10 lets ten entries through and refuses the
        // eleventh.
        if (++m_entries > m_limits.entries)
            return fail(refusal, "it holds more than " + std::to_string(m_limits.entries) + " entries");
        const std::uint64_t size = info.uncompressedSize;
        if (size > m_limits.entryBytes)
            return fail(refusal,
                "entry \"" + name + "\" unpacks to " + std::to_string(size) + " bytes, more than "
                    + std::to_string(m_limits.entryBytes));
        const std::uint64_t packed = std::min<std::uint64_t>(info.compressedSize, m_archiveBytes);
        // A ratio of 0 turns this check off, and small entries pass whatever their ratio. Dividing
        // the size avoids the overflow that multiplying the packed size could bring. With a ratio
        // of 100, an entry of 50000000 bytes packed into 400000 gives 500000 > 400000 and is
        // refused, provided it is above the floor.
        if (m_limits.ratio > 0 && size > m_limits.ratioFloorBytes && size / m_limits.ratio > packed)
            return fail(refusal,
                "entry \"" + name + "\" unpacks to " + std::to_string(size) + " bytes from "
                    + std::to_string(packed) + ", more than " + std::to_string(m_limits.ratio)
                    + " times its packed size");
        // The entry has passed its own cap by now, so the sum grows by at most entryBytes before
        // it is compared.
        m_total += size;
        if (m_total > m_limits.totalBytes)
            return fail(refusal, "it unpacks to more than " + std::to_string(m_limits.totalBytes) + " bytes");
        return true;
    }

private:
    bool fail(Refusal* refusal, const std::string& why)
    {
        refuse(refusal, ERefusal::TooLarge, "Archive \"" + m_archive + "\" refused: " + why);
        return false;
    }

    const std::string m_archive;
    const std::uint64_t m_archiveBytes;
    // A copy taken at the start: a setLimits() call during the walk does not change the rules for
    // this archive.
    const Limits m_limits;
    std::uint64_t m_total = 0;
    std::size_t m_entries = 0;
};

bool openArchive(QuaZip& zip, const std::string& archive, Refusal* refusal)
{
    // Decides how stored names are turned into text. Reading the list and finding an entry again
    // by name both rely on it, so it is set before the archive is opened.
    zip.setFileNameCodec(QTextCodec::codecForName("IBM866"));
    if (zip.open(QuaZip::mdUnzip))
        return true;
    refuse(refusal, ERefusal::Damaged,
        "Can't open archive \"" + archive + "\": " + std::to_string(zip.getZipError()));
    return false;
}

// Every entry of the archive, checked; `entries` (when given) receives them.
bool readEntries(QuaZip& zip, const std::string& archive, std::vector<Entry>* entries, Refusal* refusal)
{
    // The file's length is held at 0 or more before the cast, since a negative number would become
    // a huge unsigned one and lift the bound on packed sizes.
    SizeCheck sizes(archive, static_cast<std::uint64_t>(std::max<qint64>(0, QFileInfo(q(archive)).size())));
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info)) {
            refuse(refusal, ERefusal::Damaged,
                "Can't read the entries of archive \"" + archive
                    + "\": " + std::to_string(zip.getZipError()));
            return false;
        }
        // Sizes come before names, so a refusal for size is the one reported when an entry fails
        // both.
        if (!sizes.add(info, refusal))
            return false;
        // Without a list only the sizes matter: the link and path checks below are skipped, which
        // is how checkSizes() uses this.
        if (!entries)
            continue;
        Entry entry;
        entry.name = info.name;
        // Taken from the stored name, because normalising drops the trailing slash that marks a
        // folder.
        entry.folder = info.name.endsWith('/');
        entry.normalised = q(normalisedEntryName(s(info.name)));
        entry.size = info.uncompressedSize;
        // One bad entry refuses the whole archive. An empty normalised name also covers names that
        // lead nowhere, such as "a/..".
        if (isLink(info) || entry.normalised.isEmpty()) {
            refuse(refusal, ERefusal::Unsafe,
                "Archive \"" + archive + "\" refused: entry \"" + s(info.name)
                    + "\" is a link or leads outside its folder");
            return false;
        }
        entries->push_back(entry);
    }
    // The loop ends the same way after the last entry and on a read error; only the error code
    // tells them apart.
    if (zip.getZipError() != UNZ_OK) {
        refuse(refusal, ERefusal::Damaged,
            "Can't read the entries of archive \"" + archive + "\": " + std::to_string(zip.getZipError()));
        return false;
    }
    return true;
}

bool extractEntry(QuaZip& zip, const Entry& entry, const QString& target)
{
    const QString path = target + QLatin1Char('/') + entry.normalised;
    if (entry.folder)
        return QDir().mkpath(path);
    // The entry must be made current before the QuaZipFile below opens, as that reads whichever
    // entry is current. Parent folders are made here too, since an archive need not list them
    // before their files.
    if (!zip.setCurrentFile(entry.name) || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QuaZipFile in(&zip);
    QFile out(path);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    // Never more than the entry declared, whatever its stream holds: the caps were checked on it.
    char block[64 * 1024];
    qint64 n;
    std::uint64_t written = 0;
    while ((n = in.read(block, sizeof(block))) > 0) {
        written += static_cast<std::uint64_t>(n);
        // Tested before the write: if 10 bytes were declared and the first read brings 12, nothing
        // of that block reaches the disk.
        if (written > entry.size || out.write(block, n) != n)
            return false;
    }
    // Closed before the error code is read, because the checksum of the unpacked data is compared
    // on closing.
    in.close();
    // A read result of 0 is the end of the data and -1 a failure. The flush brings out write
    // errors, such as a full disk, that buffering would otherwise hide until later.
    return n == 0 && in.getZipError() == UNZ_OK && out.flush();
}

} // namespace

Limits limits() { return g_limits; }

void setLimits(const Limits& limits) { g_limits = limits; }

// Turns a stored name into a relative path that stays inside the folder, or returns an empty
// string if it can't. "a/./b/../c.txt" becomes "a/c.txt"; "a/../../b" is refused, because its
// second ".." finds nothing left to remove.
std::string normalisedEntryName(const std::string& name)
{
    const QString text = q(name);
    if (text.isEmpty() || text.startsWith('/') || text.startsWith('\\'))
        return std::string();
    // A drive prefix such as "C:" is refused on every platform, even where it would be a legal
    // file name.
    if (text.size() >= 2 && text[1] == ':' && text[0].isLetter())
        return std::string();
    QStringList kept;
    // Backslashes count as separators, so "..\\x" is caught like "../x". Empty parts are skipped,
    // which makes "a//b" the same as "a/b".
    for (const QString& part : QString(text).replace('\\', '/').split('/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (kept.isEmpty())
                return std::string();
            kept.removeLast();
            continue;
        }
        kept.push_back(part);
    }
    return s(kept.join('/'));
}

std::string defaultExportFolder()
{
    const QStringList documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
    QString folder = documents.isEmpty() ? QString() : documents.first();
    // The platform's temporary folder stands in when the system names no documents folder; it can
    // be empty as well, which the next test catches.
    if (folder.isEmpty())
        if (PlatformSpecifications* platform = PlatformSpecifications::instance())
            folder = q(platform->getTempPath());
    // The folder is created if needed, so a non-empty answer names one that exists.
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return std::string();
    return s(folder);
}

bool checkSizes(const std::string& archivePath, Refusal* refusal)
{
    QuaZip zip(q(archivePath));
    // Looks only at what the entries declare; nothing is unpacked, and names are not judged.
    return openArchive(zip, archivePath, refusal) && readEntries(zip, archivePath, nullptr, refusal);
}

// Returns true only once the new folder is in place. On a refusal the reason goes to `refusal`, if
// given, and the temporary folder is removed when its object goes out of scope.
bool extractReplacing(const std::string& archivePath, const std::string& folder,
    const std::function<bool(const std::string& extracted)>& accept, Refusal* refusal)
{
    QuaZip zip(q(archivePath));
    std::vector<Entry> entries;
    if (!openArchive(zip, archivePath, refusal) || !readEntries(zip, archivePath, &entries, refusal))
        return false;
    // What replaces a project folder must at least describe a project.
    const bool described = std::any_of(entries.begin(), entries.end(),
                                       [](const Entry& e) { return e.normalised == QLatin1String("project.meta"); });
    // Compared with the normalised name, so "./project.meta" counts, but "sub/project.meta" does
    // not: the file must lie at the top.
    if (!described) {
        refuse(
            refusal, ERefusal::Damaged, "Archive \"" + archivePath + "\" refused: it holds no project.meta");
        return false;
    }

    const QFileInfo destination(q(folder));
    const QString parent = destination.absolutePath();
    if (!QDir().mkpath(parent)) {
        refuse(refusal, ERefusal::Unwritable, "Can't make the folder \"" + s(parent) + "\" to extract into");
        return false;
    }
    // Made in the destination's own parent, so that the later rename moves a folder within one
    // place instead of copying between file systems.
    QTemporaryDir incoming(parent + QLatin1Char('/') + destination.fileName() + QStringLiteral(".incoming-XXXXXX"));
    if (!incoming.isValid()) {
        refuse(
            refusal, ERefusal::Unwritable, "Can't make a folder beside \"" + folder + "\" to extract into");
        return false;
    }
    for (const Entry& entry : entries)
        if (!extractEntry(zip, entry, incoming.path())) {
            refuse(refusal, ERefusal::Damaged,
                "Can't extract \"" + s(entry.name) + "\" of archive \"" + archivePath + "\"");
            return false;
        }
    zip.close();
    // The callback gets the temporary path, which is gone after this function returns, so it must
    // not keep it. An empty callback accepts everything.
    if (accept && !accept(s(incoming.path()))) {
        refuse(refusal, ERefusal::Damaged,
            "Archive \"" + archivePath + "\" refused: what it holds is not a sound project");
        return false;
    }

    // The old folder steps aside first, so a failed swap can put it back.
    const QString target = destination.absoluteFilePath();
    QString aside;
    if (destination.exists()) {
        QTemporaryDir slot(parent + QLatin1Char('/') + destination.fileName() + QStringLiteral(".old-XXXXXX"));
        if (!slot.isValid()) {
            refuse(refusal, ERefusal::Unwritable,
                "Can't make a folder beside \"" + folder + "\" to move it aside");
            return false;
        }
        // Only its name is taken: the old folder moves in there and must outlive the object.
        slot.setAutoRemove(false);
        // The path is read before the folder is removed, and the removal comes before the rename,
        // which needs a name that is free.
        aside = slot.path();
        slot.remove();
        if (!QDir().rename(target, aside)) {
            refuse(refusal, ERefusal::Unwritable,
                "Can't move \"" + folder + "\" aside for the extracted archive");
            return false;
        }
    }
    if (!QDir().rename(incoming.path(), target)) {
        refuse(refusal, ERefusal::Unwritable, "Can't move the extracted archive into \"" + folder + "\"");
        // Puts the old project back under its own name; when there was none before, nothing needs
        // restoring.
        if (!aside.isEmpty())
            QDir().rename(aside, target);
        return false;
    }
    // The folder now lives under its final name, so the temporary object must no longer try to
    // delete it.
    incoming.setAutoRemove(false);
    // The old copy goes last, after the new one is in place. If the program stops before this,
    // cleanInterrupted() finds the leftover by its ".old-" name.
    if (!aside.isEmpty())
        QDir(aside).removeRecursively();
    return true;
}

// Call this when no extraction is running under the same parent: it can't tell a folder in use
// from one left behind.
void cleanInterrupted(const std::string& parent)
{
    const QDir folder(q(parent));
    for (const QString& name : folder.entryList({"*.incoming-*", "*.old-*"}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString path = folder.filePath(name);
        // Folders with this mark hold unpacked data that never took its place, so they are removed
        // without trying to restore them.
        const int incoming = name.indexOf(QLatin1String(".incoming-"));
        if (incoming < 0) {
            // Moved aside for a swap that never ended: the only copy when its place is empty.
            const QString original = folder.filePath(name.left(name.indexOf(QLatin1String(".old-"))));
            // The original name is what stands before the mark: "House.old-a1B2c3" gives "House".
            // If "House" exists, the swap had got as far as filling its place, and the old copy is
            // removed below.
            if (!QFileInfo::exists(original) && QDir().rename(path, original)) {
                LOG_WARNING("Put \"%s\" back where an interrupted import had moved it from", s(original).c_str());
                continue;
            }
        }
        LOG_WARNING("Removing \"%s\", left by an interrupted import", s(path).c_str());
        QDir(path).removeRecursively();
    }
}

} // namespace ProjectArchive
} // namespace platform
