// From launch until the program's window shows its project and the process rests (under 5 %
// of one core for a second), and its peak resident memory then: the real interface against
// a bare one on the same program, with the empty default project and with grid houses
// (n x m rooms of 4.0 x 3.5 m, walls 0.2 m thick and 2.5 m high, k armchairs of
// 0.87 x 0.92 x 0.87 m placed room by room on a 3 x 2 slot layout), in a 1280 x 800 window
// whose plan shows the whole house, as a user opening it sees it.
#include "GLBench.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include "Architecture/Architecture.h"
#include "Architecture/Room.h"
#include "Architecture/Shallow.h"
#include "Architecture/Storey.h"
#include "Core/Presentation/CameraManager.h"
#include "Core/Session/SceneSaver.h"
#include "Core/core.pb.h"
#include "GUI_QML/ProgramSession.h"
#include "support/GridHouse.h"
#include "support/SceneFixture.h"
#include "support/HouseFixture.h"
#include "support/WaitFor.h"

namespace {

const char* const kBareInterface = R"(
import QtQuick 2.15
import RenderItem 1.0
Item {
    width: 1280; height: 800
    QtObject { objectName: "dmGUI" }
    Loader { active: application.initialized; anchors.fill: parent; sourceComponent: Scene3D {} }
    Connections {
        target: application
        function onInitializedChanged(ready) {
            application.loadDatabase()
            projectManager.setCurrentProject(application.getProjectIndexToLoadAtStart())
        }
        function onIsAboutToQuitChanged(quitting) { application.killApp() }
    }
}
)";


// The house opened, left to settle, then switched to 3D: the time until the 3D view is
// reached, then the mean time of 60 frames drawn back to back in 3D, at the graphical quality
// QUALITY (0 low: no shadows nor screen effects but the lens flare; 1 high: everything).
const char* const kView3DInterface = R"(
import QtQuick 2.15
import RenderItem 1.0
import InputItem 1.0
import EditionModeState 1.0
Item {
    id: root
    width: 1280; height: 800
    property int phase: 0
    property real since: 0
    property int fromFrame: 0
    property int switchFrames: 0
    QtObject { objectName: "dmGUI" }
    Loader { active: application !== null && application.initialized; anchors.fill: parent; sourceComponent: Scene3D {} }
    // Its engine update moves the camera through the switch.
    Loader { active: application !== null && application.initialized; anchors.fill: parent; sourceComponent: Scene3DPicking {} }
    Timer {
        id: settle
        interval: 1500
        onTriggered: {
            root.phase = 1
            root.fromFrame = application.frameSwappedCount
            root.since = Date.now()
            console.log("VIEW3D switching")
            application.switchEditionMode()
            application.requestRepaint()
        }
    }
    Connections {
        target: application
        function onInitializedChanged(ready) {
            // The low quality draws no shadows, ambient occlusion or light scattering.
            settings.graphicalQuality = QUALITY
            settings.CELShading = 0
            application.loadDatabase()
            projectManager.setCurrentProject(application.getProjectIndexToLoadAtStart())
            settle.start()
        }
        function onFrameSwappedCountChanged() {
            if (root.phase === 0 || root.phase > 2)
                return
            var frames = application.frameSwappedCount - root.fromFrame
            if (root.phase === 1 && application.editionMode === EditionModeState.EditionModeStateEditionMode3D) {
                console.log("VIEW3D switch_ms=" + (Date.now() - root.since) + " switch_frames=" + frames)
                root.phase = 2
                root.fromFrame = application.frameSwappedCount
                root.since = Date.now()
            } else if (root.phase === 2 && frames >= 60) {
                // The bench reads the peak memory now, then closes the window.
                console.log("VIEW3D frame_ms=" + ((Date.now() - root.since) / frames).toFixed(2))
                root.phase = 3
                return
            }
            application.requestRepaint()
        }
        function onIsAboutToQuitChanged(quitting) { application.killApp() }
    }
}
)";

struct HouseSize {
    const char* name;
    int columns, rows, armchairs;
};
const HouseSize kHouses[] = {{"small", 4, 5, 120}, {"large", 18, 18, 1500}, {"huge", 31, 31, 4000}};
const int kWindowWidth = 1280, kWindowHeight = 800;

