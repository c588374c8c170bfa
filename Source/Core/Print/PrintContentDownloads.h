#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QObject>
#include <QString>
#include <QUrl>

#include "Engine3D/Print/PrintableObjExporter.h"
#include "Utilities/ContentFileList.h"

class DownloadManager;

namespace engine3D {
class MeshManager;
} // namespace engine3D

namespace core {

class DatabaseManager;
class ObjectEntity;
class StoreyNode;

// The printable data of the content server for the print preview: a hash file guards a file
// list with one SHA-1 per file, which decides which printable models, their materials and
// print textures are fetched again into the cache. While it goes through the objects of the
// storey it also sets aside those that cannot be printed, with the reason the order screen
// shows. Every fetched file is checked against the list before anything uses it. Main thread.
class PrintContentDownloads : public QObject {
    Q_OBJECT

public:
    // Reason keys of the objects left out.
    static constexpr const char* kExcludedRoomCeiling = "PRINT3D_EXCLUDED_OBJECTS_ROOM_CEILING";
    static constexpr const char* kExcludedWallConstraints = "PRINT3D_EXCLUDED_OBJECTS_WALL_CONSTRAINTS";
    static constexpr const char* kExcludedOtherReasons = "PRINT3D_EXCLUDED_OBJECTS_OTHER_REASONS";
    static constexpr const char* kHashFile = "fileListHash.csv";
    static constexpr const char* kListFile = "fileList.csv";
    // The folder that stands in for a version the server does not have.
    static constexpr const char* kFallbackVersion = "0.0.0";
    // What a download may weigh: a hash file is one line, a list a few lines per file.
    static constexpr qint64 kMaxHashBytes = 4 * 1024;
    static constexpr qint64 kMaxListBytes = utilities::ContentFileList::kMaxListBytes;
    static constexpr qint64 kMaxModelBytes = 64 * 1024 * 1024;
    static constexpr qint64 kMaxTextureBytes = 64 * 1024 * 1024;

    using Excluded = std::vector<std::pair<QString, QString>>;

    struct Context {
        // Scheme and host of the content server (HTTPS, or HTTP to this machine); empty when
        // none is set up.
        QString baseAddress;
        // Certificate authorities trusted for it besides the system's (PEM), when not empty.
        QString caFile;
        // The program's version: the server's folder of its data.
        QString version;
        std::string cacheFolder;
        std::function<StoreyNode*()> activeStoreyNode;
        // The project library's imported textures folder.
        std::function<std::string()> importedTexturesFolder;
        // The catalogue, which says which objects are doors and windows, and the meshes
        // loaded already; either may be missing.
        std::function<const DatabaseManager*()> catalogue;
        std::function<engine3D::MeshManager*()> meshes;
    };

    explicit PrintContentDownloads(Context context);
    ~PrintContentDownloads() override;

    // The address of a file of the server: base, "FabzatDatas/", version, "/Database/", path.
    QUrl urlOf(const QString& relativePath) const;
    // A content server is set up: without one nothing is ever asked for.
    bool isConfigured() const { return !m_context.baseAddress.isEmpty(); }
    const std::string& cacheFolder() const { return m_context.cacheFolder; }
    DownloadManager& downloads() { return *m_downloads; }
    // How long a transfer may bring nothing before it fails as timed out.
    void setTransferTimeout(int milliseconds);

    // Start of a visit: forgets what the last one left out and asks for the hash file (without
    // a content server, says at once that the lists cannot be had).
    void start();
    // The models and materials of the storey's objects (the chain calls it); progress from
    // `lowest` to `highest`.
    void downloadPrintableModels(float lowest, float highest);
    // The print textures of an order, into the cache's "textures".
    void downloadPrintableTextures(const engine3D::PrintableObjExporter::TextureMap& textures);

    // The objects left out, with their reasons, in the order found.
    const Excluded& excludedObjects() const { return m_excluded; }
    void exclude(const std::string& typeName, const char* reason);
    // Type name to the local path of its printable model, one per type fetched this visit.
    const std::map<std::string, std::string>& replacementModels() const { return m_replacementModels; }
    // The model of the type was checked against the list this visit (or was loaded already).
    bool isModelVerified(const std::string& typeName) const { return m_verified.count(typeName) != 0; }
    // The cached model's path for a type name, empty for a name that could leave the cache.
    std::string cachedModelPath(const std::string& typeName) const;

    // Whether the object is left out of the print by its placement: hung from the ceiling,
    // or on a wall without a wall segment and above the floor.
    static const char* exclusionOf(const ObjectEntity& entity);
    // A type name may name a file: no "/", "\" or "..", not empty.
    static bool isSafeTypeName(const std::string& typeName);
    // SHA-1 of the file as 40 lower-case hexadecimal digits.
    static QString fileHash(const QString& path) { return utilities::ContentFileList::fileHash(path); }

signals:
    // A list could not be fetched or used: the preview cannot go on.
    void listFailed();
    // The models are in the cache, checked: the preview can be built.
    void modelsReady();
    // The print textures are in the cache.
    void texturesReady();
    // A model or texture download timed out or the network is off; the others go on.
    void timedOut();
    void progress(float value);

public slots:
    void downloadFileListHashFinished();
    void downloadFileListHashError(QUrl url, QString error);
    void downloadFileListFinished();
    void downloadFileListError(QUrl url, QString error);
    void downloadFallback(QUrl url, QString error);

private:
    // A queue of its own for a visit, trusting the content server's authorities.
    std::unique_ptr<DownloadManager> newQueue() const;
    void downloadFileList(const QString& relativePath, void (PrintContentDownloads::*finished)(),
                          void (PrintContentDownloads::*failed)(QUrl, QString), qint64 maximumBytes);
    void failList(const char* what);
    void onModelsDownloaded();
    bool verified(const QString& relativePath, const QString& localPath) const;
    QString cachePath(const QString& name) const;
    bool isOpening(const std::string& typeName) const;

    Context m_context;
    std::unique_ptr<DownloadManager> m_downloads;
    utilities::ContentFileList::Entries m_list;
    // The first line of the hash file this visit fetched.
    QString m_expectedListHash;
    std::map<std::string, std::string> m_replacementModels;
    std::set<std::string> m_verified;
    std::set<std::string> m_openings;
    Excluded m_excluded;
};

} // namespace core
