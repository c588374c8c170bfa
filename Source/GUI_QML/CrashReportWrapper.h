#pragma once

#include <QObject>
#include <QString>

namespace qml {

// The crash report offered after an unclean end ("crashReport" for QML): the newest crash log
// of the last run, until it is mailed to support or dismissed.
class CrashReportWrapper : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The newest crash log while the last run's unclean end is not yet reported or dismissed.
    Q_INVOKABLE QString crashLogToReport() const;
    Q_INVOKABLE void dismissCrashReport() { m_dismissed = true; }

    // The most recently modified ".crash" file of the folder, or "".
    static QString newestCrashLog(const QString& logsFolder);
    // The same in the logger's folder, reported or not; "" without a logger.
    static QString newestLoggedCrash();

private:
    bool m_dismissed = false;
};

} // namespace qml
