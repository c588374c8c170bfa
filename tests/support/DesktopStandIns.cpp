/*
 * Redirects the desktop programs a test would launch to recorders, and reads back what they were
 * called with. The constructor links the recorder under each program name in a temporary folder,
 * puts that folder on PATH and passes the log folder through the environment. Programs started
 * afterwards inherit both, so the object must exist before the code under test launches anything.
 * The destructor puts the environment back.
 */
#include "support/DesktopStandIns.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>

#include "support/TestSupport.h"
#include "support/WaitFor.h"

namespace dmvtest {

namespace {
const QStringList kPrograms = {"xdg-email", "xdg-open"};
}

std::vector<std::vector<std::string>> parseStandInLog(const QByteArray& bytes)
{
    std::vector<std::vector<std::string>> calls;
    QList<QByteArray> records = bytes.split('\036');
    // Splitting yields at least one piece even for empty input, so this removal is valid on an
    // empty log and leaves no calls.
    records.removeFirst(); // what comes before the first separator: nothing
    for (const QByteArray& record : records) {
        // A call with arguments a and b reads NUL a NUL b NUL and splits into "", "a", "b", "";
        // dropping both ends leaves the two. A call without arguments is a single NUL, which gives
        // an empty list.
        QList<QByteArray> arguments = record.split('\0');
        arguments.removeFirst(); // the separator's own NUL
        arguments.removeLast();  // after the last argument's NUL
        std::vector<std::string> call;
        for (const QByteArray& argument : arguments)
            call.push_back(argument.toStdString());
        calls.push_back(call);
    }
    return calls;
}

QString DesktopStandIns::programFolder()
{
    return QString::fromStdString(sourcePath("tests/support/standins"));
}

DesktopStandIns::DesktopStandIns(EFileManager fileManager)
    : m_oldPath(qgetenv("PATH")), m_oldLog(qgetenv("DMV_STANDIN_LOG"))
{
    // The links live in the temporary folder, so hide() can remove one without touching the source
    // tree.
    for (const QString& program : kPrograms)
        QFile::link(programFolder() + "/record-call", m_hidden.path() + "/" + program);
    qputenv("PATH", (m_hidden.path() + ":").toUtf8() + m_oldPath);
    qputenv("DMV_STANDIN_LOG", m_logs.path().toUtf8());
    if (fileManager == EFileManager::None) {
        m_ready = m_logs.isValid() && m_hidden.isValid();
        return;
    }
    QStringList arguments = {"--log", m_logs.path() + "/FileManager1.log"};
    if (fileManager == EFileManager::Silent)
        arguments << "--silent";
    m_fileManager.setProcessChannelMode(QProcess::ForwardedChannels);
    m_fileManager.start(QStringLiteral(DMV_RECORDING_FILE_MANAGER), arguments);
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    // start() does not wait for the program to claim its bus name, so poll for up to 10 seconds; a
    // missing bus interface leaves m_ready false.
    m_ready = bus && waitFor([&] { return bus->isServiceRegistered("org.freedesktop.FileManager1").value(); }, 10000);
}

DesktopStandIns::~DesktopStandIns()
{
    if (m_fileManager.state() != QProcess::NotRunning) {
        m_fileManager.kill();
        m_fileManager.waitForFinished(5000);
    }
    qputenv("PATH", m_oldPath);
    // A null value means the variable was unset, which differs from set but empty.
    if (m_oldLog.isNull())
        qunsetenv("DMV_STANDIN_LOG");
    else
        qputenv("DMV_STANDIN_LOG", m_oldLog);
}

void DesktopStandIns::setExitCode(const QString& program, int code)
{
    QFile file(m_logs.path() + "/" + program + ".exit");
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray::number(code));
}

void DesktopStandIns::hide(const QString& program)
{
    QFile::remove(m_hidden.path() + "/" + program);
    // Nothing else on PATH either, or the system's own would be found.
    qputenv("PATH", m_hidden.path().toUtf8());
}

std::vector<std::vector<std::string>> DesktopStandIns::calls(const QString& program) const
{
    // A program that was not called has no log to open, which reads as no calls.
    QFile file(m_logs.path() + "/" + program + ".log");
    return file.open(QIODevice::ReadOnly) ? parseStandInLog(file.readAll()) : std::vector<std::vector<std::string>>();
}

} // namespace dmvtest
