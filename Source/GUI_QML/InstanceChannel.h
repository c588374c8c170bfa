#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <sys/types.h>
#include <unistd.h>

class QLocalSocket;

namespace qml {

// One program per library. The first start on a library holds the library's lock for its whole
// run and listens on a local socket named after the library; a later start on the same library
// hands the files of its command line over (none: it only asks for the window) and ends, so two
// programs never write one library. Lock and socket live in a folder only this user can enter,
// and the peer of every connection must be that user as well.
//
// A hand-over is one message: "DMVH", the payload's length (4 bytes, big-endian), then the
// payload, the absolute paths as UTF-8 separated by NUL bytes. The answer is "ok\n" or "no\n".
class InstanceChannel : public QObject {
    Q_OBJECT
public:
    enum class EStart {
        // This program holds the library: it runs, and listens.
        First,
        // The program holding the library took the files: this one ends.
        HandedOver,
        // A program holds the library but did not take the files in time, or refused them:
        // this one ends all the same.
        NotTaken,
        // No lock can be had (no private folder, a file system without locks): the program runs
        // on without the guard.
        Unavailable,
    };

    struct Options {
        // Where the lock and the socket go; empty: the user's runtime folder.
        QString folder;
        // The one user a peer may be.
        uid_t owner = ::geteuid();
        // How long a later start tries to hand its files over.
        int waitMs = 20000;
    };

    // What a hand-over may hold.
    static constexpr int kMaxFiles = 64;
    static constexpr int kMaxPathBytes = 4096;
    static constexpr int kMaxPayloadBytes = 64 * 1024;

    explicit InstanceChannel(const QString& libraryFolder);
    InstanceChannel(const QString& libraryFolder, const Options& options);
    ~InstanceChannel() override;

    // Takes the library, or hands the files over to the program that holds it.
    EStart start(const QStringList& files);
    // No more hand-overs are taken (the program is ending); the library stays held until this
    // object goes.
    void close();

    QString socketPath() const { return m_socketPath; }
    QString lockPath() const { return m_lockPath; }
    // The message that hands these files over.
    static QByteArray message(const QStringList& files);

signals:
    // A later start handed these files over (absolute paths), none when it only asked for the
    // window.
    void filesHandedOver(const QStringList& files);

private:
    enum class EHandOver { Taken, Refused, NoAnswer };
    bool preparePaths(const QString& libraryFolder);
    void listen();
    EHandOver handOver(const QByteArray& message, int timeoutMs) const;
    void onConnection();
    void onReadyRead(QLocalSocket* socket);
    // Answers and lets the peer go.
    static void answer(QLocalSocket* socket, bool taken);

    Options m_options;
    QString m_socketPath;
    QString m_lockPath;
    int m_lockFd = -1;
    QLocalServer m_server;
};

} // namespace qml
