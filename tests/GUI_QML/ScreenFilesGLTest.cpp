// Every QML file of the interface made once in the running program, beside the real
// interface and with its context objects and theme, without a warning in the log.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "GUI_QML/ProgramSession.h"
#include "support/TestSupport.h"
#include "support/WaitFor.h"

namespace {

using dmvtest::ProgramSession;

// The real interface under another name, then every other file made and dropped in turn; the
// window is then closed as a user closes it, through the real interface's way out.
const char* const kWalker = R"(
import QtQuick 2.15
Item {
    id: root
    width: 1024; height: 600
    Screens { id: real; anchors.fill: parent }
    Item { id: holder; anchors.fill: parent }
    Connections {
        target: application
        function onInitializedChanged(ready) { walk.start() }
    }
    // After the project opened, so the screens see the objects they show.
    Timer {
        id: walk
        interval: 1500
        onTriggered: {
            var files = FILES
            for (var i = 0; i < files.length; ++i) {
                var component = Qt.createComponent(files[i].name)
                var made = component.createObject(holder)
                console.log("WALK " + files[i].name + " " + (made !== null))
                if (made !== null)
                    made.destroy()
            }
            console.log("WALK done")
        }
    }
}
)";

TEST(ScreenFiles, EveryFileIsMadeInTheProgramWithoutAWarning)
{
    ProgramSession session(ProgramSession::Interface::Real);
    const QString folder = session.root() + "/app/Resources/qml/";
    ASSERT_TRUE(QFile::rename(folder + "MainLoader.qml", folder + "Screens.qml"));
    QStringList entries;
    QStringList names;
    for (const QString& name : QDir(folder).entryList({"*.qml"}, QDir::Files)) {
        if (name == "Screens.qml")
            continue;
        entries << QString("{ name: \"%1\" }").arg(name);
        names << name;
    }
    ASSERT_GE(names.size(), 10);
    ProgramSession::write(folder + "MainLoader.qml", QByteArray(kWalker).replace("FILES", ("[" + entries.join(", ") + "]").toUtf8()));
    session.start();
    const unsigned long window = session.window();
    ASSERT_NE(window, 0u) << session.output().toStdString();
    ASSERT_TRUE(dmvtest::waitFor([&] { return session.output().contains("WALK done"); }, 30000))
        << session.output().toStdString();
    session.close(window);
    ASSERT_EQ(session.finish(), 0) << session.output().toStdString();
    const QString log = session.output();
    for (const QString& name : names)
        EXPECT_TRUE(log.contains("WALK " + name + " true")) << name.toStdString() << "\n" << log.toStdString();
    EXPECT_FALSE(log.contains(".qml:")) << log.toStdString();
}

} // namespace
