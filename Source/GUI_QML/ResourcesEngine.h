#pragma once

#include <QtCore/private/qabstractfileengine_p.h>

#include "Externals/packageReader/Manager.h"

#include <vector>

namespace qml {

// While it exists, QFile, QFileInfo and QDir reach the files of mounted resource packages
// by path ("/ui.pak/qml/Main.qml", also when a folder path comes in front). The package
// Manager must outlive it.
class ResourcesEngineHandler : public QAbstractFileEngineHandler {
public:
    ~ResourcesEngineHandler() override;
    QAbstractFileEngine* create(const QString& fileName) const override;

    // The part of a file name that a mount name starts, or an empty string: the mount name
    // must be followed by "/" or end the name, so "/x/ui.pak.old/a" is not taken for
    // "/ui.pak".
    static QString packagedPath(const QString& fileName);
};

// A read-only engine over one packaged file or folder.
class ResourcesEngine : public QAbstractFileEngine {
public:
    explicit ResourcesEngine(const QString& path);
    ~ResourcesEngine() override;

    bool open(QIODevice::OpenMode openMode) override;
    bool close() override;
    bool flush() override;
    bool syncToDisk() override;
    qint64 size() const override;
    qint64 pos() const override;
    bool seek(qint64 pos) override;
    bool isSequential() const override;
    bool remove() override;
    bool copy(const QString& newName) override;
    bool rename(const QString& newName) override;
    bool renameOverwrite(const QString& newName) override;
    bool link(const QString& newName) override;
    bool mkdir(const QString& dirName, bool createParentDirectories) const override;
    bool rmdir(const QString& dirName, bool recurseParentDirectories) const override;
    bool setSize(qint64 size) override;
    bool caseSensitive() const override;
    bool isRelativePath() const override;
    QStringList entryList(QDir::Filters filters, const QStringList& filterNames) const override;
    FileFlags fileFlags(FileFlags type = FileInfoAll) const override;
    bool setPermissions(uint perms) override;
    QString fileName(FileName file = DefaultName) const override;
    uint ownerId(FileOwner) const override;
    QString owner(FileOwner) const override;
    QDateTime fileTime(FileTime time) const override;
    void setFileName(const QString& file) override;
    int handle() const override;
    Iterator* beginEntryList(QDir::Filters filters, const QStringList& filterNames) override;
    Iterator* endEntryList() override;
    qint64 read(char* data, qint64 maxlen) override;
    qint64 readLine(char* data, qint64 maxlen) override;
    qint64 write(const char* data, qint64 len) override;
    bool extension(Extension extension, const ExtensionOption* option = nullptr,
                   ExtensionReturn* output = nullptr) override;
    bool supportsExtension(Extension extension) const override;

private:
    std::vector<Manager::FileInfo> children(QDir::Filters filters) const;
    bool isMountRoot() const;

    QString mPath;
    Manager::PackageFile mFile;
};

// Walks the children of a packaged folder.
class ResourcesEngineIterator : public QAbstractFileEngineIterator {
public:
    ResourcesEngineIterator(QDir::Filters filters, const QStringList& nameFilters,
                            std::vector<Manager::FileInfo> children);
    ~ResourcesEngineIterator() override;

    QString next() override;
    bool hasNext() const override;
    QString currentFileName() const override;
    QFileInfo currentFileInfo() const override;

private:
    std::vector<Manager::FileInfo> mChildren;
    int mIndex = -1;
};

} // namespace qml
