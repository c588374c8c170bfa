// The real program in a real window: started on its own X display, closed as a window
// manager would close it (and with real keys), looked at through screenshots.
#include <gtest/gtest.h>

#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include "Core/Presentation/Settings.h"
#include "GUI_QML/ProgramSession.h"
#include "support/TestSupport.h"
#include "support/WaitFor.h"

namespace {

using dmvtest::ProgramSession;

const char* const kProbe = R"(
import QtQuick 2.15
import ContextualMenuInterface 1.0
import RenderItem 1.0
import InputItem 1.0
import ObjectPreviewItem 1.0
import DeveloperModule 1.0
import DragData 1.0
import WindowDecoration 1.0
import ToolState 1.0
import BrowserState 1.0
import EditionModeState 1.0
import DeviceType 1.0
import InputType 1.0
import PerspectiveCameraState 1.0
import AdMobId 1.0
import Permissions 1.0
import LocSuffix 1.0
import DMVFileDialog 1.0
import ObjectsDB 1.0
import CotationEditor 1.0
import DropboxChooser 1.0
import GalleryManager 1.0
import ImageSelector 1.0
import PlatformWrapper 1.0
Item {
    id: root
    property int initializedCount: 0
    property int quitCount: 0
    QtObject { objectName: "dmGUI"; property color wallStrokeColor: "red"; property color view2DBackgroundColor: "#eef1f5" }
    Component.onCompleted: console.log("PROBE before localizer=" + typeof localizer + " projectManager="
        + typeof projectManager + " projectsModel=" + typeof projectsModel + " initialized=" + application.initialized
        + " settings=" + typeof settings + " skinManager=" + typeof skinManager + " onlineDatabase="
        + typeof onlineDatabase + " online=" + (typeof onlineDatabase !== "undefined" && onlineDatabase.isAvailable()))
    Loader { active: application !== null && application.initialized; anchors.fill: parent; sourceComponent: Scene3D {} }
    Rectangle { x: 0; y: 0; width: 64; height: 64; color: "#3366cc" }
    Connections {
        target: application
        function onInitializedChanged(flag) {
            root.initializedCount += 1
            console.log("PROBE initialized=" + flag + " count=" + root.initializedCount + " frames="
                + application.frameSwappedCount + " localizer=" + typeof localizer + " tools="
                + (ToolState.ToolStatePaintBrushTool3D === ToolState.ToolStateWallTraceTool)
                + " startup=" + application.getStartupProjectPath())
        }
        function onIsAboutToQuitChanged(flag) {
            root.quitCount += 1
            console.log("PROBE quit=" + flag + " count=" + root.quitCount)
            if (root.quitCount === 2)
                application.killApp()
        }
    }
}
)";

// Indexes of the lines in order; -1 for a missing one.
std::vector<int> positions(const QString& text, const QStringList& lines)
{
    std::vector<int> at;
    for (const QString& line : lines)
        at.push_back(text.indexOf(line));
    return at;
}

// The window below the bar shows the plan: mostly the skin's background (a house opened in
// it covers a part), crossed by the grid's lines both ways. Which grid level is darkest there depends on the zoom the opened
// project leaves, so a line is any bluish grey darker than the background.
struct PlanLook {
    int plain = 0, total = 0, lineRows = 0, lineColumns = 0;
    bool shown() const { return plain > total / 2 && lineRows > 0 && lineColumns > 0; }
};

PlanLook lookAtPlan(const QImage& shot)
{
    const QColor background("#eef1f5");
    const auto isLine = [&](const QColor& c) {
        return c != background && c.blue() >= c.red() && c.lightness() < background.lightness();
    };
    PlanLook look;
    for (int y = 60; y < 590; y += 2)
        for (int x = 0; x < 1024; x += 2) {
            ++look.total;
            look.plain += shot.pixelColor(x, y) == background;
        }
    for (int y = 60; y < 590; ++y)
        look.lineRows += isLine(shot.pixelColor(503, y));
    for (int x = 0; x < 1024; ++x)
        look.lineColumns += isLine(shot.pixelColor(x, 303));
    return look;
}

