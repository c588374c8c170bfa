#include "Library.h"

#include <quazip.h>
#include <quazipfile.h>

#include <QString>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "Properties.h"

namespace furniture {

namespace {

const char* const kProperties = "PluginFurnitureCatalog.properties";
const char* const kFrenchProperties = "PluginFurnitureCatalog_fr.properties";

std::string stripSlash(const std::string& name) { return !name.empty() && name[0] == '/' ? name.substr(1) : name; }

double number(const std::map<std::string, std::string>& p, const std::string& key, double fallback)
{
    auto found = p.find(key);
    if (found == p.end() || found->second.empty())
        return fallback;
    char* end = nullptr;
    const double v = std::strtod(found->second.c_str(), &end);
    return end == found->second.c_str() ? fallback : v;
}

std::string text(const std::map<std::string, std::string>& p, const std::string& key)
{
    auto found = p.find(key);
    return found == p.end() ? std::string() : found->second;
}

bool readEntry(QuaZip& zip, const std::string& name, std::string& out)
{
    if (!zip.setCurrentFile(QString::fromStdString(name)))
        return false;
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    const bool ok = file.getZipError() == UNZ_OK;
    file.close();
    out.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return ok && file.getZipError() == UNZ_OK;
}

} // namespace

std::string folderOf(const std::string& entry)
{
    const auto slash = entry.find_last_of('/');
    return slash == std::string::npos ? std::string() : entry.substr(0, slash);
}

std::vector<const Entry*> Library::modelEntries(const Piece& piece) const
{
    const std::string folder = folderOf(piece.model);
    std::vector<const Entry*> out;
    for (const Entry& e : entries)
        if (folder.empty() ? e.name.find('/') == std::string::npos && e.name == piece.model
                           : e.name.compare(0, folder.size() + 1, folder + "/") == 0)
            out.push_back(&e);
    return out;
}

bool Library::attribution() const
{
    return licence.find("Attribution") != std::string::npos;
}

std::vector<Piece> readPieces(const std::map<std::string, std::string>& p, const std::map<std::string, std::string>& fr)
{
    std::map<int, std::string> descriptions;
    for (const auto& [key, value] : p) {
        const auto hash = key.rfind('#');
        if (hash == std::string::npos || hash + 1 >= key.size())
            continue;
        const std::string digits = key.substr(hash + 1);
        if (digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        descriptions[std::atoi(digits.c_str())] += key + "=" + value + "\n";
    }
    std::vector<Piece> pieces;
    for (const auto& [index, description] : descriptions) {
        const std::string n = "#" + std::to_string(index);
        if (!p.count("id" + n) && !p.count("model" + n))
            continue;
        Piece piece;
        piece.index = index;
        piece.description = description;
        piece.sourceId = text(p, "id" + n);
        piece.name = text(p, "name" + n);
        piece.nameFr = text(fr, "name" + n);
        if (!piece.nameFr.empty())
            piece.description += "fr=" + piece.nameFr + "\n";
        piece.category = text(p, "category" + n);
        piece.model = stripSlash(text(p, "model" + n));
        piece.creator = text(p, "creator" + n);
        piece.width = number(p, "width" + n, 0);
        piece.depth = number(p, "depth" + n, 0);
        piece.height = number(p, "height" + n, 0);
        piece.elevation = number(p, "elevation" + n, 0);
        piece.doorOrWindow = text(p, "doorOrWindow" + n) == "true";
        piece.cutOutShape = text(p, "doorOrWindowCutOutShape" + n);
        piece.wallThickness = number(p, "doorOrWindowWallThickness" + n, -1);
        piece.wallDistance = number(p, "doorOrWindowWallDistance" + n, -1);
        std::istringstream sashes(text(p, "doorOrWindowSashXAxis" + n));
        for (std::string value; sashes >> value;)
            ++piece.sashes;
        std::istringstream rotation(text(p, "modelRotation" + n));
        double m[9];
        int read = 0;
        while (read < 9 && rotation >> m[read])
            ++read;
        if (read == 9) {
            piece.rotated = true;
            std::copy(m, m + 9, piece.rotation);
        }
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

bool readLibrary(const std::string& path, Library& library, std::string& error)
{
    QuaZip zip(QString::fromStdString(path));
    if (!zip.open(QuaZip::mdUnzip)) {
        error = "cannot open the archive";
        return false;
    }
    library = Library();
    library.path = path;
    std::string file = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    library.stem = file.size() > 5 && file.compare(file.size() - 5, 5, ".sh3f") == 0 ? file.substr(0, file.size() - 5)
                                                                                      : file;
    for (const QuaZipFileInfo64& info : zip.getFileInfoList64())
        library.entries.push_back({info.name.toStdString(), info.crc, static_cast<std::uint64_t>(info.uncompressedSize)});
    std::string main, french;
    if (!readEntry(zip, kProperties, main)) {
        error = std::string("no ") + kProperties;
        return false;
    }
    readEntry(zip, kFrenchProperties, french);
    const auto properties = parseProperties(main);
    library.name = text(properties, "name");
    library.licence = text(properties, "license");
    if (library.name.empty())
        library.name = library.stem;
    library.pieces = readPieces(properties, parseProperties(french));
    return true;
}

bool readEntries(const std::string& path, const std::vector<std::string>& names, std::map<std::string, std::string>& out,
                 std::string& error)
{
    QuaZip zip(QString::fromStdString(path));
    if (!zip.open(QuaZip::mdUnzip)) {
        error = "cannot open the archive";
        return false;
    }
    for (const std::string& name : names) {
        if (!readEntry(zip, name, out[name])) {
            error = "cannot read " + name;
            return false;
        }
    }
    return true;
}

} // namespace furniture
