#include <gtest/gtest.h>

#include <cmath>

#include "behaviours/positioning.h"
#include "init/server_params.h"
#include "support/trace_capture.h"
#include "support/world_fixture.h"
#include "world/geometry.h"

namespace {

class Positioning : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_test_world();
        place_self(0.0, 0.0, 0.0);
        go_to_state = GoToState{};
        positioning_state = PositioningState{};
        formation = &use_test_formation(ROLE_M, {-20.0, 0.0}, {20.0, 10.0});
    }
    const CommandSlot &body() const { return world.slots.body_slot; }
    void next_cycle()
    {
        world.slots = CommandSlots{};
        ++world.self.body_time;
        ++world.field.see_time;
    }
    Formation *formation = nullptr;
};

TEST_F(Positioning, GoToPointRefusals)
{
    EXPECT_EQ(go_to_point({201.0, 0.0}, 1.0, 0.5, 1, 0), GOTO_OFF_FIELD);
    EXPECT_EQ(go_to_point({0.0, -200.5}, 1.0, 0.5, 1, 0), GOTO_OFF_FIELD);
    add_mate(3, 10.0, 0.5);
    EXPECT_EQ(go_to_point({10.0, 0.0}, 1.0, 0.5, 0, 0), GOTO_CROWDED);
    EXPECT_EQ(go_to_point({10.0, 0.0}, 1.0, 0.5, 1, 0), GOTO_PLACED);  // unless mates are ignored
    next_cycle();
    world.self.body_dir = DIR_ERR;
    EXPECT_EQ(go_to_point({10.0, 0.0}, 1.0, 0.5, 1, 0), GOTO_NO_DIRECTION);
    EXPECT_EQ(body().type, CMD_NONE);
}

TEST_F(Positioning, GoToPointArrival)
{
    // 0.15 m is below 2 * player_rand: arrived at once, nothing to do.
    EXPECT_EQ(go_to_point({0.15, 0.0}, 1.0, 0.5, 1, 0), GOTO_ARRIVED);
    EXPECT_EQ(body().type, CMD_NONE);

    // 0.4 m ahead within 0.5: one more dash, and the arrival is remembered for this target.
    EXPECT_EQ(go_to_point({0.4, 0.0}, 1.0, 0.5, 1, 0), GOTO_PLACED);
    EXPECT_EQ(body().type, CMD_DASH);
    next_cycle();
    EXPECT_EQ(go_to_point({0.45, 0.0}, 1.0, 0.5, 1, 0), GOTO_ARRIVED);
    EXPECT_EQ(body().type, CMD_NONE);
    next_cycle();
    EXPECT_EQ(go_to_point({0.45, 0.0}, 1.0, 0.5, 1, 0), GOTO_PLACED);  // remembered only once

    // Within the arrival distance but behind: no turn for that, just arrived.
    SetUp();
    EXPECT_EQ(go_to_point({-0.4, 0.0}, 1.0, 0.5, 1, 0), GOTO_ARRIVED);
    EXPECT_EQ(body().type, CMD_NONE);
}

TEST_F(Positioning, GoToPointDashesScaledBySpeed)
{
    EXPECT_EQ(go_to_point({5.0, 0.0}, 0.5, 0.5, 1, 0), GOTO_PLACED);
    ASSERT_EQ(body().type, CMD_DASH);
    EXPECT_NEAR(body().dash_power, 100.0 * 0.5, 1e-9);  // the power for full speed, times 0.5

    next_cycle();
    world.field.play_mode = PM_KICK_IN_L;
    world.self.stamina = 0.2 * server_params.stamina_max;  // tired in a stoppage: stand
    EXPECT_EQ(go_to_point({5.0, 0.0}, 0.5, 0.5, 1, 0), GOTO_PLACED);
    EXPECT_EQ(body().type, CMD_NONE);
}

TEST_F(Positioning, GoToPointShortOfStaminaNeverRunsFasterThanAsked)
{
    // 2800 stamina does not last a full-power run of 80 m: the speed may drop, never rise.
    struct Case {
        double stamina, speed, distance;
        double power;  // 0: no dash
    } cases[] = {
        {8000, 0.3, 30, 30.0},                     // enough stamina: as asked
        {1000, 0.0, 30, 0.0},                      // asked to stand: stays standing
        {2800, 0.3, 30, 30.0},                     // walking stays walking
        {2800, 1.05, 80, 100.0 * (16.8 + 45) / 80}, // a long run is slowed to what stamina gives
        {1000, 0.3, 30, 22.5},  // below the recovery threshold: less than a cycle refills
    };
    for (const Case &c : cases) {
        SetUp();
        world.field.play_mode = PM_PLAY_ON;
        world.self.stamina = c.stamina;
        EXPECT_EQ(go_to_point({c.distance, 0.0}, c.speed, 0.5, 1, 0), GOTO_PLACED);
        if (c.power == 0.0) {
            EXPECT_EQ(body().type, CMD_NONE) << c.stamina << " " << c.speed;
            continue;
        }
        ASSERT_EQ(body().type, CMD_DASH) << c.stamina << " " << c.speed;
        EXPECT_NEAR(body().dash_power, c.power, 1e-9) << c.stamina << " " << c.speed;
    }
}

