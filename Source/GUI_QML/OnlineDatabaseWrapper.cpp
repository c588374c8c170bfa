/*
 * Joins core::OnlineDatabase to the application and to QML. The constructor registers this object
 * as the application's listener and re-emits the updater's change signals as its own, so that
 * property bindings refresh. In the other direction the updater asks about the application through
 * the host methods, which answer false or do nothing when there is none.
 */
#include "GUI_QML/OnlineDatabaseWrapper.h"

#include "Core/Application/Application.h"
#include "Core/Presentation/Settings.h"

namespace qml {

namespace {
OnlineDatabaseWrapper* g_instance = nullptr;
} // namespace

// m_application is declared before m_updater and so is set first: the updater receives *this as
// its host and may already call back while it is being built.
OnlineDatabaseWrapper::OnlineDatabaseWrapper(core::Application* application)
    : QObject(nullptr), m_application(application),
      m_updater(std::make_unique<core::OnlineDatabase>(*this, QString::fromLatin1(core::Application::getProductName()),
                                                    core::Settings::instance()))
{
    g_instance = this;
    if (m_application)
        m_application->addListener(this);
    using Updater = core::OnlineDatabase;
    connect(m_updater.get(), &Updater::entireDBDownloadedChanged, this, &OnlineDatabaseWrapper::entireDBDownloadedChanged);
    connect(m_updater.get(), &Updater::downloadProgressionChanged, this, &OnlineDatabaseWrapper::downloadProgressionChanged);
    connect(m_updater.get(), &Updater::connectionOKChanged, this, &OnlineDatabaseWrapper::connectionOKChanged);
    connect(m_updater.get(), &Updater::mustDownloadAssetsChanged, this, &OnlineDatabaseWrapper::mustDownloadAssetsChanged);
    connect(m_updater.get(), &Updater::projectAlreadyLoadedChanged, this,
            &OnlineDatabaseWrapper::projectAlreadyLoadedChanged);
    connect(m_updater.get(), &Updater::newDBAvailableChanged, this, &OnlineDatabaseWrapper::newDBAvailableChanged);
}

OnlineDatabaseWrapper::~OnlineDatabaseWrapper()
{
    // The updater was given this object as its host, so it goes first, while the application
    // pointer and the host methods still work.
    m_updater.reset();
    if (m_application)
        m_application->removeListener(this);
    // A wrapper built later has taken the pointer over; destroying the older one must leave it
    // alone.
    if (g_instance == this)
        g_instance = nullptr;
}

OnlineDatabaseWrapper* OnlineDatabaseWrapper::getInstance() { return g_instance; }

void OnlineDatabaseWrapper::onFirstFrame()
{
    m_updater->downloadHashFile();
    if (m_application)
        m_application->notifySceneGraphInitialized();
}

bool OnlineDatabaseWrapper::isOnlineDatabaseEnabled() const
{
    return m_application && m_application->isOnlineDatabaseEnabled();
}

bool OnlineDatabaseWrapper::hasCommandGroup() const { return m_application && m_application->hasCommandGroup(); }

void OnlineDatabaseWrapper::requestRedraw()
{
    if (m_application)
        m_application->requestRedraw();
}

} // namespace qml
