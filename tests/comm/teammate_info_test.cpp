/*
 * Tests the spoken reports teammates exchange, from the state that makes a player speak to the
 * change a listener makes in its own world. Speaker tests fill the global world, call an announcer
 * or a whole decision step, and compare the text left in the say slot character by character.
 * Round-trip tests copy that text into a string, reset the same world as a listener and pass the
 * text to a reader. The copy has to be taken before the reset, because speaker and listener share
 * one world object. The last tests feed the readers broken texts and send complete hear messages
 * through the parser and the handler.
 */
#include "comm/teammate_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "comm/pass_announcements.h"
#include "decide/ball_situation.h"
#include "decide/decision_cycle.h"
#include "init/server_params.h"
#include "init/team_config.h"
#include "net/message_parser.h"
#include "sensoric/referee.h"
#include "skills/command_requests.h"
#include "support/fd_capture.h"
#include "support/world_fixture.h"
#include "world/geometry.h"

namespace {

// The exact text speaker_world must produce: cycle, two-digit number, then x, y and body direction
// padded to six characters each, then stamina. Changing a position, direction, stamina or cycle in
// speaker_world means changing these three constants too.
constexpr const char *INFO_HEAD = "Info(42) from 07 (-10.00   5.00   0.50) stm(7000.50) * ";
constexpr const char *BALL_BLOCK = "( 42 B  -5.00   3.00   0.50  -0.25 )";
constexpr const char *LONG_HEAD = "YouFirst(42) from 07 (-10.00   5.00   0.50) stm(7000.50) to ";

// Cuts off the prefix by taking what follows the first question mark, so the test's team name must
// not contain one. An empty slot gives an empty string, which the silent cases compare against.
std::string said()
{
    const char *q = std::strchr(world.slots.say_slot.say_text, '?');
    return q ? std::string(q + 1) : std::string();
}

// Player 7 at (-10, 5) facing 0.5 rad, in its see of cycle 42, with the ball moving near it.
void speaker_world(int unum = 7)
{
    // The reset comes first because the helpers after it write into the same global world; called
    // last, it would wipe what they set up.
    reset_test_world(1, unum);
    std::strcpy(team_config.team_name, "Ours");
    use_test_formation(ROLE_M, {-10, 5}, {0, 5});
    place_self(-10, 5, 0.5, 0.0, 42);
    world.self.stamina = 7000.5;
    place_ball(-5, 3, 0.5, -0.25);
}

// A listener at cycle 43 whose last see (41) did not show the ball (seen at 40).
void listener_world(int unum = 3, Vector2 at = {0, -20}, int goalie = 0)
{
    reset_test_world(1, unum, goalie);
    std::strcpy(team_config.team_name, "Ours");
    place_self(at.x, at.y, 0.0, 0.0, 43);
    world.field.see_time = 41;
    place_ball(30, 30);
    world.field.ball.time = 40;
    world.decision.current_behaviour = BH_NONE;
}

// Looks only at the first count entries and skips emptied ones, so a leftover number in an empty
// record is not taken for a player. The pointer leads into the live array, so a later world reset
// changes what it shows.
const PlayerState *record_with(const std::array<PlayerState, MAX_MATES> &l, int count, int unum)
{
    for (int i = 0; i < count; i++)
        if (l[i].time != TIME_EMPTY && l[i].unum == unum)
            return &l[i];
    return nullptr;
}

const PlayerState *mate_with(int unum) { return record_with(world.field.mates, world.field.view_ours, unum); }

// Repeats the loop of record_with because that function's parameter type is fixed to an array of
// MAX_MATES entries.
const PlayerState *opp_with(int unum)
{
    for (int i = 0; i < world.field.view_opps; i++)
        if (world.field.opps[i].time != TIME_EMPTY && world.field.opps[i].unum == unum)
            return &world.field.opps[i];
    return nullptr;
}

// Steps of the decision cycle with a stopped play mode (no behaviour speaks) until the first Info.
int steps_to_first_info(int unum)
{
    reset_test_world(1, unum);
    std::strcpy(team_config.team_name, "Ours");
    use_test_formation(ROLE_M, {-10, 5}, {0, 5});
    place_self(-10, 5, 0.0, 0.0, 100);
    world.field.play_mode = PM_OFFSIDE_L;
    for (int step = 1; step <= 20; step++) {
        capture_fd(2, [] { decide_step(); });
        if (said().rfind("Info(100) from ", 0) == 0)
            return step;
    }
    return 0;
}

}  // namespace

TEST(TeammateInfo, FirstInfoFollowsTheNumber)
{
    // The results fit an Info falling due when the count reaches 10, with one added per silent
    // step. Player 3 starts at 3 and has 3 + 7 = 10 at step 8; player 2 starts at 8 and has 8 + 2
    // = 10 at step 3.
    EXPECT_EQ(steps_to_first_info(4), 1);  // starts at 10
    EXPECT_EQ(world.decision.cycles_since_info, 0);
    EXPECT_EQ(steps_to_first_info(3), 8);  // starts at 3
    EXPECT_EQ(steps_to_first_info(11), 1);
    EXPECT_EQ(steps_to_first_info(2), 3);  // starts at 8
}

