/*
 * Checks the path of a command from request to wire. Request functions such as request_say and
 * dash place a command in a slot of the global world, and the senders turn slots into text
 * datagrams and count the result in run_stats. The fixture resets that shared state and opens a
 * link, from which sent_by_agent reads back what went out. Most tests therefore fill a slot, send
 * it, then compare the text, the counters and the slot's sent_time. Between begin_commands and
 * send_commands the texts are gathered, and the counting waits for the datagram.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "agent/command_sending.h"
#include "init/team_config.h"
#include "log/run_statistics.h"
#include "net/udp_transport.h"
#include "skills/command_requests.h"
#include "skills/primitives.h"
#include "support/agent_link.h"
#include "support/world_fixture.h"
#include "world/world_state.h"

namespace {

// Gives each test a reset world in cycle 42 with the view at normal width and high quality. Both
// values return in the expectations: 42 in the say prefix and in sent_time, the view mode as the
// one request_change_view must refuse.
class CommandSlotsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_runtime_world();
        world.self.body_time = 42;
        world.self.view_width = VIEW_NORMAL;
        world.self.view_quality = VIEW_HIGH;
        link = open_agent_link();
    }
    void TearDown() override { close_agent_link(link); }

    AgentLink link;
};

// Value-initialises the slot, so every field but type starts at zero. Tests rely on it: a kick
// without a direction goes out as 0.000000, and sent_time is 0 rather than the current cycle 42.
CommandSlot slot_of(int type)
{
    CommandSlot s{};
    s.type = type;
    return s;
}

}  // namespace

TEST_F(CommandSlotsTest, SayIsFormattedWithTeamAndCycleAndCutTo511)
{
    EXPECT_EQ(request_say("hello"), 1);
    EXPECT_STREQ(world.slots.say_slot.say_text, "Blue 42 ?hello");
    EXPECT_EQ(world.slots.say_slot.type, CMD_SAY);
    EXPECT_EQ(request_say("again"), 0) << "one say per cycle";
    EXPECT_STREQ(world.slots.say_slot.say_text, "Blue 42 ?hello");

    // Setting the type to CMD_NONE is enough to free the slot; the old text may stay, since the
    // next accepted request overwrites it.
    world.slots.say_slot.type = CMD_NONE;
    // 511 characters are still accepted, but the limit holds for the formatted text too. The
    // prefix "Blue 42 ?" takes 9 of them, so 502 of the x's survive.
    std::string longest(511, 'x');
    EXPECT_EQ(request_say(longest.c_str()), 1);
    std::string formatted = world.slots.say_slot.say_text;
    EXPECT_EQ(formatted.size(), 511u);
    EXPECT_EQ(formatted, ("Blue 42 ?" + longest).substr(0, 511));

    world.slots.say_slot.type = CMD_NONE;
    // One character more is refused outright instead of being cut, and the slot stays empty.
    std::string too_long(512, 'x');
    EXPECT_EQ(request_say(too_long.c_str()), 0);
    EXPECT_EQ(world.slots.say_slot.type, CMD_NONE);
    // Four requests were made, but the count is 2: just those that were placed. Neither the taken
    // slot nor the overlong text counts as a try.
    EXPECT_EQ(run_stats.say_tried_count, 2u);
}

// A view request is refused when it repeats the mode in force, when width or quality is out of
// range, or when the slot is taken. A change of either width or quality alone is enough to be
// placed.
TEST_F(CommandSlotsTest, ChangeViewRefusals)
{
    struct Case {
        int width, quality, placed;
    } cases[] = {
        {VIEW_NORMAL, VIEW_HIGH, 0},  // the mode in force
        {3, VIEW_HIGH, 0},  {-1, VIEW_HIGH, 0}, {VIEW_WIDE, 2, 0}, {VIEW_WIDE, -1, 0},
        {VIEW_NORMAL, VIEW_LOW, 1}, {VIEW_NARROW, VIEW_HIGH, 1}, {VIEW_WIDE, VIEW_LOW, 1},
    };
    for (const Case &c : cases) {
        // Without this, the view placed by one case would make the next one fail as a taken slot.
        world.slots.view_slot.type = CMD_NONE;
        EXPECT_EQ(request_change_view(c.width, c.quality), c.placed) << c.width << " " << c.quality;
        if (c.placed) {
            EXPECT_EQ(world.slots.view_slot.type, CMD_CHANGE_VIEW);
            EXPECT_EQ(world.slots.view_slot.view_width, c.width);
            EXPECT_EQ(world.slots.view_slot.view_quality, c.quality);
            // Narrow and low differs from the mode in force and is in range, so the filled slot is
            // the one reason left to refuse it.
            EXPECT_EQ(request_change_view(VIEW_NARROW, VIEW_LOW), 0) << "slot already taken";
        } else {
            EXPECT_EQ(world.slots.view_slot.type, CMD_NONE);
        }
    }
    EXPECT_TRUE(sent_by_agent(link, 20).empty()) << "placing never sends";
}

// Slots hold angles in radians while the wire text has degrees with six decimals: a kick_direction
// of PI / 2 becomes 90.000000, a neck_angle of PI / 6 becomes 30.000000.
TEST_F(CommandSlotsTest, EachKindGoesOutInItsTextAndCounter)
{
    struct Case {
        CommandSlot slot;
        const char *wire;
        // With -1 no index matches in the loop below, so all eight counters must stay 0, while
        // all_sends still rises to 1. That is how a move is counted.
        int counter;  // -1: none of the eight
    };
    CommandSlot kick = slot_of(CMD_KICK);
    kick.kick_power = 50;
    kick.kick_direction = PI / 2;
    CommandSlot dash = slot_of(CMD_DASH);
    dash.dash_power = -30.5;
    CommandSlot turn = slot_of(CMD_TURN);
    turn.turn_moment = -PI / 4;
    CommandSlot neck = slot_of(CMD_TURN_NECK);
    neck.neck_angle = PI / 6;
    CommandSlot grab = slot_of(CMD_CATCH);
    grab.catch_direction = -PI;
    CommandSlot move = slot_of(CMD_MOVE);
    move.move_x = -10;
    move.move_y = 5.25;
    CommandSlot view = slot_of(CMD_CHANGE_VIEW);
    view.view_width = VIEW_WIDE;
    view.view_quality = VIEW_LOW;
    CommandSlot say = slot_of(CMD_SAY);
    // The slot already holds the finished text with team and cycle; sending merely wraps it in
    // "(say ...)".
    std::strcpy(say.say_text, "Blue 42 ?Info");
    Case cases[] = {
        {kick, "(kick 50.000000 90.000000)\n", CNT_KICK},
        {dash, "(dash -30.500000)\n", CNT_DASH},
        {turn, "(turn -45.000000)\n", CNT_TURN},
        {neck, "(turn_neck 30.000000)\n", CNT_TURN_NECK},
        {grab, "(catch -180.000000)\n", CNT_CATCH},
        {move, "(move -10.000000 5.250000)\n", -1},
        {view, "(change_view wide low)\n", CNT_CHANGE_VIEW},
        {say, "(say Blue 42 ?Info)\n", CNT_SAY},
    };
    for (Case &c : cases) {
        run_stats = RunStatistics{};
        world.view_change_sent = 0;
        // A value no cycle has, so finding 42 afterwards proves that the send stamped the slot.
        c.slot.sent_time = -1;
        EXPECT_EQ(send_slot(c.slot), 1) << c.wire;
        std::vector<std::string> got = sent_by_agent(link);
        ASSERT_EQ(got.size(), 1u) << c.wire;
        EXPECT_EQ(got[0], c.wire);
        EXPECT_EQ(run_stats.all_sends, 1u);
        EXPECT_EQ(run_stats.faults, 0u);
        // Looks at all eight counters, so a command booked under a second or wrong kind fails as
        // well.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(run_stats.sent[i], i == c.counter ? 1u : 0u) << c.wire << " counter " << i;
        EXPECT_EQ(c.slot.sent_time, 42);
        EXPECT_EQ(world.view_change_sent, c.slot.type == CMD_CHANGE_VIEW ? 1 : 0);
        EXPECT_EQ(run_stats.say_sent_count, c.slot.type == CMD_SAY ? 1u : 0u);
    }
}

// An empty slot is a success with its own counter, CNT_NONE. It stays out of all_sends, which
// counts real commands.
TEST_F(CommandSlotsTest, EmptySlotCountsAsSentWithoutTraffic)
{
    CommandSlot none = slot_of(CMD_NONE);
    EXPECT_EQ(send_slot(none), 1);
    EXPECT_EQ(run_stats.sent[CNT_NONE], 1u);
    EXPECT_EQ(run_stats.all_sends, 0u);
    EXPECT_TRUE(sent_by_agent(link, 20).empty());
}

// A width of 3 cannot be put into text, so the send fails with one fault, and sent_time keeps its
// 7. view_change_sent is set all the same, so it tells of an attempt and not of a delivered
// command.
TEST_F(CommandSlotsTest, BadViewWidthIsAFaultButStillMarksTheView)
{
    CommandSlot view = slot_of(CMD_CHANGE_VIEW);
    view.view_width = 3;
    view.sent_time = 7;
    EXPECT_EQ(send_slot(view), 0);
    EXPECT_EQ(run_stats.faults, 1u);
    EXPECT_EQ(run_stats.all_sends, 0u);
    EXPECT_EQ(run_stats.sent[CNT_CHANGE_VIEW], 0u);
    EXPECT_EQ(view.sent_time, 7);
    EXPECT_EQ(world.view_change_sent, 1);
    EXPECT_TRUE(sent_by_agent(link, 20).empty());
}

TEST_F(CommandSlotsTest, FailedBodyDoesNotKeepTheNeckBack)
{
    world.slots.body_slot = slot_of(99);  // a command no sender knows
    // Any cycle but the current 42, so the body command is not yet taken as sent.
    world.slots.body_slot.sent_time = 1;
    world.slots.neck_slot = slot_of(CMD_TURN_NECK);
    world.slots.neck_slot.neck_angle = -PI / 2;
    // The 1 comes from the neck command alone, as the body command failed.
    EXPECT_EQ(send_body_and_neck(), 1);
    EXPECT_EQ(world.slots.body_slot.sent_time, 42) << "the attempt takes the cycle";
    EXPECT_EQ(run_stats.faults, 1u);
    std::vector<std::string> got = sent_by_agent(link);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], "(turn_neck -90.000000)\n");

    world.slots.body_slot.type = CMD_NONE;
    world.slots.neck_slot.type = CMD_NONE;
    // Both slots are skipped before send_slot, which would have returned 1 and raised CNT_NONE.
    EXPECT_EQ(send_body_and_neck(), 0) << "empty slots are not sends";
    EXPECT_EQ(run_stats.sent[CNT_NONE], 0u);
}

// A kick sent marks me as a possible taker of the set play the referee's next play_on ends.
TEST_F(CommandSlotsTest, SentKickIsNotedForTheReferee)
{
    for (int type : {CMD_DASH, CMD_TURN, CMD_KICK}) {
        world.decision.kicked_since_referee = 0;
        // A fresh slot each round also puts sent_time back to 0, clearing the 42 left by the round
        // before.
        world.slots.body_slot = slot_of(type);
        world.slots.body_slot.kick_power = 15;
        EXPECT_EQ(send_body_and_neck(), 1);
        EXPECT_EQ(world.decision.kicked_since_referee, type == CMD_KICK ? 1 : 0) << type;
    }
}

// The first body request takes the slot; a later dash or turn in the same cycle returns 0 and
// leaves it alone. With full effort and no speed, the power of 30 reaches the wire unchanged.
TEST_F(CommandSlotsTest, FirstBodyCommandOfACycleIsTheOneSent)
{
    world.self.effort = 1.0;
    world.self.speed = 0.0;
    EXPECT_EQ(dash(30), 1);
    EXPECT_EQ(dash(80), 0);
    EXPECT_EQ(turn(PI / 4), 0);
    EXPECT_EQ(send_body_and_neck(), 1);
    EXPECT_EQ(sent_by_agent(link), std::vector<std::string>{"(dash 30.000000)\n"});
}

// Gathered commands are counted when their one datagram is out; a datagram the system refuses
// makes each of its commands a fault, and a kick in it is not noted for the referee.
TEST_F(CommandSlotsTest, GatheredCommandsCountWhenTheirDatagramIsOut)
{
    for (bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "sent");
        run_stats = RunStatistics{};
        world.decision.kicked_since_referee = 0;
        world.slots.body_slot = slot_of(CMD_KICK);
        world.slots.body_slot.kick_power = 50;
        world.slots.body_slot.sent_time = 1;
        world.slots.neck_slot = slot_of(CMD_TURN_NECK);
        begin_commands();
        // While gathering, a return of 1 means that a command was taken into the datagram, not
        // that it has left.
        EXPECT_EQ(send_body_and_neck(), 1);
        EXPECT_EQ(run_stats.all_sends, 0u) << "nothing is out yet";
        int fd = connection.socket;
        // An invalid descriptor makes the system refuse the datagram. The real one is kept in fd
        // and put back right after, since the link is still read and used below.
        if (refused)
            connection.socket = -1;
        EXPECT_EQ(send_commands(), refused ? 0 : 1);
        connection.socket = fd;
        EXPECT_EQ(run_stats.all_sends, refused ? 0u : 2u);
        EXPECT_EQ(run_stats.sent[CNT_KICK], refused ? 0u : 1u);
        EXPECT_EQ(run_stats.sent[CNT_TURN_NECK], refused ? 0u : 1u);
        // Faults are counted by command and not by datagram, so one refused datagram with a kick
        // and a neck turn gives 2.
        EXPECT_EQ(run_stats.faults, refused ? 2u : 0u);
        EXPECT_EQ(world.decision.kicked_since_referee, refused ? 0 : 1);
        std::vector<std::string> got = sent_by_agent(link);
        if (refused)
            EXPECT_TRUE(got.empty());
        else
            EXPECT_EQ(got, std::vector<std::string>{"(kick 50.000000 0.000000)\n(turn_neck 0.000000)\n"});
    }
    // send_commands ended the gathering even though its last datagram was refused, so this command
    // is not held back.
    EXPECT_EQ(send_slot(world.slots.neck_slot), 1);
    EXPECT_EQ(sent_by_agent(link).size(), 1u) << "outside the gathering each goes at once";
}
