#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace platform {

// Project records kept in a folder that the user keeps in sync with a tool of their own (a
// synced or shared folder). One record is two files named by the project's UUID: the project
// archive "<uuid>.dmva" and the record file "<uuid>.record" (UUID, device, revision, date, and
// the archive's size and MD5), each written to a hidden temporary file and renamed into place,
// the archive first. A record whose archive is missing or does not match its record file is
// still arriving (the sync tool copies files in any order) and counts as present without data.
// Removed records move to "trash/" in the folder, never deleted.
//
// Others write into the folder too, so no entry in it is trusted to be a plain file: a link,
// a pipe or a folder under a record's name is never opened, read or written through, only
// refused (reading) or replaced by a plain file of the folder's own (writing).
class SyncFolderStore {
public:
    struct Record {
        std::string uuid;
        std::string device;
        std::string revision; // changes with every save
        std::string modified; // UTC, ISO 8601 with milliseconds
        std::int64_t size = -1;
        std::string md5;
        bool hasData = false; // the archive is there and matches
    };

    static constexpr std::int64_t kMaxRecordFileBytes = 64 * 1024;
    static constexpr const char* kTrashFolder = "trash";

    explicit SyncFolderStore(std::string folder);

    const std::string& folder() const { return m_folder; }
    bool isAvailable() const;
    // Names a record file may take: letters, digits, "-", "{" and "}", at most 64 characters.
    static bool isValidName(const std::string& uuid);

    // Every record (with or without data) and every name present in any form; false when the
    // folder cannot be listed, which says nothing about what it holds. Entries left alone (not
    // plain files, records too large or damaged) are logged and, when asked, described.
    bool list(std::vector<Record>& records, std::set<std::string>& names,
              std::vector<std::string>* refused = nullptr) const;
    bool read(const std::string& uuid, Record& record, std::vector<std::string>* refused = nullptr) const;
    // The record's archive copied to the destination and checked against its record file.
    bool fetch(const Record& record, const std::string& destination) const;
    // The archive as the record's new version, under the revision given (a new one when empty).
    [[nodiscard]] bool save(const std::string& uuid, const std::string& archive, const std::string& device, Record& written,
                            const std::string& revision = std::string());
    // Both files to "trash/" under a name of their own; the archive's new path when asked.
    bool remove(const std::string& uuid, std::string* trashedArchive = nullptr);
    // A copy of the record (its archive checked against it) in "trash/", the record staying.
    [[nodiscard]] bool copyToTrash(const Record& record, std::string& keptArchive);
    // A local archive of the project into "trash/".
    [[nodiscard]] bool addToTrash(const std::string& uuid, const std::string& archive, std::string& keptArchive);

private:
    std::string m_folder;
};

} // namespace platform
