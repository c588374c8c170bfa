/*
 * Hands mails, files and folders to other programs of the desktop and falls back step by step when
 * that fails. sendMail runs xdg-email and ends in mailFailed when the program is not found, does
 * not start or does not succeed; mailFailed puts the attachments within the user's reach, says
 * where and opens the folder. showItems asks the file manager over D-Bus and turns to openFolder
 * without a bus or after an error. Answers arrive as signals received by m_context, so they need a
 * running event loop; m_pending rises before each start and falls once per answer.
 */
#include "Platform/DesktopServices.h"

#include <algorithm>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include "Platform/Logger.h"

namespace platform {

namespace {

const char* const kMailTitle = "Mail";
// Followed by the folder.
const char* const kNoMailProgram = "No mail program could take the mail. The files to send are in the folder ";
// Follows the folder names in the same sentence, hence the colon at its start.
const char* const kAttachByHand = ": attach them to a mail by hand.";
const char* const kHandOverSubfolder = "Domovia";
const char* const kNoMailProgramNoFiles = "No mail program could take the mail: set one up in the desktop's settings.";

QStringList toQt(const std::vector<std::string>& texts)
{
    QStringList list;
    for (const std::string& text : texts)
        list << QString::fromStdString(text);
    return list;
}

// A recipient is one argument of its own: a leading "-" would make it an option, a line break
// a header of its own in some mail programs.
bool isAcceptableRecipient(const std::string& address)
{
    return !address.empty() && address[0] != '-' && address.find_first_of("\r\n") == std::string::npos;
}

// The process is its own receiver here, so it is freed even when the services that started it are
// gone. QProcess sends no finished signal for a program that failed to start, so that case needs
// the second connection. deleteLater leaves the object alive until the running handlers have
// returned.
void deleteWhenDone(QProcess* process)
{
    QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), process,
                     &QObject::deleteLater);
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            process->deleteLater();
    });
}

} // namespace

DesktopServices::DesktopServices() : m_context(new QObject()) {}

DesktopServices::~DesktopServices() = default;

// Empty texts add no option at all. The subject "Plan" with one file gives "--utf8", "--subject",
// "Plan", "--attach" and the absolute path, followed by the accepted recipients. Relative
// attachment paths are resolved against this program's working directory.
std::vector<std::string> DesktopServices::mailArguments(const std::string& subject,
                                                        const std::vector<std::string>& recipients,
                                                        const std::string& body,
                                                        const std::vector<std::string>& attachments)
{
    std::vector<std::string> arguments = {"--utf8"};
    if (!subject.empty())
        arguments.insert(arguments.end(), {"--subject", subject});
    if (!body.empty())
        arguments.insert(arguments.end(), {"--body", body});
    for (const std::string& file : attachments)
        arguments.insert(arguments.end(),
                         {"--attach", QFileInfo(QString::fromStdString(file)).absoluteFilePath().toStdString()});
    for (const std::string& address : recipients) {
        if (isAcceptableRecipient(address))
            arguments.push_back(address);
        else
            LOG_WARNING("Mail recipient \"%s\" left out: not an address", address.c_str());
    }
    return arguments;
}

std::vector<std::string> DesktopServices::fileUris(const std::vector<std::string>& files)
{
    std::vector<std::string> uris;
    for (const std::string& file : files)
        uris.push_back(QUrl::fromLocalFile(QFileInfo(QString::fromStdString(file)).absoluteFilePath())
                           .toString(QUrl::FullyEncoded)
                           .toStdString());
    return uris;
}

