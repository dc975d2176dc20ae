/*
 * Checks the player's farewell: print_run_statistics writes the closing report to standard error,
 * sends "(bye)" to the server and closes the socket. The tests fill the global world and
 * run_stats, capture the text and compare it whole, so any change in wording, spacing or rounding
 * fails.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>

#include "agent/exit_report.h"
#include "log/run_statistics.h"
#include "net/udp_transport.h"
#include "support/agent_link.h"
#include "support/fd_capture.h"
#include "support/world_fixture.h"
#include "world/world_state.h"

namespace {

class ExitReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_runtime_world();
        std::strcpy(world.self.name, "Tester");
        world.self.unum = 7;
        link = open_agent_link();
    }
    void TearDown() override { close_agent_link(link); }

    // Captures standard error just while the report is printed, and checks the return value
    // inside. The call also ends the connection.
    std::string report()
    {
        return capture_fd(STDERR_FILENO, [] { EXPECT_EQ(print_run_statistics(), 0); });
    }

    AgentLink link;
};

}  // namespace

TEST_F(ExitReportTest, QuietRunPrintsZerosAndSaysBye)
{
    world.self.stamina = 8000;
    world.self.effort = 1;
    world.self.recovery = 1;
    EXPECT_EQ(report(),
              "Tester (#7) termination ok.\n"
              "Stamina = 8000.00, effort = 1.0000 and possible recovery = 1.0000.\n"
              "All sends 0, faults 0, stop time 0 and miss time for stat 0.\n"
              "Sended  : kick=   0  dash=   0  turn=   0  catch=   0  say=   0 changes=   0\n"
              "Accepted: kick=   0  dash=   0  turn=   0  catch=   0  say=   0 changes=   0\n"
              "MissTime: kick=   0  dash=   0  turn=   0  catch=   0  say=   0 changes=   0\n"
              "SayComStat: tried = 0, sended = 0, expired = 0.\n"
              "Time usage statistic: min / avg / max / dev in ms.\n"
              "Decide:  0.00 /  0.00 /  0.00 /  0.00\n"
              "See   :  0.00 /  0.00 /  0.00 /  0.00\n");
    // The goodbye must leave before the socket is closed; -1 marks it as closed, and TearDown then
    // meets a connection in that state.
    EXPECT_EQ(sent_by_agent(link), std::vector<std::string>{"(bye)\n"});
    EXPECT_EQ(connection.socket, -1);
}

TEST_F(ExitReportTest, CountersAndTimingsInTheirColumns)
{
    world.self.stamina = 3456.789;
    world.self.effort = 0.84321;
    world.self.recovery = 0.5;
    RunStatistics &r = run_stats;
    // The total is printed from its own field, not summed from the counters below, which add up to
    // 188.
    r.all_sends = 1234;  // moves and turn_necks count here but have no column
    r.faults = 2;
    r.stopped_clock_count = 40;
    r.non_consecutive_count = 3;
    // The arrays are in counter order, the report is not: entries 1, 2 and 3 are turn, dash and
    // kick, yet kick=33 is printed first. The 44 has no column.
    r.sent = {0, 11, 22, 33, 44, 5, 66, 7};
    world.self.accepted = {0, 10, 20, 30, 40, 4, 60, 0};
    world.self.missed = {0, 1, 2, 3, 4, 0, 0, 0};
    r.say_tried_count = 70;
    r.say_sent_count = 66;
    r.say_expired_count = 4;
    // Times are folded in as microseconds and printed as milliseconds: 1000 and 3000 give an
    // average of 2.00 and a deviation of 1.00.
    timing_fold(r.see, 1000);
    timing_fold(r.see, 3000);  // dev 1e6 us^2: sqrt gives 1000 us
    // With a single sample, minimum, average and maximum agree and the deviation is zero.
    timing_fold(r.decide, 12345);
    EXPECT_EQ(report(),
              "Tester (#7) termination ok.\n"
              "Stamina = 3456.79, effort = 0.8432 and possible recovery = 0.5000.\n"
              "All sends 1234, faults 2, stop time 40 and miss time for stat 3.\n"
              "Sended  : kick=  33  dash=  22  turn=  11  catch=   5  say=  66 changes=   7\n"
              "Accepted: kick=  30  dash=  20  turn=  10  catch=   4  say=  60 changes=   0\n"
              "MissTime: kick=   3  dash=   2  turn=   1  catch=   0  say=   0 changes=   0\n"
              "SayComStat: tried = 70, sended = 66, expired = 4.\n"
              "Time usage statistic: min / avg / max / dev in ms.\n"
              "Decide: 12.35 / 12.35 / 12.35 /  0.00\n"
              "See   :  1.00 /  2.00 /  3.00 /  1.00\n");
}
