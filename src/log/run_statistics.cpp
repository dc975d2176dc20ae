/*
 * Times steps by the wall clock and folds each measurement into a running minimum, average,
 * maximum and spread, keeping no samples.
 */
#include "log/run_statistics.h"

#include <cstring>

RunStatistics run_stats;

void timing_clear(TimingStats &t) { std::memset(static_cast<void *>(&t), 0, sizeof t); }

void timing_start(TimingStats &t)
{
    t.started = 1;
    gettimeofday(&t.start, nullptr);
}

void timing_fold(TimingStats &t, double d)
{
    if (d > t.max)
        t.max = d;
    if (d < t.min || t.count == 0)
        t.min = d;
    // The new average comes first because dev is measured from it: 10 and then 20 give avg 15 and
    // dev 25, a squared value.
    t.avg = (d + t.avg * t.count) / (t.count + 1);
    if (t.count > 0)
        t.dev = ((t.avg - d) * (t.avg - d) + t.dev * (t.count - 1)) / t.count;
    t.count++;
}

void timing_stop(TimingStats &t)
{
    t.stopped = 1;
    gettimeofday(&t.end, nullptr);
    // Only the microseconds are compared, so a measurement across a second boundary is dropped.
    if (t.started && t.stopped && t.start.tv_sec == t.end.tv_sec)
        timing_fold(t, static_cast<double>(t.end.tv_usec - t.start.tv_usec));
    t.started = 0;
    t.stopped = 0;
}
