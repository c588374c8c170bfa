/*
 * Collects files and folders in a map sorted by name and serialises them into one package or
 * several numbered ones. Both ways of writing build a list of names with pointers into that map,
 * check it with fits, turn it into bytes with the static build, and store those with writeFile.
 * The pointers stay valid because the map is not changed while a package is written. Sorting makes
 * the result depend on the entries alone, not on the order in which they were added.
 */
#include "pack/PackageWriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <set>

namespace pack {

namespace {

void putU8(std::string& out, std::uint8_t v) { out.push_back(static_cast<char>(v)); }

// Low byte first, whatever the host's byte order: 0x1234 is stored as 34 12.
void putU16(std::string& out, std::uint16_t v)
{
    putU8(out, v & 0xFF);
    putU8(out, v >> 8);
}

// Low byte first as well: 0x12345678 is stored as 78 56 34 12.
void putU32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        putU8(out, (v >> (8 * i)) & 0xFF);
}

void setError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

} // namespace

// Registers each parent before the file itself: "a/b/c.txt" adds the folders "a" and "a/b". Adding
// a name again replaces its bytes.
void PackageWriter::addFile(const std::string& name, const std::string& bytes)
{
    for (std::size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
        addFolder(name.substr(0, slash));
    Entry& e = m_entries[name];
    e.folder = false;
    e.bytes = bytes;
}

void PackageWriter::addFolder(const std::string& name)
{
    if (name.empty())
        return;
    // A name that is already present is left alone, so repeated calls from addFile are harmless
    // and a file's bytes are not lost.
    auto it = m_entries.find(name);
    if (it == m_entries.end())
        m_entries[name].folder = true;
}

// Stops at the first file that cannot be read; entries added up to then remain in the writer.
bool PackageWriter::addTree(const std::string& folder, std::string* error)
{
    const QDir root(QString::fromStdString(folder));
    if (!root.exists()) {
        setError(error, "no such folder: " + folder);
        return false;
    }
    QDirIterator it(root.absolutePath(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // Qt separates path parts with '/' on each platform, which is the separator addFile and
        // writeParts split names at.
        const std::string name = root.relativeFilePath(info.absoluteFilePath()).toStdString();
        if (info.isDir()) {
            // Needed for empty folders, which no file would register through addFile.
            addFolder(name);
            continue;
        }
        QFile file(info.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly)) {
            setError(error, "cannot read " + info.absoluteFilePath().toStdString());
            return false;
        }
        const QByteArray bytes = file.readAll();
        addFile(name, std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }
    return true;
}

std::string PackageWriter::build(const std::vector<std::pair<std::string, const Entry*>>& entries)
{
    std::string table;
    // Offsets count from the start of the file data, not of the package: files of 3 and 5 bytes
    // get offsets 0 and 3. Folders have neither offset nor size in the table, so a reader must
    // look at the leading type byte first.
    std::uint64_t dataOffset = 0;
    for (const auto& [name, entry] : entries) {
        putU8(table, entry->folder ? 1 : 0);
        putU16(table, static_cast<std::uint16_t>(name.size()));
        table += name;
        if (!entry->folder) {
            putU32(table, static_cast<std::uint32_t>(dataOffset));
            putU32(table, static_cast<std::uint32_t>(entry->bytes.size()));
            dataOffset += entry->bytes.size();
        }
    }

    std::string body;
    // The 8 bytes are the two 32-bit fields ahead of the table: entry count and table size.
    body.reserve(8 + table.size() + dataOffset);
    putU32(body, static_cast<std::uint32_t>(entries.size()));
    putU32(body, static_cast<std::uint32_t>(table.size()));
    body += table;
    // Must run in the same order as the table loop, since the offsets were summed in that order.
    for (const auto& [name, entry] : entries)
        if (!entry->folder)
            body += entry->bytes;

    // Hashes the body before the header is put in front, so the digest does not cover itself.
    // fromRawData does not copy; body has to stay unchanged during the call.
    const QByteArray digest = QCryptographicHash::hash(
        QByteArray::fromRawData(body.data(), static_cast<int>(body.size())), QCryptographicHash::Md5);

    std::string out("VyrPac");
    putU8(out, 3);
    putU8(out, 0);
    out.append(digest.constData(), static_cast<std::size_t>(digest.size()));
    out += body;
    return out;
}

std::string PackageWriter::build() const
{
    std::vector<std::pair<std::string, const Entry*>> all;
    for (const auto& [name, entry] : m_entries)
        all.emplace_back(name, &entry);
    return build(all);
}

// QSaveFile writes to a temporary file and replaces the target only in commit, so a failed write
// leaves an existing package as it was.
bool PackageWriter::writeFile(const std::string& path, const std::string& bytes, std::string* error)
{
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)
        || file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())
        || !file.commit()) {
        setError(error, "cannot write " + path + ": " + file.errorString().toStdString());
        return false;
    }
    return true;
}

