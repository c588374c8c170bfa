/*
 * Builds percent-encoded form text, in memory from a field list or in a private file that joins a
 * ready prefix with a base64 file read in chunks.
 */
#include "Utilities/PrintServiceForm.h"

#include <QFile>

#include "Utilities/PrivateFile.h"

namespace utilities {

QByteArray encodeForm(const FormFields& fields)
{
    QByteArray out;
    for (const auto& field : fields) {
        if (!out.isEmpty())
            out += '&';
        out += field.first.toPercentEncoding() + '=' + field.second.toUtf8().toPercentEncoding();
    }
    return out;
}

bool writeUploadBody(const QString& base64Path, const QString& bodyPath, const QByteArray& prefix,
                     qint64 chunkSize)
{
    QFile source(base64Path);
    if (chunkSize <= 0 || !source.open(QIODevice::ReadOnly) || !writePrivateFile(bodyPath, prefix)) {
        QFile::remove(bodyPath); // an older body holds an older upload token
        return false;
    }
    QFile body(bodyPath);
    bool ok = body.open(QIODevice::WriteOnly | QIODevice::Append);
    while (ok) {
        const QByteArray chunk = source.read(chunkSize);
        if (source.error() != QFileDevice::NoError) {
            ok = false;
            break;
        }
        // Bytes are encoded one by one, so a chunk border can't split an escape: "+/" gives
        // "%2B%2F" wherever it's cut.
        const QByteArray encoded = chunk.toPercentEncoding();
        ok = body.write(encoded) == encoded.size();
        // A short read marks the end; a source of exactly chunkSize bytes takes a second, empty
        // pass.
        if (chunk.size() < chunkSize)
            break;
    }
    ok = body.flush() && ok;
    body.close();
    if (!ok)
        QFile::remove(bodyPath);
    return ok;
}

} // namespace utilities
