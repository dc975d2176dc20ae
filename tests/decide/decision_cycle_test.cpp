#include <gtest/gtest.h>

#include <string>

#include "decide/ball_situation.h"
#include "decide/behaviour_table.h"
#include "decide/decision_cycle.h"
#include "init/server_params.h"
#include "skills/kicking.h"
#include "support/world_fixture.h"
#include "world/geometry.h"

namespace {

constexpr Vector2 OWN_KICKOFF{-1, -5};
constexpr Vector2 OPP_KICKOFF{-10, 0};

Formation &kickoff_formation()
{
    Formation &f = use_test_formation(ROLE_M, {-20, 0}, {10, 0});
    f.kickoff_own = OWN_KICKOFF;
    f.kickoff_opp = OPP_KICKOFF;
    return f;
}

void player(int side = 1, int goalie = 0)
{
    reset_test_world(side, goalie ? 1 : 7, goalie);
    place_self(-30, 20, 0);
    kickoff_formation();
}

// Runs steps with the behaviour's own part of the bargain done by the test: a behaviour
// clears redecide when it takes over. Quiet while the behaviour has no action yet.
void step_quietly()
{
    testing::internal::CaptureStderr();
    decide_step();
    testing::internal::GetCapturedStderr();
}

}  // namespace

// Counting from a re-decision, a field player re-decides on the 9th step, the goalie on the 7th.
TEST(DecisionCycle, PeriodicReDecision)
{
    for (int goalie : {0, 1}) {
        player(1, goalie);
        world.field.play_mode = PM_OFFSIDE_L;  // a stopped mode: the dispatch is observable
        place_ball(0, 0);
        world.decision.mate_not_slower_before = 0;  // nobody else knows the ball: I am fastest
        step_quietly();
        ASSERT_EQ(world.decision.current_behaviour, BH_PLAY_STOPPING);
        int period = goalie ? 7 : 9;
        for (int k = 1; k < period; k++) {
            world.decision.redecide = 0;
            world.decision.current_behaviour = BH_SEE_BALL;
            step_quietly();
            EXPECT_EQ(world.decision.current_behaviour, BH_SEE_BALL) << "goalie " << goalie << " step " << k;
            // The period check restarts the count on the step before the re-decision.
            unsigned expected = k == period - 1 ? 1u : static_cast<unsigned>(k + 1);
            EXPECT_EQ(world.decision.cycles_since_decision, expected) << "goalie " << goalie << " step " << k;
        }
        EXPECT_EQ(world.decision.redecide, 1);
        step_quietly();
        EXPECT_EQ(world.decision.current_behaviour, BH_PLAY_STOPPING) << "goalie " << goalie;
        EXPECT_EQ(world.decision.cycles_since_decision, 1u);
    }
}

TEST(DecisionCycle, MateNotSlowerChangeForcesReDecision)
{
    struct Case {
        const char *what;
        int goalie;
        BehaviourId current;
        bool redecides;
    };
    const Case cases[] = {
        {"field player", 0, BH_SEE_BALL, true},
        {"goalie", 1, BH_SEE_BALL, false},
        {"receiving a pass", 0, BH_RECEIVE_PASS, false},
    };
    for (const Case &c : cases) {
        player(1, c.goalie);
        world.field.play_mode = PM_OFFSIDE_L;
        // The ball was unknown (all times 100): a teammate was "not slower". Now I am fastest.
        world.decision.mate_not_slower_before = 1;
        world.decision.redecide = 0;
        world.decision.current_behaviour = c.current;
        world.heard.receive_wait = 10;  // a receiver still waiting keeps its behaviour
        place_ball(-25, 20);
        step_quietly();
        EXPECT_EQ(world.decision.current_behaviour != c.current, c.redecides) << c.what;
        EXPECT_EQ(world.decision.mate_not_slower_before, 0) << c.what;
    }
}

TEST(DecisionCycle, LongStoppedPlayTurnsIntoPlayOn)
{
    for (unsigned since : {200u, 201u}) {
        player();
        world.field.play_mode = PM_FREE_KICK_R;
        world.decision.setplay_ball_stored = 1;
        world.decision.redecide = 0;
        world.decision.mate_not_slower_before = 1;
        world.decision.cycles_since_play_mode_change = since;
        step_quietly();
        bool forced = since > 200;
        EXPECT_EQ(world.field.play_mode, forced ? PM_PLAY_ON : PM_FREE_KICK_R) << since;
        EXPECT_EQ(world.decision.setplay_ball_stored, forced ? 0 : 1) << since;
        EXPECT_EQ(world.decision.cycles_since_play_mode_change, forced ? 1u : since + 1) << since;
    }
}