// Guards the narrowing casts in build for name lengths, file offsets and file sizes. It has to run
// before build, which does not check them itself.
bool PackageWriter::fits(const std::vector<std::pair<std::string, const Entry*>>& entries, std::string* error)
{
    std::uint64_t data = 0;
    for (const auto& [name, entry] : entries) {
        if (name.size() > 0xFFFF) {
            setError(error, "name longer than 65535 bytes: " + name.substr(0, 64) + "...");
            return false;
        }
        data += entry->bytes.size();
    }
    // Offsets and sizes are 32-bit in the table.
    if (data > 0xFFFFFFFFull) {
        setError(error, "more than 4 GiB of file data in one package; write parts instead");
        return false;
    }
    return true;
}

bool PackageWriter::write(const std::string& path, std::string* error) const
{
    std::vector<std::pair<std::string, const Entry*>> all;
    for (const auto& [name, entry] : m_entries)
        all.emplace_back(name, &entry);
    return fits(all, error) && writeFile(path, build(all), error);
}

// Puts the number before the extension, padded to two digits: "data.pak" with 7 gives
// "data-07.pak", and 123 stays three digits. A dot inside a folder name is no extension, so
// "out.d/data" gives "out.d/data-07".
std::string PackageWriter::partPath(const std::string& path, int number)
{
    const std::size_t slash = path.rfind('/');
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        dot = path.size();
    std::string digits = std::to_string(number);
    if (digits.size() < 2)
        digits.insert(0, 2 - digits.size(), '0');
    return path.substr(0, dot) + "-" + digits + path.substr(dot);
}

std::vector<std::string> PackageWriter::writeParts(const std::string& path, std::uint64_t maxPartBytes,
                                                   std::string* error) const
{
    // Each part repeats the folder entries its files need, so every part stands alone.
    std::vector<std::vector<std::pair<std::string, const Entry*>>> parts(1);
    std::vector<std::set<std::string>> foldersOfPart(1);
    std::set<std::string> usedFolders;
    std::uint64_t partBytes = 0;
    for (const auto& [name, entry] : m_entries) {
        if (entry.folder)
            continue;
        // With a limit of 100, files of 60, 50, 200 and 10 bytes go into four parts: 110, 250 and
        // 210 would each exceed it. The test for partBytes > 0 keeps an oversized file from
        // leaving an empty part before it.
        if (partBytes > 0 && partBytes + entry.bytes.size() > maxPartBytes) {
            parts.emplace_back();
            foldersOfPart.emplace_back();
            partBytes = 0;
        }
        for (std::size_t slash = name.find('/'); slash != std::string::npos;
             slash = name.find('/', slash + 1)) {
            const std::string folder = name.substr(0, slash);
            // insert reports true only the first time a folder is seen in this part, so its entry
            // appears once and ahead of the files in it. at() relies on addFile having registered
            // the folder.
            if (foldersOfPart.back().insert(folder).second)
                parts.back().emplace_back(folder, &m_entries.at(folder));
            usedFolders.insert(folder);
        }
        parts.back().emplace_back(name, &entry);
        partBytes += entry.bytes.size();
    }
    // Folders without files go into the first part.
    for (const auto& [name, entry] : m_entries) {
        if (entry.folder && !usedFolders.count(name))
            parts.front().emplace_back(name, &entry);
    }

    std::vector<std::string> written;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string partName = partPath(path, static_cast<int>(i));
        // Parts written before a failure stay on disk, although the returned list is empty.
        if (!fits(parts[i], error) || !writeFile(partName, build(parts[i]), error))
            return {};
        written.push_back(partName);
    }
    return written;
}

} // namespace pack
