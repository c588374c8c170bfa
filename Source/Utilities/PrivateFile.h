#pragma once

#include <QByteArray>
#include <QString>

namespace utilities {

// Files holding a user's credentials: readable and writable by their owner only, from the
// first byte written (a temporary file made so, then renamed over the target, so a failed
// write leaves the previous file whole). False (logged by the caller) on any failure.
bool writePrivateFile(const QString& path, const QByteArray& bytes);

} // namespace utilities
