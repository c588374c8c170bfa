#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace core {
class Application;
class ProjectSync;
} // namespace core

namespace qml {

// The library's sync with a folder ("sync" for QML): the folder picked and what the sync last
// told the user. Without the desktop bridge or the project library there is no sync.
class SyncWrapper : public QObject {
    Q_OBJECT
    // The folder the library syncs with; empty while sync is off.
    Q_PROPERTY(QString syncFolder READ syncFolder NOTIFY syncFolderChanged)
    // What the sync last told the user, until the library shows it; failed: something went wrong.
    Q_PROPERTY(QString syncMessage READ syncMessage NOTIFY syncMessageChanged)
    Q_PROPERTY(bool syncMessageFailed READ syncMessageFailed NOTIFY syncMessageChanged)
public:
    // The core must outlive the wrapper.
    explicit SyncWrapper(core::Application& core);
    // The open project goes to the sync folder once more.
    ~SyncWrapper() override;

    QString syncFolder() const;
    // Starts syncing with the folder (a path or a file URL), or stops with an empty text.
    Q_INVOKABLE bool setSyncFolder(const QString& folderOrUrl);
    QString syncMessage() const { return m_syncMessage; }
    bool syncMessageFailed() const { return m_syncMessageFailed; }
    Q_INVOKABLE void dismissSyncMessage();

signals:
    void syncFolderChanged();
    void syncMessageChanged();

private:
    core::Application& m_core;
    std::unique_ptr<core::ProjectSync> m_projectSync;
    QString m_syncMessage;
    bool m_syncMessageFailed = false;
};

} // namespace qml
