#include "GUI_QML/StartupSequence.h"

#include <QQuickWindow>

#include "GUI_QML/ApplicationWrapper.h"
#include "GUI_QML/CrashReportWrapper.h"
#include "GUI_QML/LibraryFaces.h"
#include "GUI_QML/ProjectManagerWrapper.h"

namespace qml {

namespace {
// Without frames (a window the system does not show) the work still runs.
constexpr int kCoverFallbackMs = 1000;
} // namespace

StartupSequence::StartupSequence(ApplicationWrapper& application, QQuickWindow& window)
    : QObject(nullptr), m_application(application), m_window(window)
{
    m_fallback.setSingleShot(true);
    m_fallback.setInterval(kCoverFallbackMs);
    connect(&m_fallback, &QTimer::timeout, this, &StartupSequence::runWork);
    connect(&m_window, &QQuickWindow::frameSwapped, this, &StartupSequence::onFrameSwapped);
}

void StartupSequence::begin()
{
    if (m_begun)
        return;
    m_begun = true;
    m_application.loadDatabase();
    const QString crashLog = m_application.crashReport() ? m_application.crashReport()->crashLogToReport() : QString();
    if (!crashLog.isEmpty())
        emit crashLogFound(crashLog);
    if (!m_application.getStartupProjectPath().isEmpty()) {
        runCovered(true, [this] {
            m_application.importAndOpenStartupProject();
            return true;
        });
        return;
    }
    ProjectManagerWrapper* projects = m_application.libraryFaces() ? m_application.libraryFaces()->getProjectManagerWrapper()
                                                                    : nullptr;
    if (!projects)
        return;
    // None to reopen: none yet, or the last one crashed the program.
    const int index = m_application.getProjectIndexToLoadAtStart();
    if (index < 0) {
        emit libraryRequested();
        return;
    }
    runCovered(false, [projects, index] { return projects->setCurrentProject(index); });
}

void StartupSequence::runCovered(bool importing, std::function<bool()> work)
{
    m_work = std::move(work);
    m_importing = importing;
    m_busy = true;
    // The frame under way was synchronised before the cover was asked for: the one after it
    // shows the cover.
    m_framesToWait = 2;
    emit busyChanged();
    m_window.update();
    m_fallback.start();
}

void StartupSequence::onFrameSwapped()
{
    if (!m_work || m_framesToWait <= 0)
        return;
    if (--m_framesToWait > 0) {
        m_window.update();
        return;
    }
    // Out of the frame: the work may load a whole project.
    QTimer::singleShot(0, this, &StartupSequence::runWork);
}

void StartupSequence::runWork()
{
    m_fallback.stop();
    std::function<bool()> work = std::move(m_work);
    m_work = nullptr;
    m_framesToWait = 0;
    if (!work)
        return;
    const bool opened = work();
    m_busy = false;
    emit busyChanged();
    if (!opened)
        emit libraryRequested();
}

} // namespace qml