TEST_F(Positioning, GoToPointTurnsTowardTheTargetOrBacksToIt)
{
    EXPECT_EQ(go_to_point({0.0, 10.0}, 1.0, 0.5, 1, 0), GOTO_PLACED);
    ASSERT_EQ(body().type, CMD_TURN);
    EXPECT_NEAR(body().turn_moment, PI / 2, 1e-9);

    // Behind (2.5 rad), near, walking, backwards allowed: one turn puts my back to it.
    Vector2 behind = {3.0 * std::cos(2.5), 3.0 * std::sin(2.5)};
    next_cycle();
    EXPECT_EQ(go_to_point(behind, 0.3, 0.5, 1, GOTO_BACKWARDS_OK), GOTO_PLACED);
    ASSERT_EQ(body().type, CMD_TURN);
    EXPECT_NEAR(body().turn_moment, 2.5 - PI, 1e-9);

    // Moving fast one turn cannot do that (pi / 5.5 < 0.64): turn toward it, as far as one can.
    next_cycle();
    world.self.speed = 0.9;
    EXPECT_EQ(go_to_point(behind, 0.3, 0.5, 1, GOTO_BACKWARDS_OK), GOTO_PLACED);
    ASSERT_EQ(body().type, CMD_TURN);
    EXPECT_NEAR(body().turn_moment, PI, 1e-9);

    // Straight behind with backwards allowed: walk there backwards without turning.
    SetUp();
    EXPECT_EQ(go_to_point({-3.0, 0.0}, 0.3, 0.5, 1, GOTO_BACKWARDS_OK), GOTO_PLACED);
    ASSERT_EQ(body().type, CMD_DASH);
    EXPECT_NEAR(body().dash_power, -100.0 * 0.3, 1e-9);
}

TEST_F(Positioning, GoToPointSidestepsAnOncomingPlayer)
{
    add_mate(4, 0.5, 0.05, -0.2, 0.0);  // a little to my left: step aside to the right
    EXPECT_EQ(go_to_point({20.0, 0.0}, 1.05, 0.5, 1, 0), GOTO_PLACED);
    ASSERT_EQ(body().type, CMD_TURN);
    EXPECT_NEAR(body().turn_moment, -PI / 3, 1e-9);
    EXPECT_EQ(go_to_state.dodge_pending, 1);

    next_cycle();
    world.self.body_dir = -PI / 3;
    EXPECT_EQ(go_to_point({20.0, 0.0}, 1.05, 0.5, 1, 0), GOTO_PLACED);
    ASSERT_EQ(body().type, CMD_DASH);
    EXPECT_NEAR(body().dash_power, 100.0, 1e-9);
    EXPECT_EQ(go_to_state.dodge_pending, 0);
}

TEST_F(Positioning, HomePositionBetweenDefenceAndAttack)
{
    struct Case {
        double ball_x, play_style;
        double x, y;
    } cases[] = {
        {-30.0, 1.0, -20.0, 0.0}, {-21.0, 1.0, -20.0, 0.0}, {26.25, 1.0, 20.0, 10.0},
        {40.0, 1.0, 20.0, 10.0},  {2.625, 1.0, 0.0, 5.0},   {2.625, 2.0, -10.0, 2.5},
    };
    for (const Case &c : cases) {
        formation->play_style = c.play_style;
        place_ball(c.ball_x, 0.0);
        Vector2 h = home_position(formation->defence_pos, formation->attack_pos);
        EXPECT_NEAR(h.x, c.x, 1e-9) << c.ball_x << " " << c.play_style;
        EXPECT_NEAR(h.y, c.y, 1e-9) << c.ball_x << " " << c.play_style;
    }

    formation->play_style = -2.0;  // corrected in the formation itself
    home_position(formation->defence_pos, formation->attack_pos);
    EXPECT_EQ(formation->play_style, 1.0);

    world.field.ball.time = TIME_EMPTY;  // without the ball: stay
    world.self.x = 3.0;
    Vector2 h = home_position(formation->defence_pos, formation->attack_pos);
    EXPECT_EQ(h.x, 3.0);
}

