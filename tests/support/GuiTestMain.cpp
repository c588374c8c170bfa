// Tests that need OpenGL: each test process runs on its own private Xvfb.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <execinfo.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "support/PrivateDisplay.h"

namespace {

QtMessageHandler g_defaultHandler = nullptr;

// A read from a process that is not open means a helper the test started did not run: where
// it came from is what a failed run needs to show.
void reportUnopenedReads(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    g_defaultHandler(type, context, message);
    if (message.contains(QLatin1String("device not open"))) {
        void* frames[32];
        backtrace_symbols_fd(frames, backtrace(frames, 32), STDERR_FILENO);
    }
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    dmvtest::PrivateDisplay display;
    if (!display.start())
        return 1;
    qputenv("QSG_RENDER_LOOP", "basic");
    // Mesa's software rasteriser starts a thread per core in every GL process, the programs the
    // session tests start too; several of them side by side on a busy machine only fight.
    if (!qEnvironmentVariableIsSet("LP_NUM_THREADS"))
        qputenv("LP_NUM_THREADS", "4");
    g_defaultHandler = qInstallMessageHandler(reportUnopenedReads);
    auto* app = new QGuiApplication(argc, argv);
    (void)app;
    const int result = RUN_ALL_TESTS();
    // Closing the X connection while llvmpipe's worker threads still serve the shared test
    // context can deadlock inside Mesa; the process is done, so leave without teardown. The
    // server goes first: nothing draws any more.
    std::fflush(stdout);
    std::fflush(stderr);
    display.stop();
    std::_Exit(result);
}
