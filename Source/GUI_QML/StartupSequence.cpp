#include "GUI_QML/StartupSequence.h"

#include <QFileInfo>
#include <QQuickWindow>

#include "Core/Application/Application.h"
#include "GUI_QML/ApplicationWrapper.h"
#include "GUI_QML/CrashReportWrapper.h"
#include "GUI_QML/LibraryFaces.h"
#include "GUI_QML/ProjectManagerWrapper.h"
#include "Platform/Logger.h"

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
    // A file handed over while a wall is being drawn waits for the drawing to end.
    connect(&m_application, &ApplicationWrapper::hasCommandGroupChanged, this, [this](bool open) {
        if (!open)
            importWhenFree();
    });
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
    if (!m_handed.isEmpty()) {
        runCovered(true, [this] { return importHandedFiles(); });
        return;
    }
    ProjectManagerWrapper* projects = library();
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

void StartupSequence::openHandedFile(const QString& path)
{
    if (path.isEmpty() || m_handed.contains(path))
        return;
    m_handed.append(path);
    importWhenFree();
}

void StartupSequence::importWhenFree()
{
    if (!m_begun || m_busy || m_handed.isEmpty())
        return;
    const core::Application* core = m_application.core();
    if (!core || core->hasCommandGroup() || core->isAboutToQuit())
        return;
    runCovered(true, [this] { return importHandedFiles(); });
}

bool StartupSequence::importHandedFiles()
{
    bool imported = false;
    bool refused = false;
    while (!m_handed.isEmpty()) {
        const QString path = m_handed.takeFirst();
        if (m_application.importHandedProject(path) >= 0) {
            imported = true;
            continue;
        }
        const QString reason = refusalOf(path);
        LOG_WARNING("\"%s\" was not imported: %s", path.toUtf8().constData(), reason.toUtf8().constData());
        refused = true;
        emit importRefused(QFileInfo(path).fileName(), reason);
    }
    const ProjectManagerWrapper* projects = library();
    // The plan of no project is never left to be drawn in: it would be saved nowhere. An
    // imported project that did not open leaves none open.
    const bool open = projects ? projects->hasCurrentProject() : imported;
    if (imported && open && !refused)
        emit projectImported();
    return open;
}

QString StartupSequence::refusalOf(const QString& path) const
{
    if (!QFileInfo::exists(path))
        return QStringLiteral("missing");
    const ProjectManagerWrapper* projects = library();
    const QString reason = projects ? projects->importRefusal() : QString();
    return reason.isEmpty() ? QStringLiteral("damaged") : reason;
}

ProjectManagerWrapper* StartupSequence::library() const
{
    return m_application.libraryFaces() ? m_application.libraryFaces()->getProjectManagerWrapper() : nullptr;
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
    // Files handed over meanwhile.
    importWhenFree();
}

} // namespace qml
