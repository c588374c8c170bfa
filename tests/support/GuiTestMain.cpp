// Tests that need OpenGL: run under the private Xvfb of scripts/with-xvfb.sh.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    qputenv("QSG_RENDER_LOOP", "basic");
    auto* app = new QGuiApplication(argc, argv);
    (void)app;
    const int result = RUN_ALL_TESTS();
    // Closing the X connection while llvmpipe's worker threads still serve the shared test
    // context can deadlock inside Mesa; the process is done, so leave without teardown.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(result);
}
