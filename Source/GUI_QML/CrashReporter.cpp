#include "GUI_QML/CrashReporter.h"

#include <QDebug>

namespace qml {

void CrashReporter::checkCrashes()
{
    // The logger does not exist yet: the line goes to the debug stream.
    m_started = true;
    qDebug() << "Crash reporting through the crash lock";
}

} // namespace qml