TEST(TeammateInfo, NoInfoWhileTheBallIsInTheOpponentsPenaltyArea)
{
    reset_test_world(1, 4);
    std::strcpy(team_config.team_name, "Ours");
    use_test_formation(ROLE_M, {-10, 5}, {0, 5});
    place_self(20, 5, 0.0, 0.0, 100);
    world.field.play_mode = PM_OFFSIDE_L;
    // The three points are the middle of the area's front line and two of its corners, so the
    // border itself counts as inside. Player 4 starts with its Info already due, which leaves the
    // ball's place as the reason for silence, and each withheld Info must still raise the count by
    // one.
    for (Vector2 b : {Vector2{40, 0}, Vector2{36, 20.16}, Vector2{52.5, -20.16}}) {
        place_ball(b.x, b.y);
        int before = world.decision.cycles_since_info;
        capture_fd(2, [] { decide_step(); });
        EXPECT_EQ(said(), "") << b.x << " " << b.y;
        EXPECT_EQ(world.decision.cycles_since_info, before + 1);
    }
    // Just 0.1 in front of the line at x = 36 the overdue Info goes out at once, and the count
    // returns to 0.
    place_ball(35.9, 0);
    capture_fd(2, [] { decide_step(); });
    EXPECT_EQ(said().rfind("Info(100) from 04 ", 0), 0u) << said();
    EXPECT_EQ(world.decision.cycles_since_info, 0);

    // A refused say (the slot is taken) keeps the count running.
    world.decision.cycles_since_info = 20;
    world.decision.announce_countdown = 1;
    world.pass_exec.receiver = -1;
    capture_fd(2, [] { decide_step(); });
    EXPECT_EQ(said().rfind("Passing ", 0), 0u) << said();
    // The pass announcement takes 5 off the count and the step without an Info adds 1, giving 16.
    // That is still above 10, so the Info stays due.
    EXPECT_EQ(world.decision.cycles_since_info, 20 - 5 + 1);
}

TEST(TeammateInfo, InfoReportsRecentNumberedPlayersOnThePitch)
{
    // With the report at cycle 42, the age limits differ by side: an opponent may be 5 cycles old
    // (37) but not 6 (36), a teammate 3 cycles old (39) but not 4 (38). The blocks must come out
    // as ball, opponents, then teammates. In the two-letter tag, O or T gives the side and G or P
    // tells a goalie from a field player; a stamina of -1.00 means unknown.
    speaker_world();
    add_opp(9, 20, -10);
    add_opp(1, 50, 0).goalie = 1;
    world.field.opps[1].time = 37;  // 5 cycles old: still reported
    add_opp(4, 10, 10).time = 36;   // too old
    add_opp(-1, 0, 0);              // no number
    add_opp(3, 55, 0);              // off the pitch
    PlayerState &two = add_mate(2, -40, 0);
    two.time = 39;
    two.stamina = 5000;
    add_mate(5, -20, -10).time = 38;  // too old for a teammate
    add_mate(6, 0, -36.5);            // off the pitch
    ASSERT_EQ(announce_info(), 1);
    EXPECT_EQ(said(), std::string(INFO_HEAD) + BALL_BLOCK + "( 42 OP 9  20.00 -10.00  -1.00 )" +
                          "( 37 OG 1  50.00   0.00  -1.00 )" + "( 39 TP 2 -40.00   0.00 5000.00 )");
    // The slot holds team name, cycle and a question mark before the text. This prefix uses up
    // part of the slot's length, which the room calculation has to respect.
    EXPECT_EQ(std::string(world.slots.say_slot.say_text).rfind("Ours 42 ?Info(42)", 0), 0u);

    // Without a body direction there is nothing to report from.
    speaker_world();
    world.self.body_dir = DIR_ERR;
    EXPECT_EQ(announce_info(), 0);
    EXPECT_EQ(world.slots.say_slot.type, CMD_NONE);
}

