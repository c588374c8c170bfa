/*
 * Keeps two programs from running on one library by pairing a locked file with a local socket. The
 * constructor derives both paths from the library's folder. start() then alternates between trying
 * the lock and, while another program holds it, sending the file list over the socket. In the
 * holder, bytes pass from onConnection through onReadyRead to parse, and a well-formed list leaves
 * as a signal. Holding the lock gives the right to the socket path, so listening starts after the
 * lock is taken and stops before it is released. Sending blocks its caller; receiving needs a
 * running event loop.
 */
#include "GUI_QML/InstanceChannel.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Logger.h"
#include "Platform/PlatformSpecificationsQtPlatforms.h"

namespace qml {

namespace {

const QByteArray kMagic("DMVH");
constexpr int kHeaderBytes = 8;
// A peer that has not said all within this is dropped.
constexpr int kPeerTimeoutMs = 5000;
// Between two tries while the program holding the library is not listening yet.
constexpr int kRetryMs = 100;

// The user's runtime folder (the system's, else one of ours among the temporary files), as a
// folder of our own in it that only this user can enter; empty when none can be had.
QString privateFolder(const QString& chosen)
{
    QString folder = chosen;
    if (folder.isEmpty()) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        // The temporary folder is shared between users, so the user id goes into the name: user
        // 1000 gets domovia-1000. A relative XDG_RUNTIME_DIR is ignored like an empty one.
        folder = !runtime.isEmpty() && QDir::isAbsolutePath(runtime)
                     ? runtime + QStringLiteral("/domovia")
                     : QStandardPaths::writableLocation(QStandardPaths::TempLocation)
                           + QStringLiteral("/domovia-%1").arg(::geteuid());
    }
    return platform::PlatformSpecificationsQtPlatforms::makePrivateFolder(folder.toStdString()) ? folder : QString();
}

// Asks the kernel who is at the other end, so the peer cannot claim another identity. An invalid
// descriptor or a failed query counts as a stranger.
bool peerIs(qintptr descriptor, uid_t owner)
{
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    return descriptor >= 0
        && ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0
        && credentials.uid == owner;
}

enum class EParsed { Incomplete, Complete, Bad };

// The files of a whole message; Bad for anything that is not one within the bounds.
EParsed parse(const QByteArray& buffer, QStringList* files)
{
    // Fewer than 8 bytes can still be refused early: "DM" may become a message, "DX" cannot. An
    // empty buffer counts as incomplete.
    if (buffer.size() < kHeaderBytes)
        return kMagic.startsWith(buffer.left(kMagic.size())) ? EParsed::Incomplete : EParsed::Bad;
    if (!buffer.startsWith(kMagic))
        return EParsed::Bad;
    const quint32 length = qFromBigEndian<quint32>(buffer.constData() + kMagic.size());
    // Checked while still unsigned and before the sum below, so a huge length can neither turn
    // negative nor overflow the int.
    if (length > static_cast<quint32>(InstanceChannel::kMaxPayloadBytes))
        return EParsed::Bad;
    const int whole = kHeaderBytes + static_cast<int>(length);
    if (buffer.size() < whole)
        return EParsed::Incomplete;
    // A connection carries exactly one message. With a length of 2 the whole is 10 bytes: 9 wait
    // for more, 11 are refused.
    if (buffer.size() > whole)
        return EParsed::Bad;
    files->clear();
    const QByteArray payload = buffer.mid(kHeaderBytes);
    if (payload.isEmpty())
        return EParsed::Complete;
    for (const QByteArray& bytes : payload.split('\0')) {
        const QString path = QString::fromUtf8(bytes);
        // An empty piece comes from a leading, trailing or doubled NUL. Invalid UTF-8 decodes to
        // replacement characters, so it fails the comparison with its own bytes. The count is
        // tested before appending: 64 paths pass, the 65th spoils the whole message.
        if (bytes.isEmpty() || bytes.size() > InstanceChannel::kMaxPathBytes || path.toUtf8() != bytes
            || !QDir::isAbsolutePath(path) || files->size() == InstanceChannel::kMaxFiles)
            return EParsed::Bad;
        files->append(path);
    }
    return EParsed::Complete;
}

} // namespace

InstanceChannel::InstanceChannel(const QString& libraryFolder) : InstanceChannel(libraryFolder, Options()) {}

