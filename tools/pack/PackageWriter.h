#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pack {

// Builds "VyrPac" version 3 resource packages: a header with the MD5 of everything after
// it, a table of entries (files and folders), then the file bytes.
class PackageWriter {
public:
    // Adds (or replaces) a file; its parent folders get folder entries of their own.
    void addFile(const std::string& name, const std::string& bytes);
    void addFolder(const std::string& name);
    // Adds every file and folder below a folder of the disk, named relative to it. Hidden
    // entries and symbolic links are left out.
    bool addTree(const std::string& folder, std::string* error = nullptr);

    bool empty() const { return m_entries.empty(); }
    std::size_t entryCount() const { return m_entries.size(); }

    // The whole package as bytes.
    std::string build() const;
    bool write(const std::string& path, std::string* error = nullptr) const;
    // Writes numbered parts (data.pak -> data-00.pak, data-01.pak, ...), each a complete
    // package of its own holding at most about maxPartBytes of file data (a larger file
    // gets a part to itself). Returns the paths written, empty on failure.
    std::vector<std::string> writeParts(const std::string& path, std::uint64_t maxPartBytes,
                                        std::string* error = nullptr) const;

    // The name of part n of a package path.
    static std::string partPath(const std::string& path, int number);

private:
    struct Entry {
        bool folder = false;
        std::string bytes;
    };
    static std::string build(const std::vector<std::pair<std::string, const Entry*>>& entries);
    static bool fits(const std::vector<std::pair<std::string, const Entry*>>& entries, std::string* error);
    static bool writeFile(const std::string& path, const std::string& bytes, std::string* error);

    std::map<std::string, Entry> m_entries;
};

} // namespace pack
