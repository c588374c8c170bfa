/*
 * Produces the image files of a print order from a map of print names to texture records.
 * makePrintFiles works in three passes over the cache directory: it gives fetched files their
 * print names, bakes colours into them, then copies the results to the export directory. The
 * passes share the set of names made in this call, which decides what may be tinted, and the files
 * on disk, which decide what ships.
 */
#include "Engine3D/Print/PrintTextureFiles.h"

#include <map>
#include <set>
#include <vector>

#include <QRegularExpression>
#include <QString>

#include "Platform/FileHelper.h"
#include "Platform/Logger.h"

namespace engine3D {

namespace {

namespace files = platform::FileHelper;

// Truncates, so factor 0.5 on grey 85 gives 42.
int channel(float factor, int grey) { return static_cast<int>(factor * static_cast<float>(grey)); }

int byteOf(float value) { return static_cast<int>(value * 255.0f); }

// A copy over whatever the target held.
bool copyOver(const std::string& from, const std::string& to)
{
    // The target goes first and the copy runs only if that succeeded, so from and to must be
    // different files.
    return files::deleteFile(to) && files::copyFile(from, to);
}

} // namespace

bool PrintTextureFiles::isPlainFileName(const std::string& name)
{
    // Names are appended directly to a directory path: a separator or ".." could lead out of it,
    // and an embedded NUL would cut the path short in C calls.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

QImage PrintTextureFiles::tinted(const QImage& image, float r, float g, float b)
{
    // Both formats hold 32 bits per pixel, which the QRgb cast below needs. Writing through
    // scanLine detaches shared pixel data, so the caller's image stays unchanged.
    QImage out = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = line[x];
            // Three 8-bit quotients whose sum stays 8-bit: 255 is 85 + 85 + 85.
            const int grey = (qRed(p) / 3 + qGreen(p) / 3 + qBlue(p) / 3) & 0xFF;
            // A pixel 200, 100, 50 has grey 66 + 33 + 16 = 115; a red factor of 0.5 makes its red
            // 57.
            line[x] = qRgba(channel(r, grey), channel(g, grey), channel(b, grey), qAlpha(p));
        }
    }
    return out;
}

QImage PrintTextureFiles::plainColour(float r, float g, float b)
{
    QImage image(kPlainColourSide, kPlainColourSide, QImage::Format_RGB888);
    image.fill(QColor(byteOf(r), byteOf(g), byteOf(b)));
    return image;
}

int PrintTextureFiles::makePrintFiles(const PrintableObjExporter::TextureMap& textures,
                                      const std::string& cacheTextures, const std::string& exportTextures)
{
    // 1. Names from their sources: copies first, then the first name of each source takes
    //    the fetched file itself.
    std::map<std::string, std::vector<std::string>> namesOfSource;
    for (const auto& entry : textures) {
        const std::string& name = entry.first;
        const PrintableObjExporter::PrintTexture& record = entry.second;
        if (record.plainColour)
            continue;
        // Plain colours have no fetched source and were passed over above, so their names are
        // checked in the second pass instead.
        if (!isPlainFileName(name) || !isPlainFileName(record.source)) {
            LOG_WARNING("Print texture \"%s\" is not a plain file name: left out", name.c_str());
            continue;
        }
        namesOfSource[record.source].push_back(name);
    }
    std::set<std::string> madeFromSource;
    for (const auto& entry : namesOfSource) {
        const std::string source = cacheTextures + entry.first;
        // Only the making is skipped: a print file already in the cache under its name still ships
        // in the last pass.
        if (!files::exists(source)) {
            LOG_WARNING("Print texture source \"%s\" was not fetched", entry.first.c_str());
            continue;
        }
        const std::vector<std::string>& names = entry.second;
        std::vector<std::string> toMake;
        for (const std::string& name : names)
            if (name != entry.first)
                toMake.push_back(name);
        if (toMake.empty())
            continue;
        // The source stays where a print file goes by its very name.
        const bool keepSource = toMake.size() < names.size();
        // Without keepSource, entry 0 is left for the replaceFile below. That call has to come
        // last, since the copies still read from the source.
        for (std::size_t k = keepSource ? 0 : 1; k < toMake.size(); ++k)
            if (copyOver(source, cacheTextures + toMake[k]))
                madeFromSource.insert(toMake[k]);
        if (!keepSource && files::replaceFile(source, cacheTextures + toMake.front()))
            madeFromSource.insert(toMake.front());
    }

    // 2. Colours baked in.
    for (const auto& entry : textures) {
        const std::string& name = entry.first;
        const PrintableObjExporter::PrintTexture& record = entry.second;
        // A red of -1 or less means no colour, and the comparison is written so that NaN counts as
        // none too.
        if (!(record.r > -1.0f) || !isPlainFileName(name))
            continue;
        const std::string path = cacheTextures + name;
        // The null format lets Qt choose the encoder by the file's extension; 100 is the highest
        // quality.
        if (record.plainColour) {
            if (!plainColour(record.r, record.g, record.b).save(QString::fromStdString(path), nullptr, 100))
                LOG_ERROR("Can't write the print colour \"%s\"", path.c_str());
            continue;
        }
        // A file left from an earlier call may already carry its colour, and tinting it again
        // would multiply the colour in twice.
        if (!madeFromSource.count(name))
            continue;
        // A fetched picture is decoded only when the size it declares is one a texture has.
        QImage image;
        // On failure the file stays untinted in the cache and still ships.
        if (!files::checkImageSize(path) || !image.load(QString::fromStdString(path))) {
            LOG_WARNING("Print texture \"%s\" cannot be read: its colour is not baked in", name.c_str());
            continue;
        }
        if (!tinted(image, record.r, record.g, record.b).save(QString::fromStdString(path), nullptr, 100))
            LOG_ERROR("Can't write the print texture \"%s\"", path.c_str());
    }

    // 3. What the order ships.
    int shipped = 0;
    for (const auto& entry : textures) {
        const std::string& name = entry.first;
        // Existence alone decides here, whichever pass or call made the file; only successful
        // copies are counted.
        if (!isPlainFileName(name) || !files::exists(cacheTextures + name))
            continue;
        if (copyOver(cacheTextures + name, exportTextures + name))
            ++shipped;
    }
    return shipped;
}

std::string PrintTextureFiles::cleanArchiveName(const std::string& name)
{
    // The class matches one character at a time and matches are removed, not replaced: "a/b?.zip"
    // becomes "ab.zip", and a name of forbidden characters alone becomes empty.
    static const QRegularExpression kForbidden(QStringLiteral("[/\\\\%*|\"<>:~?]"));
    return QString::fromStdString(name).remove(kForbidden).toStdString();
}

} // namespace engine3D
