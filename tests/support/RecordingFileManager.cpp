// A file manager on the session bus that only records: each ShowItems call appends a record
// separator and its arguments (the stand-in scripts' format) (the addresses, then the start-up id), each ended by a NUL byte,
// to the log file named on the command line. With "--silent" it takes the calls and never
// answers, as a hung file manager does.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QObject>
#include <QStringList>

#include <cstdio>

namespace {

class FileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    FileManager(QString log, bool silent) : m_log(std::move(log)), m_silent(silent) {}

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId, const QDBusMessage& message)
    {
        QFile file(m_log);
        if (file.open(QIODevice::Append)) {
            QByteArray record("\036", 2); // the separator and its NUL, as the stand-in scripts write it
            for (const QString& uri : uris)
                record += uri.toUtf8() + '\0';
            record += startupId.toUtf8() + '\0';
            file.write(record);
        }
        if (m_silent)
            message.setDelayedReply(true);
    }

private:
    QString m_log;
    bool m_silent;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const int at = arguments.indexOf("--log");
    if (at < 0 || at + 1 >= arguments.size()) {
        std::fprintf(stderr, "usage: %s --log FILE [--silent]\n", argv[0]);
        return 2;
    }
    FileManager manager(arguments.at(at + 1), arguments.contains("--silent"));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject("/org/freedesktop/FileManager1", &manager, QDBusConnection::ExportAllSlots)
        || !bus.registerService("org.freedesktop.FileManager1")) {
        std::fprintf(stderr, "cannot take the file manager's name: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    return app.exec();
}

#include "RecordingFileManager.moc"
