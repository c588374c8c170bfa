// Program entry. Until the editor window exists, the program reports what this build holds.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

#include "Platform/Logger.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("Domovia");
    QCoreApplication::setOrganizationName("Domovia");
    LOG_INFO("Launching application");
    const QString resources = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../Resources");
    std::printf("Domovia %s\n", DMV_VERSION);
    std::printf("built layers: %s\n", DMV_LAYERS);
    std::printf("resources folder: %s%s\n", resources.toUtf8().constData(),
                QFileInfo(resources).isDir() ? "" : " (missing)");
    std::printf("the editor window is not part of this build yet\n");
    return 0;
}
