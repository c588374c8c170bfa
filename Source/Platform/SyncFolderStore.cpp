#include "Platform/SyncFolderStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

#include <cctype>

#include "Platform/Logger.h"
#include "Platform/MD5.h"

namespace platform {

namespace {

const char* const kArchiveSuffix = ".dmva";
const char* const kRecordSuffix = ".record";
const qint64 kChunk = 1 << 20;

QString q(const std::string& text) { return QString::fromStdString(text); }

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string hex(const unsigned char* bytes, int count)
{
    static const char* const kDigits = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

// One "key=value" a line; a value never holds a line break (the writer drops them).
std::string recordText(const SyncFolderStore::Record& record)
{
    const auto line = [](const char* key, std::string value) {
        for (char& c : value)
            if (c == '\n' || c == '\r')
                c = ' ';
        return std::string(key) + "=" + value + "\n";
    };
    return line("uuid", record.uuid) + line("device", record.device) + line("revision", record.revision)
           + line("modified", record.modified) + line("size", std::to_string(record.size)) + line("md5", record.md5);
}

bool parseRecord(const std::string& text, SyncFolderStore::Record& record)
{
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (key == "uuid")
            record.uuid = value;
        else if (key == "device")
            record.device = value;
        else if (key == "revision")
            record.revision = value;
        else if (key == "modified")
            record.modified = value;
        else if (key == "size")
            record.size = QString::fromStdString(value).toLongLong();
        else if (key == "md5")
            record.md5 = value;
    }
    return !record.uuid.empty() && !record.revision.empty() && record.size >= 0 && record.md5.size() == 32;
}

// Copies in chunks into a file renamed into place once complete; the MD5 of what was copied.
bool copyAtomically(const std::string& from, const std::string& to, std::string& md5, qint64& size)
{
    QFile in(q(from));
    if (!in.open(QIODevice::ReadOnly)) {
        LOG_WARNING("Can't read \"%s\": %s", from.c_str(), in.errorString().toStdString().c_str());
        return false;
    }
    QSaveFile out(q(to));
    if (!out.open(QIODevice::WriteOnly)) {
        LOG_WARNING("Can't write \"%s\": %s", to.c_str(), out.errorString().toStdString().c_str());
        return false;
    }
    MD5 context;
    MD5::init(context);
    size = 0;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kChunk);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            break;
        MD5::update(context, reinterpret_cast<const unsigned char*>(chunk.constData()),
                    static_cast<uint32_t>(chunk.size()));
        if (out.write(chunk) != chunk.size()) {
            LOG_WARNING("Can't write \"%s\": %s", to.c_str(), out.errorString().toStdString().c_str());
            out.cancelWriting();
            return false;
        }
        size += chunk.size();
    }
    unsigned char digest[16];
    MD5::final(digest, context);
    md5 = hex(digest, 16);
    if (in.error() != QFileDevice::NoError || !out.commit()) {
        LOG_WARNING("Can't copy \"%s\" to \"%s\"", from.c_str(), to.c_str());
        return false;
    }
    return true;
}

} // namespace

SyncFolderStore::SyncFolderStore(std::string folder) : m_folder(std::move(folder)) {}

bool SyncFolderStore::isAvailable() const { return !m_folder.empty() && QFileInfo(q(m_folder)).isDir(); }

bool SyncFolderStore::isValidName(const std::string& uuid)
{
    if (uuid.empty() || uuid.size() > 64)
        return false;
    for (char c : uuid)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '{' && c != '}')
            return false;
    return true;
}

std::string SyncFolderStore::archivePath(const std::string& uuid) const { return m_folder + "/" + uuid + kArchiveSuffix; }

std::string SyncFolderStore::recordPath(const std::string& uuid) const { return m_folder + "/" + uuid + kRecordSuffix; }

std::string SyncFolderStore::fileMd5(const std::string& path)
{
    QFile in(q(path));
    if (!in.open(QIODevice::ReadOnly))
        return std::string();
    MD5 context;
    MD5::init(context);
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kChunk);
        if (chunk.isEmpty())
            break;
        MD5::update(context, reinterpret_cast<const unsigned char*>(chunk.constData()),
                    static_cast<uint32_t>(chunk.size()));
    }
    unsigned char digest[16];
    MD5::final(digest, context);
    return in.error() == QFileDevice::NoError ? hex(digest, 16) : std::string();
}

