#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QObject>
#include <QString>

#include "Core/Entities/PrintExportQueries.h"
#include "Core/Entities/PrintRulerSource.h"
#include "Core/Print/PrintContentDownloads.h"
#include "Core/Print/PrintModelSnapshot.h"
#include "Core/Print/PrintRoomSets.h"

namespace arch {
class Architecture;
} // namespace arch

namespace engine3D {
class MeshManager;
} // namespace engine3D

namespace core {

class CameraManager;
class DatabaseManager;
class EditorContext;
class Localizer;
class PrintOrder;
class PrintOrderScreen;
class StoreyNode;

// One visit of the 3D-print preview and what it exports: the room sets of the storey shown,
// the printable data fetched for them from the content server, the preview built from both,
// the scale and the selection, and the export worker that writes the model, its price file and
// the order archive with its textures and preview image. The worker gets a copy of everything
// it writes before it starts; while it runs, changes of the scale, the selection or the
// exclusions are refused and a new visit waits for it to end. While it lives, the entities of
// its editor ask it what is printed and the preview's ruler reads its ruler source. Main
// thread only.
class PrintExportSession : public QObject, public PrintExportQueries {
    Q_OBJECT

public:
    using Exporter = engine3D::PrintableObjExporter;

    // What the session needs of the editor, each of them may be empty.
    struct Context {
        // The program's private per-user temporary folder and its data folder.
        std::string tempFolder;
        std::string dataFolder;
        std::function<StoreyNode*()> activeStoreyNode;
        std::function<CameraManager*()> camera;
        std::function<const arch::Architecture*()> architecture;
        std::function<void(float)> setProgress;
        std::function<void(bool)> setProgressVisible;
        // The content server (scheme and host; empty: none is set up), the certificate
        // authorities trusted for it besides the system's, and the program's version, its
        // folder there.
        QString contentBaseAddress;
        QString contentCaFile;
        QString version;
        // Back to the plan, as the editor leaves the preview.
        std::function<void()> switchTo2DMode;
        // One update of the editor with no time passing, so the scene takes the preview.
        std::function<void()> refreshScene;
        // Draws the view shown into an image file.
        std::function<bool(const std::string&)> captureView;
        // The open project: its name, and its archive written to a path (".dmva" added);
        // the archive's path or "".
        std::function<std::string()> projectName;
        std::function<std::string(const std::string&)> exportProjectArchive;
        std::function<std::string()> importedTexturesFolder;
        // The editor whose entities ask the export what is printed; it outlives the session.
        EditorContext* editor = nullptr;
        // The order screen the preview tells; setOrderScreen changes it.
        PrintOrderScreen* orderScreen = nullptr;
        // The interface's texts, the catalogue (made anew when it reloads) and the meshes
        // loaded so far.
        std::function<const Localizer*()> localizer;
        std::function<const DatabaseManager*()> catalogue;
        std::function<engine3D::MeshManager*()> meshes;
    };

    // Where a visit stands.
    enum class EPreview {
        Idle,
        // The printable data is being fetched.
        Fetching,
        Ready,
        // Nothing fits the printer; the editor went back to 2D.
        Unprintable,
        // The content server could not be used; the editor went back to 2D.
        Offline
    };

    // Failure keys beside the worker's.
    static constexpr const char* kFailureBusy = "PRINT3D_ERROR_EXPORT_RUNNING";
    static constexpr const char* kFailureNothingPrintable = "PRINT3D_UNPRINTABLE_PROJECT";

    explicit PrintExportSession(Context context);
    ~PrintExportSession() override;

    // Start of a visit: the export folder anew, the room sets of the active storey measured,
    // scale 1/100, the first printable set current. While an export runs, the visit starts
    // once it has ended (false then).
    bool beginPrint3D();
    bool isBeginPending() const { return m_beginPending; }
    // The editor left the print preview: what the visit still waits for (the printable data,
    // a visit waiting for an export) is dropped when it comes.
    void endPrint3D();

