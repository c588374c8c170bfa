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

#include "Platform/Logger.h"
#include "Platform/PlatformSpecifications.h"

namespace platform {
namespace ProjectArchive {

namespace {

QString q(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

std::string s(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

// Unix mode bits of the entry, kept by the archiver in the high half of the external attributes.
bool isLink(const QuaZipFileInfo64& info)
{
    const unsigned mode = (info.externalAttr >> 16) & 0170000u;
    return mode == 0120000u;
}

struct Entry {
    QString name;       // as stored
    QString normalised; // relative to the folder
    bool folder = false;
};

bool readEntries(QuaZip& zip, const std::string& archive, std::vector<Entry>& entries)
{
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info)) {
            LOG_WARNING("Can't read the entries of archive \"%s\": %d", archive.c_str(), zip.getZipError());
            return false;
        }
        Entry entry;
        entry.name = info.name;
        entry.folder = info.name.endsWith('/');
        entry.normalised = q(normalisedEntryName(s(info.name)));
        if (isLink(info) || entry.normalised.isEmpty()) {
            LOG_WARNING("Archive \"%s\" refused: entry \"%s\" is a link or leads outside its folder",
                        archive.c_str(), info.name.toUtf8().constData());
            return false;
        }
        entries.push_back(entry);
    }
    if (zip.getZipError() != UNZ_OK) {
        LOG_WARNING("Can't read the entries of archive \"%s\": %d", archive.c_str(), zip.getZipError());
        return false;
    }
    return true;
}

bool extractEntry(QuaZip& zip, const Entry& entry, const QString& target)
{
    const QString path = target + QLatin1Char('/') + entry.normalised;
    if (entry.folder)
        return QDir().mkpath(path);
    if (!zip.setCurrentFile(entry.name) || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QuaZipFile in(&zip);
    QFile out(path);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    char block[64 * 1024];
    qint64 n;
    while ((n = in.read(block, sizeof(block))) > 0)
        if (out.write(block, n) != n)
            return false;
    in.close();
    return n == 0 && in.getZipError() == UNZ_OK && out.flush();
}

} // namespace

std::string normalisedEntryName(const std::string& name)
{
    const QString text = q(name);
    if (text.isEmpty() || text.startsWith('/') || text.startsWith('\\'))
        return std::string();
    if (text.size() >= 2 && text[1] == ':' && text[0].isLetter())
        return std::string();
    QStringList kept;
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
    if (folder.isEmpty())
        if (PlatformSpecifications* platform = PlatformSpecifications::instance())
            folder = q(platform->getTempPath());
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return std::string();
    return s(folder);
}

bool extractReplacing(const std::string& archivePath, const std::string& folder,
                      const std::function<bool(const std::string& extracted)>& accept)
{
    QuaZip zip(q(archivePath));
    zip.setFileNameCodec(QTextCodec::codecForName("IBM866"));
    if (!zip.open(QuaZip::mdUnzip)) {
        LOG_WARNING("Can't open archive \"%s\": %d", archivePath.c_str(), zip.getZipError());
        return false;
    }
    std::vector<Entry> entries;
    if (!readEntries(zip, archivePath, entries))
        return false;
    // What replaces a project folder must at least describe a project.
    const bool described = std::any_of(entries.begin(), entries.end(),
                                       [](const Entry& e) { return e.normalised == QLatin1String("project.meta"); });
    if (!described) {
        LOG_WARNING("Archive \"%s\" refused: it holds no project.meta", archivePath.c_str());
        return false;
    }

    const QFileInfo destination(q(folder));
    const QString parent = destination.absolutePath();
    if (!QDir().mkpath(parent))
        return false;
    QTemporaryDir incoming(parent + QLatin1Char('/') + destination.fileName() + QStringLiteral(".incoming-XXXXXX"));
    if (!incoming.isValid()) {
        LOG_WARNING("Can't make a folder beside \"%s\" to extract into", folder.c_str());
        return false;
    }
    for (const Entry& entry : entries)
        if (!extractEntry(zip, entry, incoming.path())) {
            LOG_WARNING("Can't extract \"%s\" of archive \"%s\"", entry.name.toUtf8().constData(),
                        archivePath.c_str());
            return false;
        }
    zip.close();
    if (accept && !accept(incoming.path().toStdString())) {
        LOG_WARNING("Archive \"%s\" refused: what it holds is not a sound project", archivePath.c_str());
        return false;
    }

    // The old folder steps aside first, so a failed swap can put it back.
    const QString target = destination.absoluteFilePath();
    QString aside;
    if (destination.exists()) {
        QTemporaryDir slot(parent + QLatin1Char('/') + destination.fileName() + QStringLiteral(".old-XXXXXX"));
        if (!slot.isValid())
            return false;
        aside = slot.path();
        slot.remove();
        if (!QDir().rename(target, aside)) {
            LOG_WARNING("Can't move \"%s\" aside for the extracted archive", folder.c_str());
            return false;
        }
    }
    if (!QDir().rename(incoming.path(), target)) {
        LOG_WARNING("Can't move the extracted archive into \"%s\"", folder.c_str());
        if (!aside.isEmpty())
            QDir().rename(aside, target);
        return false;
    }
    incoming.setAutoRemove(false);
    if (!aside.isEmpty())
        QDir(aside).removeRecursively();
    return true;
}

} // namespace ProjectArchive
} // namespace platform