bool SyncFolderStore::read(const std::string& uuid, Record& record) const
{
    record = Record();
    if (!isValidName(uuid))
        return false;
    QFile file(q(recordPath(uuid)));
    if (file.size() > kMaxRecordFileBytes || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.read(kMaxRecordFileBytes);
    if (!parseRecord(bytes.toStdString(), record) || record.uuid != uuid) {
        LOG_WARNING("The sync record \"%s\" is damaged: it is left alone", recordPath(uuid).c_str());
        record = Record();
        return false;
    }
    const QFileInfo archive(q(archivePath(uuid)));
    // The size tells a copy still arriving; the MD5 is checked once the archive is fetched.
    record.hasData = archive.isFile() && archive.size() == record.size;
    return true;
}

bool SyncFolderStore::list(std::vector<Record>& records, std::set<std::string>& names) const
{
    records.clear();
    names.clear();
    QDir dir(q(m_folder));
    if (!isAvailable() || !dir.isReadable()) {
        LOG_WARNING("The sync folder \"%s\" cannot be read", m_folder.c_str());
        return false;
    }
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    if (entries.isEmpty() && !QFileInfo(q(m_folder)).isDir())
        return false;
    for (const QString& entry : entries) {
        const std::string name = entry.toStdString();
        std::string uuid;
        if (endsWith(name, kRecordSuffix))
            uuid = name.substr(0, name.size() - std::string(kRecordSuffix).size());
        else if (endsWith(name, kArchiveSuffix))
            uuid = name.substr(0, name.size() - std::string(kArchiveSuffix).size());
        if (!isValidName(uuid))
            continue;
        names.insert(uuid);
        Record record;
        if (endsWith(name, kRecordSuffix) && read(uuid, record))
            records.push_back(record);
    }
    return true;
}

bool SyncFolderStore::fetch(const Record& record, const std::string& destination) const
{
    if (!isValidName(record.uuid))
        return false;
    std::string md5;
    qint64 size = 0;
    if (!copyAtomically(archivePath(record.uuid), destination, md5, size))
        return false;
    if (size != record.size || md5 != record.md5) {
        LOG_WARNING("The synced archive of %s does not match its record yet: left for later", record.uuid.c_str());
        QFile::remove(q(destination));
        return false;
    }
    return true;
}

bool SyncFolderStore::save(const std::string& uuid, const std::string& archive, const std::string& device,
                           Record& written)
{
    if (!isValidName(uuid) || !isAvailable()) {
        LOG_WARNING("No sync folder to save %s in", uuid.c_str());
        return false;
    }
    Record record;
    record.uuid = uuid;
    record.device = device;
    record.revision = QUuid::createUuid().toString(QUuid::Id128).toStdString();
    record.modified = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
    qint64 size = 0;
    if (!copyAtomically(archive, archivePath(uuid), record.md5, size))
        return false;
    record.size = size;
    const std::string text = recordText(record);
    QSaveFile file(q(recordPath(uuid)));
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), static_cast<qint64>(text.size()))
                                                 != static_cast<qint64>(text.size())
        || !file.commit()) {
        LOG_WARNING("Can't write the sync record \"%s\": %s", recordPath(uuid).c_str(),
                    file.errorString().toStdString().c_str());
        return false;
    }
    record.hasData = true;
    written = record;
    return true;
}

bool SyncFolderStore::remove(const std::string& uuid)
{
    if (!isValidName(uuid) || !isAvailable())
        return false;
    const QString trash = q(m_folder + "/trash");
    if (!QDir().mkpath(trash)) {
        LOG_WARNING("Can't make the sync folder's trash \"%s\"", trash.toStdString().c_str());
        return false;
    }
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmsszzz"));
    bool moved = true;
    bool any = false;
    for (const std::string& path : {archivePath(uuid), recordPath(uuid)}) {
        const QFileInfo file(q(path));
        if (!file.exists())
            continue;
        any = true;
        const QString target = trash + "/" + stamp + "-" + file.fileName();
        if (!QFile::rename(file.absoluteFilePath(), target)) {
            LOG_WARNING("Can't move \"%s\" to the sync folder's trash", path.c_str());
            moved = false;
        }
    }
    return moved && any;
}

} // namespace platform