void expectPlan(const QImage& shot)
{
    const PlanLook look = lookAtPlan(shot);
    EXPECT_GT(look.plain, look.total / 2) << shot.pixelColor(500, 300).name().toStdString();
    EXPECT_GT(look.lineRows, 0) << "no grid line crosses the middle column";
    EXPECT_GT(look.lineColumns, 0) << "no grid line crosses the middle row";
}

// The plan as the window shows it once its frames have caught up (a loaded machine may take
// a while to draw the grid).
QImage planShot(ProgramSession& session, const QString& name)
{
    return session.screenshotWhen(QDir::tempPath() + "/domovia-shell-" + name + ".png",
                                  [](const QImage& i) { return lookAtPlan(i).shown(); }, 15);
}

TEST(ShellSession, RealWindowShowsThePlanBackgroundUnderTheInterfaceAndEndsInOrder)
{
    ProgramSession session(ProgramSession::Interface::Real);
    session.start();
    const unsigned long window = session.window();
    ASSERT_NE(window, 0u) << session.output().toStdString();
    ASSERT_TRUE(dmvtest::waitFor([&] { return session.output().contains("onSceneGraphInitialized2"); }, 20000));
    const QImage shot = planShot(session, "start");
    ASSERT_FALSE(shot.isNull());
    // The interface's white bar on top; below it the plan: the skin's background under the
    // grid, and nothing the first frame left.
    EXPECT_EQ(shot.pixelColor(600, 10), QColor(255, 255, 255)) << shot.pixelColor(600, 10).name().toStdString();
    expectPlan(shot);

    session.close(window);
    ASSERT_EQ(session.finish(), 0) << session.output().toStdString();
    const QString log = session.output();
    const std::vector<int> order = positions(log, {"Launching application", "ApplicationWrapper::onSceneGraphInitialized2",
                                                   "Teardown: close the current project",
                                                   "Teardown: delete the interface objects",
                                                   "Teardown: leave the managers and terminate the core",
                                                   "Teardown: delete the core", "Teardown: delete the platform"});
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_GE(order[i], 0) << i << "\n" << log.toStdString();
        if (i > 0) {
            EXPECT_GT(order[i], order[i - 1]) << i;
        }
    }
    EXPECT_TRUE(QFileInfo::exists(session.dataFolder() + "/whatsnew.dat"));
    EXPECT_TRUE(QFileInfo::exists(session.dataFolder() + "/settings.proto"));
    // The interface's files load and run without a warning.
    EXPECT_FALSE(log.contains(".qml:")) << log.toStdString();
    // Qt Quick clips with the stencil buffer: the window's surface must keep one.
    EXPECT_FALSE(log.contains("stencil buffer support missing")) << log.toStdString();
}

