// Program entry.
#include <QDebug>

#include "GUI_QML/ApplicationWrapper.h"

int main(int argc, char** argv)
{
    qDebug() << "Launching application";
    // Lives until run() has returned the process's exit code.
    qml::ApplicationWrapper wrapper(argc, argv);
    return wrapper.run();
}