InstanceChannel::InstanceChannel(const QString& libraryFolder, const Options& options)
    : QObject(nullptr), m_options(options)
{
    connect(&m_server, &QLocalServer::newConnection, this, &InstanceChannel::onConnection);
    // On failure both paths stay empty, which start() reports as Unavailable.
    if (!preparePaths(libraryFolder))
        LOG_WARNING("No private folder for the library's lock: another start on it cannot be told apart");
}

// Only the holder has a descriptor here, so a start that handed its files over never unlinks the
// running program's lock file.
InstanceChannel::~InstanceChannel()
{
    close();
    // Unlinked while still held: a start waiting on it finds it gone and makes a new one.
    if (m_lockFd >= 0) {
        ::unlink(m_lockPath.toLocal8Bit().constData());
        ::close(m_lockFd);
    }
}

bool InstanceChannel::preparePaths(const QString& libraryFolder)
{
    const QString folder = privateFolder(m_options.folder);
    if (folder.isEmpty())
        return false;
    // The same library reached through a link is the same library.
    const QFileInfo library(libraryFolder);
    // The canonical path is empty for a folder that does not exist, hence the absolute path
    // instead.
    const QString canonical = library.canonicalFilePath().isEmpty() ? library.absoluteFilePath()
                                                                    : library.canonicalFilePath();
    // A hash cut to 24 hex digits gives a name of fixed length without separators, however long
    // the library's path; local socket paths have a small size limit.
    const QString key = QString::fromLatin1(
        QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
    m_lockPath = folder + QStringLiteral("/library-") + key + QStringLiteral(".lock");
    m_socketPath = folder + QStringLiteral("/library-") + key + QStringLiteral(".socket");
    return true;
}

InstanceChannel::EStart InstanceChannel::start(const QStringList& files)
{
    // Calling again while holding the lock changes nothing and answers First.
    if (m_lockPath.isEmpty() || m_lockFd >= 0)
        return m_lockFd >= 0 ? EStart::First : EStart::Unavailable;
    const QByteArray lockPath = m_lockPath.toLocal8Bit();
    const QByteArray request = message(files);
    const QDeadlineTimer deadline(m_options.waitMs);
    for (;;) {
        // Close-on-exec matters because a child inheriting the descriptor would keep the lock held
        // after this program ends. A symbolic link at the path makes the open fail.
        const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            LOG_WARNING("The library's lock \"%s\" cannot be opened: %s", lockPath.constData(), std::strerror(errno));
            return EStart::Unavailable;
        }
        // Non-blocking, because a held lock means there is a program to talk to.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // A lock file that its last holder unlinked as it ended is no lock any more.
            struct stat held {}, named {};
            // Suppose this start opened the file just before the holder unlinked it. The lock then
            // succeeds on a nameless file, while a third start could create and lock a new one,
            // and both would run. Matching inode and device prove that the locked file is the one
            // at the path.
            if (::fstat(fd, &held) == 0 && ::stat(lockPath.constData(), &named) == 0 && held.st_ino == named.st_ino
                && held.st_dev == named.st_dev) {
                m_lockFd = fd;
                listen();
                return EStart::First;
            }
            ::close(fd);
            continue;
        }
        // Saved first, since close() may overwrite errno.
        const int error = errno;
        ::close(fd);
        if (error != EWOULDBLOCK && error != EINTR) {
            LOG_WARNING("The library's lock \"%s\" cannot be taken: %s", lockPath.constData(), std::strerror(error));
            return EStart::Unavailable;
        }
        // Held: a program runs on this library, and may be starting still.
        const EHandOver result = handOver(request, static_cast<int>(deadline.remainingTime()));
        // Taken and Refused are final; only silence is worth another try, until the time is up.
        if (result != EHandOver::NoAnswer || deadline.hasExpired()) {
            if (result == EHandOver::Taken)
                return EStart::HandedOver;
            LOG_ERROR("The program running on this library %s", result == EHandOver::Refused
                                                                   ? "refused the files handed to it"
                                                                   : "did not answer");
            return EStart::NotTaken;
        }
        // The next round opens the file anew, so if the holder has ended meanwhile, this start can
        // become the first itself.
        QThread::msleep(kRetryMs);
    }
}

void InstanceChannel::listen()
{
    // Whatever is left at the path was left by a program that ended: the lock is ours.
    QLocalServer::removeServer(m_socketPath);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    // A failure here is only logged: the lock still guards the library, but later starts get no
    // answer.
    if (!m_server.listen(m_socketPath))
        LOG_WARNING("Files handed to this program by a later start cannot be taken: %s",
                    m_server.errorString().toUtf8().constData());
}