// A logout or a shutdown asks the program to stop with SIGTERM: that must be the orderly close,
// or the next start takes it for a crash and does not reopen the last project.
TEST(ShellSession, ATerminationSignalClosesAsTheWindowDoesAndLeavesNoCrashBehind)
{
    ProgramSession session(ProgramSession::Interface::Real);
    session.start();
    const unsigned long window = session.window();
    ASSERT_NE(window, 0u) << session.output().toStdString();
    ASSERT_TRUE(dmvtest::waitFor([&] { return session.output().contains("Project loaded"); }, 30000))
        << session.output().toStdString();
    ASSERT_FALSE(planShot(session, "before-signal").isNull());
    const auto locks = [&] {
        QStringList found;
        QDirIterator it(session.home() + "/tmp", {".crash_lock"}, QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    };
    ASSERT_EQ(locks().size(), 1) << "the running program holds its lock";

    ASSERT_EQ(::kill(static_cast<pid_t>(session.pid()), SIGTERM), 0);
    ASSERT_EQ(session.finish(), 0) << session.output().toStdString();
    const QString log = session.output();
    EXPECT_GE(positions(log, {"Teardown: close the current project"})[0], 0) << log.toStdString();
    EXPECT_TRUE(locks().isEmpty()) << locks().join(' ').toStdString();
    EXPECT_TRUE(QFileInfo::exists(session.dataFolder() + "/settings.proto"));
    EXPECT_TRUE(QFileInfo::exists(session.dataFolder() + "/projects/0250/project.proto.bmp"))
        << "the closed project's picture";
}

TEST(ShellSession, StartUpAndTwoCloseRequestsAsTheInterfaceSeesThem)
{
    ProgramSession session(ProgramSession::Interface::Probe, kProbe);
    // A file named on the command line stands for the system's file-open request; an empty
    // name is no file.
    const QString project = session.home() + QString::fromUtf8("/plans/maison d\u2019\u00e9t\u00e9.dmv");
    session.start({QString(), project});
    const unsigned long window = session.window();
    ASSERT_NE(window, 0u) << session.output().toStdString();
    ASSERT_TRUE(dmvtest::waitFor([&] { return session.output().contains("PROBE initialized"); }, 20000));
    // The engine's plan under the interface's rectangle, which Qt draws over it. This
    // interface has no picking item to update the engine: the render item does, so the plan
    // shows its background and grid (a scene never updated showed the sky of the 3D view).
    const QImage shot = planShot(session, "probe");
    EXPECT_EQ(shot.pixelColor(10, 10), QColor("#3366cc"));
    expectPlan(shot);
    session.close(window);
    ASSERT_TRUE(dmvtest::waitFor([&] { return session.output().contains("PROBE quit=true count=1"); }, 10000));
    QThread::msleep(300);
    EXPECT_TRUE(session.running());
    EXPECT_EQ(session.window(), window);
    session.close(window);
    ASSERT_EQ(session.finish(), 0) << session.output().toStdString();
    const QString log = session.output();
    EXPECT_TRUE(log.contains("PROBE before localizer=undefined projectManager=undefined projectsModel=undefined "
                             "initialized=false settings=object skinManager=object onlineDatabase=object online=false"))
        << log.toStdString();
    // Once, during the frame that bound the engine: one frame had been swapped before it.
    EXPECT_TRUE(log.contains("PROBE initialized=true count=1 frames=1 localizer=object tools=true startup=" + project))
        << log.toStdString();
    EXPECT_TRUE(log.contains("File-open request without a file path: ignored")) << log.toStdString();
    EXPECT_FALSE(log.contains("count=2 frames"));
    EXPECT_TRUE(log.contains("PROBE quit=true count=2"));
    EXPECT_FALSE(log.contains("module \"")) << "an import failed:\n" << log.toStdString();
}

TEST(ShellSession, AnInterfaceThatDoesNotLoadStillGivesAWindowThatCloses)
{
    for (ProgramSession::Interface kind : {ProgramSession::Interface::Missing, ProgramSession::Interface::Broken}) {
        ProgramSession session(kind);
        session.start();
        const unsigned long window = session.window();
        ASSERT_NE(window, 0u) << session.output().toStdString();
        session.close(window);
        ASSERT_EQ(session.finish(), 0) << session.output().toStdString();
        const QString log = session.output();
        EXPECT_TRUE(log.contains("MainLoader.qml")) << log.toStdString();
        EXPECT_TRUE(log.contains("Teardown: delete the core"));
    }
}

QRect geometryOf(ProgramSession& session, unsigned long window)
{
    const QString out = session.run("xdotool", {"getwindowgeometry", QString::number(window)});
    const QRegularExpressionMatch position = QRegularExpression("Position: (-?\\d+),(-?\\d+)").match(out);
    const QRegularExpressionMatch size = QRegularExpression("Geometry: (\\d+)x(\\d+)").match(out);
    return QRect(position.captured(1).toInt(), position.captured(2).toInt(), size.captured(1).toInt(),
                 size.captured(2).toInt());
}

TEST(ShellSession, WindowComesBackWhereItWasLeft)
{
    {
        ProgramSession session(ProgramSession::Interface::Real);
        ASSERT_TRUE(session.storeWindow(100, 0, 900, 700, false, false));
        session.start();
        const unsigned long window = session.window();
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(dmvtest::waitFor([&] { return session.output().contains("onSceneGraphInitialized2"); }, 20000));
        const QRect g = geometryOf(session, window);
        EXPECT_EQ(g.x(), 100);
        EXPECT_EQ(g.size(), QSize(900, 700));
        session.close(window);
        EXPECT_EQ(session.finish(), 0);
    }
    {
        ProgramSession session(ProgramSession::Interface::Real);
        ASSERT_TRUE(session.storeWindow(5000, 5000, 900, 700, true, true));
        session.start();
        const unsigned long window = session.window();
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(dmvtest::waitFor([&] { return session.output().contains("onSceneGraphInitialized2"); }, 20000));
        // Frameless over the whole (1280 x 1024) screen, though the stored place is on none.
        EXPECT_EQ(geometryOf(session, window), QRect(0, 0, 1280, 1024));
        session.close(window);
        EXPECT_EQ(session.finish(), 0);
    }
}

// Alt+Return over the plan goes fullscreen and back, to the place the window had; a window
// that started fullscreen comes back to the place stored for it.
TEST(ShellSession, AltReturnLeavesFullscreenWhereTheWindowWas)
{
    for (const bool startFullscreen : {false, true}) {
        SCOPED_TRACE(startFullscreen ? "started fullscreen" : "started in a window");
        ProgramSession session(ProgramSession::Interface::Real);
        ASSERT_TRUE(session.storeWindow(100, 60, 900, 700, false, startFullscreen));
        session.start();
        const unsigned long window = session.window();
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(dmvtest::waitFor([&] { return session.output().contains("onSceneGraphInitialized2"); }, 20000));
        const QString id = QString::number(window);
        const QRect screen(0, 0, 1280, 1024);
        const QRect placed(100, 60, 900, 700);
        const auto settlesAt = [&](const QRect& expected) {
            // A loaded machine's window manager may take a while.
            return dmvtest::waitFor([&] { return geometryOf(session, window) == expected; }, 15000);
        };
        EXPECT_TRUE(settlesAt(startFullscreen ? screen : placed));
        session.run("xdotool", {"windowfocus", "--sync", id});
        // A click over the plan gives the plan the keys.
        session.run("xdotool", {"mousemove", "--window", id, "500", "300", "click", "1"});
        QThread::msleep(300);
        const int toggles = startFullscreen ? 1 : 2;
        for (int i = 0; i < toggles; ++i) {
            // Return let go while Alt is still held: the core acts on the release.
            session.run("xdotool", {"keydown", "alt", "keydown", "Return", "sleep", "0.1", "keyup", "Return", "keyup", "alt"});
            const bool fullscreen = (i == 0) != startFullscreen;
            EXPECT_TRUE(settlesAt(fullscreen ? screen : placed)) << "toggle " << i << ": at "
                << geometryOf(session, window).x() << "," << geometryOf(session, window).y() << " "
                << geometryOf(session, window).width() << "x" << geometryOf(session, window).height();
        }
        session.close(window);
        EXPECT_EQ(session.finish(), 0);
    }
}

TEST(ShellSession, CorruptSettingsGiveDefaults)
{
    ProgramSession session(ProgramSession::Interface::Real);
    QDir().mkpath(session.dataFolder());
    ProgramSession::write(session.dataFolder() + "/settings.proto", QByteArray("\xff\xfe not a settings file", 24));
    session.start();
    const unsigned long window = session.window();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(dmvtest::waitFor([&] { return session.output().contains("onSceneGraphInitialized2"); }, 20000));
    EXPECT_EQ(geometryOf(session, window).size(), QSize(1024, 600));
    session.close(window);
    EXPECT_EQ(session.finish(), 0) << session.output().toStdString();
}

TEST(ShellSession, RealPointerAndKeysOverThePlanLeaveAWorkingWindow)
{
    ProgramSession session(ProgramSession::Interface::Real);
    session.start();
    const unsigned long window = session.window();
    ASSERT_NE(window, 0u) << session.output().toStdString();
    ASSERT_TRUE(dmvtest::waitFor([&] { return session.output().contains("onSceneGraphInitialized2"); }, 20000));
    const QString id = QString::number(window);
    // What a user does first: hover, drag the plan, wheel both ways, press keys (one held
    // while the pointer leaves), and rest on the window's borders.
    const QList<QStringList> steps = {
        {"mousemove", "--window", id, "500", "300"}, {"mousedown", "1"},
        {"mousemove", "--window", id, "620", "360"}, {"mouseup", "1"},
        {"click", "--repeat", "3", "4"},              {"click", "--repeat", "2", "5"},
        {"mousedown", "3"},                           {"mousemove", "--window", id, "400", "250"},
        {"mouseup", "3"},                             {"key", "--window", id, "a", "Left", "Escape"},
        {"keydown", "--window", id, "shift"},         {"mousemove", "--window", id, "2", "300"},
        {"keyup", "--window", id, "shift"},           {"mousemove", "--window", id, "1020", "598"},
    };
    for (const QStringList& step : steps) {
        session.run("xdotool", step);
        QThread::msleep(60);
    }
    QThread::msleep(500);
    ASSERT_TRUE(session.running()) << session.output().toStdString();
    const QImage shot = planShot(session, "after-input");
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.pixelColor(600, 10), QColor(255, 255, 255));
    expectPlan(shot);
    session.close(window);
    ASSERT_EQ(session.finish(), 0) << session.output().toStdString();
    EXPECT_TRUE(session.output().contains("Teardown: delete the core"));
}

