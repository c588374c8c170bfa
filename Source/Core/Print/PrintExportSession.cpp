#include "Core/Print/PrintExportSession.h"

#include <QFileInfo>

#include "Core/Entities/StoreyNode.h"
#include "Platform/Logger.h"

namespace core {

PrintExportSession::PrintExportSession(Context context)
    : m_context(std::move(context)),
      m_exporter(std::make_unique<Exporter>(m_context.tempFolder, m_context.dataFolder))
{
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
    connect(m_exporter.get(), &QThread::finished, this, &PrintExportSession::onWorkerEnded);
    PrintExportQueries::setInstance(this);
}

PrintExportSession::~PrintExportSession()
{
    // The worker is stopped (and waited for) before anything it was handed goes.
    m_exporter.reset();
    if (PrintExportQueries::instance() == this)
        PrintExportQueries::setInstance(nullptr);
}

bool PrintExportSession::refuseWhileExporting(const char* what) const
{
    if (!isExporting())
        return false;
    LOG_WARNING("%s is refused while the print export runs", what);
    return true;
}

std::uint64_t PrintExportSession::selectionKey() const
{
    return (m_visit << 32) | static_cast<std::uint32_t>(m_sets.revision());
}

bool PrintExportSession::beginPrint3D()
{
    if (isExporting()) {
        LOG_INFO("The print preview starts again once the running export has ended");
        m_beginPending = true;
        return false;
    }
    m_beginPending = false;
    ++m_visit;
    m_priceFile.clear();
    m_priceKey = 0;
    m_lastFailure.clear();
    Exporter::setCancelFlag(0);
    if (!m_exporter->resetExportFolder())
        m_lastFailure = QString::fromLatin1(Exporter::kFailureNoFolder);
    m_sets.setScaleIndex(Exporter::Scale100);
    StoreyNode* node = m_context.activeStoreyNode ? m_context.activeStoreyNode() : nullptr;
    m_sets.buildRoomSets(node, 0.0f, 0.0f, [this](float progress) {
        if (m_context.setProgress)
            m_context.setProgress(progress);
    });
    m_sets.measureAll();
    if (m_sets.countPrintableRoomSets() == 0)
        LOG_INFO("Nothing on the storey shown can be printed");
    m_sets.aimPreviewCamera(m_context.camera ? m_context.camera() : nullptr,
                            m_context.architecture ? m_context.architecture() : nullptr);
    emit roomSetsChanged();
    return true;
}

bool PrintExportSession::setScaleIndex(int scaleIndex)
{
    if (refuseWhileExporting("A change of scale") ||
        (scaleIndex != Exporter::Scale100 && scaleIndex != Exporter::Scale50))
        return false;
    if (scaleIndex == m_sets.scaleIndex())
        return true;
    m_sets.setScaleIndex(scaleIndex);
    m_sets.updateExtents();
    emit roomSetsChanged();
    return true;
}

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
    if (report.skippedParts > 0)
        LOG_WARNING("%llu printed parts were left out of the model", static_cast<unsigned long long>(report.skippedParts));
    if (m_context.setProgress)
        m_context.setProgress(0.0f);
    setProgressVisible(true);
    m_pendingKey = selectionKey();
    m_lastFailure.clear();
    if (!m_exporter->startModelExport(std::move(snapshot))) {
        setProgressVisible(false);
        onFailed(QString::fromLatin1(Exporter::kFailureNoFolder));
        return false;
    }
    m_exporting = true;
    emit exportingChanged(true);
    return true;
}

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
    m_archiveAfterModel = true;
    return true;
}

void PrintExportSession::onModelWritten(const QString& path)
{
    m_priceFile = path.toStdString();
    m_priceKey = m_pendingKey;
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
    m_archiveAfterModel = false;
    setProgressVisible(false);
    emit exportFailed(key);
}

void PrintExportSession::onWorkerEnded()
{
    // The finished signal comes just before the thread is done: let it end first.
    m_exporter->wait();
    const bool archive = m_archiveAfterModel && m_priceKey == m_pendingKey && !m_priceFile.empty();
    m_archiveAfterModel = false;
    if (archive && m_exporter->mode() == Exporter::ModeIdle && m_exporter->startArchive())
        return;
    if (Exporter::cancelFlag() == 1)
        setProgressVisible(false);
    m_exporting = false;
    emit exportingChanged(false);
    if (m_beginPending)
        beginPrint3D();
}

bool PrintExportSession::isObjectExported(const ElementEntity* entity) const { return m_sets.isEntityExported(entity); }

bool PrintExportSession::isObjectInAnyRoom(const ElementEntity* entity) const
{
    return m_sets.isEntityInAnyRoomSet(entity);
}

} // namespace core
