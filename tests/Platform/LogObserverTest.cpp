/*
 * Checks that log macros reach a LogCapture, with arguments filled in, while no Logger exists.
 */
#include <gtest/gtest.h>

#include "support/TestSupport.h"

TEST(LogObserver, SeesEntriesWithoutALogger)
{
    dmvtest::LogCapture capture;
    LOG_ERROR("bad %s %d", "thing", 3);
    LOG_DEBUG("quiet");
    ASSERT_EQ(capture.entries().size(), 2u);
    EXPECT_TRUE(capture.contains(Logger::ERROR, "bad thing 3"));
    EXPECT_EQ(capture.count(Logger::DEBUG), 1);
}