TEST(DecisionCycle, MissingBehaviourIsReported)
{
    player();
    world.decision.redecide = 0;
    world.decision.current_behaviour = BH_NONE;
    world.decision.mate_not_slower_before = 1;
    world.slots.body_slot.type = CMD_DASH;  // left from the previous cycle
    world.slots.neck_slot.type = CMD_TURN_NECK;
    testing::internal::CaptureStderr();
    EXPECT_EQ(decide_step(), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Error in decide("), std::string::npos) << err;
    EXPECT_NE(err.find("): Logic error: ptr to behave null !\n"), std::string::npos) << err;
    EXPECT_EQ(world.decision.redecide, 1);
    EXPECT_EQ(world.slots.body_slot.type, CMD_NONE);       // cleared by the step
    EXPECT_EQ(world.slots.neck_slot.type, CMD_TURN_NECK);  // not the step's to clear
}

TEST(DecisionCycle, StepKeepsItsCounters)
{
    player();
    world.field.play_mode = PM_OFFSIDE_L;
    world.decision.you_first_holdoff = 3;
    world.decision.cycles_since_info = 4;
    world.measured_turn_valid = 1;
    step_quietly();
    EXPECT_EQ(world.decision.you_first_holdoff, 2);
    EXPECT_EQ(world.decision.cycles_since_info, 5);
    EXPECT_EQ(world.measured_turn_valid, 0);
    EXPECT_EQ(world.field.ball_situation, BS_NOT_IN_MEMORY);
}

// The step may keep the opponent's arrival time while the world stands still, never after.
TEST(DecisionCycle, OpponentArrivalIsNotHeldBeyondTheStep)
{
    player();
    world.field.play_mode = PM_OFFSIDE_L;
    place_ball(-29, 20);
    step_quietly();
    EXPECT_EQ(opponent_arrival_cycles(), 11);  // nobody near the ball
    add_opp(5, -27, 20);
    EXPECT_EQ(opponent_arrival_cycles(), 1);
}

TEST(DecisionCycle, PlayModeDispatch)
{
    struct Case {
        int mode;
        int phase;
        int side;
        BehaviourId expected;
        Vector2 target;  // kickoff_target when going to a kick-off position
    };
    const Case cases[] = {
        {PM_BEFORE_KICK_OFF, 1, 1, BH_INIT_POSITION, OWN_KICKOFF},
        {PM_BEFORE_KICK_OFF, 1, 2, BH_INIT_POSITION, OPP_KICKOFF},
        {PM_BEFORE_KICK_OFF, 2, 1, BH_INIT_POSITION, OPP_KICKOFF},
        {PM_BEFORE_KICK_OFF, 2, 2, BH_INIT_POSITION, OWN_KICKOFF},
        {PM_BEFORE_KICK_OFF, 3, 1, BH_INIT_POSITION, OWN_KICKOFF},
        {PM_BEFORE_KICK_OFF, 3, 2, BH_INIT_POSITION, OPP_KICKOFF},
        {PM_BEFORE_KICK_OFF, 0, 1, BH_PLAY_STOPPING, {}},
        {PM_GOAL_L, 1, 1, BH_INIT_POSITION, OPP_KICKOFF},  // right team kicks off
        {PM_GOAL_L, 1, 2, BH_INIT_POSITION, OWN_KICKOFF},
        {PM_GOAL_R, 1, 1, BH_INIT_POSITION, OWN_KICKOFF},
        {PM_GOAL_R, 1, 2, BH_INIT_POSITION, OPP_KICKOFF},
        {PM_KICK_IN_L, 1, 1, BH_KICKIN, {}},
        {PM_KICK_IN_L, 1, 2, BH_COVER_ZONE, {}},
        {PM_FREE_KICK_R, 1, 2, BH_KICKIN, {}},
        {PM_KICK_OFF_R, 1, 1, BH_COVER_ZONE, {}},
        {PM_GOAL_KICK_L, 1, 1, BH_KICKIN, {}},
        {PM_CORNER_KICK_L, 1, 1, BH_KICKIN, {}},
        {PM_CORNER_KICK_R, 1, 1, BH_COVER_ZONE, {}},
        {PM_OFFSIDE_L, 1, 1, BH_PLAY_STOPPING, {}},
        {PM_OFFSIDE_R, 1, 1, BH_PLAY_STOPPING, {}},
        {PM_ERROR, 1, 1, BH_PLAY_STOPPING, {}},
        {PM_PLAY_ON, 1, 1, BH_INTERCEPT_BALL, {}},  // the choice in play: the ball lies 5 m away
    };
    for (const Case &c : cases) {
        player(c.side);
        world.field.kickoff_phase = c.phase;
        world.field.play_mode = c.mode;
        world.decision.current_behaviour = BH_SEE_BALL;
        place_ball(-25, 20);
        world.field.ball_situation = analyse_ball_situation();
        dispatch_play_mode();
        EXPECT_EQ(world.decision.current_behaviour, c.expected) << "mode " << c.mode << " phase " << c.phase
                                                                << " side " << c.side;
        if (c.expected == BH_INIT_POSITION) {
            EXPECT_EQ(world.decision.going_to_kickoff_position, 1);
            EXPECT_DOUBLE_EQ(world.decision.kickoff_target.x, c.target.x) << "mode " << c.mode << " side " << c.side;
            EXPECT_DOUBLE_EQ(world.decision.kickoff_target.y, c.target.y);
        }
    }

    player();
    world.field.play_mode = PM_TIME_OVER;
    dispatch_play_mode();
    EXPECT_EQ(world.stop_flag, 1);
    EXPECT_EQ(world.decision.current_behaviour, BH_PLAY_STOPPING);
}

TEST(DecisionCycle, KickOffSetup)
{
    // Near its position the player waits, or looks for a ball it never saw.
    player();
    place_self(OWN_KICKOFF.x + 2.9, OWN_KICKOFF.y, 0);
    choose_kick_off_behaviour(1);
    EXPECT_EQ(world.decision.current_behaviour, BH_SEARCH_BALL);
    EXPECT_EQ(world.decision.going_to_kickoff_position, 0);
    place_ball(0, 0);
    choose_kick_off_behaviour(1);
    EXPECT_EQ(world.decision.current_behaviour, BH_PLAY_STOPPING);

    // Without a body direction it first looks around.
    world.self.body_dir = DIR_ERR;
    choose_kick_off_behaviour(1);
    EXPECT_EQ(world.decision.current_behaviour, BH_OBSERVING);

    // Their kick-off stores the set-play ball at the centre spot once the ball is seen.
    player();
    choose_kick_off_behaviour(2);
    EXPECT_EQ(world.decision.setplay_ball_stored, 0);
    place_ball(3, 4);
    choose_kick_off_behaviour(2);
    EXPECT_EQ(world.decision.setplay_ball_stored, 1);
    EXPECT_EQ(world.decision.setplay_ball.x, 0);
    EXPECT_EQ(world.decision.setplay_ball.y, 0);
}

TEST(DecisionCycle, RestartChoices)
{
    struct Case {
        const char *what;
        bool corner;
        int mode;
        double t1_dx;       // teammate 1 this much nearer the ball than me (0: none)
        double t1_stamina;
        double t2_dx;       // teammate 2 (0: none)
        BehaviourId expected;
        int mode_after;
    };
    const double low = 1000;  // below recover_dec_thr * stamina_max, above what the ranking drops
    const Case cases[] = {
        {"nobody nearer", false, PM_KICK_IN_L, 0, -1, 0, BH_KICKIN, PM_KICK_IN_L},
        {"teammate clearly nearer", false, PM_KICK_IN_L, 5, -1, 0, BH_OFFENSIVE_POS, PM_KICK_IN_L},
        {"teammate barely nearer", false, PM_KICK_IN_L, 2, -1, 0, BH_KICKIN, PM_KICK_IN_L},
        {"goal kick left to a teammate", false, PM_GOAL_KICK_L, 5, -1, 0, BH_OFFENSIVE_POS, PM_GOAL_KICK_L},
        {"tired teammate", false, PM_KICK_IN_L, 5, low, 0, BH_KICKIN, PM_KICK_IN_L},
        {"tired teammate, fresh second", false, PM_KICK_IN_L, 6, low, 5, BH_OFFENSIVE_POS, PM_KICK_IN_L},
        {"corner: tired teammate still goes", true, PM_CORNER_KICK_L, 5, low, 0, BH_OFFENSIVE_POS, PM_CORNER_KICK_L},
        {"corner: nobody nearer", true, PM_CORNER_KICK_L, 0, -1, 0, BH_KICKIN, PM_CORNER_KICK_L},
    };
    for (const Case &c : cases) {
        player();
        place_self(20, 30, 0);
        world.field.play_mode = c.mode;
        place_ball(30, 34);
        if (c.t1_dx != 0)
            add_mate(9, 30 - (10 - c.t1_dx), 34).stamina = c.t1_stamina;
        if (c.t2_dx != 0)
            add_mate(10, 30, 34 - (10 - c.t2_dx));
        analyse_ball_situation();
        if (c.corner)
            choose_corner_behaviour(1);
        else
            choose_restart_behaviour(1);
        EXPECT_EQ(world.decision.current_behaviour, c.expected) << c.what;
        EXPECT_EQ(world.field.play_mode, c.mode_after) << c.what;
    }
}

TEST(DecisionCycle, RestartSpecialCases)
{
    // Never seen the ball: search it, goalie or not.
    for (int goalie : {0, 1}) {
        player(1, goalie);
        choose_restart_behaviour(1);
        EXPECT_EQ(world.decision.current_behaviour, BH_SEARCH_BALL);
    }
    // Tired: watch.
    player();
    place_ball(0, 0);
    world.self.stamina = 0.29 * server_params.stamina_max;
    choose_restart_behaviour(1);
    EXPECT_EQ(world.decision.current_behaviour, BH_SEE_BALL);

    // Their set play: cover, and remember where the ball lay once.
    player();
    place_ball(10, -34);
    choose_restart_behaviour(2);
    EXPECT_EQ(world.decision.current_behaviour, BH_COVER_ZONE);
    EXPECT_EQ(world.decision.setplay_ball_stored, 1);
    EXPECT_EQ(world.decision.setplay_ball.x, 10);
    place_ball(11, -34);
    choose_restart_behaviour(2);
    EXPECT_EQ(world.decision.setplay_ball.x, 10);

    // Our goalie holds the ball for a free kick: the field players get open.
    player();
    place_ball(-45, 0);
    world.own_goalie_has_ball = 1;
    choose_restart_behaviour(1);
    EXPECT_EQ(world.decision.current_behaviour, BH_OFFENSIVE_POS);
    choose_corner_behaviour(1);
    EXPECT_EQ(world.decision.current_behaviour, BH_KICKIN);

    // The goalie keeps its after-catch behaviour for its own restart only.
    player(1, 1);
    place_ball(-45, 0);
    world.decision.current_behaviour = BH_GOALIE_AFTER_CATCH_BALL;
    choose_restart_behaviour(1);
    EXPECT_EQ(world.decision.current_behaviour, BH_GOALIE_AFTER_CATCH_BALL);
    choose_restart_behaviour(2);
    EXPECT_EQ(world.decision.current_behaviour, BH_GOALIE_BASE_POSITION);

    // Stopped play for the goalie.
    player(1, 1);
    choose_stopped_behaviour();
    EXPECT_EQ(world.decision.current_behaviour, BH_SEARCH_BALL);
    place_ball(0, 0);
    choose_stopped_behaviour();
    EXPECT_EQ(world.decision.current_behaviour, BH_PLAY_STOPPING);
}

// The taker of a set play that nobody else has touched yet neither kicks the ball again nor
// dashes to within reach of where it rolls: either is the referee's free-kick fault.
TEST(DecisionCycle, SetPlayTakerKeepsOffTheBall)
{
    struct Case {
        const char *what;
        CommandType type;
        double power;              // of the dash or kick; I stand still facing +x
        double bx, by, bvx, bvy;   // the ball
        bool kept;
    } cases[] = {
        {"a kick", CMD_KICK, 50, 0.5, 0, 0, 0, false},
        {"a dash onto the lying ball", CMD_DASH, 100, 1.2, 0, 0, 0, false},
        {"a dash after a slow tap", CMD_DASH, 100, 1.5, 0, 0.4, 0, false},
        {"a dash into its path", CMD_DASH, 100, 1.0, -2.0, 0, 1.0, false},
        {"a dash behind a strong kick", CMD_DASH, 100, 2.5, 0, 2.5, 0, true},
        {"a dash away from it", CMD_DASH, 100, -1.0, 0, 0, 0, true},
        {"a dash beside it", CMD_DASH, 100, 1.0, 3.0, 0, 0, true},
        {"a turn", CMD_TURN, 0, 0.5, 0, 0, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        player();
        place_self(0, 0, 0);
        place_ball(c.bx, c.by, c.bvx, c.bvy);
        world.decision.set_play_taker = TAKER_IN_PLAY;
        CommandSlot &b = world.slots.body_slot;
        b = CommandSlot{};
        b.type = c.type;
        b.dash_power = c.power;
        b.kick_power = c.power;
        keep_taker_off_the_ball();
        if (c.kept)
            EXPECT_EQ(b.type, c.type);
        else
            EXPECT_TRUE(b.type == CMD_TURN || b.type == CMD_NONE) << b.type;  // a turn to the ball
    }
}
