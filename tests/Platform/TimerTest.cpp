/*
 * Checks laps, unit conversion and printed output of the timer, and that profiler marks print
 * nothing. Sleeps serve as lower bounds, since they may last longer than asked.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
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
    // Read right after the restart, the new time must be below the lap. Had restart() kept the old
    // start, it would be at least as long.
    EXPECT_LT(timer.elapsed(), static_cast<uint64_t>(lap));
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    EXPECT_GE(timer.nsecsElapsed(), 3000000);
}

TEST(Timer, ElapsedMillisecondsAreTruncated)
{
    // The remainder is dropped: 2999900 ns is 2 ms, not 3. The last case, a whole day, does not
    // fit into 32 bits.
    const struct {
        int64_t nanoseconds;
        uint64_t milliseconds;
    } cases[] = {{0, 0}, {999999, 0}, {1000000, 1}, {2999900, 2}, {3000000, 3}, {86400000000000, 86400000}};
    for (const auto& c : cases)
        EXPECT_EQ(Timer::millisecondsFrom(c.nanoseconds), c.milliseconds) << c.nanoseconds;
}

TEST(Timer, PrintWritesTheLabelAndTheSeconds)
{
    Timer timer;
    timer.start();
    testing::internal::CaptureStdout();
    timer.print("load");
    const std::string line = testing::internal::GetCapturedStdout();
    float seconds = -1.0f;
    char tail = 0;
    // %c does not skip white space, so two conversions prove that the line break follows the
    // number directly.
    ASSERT_EQ(std::sscanf(line.c_str(), "load : %f%c", &seconds, &tail), 2) << line;
    EXPECT_EQ(tail, '\n');
    EXPECT_GE(seconds, 0.0f);
    EXPECT_LT(seconds, 60.0f);
}

TEST(Profiler, MarksLeaveNoTrace)
{
    {
        Profiler profiler;
        EXPECT_EQ(Profiler::instance(), &profiler);
        // This mark is still open when the report is made, and its end comes only after the
        // profiler is gone.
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
