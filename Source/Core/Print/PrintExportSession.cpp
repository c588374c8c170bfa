/*
 * Takes the storey from room sets to a priced model and on to an order archive, as a chain of
 * signals rather than one call. A visit builds the room sets, waits for the printable data and
 * only then prepares the preview; results of a fetch whose visit was left are dropped. Exports run
 * on a worker: a model export yields the price file, and for an order its end starts the texture
 * download, whose end starts the archive on the same worker. The selection methods refuse changes
 * while an export runs, and a price file is reused only under the key of visit and revision it was
 * written for.
 */
#include "Core/Print/PrintExportSession.h"

#include <QFileInfo>

#include "Core/Entities/StoreyNode.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Presentation/EditorContext.h"
#include "Core/Presentation/Localizer.h"
#include "Core/Print/PrintOrder.h"
#include "Core/Print/PrintOrderScreen.h"
#include "Core/Print/PrintPreviewPreparation.h"
#include "Engine3D/Print/PrintTextureFiles.h"
#include "Platform/Logger.h"

namespace core {

namespace {

PrintContentDownloads::Context contentContext(const PrintExportSession::Context& context, const std::string& cache)
{
    PrintContentDownloads::Context out;
    out.baseAddress = context.contentBaseAddress;
    out.caFile = context.contentCaFile;
    out.version = context.version;
    out.cacheFolder = cache;
    out.activeStoreyNode = context.activeStoreyNode;
    out.importedTexturesFolder = context.importedTexturesFolder;
    out.catalogue = context.catalogue;
    out.meshes = context.meshes;
    return out;
}

} // namespace

// Members are initialised in the order the class declares them, whatever the order here: m_context
// has to come before m_exporter, and m_exporter before m_content, which asks it for the cache
// folder.
PrintExportSession::PrintExportSession(Context context)
    : m_context(std::move(context)),
      m_exporter(std::make_unique<Exporter>(m_context.tempFolder, m_context.dataFolder)),
      m_content(std::make_unique<PrintContentDownloads>(contentContext(m_context, m_exporter->cacheFolder())))
{
    connect(m_content.get(), &PrintContentDownloads::listFailed, this, &PrintExportSession::onListFailed);
    connect(m_content.get(), &PrintContentDownloads::modelsReady, this, &PrintExportSession::runPrepareSceneForPreview);
    connect(m_content.get(), &PrintContentDownloads::texturesReady, this, &PrintExportSession::onTexturesReady);
    connect(m_content.get(), &PrintContentDownloads::timedOut, this, &PrintExportSession::onTimedOut);
    connect(m_content.get(), &PrintContentDownloads::progress, this, [this](float progress) {
        if (m_context.setProgress)
            m_context.setProgress(progress);
        emit progressChanged(progress);
    });
    // Queued: the worker's signals reach the session on the main thread.
    connect(m_exporter.get(), &Exporter::onProgress, this, [this](float progress) {
        if (m_context.setProgress)
            m_context.setProgress(progress);
        emit progressChanged(progress);
    });
    connect(m_exporter.get(), &Exporter::onProgressText, this, &PrintExportSession::progressTextChanged);
    connect(m_exporter.get(), &Exporter::onExportFinished, this, &PrintExportSession::onModelWritten);
    connect(m_exporter.get(), &Exporter::onFinished, this, &PrintExportSession::onArchiveWritten);
    connect(m_exporter.get(), &Exporter::onFailed, this, &PrintExportSession::onFailed);
    // The end of the thread is handled apart from the results: onModelWritten(),
    // onArchiveWritten() and onFailed() deal with the outcome, while onWorkerEnded() decides
    // whether another stage follows or the export is over.
    connect(m_exporter.get(), &QThread::finished, this, &PrintExportSession::onWorkerEnded);
    if (m_context.editor)
        m_context.editor->setPrintExport(this, &m_ruler);
    // Made last, since it is handed this session and may use its content and exporter from the
    // start.
    m_order = std::make_unique<PrintOrder>(*this);
    if (m_context.projectName)
        m_order->client().setProjectNameSource([this]() { return QString::fromStdString(m_context.projectName()); });
}

PrintExportSession::~PrintExportSession()
{
    // The order goes first: it listens to the session. The worker is stopped (and waited for)
    // before anything it was handed goes.
    m_order.reset();
    m_exporter.reset();
    // The editor is cleared only while it still points here, so the registration of another
    // session survives the end of this one.
    if (m_context.editor && m_context.editor->getPrintExportQueries() == this)
        m_context.editor->setPrintExport(nullptr, nullptr);
}

QString PrintExportSession::translated(const char* key) const
{
    // Without a localizer the key itself is shown, so the text is never empty for want of one.
    const Localizer* localizer = m_context.localizer ? m_context.localizer() : nullptr;
    return QString::fromStdString(localizer ? localizer->translate(key) : std::string(key));
}

bool PrintExportSession::refuseWhileExporting(const char* what) const
{
    // True means refused: callers then return false and leave the room sets as they are.
    if (!isExporting())
        return false;
    LOG_WARNING("%s is refused while the print export runs", what);
    return true;
}

std::uint64_t PrintExportSession::selectionKey() const
{
    // The visit fills the upper 32 bits and the revision the lower: visit 3 with revision 5 gives
    // 12884901893. The cast keeps a negative revision from spilling its sign into the visit's
    // bits. Equal revisions of two visits therefore give different keys.
    return (m_visit << 32) | static_cast<std::uint32_t>(m_sets.revision());
}

// Returns false when an export still runs: the start is then only noted, and onWorkerEnded() calls
// this again once the worker is done, provided the user has not left in the meantime.
bool PrintExportSession::beginPrint3D()
{
    m_visiting = true;
    // What the last visit still fetches is of no use to this one.
    m_fetchOpen = false;
    if (isExporting()) {
        LOG_INFO("The print preview starts again once the running export has ended");
        m_beginPending = true;
        return false;
    }
    m_beginPending = false;
    m_preparingOrder = false;
    m_order->beginVisit();
    // A new number makes the keys of earlier visits differ, so a model still known from one of
    // them cannot pass for this visit's.
    ++m_visit;
    m_priceFile.clear();
    m_priceKey = 0;
    m_lastFailure.clear();
    Exporter::setCancelFlag(0);
    m_projectName = m_context.projectName ? m_context.projectName() : std::string();
    // A folder that cannot be reset does not stop the visit: the reason is kept in m_lastFailure,
    // cleared just above, and the preview goes on.
    if (!m_exporter->resetExportFolder())
        m_lastFailure = QString::fromLatin1(Exporter::kFailureNoFolder);
    m_sets.setScaleIndex(Exporter::Scale100);
    StoreyNode* node = m_context.activeStoreyNode ? m_context.activeStoreyNode() : nullptr;
    m_sets.buildRoomSets(node, 0.0f, 0.0f, [this](float progress) {
        if (m_context.setProgress)
            m_context.setProgress(progress);
    });
    // Measured at once, so the camera has somewhere to go while the data comes.
    m_sets.measureAll();
    m_sets.aimPreviewCamera(m_context.camera ? m_context.camera() : nullptr,
                            m_context.architecture ? m_context.architecture() : nullptr);
    setPreview(EPreview::Fetching);
    emit roomSetsChanged();
    // Opened, and the Fetching state set, before start(): without a content server the failure is
    // reported at once. With the flag still closed onListFailed() would drop it, and a state set
    // afterwards would overwrite Offline.
    m_fetchOpen = true;
    m_content->start();
    return true;
}

// A running export is not stopped here; only the fetch and a postponed start are given up. A
// second call does nothing, and a preview past Fetching keeps its state.
void PrintExportSession::endPrint3D()
{
    if (!m_visiting)
        return;
    m_visiting = false;
    m_fetchOpen = false;
    m_beginPending = false;
    if (m_preview == EPreview::Fetching) {
        LOG_INFO("The print preview was left while its printable data came");
        setProgressVisible(false);
        setPreview(EPreview::Idle);
    }
}

bool PrintExportSession::visitWasLeft(const char* what) const
{
    // The flag stays open after the data has come, until the visit ends or another begins. Texture
    // results do not ask here: they go by m_preparingOrder.
    if (m_fetchOpen)
        return false;
    LOG_INFO("%s came after the print preview was left: not used", what);
    return true;
}

void PrintExportSession::setPreview(EPreview state)
{
    if (m_preview == state)
        return;
    m_preview = state;
    emit previewStateChanged();
}

void PrintExportSession::leaveToPlan()
{
    if (m_context.switchTo2DMode)
        m_context.switchTo2DMode();
    if (CameraManager* camera = m_context.camera ? m_context.camera() : nullptr) {
        // The camera takes the mode change first (it leaves the preview on it), then the
        // orbital camera the plan returns to.
        camera->getEditionModeState();
        camera->setPerspectiveCameraState(OrbitalCamera);
    }
}

void PrintExportSession::onListFailed()
{
    if (visitWasLeft("The failure of the printable data's list"))
        return;
    setProgressVisible(false);
    setPreview(EPreview::Offline);
    if (PrintOrderScreen* screen = orderScreen()) {
        screen->setWelcome(false);
        screen->setNoInternetConnection(true);
    }
    leaveToPlan();
}

// Only tells the user: the state stays as it is, because the remaining downloads go on and
// modelsReady may still follow.
void PrintExportSession::onTimedOut()
{
    if (visitWasLeft("A download that timed out"))
        return;
    if (PrintOrderScreen* screen = orderScreen())
        screen->showPaymentPopup(translated("PRINT3D_DOWNLOAD_TIMEOUT_TITLE"), translated("PRINT3D_DOWNLOAD_TIMEOUT"),
                                 translated("PRINT3D_BACK_TO_EDITION"));
}

void PrintExportSession::runPrepareSceneForPreview()
{
    // The preview of a visit the user left would take the editor back into it.
    if (visitWasLeft("The printable data"))
        return;
    StoreyNode* node = m_context.activeStoreyNode ? m_context.activeStoreyNode() : nullptr;
    CameraManager* camera = m_context.camera ? m_context.camera() : nullptr;
    const arch::Architecture* architecture = m_context.architecture ? m_context.architecture() : nullptr;
    PrintOrderScreen* screen = orderScreen();
    // The entities take the print mode first: the floors the slabs are made from exist then,
    // however soon the data came.
    if (m_context.refreshScene)
        m_context.refreshScene();

    // The order matters: the fetched models replace the shown ones before unprintable parts are
    // dropped, the slabs are added next, and the cut comes last so that it works on everything
    // that will be printed.
    PrintPreviewPreparation::applyCachedPrintableModels(node, *m_content);
    PrintPreviewPreparation::dropUnprintableParts(m_sets);
    PrintPreviewPreparation::addFloorSlabs(m_sets);
    const std::size_t beforeCuts = m_sets.cutToThePrinter();

    // With nothing that fits there is no room set to frame, so the camera gets a fixed place
    // around the origin before the editor returns to the plan. No price is asked for on this path.
    if (!m_sets.anyFits()) {
        LOG_INFO("Nothing on the storey shown fits the printer");
        if (camera) {
            camera->setOrbitTarget({0.0f, 0.0f, 0.0f});
            camera->setMaxPrint3DPreviewDistance(2.0f);
            camera->setPrint3DPreviewDistance(1.0f);
            camera->previewPanRadius = 1.0f;
            camera->previewCentre = {0.0f, 1.0f, 0.0f};
            camera->enterPrint3DPreview();
        }
        setProgressVisible(false);
        m_sets.selectFirstPrintable();
        m_sets.touch();
        setPreview(EPreview::Unprintable);
        emit roomSetsChanged();
        if (screen) {
            screen->setUnprintableProject(true);
            screen->setWelcome(false);
        }
        leaveToPlan();
        return;
    }

    // Thin walls are only flagged on the screen; the preview and the price go ahead.
    if (m_sets.hasThinWall() && screen)
        screen->flagWallsTooThin();
    m_sets.arrangeForPreview(beforeCuts);
    m_sets.framePreviewCamera(camera, architecture);
    setProgressVisible(false);
    setPreview(EPreview::Ready);
    emit roomSetsChanged();
    if (screen) {
        screen->fetchModelWasCut();
        screen->updateDimensionsString();
    }
    if (m_context.refreshScene)
        m_context.refreshScene();
    // Asked last, when cutting and arranging are done, so the exported model matches the preview.
    if (screen)
        screen->askPrice(true, false);
}

// Asking for the scale already set succeeds without a signal; false means a running export or a
// scale other than the two known.
bool PrintExportSession::setScaleIndex(int scaleIndex)
{
    if (refuseWhileExporting("A change of scale") ||
        (scaleIndex != Exporter::Scale100 && scaleIndex != Exporter::Scale50))
        return false;
    if (scaleIndex == m_sets.scaleIndex())
        return true;
    m_sets.setScaleIndex(scaleIndex);
    // The extents are measured again after the scale is set and before listeners hear of it, so
    // they do not read sizes of the old scale.
    m_sets.updateExtents();
    emit roomSetsChanged();
    return true;
}

// False covers both a refusal during an export and a selection that was already in place.
bool PrintExportSession::setRoomSelection(long index)
{
    if (refuseWhileExporting("A change of selection"))
        return false;
    const bool changed = m_sets.setRoomSelection(index, m_context.camera ? m_context.camera() : nullptr,
                                                 m_context.architecture ? m_context.architecture() : nullptr);
    if (changed)
        emit roomSetsChanged();
    return changed;
}

bool PrintExportSession::excludeRoomAt(unsigned long flatIndex)
{
    if (refuseWhileExporting("Leaving a room out") || !m_sets.excludeRoomAt(flatIndex))
        return false;
    emit roomSetsChanged();
    return true;
}

// Unlike leaving a room out, which the room sets may decline, taking one in reports success
// whenever no export runs.
bool PrintExportSession::includeRoomAt(unsigned long flatIndex)
{
    if (refuseWhileExporting("Taking a room in"))
        return false;
    m_sets.includeRoomAt(flatIndex);
    emit roomSetsChanged();
    return true;
}

bool PrintExportSession::excludeRoomSetAt(unsigned long flatIndex)
{
    if (refuseWhileExporting("Leaving a room set out") || !m_sets.excludeRoomSetAt(flatIndex))
        return false;
    emit roomSetsChanged();
    return true;
}

bool PrintExportSession::includeRoomSetAt(unsigned long flatIndex)
{
    if (refuseWhileExporting("Taking a room set in"))
        return false;
    m_sets.includeRoomSetAt(flatIndex);
    emit roomSetsChanged();
    return true;
}

void PrintExportSession::setProgressVisible(bool visible)
{
    if (m_context.setProgressVisible)
        m_context.setProgressVisible(visible);
}

bool PrintExportSession::startModelExport()
{
    if (isExporting()) {
        LOG_WARNING("A print export is running already");
        return false;
    }
    PrintModelSnapshot::Report report;
    Exporter::ModelSnapshot snapshot = PrintModelSnapshot::take(m_sets, &report);
    // Parts that could not be taken are logged and the export goes on without them.
    if (report.skippedParts > 0)
        LOG_WARNING("%llu printed parts were left out of the model", static_cast<unsigned long long>(report.skippedParts));
    if (m_context.setProgress)
        m_context.setProgress(0.0f);
    setProgressVisible(true);
    // The key is fixed at the start and becomes m_priceKey only once the model is written, so the
    // file is tied to the selection it was made from.
    m_pendingKey = selectionKey();
    m_lastFailure.clear();
    // A worker that did not start sends no signals, so the failure is reported from here and
    // m_exporting stays unset.
    if (!m_exporter->startModelExport(std::move(snapshot))) {
        setProgressVisible(false);
        onFailed(QString::fromLatin1(Exporter::kFailureNoFolder));
        return false;
    }
    m_exporting = true;
    emit exportingChanged(true);
    return true;
}

// True means a price file is ready or on its way. A file written at revision 7 is handed out again
// while the revision is 7, with priceFileReady sent before this returns; at revision 8, or if the
// file is gone, the model is exported anew.
bool PrintExportSession::askPrice(bool exportFirst)
{
    // A price file counts only when this visit wrote it for the selection as it stands.
    if (!exportFirst && !m_priceFile.empty() && m_priceKey == selectionKey() && !isExporting() &&
        QFileInfo::exists(QString::fromStdString(m_priceFile))) {
        emit priceFileReady(QString::fromStdString(m_priceFile));
        return true;
    }
    m_archiveAfterModel = false;
    return startModelExport();
}

bool PrintExportSession::finishExport()
{
    if (!startModelExport())
        return false;
    // Set only after a successful start: set earlier, a call refused because a price export runs
    // would turn that export into an order. The worker's end is handled later on this thread, so
    // the flag is in time.
    m_archiveAfterModel = true;
    return true;
}

bool PrintExportSession::renderPreviewImage()
{
    CameraManager* camera = m_context.camera ? m_context.camera() : nullptr;
    if (!camera || !m_context.captureView)
        return false;
    std::vector<Exporter::PrintRoomSet>& sets = m_sets.roomSets();
    // Gathers copies of the rooms that will be printed, from every set that fits at the current
    // scale, into one temporary set, so a single picture shows the whole order.
    Exporter::PrintRoomSet all;
    for (const Exporter::PrintRoomSet& set : sets)
        if (set.isPrintableAt(m_sets.scaleIndex()))
            for (const Exporter::PrintRoom& room : set.rooms)
                if (!room.isExcluded)
                    all.rooms.push_back(room);
    m_sets.updateRoomSetCentre(all);
    m_sets.updateIncludedBounds(all);
    const std::uint64_t previous = m_sets.currentRoomSet();
    const math::Vector3f target = camera->getOrbitTarget();
    const float distance = camera->getPrint3DPreviewDistance();
    const float pitch = camera->getPrint3DPreviewPitch();
    const float yaw = camera->getPrint3DPreviewYaw();
    // From here to pop_back() the extra set is part of the real list, so nothing may return in
    // between: it would stay and be exported as a duplicate.
    sets.push_back(all);
    m_sets.setCurrentRoomSetIndex(sets.size() - 1);
    // Plan coordinates are swapped for the scene: a centre of x 2, y 5 gives the target 5, 0, 2.
    // The distance is the radius times the square root of two, so a radius of 3 gives about 4.24.
    camera->setOrbitTarget({all.centre.y, 0.0f, all.centre.x});
    camera->setPrint3DPreviewDistance(all.radius * 1.4142135f);
    camera->setPrint3DPreviewPitch(-1.0f);
    camera->setPrint3DPreviewYaw(45.0f);
    const bool written = m_context.captureView(m_exporter->exportFolder() + "/preview.jpg");
    // The former index is restored before the set is removed, so the current index never points
    // past the end.
    m_sets.setCurrentRoomSetIndex(previous);
    sets.pop_back();
    camera->setOrbitTarget(target);
    camera->setPrint3DPreviewPitch(pitch);
    camera->setPrint3DPreviewYaw(yaw);
    camera->setPrint3DPreviewDistance(distance);
    if (!written)
        LOG_WARNING("The order's preview image could not be drawn");
    return written;
}

bool PrintExportSession::preparePreview()
{
    if (isExporting() || m_preparingOrder) {
        LOG_WARNING("The order is being prepared already");
        return false;
    }
    // The result is ignored on purpose of the flow below: an order goes on without its picture.
    renderPreviewImage();
    // Set before the download is asked for, because onTexturesReady() ignores the signal while
    // this is false.
    m_preparingOrder = true;
    m_exporting = true;
    emit exportingChanged(true);
    setProgressVisible(true);
    const QString key = QStringLiteral("PRINT3D_PROGRESSBAR_RETRIEVING_TEXTURES");
    if (PrintOrderScreen* screen = orderScreen())
        screen->setProgressText(key);
    emit progressTextChanged(key);
    m_content->downloadPrintableTextures(m_exporter->textures());
    return true;
}

void PrintExportSession::onTexturesReady()
{
    if (!m_preparingOrder)
        return;
    m_preparingOrder = false;
    const std::string cache = m_exporter->cacheFolder() + "/textures/";
    const std::string shipped = m_exporter->exportFolder() + "/textures/";
    const int files = engine3D::PrintTextureFiles::makePrintFiles(m_exporter->textures(), cache, shipped);
    LOG_INFO("The order ships %d texture files", files);
    const std::string name = engine3D::PrintTextureFiles::cleanArchiveName(m_projectName);
    // An empty result means the project archive was not written; that is logged and the order
    // still ships.
    if (m_context.exportProjectArchive &&
        m_context.exportProjectArchive(m_exporter->exportFolder() + "/" + name).empty())
        LOG_WARNING("The project archive of the order could not be written");
    // No worker runs after a failed start, so onWorkerEnded() will not come to end the export: it
    // is ended here.
    if (!m_exporter->startArchive()) {
        m_exporting = false;
        emit exportingChanged(false);
        onFailed(QString::fromLatin1(Exporter::kFailureNoFolder));
    }
}

void PrintExportSession::onModelWritten(const QString& path)
{
    m_priceFile = path.toStdString();
    m_priceKey = m_pendingKey;
    // For an order the progress stays visible, as textures and archive still follow.
    if (!m_archiveAfterModel)
        setProgressVisible(false);
    emit priceFileReady(path);
}

void PrintExportSession::onArchiveWritten()
{
    setProgressVisible(false);
    emit orderArchiveReady(QString::fromStdString(m_exporter->orderArchivePath()));
}

void PrintExportSession::onFailed(const QString& key)
{
    LOG_ERROR("The print export failed: %s", key.toUtf8().constData());
    m_lastFailure = key;
    // Keeps onWorkerEnded() from going on to an order after a failed model. m_exporting is left to
    // the caller or to the worker's end.
    m_archiveAfterModel = false;
    setProgressVisible(false);
    emit exportFailed(key);
}

// Runs twice for an order: after the model, where it goes on to the textures, and after the
// archive, where the flag is already cleared and the export ends.
void PrintExportSession::onWorkerEnded()
{
    // The finished signal comes just before the thread is done: let it end first.
    m_exporter->wait();
    const bool archive = m_archiveAfterModel && m_priceKey == m_pendingKey && !m_priceFile.empty();
    m_archiveAfterModel = false;
    if (archive && m_exporter->mode() == Exporter::ModeIdle) {
        // preparePreview() refuses while an export runs, so the flag is lowered without a signal.
        // On success it is raised again, and listeners hear exportingChanged(true) a second time
        // with no false between.
        m_exporting = false;
        if (preparePreview())
            return;
        m_exporting = true;
    }
    if (Exporter::cancelFlag() == 1)
        setProgressVisible(false);
    m_exporting = false;
    emit exportingChanged(false);
    // Comes after m_exporting is lowered, otherwise the postponed start would find an export
    // running and be put off again.
    if (m_beginPending && m_visiting)
        beginPrint3D();
}

bool PrintExportSession::isObjectExported(const ElementEntity* entity) const { return m_sets.isEntityExported(entity); }

bool PrintExportSession::isObjectInAnyRoom(const ElementEntity* entity) const
{
    return m_sets.isEntityInAnyRoomSet(entity);
}

} // namespace core
