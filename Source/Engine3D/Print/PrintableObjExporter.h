#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QString>
#include <QThread>

#include "Math/Matrix4.h"
#include "Math/Vector2.h"
#include "Math/Vector3.h"

namespace engine3D {

// The worker of the 3D-print export: writes the printable model (and its price file) or the
// order archive in its own thread, from records the main thread filled before the start. The
// object itself lives on the main thread; only `run` executes on the worker, and it reads
// nothing but the snapshot handed to it and its own folders.
class PrintableObjExporter : public QThread {
    Q_OBJECT

public:
    // Element identifiers of the house model; the worker never holds a live element.
    static constexpr std::uint32_t kNoElement = 0xFFFFFFFFu;
    // In `toggledRooms`: the set was never priced.
    static constexpr int kNeverPriced = 10000;
    static constexpr const char* kDefaultMaterial = "enduit_004.jpg";

    enum EMode : int { ModeIdle = 0, ModeModel = 1, ModeArchive = 2 };
    enum EScale : int { Scale100 = 0, Scale50 = 1 };

    struct PrintTexture {
        std::string source;
        // r is -1 when there is no colour to bake.
        float r = -1.0f;
        float g = -1.0f;
        float b = -1.0f;
        bool userImported = false;
        bool plainColour = false;
    };
    using TextureMap = std::map<std::string, PrintTexture>;

    // One drawn part of a block, copied on the main thread: its vertices in the part's own
    // frame, the matrix into the scene, three vertex numbers per triangle, its material.
    struct PrintPart {
        math::Matrix4f matrix;
        std::vector<math::Vector3f> positions;
        // Empty when the part has none; (0, 0) is written for each vertex then.
        std::vector<math::Vector2f> texCoords;
        std::vector<std::uint32_t> indices;
        std::string textureName;
        PrintTexture texture;
    };

    struct PrintWall {
        std::uint32_t wallId = kNoElement;
        std::string name;
        std::vector<PrintPart> parts;
    };

    struct PrintObject {
        std::uint32_t objectId = kNoElement;
        std::string typeName;
        int constraintKind = 0;
        // The room contour its constraint names (kNoElement when none).
        std::uint32_t standsInRoomId = kNoElement;
        // Plan scale x or y below zero: the faces are turned round.
        bool mirrored = false;
        std::vector<PrintPart> parts;
    };

    struct PrintRoom {
        std::uint32_t roomId = kNoElement;
        std::string name;
        std::vector<PrintObject> objects;
        std::vector<PrintObject> sharedObjects;
        std::vector<PrintWall> walls;
        std::vector<PrintWall> sharedWalls;
        bool isExcluded = false;
        bool printableAloneAt100 = true;
        bool printableAloneAt50 = true;
        math::Vector2f centroid{0.0f, 0.0f};
        float radius = 0.0f;
        std::uint32_t parentRoomId = kNoElement;
        bool isParent = false;
        bool isTogglable = true;
        // The floor's parts, first of them the floor itself.
        std::vector<PrintPart> parts;
    };

    struct PrintRoomSet {
        std::vector<PrintRoom> rooms;
        bool fitsAt100 = false;
        bool fitsAt50 = false;
        // Plan coordinates.
        math::Vector2f centre{0.0f, 0.0f};
        math::Vector2f boxCentre{0.0f, 0.0f};
        float radius = 0.0f;
        std::set<int> toggledRooms;
        float width = 0.0f;
        float depth = 0.0f;
        bool printableAt100 = false;
        bool printableAt50 = false;

        bool isPrintableAt(int scaleIndex) const { return scaleIndex == Scale50 ? printableAt50 : printableAt100; }
        bool fitsAt(int scaleIndex) const { return scaleIndex == Scale50 ? fitsAt50 : fitsAt100; }
    };

    // What one model export writes: the room sets with their geometry, at one scale.
    struct ModelSnapshot {
        std::vector<PrintRoomSet> roomSets;
        int scaleIndex = Scale100;
        std::uint64_t totalRoomCount = 0;
    };

    // Failure keys of `onFailed`, shown translated by the interface.
    static constexpr const char* kFailureNoFolder = "PRINT3D_ERROR_NO_EXPORT_FOLDER";
    static constexpr const char* kFailureModel = "PRINT3D_ERROR_WRITING_MODEL";
    static constexpr const char* kFailureZip = "PRINT3D_ERROR_ZIPPING";
    static constexpr const char* kFailureBase64 = "PRINT3D_ERROR_ENCODING";

    // The export folder goes into `tempFolder` (the program's private per-user one), the
    // order archive and the price file into `dataFolder`. Creates no folder.
    PrintableObjExporter(const std::string& tempFolder, const std::string& dataFolder);
    // A run still going is cancelled and waited for.
    ~PrintableObjExporter() override;
    PrintableObjExporter(const PrintableObjExporter&) = delete;
    PrintableObjExporter& operator=(const PrintableObjExporter&) = delete;

    // The process-wide cancel flag: 1 stops a model export between blocks.
    static void setCancelFlag(int value);
    static int cancelFlag();

    const std::string& exportFolder() const { return m_exportFolder; }
    const std::string& cacheFolder() const { return m_cacheFolder; }
    const std::string& dataFolder() const { return m_dataFolder; }
    std::string lineFolder() const { return m_exportFolder + "Line"; }
    std::string priceFilePath() const;
    std::string orderArchivePath() const;
    std::string orderArchiveBase64Path() const;

    // Start of a visit: the export folder made anew, holding an empty "textures"; the cache
    // kept. False (logged) without a private temporary folder or while a run goes on.
    bool resetExportFolder();
    // Starts writing the model and the price file (mode 1). False, starting nothing, while a
    // run goes on or when the folders cannot be made.
    bool startModelExport(ModelSnapshot snapshot);
    // Starts the order archive of the export folder (mode 2); false as above.
    bool startArchive();
    bool isBusy() const { return m_running.load(std::memory_order_acquire) || m_starting || isRunning(); }
    int mode() const { return m_mode.load(); }

    // What the last finished model export put into the material table (empty while a run goes on).
    const TextureMap& textures() const;

    // Writes "export.obj" and "export.obj.mtl" into `folder` (ending with "/") from the
    // snapshot; false when a write failed or the cancel flag stopped it (then no MTL).
    [[nodiscard]] bool writeModelFiles(const std::string& folder, const ModelSnapshot& snapshot, bool* cancelled = nullptr);

    // The price file: export.obj alone, zipped, as Base64; its path, or "" (logged) on failure.
    std::string writePriceFile(const std::string& objPath, QString* failure = nullptr);

signals:
    void onFinished();
    void onExportFinished(QString archivedObj);
    void onProgress(float progress);
    // A progress text key for the order screen.
    void onProgressText(QString key);
    // The run stopped on a failure (a key above); nothing else follows it.
    void onFailed(QString failureKey);

protected:
    void run() override;

private:
    bool prepareFolders();
    bool startRun(int mode);
    void runModel();
    void runArchive();

    std::string m_tempFolder;
    std::string m_dataFolder;
    std::string m_exportFolder;
    std::string m_cacheFolder;
    std::atomic<int> m_mode{ModeIdle};
    // Set before the start, cleared by the worker once it touches nothing of ours any more:
    // what it wrote is the main thread's to read from then on.
    std::atomic<bool> m_running{false};
    bool m_starting = false;
    // Handed over before the start, read by the worker only while it runs.
    ModelSnapshot m_snapshot;
    TextureMap m_textures;
};

} // namespace engine3D
