#pragma once

#include <QByteArray>
#include <QString>

class QJsonObject;

namespace utilities {

// Files holding a user's credentials: readable and writable by their owner only, from the
// first byte written (a temporary file made so, then renamed over the target, so a failed
// write leaves the previous file whole). False (logged by the caller) on any failure.
[[nodiscard]] bool writePrivateFile(const QString& path, const QByteArray& bytes);

// The JSON object a whole file holds; false for a missing or unreadable file, or one whose
// text is not a JSON object (the object is then left as it was).
bool readJsonObjectFile(const QString& path, QJsonObject* object);

} // namespace utilities
