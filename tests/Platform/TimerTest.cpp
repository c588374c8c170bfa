#include <gtest/gtest.h>

#include <thread>

#include "Platform/Profiler.h"
#include "Platform/Timer.h"

TEST(Timer, RestartReportsTheLapAndMeasuresAnew)
{
    Timer timer;
    timer.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int64_t lap = timer.restart();
    EXPECT_GE(lap, 20);
    EXPECT_LT(timer.elapsed(), static_cast<uint64_t>(lap));
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    const int64_t ns = timer.nsecsElapsed();
    EXPECT_GE(ns, 3000000);
    // whole milliseconds, truncated
    EXPECT_GE(timer.elapsed(), static_cast<uint64_t>(ns / 1000000));
}

TEST(Profiler, MarksLeaveNoTrace)
{
    {
        Profiler profiler;
        EXPECT_EQ(Profiler::instance(), &profiler);
        Profiler::begin("Application::render");
        Profiler::begin("Storey::createWall");
        Profiler::cancel("Storey::createWall");
        testing::internal::CaptureStdout();
        Profiler::report();
        Profiler::dumpRecords();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
    EXPECT_EQ(Profiler::instance(), nullptr);
    Profiler::end("Application::render"); // without an instance: still harmless
}