// "/a/x", "/b/y" and "/a/z" give "/a" and "/b", so a fallback opens each folder once.
std::vector<std::string> DesktopServices::foldersOf(const std::vector<std::string>& files)
{
    std::vector<std::string> folders;
    for (const std::string& file : files) {
        const std::string folder = QFileInfo(QString::fromStdString(file)).absolutePath().toStdString();
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    return folders;
}

// The log gets the message whether or not a notice is set.
void DesktopServices::tell(const std::string& title, const std::string& text)
{
    LOG_WARNING("%s: %s", title.c_str(), text.c_str());
    if (m_notice)
        m_notice(title, text);
}

std::string DesktopServices::handOverFolder() const
{
    if (!m_handOverFolder.empty())
        return m_handOverFolder;
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    return (documents + '/' + QLatin1String(kHandOverSubfolder)).toStdString();
}

// Stops at the first file that cannot be copied and returns an empty list; copies made up to then
// stay in the folder. An empty input gives an empty list too, so a caller that reads this as
// failure must pass at least one file.
std::vector<std::string> DesktopServices::copyInto(const std::vector<std::string>& files, const std::string& folder)
{
    const QDir target(QString::fromStdString(folder));
    if (!QDir().mkpath(target.absolutePath())) {
        LOG_WARNING("Can't make the folder %s", folder.c_str());
        return {};
    }
    std::vector<std::string> copies;
    for (const std::string& file : files) {
        const QFileInfo source(QString::fromStdString(file));
        QString copy = target.absoluteFilePath(source.fileName());
        // A copy never takes the place of a file of the user's.
        for (int n = 2; !QFile::copy(source.absoluteFilePath(), copy); ++n) {
            // QFile::copy refuses an existing target, so a failure with something at that path
            // means the name is taken and the next one is tried. A failure with nothing there has
            // another cause, and more names would not help. The last name tried ends in "(1000)".
            if (!QFileInfo::exists(copy) || n > 1000) {
                LOG_WARNING("Can't copy %s into %s", file.c_str(), folder.c_str());
                return {};
            }
            // Only the last extension moves behind the number: "a.tar.gz" becomes "a.tar (2).gz",
            // and a name without an extension gets no dot.
            const QString suffix = source.suffix().isEmpty() ? QString() : '.' + source.suffix();
            copy = target.absoluteFilePath(source.completeBaseName() + QStringLiteral(" (%1)").arg(n) + suffix);
        }
        copies.push_back(copy.toStdString());
    }
    return copies;
}

// The end of each failed mail: logs the reason, then tells the user what to do. Without
// attachments there is no folder to name or open.
void DesktopServices::mailFailed(const std::vector<std::string>& attachments, const std::string& why)
{
    LOG_WARNING("The mail was not handed over: %s", why.c_str());
    if (attachments.empty()) {
        tell(kMailTitle, kNoMailProgramNoFiles);
        return;
    }
    // The files may sit where no other program can reach them (the program's private
    // temporary folder): the user gets copies in a folder of theirs, named whether it opens
    // or not. Where no copy can be made, the files' own folders are named.
    std::vector<std::string> folders = {handOverFolder()};
    // There is at least one attachment here, so an empty result can only mean that copying failed.
    if (copyInto(attachments, folders.front()).empty())
        folders = foldersOf(attachments);
    std::string where;
    for (const std::string& folder : folders)
        where += (where.empty() ? "" : ", ") + QFileInfo(QString::fromStdString(folder)).absoluteFilePath().toStdString();
    // The message comes before the folders open, so the user has the path even if openFolder
    // fails.
    tell(kMailTitle, kNoMailProgram + where + kAttachByHand);
    for (const std::string& folder : folders)
        openFolder(folder);
}

// Returns before the outcome is known, except that a missing program goes to mailFailed within
// this call. Success means that xdg-email ended with code 0, not that a mail was sent.
void DesktopServices::sendMail(const std::string& subject, const std::vector<std::string>& recipients,
                               const std::string& body, const std::vector<std::string>& attachments)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (program.isEmpty()) {
        mailFailed(attachments, "\"xdg-email\" is not installed");
        return;
    }
    // Not a child that goes with us: the mail program may stay open long after we quit.
    auto* process = new QProcess();
    process->setProgram(program);
    process->setArguments(toQt(mailArguments(subject, recipients, body, attachments)));
    // With the null device as input the program cannot wait for text from our terminal; its output
    // goes to our own channels.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    ++m_pending;
    // With m_context as receiver the connection ends when the services are destroyed, so the
    // lambda never runs with a dead this. The attachments are captured by value because the answer
    // comes after sendMail has returned.
    QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), m_context.get(),
                     [this, attachments](int code, QProcess::ExitStatus status) {
                         --m_pending;
                         if (status != QProcess::NormalExit)
                             mailFailed(attachments, "\"xdg-email\" ended abnormally");
                         else if (code != 0)
                             mailFailed(attachments, "\"xdg-email\" answered " + std::to_string(code));
                         else
                             LOG_INFO("The mail was handed to the desktop's mail program");
                     });
    // After a crash QProcess sends both errorOccurred and finished. Only a failed start is handled
    // here, so m_pending falls once and the user is told once.
    QObject::connect(process, &QProcess::errorOccurred, m_context.get(), [this, attachments](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart)
            return;
        --m_pending;
        mailFailed(attachments, "\"xdg-email\" could not be started");
    });
    deleteWhenDone(process);
    // Started last: a failed start may be signalled from within start(), so the handlers and the
    // raised count must already be in place.
    process->start();
}

