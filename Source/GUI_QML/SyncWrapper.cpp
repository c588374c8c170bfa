/*
 * Connects the core's project sync to QML and to the desktop bridge for as long as this object
 * lives. The constructor leaves m_projectSync null when the bridge, the platform or the project
 * library is missing, and the methods that use the sync test for that first. Reports travel back
 * through the notice callback into the two message fields, which QML reads again on
 * syncMessageChanged.
 */
#include "GUI_QML/SyncWrapper.h"

#include <QUrl>

#include "Core/Application/Application.h"
#include "Core/Projects/ProjectManager.h"
#include "Core/Projects/ProjectSync.h"
#include "GUI_QML/QtText.h"
#include "Platform/MacOSSpecifications.h"
#include "Platform/PlatformSpecificationsQtPlatforms.h"

namespace qml {

SyncWrapper::SyncWrapper(core::Application& core) : QObject(nullptr), m_core(core)
{
    platform::MacOSSpecifications* bridge = platform::MacOSSpecifications::getInstance();
    platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance();
    core::ProjectManager* library = m_core.getProjectManager();
    if (!bridge || !p || !library)
        return;
    core::ProjectSync::Options options;
    options.stateFile = p->getBackupPath() + "/sync/state.txt";
    options.tempFolder = p->getTempPath() + "/sync";
    options.trashFolder = p->getBackupPath() + "/sync/removed";
    options.deviceName = p->computerName();
    // The library shows it; one that comes while the library is closed waits for it.
    options.notice = [this](const std::string& text, bool failed) {
        m_syncMessage = fromUtf8(text);
        m_syncMessageFailed = failed;
        emit syncMessageChanged();
    };
    m_projectSync = std::make_unique<core::ProjectSync>(*library, m_core.makeSyncArchiver(), options);
    bridge->setCloudSyncHandler(m_projectSync.get());
}

SyncWrapper::~SyncWrapper()
{
    if (!m_projectSync)
        return;
    core::ProjectManager* library = m_core.getProjectManager();
    if (library && m_projectSync->isEnabled()) {
        // The upload is asked for before the wait, so that the wait can cover it.
        library->uploadCurrentProjectToCloud();
        m_projectSync->waitForUploads(10000);
    }
    if (platform::MacOSSpecifications* bridge = platform::MacOSSpecifications::getInstance())
        bridge->setCloudSyncHandler(nullptr);
    // The bridge held a raw pointer, so it is cleared before this. Members die in reverse order of
    // declaration: left to that, m_syncMessage would go before the sync whose callback writes it.
    m_projectSync.reset();
}

QString SyncWrapper::syncFolder() const { return m_projectSync ? fromUtf8(m_projectSync->folder()) : QString(); }

bool SyncWrapper::setSyncFolder(const QString& folderOrUrl)
{
    if (!m_projectSync)
        return false;
    const QUrl url(folderOrUrl);
    const QString path = url.isLocalFile() ? url.toLocalFile() : folderOrUrl;
    if (!m_projectSync->setFolder(toUtf8(path)))
        return false;
    emit syncFolderChanged();
    m_projectSync->updateProjects();
    return true;
}

void SyncWrapper::dismissSyncMessage()
{
    if (m_syncMessage.isEmpty())
        return;
    m_syncMessage.clear();
    emit syncMessageChanged();
}

} // namespace qml
