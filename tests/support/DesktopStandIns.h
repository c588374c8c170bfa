#pragma once
// The desktop's programs replaced for a test: recording stand-ins of "xdg-email" and "xdg-open"
// first on PATH, and on request a recording file manager on the session bus (the test program
// runs in a session bus of its own).

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace dmvtest {

class DesktopStandIns {
public:
    enum class EFileManager { None, Answering, Silent };

    // Puts the stand-ins first on PATH (and their log folder in the environment) until the
    // object goes; with a file manager, waits until it holds its name on the bus.
    explicit DesktopStandIns(EFileManager fileManager = EFileManager::None);
    ~DesktopStandIns();
    DesktopStandIns(const DesktopStandIns&) = delete;
    DesktopStandIns& operator=(const DesktopStandIns&) = delete;

    bool ready() const { return m_ready; }
    QString logFolder() const { return m_logs.path(); }
    // The folder of the stand-ins, to put first on another program's PATH.
    static QString programFolder();
    // The next runs of the program answer this exit code.
    void setExitCode(const QString& program, int code);
    // Leaves the program out of PATH, as if it were not installed.
    void hide(const QString& program);

    // Every call of the program so far, each its arguments in order.
    std::vector<std::vector<std::string>> calls(const QString& program) const;

private:
    QTemporaryDir m_logs;
    QTemporaryDir m_hidden;
    QByteArray m_oldPath;
    QByteArray m_oldLog;
    QProcess m_fileManager;
    bool m_ready = false;
};

// The records of a stand-in's log: a record separator before each call, then a NUL byte, then
// each argument ended by a NUL byte.
std::vector<std::vector<std::string>> parseStandInLog(const QByteArray& bytes);

} // namespace dmvtest