// Asks the running file manager to select the files. Each way of failing ends with their folders
// opened, without the selection.
void DesktopServices::showItems(const std::vector<std::string>& files)
{
    if (files.empty()) {
        LOG_INFO("Nothing to show in the file manager");
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        LOG_WARNING("No session bus: opening the folder instead");
        for (const std::string& folder : foldersOf(files))
            openFolder(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of addresses and a startup id, so both arguments are needed for the
    // call to match.
    call << toQt(fileUris(files)) << QString();
    ++m_pending;
    // Bounded: a file manager that never answers must not leave the user waiting.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, m_busTimeoutMs), m_context.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, m_context.get(),
                     [this, files](QDBusPendingCallWatcher* answered) {
                         --m_pending;
                         const QDBusPendingReply<> reply = *answered;
                         // Deleted later and not at once, because this code runs inside the
                         // watcher's own signal.
                         answered->deleteLater();
                         if (!reply.isError()) {
                             LOG_INFO("The file manager shows %zu file(s)", files.size());
                             return;
                         }
                         LOG_WARNING("The file manager did not show the files (%s): opening the folder instead",
                                     reply.error().message().toStdString().c_str());
                         for (const std::string& folder : foldersOf(files))
                             openFolder(folder);
                     });
}

// The last fallback of both other operations. A program that cannot be started is reported to the
// user, while one that starts and then fails is only logged.
void DesktopServices::openFolder(const std::string& folder)
{
    const QString path = QFileInfo(QString::fromStdString(folder)).absoluteFilePath();
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    // Without xdg-open Qt picks the way to open the folder. That answer comes at once, so nothing
    // is added to m_pending.
    if (program.isEmpty()) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            tell("Folder", "No program could open the folder " + path.toStdString());
        return;
    }
    // As the mail program, the file manager may stay long after we quit.
    auto* process = new QProcess();
    process->setProgram(program);
    // An absolute path never starts with "-": it cannot pass for an option.
    process->setArguments({path});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // Counted and released as in sendMail: finished covers programs that ran, errorOccurred only
    // those that never started.
    ++m_pending;
    QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), m_context.get(),
                     [this, path](int code, QProcess::ExitStatus status) {
                         --m_pending;
                         if (status != QProcess::NormalExit || code != 0)
                             LOG_WARNING("\"xdg-open\" could not open %s", path.toStdString().c_str());
                     });
    QObject::connect(process, &QProcess::errorOccurred, m_context.get(), [this, path](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart)
            return;
        --m_pending;
        tell("Folder", "No program could open the folder " + path.toStdString());
    });
    deleteWhenDone(process);
    process->start();
}

} // namespace platform