    PrintRoomSets& roomSets() { return m_sets; }
    const PrintRoomSets& roomSets() const { return m_sets; }
    Exporter& exporter() { return *m_exporter; }
    PrintContentDownloads& content() { return *m_content; }
    EPreview previewState() const { return m_preview; }
    // The objects left out of the print with their reasons.
    const PrintContentDownloads::Excluded& excludedObjects() const { return m_content->excludedObjects(); }
    // The project the visit started with (the archive's name).
    const std::string& projectName() const { return m_projectName; }
    // The order of this preview: the print service's client, the order screen's step, prices.
    PrintOrder& order() { return *m_order; }
    // From the start of a run until the session has taken all it reported.
    bool isExporting() const { return m_exporting || m_exporter->isBusy(); }
    // What the preview's ruler reads of the export.
    PrintRulerSource& rulerSource() { return m_ruler; }
    const PrintRulerSource& rulerSource() const { return m_ruler; }
    // The order screen told of the visit, or null; one being destroyed is taken out first.
    PrintOrderScreen* orderScreen() const { return m_context.orderScreen; }
    void setOrderScreen(PrintOrderScreen* screen) { m_context.orderScreen = screen; }

    // The user's choices; false (nothing changed) while an export runs or for a bad value.
    bool setScaleIndex(int scaleIndex);
    bool setRoomSelection(long index);
    bool excludeRoomAt(unsigned long flatIndex);
    bool includeRoomAt(unsigned long flatIndex);
    bool excludeRoomSetAt(unsigned long flatIndex);
    bool includeRoomSetAt(unsigned long flatIndex);

    // Writes the model and its price file on the worker (mode 1); false when it cannot start.
    bool startModelExport();
    // The price file for the selection: the one written in this visit for it when there is
    // one and `exportFirst` is false, else written anew. False when nothing starts.
    bool askPrice(bool exportFirst);
    // The model, then the order's preview image, textures and project archive, then the
    // order archive of the export folder (the developer panel's road).
    bool finishExport();
    // The order's preview image, then its print textures fetched, baked and shipped with the
    // project archive, then the order archive. False when it cannot start now.
    bool preparePreview();
    // The preview image of what is printed at the scale, from a camera of its own.
    bool renderPreviewImage();
    // The preview built from the fetched data (the content chain's last step).
    void runPrepareSceneForPreview();
    void cancel() { Exporter::setCancelFlag(1); }

    const std::string& lastPriceFile() const { return m_priceFile; }
    const QString& lastFailure() const { return m_lastFailure; }

    // PrintExportQueries
    bool isObjectExported(const ElementEntity* entity) const override;
    bool isObjectInAnyRoom(const ElementEntity* entity) const override;

signals:
    void roomSetsChanged();
    void previewStateChanged();
    void progressChanged(float progress);
    void progressTextChanged(QString key);
    // The price file is ready for the print service.
    void priceFileReady(QString path);
    void orderArchiveReady(QString path);
    void exportFailed(QString failureKey);
    void exportingChanged(bool exporting);

private:
    bool refuseWhileExporting(const char* what) const;
    // True, logged, when the visit the content chain's result is for was left or superseded.
    bool visitWasLeft(const char* what) const;
    void onModelWritten(const QString& path);
    void onArchiveWritten();
    void onFailed(const QString& key);
    void onWorkerEnded();
    void onListFailed();
    void onTimedOut();
    void onTexturesReady();
    void leaveToPlan();
    void setPreview(EPreview state);
    void setProgressVisible(bool visible);
    std::uint64_t selectionKey() const;
    QString translated(const char* key) const;

    Context m_context;
    PrintRoomSets m_sets;
    PrintRulerSource m_ruler;
    std::unique_ptr<Exporter> m_exporter;
    std::unique_ptr<PrintContentDownloads> m_content;
    EPreview m_preview = EPreview::Idle;
    std::string m_projectName;
    // The order's archive waits for its textures.
    bool m_preparingOrder = false;
    std::unique_ptr<PrintOrder> m_order;
    bool m_beginPending = false;
    // Between beginPrint3D and endPrint3D.
    bool m_visiting = false;
    // The content chain running was started by the visit open now.
    bool m_fetchOpen = false;
    bool m_exporting = false;
    bool m_archiveAfterModel = false;
    std::uint64_t m_visit = 0;
    // What the price file on disk was written for: the visit and the selection revision.
    std::uint64_t m_priceKey = 0;
    std::uint64_t m_pendingKey = 0;
    std::string m_priceFile;
    QString m_lastFailure;
};

} // namespace core
