/*
 * Sends texts through handle_hear and checks which fields of the global world change and which
 * keep their value. A case first calls stir_world to set known starting values, then delivers one
 * or more HearInfo messages, then compares field by field. SAME in a table stands for the starting
 * value. The world is shared by all the tests, so without stir_world a case would start from what
 * the one before left behind.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "init/team_config.h"
#include "net/play_modes.h"
#include "sensoric/referee.h"
#include "support/world_fixture.h"
#include "world/world_state.h"

namespace {

constexpr int SAME = -1;  // the field keeps the value it had

// A world in which every field a referee text may touch holds a recognisable value.
void stir_world(int side, int goalie)
{
    // Parameters and reset come first, because the reset would wipe out values written before it.
    // The numbers below are chosen to differ from what a referee text would write, for instance 50
    // cycles against 0.
    set_test_server_params();
    reset_test_world(side, 1, goalie);
    std::strcpy(team_config.team_name, "Blue");
    // None of the tables expects PM_ERROR, so a recognised play mode always counts as a change
    // from here.
    world.field.play_mode = PM_ERROR;
    world.field.ball.time = 33;
    world.field.kickoff_phase = 1;
    world.decision.setplay_ball_stored = 1;
    world.decision.redecide = 0;
    world.decision.cycles_since_play_mode_change = 50;
    world.decision.current_behaviour = BH_OFFENSIVE_POS;
    world.own_goalie_has_ball = 1;
    world.goalie_moves_used = 2;
    world.stop_flag = 0;
}

// Delivers one text as the referee's at cycle 100. The text must fit h.text, as strcpy does not
// check the length.
void hear_referee(const char *text)
{
    HearInfo h{};
    h.time = 100;
    h.sender = HEAR_REFEREE;
    std::strcpy(h.text, text);
    handle_hear(h);
}

}  // namespace

TEST(Referee, EveryPlayModeWithItsEffects)
{
    // Several texts can lead to one mode: the number behind a goal is dropped, so goal_r_12 gives
    // PM_GOAL_R, and an indirect free kick counts as a plain one. Free kicks leave goalie_has_ball
    // alone, since one follows our goalie's own catch. Of the modes here, play_on and the kick-ins
    // set the goalie's moves back to 0.
    struct Case {
        const char *text;
        int mode;
        int ball_time, clock_stopped, setplay_stored, goalie_has_ball, goalie_moves, stop;
    } cases[] = {
        {"before_kick_off", PM_BEFORE_KICK_OFF, TIME_EMPTY, 1, 0, 0, SAME, 0},
        {"play_on", PM_PLAY_ON, SAME, 0, 0, 0, 0, 0},
        {"time_over", PM_TIME_OVER, SAME, SAME, SAME, SAME, SAME, 1},
        {"kick_off_l", PM_KICK_OFF_L, SAME, 0, 0, 0, SAME, 0},
        {"kick_off_r", PM_KICK_OFF_R, SAME, 0, 0, 0, SAME, 0},
        {"kick_in_l", PM_KICK_IN_L, SAME, 0, 0, 0, 0, 0},
        {"kick_in_r", PM_KICK_IN_R, SAME, 0, 0, 0, 0, 0},
        {"free_kick_l", PM_FREE_KICK_L, SAME, 0, 0, SAME, SAME, 0},
        {"free_kick_r", PM_FREE_KICK_R, SAME, 0, 0, SAME, SAME, 0},
        {"indirect_free_kick_r", PM_FREE_KICK_R, SAME, 0, 0, SAME, SAME, 0},
        {"corner_kick_l", PM_CORNER_KICK_L, SAME, 0, 0, 0, SAME, 0},
        {"corner_kick_r", PM_CORNER_KICK_R, SAME, 0, 0, 0, SAME, 0},
        {"goal_kick_l", PM_GOAL_KICK_L, SAME, 0, 0, 0, SAME, 0},
        {"goal_kick_r", PM_GOAL_KICK_R, SAME, 0, 0, 0, SAME, 0},
        {"goal_l_1", PM_GOAL_L, TIME_EMPTY, 1, 0, 0, SAME, 0},
        {"goal_r_12", PM_GOAL_R, TIME_EMPTY, 1, 0, 0, SAME, 0},
        {"offside_l", PM_OFFSIDE_L, TIME_EMPTY, 1, 0, 0, SAME, 0},
        {"offside_r", PM_OFFSIDE_R, TIME_EMPTY, 1, 0, 0, SAME, 0},
        // The other stopped modes stop play as an offside of that side does.
        {"foul_charge_l", PM_OFFSIDE_L, TIME_EMPTY, 1, 0, 0, SAME, 0},
        {"foul_push_r", PM_OFFSIDE_R, TIME_EMPTY, 1, 0, 0, SAME, 0},
        {"back_pass_l", PM_OFFSIDE_L, TIME_EMPTY, 1, 0, 0, SAME, 0},
        {"free_kick_fault_r", PM_OFFSIDE_R, TIME_EMPTY, 1, 0, 0, SAME, 0},
        {"catch_fault_l", PM_OFFSIDE_L, TIME_EMPTY, 1, 0, 0, SAME, 0},
        {"illegal_defense_r", PM_OFFSIDE_R, TIME_EMPTY, 1, 0, 0, SAME, 0},
    };
    // Turns SAME into the value from before the message and names text and field on failure, as
    // one row checks many fields.
    auto expect = [](int want, int before, int got, const char *text, const char *what) {
        EXPECT_EQ(got, want == SAME ? before : want) << text << ": " << what;
    };
    for (const Case &c : cases) {
        // Both starting values are needed: if the clock was already at 0, an expected 0 would not
        // show that play_on cleared it, and time_over must keep a 0 as well as a 1.
        for (int clock_before : {0, 1}) {
            stir_world(1, 0);
            // Set after stir_world, whose reset comes before this and whose own list does not
            // include the clock.
            world.clock_stopped = clock_before;
            hear_referee(c.text);
            EXPECT_EQ(world.field.play_mode, c.mode) << c.text;
            EXPECT_EQ(world.decision.redecide, 1) << c.text;
            EXPECT_EQ(world.decision.cycles_since_play_mode_change, 0u) << c.text;
            expect(c.ball_time, 33, world.field.ball.time, c.text, "ball time");
            expect(c.clock_stopped, clock_before, world.clock_stopped, c.text, "clock");
            expect(c.setplay_stored, 1, world.decision.setplay_ball_stored, c.text, "set play");
            expect(c.goalie_has_ball, 1, world.own_goalie_has_ball, c.text, "goalie ball");
            expect(c.goalie_moves, 2, world.goalie_moves_used, c.text, "goalie moves");
            expect(c.stop, 0, world.stop_flag, c.text, "stop");
            EXPECT_EQ(world.decision.current_behaviour, BH_OFFENSIVE_POS) << c.text;
        }
    }
}

TEST(Referee, RepeatedModeKeepsRedecideButAppliesItsEffects)
{
    stir_world(1, 0);
    // The mode is already the one about to be announced. So redecide stays 0 and the cycle count
    // stays 50, yet the goalie's moves still go from 2 to 0 and his hold on the ball ends.
    world.field.play_mode = PM_PLAY_ON;
    hear_referee("play_on");
    EXPECT_EQ(world.decision.redecide, 0);
    EXPECT_EQ(world.decision.cycles_since_play_mode_change, 50u);
    EXPECT_EQ(world.goalie_moves_used, 0);
    EXPECT_EQ(world.own_goalie_has_ball, 0);
}

TEST(Referee, EventsThatAreNotPlayModes)
{
    // Side 1 goes with the letter l and side 2 with r, so goalie_catch_ball_r is our own catch
    // just when side is 2. A catch clears redecide, so a decision request still pending from
    // before is dropped.
    struct Case {
        const char *text;
        int side, goalie;
        int redecide, behaviour, goalie_has_ball, kickoff_phase, stop, mode;
    } cases[] = {
        // Our goalie caught the ball: he takes the after-catch behaviour, a field player does not.
        {"goalie_catch_ball_l", 1, 1, 0, BH_GOALIE_AFTER_CATCH_BALL, 1, SAME, SAME, SAME},
        {"goalie_catch_ball_l", 1, 0, 0, SAME, 1, SAME, SAME, SAME},
        {"goalie_catch_ball_r", 2, 1, 0, BH_GOALIE_AFTER_CATCH_BALL, 1, SAME, SAME, SAME},
        // The other side's catch, an unknown letter and a missing letter change nothing.
        {"goalie_catch_ball_r", 1, 1, SAME, SAME, SAME, SAME, SAME, SAME},
        {"goalie_catch_ball_l", 2, 0, SAME, SAME, SAME, SAME, SAME, SAME},
        {"goalie_catch_ball_x", 1, 1, SAME, SAME, SAME, SAME, SAME, SAME},
        {"goalie_catch_ball", 1, 1, SAME, SAME, SAME, SAME, SAME, SAME},
        {"half_time", 1, 0, 0, SAME, SAME, 2, SAME, SAME},
        {"time_extended", 1, 0, 0, SAME, SAME, 3, SAME, SAME},
        {"time_up", 1, 0, SAME, SAME, SAME, SAME, 1, SAME},
        {"time_up_without_a_team", 1, 0, SAME, SAME, SAME, SAME, 1, SAME},
        {"drop_ball", 1, 0, 1, SAME, 0, SAME, SAME, PM_PLAY_ON},
        {"foul_l", 1, 0, SAME, SAME, SAME, SAME, SAME, SAME},
        {"free_kick_fault_", 1, 0, SAME, SAME, SAME, SAME, SAME, SAME},
        {"yellow_card_r_5", 1, 0, SAME, SAME, SAME, SAME, SAME, SAME},
    };
    auto expect = [](int want, int before, int got, const char *text, const char *what) {
        EXPECT_EQ(got, want == SAME ? before : want) << text << ": " << what;
    };
    for (const Case &c : cases) {
        // Run from 0 and from 1, because a row that expects 0 proves nothing if redecide was 0
        // already.
        for (int redecide_before : {0, 1}) {
            stir_world(c.side, c.goalie);
            world.decision.redecide = redecide_before;
            // stir_world leaves this at 1; it starts at 0 here so that a catch, which writes 1,
            // can be seen.
            world.own_goalie_has_ball = 0;
            hear_referee(c.text);
            std::string what = std::string(c.text) + " side " + std::to_string(c.side);
            // t points into what, which lives to the end of this pass of the loop and so outlasts
            // the checks that use it.
            const char *t = what.c_str();
            expect(c.redecide, redecide_before, world.decision.redecide, t, "redecide");
            expect(c.behaviour, BH_OFFENSIVE_POS, world.decision.current_behaviour, t, "behaviour");
            expect(c.goalie_has_ball, 0, world.own_goalie_has_ball, t, "goalie ball");
            expect(c.kickoff_phase, 1, world.field.kickoff_phase, t, "kick-off phase");
            expect(c.stop, 0, world.stop_flag, t, "stop");
            expect(c.mode, PM_ERROR, world.field.play_mode, t, "play mode");
            // This holds for drop_ball too: it sets PM_PLAY_ON and asks for a new decision but
            // leaves the count at 50, where the text play_on would set it to 0.
            EXPECT_EQ(world.decision.cycles_since_play_mode_change, 50u) << t;
        }
    }
}

// Two messages in the order the referee sends them. The catch sets the flag to 1 and picks the
// after-catch behaviour, and the free kick that follows changes the mode but must leave both as
// they are.
TEST(Referee, FreeKickAfterOurCatchLeavesTheBallWithTheGoalie)
{
    stir_world(2, 1);
    world.own_goalie_has_ball = 0;
    hear_referee("goalie_catch_ball_r");
    hear_referee("free_kick_r");
    EXPECT_EQ(world.own_goalie_has_ball, 1);
    EXPECT_EQ(world.field.play_mode, PM_FREE_KICK_R);
    EXPECT_EQ(world.decision.current_behaviour, BH_GOALIE_AFTER_CATCH_BALL);
}

TEST(Referee, PlayersAndSelfNeverChangeThePlayMode)
{
    const char *texts[] = {
        "Blue 12 ?play_on",
        "Red 12 ?time_over",
        "time_over",  // a player's text is never a referee's
    };
    // The sender decides, not the text: even a bare time_over, which would set stop_flag if it
    // came from the referee, has no such effect from a player or from ourselves.
    for (int sender : {HEAR_PLAYER, HEAR_SELF}) {
        for (const char *text : texts) {
            stir_world(1, 0);
            HearInfo h{};
            h.sender = sender;
            h.direction = -30;
            std::strcpy(h.text, text);
            handle_hear(h);
            EXPECT_EQ(world.field.play_mode, PM_ERROR) << text;
            EXPECT_EQ(world.stop_flag, 0) << text;
            EXPECT_EQ(world.decision.redecide, 0) << text;
        }
    }
    stir_world(1, 0);
    HearInfo h{};
    h.sender = HEAR_PLAYER;
    // 8 characters and 600 more make 608, so h.text needs room for 609 bytes with the closing
    // null. The overlong message must leave the play mode alone as well.
    std::string long_text = "Blue 1 ?" + std::string(600, 'x');
    std::strcpy(h.text, long_text.c_str());
    handle_hear(h);
    EXPECT_EQ(world.field.play_mode, PM_ERROR);
}
