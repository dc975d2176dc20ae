/*
 * Checks the running timing figures, both with durations folded in directly and with real start
 * and stop calls. A stop folds its measurement only if a start came before it and both fell in the
 * same clock second.
 */
#include <gtest/gtest.h>

#include <vector>

#include "log/run_statistics.h"

TEST(RunStatistics, FoldKeepsMinMaxMeanAndSpread)
{
    // dev is in squared units. For 1000 and 3000 the mean is 2000 and dev is 1000 squared, 1e6; a
    // third value of 2000 lies on the mean and halves it to 5e5.
    struct Case {
        std::vector<double> durations;
        double min, avg, max, dev;
    } cases[] = {
        {{1000}, 1000, 1000, 1000, 0},
        {{1000, 3000}, 1000, 2000, 3000, 1e6},
        {{1000, 3000, 2000}, 1000, 2000, 3000, 5e5},
        {{4000, 2000}, 2000, 3000, 4000, 1e6},  // a smaller second value moves min
        {{0, 0, 0}, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        TimingStats t{};
        for (double d : c.durations)
            timing_fold(t, d);
        EXPECT_DOUBLE_EQ(t.min, c.min);
        EXPECT_DOUBLE_EQ(t.avg, c.avg);
        EXPECT_DOUBLE_EQ(t.max, c.max);
        EXPECT_DOUBLE_EQ(t.dev, c.dev);
        EXPECT_EQ(t.count, static_cast<int>(c.durations.size()));
    }
}

TEST(RunStatistics, MeasurementAcrossASecondBoundaryIsDropped)
{
    TimingStats t{};
    timing_start(t);
    EXPECT_EQ(t.started, 1);
    t.start.tv_sec -= 1;  // as if the clock's second changed meanwhile
    t.start.tv_usec = 0;
    timing_stop(t);
    EXPECT_EQ(t.count, 0);
    // The flags are cleared even though nothing was counted, so the next measurement can begin
    // normally.
    EXPECT_EQ(t.started, 0);
    EXPECT_EQ(t.stopped, 0);

    timing_start(t);
    timing_stop(t);
    // The real clock may pass a second between the two calls, so a fixed 1 would fail now and
    // then.
    EXPECT_EQ(t.count, t.start.tv_sec == t.end.tv_sec ? 1 : 0);
    EXPECT_GE(t.min, 0.0);
    EXPECT_EQ(t.started, 0);
}

TEST(RunStatistics, StopWithoutStartFoldsNothing)
{
    TimingStats t{};
    timing_stop(t);
    EXPECT_EQ(t.count, 0);
    EXPECT_EQ(t.stopped, 0);

    // Gives timing_clear something to erase.
    timing_fold(t, 500);
    timing_clear(t);
    EXPECT_EQ(t.count, 0);
    EXPECT_EQ(t.max, 0.0);
}
