#pragma once

// What the picture tools share: lossless WebP bytes, and a write that leaves a file alone
// when it already holds those bytes (so builds do not touch unchanged resources).
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <QString>

#include <cstdio>

namespace toolfiles {

inline QByteArray encodeLosslessWebp(const QImage& image, const char* tool, const char* name)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "webp");
    writer.setQuality(100); // lossless
    if (!writer.write(image)) {
        std::fprintf(stderr, "%s: cannot encode %s: %s\n", tool, name, writer.errorString().toUtf8().constData());
        return QByteArray();
    }
    return bytes;
}

inline bool storeIfChanged(const QString& path, const QByteArray& bytes, const char* tool)
{
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
        return true;
    existing.close();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        std::fprintf(stderr, "%s: cannot write %s\n", tool, path.toUtf8().constData());
        return false;
    }
    return true;
}

} // namespace toolfiles
