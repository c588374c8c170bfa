#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

// Reader of "VyrPac" version 3 resource packages: mounts package files under "/" + their
// file name and serves lookups, listings and read streams on the files they hold.
// One thread uses it; nothing is locked.
class Manager {
public:
    enum EError {
        ESuccess = 0,
        EPackageNotFound = 1,
        EOpenFailed = 2,
        EBadFormat = 3,
        EBadVersion = 4,
        ECorrupted = 5,
        EBadHeader = 6,
        EFileNotFound = 7
    };

    struct Entry {
        std::uint8_t kind = 0; // 0 file, 1 folder
        std::uint64_t offset = 0; // absolute, in the package file
        std::int64_t size = -1;
    };

    struct Package {
        std::uint32_t filesTableLength = 0;
        std::uint8_t version = 0;
        std::uint8_t headerByte = 0;
        std::map<std::string, Entry> files;
        std::string path;
    };

    class FileInfo {
    public:
        enum EKind { ENone = 0, EFile = 1, EFolder = 2 };
        FileInfo() = default;
        FileInfo(std::int32_t kind, std::string path) : mKind(kind), mPath(std::move(path)) {}
        bool exists() const { return mKind != ENone; }
        bool isFile() const { return mKind == EFile; }
        bool isDirectory() const { return mKind == EFolder; }
        std::string path() const { return mPath; }
        std::string fileName() const;
        std::int32_t kind() const { return mKind; }

    private:
        std::int32_t mKind = ENone;
        std::string mPath;
    };

    // A read stream on one packaged file, with a stream of its own on the package file.
    class PackageFile {
    public:
        PackageFile() = default;
        ~PackageFile();
        PackageFile(const PackageFile&) = delete;
        PackageFile& operator=(const PackageFile&) = delete;

        bool open(const std::string& path, bool binary);
        bool isOpen() const { return mStream.is_open(); }
        void close();
        // Reads up to count bytes; returns (and advances by) the number actually read.
        std::int64_t read(char* buffer, std::int64_t count);
        bool atEnd() const;
        std::int64_t pos() const;
        std::int64_t size() const;
        bool seek(std::int64_t position);

    private:
        std::int64_t mPosition = 0;
        Entry mEntry;
        std::ifstream mStream;
    };

    Manager();
    ~Manager();
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    static Manager& singleton();
    static bool hasInstance() { return mInstance != nullptr; }

    std::string mountPackage(const std::string& path, bool checkIntegrity);
    bool isMounted(const std::string& mountName) const;
    std::vector<std::string> listMounts() const;
    bool hasMounts() const { return !mPackages.empty(); }
    bool exists(const std::string& path) const;
    FileInfo getFileInfo(const std::string& path) const;
    std::int64_t fileSize(const std::string& path) const;
    std::vector<FileInfo> getFiles(const std::string& folderPath) const;
    static std::string errorString(int code);

    // Code of the last failure (EError); read it after a failed call.
    std::int32_t lastError = ESuccess;

private:
    enum class ELookup { NotMounted, NoEntry, Found };
    ELookup lookup(const std::string& path, const Entry** entry, const Package** package) const;
    Package* openPackage(const std::string& path, bool checkIntegrity);
    static bool checkIntegrity(std::ifstream& stream, const unsigned char digest[16]);

    static Manager* mInstance;
    std::map<std::string, std::vector<Package*>> mPackages;
};
