/*
 * Covers the timing of a player's cycle: the delay arithmetic, the sending of decided commands,
 * the alarm step and the blocking of signals. A sense_body arms the timer for the decision, the
 * alarm then runs the decision step, and what it left in the slots goes out in one datagram while
 * the safety period stays armed. Timer, signal handlers and signal mask belong to the whole
 * process, so tests that change them must put them back. Most tests call the steps directly; one
 * lets a real timer signal run the handler.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <unistd.h>
#include <string>
#include <vector>

#include "agent/cycle_timer.h"
#include "init/server_params.h"
#include "init/team_config.h"
#include "log/run_statistics.h"
#include "support/agent_link.h"
#include "support/world_fixture.h"
#include "world/world_state.h"

namespace {

// Puts the world in cycle 12, which matches the "Blue 12 ?hi" text that fill_cycle writes, and
// opens the link the datagrams are read from.
class CycleTimerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_runtime_world();
        world.self.body_time = 12;
        link = open_agent_link();
    }
    void TearDown() override
    {
        close_agent_link(link);
        // Signal blocking outlives a test object, so it is undone here; otherwise a test that
        // ended while blocked would keep alarms from the next ones.
        Unblock_sig();
    }

    // Starts from empty slots, so exactly the chosen commands are present. The values match the
    // wire texts below: a neck_angle of PI / 2 is the 90.000000 in NECK.
    void fill_cycle(bool body, bool neck, bool say, bool view)
    {
        CommandSlots &s = world.slots;
        s = CommandSlots{};
        if (body) {
            s.body_slot.type = CMD_DASH;
            s.body_slot.dash_power = 60;
        }
        if (neck) {
            s.neck_slot.type = CMD_TURN_NECK;
            s.neck_slot.neck_angle = PI / 2;
        }
        if (say) {
            s.say_slot.type = CMD_SAY;
            std::strcpy(s.say_slot.say_text, "Blue 12 ?hi");
        }
        if (view) {
            s.view_slot.type = CMD_CHANGE_VIEW;
            s.view_slot.view_width = VIEW_NARROW;
            s.view_slot.view_quality = VIEW_HIGH;
        }
    }

    IgnoredTimer quiet_timer;
    AgentLink link;
};

constexpr const char *DASH = "(dash 60.000000)\n";
constexpr const char *NECK = "(turn_neck 90.000000)\n";
constexpr const char *SAY = "(say Blue 12 ?hi)\n";
constexpr const char *VIEW = "(change_view narrow high)\n";

using Texts = std::vector<std::string>;

// The commands in the datagrams, in order: each command text ends with its newline.
Texts commands_of(const Texts &datagrams)
{
    Texts out;
    for (const std::string &d : datagrams) {
        std::size_t from = 0;
        for (std::size_t nl; (nl = d.find('\n', from)) != std::string::npos; from = nl + 1)
            out.push_back(d.substr(from, nl + 1 - from));
        // A tail without a newline is kept as an entry of its own, so a badly ended command shows
        // up as a mismatch instead of vanishing.
        if (from < d.size())
            out.push_back(d.substr(from));
    }
    return out;
}

}  // namespace

// The table fits half a simulator_step plus one and a half recv_step for the decision, and three
// simulator steps for the safety period. The defaults give 50000 + 15000 = 65000. In the last row
// the cut halves give 16666 + 4999 = 21665, where cutting the sum once would give 21666.
TEST(CycleTimerArithmetic, OffsetsFollowTheStepsAndTruncate)
{
    struct Case {
        int simulator_step, recv_step;
        int decision, safety;
    } cases[] = {
        {100000, 10000, 65000, 300000},  // the defaults
        {20000, 10000, 25000, 60000},    // a fast stand-in server
        {100001, 10001, 65001, 300003},
        {33333, 3333, 21665, 99999},     // 16666.5 and 4999.5 are cut separately
    };
    for (const Case &c : cases) {
        server_params.simulator_step = c.simulator_step;
        server_params.recv_step = c.recv_step;
        EXPECT_EQ(decision_delay_us(), c.decision) << c.simulator_step;
        EXPECT_EQ(safety_period_us(), c.safety) << c.simulator_step;
    }
}

// The argument becomes the first expiry and the safety period the repeat interval. Each must be
// split, because the system takes no tv_usec of a million or more: 2500001 becomes 2 s and 500001
// us, and a step of one second gives an interval of 3 s and 0 us.
TEST(CycleTimerArithmetic, TimerFieldsSplitIntoSecondsAndMicroseconds)
{
    server_params.simulator_step = 1000000;
    itimerval t = timer_setting(2500001);
    EXPECT_EQ(t.it_value.tv_sec, 2);
    EXPECT_EQ(t.it_value.tv_usec, 500001);
    EXPECT_EQ(t.it_interval.tv_sec, 3);
    EXPECT_EQ(t.it_interval.tv_usec, 0);

    server_params.simulator_step = 100000;
    t = timer_setting(65000);
    EXPECT_EQ(t.it_value.tv_sec, 0);
    EXPECT_EQ(t.it_value.tv_usec, 65000);
    EXPECT_EQ(t.it_interval.tv_sec, 0);
    EXPECT_EQ(t.it_interval.tv_usec, 300000);

    // A zero expiry would disarm the timer; the alarm comes at once instead.
    t = timer_setting(0);
    EXPECT_EQ(t.it_value.tv_sec, 0);
    EXPECT_EQ(t.it_value.tv_usec, 1);
}

// Whatever the decision step left in the slots goes out at once in one datagram: body, neck,
// view change, and the say last (the server reads an unquoted say to the datagram's last ')').
TEST_F(CycleTimerTest, TheDecidedCommandsGoOutInOneDatagram)
{
    struct Case {
        bool body, neck, say, view;
        Texts commands;
    } cases[] = {
        {true, true, true, true, {DASH, NECK, VIEW, SAY}},
        {false, false, true, true, {VIEW, SAY}},
        {true, false, true, false, {DASH, SAY}},
        {false, true, false, true, {NECK, VIEW}},
        {false, false, false, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.commands));
        fill_cycle(c.body, c.neck, c.say, c.view);
        world.view_change_sent = 0;
        decision_enabled = 0;  // as the decision alarm leaves it
        run_stats = RunStatistics{};
        // The return value is the delay until the next alarm: with the commands out, just the
        // safety period remains.
        EXPECT_EQ(send_decided_commands(), safety_period_us());
        EXPECT_EQ(decision_enabled, 1);
        Texts datagrams = sent_by_agent(link);
        // With nothing decided, not even an empty datagram is sent.
        EXPECT_EQ(datagrams.size(), c.commands.empty() ? 0u : 1u);
        EXPECT_EQ(commands_of(datagrams), c.commands);
        EXPECT_EQ(run_stats.all_sends, c.commands.size());
        // Say and view slots are emptied by the send, which frees them for the next requests. The
        // body slot is not.
        EXPECT_EQ(world.slots.say_slot.type, CMD_NONE);
        EXPECT_EQ(world.slots.view_slot.type, CMD_NONE);
        EXPECT_EQ(world.view_change_sent, c.view ? 1 : 0);
        EXPECT_EQ(world.slots.body_slot.type, c.body ? CMD_DASH : CMD_NONE) << "the cycle's body command stays readable";
    }
}

// The alarm step clears the slots before it decides, so a say placed earlier with an old cycle in
// its text never goes out. It also counts the catch ban down by one, stopping at zero.
TEST_F(CycleTimerTest, DecisionAlarmDropsWhatWasLeftInTheSlots)
{
    fill_cycle(false, false, true, false);
    std::strcpy(world.slots.say_slot.say_text, "Blue 11 ?left-over-from-the-receive-loop");
    world.catch_ban_left = 3;
    decision_enabled = 1;
    alarm_step();
    EXPECT_EQ(world.catch_ban_left, 2);
    // The decision may send commands of its own, so the test asks only that none of them carries
    // the old text.
    for (const std::string &t : sent_by_agent(link))
        EXPECT_EQ(t.find("left-over"), std::string::npos) << t;

    world.catch_ban_left = 0;
    decision_enabled = 1;
    alarm_step();
    EXPECT_EQ(world.catch_ban_left, 0);
}

// A view change still waiting is sent at once, while a waiting say is counted as expired and not
// sent. Neither slot is emptied here.
TEST_F(CycleTimerTest, SenseBodyArmsTheDecisionSendsAPendingViewAndExpiresTheSay)
{
    // With its signal ignored, a timer that has fired is not re-armed: a slow step, so that the
    // decision alarm is still ahead when the timer is read, however busy the machine.
    server_params.simulator_step = 2000000;
    fill_cycle(false, false, true, true);
    decision_enabled = 0;
    EXPECT_EQ(rearm_after_sense_body(), 1);
    // The timer runs down from the moment it is set, so it is read before the datagrams are
    // collected.
    itimerval armed{};
    getitimer(ITIMER_REAL, &armed);
    EXPECT_EQ(decision_enabled, 1);
    EXPECT_EQ(run_stats.say_expired_count, 1u);
    EXPECT_EQ(sent_by_agent(link), (Texts{VIEW}));
    EXPECT_EQ(world.slots.view_slot.type, CMD_CHANGE_VIEW) << "the slot stays filled";
    EXPECT_EQ(world.slots.say_slot.type, CMD_SAY);

    EXPECT_EQ(armed.it_interval.tv_sec * 1000000L + armed.it_interval.tv_usec, safety_period_us());
    long first_us = armed.it_value.tv_sec * 1000000L + armed.it_value.tv_usec;
    EXPECT_GT(first_us, 0);
    // Some time has passed since arming, so the decision delay is an upper bound and not an exact
    // value.
    EXPECT_LE(first_us, decision_delay_us());
}

namespace {

// The type the language lets a signal handler write while ordinary code reads it.
volatile sig_atomic_t alarms_seen;
void count_alarm(int) { alarms_seen = alarms_seen + 1; }

// SIG_BLOCK with a null set changes nothing and just reports the current mask. The result is true
// when all three signals are blocked, so false means that at least one is not.
bool alarm_blocked()
{
    sigset_t now;
    sigprocmask(SIG_BLOCK, nullptr, &now);
    return sigismember(&now, SIGALRM) && sigismember(&now, SIGTERM) && sigismember(&now, SIGINT);
}

}  // namespace

// Start-up blocks in the process's signal mask, before the handlers are there; while the
// player runs, blocking is the handlers' flag. Either way a block nests not, and a signal that
// came while blocked arrives once at the unblocking.
TEST_F(CycleTimerTest, BlockingNestsNotAndHeldSignalsArriveAtTheUnblocking)
{
    struct sigaction counting{};
    counting.sa_handler = count_alarm;
    sigaction(SIGALRM, &counting, nullptr);
    alarms_seen = 0;

    // Selects the start-up way, in which Block_sig changes the process's signal mask.
    hold_signals_in_kernel = 1;
    EXPECT_EQ(Block_sig(), 1);
    EXPECT_EQ(Block_sig(), 1);
    EXPECT_TRUE(alarm_blocked());
    // The signal stays pending in the kernel. It is delivered before the unblocking call returns,
    // so the count is already 1 when it is read.
    raise(SIGALRM);
    EXPECT_EQ(alarms_seen, 0);
    EXPECT_EQ(Unblock_sig(), 1);
    EXPECT_FALSE(alarm_blocked()) << "one unblock undoes any number of blocks";
    EXPECT_EQ(signals_blocked, 0);
    EXPECT_EQ(alarms_seen, 1);
    // Unblocking when nothing is blocked succeeds and changes nothing.
    EXPECT_EQ(Unblock_sig(), 1);
    hold_signals_in_kernel = 0;

    // The running player's way: each alarm step counts the catch ban down by one.
    struct sigaction real{};
    real.sa_handler = on_alarm;
    sigaction(SIGALRM, &real, nullptr);
    world.catch_ban_left = 5;
    EXPECT_EQ(Block_sig(), 1);
    EXPECT_EQ(Block_sig(), 1);
    EXPECT_FALSE(alarm_blocked()) << "no system call";
    // The mask is open, so on_alarm does run here; it sees the flag, notes the alarm and leaves
    // the step to Unblock_sig. The note does not count, so two alarms lower the ban from 5 to 4
    // and not to 3.
    raise(SIGALRM);
    raise(SIGALRM);
    EXPECT_EQ(world.catch_ban_left, 5) << "held while blocked";
    EXPECT_EQ(Unblock_sig(), 1);
    EXPECT_EQ(signals_blocked, 0);
    EXPECT_EQ(world.catch_ban_left, 4) << "two held alarms arrive as one";
    EXPECT_FALSE(alarm_blocked());
    // The held alarm was used up by the first unblocking, so a second one must not run the step
    // again.
    EXPECT_EQ(Unblock_sig(), 1);
    EXPECT_EQ(world.catch_ban_left, 4);
    raise(SIGALRM);
    EXPECT_EQ(world.catch_ban_left, 3) << "unblocked, the alarm runs at once";
    sigaction(SIGALRM, &counting, nullptr);  // the fixture's timer then ignores it again
}

// SA_RESTART lets interrupted system calls that support it resume instead of failing with EINTR.
// SIGALRM in its own mask keeps one alarm step from interrupting another.
TEST(CycleTimerEvents, HandlersAreInstalledWithRestartAndTheAlarmSelfBlocked)
{
    struct sigaction saved[3];
    const int signals[3] = {SIGALRM, SIGTERM, SIGINT};
    for (int i = 0; i < 3; ++i)
        sigaction(signals[i], nullptr, &saved[i]);

    ASSERT_EQ(init_events(), 0);
    struct sigaction now{};
    sigaction(SIGALRM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, on_alarm);
    EXPECT_TRUE(now.sa_flags & SA_RESTART);
    EXPECT_TRUE(sigismember(&now.sa_mask, SIGALRM));
    for (int sig : {SIGTERM, SIGINT}) {
        sigaction(sig, nullptr, &now);
        EXPECT_EQ(now.sa_handler, on_terminate) << sig;
        EXPECT_TRUE(now.sa_flags & SA_RESTART) << sig;
    }

    // Puts the former handlers back, as they hold for the whole process and later tests would
    // inherit the player's.
    for (int i = 0; i < 3; ++i)
        sigaction(signals[i], &saved[i], nullptr);
}

TEST_F(CycleTimerTest, TheTimerSignalRunsTheDecisionInTheHandler)
{
    struct sigaction saved[2];
    sigaction(SIGTERM, nullptr, &saved[0]);
    sigaction(SIGINT, nullptr, &saved[1]);
    ASSERT_EQ(init_events(), 0);

    fill_cycle(false, false, true, false);
    std::strcpy(world.slots.say_slot.say_text, "Blue 11 ?left-over-from-the-receive-loop");
    world.catch_ban_left = 3;
    // The first alarm is due after 1000 us, and later ones come at the safety period.
    ASSERT_EQ(Set_timer(1000), 1);
    // Waits at most about 5 s in steps of 10 ms. The signal may cut a sleep short, which does no
    // harm, since the loop ends on the changed ban and not on time.
    for (int i = 0; i < 500 && world.catch_ban_left == 3; ++i)
        usleep(10000);
    EXPECT_EQ(world.catch_ban_left, 2) << "the alarm ran its step";
    EXPECT_EQ(decision_enabled, 1);
    for (const std::string &t : sent_by_agent(link))
        EXPECT_EQ(t.find("left-over"), std::string::npos) << t;

    itimerval armed{};
    getitimer(ITIMER_REAL, &armed);
    // Comparing tv_usec alone works because the safety period here is below one second.
    EXPECT_EQ(armed.it_interval.tv_usec, safety_period_us()) << "the safety period stays armed";
    EXPECT_GT(armed.it_value.tv_sec * 1000000L + armed.it_value.tv_usec, 0);

    // A zero it_value disarms the timer. Left running, its repeat interval would go on raising
    // alarms in later tests.
    itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGTERM, &saved[0], nullptr);
    sigaction(SIGINT, &saved[1], nullptr);
}