TEST_F(Positioning, HomePositionLimits)
{
    place_ball(40.0, 0.0);
    formation->offside_limit = 1;
    world.field.offside_line = 12.0;
    world.self.x = 14.0;
    Vector2 h = home_position(formation->defence_pos, formation->attack_pos);
    EXPECT_NEAR(h.x, 12.0, 1e-9);
    EXPECT_EQ(positioning_state.backward_ok, 1);

    formation->offside_limit = 0;
    world.field.play_mode = PM_KICK_OFF_L;
    h = home_position(formation->defence_pos, formation->attack_pos);
    EXPECT_EQ(h.x, 0.0);
    EXPECT_EQ(positioning_state.backward_ok, 0);

    // Opponents' set play: keep 11 m from where their ball lies.
    world.field.play_mode = PM_FREE_KICK_R;
    world.decision.setplay_ball_stored = 1;
    world.decision.setplay_ball = {25.0, 13.0};
    h = home_position(formation->defence_pos, formation->attack_pos);
    EXPECT_NEAR(h.x, 25.0 - std::hypot(5.0, 3.0), 1e-9);
}

TEST_F(Positioning, KeepClearOfSetPlay)
{
    world.field.play_mode = PM_FREE_KICK_R;
    world.decision.setplay_ball_stored = 1;
    struct Case {
        Vector2 ball, home, result;
    } cases[] = {
        {{20, 0}, {15, 0}, {9, 0}},                   // on the way to our goal, 11 m back
        {{20, 30}, {15, 25}, {20 - 11 / (30 / 72.5), 19}},  // near the touch line: 11 m inside
        {{-40, 10}, {-38, 8}, {-43, -1}},             // near our goal
        {{20, 0}, {0, 0}, {0, 0}},                    // far enough already
    };
    for (const Case &c : cases) {
        world.decision.setplay_ball = c.ball;
        Vector2 r = keep_clear_of_set_play(c.home);
        EXPECT_NEAR(r.x, c.result.x, 1e-9) << c.ball.x << "," << c.ball.y;
        EXPECT_NEAR(r.y, c.result.y, 1e-9) << c.ball.x << "," << c.ball.y;
    }
    world.field.play_mode = PM_PLAY_ON;
    world.decision.setplay_ball = {20, 0};
    EXPECT_EQ(keep_clear_of_set_play({15, 0}).x, 15.0);
}

TEST_F(Positioning, DefenceAdjust)
{
    place_self(-10.0, 0.0, 0.0);
    place_ball(0.0, 0.0);
    // Mean of the home and the point 5 m from it toward the ball.
    Vector2 r = defence_adjust({-10.0, 10.0});
    double pull = 5.0 / std::sqrt(2.0);
    EXPECT_NEAR(r.x, (-10.0 + -10.0 + pull) / 2, 1e-9);
    EXPECT_NEAR(r.y, (10.0 + 10.0 - pull) / 2, 1e-9);

    add_opp(9, -10.0, 20.0);  // within the passive radius: pulls the point toward it
    r = defence_adjust({-10.0, 10.0});
    EXPECT_NEAR(r.x, (-20.0 + pull - 10.0) / 3, 1e-9);
    EXPECT_NEAR(r.y, (20.0 - pull + 20.0) / 3, 1e-9);

    // Deep in our half: the pull goes toward our goal's flank post instead of the ball.
    reset_test_world();
    place_self(-30.0, 0.0, 0.0);
    formation = &use_test_formation(ROLE_D, {-40.0, 0.0}, {0.0, 0.0});
    formation->flank = FLANK_R;
    place_ball(0.0, 0.0);
    r = defence_adjust({-40.0, 0.0});
    PolarVector to_post = {std::hypot(12.5, 7.01), std::atan2(7.01, -12.5)};
    EXPECT_NEAR(r.x, -40.0 + 5.0 * std::cos(to_post.dir), 1e-9);  // mean of H and 10 m toward it
    EXPECT_NEAR(r.y, 5.0 * std::sin(to_post.dir), 1e-9);
}

