// Frames of an empty project at 1280 x 720 drawn by the real program through the render
// item, against the same interface on a bare view without it. Both windows ask for the
// next frame as soon as one is swapped; the interface times the frames itself.
#include "GLBench.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "GUI_QML/ProgramSession.h"
#include "GUI_QML/QmlTypes.h"
#include "support/WaitFor.h"

namespace {

int frameCount() { return dmvbench::smoke() ? 20 : 300; }

// The same interface for both sides: the render item comes only where the application
// object is there to drive it.
QByteArray interface()
{
    return QByteArray(R"(
import QtQuick 2.15
import QtQuick.Window 2.15
import RenderItem 1.0
Item {
    id: root
    width: 1280; height: 720
    readonly property bool program: typeof application !== "undefined"
    readonly property int warmUp: 10
    readonly property int measured: )") +
           QByteArray::number(frameCount()) + R"(
    property int frames: 0
    property double started: 0
    property double msPerFrame: -1
    QtObject { objectName: "dmGUI" }
    Loader { active: root.program && application !== null && application.initialized; anchors.fill: parent; sourceComponent: Scene3D {} }
    Rectangle { id: bar; width: parent.width; height: 48; color: "white" }
    Rectangle { id: spinner; x: 20; y: 8; width: 32; height: 32; color: "#3366cc" }
    Connections {
        target: root.Window.window
        function onFrameSwapped() {
            if (root.program && (application === null || !application.initialized))
                return
            root.frames += 1
            if (root.frames === root.warmUp)
                root.started = Date.now()
            if (root.frames === root.warmUp + root.measured) {
                root.msPerFrame = (Date.now() - root.started) / root.measured
                console.log("BENCH msPerFrame=" + root.msPerFrame + " size=" + root.width + "x" + root.height)
                if (root.program)
                    application.killApp()
                return
            }
            spinner.rotation += 1
        }
    }
}
)";
}

QProcessEnvironment unthrottled()
{
    QProcessEnvironment env;
    // Frames follow each other at once instead of the platform's idle pause.
    env.insert("QT_QPA_UPDATE_IDLE_TIME", "0");
    env.insert("QT_QPA_PLATFORM", "xcb");
    return env;
}

void BM_ThroughTheRenderItem(benchmark::State& state)
{
    for (auto _ : state) {
        dmvtest::ProgramSession session(dmvtest::ProgramSession::Interface::Probe, interface());
        if (!session.storeWindow(0, 0, 1280, 720, false, false)) {
            state.SkipWithError("settings not written");
            return;
        }
        session.start({}, unthrottled());
        const QRegularExpression result("BENCH msPerFrame=([0-9.]+)");
        dmvtest::waitFor([&] { return result.match(session.output()).hasMatch() || !session.running(); }, 120000);
        session.finish(10000);
        const QRegularExpressionMatch match = result.match(session.output());
        if (!match.hasMatch()) {
            state.SkipWithError(("no frame time: " + session.output().right(2000)).toStdString().c_str());
            return;
        }
        const double ms = match.captured(1).toDouble();
        state.SetIterationTime(ms / 1000.0 * frameCount());
        state.counters["ms_per_frame"] = ms;
    }
    state.counters["frames"] = frameCount();
}

void BM_BareView(benchmark::State& state)
{
    for (auto _ : state) {
        QQuickView view;
        // The program's surface: 4x multisampling, no swap wait, a deep depth buffer.
        QSurfaceFormat format = view.requestedFormat();
        format.setSamples(4);
        format.setSwapInterval(0);
        format.setDepthBufferSize(32);
        view.setFormat(format);
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.setGeometry(0, 0, 1280, 720);
        QTemporaryDir dir;
        const QString file = dir.path() + "/Bench.qml";
        dmvtest::ProgramSession::write(file, interface());
        view.setSource(QUrl::fromLocalFile(file));
        QQuickItem* root = view.rootObject();
        if (!root) {
            state.SkipWithError("the interface did not load");
            return;
        }
        view.show();
        dmvtest::waitFor([&] { return root->property("msPerFrame").toDouble() >= 0; }, 120000);
        const double ms = root->property("msPerFrame").toDouble();
        if (ms < 0) {
            state.SkipWithError("no frame time");
            return;
        }
        state.SetIterationTime(ms / 1000.0 * frameCount());
        state.counters["ms_per_frame"] = ms;
    }
    state.counters["frames"] = frameCount();
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    qputenv("QSG_RENDER_LOOP", "basic");
    dmvbench::PrivateDisplay display;
    if (!display.ensure()) {
        std::printf("ShellFrameBench skipped: no display and no Xvfb to start\n");
        return 0;
    }
    QGuiApplication app(argc, argv);
    qml::registerQmlTypes();
    // A shared machine makes single runs noisy: the median of a few, one run each.
    const int repetitions = dmvbench::smoke() ? 1 : 5;
    for (auto* b : {benchmark::RegisterBenchmark("ThroughTheRenderItem/1280x720", BM_ThroughTheRenderItem),
                    benchmark::RegisterBenchmark("BareView/1280x720", BM_BareView)})
        b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(repetitions);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
