#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

namespace utilities {

// The file lists of the content server: one entry a line, a relative path, ";" and the SHA-1
// of that file as 40 lower-case hexadecimal digits; and the file hashes they are checked by.
// A hash file holds the list's own SHA-1 on its first line.
class ContentFileList {
public:
    using Entries = QMap<QString, QString>;

    // What a list may weigh (far above any real one): a bigger file is read as empty.
    static constexpr qint64 kMaxListBytes = 32 * 1024 * 1024;
    // The hash text of a file that cannot be read: it equals no listed hash.
    static constexpr const char* kUnreadableHash = "OnlineDatabaseWrapper::generateHash ERROR";

    // Path to hash; an absent, unreadable or oversized file gives an empty map. Lines split at
    // every ";" with empty pieces dropped; a later key replaces an earlier one; lines without
    // a safe relative path and a hash are skipped (counted in the log).
    static Entries read(const QString& path);
    // The entries in key order, one line each.
    static QByteArray format(const Entries& entries);
    // SHA-1 of the whole file, read in blocks of 8192 bytes.
    static QString fileHash(const QString& path);
    // The first line of the file (without its line end), read no further than `maxBytes`.
    static QString firstLine(const QString& path, qint64 maxBytes = 4096);

    static bool isSha1Hex(const QString& text);
    // Relative, with "/" only: no empty, "." or ".." part, no "\", ":" or NUL.
    static bool isSafeRelativePath(const QString& path);
};

} // namespace utilities
