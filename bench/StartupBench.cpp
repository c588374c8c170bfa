// From launch until the program's window shows its project and the process rests (under 5 %
// of one core for a second), and its peak resident memory then: the real interface against
// a bare one on the same program.
#include "GLBench.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <unistd.h>

#include "GUI_QML/ProgramSession.h"
#include "support/WaitFor.h"

namespace {

const char* const kBareInterface = R"(
import QtQuick 2.15
import RenderItem 1.0
Item {
    width: 1024; height: 600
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

void runStartup(benchmark::State& state, dmvtest::ProgramSession::Interface kind)
{
    for (auto _ : state) {
        dmvtest::ProgramSession session(kind, kBareInterface);
        QElapsedTimer clock;
        clock.start();
        session.start();
        const qint64 pid = session.pid();
        // Shown: the engine bound and the project loaded.
        if (!dmvtest::waitFor([&] { return session.output().contains("Loading project") || !session.running(); },
                              60000) ||
            !session.running()) {
            state.SkipWithError(("no project shown: " + session.output().right(2000)).toStdString().c_str());
            return;
        }
        // At rest: a whole second under 5 % of one core; ready when that second began.
        double restStart = clock.elapsed() / 1000.0;
        double cpuAtStart = cpuSeconds(pid);
        double ready = -1;
        while (clock.elapsed() < 60000 && session.running()) {
            QThread::msleep(100);
            QCoreApplication::processEvents();
            const double now = clock.elapsed() / 1000.0;
            const double cpu = cpuSeconds(pid);
            if (now - restStart < 1.0)
                continue;
            if (cpu - cpuAtStart < 0.05 * (now - restStart)) {
                ready = restStart;
                break;
            }
            restStart = now;
            cpuAtStart = cpu;
        }
        const double peak = peakMiB(pid);
        session.close(session.window());
        session.finish(10000);
        if (ready < 0) {
            state.SkipWithError("the program never came to rest");
            return;
        }
        state.SetIterationTime(ready);
        state.counters["ready_s"] = ready;
        state.counters["peak_MiB"] = peak;
    }
}

void BM_RealInterface(benchmark::State& state) { runStartup(state, dmvtest::ProgramSession::Interface::Real); }
void BM_BareInterface(benchmark::State& state) { runStartup(state, dmvtest::ProgramSession::Interface::Probe); }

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
    const int repetitions = dmvbench::smoke() ? 1 : 5;
    for (auto* b : {benchmark::RegisterBenchmark("EmptyStart/RealInterface", BM_RealInterface),
                    benchmark::RegisterBenchmark("EmptyStart/BareInterface", BM_BareInterface)})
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
