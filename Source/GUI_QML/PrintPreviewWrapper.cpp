/*
 * Passes the state of a print export session to QML and the user's choices back to it. The session
 * is looked up through the application on each use and may be missing, so the getters have an
 * answer for that case. attach() hooks the session's signals once and turns them into the
 * wrapper's own, reloading the list models before it announces the change. Notices and popups are
 * not stored here: they are read from and written to the order screen, whose signal comes back as
 * noticesChanged. Progress, archive path and failure are kept here, and clearOutcome() empties
 * them before another export.
 */
#include "GUI_QML/PrintPreviewWrapper.h"

#include <QVariantMap>

#include "Core/Application/Application.h"
#include "Core/Print/PrintExportSession.h"
#include "GUI_QML/PrintableObjExporterWrapper.h"
#include "Platform/PlatformSpecifications.h"

namespace qml {

namespace {

void analytics(const char* event)
{
    if (platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance())
        p->analyticsLogEvent(event, false);
}

} // namespace

// The three models get a function rather than a session pointer, because the session may not exist
// yet and may later be another one. The application and the order screen may each be null.
PrintPreviewWrapper::PrintPreviewWrapper(core::Application* application, PrintableObjExporterWrapper* orderScreen)
    : m_application(application),
      m_orderScreen(orderScreen),
      m_roomSets([this]() { return session(); }),
      m_rooms([this]() { return session(); }, this),
      m_excluded([this]() { return session(); })
{
    if (m_application)
        m_application->addListener(this);
    // attach() runs here too, so a session made since the constructor is picked up with the next
    // notice. The connection has this object as its context and ends with it.
    if (orderScreen)
        connect(orderScreen, &PrintableObjExporterWrapper::previewNoticesChanged, this, [this]() {
            attach();
            emit noticesChanged();
        });
    // Covers a session that exists already; otherwise attach() does nothing and is tried again on
    // a notice or a change of edition mode.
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
    // Being attached already ends it here: a second round of connect calls would run each handler
    // twice per signal.
    if (!current || current == m_attached)
        return;
    m_attached = current;
    // The lists come first, so that QML reading them on changed() finds the new rows.
    connect(current, &core::PrintExportSession::roomSetsChanged, this, [this]() {
        refreshLists();
        emit changed();
    });
    connect(current, &core::PrintExportSession::previewStateChanged, this, [this]() {
        // A new visit starts with none of the last one's notices (the order screen dropped them).
        const core::PrintExportSession* visit = session();
        if (visit && visit->previewState() == core::PrintExportSession::EPreview::Fetching) {
            emit noticesChanged();
            // Nor the outcome of its export.
            clearOutcome();
        }
        refreshLists();
        emit changed();
    });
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
    // Without this, a new session placed at the address of the destroyed one would look attached
    // and get no connections.
    connect(current, &QObject::destroyed, this, [this]() { m_attached = nullptr; });
    refreshLists();
    emit changed();
}

void PrintPreviewWrapper::clearOutcome()
{
    m_archivePath.clear();
    m_failure.clear();
    m_progress = 0.0f;
    emit outcomeChanged();
    emit progressChanged();
}

void PrintPreviewWrapper::refreshLists()
{
    retrieveRoomSets();
    retrieveRooms();
    const core::PrintExportSession* current = session();
    m_excluded.reload(current ? static_cast<int>(current->excludedObjects().size()) : 0);
}

void PrintPreviewWrapper::retrieveRooms()
{
    const core::PrintExportSession* current = session();
    if (current)
        m_rooms.reload(current->roomSets().countPrintableRooms());
}

void PrintPreviewWrapper::retrieveRoomSets()
{
    const core::PrintExportSession* current = session();
    if (!current)
        return;
    std::vector<int> indices;
    for (std::size_t index : current->roomSets().collectIncludedRooms())
        indices.push_back(static_cast<int>(index));
    m_roomSets.reload(indices);
}

QString PrintPreviewWrapper::previewState() const
{
    const core::PrintExportSession* current = session();
    // No session reads as idle, as does a state without a case below. QML receives these texts, so
    // a renamed one must change there as well.
    switch (current ? current->previewState() : core::PrintExportSession::EPreview::Idle) {
    case core::PrintExportSession::EPreview::Fetching:
        return QStringLiteral("fetching");
    case core::PrintExportSession::EPreview::Ready:
        return QStringLiteral("ready");
    case core::PrintExportSession::EPreview::Unprintable:
        return QStringLiteral("unprintable");
    case core::PrintExportSession::EPreview::Offline:
        return QStringLiteral("offline");
    default:
        return QStringLiteral("idle");
    }
}

bool PrintPreviewWrapper::noInternetConnection() const { return m_orderScreen && m_orderScreen->noInternetConnection(); }

// The value goes to the order screen, whose setter emits previewNoticesChanged; the constructor's
// connection turns that into noticesChanged, so nothing is emitted here. The other notice setters
// below reach QML by the same path.
void PrintPreviewWrapper::setNoInternetConnection(bool offline)
{
    if (m_orderScreen)
        m_orderScreen->setNoInternetConnection(offline);
}

bool PrintPreviewWrapper::contentServerConfigured() const
{
    core::PrintExportSession* current = session();
    // Without a session the answer is true, so the panel does not report a missing server before
    // there is anything to ask.
    return !current || current->content().isConfigured();
}

bool PrintPreviewWrapper::unprintableProject() const { return m_orderScreen && m_orderScreen->unprintableProject(); }

void PrintPreviewWrapper::setUnprintableProject(bool unprintable)
{
    if (m_orderScreen)
        m_orderScreen->setUnprintableProject(unprintable);
}

bool PrintPreviewWrapper::wallsTooThin() const { return m_orderScreen && m_orderScreen->wallsTooThin(); }

bool PrintPreviewWrapper::modelWasCut() const { return m_orderScreen && m_orderScreen->modelWasCut(); }

bool PrintPreviewWrapper::oneRoomRequired() const { return m_orderScreen && m_orderScreen->oneRoomRequired(); }

void PrintPreviewWrapper::setOneRoomRequired(bool required)
{
    if (m_orderScreen)
        m_orderScreen->setOneRoomRequired(required);
}

bool PrintPreviewWrapper::popupVisible() const { return m_orderScreen && m_orderScreen->previewPopup().visible; }

void PrintPreviewWrapper::setPopupVisible(bool visible)
{
    if (m_orderScreen)
        m_orderScreen->setPreviewPopupVisible(visible);
}

QString PrintPreviewWrapper::popupTitle() const { return m_orderScreen ? m_orderScreen->previewPopup().title : QString(); }

QString PrintPreviewWrapper::popupDescription() const
{
    return m_orderScreen ? m_orderScreen->previewPopup().description : QString();
}

QString PrintPreviewWrapper::popupOkText() const
{
    return m_orderScreen ? m_orderScreen->previewPopup().okText : QString();
}

void PrintPreviewWrapper::excludeRoomRow(int row)
{
    analytics("Print3D Room Excluded");
    core::PrintExportSession* current = session();
    if (!current)
        return;
    // A refused exclusion leaves the list alone and raises the one-room-required notice instead.
    if (current->excludeRoomAt(static_cast<unsigned long>(row)))
        retrieveRooms();
    else
        setOneRoomRequired(true);
}

void PrintPreviewWrapper::includeRoomRow(int row)
{
    analytics("Print3D Room Reincluded");
    core::PrintExportSession* current = session();
    if (!current)
        return;
    current->includeRoomAt(static_cast<unsigned long>(row));
    retrieveRooms();
}

void PrintPreviewWrapper::excludeRoomSetRow(int row)
{
    analytics("Print3D Room Set Excluded");
    core::PrintExportSession* current = session();
    if (!current)
        return;
    if (current->excludeRoomSetAt(static_cast<unsigned long>(row)))
        retrieveRooms();
    else
        setOneRoomRequired(true);
}

void PrintPreviewWrapper::includeRoomSetRow(int row)
{
    analytics("Print3D Room Set Reincluded");
    core::PrintExportSession* current = session();
    if (!current)
        return;
    current->includeRoomSetAt(static_cast<unsigned long>(row));
    retrieveRooms();
}

void PrintPreviewWrapper::onEditionModeChanged(core::EEditionModeState)
{
    // The mode itself is not looked at: a change of mode is one of the moments at which a session
    // may have come into being, and available() then has to be read again.
    attach();
    emit changed();
}

QVariantList PrintPreviewWrapper::roomSets() const
{
    QVariantList list;
    const core::PrintExportSession* current = session();
    if (!current)
        return list;
    // The sets printed at the scale; a set fitting both scales stands once for each.
    const int scale = current->roomSets().scaleIndex();
    const auto& sets = current->roomSets().roomSets();
    for (std::size_t i = 0; i < sets.size(); ++i) {
        // Sets that do not print at the current scale are left out, so positions in the result can
        // differ from positions in the session's list.
        if (!sets[i].isPrintableAt(scale))
            continue;
        QStringList names;
        for (const auto& room : sets[i].rooms)
            names << (room.name.empty() ? tr("Unnamed room") : QString::fromStdString(room.name));
        QVariantMap entry;
        // index is the place in the session's full list and position the row in this one, taken
        // before the entry is appended. With three sets of which the first and third print, the
        // entries have index 0 and 2 but position 0 and 1.
        entry[QStringLiteral("index")] = static_cast<int>(i);
        entry[QStringLiteral("position")] = list.size();
        entry[QStringLiteral("rooms")] = names.join(QStringLiteral(", "));
        entry[QStringLiteral("printableAt100")] = sets[i].fitsAt100;
        entry[QStringLiteral("printableAt50")] = sets[i].fitsAt50;
        entry[QStringLiteral("printable")] = true;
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
    core::PrintExportSession* current = session();
    if (!current)
        return;
    // One scale: the order screen's, with its size and its price.
    if (m_orderScreen)
        m_orderScreen->chooseScale(scaleIndex);
    else
        current->setScaleIndex(scaleIndex);
    // Emitted even when the scale was refused: chooseScale() puts the old one back if no room
    // prints at the new one, and the QML control must then read it again.
    emit changed();
}

bool PrintPreviewWrapper::wholeHouse() const
{
    const core::PrintExportSession* current = session();
    // No session counts as the whole house, which agrees with the -1 of currentRoomSet().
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
    // The old outcome goes before the start, as finishExport() may report a failure by signal
    // before it returns; cleared later, that key would be lost.
    clearOutcome();
    const bool started = current->finishExport();
    // A key that exportFailed has already stored is kept. Otherwise a busy session gives the busy
    // key, and another refusal gives the session's last failure.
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