// The lock is untouched, so a start arriving now finds nobody listening and retries until the lock
// is free or its time runs out.
void InstanceChannel::close()
{
    if (m_server.isListening())
        m_server.close();
}

// Paths must already be absolute, or the receiver refuses the whole message. "/a", "" and "/b"
// give a 5-byte payload, "/a", NUL, "/b", so 13 bytes in all; no files give the bare 8-byte
// header.
QByteArray InstanceChannel::message(const QStringList& files)
{
    QByteArray payload;
    for (const QString& file : files) {
        // An empty argument names no file.
        if (file.isEmpty())
            continue;
        if (!payload.isEmpty())
            payload += '\0';
        payload += file.toUtf8();
    }
    QByteArray bytes = kMagic;
    // The four added bytes are uninitialised until the length is written into them.
    bytes.resize(kHeaderBytes);
    qToBigEndian<quint32>(static_cast<quint32>(payload.size()), bytes.data() + kMagic.size());
    return bytes + payload;
}

InstanceChannel::EHandOver InstanceChannel::handOver(const QByteArray& request, int timeoutMs) const
{
    // A negative time could mean "forever" to QDeadlineTimer, so it is raised to zero.
    const QDeadlineTimer deadline(qMax(timeoutMs, 0));
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(static_cast<int>(qMin<qint64>(deadline.remainingTime(), 1000))))
        return EHandOver::NoAnswer;
    // Checked before writing, so the file names do not reach another user's program.
    if (!peerIs(socket.socketDescriptor(), m_options.owner)) {
        LOG_ERROR("The program listening for this library is not this user's: nothing handed to it");
        return EHandOver::Refused;
    }
    socket.write(request);
    QByteArray reply;
    while (!reply.contains('\n') && socket.state() == QLocalSocket::ConnectedState && !deadline.hasExpired()) {
        socket.waitForReadyRead(static_cast<int>(qMin<qint64>(deadline.remainingTime(), 1000)));
        // Both answers are three bytes long, so after "ok" just one more is asked for.
        reply += socket.read(3 - reply.size());
    }
    // Collects what arrived just before the peer disconnected; after a full answer it reads zero
    // bytes.
    reply += socket.read(3 - reply.size());
    if (reply == "ok\n")
        return EHandOver::Taken;
    // Closed without a word: the program is ending, and its lock goes with it.
    return reply == "no\n" ? EHandOver::Refused : EHandOver::NoAnswer;
}

void InstanceChannel::onConnection()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIs(socket->socketDescriptor(), m_options.owner)) {
            LOG_WARNING("A connection to the library's socket from another user was refused");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The socket is the timer's context, so a connection deleted earlier takes its timer with
        // it.
        QTimer::singleShot(kPeerTimeoutMs, socket, [socket] {
            LOG_WARNING("A start handing files over said nothing whole in time: dropped");
            socket->abort();
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // Bytes that arrived before the connect above may not raise readyRead again.
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void InstanceChannel::onReadyRead(QLocalSocket* socket)
{
    // Never more than one whole message is held: one byte past it is enough to refuse.
    QByteArray buffer = socket->property("received").toByteArray();
    buffer += socket->read(kHeaderBytes + kMaxPayloadBytes + 1 - buffer.size());
    // Kept on the socket itself, so partial messages of several connections do not mix and vanish
    // with their connection.
    socket->setProperty("received", buffer);
    QStringList files;
    switch (parse(buffer, &files)) {
    case EParsed::Incomplete:
        return;
    case EParsed::Bad:
        LOG_WARNING("A hand-over of %d bytes or more that is no list of files was refused", buffer.size());
        answer(socket, false);
        return;
    case EParsed::Complete:
        // "ok" means the list was well formed; it goes out before any slot has acted on the files.
        answer(socket, true);
        LOG_INFO("A later start handed %d file(s) over", files.size());
        emit filesHandedOver(files);
        return;
    }
}

void InstanceChannel::answer(QLocalSocket* socket, bool taken)
{
    // Later bytes must not be parsed again after the verdict, or one connection could be answered
    // twice.
    disconnect(socket, &QLocalSocket::readyRead, nullptr, nullptr);
    socket->write(taken ? "ok\n" : "no\n");
    // Pending bytes are still written before the socket closes, unlike with abort().
    socket->disconnectFromServer();
}

} // namespace qml