// The developer panel is no menu entry: its keys open it over the plan, and again close it.
TEST(ShellSession, TheDeveloperKeysOpenAndCloseTheDeveloperPanel)
{
    ProgramSession session(ProgramSession::Interface::Real);
    session.start();
    const unsigned long window = session.window();
    ASSERT_NE(window, 0u) << session.output().toStdString();
    ASSERT_TRUE(dmvtest::waitFor([&] { return session.output().contains("onSceneGraphInitialized2"); }, 20000));
    const QString id = QString::number(window);
    session.run("xdotool", {"windowfocus", "--sync", id});
    // The start-up project opens under a busy cover first, which takes the keys until it goes.
    ASSERT_TRUE(dmvtest::waitFor([&] { return session.output().contains("Project loaded"); }, 30000));
    ASSERT_TRUE(session.waitForControlGone("busyCover"));
    EXPECT_FALSE(session.control("developerPanel").shown());
    session.run("xdotool", {"key", "--window", id, "ctrl+shift+d"});
    // Over the plan, right under the tool bar.
    const ProgramSession::Control panel = session.waitForControl("developerPanel");
    ASSERT_TRUE(panel.shown());
    EXPECT_GE(panel.rect.top(), session.control("toolBar").rect.bottom());
    session.screenshotWhen(QDir::tempPath() + "/domovia-shell-developer.png", [](const QImage&) { return true; }, 0);
    // Its "Log the model" button writes the open project's summary to the log.
    ASSERT_TRUE(session.click(window, "developerLogModel"));
    EXPECT_TRUE(dmvtest::waitFor([&] { return session.output().contains("ARCHITECTURE ====="); }, 5000))
        << session.output().toStdString();
    // Its "Debug texture" switch shows the window's overlay, a square high on the right of
    // the view that binds no texture of its own and so draws black (where the panel leaves it
    // uncovered).
    const QRect view = session.control("planInput").rect;
    const QRect overlay(view.left() + view.width() * 72 / 100, view.top() + view.height() * 7 / 100,
                        view.width() * 21 / 100, view.height() * 21 / 100);
    const auto blackShare = [&](const QImage& image) {
        int black = 0, all = 0;
        for (int y = overlay.top(); y < overlay.bottom(); y += 2)
            for (int x = overlay.left(); x < overlay.right(); x += 2)
                if (!panel.rect.contains(x, y)) {
                    ++all;
                    black += qGray(image.pixel(x, y)) < 8;
                }
        return all ? double(black) / all : 0.0;
    };
    EXPECT_LT(blackShare(session.screenshot()), 0.05);
    ASSERT_TRUE(session.click(window, "developerDebugTexture"));
    const QImage shown = session.screenshotWhen(QDir::tempPath() + "/domovia-shell-overlay.png",
                                                [&](const QImage& image) { return blackShare(image) > 0.5; }, 10);
    EXPECT_GT(blackShare(shown), 0.5);
    session.run("xdotool", {"key", "--window", id, "ctrl+shift+d"});
    EXPECT_TRUE(session.waitForControlGone("developerPanel"));
    session.close(window);
    ASSERT_EQ(session.finish(), 0) << session.output().toStdString();
    EXPECT_FALSE(session.output().contains(".qml:")) << session.output().toStdString();
}

} // namespace
