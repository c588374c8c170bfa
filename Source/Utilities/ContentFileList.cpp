/*
 * Reads and writes "path;hash" lists and computes the SHA-1 texts of files. read builds a sorted
 * map, letting in only lines that pass isSafeRelativePath and isSha1Hex, while format writes a map
 * back without checking it. No state is kept between calls, and a file that cannot be opened shows
 * in the returned value: an empty map, an empty string or kUnreadableHash.
 */
#include "Utilities/ContentFileList.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>

#include "Platform/Logger.h"

namespace utilities {

ContentFileList::Entries ContentFileList::read(const QString& path)
{
    Entries list;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return list;
    // Checked before readAll, which takes the whole file into memory; a file of exactly
    // kMaxListBytes is still read.
    if (file.size() > kMaxListBytes) {
        LOG_WARNING("File list '%s' holds %lld bytes, more than a list may: read as empty",
                    path.toUtf8().constData(), static_cast<long long>(file.size()));
        return list;
    }
    const QString text = QString::fromUtf8(file.readAll());
    int skipped = 0;
    for (QString line : text.split('\n', Qt::SkipEmptyParts)) {
        if (line.endsWith('\r'))
            line.chop(1);
        // Pieces after the second are ignored. A line holding only "\r" is empty by now, gives no
        // pieces and counts as skipped, while a bare "\n" never gets this far.
        const QStringList pieces = line.split(';', Qt::SkipEmptyParts);
        if (pieces.size() < 2 || !isSafeRelativePath(pieces[0]) || !isSha1Hex(pieces[1])) {
            ++skipped;
            continue;
        }
        list.insert(pieces[0], pieces[1]);
    }
    if (skipped > 0)
        LOG_INFO("ERROR %d unusable lines left out of '%s'", skipped, path.toUtf8().constData());
    return list;
}

QByteArray ContentFileList::format(const Entries& entries)
{
    QByteArray text;
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it)
        text += (it.key() + ";" + it.value() + "\n").toUtf8();
    return text;
}

QString ContentFileList::fileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString::fromLatin1(kUnreadableHash);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    char block[8192];
    for (;;) {
        const qint64 got = file.read(block, sizeof block);
        if (got < 0)
            return QString::fromLatin1(kUnreadableHash);
        if (got == 0)
            break;
        hash.addData(block, static_cast<int>(got));
    }
    // toHex writes lower-case digits, the only ones isSha1Hex accepts. An empty file gives the
    // SHA-1 of no bytes, not the error text.
    return QString::fromLatin1(hash.result().toHex());
}

QString ContentFileList::firstLine(const QString& path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray line = file.readLine(maxBytes + 1);
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

bool ContentFileList::isSha1Hex(const QString& text)
{
    if (text.size() != 40)
        return false;
    for (QChar c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

bool ContentFileList::isSafeRelativePath(const QString& path)
{
    if (path.isEmpty() || path.startsWith('/') || path.contains('\\') || path.contains(':') ||
        path.contains(QChar(0)))
        return false;
    // split keeps empty parts here, so "a//b" and "a/" are refused just as "a/../b" is, while
    // "..a" passes.
    for (const QString& part : path.split('/'))
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    return true;
}

} // namespace utilities
