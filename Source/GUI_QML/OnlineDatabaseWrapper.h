#pragma once

#include <QObject>

#include <memory>

#include "Core/Presentation/ApplicationListener.h"
#include "Core/Catalogue/OnlineDatabase.h"

namespace core {
class Application;
}

namespace qml {

// The online catalogue updater as QML sees it ("onlineDatabase"): its state as properties, its
// runs and tools as invokables, driven by the application's events. The updater itself is
// core::OnlineDatabase; this object hands it the application it serves.
class OnlineDatabaseWrapper : public QObject, public core::ApplicationListener, public core::OnlineDatabaseHost {
    Q_OBJECT
    Q_PROPERTY(bool entireDBDownloaded READ isEntireDBDownloaded NOTIFY entireDBDownloadedChanged)
    Q_PROPERTY(bool mustDownloadAssets READ getMustDownloadAssets NOTIFY mustDownloadAssetsChanged)
    Q_PROPERTY(float downloadProgression READ getDownloadProgression NOTIFY downloadProgressionChanged)
    Q_PROPERTY(bool connectionOK READ isConnectionOK NOTIFY connectionOKChanged)
    Q_PROPERTY(bool projectAlreadyLoaded READ isProjectAlreadyLoaded NOTIFY projectAlreadyLoadedChanged)
    Q_PROPERTY(bool newDBAvailable READ isNewDBAvailable WRITE setNewDBAvailable NOTIFY newDBAvailableChanged)

public:
    // application null: nothing is ever fetched (the updater is off without one).
    explicit OnlineDatabaseWrapper(core::Application* application);
    ~OnlineDatabaseWrapper() override;
    OnlineDatabaseWrapper(const OnlineDatabaseWrapper&) = delete;
    OnlineDatabaseWrapper& operator=(const OnlineDatabaseWrapper&) = delete;

    static OnlineDatabaseWrapper* getInstance();

    core::OnlineDatabase& updater() { return *m_updater; }

    bool isEntireDBDownloaded() const { return m_updater->isEntireDBDownloaded(); }
    bool getMustDownloadAssets() const { return m_updater->getMustDownloadAssets(); }
    float getDownloadProgression() const { return m_updater->getDownloadProgression(); }
    bool isConnectionOK() const { return m_updater->isConnectionOK(); }
    bool isProjectAlreadyLoaded() const { return m_updater->isProjectAlreadyLoaded(); }
    bool isNewDBAvailable() const { return m_updater->isNewDBAvailable(); }
    void setNewDBAvailable(bool available) { m_updater->setNewDBAvailable(available); }

    Q_INVOKABLE void downloadHashFile() { m_updater->downloadHashFile(); }
    Q_INVOKABLE bool isAvailable() const { return m_updater->isAvailable(); }
    Q_INVOKABLE void finishDownloadingAssets() { m_updater->finishDownloadingAssets(); }
    // Developer tools.
    Q_INVOKABLE void generateHashFile() { m_updater->generateHashFile(); }
    Q_INVOKABLE void deleteLocalDatabase() { m_updater->deleteLocalDatabase(); }
    Q_INVOKABLE void simulateDatabaseUpdate() { m_updater->simulateDatabaseUpdate(); }

    // The front end's first rendered frame, when the online catalogue is enabled: the first
    // run starts, then the engine is bound.
    void onFirstFrame();

    // core::OnlineDatabaseHost
    bool isOnlineDatabaseEnabled() const override;
    bool hasCommandGroup() const override;
    void requestRedraw() override;

    // core::ApplicationListener
    void onProjectLoading() override { m_updater->onProjectLoading(); }
    void onHasCommandGroupChanged(core::Application*, bool) override { m_updater->onCommandGroupChanged(); }
    void onApplicationDeviceStateChanged(int oldState, int newState) override
    {
        m_updater->onApplicationDeviceStateChanged(oldState, newState);
    }

signals:
    void entireDBDownloadedChanged();
    void downloadProgressionChanged();
    void connectionOKChanged();
    void mustDownloadAssetsChanged();
    void projectAlreadyLoadedChanged();
    void newDBAvailableChanged();

private:
    core::Application* m_application;
    std::unique_ptr<core::OnlineDatabase> m_updater;
};

} // namespace qml