// Each case starts from a fresh speaker world and spoils one condition, so a failure points at a
// single rule. The expected texts keep the stamp 42 even when body_time moves to 43 or 44: the
// stamp does not follow the body time, while the block disappears once the two are 2 cycles apart.
TEST(TeammateInfo, BallBlockOnlyForAFreshBallOfKnownMotion)
{
    struct Case {
        const char *what;
        void (*change)();
        bool block;
    } cases[] = {
        {"seen now", [] {}, true},
        {"seen in the previous cycle's see", [] { world.self.body_time = 43; }, true},
        {"see two cycles old", [] { world.self.body_time = 44; }, false},
        {"not in the last see", [] { world.field.ball.time = 41; }, false},
        {"motion unknown", [] { world.field.ball.vdir = DIR_ERR; }, false},
        {"velocity not estimated", [] { world.field.ball.vel_known = 0; }, false},
        {"contested", [] { world.field.ball_contested = 1; }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        speaker_world();
        c.change();
        ASSERT_EQ(announce_info(), 1);
        EXPECT_EQ(said(), c.block ? std::string(INFO_HEAD) + BALL_BLOCK : std::string(INFO_HEAD));
        // The slot must be emptied by hand between the two announcements, since a taken slot
        // refuses a second say.
        world.slots.say_slot = CommandSlot{};
        PlayerState mate{};
        mate.unum = 9;
        ASSERT_EQ(announce_you_first(mate), 1);
        EXPECT_EQ(said(), std::string(LONG_HEAD) + (c.block ? std::string("9 ") + BALL_BLOCK : "9 "));
    }
}

// Pieces are appended while the whole say, with its "Ours 42 ?" prefix, stays within the 511
// characters of the slot (the text itself within 510); the first that does not fit ends the
// message even if a later one would.
TEST(TeammateInfo, InfoStopsAtTheFirstBlockThatWouldBeCut)
{
    speaker_world();
    // The prefix is 9 characters long, so 511 - 9 = 502 remain for the text.
    const std::size_t limit = 511 - std::strlen("Ours 42 ?");
    ASSERT_EQ(say_text_room(), static_cast<int>(limit));
    const std::string block = "( 42 OP 5 -10.00  10.00  -1.00 )";
    // Head and ball block take 55 + 36 = 91 characters, leaving 411. Blocks of 32 fit 12 times,
    // and after 11 of them 411 - 352 = 59 characters remain for the last opponent. Rounding down
    // guarantees that this room is at least one whole block.
    const std::size_t fixed = std::strlen(INFO_HEAD) + std::strlen(BALL_BLOCK);
    const int whole = static_cast<int>((limit - fixed) / block.size());
    const std::size_t room = limit - fixed - (whole - 1) * block.size();  // for the last opponent
    ASSERT_GT(whole, 3);
    ASSERT_GE(room, block.size());
    for (int extra : {0, 1}) {
        SCOPED_TRACE(extra);
        // The world is built anew for each pass, otherwise the opponents and the taken slot of the
        // first pass would spoil the second.
        speaker_world();
        for (int i = 0; i < whole - 1; i++)
            add_opp(5, -10, 10);
        // Stamina digits make the last opponent's block exactly fill the room, or one more.
        std::size_t width = room - (block.size() - 6) + extra;
        // A block without its six-character stamina field has 26 characters, so the stamina must
        // be 59 - 26 = 33 wide, or 34 to overflow. 2 * 10^29 prints as 30 digits plus ".00", which
        // is 33. The factor 2 keeps the value well away from a power of ten, where a rounding
        // error in pow could cost a digit.
        add_opp(6, -10, 10).stamina = 2 * std::pow(10.0, static_cast<double>(width - 4));
        add_mate(8, -20, 0);  // short, but after the block that did not fit
        ASSERT_EQ(announce_info(), 1);
        std::string text = said();
        // When the long block is refused the text ends after the eleventh opponent, at 502 - 59 =
        // 443 characters. Teammate 8 would fit into the 59 that are left, so its absence shows
        // that writing stops there instead of skipping ahead.
        EXPECT_EQ(text.size(), extra ? limit - room : limit);
        EXPECT_EQ(text.find("( 42 OP 6 ") != std::string::npos, extra == 0);
        EXPECT_EQ(text.find(" TP "), std::string::npos);
        EXPECT_EQ(text.back(), ')');
    }

    // A whole team in view: every block that is said arrives complete.
    speaker_world();
    // The numbers repeat through 1 to 11 so that the arrays can be filled completely while each
    // record keeps a number that may be reported.
    for (int i = 0; i < MAX_OPPS; i++)
        add_opp(1 + i % 11, -50 + 4 * i, -30 + 2 * i);
    for (int i = 0; i < MAX_MATES; i++)
        add_mate(1 + i % 11, -50 + 5 * i, 30 - 3 * i);
    ASSERT_EQ(announce_info(), 1);
    std::string text = said();
    EXPECT_LE(text.size(), limit);
    // Shows that the message ended for lack of room and not for lack of players: the space left
    // over must be smaller than one more block, which has 33 characters when the number has two
    // digits.
    EXPECT_GT(text.size() + block.size() + 1, limit);  // numbers of one or two digits
    EXPECT_EQ(text.back(), ')');

    // A short prefix leaves the text its own cap of 510.
    team_config.team_name[0] = '\0';
    // The prefix shrinks to a space, the digit 1, a space and the question mark. That is 4
    // characters, so the 511 bound gives 507, which is already below the text's own 510.
    world.self.body_time = 1;
    EXPECT_EQ(say_text_room(), 511 - 4);
}

TEST(TeammateInfo, YouFirstNamesTheMateByNumberOrPosition)
{
    PlayerState mate{};
    mate.unum = -1;
    mate.x = -20;
    mate.y = 2;
    speaker_world();
    // A mate without a number is named by its coordinates in parentheses, and the ball block
    // follows them.
    ASSERT_EQ(announce_you_first(mate), 1);
    EXPECT_EQ(said(), std::string(LONG_HEAD) + "(-20.00   2.00) " + BALL_BLOCK);

    speaker_world();
    world.self.body_dir = DIR_ERR;
    EXPECT_EQ(announce_you_first(mate), 0);  // neither a number nor a direction to place it
    EXPECT_EQ(world.slots.say_slot.type, CMD_NONE);
    mate.unum = 9;
    ASSERT_EQ(announce_you_first(mate), 1);
    // Without a body direction the speaker leaves out both its own position and the ball block;
    // number, stamina and the mate's number remain.
    EXPECT_EQ(said(), "YouFirst(42) from 07 stm(7000.50) to 9 ");
}

// The fastest teammate faces away from the ball deep in our half.
void you_first_world()
{
    reset_test_world(1, 7);
    std::strcpy(team_config.team_name, "Ours");
    server_params.player_speed_max = 1.0;
    place_self(-30, 0, 0);
    use_test_formation(ROLE_M, {-30, 0}, {-30, 0});
    place_ball(-20, 0).vdir = DIR_ERR;
    add_opp(9, -10, 0);
    add_mate(2, -25, 0).fdir = PI;
}

TEST(TeammateInfo, BallSituationSaysYouFirst)
{
    const std::string you_first = "YouFirst(10) from 07 (-30.00   0.00   0.00) stm(8000.00) to 2 ";
    you_first_world();
    analyse_ball_situation();
    EXPECT_EQ(said(), you_first);
    EXPECT_EQ(world.decision.you_first_holdoff, 10);

    // The see road's analysis stays silent: its say would be emptied before the next sending.
    you_first_world();
    analyse_ball_situation(0);
    EXPECT_EQ(said(), "");
    EXPECT_EQ(world.decision.you_first_holdoff, 0);

    // The decision step says it; a due Info waits for the next step.
    you_first_world();
    world.field.play_mode = PM_OFFSIDE_L;
    world.decision.cycles_since_info = 20;
    capture_fd(2, [] { decide_step(); });
    EXPECT_EQ(said(), you_first);
    // The step that says it also counts the new holdoff of 10 down by one, so 9 is left, where the
    // bare analysis above leaves 10.
    EXPECT_EQ(world.decision.you_first_holdoff, 9);
    EXPECT_EQ(world.decision.cycles_since_info, 21);
}

TEST(TeammateInfo, InfoRoundTrip)
{
    speaker_world();
    add_opp(9, 20, -10);
    add_opp(1, 50, 0).goalie = 1;
    PlayerState &two = add_mate(2, -40, 0);
    two.time = 39;
    two.stamina = 5000;
    ASSERT_EQ(announce_info(), 1);
    // The text is copied out here because listener_world resets the slot it stands in.
    std::string text = said();

    listener_world();
    ASSERT_EQ(read_info(text.c_str(), -30.0), 1);
    const PlayerState *speaker = mate_with(7);
    ASSERT_NE(speaker, nullptr);
    EXPECT_EQ(speaker->time, 41);  // the message is newer than my see: dated to it
    EXPECT_DOUBLE_EQ(speaker->x, -10.0);
    EXPECT_DOUBLE_EQ(speaker->y, 5.0);
    EXPECT_NEAR(speaker->dist, std::hypot(10.0, 25.0), 1e-9);
    // The listener's body direction is 0, so a voice from -30 degrees gives -PI / 6. The two
    // positions alone would give about 112 degrees; the record must hold the heard direction,
    // while the distance comes from the coordinates.
    EXPECT_NEAR(speaker->dir, -PI / 6, 1e-12);  // from where the voice came
    EXPECT_DOUBLE_EQ(speaker->stamina, 7000.5);
    EXPECT_TRUE(is_dir_err(speaker->vdir));
    EXPECT_TRUE(is_dir_err(speaker->fdir));
    EXPECT_EQ(speaker->vel, 0.0);

    const PlayerState *nine = opp_with(9), *keeper = opp_with(1), *mate2 = mate_with(2);
    ASSERT_NE(nine, nullptr);
    ASSERT_NE(keeper, nullptr);
    ASSERT_NE(mate2, nullptr);
    EXPECT_EQ(nine->time, 42);
    EXPECT_DOUBLE_EQ(nine->x, 20.0);
    EXPECT_DOUBLE_EQ(nine->y, -10.0);
    EXPECT_EQ(nine->goalie, 0);
    EXPECT_EQ(keeper->goalie, 1);
    EXPECT_EQ(mate2->time, 39);
    EXPECT_DOUBLE_EQ(mate2->stamina, 5000.0);
    EXPECT_TRUE(is_dir_err(mate2->fdir));
    EXPECT_EQ(world.field.view_ours, 2);
    EXPECT_EQ(world.field.view_opps, 2);

    // The ball of cycle 42, moved on to my cycle 43.
    const BallState &b = world.field.ball;
    // The ball keeps the time of the report, 42, although its values are carried one cycle
    // further: x is -5 + 0.5 = -4.5, y is 3 - 0.25 = 2.75, and the velocity is multiplied by the
    // ball decay once.
    EXPECT_EQ(b.time, 42);
    EXPECT_EQ(b.conf, 7);
    EXPECT_NEAR(b.x, -4.5, 1e-9);
    EXPECT_NEAR(b.y, 2.75, 1e-9);
    EXPECT_NEAR(b.vx, 0.5 * server_params.ball_decay, 1e-9);
    EXPECT_NEAR(b.vy, -0.25 * server_params.ball_decay, 1e-9);
    EXPECT_EQ(world.field.heard_update, 1);

    // Heard in the cycle of the message itself: dated to my body time, ball not moved on.
    listener_world();
    world.self.body_time = 42;
    world.field.see_time = 42;
    ASSERT_EQ(read_info(text.c_str(), 10.0), 1);
    EXPECT_EQ(mate_with(7)->time, 42);
    EXPECT_NEAR(world.field.ball.x, -5.0, 1e-9);
}

// A heard ball is taken when it is at most one cycle old, newer than the listener's own, and the
// listener is no goalie. Refusing it must not fail the reading: the call still returns 1 and the
// speaker is still recorded.
TEST(TeammateInfo, HeardBallRules)
{
    const char *text = "Info(42) from 07 (-10.00   5.00   0.50) stm(7000.50) * ( 42 B  -5.00   3.00   0.50  -0.25 )";
    struct Case {
        const char *what;
        int body_time, ball_time, goalie;
        bool taken;
    } cases[] = {
        {"one cycle old", 43, 40, 0, true},
        {"two cycles old", 44, 40, 0, false},
        {"not newer than mine", 43, 42, 0, false},
        {"goalie", 43, 40, 1, false},
        {"goalie, current", 42, 40, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        listener_world(3, {0, -20}, c.goalie);
        world.self.body_time = c.body_time;
        world.field.ball.time = c.ball_time;
        ASSERT_EQ(read_info(text, 0.0), 1);
        // The time alone is not enough, because one case starts with an own ball of cycle 42. The
        // heard ball has a negative x and the listener's own is at 30.
        EXPECT_EQ(world.field.ball.time == 42 && world.field.ball.x < 0, c.taken);
        EXPECT_EQ(world.field.heard_update, c.taken ? 1 : 0);
        EXPECT_NE(mate_with(7), nullptr);
    }
}

// One teammate block against the records a listener already has.
TEST(TeammateInfo, BlocksMatchByNumberOrPosition)
{
    // A report joins a record with the same number at whatever distance, or else one close by,
    // even if that carries another number. The joined record keeps a number it already has, and a
    // reported stamina replaces only an unknown -1, even when the record itself is newer. With no
    // match, a second record appears.
    struct Case {
        const char *what;
        const char *block;
        int unum;
        Vector2 at;
        int time;
        double stamina;
        int count;       // teammate records afterwards
        int unum_after;  // of record 0
        Vector2 pos_after;
        double stamina_after;
    } cases[] = {
        {"same number far away", "( 39 TP 2 -40.00 0.00 5000.00 )", 2, {10, 10}, 30, -1, 1, 2, {-40, 0}, 5000},
        {"unnumbered nearby", "( 39 TP 2 -40.00 0.00 5000.00 )", -1, {-39, 0.5}, 30, -1, 1, 2, {-40, 0}, 5000},
        {"other number nearby", "( 39 TP 2 -40.00 0.00 5000.00 )", 4, {-39, 0.5}, 30, 300, 1, 4, {-40, 0}, 300},
        {"unnumbered far away", "( 39 TP 2 -40.00 0.00 5000.00 )", -1, {-30, 0}, 30, -1, 2, -1, {-30, 0}, -1},
        {"newer record of the same", "( 39 TP 2 -40.00 0.00 5000.00 )", 2, {-38, 0}, 40, -1, 1, 2, {-38, 0}, 5000},
        {"as new as the report", "( 39 TP 2 -40.00 0.00 5000.00 )", 2, {-38, 0}, 39, 20, 1, 2, {-38, 0}, 20},
        {"unknown number nearby", "( 39 TP -1 -40.00 0.00 -1.00 )", 6, {-39.5, 0}, 30, -1, 1, 6, {-40, 0}, -1},
        {"unknown number far away", "( 39 TP -1 -40.00 0.00 -1.00 )", 6, {-20, 0}, 30, -1, 2, 6, {-20, 0}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        listener_world();
        PlayerState &r = add_mate(c.unum, c.at.x, c.at.y);
        r.time = c.time;
        r.stamina = c.stamina;
        std::string text = std::string(INFO_HEAD) + c.block;
        ASSERT_EQ(read_info(text.c_str(), 0.0), 1);
        const PlayerState *seven = mate_with(7);
        ASSERT_NE(seven, nullptr);
        // One more than the table says, because the speaker, number 7, gets a record of its own
        // from the head of the message.
        EXPECT_EQ(world.field.view_ours, c.count + 1);
        const PlayerState &first = world.field.mates[0];
        EXPECT_EQ(first.unum, c.unum_after);
        EXPECT_DOUBLE_EQ(first.x, c.pos_after.x);
        EXPECT_DOUBLE_EQ(first.y, c.pos_after.y);
        EXPECT_DOUBLE_EQ(first.stamina, c.stamina_after);
        // A record that ended at x = -40 took the report and carries its time 39; the others must
        // keep the time they had.
        EXPECT_EQ(first.time, std::max(c.time, c.pos_after.x == -40 ? 39 : c.time));
        if (c.count == 2) {
            // Accepts either order of the speaker and the new teammate in the array, since that
            // order is not part of the rule.
            const PlayerState &added = world.field.mates[1].unum == 7 ? world.field.mates[2] : world.field.mates[1];
            EXPECT_DOUBLE_EQ(added.x, -40.0);
            EXPECT_EQ(added.time, 39);
        }
    }

    // Opponents: a goalie letter flags the record; a recent own sighting refuses the report.
    listener_world();
    add_opp(1, 48, 0).time = 30;
    add_opp(5, 0, 0);  // seen in my last see
    std::string text = std::string(INFO_HEAD) + "( 39 OG 1 50.00 1.00 -1.00 )( 39 OP 5 3.00 3.00 -1.00 )";
    ASSERT_EQ(read_info(text.c_str(), 0.0), 1);
    EXPECT_EQ(world.field.opps[0].goalie, 1);
    EXPECT_DOUBLE_EQ(world.field.opps[0].x, 50.0);
    EXPECT_DOUBLE_EQ(world.field.opps[1].x, 0.0);
    EXPECT_EQ(world.field.view_opps, 2);
}

TEST(TeammateInfo, UpdateHeardPlayerNeverMakesARecordOlder)
{
    PlayerState r{};
    // Runs before the world is set up on purpose: with a null record the call must simply return.
    update_heard_player(10, 4, 50, {1, 1}, nullptr, 1);  // no record: nothing to do

    reset_test_world();
    // The distance is measured from the own position, so the player has to stand at the origin for
    // (3, 4) to give 5 and (6, 8) to give 10.
    place_self(0, 0, 0, 0, 10);
    empty_player(r);
    update_heard_player(8, 12, 300, {3, 4}, &r, 1);
    EXPECT_EQ(r.unum, -1);  // no uniform number
    EXPECT_EQ(r.goalie, 1);
    EXPECT_EQ(r.time, 8);
    EXPECT_DOUBLE_EQ(r.dist, 5.0);
    EXPECT_DOUBLE_EQ(r.stamina, 300);
    EXPECT_TRUE(is_dir_err(r.fdir));
    EXPECT_TRUE(is_dir_err(r.vdir));

    // Passing goalie 0 here must not clear the flag set before: it can be raised by a report but
    // is not lowered by one.
    update_heard_player(8, 4, 200, {6, 8}, &r, 0);  // same age: number only
    EXPECT_EQ(r.unum, 4);
    EXPECT_EQ(r.goalie, 1);
    EXPECT_DOUBLE_EQ(r.x, 3);
    EXPECT_DOUBLE_EQ(r.stamina, 300);
    update_heard_player(7, 5, 200, {6, 8}, &r, 0);  // older: nothing but the keeper flag rule
    EXPECT_EQ(r.unum, 4);
    EXPECT_DOUBLE_EQ(r.x, 3);
    update_heard_player(9, 5, 200, {6, 8}, &r, 0);  // newer: moves, keeps its number
    EXPECT_EQ(r.unum, 4);
    EXPECT_EQ(r.time, 9);
    EXPECT_DOUBLE_EQ(r.dist, 10.0);
    EXPECT_EQ(r.goalie, 1);
}

// How strongly a listener reacts depends on how surely it is meant: named by number it goes for
// the ball, placed near the given position it only looks for it. A listener 5 away from that
// position does nothing. If the speaker gives no direction, even a player who is not named looks
// for the ball. A current own sighting of the ball leaves the behaviour unchanged.
TEST(TeammateInfo, YouFirstRoundTrips)
{
    PlayerState nine{};
    nine.unum = 9;
    PlayerState someone{};
    someone.unum = -1;
    someone.x = -20;
    someone.y = 2;
    struct Case {
        const char *what;
        PlayerState *mate;
        int speaker_blind;
        int listener;
        Vector2 at;
        int goalie;
        int ball_seen_at;  // listener's ball time; its see is at 41, or 43 when the ball is 43
        BehaviourId behaviour;
        bool ball_taken;
        // Rows that leave out this last value get normal play.
        int play_mode = PM_PLAY_ON;
    } cases[] = {
        {"named", &nine, 0, 9, {-18, 4}, 0, 40, BH_INTERCEPT_BALL, true},
        {"named, saw the ball itself", &nine, 0, 9, {-18, 4}, 0, 43, BH_NONE, false},
        {"named goalie", &nine, 0, 9, {-18, 4}, 1, 40, BH_INTERCEPT_BALL, false},
        {"another is named", &nine, 0, 8, {-18, 4}, 0, 40, BH_NONE, true},
        {"placed near me", &someone, 0, 11, {-19, 2.5}, 0, 40, BH_SEE_BALL, true},
        {"placed elsewhere", &someone, 0, 11, {-25, 2}, 0, 40, BH_NONE, true},
        {"blind speaker names me", &nine, 1, 9, {-18, 4}, 0, 40, BH_SEE_BALL, false},
        {"blind speaker names another", &nine, 1, 8, {-18, 4}, 0, 40, BH_SEE_BALL, false},
        // At our set play the taker keeps to it: running at the still ball kicks it in blind.
        {"named at our kick-in", &nine, 0, 9, {-18, 4}, 0, 40, BH_KICKIN, true, PM_KICK_IN_L},
        {"placed near me at their free kick", &someone, 0, 11, {-19, 2.5}, 0, 40, BH_KICKIN, true, PM_FREE_KICK_R},
        {"blind speaker at our goal kick", &nine, 1, 9, {-18, 4}, 0, 40, BH_KICKIN, false, PM_GOAL_KICK_L},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        speaker_world();
        if (c.speaker_blind)
            world.self.body_dir = DIR_ERR;
        ASSERT_EQ(announce_you_first(*c.mate), 1);
        std::string text = said();

        listener_world(c.listener, c.at, c.goalie);
        // Age 30 and stamina -1 make the record one the message may update, so an unchanged x of
        // -12 can only mean that a blind speaker gave no position.
        add_mate(7, -12, 6).stamina = -1;  // the speaker, where I saw it last
        world.field.mates[0].time = 30;
        if (c.ball_seen_at == 43)
            world.field.see_time = 43;
        world.field.ball.time = c.ball_seen_at;
        world.field.play_mode = c.play_mode;
        // The taker's behaviour is set beforehand so that the set-play rows can show it survives
        // the call.
        if (c.play_mode != PM_PLAY_ON)
            world.decision.current_behaviour = BH_KICKIN;
        ASSERT_EQ(read_you_first(text.c_str(), 20.0), 1);
        EXPECT_EQ(world.decision.current_behaviour, c.behaviour);
        EXPECT_EQ(world.field.ball.time == 42, c.ball_taken);
        const PlayerState &speaker = world.field.mates[0];
        EXPECT_DOUBLE_EQ(speaker.stamina, 7000.5);
        if (c.speaker_blind) {
            EXPECT_DOUBLE_EQ(speaker.x, -12.0);
        } else {
            EXPECT_DOUBLE_EQ(speaker.x, -10.0);
            // Here the speaker is dated to the message's own cycle, 42, unlike an Info, whose
            // speaker is dated to the listener's last see, 41.
            EXPECT_EQ(speaker.time, 42);
        }
        if (c.ball_taken) {
            EXPECT_NEAR(world.field.ball.x, -4.5, 1e-9);  // moved on to my cycle 43
            EXPECT_EQ(world.field.ball.conf, 7);
            EXPECT_EQ(world.field.heard_update, 1);
        }
    }

    // A blind speaker unknown to me makes no record.
    speaker_world();
    world.self.body_dir = DIR_ERR;
    ASSERT_EQ(announce_you_first(nine), 1);
    std::string text = said();
    // Without a position in the text there is nothing to place a new record with, so the list
    // stays empty although the message is accepted.
    listener_world(9, {-18, 4});
    ASSERT_EQ(read_you_first(text.c_str(), 0.0), 1);
    EXPECT_EQ(world.field.view_ours, 0);
}

TEST(TeammateInfo, ReadersRejectOrSurviveMalformedTexts)
{
    std::string long_info = std::string(INFO_HEAD) + BALL_BLOCK + std::string(600, ' ');
    // The two numbers are the expected return values. A text is refused when its head is
    // incomplete, its cycle does not fit an int or, for an Info, it is too long. Once the head is
    // readable the call returns 1, and damaged blocks behind it are dropped one by one.
    struct Case {
        std::string text;
        int info, you_first;
    } cases[] = {
        {"", 0, 0},
        {"Info", 0, 0},
        {"Info(42) from 07", 0, 0},
        {"Info(42) from 07 (1 2 3) stm(", 0, 0},
        {"Info(99999999999) from 07 (1 2 3) stm(4)", 0, 0},
        {long_info, 0, 0},
        {"Info(42) from 07 (1 2 3) stm(4)", 1, 0},
        {"Info(42) from 07 (nan 2 3) stm(4) * ( 42 TP 2 inf 0 1 )( 42 B nan 1 2 3 )", 1, 0},
        {"Info(42) from 07 (1e300 2 3) stm(4) * ( 42 TP 2 1e300 0 1 )( 42 B 1 1 1e300 3 )", 1, 0},
        {"Info(42) from 07 (-40 2 3) stm(4) * ( 42 TP 2 -40.00 0.00 50", 1, 0},  // cut on the way
        {"Info(42) from 07 (-40 2 3) stm(4) * ) ) (( 42 ) ( 42 XX 1 2 3 )( 42 T", 1, 0},
        {"Passing 0 from 07 ( 10.000  -5.000) to all. Ball(42( 10.500  -5.000)(  1.000   0.500))", 0, 0},
        {"YouFirst", 0, 0},
        {"YouFirst(42) from", 0, 0},
        {"YouFirst(99999999999) from 7", 0, 0},
        {"YouFirst(42) from 7", 0, 1},
        {"YouFirst(42) from 7x(", 0, 1},
        {"YouFirst(42) from 7 stm(", 0, 1},
        {"YouFirst(42) from 7 (1 2", 0, 1},
        {"YouFirst(42) from 7 (1 2 3) stm(4) to", 0, 1},
        {"YouFirst(42) from 7 (nan 2 3) stm(inf) to 3 ( 42 B nan 1 1 1 )", 0, 1},
        {"YouFirst(42) from 7 (1 2 3) stm(4) to (", 0, 1},
        {"YouFirst(42) from 7 (1 2 3) stm(4) to 3 ( 42 X 1 1 1 1 )", 0, 1},
        {"YouFirst(42) from 99 stm(4) to 3 ", 0, 1},
    };
    // Both readers get every text in the same world, which also shows that each one turns down the
    // other's messages.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.substr(0, 70));
        listener_world();
        EXPECT_EQ(read_info(c.text.c_str(), 0.0), c.info);
        EXPECT_EQ(read_you_first(c.text.c_str(), 0.0), c.you_first);
        // The listener's ball must stay at cycle 40, since each ball block in the table has a bad
        // tag or a value that is not finite or far too large. Likewise teammate 2 must not appear,
        // even from the block that breaks off inside its stamina.
        EXPECT_EQ(world.field.ball.time, 40);
        EXPECT_EQ(mate_with(2), nullptr);
        for (int i = 0; i < world.field.view_ours; i++) {
            const PlayerState &m = world.field.mates[i];
            EXPECT_NE(m.time, TIME_EMPTY);
            EXPECT_TRUE(std::isfinite(m.x) && std::isfinite(m.y) && std::isfinite(m.stamina));
        }
    }
    EXPECT_EQ(read_info(nullptr, 0.0), 0);
    EXPECT_EQ(read_you_first(nullptr, 0.0), 0);

    // No hear direction, or no own direction: an Info is not for reading.
    listener_world();
    std::string info = std::string(INFO_HEAD) + BALL_BLOCK;
    EXPECT_EQ(read_info(info.c_str(), 3600.0), 0);
    EXPECT_EQ(read_you_first((std::string(LONG_HEAD) + "3 ").c_str(), 3600.0), 0);
    world.self.body_dir = DIR_ERR;
    EXPECT_EQ(read_info(info.c_str(), 0.0), 0);
    EXPECT_EQ(world.field.view_ours, 0);
}

// The server's hear message through the parser and the hear handler to the readers.
TEST(TeammateInfo, HeardThroughTheHearHandler)
{
    // The parser needs a writable buffer, so the message is copied, and the copy lives until the
    // handler is done. A failed ASSERT leaves only this lambda, not the test, so the checks after
    // the call still run.
    auto hear = [](const std::string &datagram) {
        std::string copy = datagram;
        SensorRecord r;
        ASSERT_EQ(parse_message(copy.data(), r, "Ours"), 1);
        ASSERT_EQ(r.kind, SENSOR_HEAR);
        handle_hear(r.hear);
    };

    listener_world();
    // The last parenthesis closes the hear message itself and comes on top of the one closing the
    // final block. Direction -90 must arrive in the speaker's record as -PI / 2.
    hear("(hear 43 -90 Ours 42 ?" + std::string(INFO_HEAD) + BALL_BLOCK + "( 42 OP 9  20.00 -10.00  -1.00 ))");
    const PlayerState *speaker = mate_with(7);
    ASSERT_NE(speaker, nullptr);
    EXPECT_NEAR(speaker->dir, -PI / 2, 1e-12);
    EXPECT_NE(opp_with(9), nullptr);
    EXPECT_EQ(world.field.ball.time, 42);
    EXPECT_EQ(world.decision.cycles_since_info, 3);  // an Info is no pass announcement

    listener_world(9, {-18, 4});
    hear("(hear 43 12 Ours 42 ?" + std::string(LONG_HEAD) + "9 " + BALL_BLOCK + ")");
    EXPECT_EQ(world.decision.current_behaviour, BH_INTERCEPT_BALL);
    EXPECT_EQ(world.field.ball.time, 42);
    EXPECT_NE(mate_with(7), nullptr);

    // Another team's says are not read.
    listener_world(9, {-18, 4});
    // This message still parses as a hear message, as the lambda asserts, so it is the foreign
    // team name that must keep it from having an effect.
    hear("(hear 43 12 Theirs 42 ?" + std::string(LONG_HEAD) + "9 " + BALL_BLOCK + ")");
    EXPECT_EQ(world.decision.current_behaviour, BH_NONE);
    EXPECT_EQ(world.field.view_ours, 0);
}
