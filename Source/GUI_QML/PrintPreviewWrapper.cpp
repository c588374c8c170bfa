#include "GUI_QML/PrintPreviewWrapper.h"

#include <QVariantMap>

#include "Core/Application/Application.h"
#include "Core/Print/PrintExportSession.h"

namespace qml {

PrintPreviewWrapper::PrintPreviewWrapper(core::Application* application) : m_application(application)
{
    if (m_application)
        m_application->addListener(this);
    attach();
}

PrintPreviewWrapper::~PrintPreviewWrapper()
{
    if (m_application)
        m_application->removeListener(this);
}

core::PrintExportSession* PrintPreviewWrapper::session() const
{
    return m_application ? m_application->getPrintExport() : nullptr;
}

void PrintPreviewWrapper::attach()
{
    core::PrintExportSession* current = session();
    if (!current || current == m_attached)
        return;
    m_attached = current;
    connect(current, &core::PrintExportSession::roomSetsChanged, this, &PrintPreviewWrapper::changed);
    connect(current, &core::PrintExportSession::exportingChanged, this, [this](bool exporting) {
        emit exportingChanged();
        // The sets may have been taken anew by a visit that waited for the export.
        if (!exporting)
            emit changed();
    });
    connect(current, &core::PrintExportSession::progressChanged, this, [this](float progress) {
        m_progress = progress;
        emit progressChanged();
    });
    connect(current, &core::PrintExportSession::progressTextChanged, this, [this](const QString& key) {
        m_progressText = key;
        emit progressChanged();
    });
    connect(current, &core::PrintExportSession::orderArchiveReady, this, [this](const QString& path) {
        m_archivePath = path;
        m_progress = 100.0f;
        emit progressChanged();
        emit outcomeChanged();
    });
    connect(current, &core::PrintExportSession::exportFailed, this, [this](const QString& key) {
        m_failure = key;
        emit outcomeChanged();
    });
    connect(current, &QObject::destroyed, this, [this]() { m_attached = nullptr; });
    emit changed();
}

void PrintPreviewWrapper::onEditionModeChanged(core::EEditionModeState)
{
    attach();
    emit changed();
}

QVariantList PrintPreviewWrapper::roomSets() const
{
    QVariantList list;
    const core::PrintExportSession* current = session();
    if (!current)
        return list;
    const auto& sets = current->roomSets().roomSets();
    for (std::size_t i = 0; i < sets.size(); ++i) {
        QStringList names;
        for (const auto& room : sets[i].rooms)
            names << (room.name.empty() ? tr("Unnamed room") : QString::fromStdString(room.name));
        QVariantMap entry;
        entry[QStringLiteral("index")] = static_cast<int>(i);
        entry[QStringLiteral("rooms")] = names.join(QStringLiteral(", "));
        entry[QStringLiteral("printableAt100")] = sets[i].printableAt100;
        entry[QStringLiteral("printableAt50")] = sets[i].printableAt50;
        entry[QStringLiteral("printable")] = sets[i].isPrintableAt(current->roomSets().scaleIndex());
        entry[QStringLiteral("width")] = sets[i].width;
        entry[QStringLiteral("depth")] = sets[i].depth;
        list << entry;
    }
    return list;
}

int PrintPreviewWrapper::printableCount() const
{
    const core::PrintExportSession* current = session();
    return current ? current->roomSets().countPrintableRoomSets() : 0;
}

int PrintPreviewWrapper::scaleIndex() const
{
    const core::PrintExportSession* current = session();
    return current ? current->roomSets().scaleIndex() : 0;
}

void PrintPreviewWrapper::setScaleIndex(int scaleIndex)
{
    if (core::PrintExportSession* current = session())
        if (current->setScaleIndex(scaleIndex))
            emit changed();
}

bool PrintPreviewWrapper::wholeHouse() const
{
    const core::PrintExportSession* current = session();
    return !current || current->roomSets().isWholeHouse();
}

int PrintPreviewWrapper::currentRoomSet() const
{
    const core::PrintExportSession* current = session();
    return current ? static_cast<int>(current->roomSets().currentRoomSet()) : -1;
}

bool PrintPreviewWrapper::exporting() const
{
    const core::PrintExportSession* current = session();
    return current && current->isExporting();
}

bool PrintPreviewWrapper::selectRoomSet(int index)
{
    core::PrintExportSession* current = session();
    return current && current->setRoomSelection(index);
}

bool PrintPreviewWrapper::exportModel()
{
    core::PrintExportSession* current = session();
    if (!current)
        return false;
    m_archivePath.clear();
    m_failure.clear();
    m_progress = 0.0f;
    m_progressText.clear();
    emit outcomeChanged();
    emit progressChanged();
    const bool started = current->finishExport();
    if (!started && m_failure.isEmpty()) {
        m_failure = current->isExporting() ? QString::fromLatin1(core::PrintExportSession::kFailureBusy)
                                           : current->lastFailure();
        emit outcomeChanged();
    }
    emit exportingChanged();
    return started;
}

void PrintPreviewWrapper::cancel()
{
    if (core::PrintExportSession* current = session())
        current->cancel();
}

} // namespace qml