// The plan's camera over the middle of the house, zoomed out until the whole of it shows in
// either orientation (or as far as the plan zooms out); false when the scene could not be
// rewritten. Scene (x, z) is plan (y, x); the plan's zoom is the width it shows.
bool fitPlan(const QString& scenePath, const HouseSize& size)
{
    std::ifstream in(scenePath.toStdString(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    proto::core::SceneManager record;
    if (!in || !record.ParseFromString(bytes.str()))
        return false;
    const float width = size.columns * 4.0f, depth = size.rows * 3.5f;
    const float aspect = float(kWindowWidth) / float(kWindowHeight);
    proto::core::CameraManager* camera = record.mutable_camera_manager();
    camera->set_ortho_zoom(std::min(1.1f * aspect * std::max(width, depth), core::CameraManager::kMaxOrthoZoom));
    proto::math::Vector3f* at = camera->mutable_position();
    at->set_x(depth / 2);
    at->set_y(0);
    at->set_z(width / 2);
    return core::SceneSaver::write(scenePath.toStdString(), record) == core::SceneSaver::EResult::Saved;
}

// The grid house as the architecture of the scene file's first site.
bool writeGridHouse(const QString& scenePath, const HouseSize& size)
{
    dmvtest::HouseFixture house;
    dmvtest::GridHouseShape shape;
    shape.columns = size.columns;
    shape.rows = size.rows;
    shape.cellWidth = 4.0f;
    shape.cellDepth = 3.5f;
    shape.rooms = true;
    shape.armchairs = size.armchairs;
    dmvtest::buildGridHouse(house, shape);
    return dmvtest::replaceArchitecture(scenePath.toStdString(), house.architecture());
}

// The process's user and system time, in seconds; -1 when it cannot be read.
double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QString text = QString::fromLatin1(stat.readAll());
    // Fields after the command's closing parenthesis; utime and stime are the 12th and 13th.
    const QStringList fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The peak resident set in MiB; -1 when it cannot be read.
double peakMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpressionMatch m = QRegularExpression("VmHWM:\\s+(\\d+) kB").match(QString::fromLatin1(status.readAll()));
    return m.hasMatch() ? m.captured(1).toDouble() / 1024.0 : -1;
}

// One launch of a session that the caller prepared; false (with the reason) when it failed.
bool launchToRest(dmvtest::ProgramSession& session, double& ready, double& peak, std::string& why)
{
    {
        QElapsedTimer clock;
        clock.start();
        session.start();
        const qint64 pid = session.pid();
        // Shown: the engine bound and the project loaded.
        const int loadsBefore = session.output().count("Loading project");
        if (!dmvtest::waitFor([&] { return session.output().count("Loading project") > loadsBefore || !session.running(); },
                              60000) ||
            !session.running()) {
            why = ("no project shown: " + session.output().right(2000)).toStdString();
            return false;
        }
        // At rest: a whole second under 5 % of one core; ready when the first such second
        // began, found among samples a tenth of a second apart.
        struct Sample {
            double time, cpu;
        };
        std::vector<Sample> samples{{clock.elapsed() / 1000.0, cpuSeconds(pid)}};
        std::size_t first = 0;
        ready = -1;
        while (ready < 0 && clock.elapsed() < 60000 && session.running()) {
            QThread::msleep(100);
            QCoreApplication::processEvents();
            const Sample now{clock.elapsed() / 1000.0, cpuSeconds(pid)};
            samples.push_back(now);
            while (first < samples.size() && now.time - samples[first].time >= 1.0) {
                const Sample& from = samples[first];
                if (now.cpu - from.cpu < 0.05 * (now.time - from.time)) {
                    ready = from.time;
                    break;
                }
                ++first;
            }
        }
        peak = peakMiB(pid);
        session.close(session.window());
        session.finish(10000);
        if (ready < 0) {
            why = "the program never came to rest";
            return false;
        }
        return true;
    }
}

// The default project's scene: the largest (the new-project template is empty); "" for none.
QString defaultScene(const dmvtest::ProgramSession& session)
{
    QString scene;
    const QDir projects(session.dataFolder() + "/projects");
    for (const QString& folder : projects.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QFileInfo file(projects.filePath(folder + "/project.proto"));
        if (file.exists() && (scene.isEmpty() || file.size() > QFileInfo(scene).size()))
            scene = file.filePath();
    }
    return scene;
}

// The program mends a damaged scene on load by dropping what it cannot place, and says so:
// timings of a house it cut down are not the house's, so the run stops (false) instead.
bool loadedWhole(benchmark::State& state, const QString& log)
{
    static const QRegularExpression dropped("Loaded [^\\n]* dropped|names no node list");
    if (!log.contains(dropped))
        return true;
    state.SkipWithError(("the grid house did not load whole: " + log.right(2000)).toStdString().c_str());
    return false;
}

void report(benchmark::State& state, double ready, double peak)
{
    state.SetIterationTime(ready);
    state.counters["ready_s"] = ready;
    state.counters["peak_MiB"] = peak;
}

// The default project, laid down by a first launch that is not counted (settings written
// before it would make it not the first, and lay nothing down).
void runEmptyStart(benchmark::State& state, dmvtest::ProgramSession::Interface kind)
{
    dmvtest::ProgramSession session(kind, kBareInterface);
    double ready = 0, peak = 0;
    std::string why;
    if (!launchToRest(session, ready, peak, why) ||
        !session.storeWindow(0, 0, kWindowWidth, kWindowHeight, false, false)) {
        state.SkipWithError(why.empty() ? "the window's place could not be stored" : why.c_str());
        return;
    }
    for (auto _ : state) {
        if (!launchToRest(session, ready, peak, why)) {
            state.SkipWithError(why.c_str());
            return;
        }
        report(state, ready, peak);
    }
}

void BM_RealInterface(benchmark::State& state) { runEmptyStart(state, dmvtest::ProgramSession::Interface::Real); }
void BM_BareInterface(benchmark::State& state) { runEmptyStart(state, dmvtest::ProgramSession::Interface::Probe); }

// One home per house and interface, its first launch (which lays the default project down)
// not counted; the house then replaces that project's scene.
void BM_GridHouse(benchmark::State& state, const HouseSize& size, dmvtest::ProgramSession::Interface kind)
{
    dmvtest::ProgramSession first(kind, kBareInterface);
    double ready = 0, peak = 0;
    std::string why;
    if (!launchToRest(first, ready, peak, why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    const QString scene = defaultScene(first);
    if (scene.isEmpty() || !writeGridHouse(scene, size) || !fitPlan(scene, size) ||
        !first.storeWindow(0, 0, kWindowWidth, kWindowHeight, false, false)) {
        state.SkipWithError("the grid house could not be written");
        return;
    }
    // By hand, for a heap profiler: the home of this house kept where the variable says.
    const QString keep = qEnvironmentVariable("DMV_STARTUP_KEEP_HOME");
    if (!keep.isEmpty()) {
        const QString to = keep + "/" + size.name + (kind == dmvtest::ProgramSession::Interface::Real ? "-real" : "-bare");
        QDir().mkpath(to);
        QProcess::execute("cp", {"-a", first.home() + "/.", to});
    }
    for (auto _ : state) {
        if (!launchToRest(first, ready, peak, why)) {
            state.SkipWithError(why.c_str());
            return;
        }
        const QString log = first.output();
        if (log.contains("Can't open project") || log.contains("Can't parse project") ||
            log.contains("created with a newer version")) {
            state.SkipWithError("the grid house did not load");
            return;
        }
        if (!loadedWhole(state, log))
            return;
        report(state, ready, peak);
    }
    state.counters["scene_KiB"] = QFileInfo(scene).size() / 1024.0;
}


// The switch to 3D and the frames in 3D of a grid house at the high quality against the low
// one, and the peak memory the switch and the frames added. The first launch lays the default
// project down.
void BM_View3D(benchmark::State& state, const HouseSize& size, int quality)
{
    QByteArray probe(kView3DInterface);
    probe.replace("QUALITY", QByteArray::number(quality));
    dmvtest::ProgramSession session(dmvtest::ProgramSession::Interface::Probe, probe);
    // One launch until its frames are measured (the peak memory read before the switch and
    // after the frames), then closed; false when it never got there.
    auto measured = [&](double& before, double& after) {
        const int runs = session.output().count("VIEW3D frame_ms");
        const int switches = session.output().count("VIEW3D switching");
        session.start();
        const qint64 pid = session.pid();
        before = after = -1;
        dmvtest::waitFor([&] {
            if (before < 0 && session.output().count("VIEW3D switching") > switches)
                before = peakMiB(pid);
            if (session.output().count("VIEW3D frame_ms") > runs) {
                after = peakMiB(pid);
                return true;
            }
            return !session.running();
        }, 180000);
        if (session.running())
            session.close(session.window());
        const int code = session.finish(20000);
        return code == 0 && session.output().count("VIEW3D frame_ms") == runs + 1 && before >= 0 && after >= 0;
    };
    double before = -1, after = -1;
    if (!measured(before, after)) {
        state.SkipWithError(("the default project's 3D view was not measured: " + session.output().right(2000)).toStdString().c_str());
        return;
    }
    const QString scene = defaultScene(session);
    if (scene.isEmpty() || !writeGridHouse(scene, size)) {
        state.SkipWithError("the grid house could not be written");
        return;
    }
    const QRegularExpression switched("VIEW3D switch_ms=(\\d+) switch_frames=(\\d+)");
    const QRegularExpression frame("VIEW3D frame_ms=([0-9.]+)");
    if (!session.storeWindow(0, 0, kWindowWidth, kWindowHeight, false, false)) {
        state.SkipWithError("the window's place could not be stored");
        return;
    }
    for (auto _ : state) {
        const bool ok = measured(before, after);
        const QString log = session.output();
        if (!loadedWhole(state, log))
            return;
        if (!ok) {
            const QString end = session.running() ? QStringLiteral("still running") : QStringLiteral("ended early");
            state.SkipWithError(("no 3D view measured, " + end + ": " + log.right(2000)).toStdString().c_str());
            return;
        }
        state.counters["peak_2D_MiB"] = before;
        state.counters["added_MiB"] = after - before;
        QRegularExpressionMatch s, f;
        for (auto it = switched.globalMatch(log); it.hasNext();)
            s = it.next();
        for (auto it = frame.globalMatch(log); it.hasNext();)
            f = it.next();
        state.SetIterationTime(s.captured(1).toDouble() / 1000.0);
        state.counters["switch_frames"] = s.captured(2).toDouble();
        state.counters["frame_ms"] = f.captured(1).toDouble();
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "xcb");
    dmvbench::PrivateDisplay display;
    if (!display.ensure()) {
        std::printf("StartupBench skipped: no display and no Xvfb to start\n");
        return 0;
    }
    QGuiApplication app(argc, argv);
    // One warm-up launch, then the median of five.
    int repetitions = dmvbench::smoke() ? 1 : 5;
    // By hand, on a loaded machine: fewer launches.
    if (qEnvironmentVariableIntValue("DMV_STARTUP_REPETITIONS") > 0)
        repetitions = qEnvironmentVariableIntValue("DMV_STARTUP_REPETITIONS");
    std::vector<benchmark::internal::Benchmark*> all = {
        benchmark::RegisterBenchmark("EmptyStart/RealInterface", BM_RealInterface),
        benchmark::RegisterBenchmark("EmptyStart/BareInterface", BM_BareInterface)};
    for (const HouseSize& size : kHouses) {
        if (dmvbench::smoke() && std::string(size.name) != "small")
            continue;
        all.push_back(benchmark::RegisterBenchmark((std::string("GridHouse/") + size.name + "/RealInterface").c_str(),
                                                   BM_GridHouse, size, dmvtest::ProgramSession::Interface::Real));
        all.push_back(benchmark::RegisterBenchmark((std::string("GridHouse/") + size.name + "/BareInterface").c_str(),
                                                   BM_GridHouse, size, dmvtest::ProgramSession::Interface::Probe));
    }
    for (const HouseSize& size : kHouses) {
        if (std::string(size.name) != (dmvbench::smoke() ? "small" : "large"))
            continue;
        for (int quality : {1, 0})
            all.push_back(benchmark::RegisterBenchmark(
                (std::string("View3D/") + size.name + (quality == 1 ? "/HighQuality" : "/LowQuality")).c_str(),
                BM_View3D, size, quality));
    }
    for (auto* b : all)
        b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(repetitions);
    if (!dmvbench::smoke()) {
        dmvtest::ProgramSession warmUp(dmvtest::ProgramSession::Interface::Real);
        warmUp.start();
        dmvtest::waitFor([&] { return warmUp.output().contains("Loading project") || !warmUp.running(); }, 60000);
        warmUp.close(warmUp.window());
        warmUp.finish(10000);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
