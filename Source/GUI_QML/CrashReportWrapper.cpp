/*
 * Finds the crash log to offer to the user, from the logger's folder and the state of the last
 * run.
 */
#include "GUI_QML/CrashReportWrapper.h"

#include <QDir>
#include <QFileInfo>

#include "GUI_QML/QtText.h"
#include "Platform/Logger.h"

namespace qml {

QString CrashReportWrapper::newestCrashLog(const QString& logsFolder)
{
    if (logsFolder.isEmpty())
        return QString();
    // QDir::Time sorts the newest first, so the first match is the answer. suffix() takes what
    // follows the last dot: "a.b.crash" matches, "a.crash.txt" does not.
    const QFileInfoList files = QDir(logsFolder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Time);
    for (const QFileInfo& file : files)
        if (file.suffix() == QLatin1String("crash"))
            return file.absoluteFilePath();
    return QString();
}

QString CrashReportWrapper::newestLoggedCrash()
{
    Logger* logger = Logger::instance();
    return newestCrashLog(logger ? fromUtf8(logger->logsDirectory()) : QString());
}

QString CrashReportWrapper::crashLogToReport() const
{
    Logger* logger = Logger::instance();
    return m_dismissed || !logger || !logger->crashed() ? QString() : newestLoggedCrash();
}

} // namespace qml
