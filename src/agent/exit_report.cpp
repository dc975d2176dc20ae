#include "agent/exit_report.h"

#include <cmath>
#include <cstdio>
#include "log/diagnostics.h"
#include "log/log_stream.h"
#include "log/run_statistics.h"
#include "net/udp_transport.h"
#include "world/world_state.h"

namespace {

// How long the whole report may wait for room on standard error: a reader that is merely slow
// gets it, one that stopped reading does not keep the process from ending.
constexpr long REPORT_PATIENCE_MS = 1000;

long report_deadline_ms;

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
    diagnostic_write_until(2, buf, static_cast<std::size_t>(n), report_deadline_ms);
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

// What the limits of the diagnostics did, only when there was something to limit.
void report_diagnostics()
{
    const Diagnostics &d = diagnostics;
    unsigned left_out = 0;
    for (const DiagnosticKindCount &k : d.kinds)
        left_out += k.left_out;
    const auto &k = d.kinds;
    if (k[DIAG_SEE_REJECTED].count || k[DIAG_SENSE_BODY_REJECTED].count || k[DIAG_RECEIVE_WARNING].count ||
        d.other_messages || d.dropped_lines)
        report_line("Dropped messages: see = %u, sense_body = %u, other = %u, receive errors = %u; "
                    "report lines left out = %u, lost = %u.\n",
                    k[DIAG_SEE_REJECTED].count, k[DIAG_SENSE_BODY_REJECTED].count, d.other_messages,
                    k[DIAG_RECEIVE_WARNING].count, left_out, d.dropped_lines);
}

}  // namespace

void report_server_gone(int silence_ms)
{
    report_deadline_ms = monotonic_ms() + REPORT_PATIENCE_MS;
    report_line("Server gone: no message for %d ms.\n", silence_ms);
}

int print_run_statistics()
{
    report_deadline_ms = monotonic_ms() + REPORT_PATIENCE_MS;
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
    report_diagnostics();
    close_log();
    return 0;
}
