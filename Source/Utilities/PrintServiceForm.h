#pragma once

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace utilities {

// The pairs of a form body, in the order they are sent.
using FormFields = std::vector<std::pair<QByteArray, QString>>;

// Bytes of the order upload's Base64 archive percent-encoded at a time: the body stays
// within a few pieces of memory whatever the archive's size.
constexpr qint64 kUploadChunkSize = 15000000;

// "key=value" pairs joined by "&", key and value percent-encoded over their UTF-8 bytes:
// every byte but the unreserved ones of RFC 3986 (letters, digits, "-", ".", "_", "~")
// becomes "%" and two upper-case hexadecimal digits.
QByteArray encodeForm(const FormFields& fields);

// Writes `prefix` and then the percent-encoding of the whole file `base64Path` into
// `bodyPath`, reading `chunkSize` bytes at a time. The body file is readable by its owner
// only (the prefix carries an upload token). False, with nothing left at `bodyPath`, when
// the source cannot be read or the body cannot be written.
[[nodiscard]] bool writeUploadBody(const QString& base64Path, const QString& bodyPath, const QByteArray& prefix,
                     qint64 chunkSize = kUploadChunkSize);

} // namespace utilities
