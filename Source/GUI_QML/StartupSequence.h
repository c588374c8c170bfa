#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

class QQuickWindow;

namespace qml {

class ApplicationWrapper;
class ProjectManagerWrapper;

// What the program does once the engine is bound, before the user takes over ("startup" for
// QML, which only shows it): the catalogue loads, the log of an unclean end is offered, then the
// project files handed over (by the system, the command line or a later start) are imported, or
// the project to reopen opens, each under the busy cover; with nothing opened the library is
// asked for. Files handed over later are imported the same way.
class StartupSequence : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // Busy importing handed files (else opening the project to reopen).
    Q_PROPERTY(bool importing READ importing NOTIFY busyChanged)
public:
    StartupSequence(ApplicationWrapper& application, QQuickWindow& window);

    // Once, right after the engine was bound.
    void begin();
    // A project file handed over: imported and opened once the start-up has begun and neither
    // other work nor an edit is under way; kept until then.
    void openHandedFile(const QString& path);

    bool busy() const { return m_busy; }
    bool importing() const { return m_importing; }

signals:
    void busyChanged();
    // The last run ended uncleanly: its crash log, to offer to support.
    void crashLogFound(const QString& log);
    // Nothing was opened: the user chooses in the library.
    void libraryRequested();
    // A handed file was refused: its name, and why ("missing", "damaged", "tooLarge", "unsafe").
    void importRefused(const QString& fileName, const QString& reason);
    // The files handed over were all imported, and the last one's project is the one open.
    void projectImported();

private:
    // Runs work under the busy cover once the window has drawn the cover (two frames later,
    // or after a while should no frame come); work answers false for the library.
    void runCovered(bool importing, std::function<bool()> work);
    void onFrameSwapped();
    void runWork();
    // The handed files' turn, when nothing else is under way.
    void importWhenFree();
    // Imports every handed file in turn; true when a project is open afterwards.
    bool importHandedFiles();
    QString refusalOf(const QString& path) const;
    ProjectManagerWrapper* library() const;

    ApplicationWrapper& m_application;
    QQuickWindow& m_window;
    bool m_begun = false;
    bool m_busy = false;
    bool m_importing = false;
    int m_framesToWait = 0;
    std::function<bool()> m_work;
    QTimer m_fallback;
    QStringList m_handed;
};

} // namespace qml