TEST_F(Positioning, AttackAdjust)
{
    place_ball(30.0, 0.0);  // far: half of up to 10 m toward the ball in each coordinate
    Vector2 r = attack_adjust({10.0, 10.0});
    EXPECT_NEAR(r.x, 15.0, 1e-9);
    EXPECT_NEAR(r.y, 5.0, 1e-9);

    place_ball(5.0, 0.0);  // near, ahead: a quarter of the way
    r = attack_adjust({10.0, 10.0});
    EXPECT_NEAR(r.x, 8.75, 1e-9);
    EXPECT_NEAR(r.y, 7.5, 1e-9);

    place_ball(30.0, 0.0);
    add_mate(6, 10.0, 15.0);  // 5 m from the home: pushed 15 * 0.3 away from it
    r = attack_adjust({10.0, 10.0});
    EXPECT_NEAR(r.x, 15.0, 1e-9);
    EXPECT_NEAR(r.y, 5.5 - 0.5 * 5.5, 1e-9);

    // A forward behind the ball moves up to its line.
    SetUp();
    use_test_formation(ROLE_F, {-20.0, 0.0}, {20.0, 10.0});
    place_ball(30.0, 0.0);
    r = attack_adjust({10.0, 10.0});
    EXPECT_NEAR(r.x, 30.0, 1e-9);
    EXPECT_NEAR(r.y, 5.0, 1e-9);
}

TEST_F(Positioning, PositioningBehavioursAndTheirDescription)
{
    EXPECT_EQ(capture_trace(describe_positioning), "undefined");
    place_ball(0.0, 0.0);
    world.decision.redecide = 0;
    offensive_pos();
    EXPECT_EQ(world.decision.redecide, 1);  // always asks for a new choice
    EXPECT_EQ(positioning_state.valid, 1);
    char expected[96];
    std::snprintf(expected, sizeof expected, "to ( %5.2f , %5.2f ) with vel %5.2f", positioning_state.target.x,
                  positioning_state.target.y, positioning_state.speed);
    EXPECT_EQ(capture_trace(describe_positioning), expected);
    EXPECT_EQ(capture_trace(describe_positioning), "undefined");

    world.slots = CommandSlots{};
    world.decision.redecide = 0;
    defensive_pos();
    EXPECT_EQ(world.decision.redecide, 1);

    // "fast attacking" only when it has arrived.
    world.slots = CommandSlots{};
    world.decision.redecide = 0;
    fast_attacking();
    EXPECT_EQ(world.decision.redecide, 0);
    EXPECT_EQ(body().type, CMD_TURN);  // (20, 10) is off to the side
    // At the attack position (no ball, nobody around: it stays as it is): arrived, brake or
    // look, and ask for a new choice.
    world.slots = CommandSlots{};
    place_self(20.0, 10.05, 0.0);
    world.field.ball.time = TIME_EMPTY;
    fast_attacking();
    EXPECT_EQ(world.decision.redecide, 1);
    EXPECT_NEAR(positioning_state.target.x, 20.0, 1e-9);
    EXPECT_NEAR(positioning_state.speed, server_params.player_speed_max, 1e-9);
}

TEST_F(Positioning, OffensiveSpeedByRoleAndSituation)
{
    // A midfielder 10 m or more from home runs at full speed only when a teammate has the ball.
    place_self(-20.0, 0.0, 0.0);
    place_ball(2.625, 0.0);  // home (0, 5) after the ball pull... far from me in any case
    double g = 0.006 * 45;
    world.field.ball_situation = BS_TEAMMATE_NEAREST;
    offensive_pos();
    double full = positioning_state.speed;
    EXPECT_NEAR(full, server_params.player_speed_max, 1e-9);
    world.slots = CommandSlots{};
    world.field.ball_situation = BS_OPPONENT_NEAREST;
    offensive_pos();
    EXPECT_NEAR(positioning_state.speed, std::max(0.5 * full, g), 1e-9);

    world.slots = CommandSlots{};
    world.self.stamina = 0.2 * server_params.stamina_max;
    offensive_pos();
    EXPECT_EQ(positioning_state.speed, 0.0);  // below the recovery threshold: stand
}

TEST_F(Positioning, AWalkHomeSpendsNoMoreThanTheRecoveryRefills)
{
    // A stopper far from home while the opponents have the ball walks: at the dash whose cost
    // the recovery puts back each cycle, faster than the speed gain alone (0.27).
    use_test_formation(ROLE_S, {-40.0, 0.0}, {-10.0, 0.0});
    place_self(-20.0, 20.0, -PI / 2);  // facing home, 20 m away
    place_ball(0.0, 20.0);
    world.field.ball_situation = BS_OPPONENT_NEAREST;
    offensive_pos();
    double gain = server_params.dash_power_rate * server_params.stamina_inc_max;
    EXPECT_GT(positioning_state.speed, gain);
    ASSERT_EQ(body().type, CMD_DASH);
    EXPECT_GT(body().dash_power, 100.0 * gain);
    EXPECT_LE(body().dash_power, server_params.stamina_inc_max);
}

}  // namespace
