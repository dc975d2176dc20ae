/*
 * Sends server messages as UDP datagrams to the agent's port, runs the sensor intake over them and
 * checks what reaches the world state. The fixture swaps the see and sense_body handlers for
 * recorders, so hand-over order can be compared as a list of strings. The recorders also write
 * see_time and body_time, because the acceptance of later messages depends on those times.
 * Messages have to be queued before the batch that is to read them, and anything a batch leaves in
 * the socket is there for the next call.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "agent/cycle_timer.h"
#include "init/team_config.h"
#include "log/run_statistics.h"
#include "net/play_modes.h"
#include "net/udp_transport.h"
#include "sensoric/sensor_intake.h"
#include "support/agent_link.h"
#include "support/world_fixture.h"
#include "world/world_state.h"

namespace {

// What reached the world model, in order: "see <time>" or "body <time>".
std::vector<std::string> handed_on;
// Sampled inside the see handler, since the mode after the batch could not show whether the hear
// or the see was handled first. SetUp does not reset it, so it means something only once a see was
// recorded.
int play_mode_at_see;

// Observers in place of the world's processing; they keep the two times as it does.
void record_see(SeeInfo &see)
{
    handed_on.push_back("see " + std::to_string(see.time));
    play_mode_at_see = world.field.play_mode;
    world.field.see_time = see.time;
}

void record_sense_body(const SenseBodyInfo &body)
{
    handed_on.push_back("body " + std::to_string(body.time));
    world.self.body_time = body.time;
}

// The flag count makes messages differ in length: see(4, 2) gives "(see 4 ((f c) 10 -3) ((f c) 11
// -3) ((b) 5.5 12 0.11 -0.4))".
std::string see(int t, int flags)
{
    std::string s = "(see " + std::to_string(t);
    for (int i = 0; i < flags; ++i)
        s += " ((f c) " + std::to_string(10 + i) + " -3)";
    return s + " ((b) 5.5 12 0.11 -0.4))";
}

std::string sense_body(int t)
{
    return "(sense_body " + std::to_string(t) +
           " (view_mode high normal) (stamina 8000 1) (speed 0 0) (head_angle 0) (kick 0) "
           "(dash 0) (turn 0) (say 0) (turn_neck 0))";
}

using Events = std::vector<std::string>;

class SensorIntakeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_runtime_world();
        world.self.body_time = 0;
        // Below the first possible time, so a see of time 0 is not a repeat of an earlier one.
        world.field.see_time = -1;
        world.field.play_mode = PM_BEFORE_KICK_OFF;
        // The handlers are global; TearDown puts them back so the recorders do not outlive the
        // test.
        saved_handlers = intake_handlers;
        intake_handlers = {record_see, record_sense_body};
        handed_on.clear();
        link = open_agent_link();
    }
    void TearDown() override
    {
        intake_handlers = saved_handlers;
        close_agent_link(link);
    }

    // Kept apart from batch() because ASSERT_TRUE needs a function returning void; a failed send
    // ends this call, not its caller.
    void queue(const std::string &text) { ASSERT_TRUE(peer_send(link.server, link.agent_port, text)); }

    // Queues the messages, then runs one batch over them.
    int batch(const std::vector<std::string> &messages)
    {
        for (const std::string &m : messages)
            queue(m);
        int r = receive_sensor_batch();
        EXPECT_EQ(signals_blocked, 0) << "a batch ends with the signals unblocked";
        return r;
    }

    IgnoredTimer quiet_timer;
    AgentLink link;
    IntakeHandlers saved_handlers{};
};

}  // namespace

TEST_F(SensorIntakeTest, OnlyTheNewestOfQueuedSeesIsFoldedInBeforeTheSenseBody)
{
    world.self.body_time = 3;
    world.field.see_time = 3;
    // The result is 1 for the whole batch, not a count of messages: four go in, two are handed on.
    EXPECT_EQ(batch({see(4, 1), see(5, 2), see(6, 3), sense_body(7)}), 1);
    EXPECT_EQ(handed_on, (Events{"see 6", "body 7"}));
    EXPECT_EQ(decision_enabled, 1) << "the sense_body armed the decision";
}

TEST_F(SensorIntakeTest, AHearEndsTheBatchAndTheSeeBeforeItFollowsIt)
{
    world.self.body_time = 8;
    world.field.see_time = 7;
    EXPECT_EQ(batch({see(8, 1), "(hear 8 referee play_on)", see(9, 1)}), 1);
    EXPECT_EQ(handed_on, (Events{"see 8"}));
    EXPECT_EQ(play_mode_at_see, PM_PLAY_ON) << "the hear is handled first";
    // Called directly, with nothing new queued, so "see 9" must be what the first batch left
    // behind the hear.
    EXPECT_EQ(receive_sensor_batch(), 1);
    EXPECT_EQ(handed_on, (Events{"see 8", "see 9"}));
}

TEST_F(SensorIntakeTest, LateSeeWaitsUnlessTheClockStands)
{
    world.self.body_time = 10;
    world.field.see_time = 8;
    // Time 9 is newer than the last see (8) but behind body_time 10, and that alone holds it back.
    EXPECT_EQ(batch({see(9, 1)}), 1);
    EXPECT_TRUE(handed_on.empty());
    EXPECT_EQ(batch({see(8, 1)}), 1) << "not newer than the last see either";
    EXPECT_TRUE(handed_on.empty());

    world.clock_stopped = 1;
    EXPECT_EQ(batch({see(9, 1)}), 1);
    EXPECT_EQ(handed_on, (Events{"see 9"}));
}

TEST_F(SensorIntakeTest, BeforeKickOffSeesOfTimeZeroWaitForTheStandingClock)
{
    // Time 0 is newer than -1 and level with body_time, yet this see is held back because the
    // clock is not flagged as standing.
    EXPECT_EQ(batch({see(0, 1)}), 1);
    EXPECT_EQ(batch({sense_body(0)}), 1);
    EXPECT_EQ(world.same_time_count, 1) << "body_time starts at 0: the first is a repeat";
    EXPECT_EQ(world.clock_stopped, 0);
    EXPECT_EQ(batch({see(0, 1)}), 1);
    EXPECT_EQ(handed_on, (Events{"body 0"}));

    EXPECT_EQ(batch({sense_body(0)}), 1);
    EXPECT_EQ(world.clock_stopped, 1);
    EXPECT_EQ(batch({see(0, 1)}), 1);
    // A second see of the same time passes too: a standing clock lifts the demand for a newer
    // time.
    EXPECT_EQ(batch({see(0, 2)}), 1);
    EXPECT_EQ(handed_on, (Events{"body 0", "body 0", "see 0", "see 0"}));

    EXPECT_EQ(batch({sense_body(1)}), 1);
    EXPECT_EQ(world.same_time_count, 0);
    EXPECT_EQ(world.clock_stopped, 0);
    EXPECT_EQ(batch({see(1, 1)}), 1);
    EXPECT_EQ(handed_on.back(), "see 1");
}

TEST_F(SensorIntakeTest, ClockStoppedFromTheThirdSenseBodyOfOneTime)
{
    // One below the time sent, so the first message is a new time and the flag comes with the
    // third, not with the second as before kick-off.
    world.self.body_time = 40;
    int expected[] = {0, 0, 1, 1};  // 41 brings the time; its second repeat raises the flag
    for (int stopped : expected) {
        EXPECT_EQ(batch({sense_body(41)}), 1);
        EXPECT_EQ(world.clock_stopped, stopped);
    }
}

TEST_F(SensorIntakeTest, RejectedMessageDropsTheQueuedSees)
{
    world.self.body_time = 3;
    world.field.see_time = 2;
    // See 3 would pass by its times (newer than 2, level with body_time 3), so its absence is due
    // to the rejected message.
    EXPECT_EQ(batch({see(3, 1), "(error unknown_command)"}), 0);
    EXPECT_TRUE(handed_on.empty());
    EXPECT_EQ(batch({"(warning something)"}), 0);
    EXPECT_TRUE(handed_on.empty());
}

TEST_F(SensorIntakeTest, DatagramFromAnotherAddressIsDroppedUnread)
{
    // Another loopback address: the datagram reaches the agent's port, but its source differs from
    // the server's.
    UdpPeer stranger = open_peer("127.0.0.2");
    ASSERT_GE(stranger.fd, 0);
    unsigned short server_port = ntohs(connection.server_address.sin_port);
    ASSERT_TRUE(peer_send(stranger, link.agent_port, "(hear 0 referee time_over)"));
    EXPECT_EQ(receive_sensor_batch(), 0);
    EXPECT_EQ(world.stop_flag, 0);
    EXPECT_EQ(world.field.play_mode, PM_BEFORE_KICK_OFF);
    EXPECT_EQ(ntohs(connection.server_address.sin_port), server_port);
    close_peer(stranger);

    // The same text from the server's own peer takes effect, so the sender decided the outcome
    // above, not the content.
    EXPECT_EQ(batch({"(hear 0 referee time_over)"}), 1);
    EXPECT_EQ(world.stop_flag, 1);
}
