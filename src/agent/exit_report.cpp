#include "agent/exit_report.h"

#include <cmath>
#include <cstdio>
#include <unistd.h>

#include "log/log_stream.h"
#include "log/run_statistics.h"
#include "net/udp_transport.h"
#include "world/world_state.h"

namespace {

// The report also runs from the termination handler: each line is formatted on the stack and
// written with write(2), never through stdio.
template <typename... Args>
void report_line(const char *format, Args... args)
{
    char buf[256];
    int n = std::snprintf(buf, sizeof buf, format, args...);
    if (n < 0)
        return;
    if (n >= static_cast<int>(sizeof buf))
        n = sizeof buf - 1;
    ssize_t r = write(STDERR_FILENO, buf, static_cast<size_t>(n));
    (void)r;
}

void report_counters(const char *label, const CommandCounters &c)
{
    report_line("%s kick=%4u  dash=%4u  turn=%4u  catch=%4d  say=%4u changes=%4u\n", label,
                c[CNT_KICK], c[CNT_DASH], c[CNT_TURN], static_cast<int>(c[CNT_CATCH]), c[CNT_SAY],
                c[CNT_CHANGE_VIEW]);
}

void report_timing(const char *label, const TimingStats &t)
{
    report_line("%s %5.2f / %5.2f / %5.2f / %5.2f\n", label, t.min * 0.001, t.avg * 0.001,
                t.max * 0.001, std::sqrt(t.dev) * 0.001);
}

}  // namespace

int print_run_statistics()
{
    close_connection(connection);
    const SelfState &me = world.self;
    const RunStatistics &r = run_stats;
    report_line("%s (#%u) termination ok.\n", me.name, static_cast<unsigned>(me.unum));
    report_line("Stamina = %6.2f, effort = %6.4f and possible recovery = %6.4f.\n", me.stamina,
                me.effort, me.recovery);
    report_line("All sends %u, faults %u, stop time %u and miss time for stat %u.\n", r.all_sends,
                r.faults, r.stopped_clock_count, r.non_consecutive_count);
    report_counters("Sended  :", r.sent);
    report_counters("Accepted:", me.accepted);
    report_counters("MissTime:", me.missed);
    report_line("SayComStat: tried = %u, sended = %u, expired = %u.\n", r.say_tried_count,
                r.say_sent_count, r.say_expired_count);
    report_line("Time usage statistic: min / avg / max / dev in ms.\n");
    report_timing("Decide:", r.decide);
    report_timing("See   :", r.see);
    close_log();
    return 0;
}
