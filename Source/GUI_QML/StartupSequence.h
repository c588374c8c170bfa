#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

class QQuickWindow;

namespace qml {

class ApplicationWrapper;

// What the program does once the engine is bound, before the user takes over ("startup" for
// QML, which only shows it): the catalogue loads, the log of an unclean end is offered, then a
// project handed over by the system is imported, or the project to reopen opens, each under
// the busy cover; with nothing to reopen (or when it does not open) the library is asked for.
class StartupSequence : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // Busy importing the system's project file (else opening the project to reopen).
    Q_PROPERTY(bool importing READ importing NOTIFY busyChanged)
public:
    StartupSequence(ApplicationWrapper& application, QQuickWindow& window);

    // Once, right after the engine was bound.
    void begin();

    bool busy() const { return m_busy; }
    bool importing() const { return m_importing; }

signals:
    void busyChanged();
    // The last run ended uncleanly: its crash log, to offer to support.
    void crashLogFound(const QString& log);
    // Nothing was opened: the user chooses in the library.
    void libraryRequested();

private:
    // Runs work under the busy cover once the window has drawn the cover (two frames later,
    // or after a while should no frame come); work answers false for the library.
    void runCovered(bool importing, std::function<bool()> work);
    void onFrameSwapped();
    void runWork();

    ApplicationWrapper& m_application;
    QQuickWindow& m_window;
    bool m_begun = false;
    bool m_busy = false;
    bool m_importing = false;
    int m_framesToWait = 0;
    std::function<bool()> m_work;
    QTimer m_fallback;
};

} // namespace qml
