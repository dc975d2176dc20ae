#include <gtest/gtest.h>

#include <cmath>

#include "init/server_params.h"
#include "skills/dribbling.h"
#include "support/world_fixture.h"
#include "world/geometry.h"
#include "world/kick_model.h"

namespace {

// The dribbler at (x, y) facing +x, the ball resting beside it in the given direction.
void dribbler(double x, double y, double ball_dir = 0, double ball_dist = 0.5)
{
    reset_test_world();
    place_self(x, y, 0);
    use_test_formation(ROLE_M, {x, y}, {x, y});
    world.field.offside_line = 52.5;
    place_ball(x + ball_dist * std::cos(ball_dir), y + ball_dist * std::sin(ball_dir));
    dribble_state = DribbleState{};
}

}  // namespace

TEST(Dribbling, SectorHelpers)
{
    struct {
        double a;
        int s;
    } to_sector[] = {
        {0, 0}, {PI / 16, 1}, {-PI / 16, -1}, {PI / 16 - 1e-9, 0}, {PI / 4, 2},
        {PI, 8}, {-PI, -8}, {10 * PI, 80}, {10 * PI + 0.01, 0}, {DIR_ERR, 0},
    };
    for (auto c : to_sector)
        EXPECT_EQ(angle_to_sector16(c.a), c.s) << c.a;

    struct {
        int in, out;
    } wraps[] = {
        {0, 0}, {8, 8}, {-8, -8}, {9, -7}, {-9, 7}, {16, 0}, {24, 8}, {-24, -8},
        {31, -1}, {-31, 1}, {32, 0}, {-32, 0},
    };
    for (auto c : wraps)
        EXPECT_EQ(wrap_sector16(c.in), c.out) << c.in;

    EXPECT_DOUBLE_EQ(sector16_to_angle(3), 3 * PI / 8);
    EXPECT_DOUBLE_EQ(sector16_to_angle(-8), -PI);
}

TEST(Dribbling, ValueZeroInFrontOfTheGoal)
{
    for (Vector2 p : {Vector2{42.6, 0}, Vector2{50, 14.02}, Vector2{52.5, -14.02}}) {
        dribbler(p.x, p.y);
        EXPECT_EQ(dribble_value(), 0.0) << p.x << "," << p.y;
    }
    dribbler(42.5, 0);
    EXPECT_GT(dribble_value(), 0.0);
}

TEST(Dribbling, ValueByStamina)
{
    set_test_server_params();
    const double spare = server_params.maxpower - server_params.stamina_inc_max;
    struct {
        double stamina, value;
    } cases[] = {
        {spare, 0.0}, {spare - 1, 0.0}, {3 * spare, 0.5}, {5 * spare, 1.0}, {8000, 1.0},
    };
    for (auto c : cases) {
        dribbler(0, 0);
        world.self.stamina = c.stamina;
        EXPECT_NEAR(dribble_value(), c.value, 1e-12) << c.stamina;
    }
}

TEST(Dribbling, ValueWithOpponents)
{
    // Own x 0: radius 12.5; sector weights 0.15 * (1.7 - 0.5), the goal sector 0 adds 0.5,
    // the ball (straight ahead) 0.15.
    set_test_server_params();
    const double w0 = 0.15 * 1.2 + 0.5 + 0.15;
    const double km = server_params.kickable_margin;
    struct {
        double ox, oy;
        double danger;  // in sector 0
        double reach;   // the factor for an opponent who reaches the ball in one step
    } cases[] = {
        {1, 0, 1.1, 0.0},                                       // inside kickable_margin
        {3, 0, (1 - 0.5 * (3 - km) / (6.25 - km)) * 1.1, 1.0},  // inner half of the radius
        {10, 1, (0.5 - 0.5 * (std::hypot(10, 1) - 6.25) / 6.25) * 0.9, 1.0},
        {13, 0, 0.0, 1.0},                                      // beyond the radius
    };
    for (auto c : cases) {
        dribbler(0, 0);
        add_opp(3, c.ox, c.oy);
        EXPECT_NEAR(dribble_value(), (1 - std::min(c.danger * w0, 1.0)) * c.reach, 1e-9) << c.ox;
    }
    // An opponent goalie close by counts double, whatever its sector's weight.
    dribbler(0, 0);
    add_opp(1, -1, 1.5).goalie = 1;  // sector 3, half behind
    EXPECT_NEAR(dribble_value(), 1 - 2 * 0.18, 1e-9);
}

// An opponent one step from the ball takes it next cycle from beside or behind as well as from
// ahead; in league matches most dribbles lost went to an opponent within 2.5 m of the ball.
TEST(Dribbling, ValueLowWithAnOpponentOneStepFromTheBall)
{
    struct {
        double ox, oy;  // the ball lies 0.5 m ahead of the dribbler at (0, 0)
        double lo, hi;
    } cases[] = {
        {0.5, 1.2, 0.0, 0.12},   // beside the ball, 1.2 m from it
        {-0.6, -0.6, 0.0, 0.17}, // behind, 1.25 m from the ball
        {-1.2, 0, 0.3, 0.5},     // straight behind, 1.7 m from the ball
        {0.5, 2.8, 0.8, 1.0},    // beside, 2.8 m from the ball: more than a step
    };
    for (auto c : cases) {
        dribbler(0, 0);
        add_opp(3, c.ox, c.oy);
        const double v = dribble_value();
        EXPECT_GE(v, c.lo) << c.ox << "," << c.oy;
        EXPECT_LE(v, c.hi) << c.ox << "," << c.oy;
    }
}

TEST(Dribbling, ValueScaledNearTheGoalAndOnTheWing)
{
    struct {
        double x, y, value;
    } cases[] = {
        {36.75, 25, 1.0},
        {37.8, 25, 1 - 0.2 * 1.05 / 15.75},  // the wing factor starts beyond x 37.8
        {44.625, 25, 0.9 * (1 - 0.2 * 18.2 / 27.2)},
        {40, 6.8, 1 - 0.2 * 3.25 / 15.75},
        {52.5, 34, 0.8 * 0.8},
    };
    for (auto c : cases) {
        dribbler(c.x, c.y);
        EXPECT_NEAR(dribble_value(), c.value, 1e-9) << c.x << "," << c.y;
    }
}

TEST(Dribbling, StraightRunPastAnOpponentAhead)
{
    // Ball in sector 2, an opponent 2 m straight ahead, no steering: the ball goes to
    // sector 3 at the keep distance with one kick, and the choice is made again.
    dribbler(-10, 0, PI / 4, 0.7);
    add_opp(3, -8, 0);
    DribbleState &st = dribble_state;
    st.steer_dist = 16.5;
    st.steer_dir = -deg_to_rad(15);
    st.steer_expiry = world.field.see_time + 5;
    st.steer_result = rel_to_abs({16.5, 0});
    world.decision.redecide = 1;
    dribble();

    const ServerParams &sp = server_params;
    double keep = std::min(sp.player_size + sp.ball_size + 2 * (sp.player_rand + sp.ball_rand),
                           sp.kickable_margin - 2 * (sp.player_rand + sp.ball_rand));
    const BallState &b = world.field.ball;
    PolarVector k = polar_sub({keep, 3 * PI / 8}, {b.dist, b.dir});
    const CommandSlot &slot = world.slots.body_slot;
    ASSERT_EQ(slot.type, CMD_KICK);
    EXPECT_NEAR(slot.kick_direction, k.dir, 1e-9);
    EXPECT_NEAR(slot.kick_power, power_for_acceleration(k.dist), 1e-9);
    EXPECT_EQ(st.stage, 0);
    EXPECT_EQ(st.mode, 0);
    EXPECT_EQ(world.decision.redecide, 1);
}

TEST(Dribbling, SteersAroundAnOpponentAhead)
{
    // Normal view, an opponent 5 m ahead: straight ahead and its neighbours are obstructed,
    // the way two sectors to the left is free.
    dribbler(-10, 0);
    add_opp(3, -5, 0);
    world.decision.redecide = 1;
    dribble();
    EXPECT_NEAR(world.behaviour_target.dir, PI / 4, 1e-9);
    EXPECT_NEAR(world.behaviour_target.dist, 16.5, 1e-9);
    EXPECT_EQ(world.slots.body_slot.type, CMD_KICK);
    EXPECT_EQ(dribble_state.stage, 2);  // kick now, turn next
    EXPECT_EQ(dribble_state.mode, 3);
}

TEST(Dribbling, KickThenDashUnlessThePlanExpired)
{
    for (int late : {0, 1}) {
        dribbler(-10, 0);
        dribble_step({1.0, 0}, 1, 1);
        ASSERT_EQ(world.slots.body_slot.type, CMD_KICK);
        EXPECT_EQ(dribble_state.stage, 1);
        double power = dribble_state.planned_power;

        world.slots.body_slot = CommandSlot{};
        world.decision.redecide = 0;
        if (late)
            world.field.see_time = world.self.body_time + 3;  // past the plan's expiry
        dribble_step({1.0, 0}, 1, 1);
        if (late) {
            EXPECT_EQ(world.slots.body_slot.type, CMD_KICK);  // a new plan
            EXPECT_EQ(dribble_state.stage, 1);
        } else {
            EXPECT_EQ(world.slots.body_slot.type, CMD_DASH);
            EXPECT_NEAR(world.slots.body_slot.dash_power, power, 1e-9);
            EXPECT_EQ(dribble_state.stage, 0);
            EXPECT_EQ(world.decision.redecide, 1);
        }
    }
}

// A fresh see shows the ball out of reach: one intercept step, and the choice is made again
// (kept as "dribble", the next cycle without a see would plan a kick at a ball out of reach).
TEST(Dribbling, BallOutOfReachIsInterceptedOnceAndChosenAgain)
{
    dribbler(-10, 0, 0, 3.0);
    world.field.see_since_prediction = 1;
    world.decision.redecide = 0;
    dribble_step({1.0, 0}, 1, 1);
    EXPECT_NE(world.slots.body_slot.type, CMD_KICK);
    EXPECT_NE(world.slots.body_slot.type, CMD_NONE);
    EXPECT_EQ(dribble_state.stage, 0);
    EXPECT_EQ(world.decision.redecide, 1);
}

// A ball just out of reach (beyond 1.085 m), as predicted without a fresh see, is never kicked
// at: the dribbler goes after it instead, on a planned step and on the first free run alike.
TEST(Dribbling, NoKickAtAPredictedBallOutOfReach)
{
    struct Case {
        const char *what;
        double x;
        double dist;
        int free_run;  // through dribble() with nobody ahead, else one planned step
    } cases[] = {
        {"planned step, 1.09 m", -10, 1.09, 0},
        {"planned step, 1.25 m", -10, 1.25, 0},
        {"free run, 1.15 m", 10, 1.15, 1},
        {"free run, 1.25 m", 10, 1.25, 1},
    };
    for (const Case &c : cases) {
        dribbler(c.x, 0, 0.3, c.dist);
        world.field.see_since_prediction = 0;
        if (c.free_run) {
            world.decision.redecide = 1;
            dribble();
        } else {
            world.decision.redecide = 0;
            dribble_step({1.0, 0}, 1, 1);
        }
        EXPECT_NE(world.slots.body_slot.type, CMD_KICK) << c.what;
        EXPECT_NE(world.slots.body_slot.type, CMD_NONE) << c.what;
        EXPECT_EQ(world.decision.redecide, 1) << c.what;
    }
}

// The free run's kick ahead goes no farther than where an opponent on the flank, outside the
// cone searched ahead, would get to the ball before the dribbler.
TEST(Dribbling, FreeRunKickStopsShortOfAnOpponentOnTheFlank)
{
    struct {
        double ox, oy;
        double want;  // the kick's length, 0 when only shortened
    } cases[] = {
        {2, -11, 0},     // 65 degrees off the way (toward -15 degrees), 11 m out
        {-0.5, -8, 0},   // beside and a little behind
        {-5, 0, 15},     // behind: no threat to the run
    };
    for (auto c : cases) {
        dribbler(10, 0, 0, 0.5);
        PlayerState &o = add_opp(3, c.ox + 10, c.oy);
        world.decision.redecide = 1;
        dribble();
        ASSERT_EQ(world.slots.body_slot.type, CMD_KICK) << c.ox << "," << c.oy;
        const PolarVector t = world.behaviour_target;
        if (c.want > 0) {
            EXPECT_NEAR(t.dist, c.want, 1e-9) << c.ox << "," << c.oy;
        } else {
            EXPECT_LT(t.dist, 15.0) << c.ox << "," << c.oy;
            EXPECT_GE(t.dist, 1.5) << c.ox << "," << c.oy;
            EXPECT_GT(polar_sub(t, {o.dist, o.dir}).dist, t.dist) << c.ox << "," << c.oy;
        }
    }
}

TEST(Dribbling, UnknownBallVelocityStopsTheBallInTheOwnHalf)
{
    dribbler(-10, 0);
    world.field.ball.vdir = DIR_ERR;
    dribble_step({1.0, 0}, 1, 0);
    // The planned kick (a gentle push to sector 1) is replaced by the full-power stop.
    ASSERT_EQ(world.slots.body_slot.type, CMD_KICK);
    EXPECT_NEAR(world.slots.body_slot.kick_power, server_params.maxpower, 1e-9);
    EXPECT_NEAR(world.slots.body_slot.kick_direction, 0.0, 1e-9);

    dribbler(10, 0);
    world.field.ball.vdir = DIR_ERR;
    dribble_step({1.0, 0}, 1, 0);
    ASSERT_EQ(world.slots.body_slot.type, CMD_KICK);
    EXPECT_LT(world.slots.body_slot.kick_power, server_params.maxpower);
}

namespace {

// Where the planned kick leaves the ball relative to the dribbler after `cycles` cycles (1 or
// 2), by the kick model and without noise: the ball keeps its kick velocity, decaying, and the
// dribbler runs on at its speed, the planned dash included in the second cycle.
double ball_distance_after_kick(int cycles)
{
    const ServerParams &sp = server_params;
    const SelfState &me = world.self;
    const BallState &b = world.field.ball;
    const CommandSlot &slot = world.slots.body_slot;
    PolarVector v{0, 0};
    if (!is_dir_err(b.vdir))
        v = polar_rotate({b.vel, b.vdir}, b.dir);
    PolarVector a{std::min(kick_acceleration(slot.kick_power), 2.7), slot.kick_direction};
    v = polar_add(v, a);
    v.dist = std::min(v.dist, sp.ball_speed_max);
    PolarVector ball = polar_add({b.dist, b.dir}, v);
    double moved = me.speed;
    if (cycles == 2) {
        v.dist *= sp.ball_decay;
        ball = polar_add(ball, v);
        moved += me.speed * sp.player_decay + dribble_state.planned_power * sp.dash_power_rate * me.effort;
    }
    return polar_sub(ball, {moved, 0}).dist;
}

}  // namespace

// Whatever the ball's place around the dribbler, a planned kick keeps the ball within his own
// reach at the next decision: after the kick cycle (modes 0 and 3) or after the dash (mode 1).
TEST(Dribbling, PlannedKickKeepsTheBallWithinReach)
{
    struct Case {
        int mode, k;
        double run_dir;
    } plans[] = {{0, 1, 0}, {0, 3, 0}, {0, -4, 0}, {1, 0, 0}, {1, 2, 0}, {3, 0, PI / 4}, {3, -2, -PI / 4}};
    const double psm = 1.05;
    int checked = 0;
    for (const Case &c : plans)
        for (double speed : {0.0, 0.5})
            for (double dist : {0.5, 0.9})
                for (double dir : {0.0, PI / 4, -PI / 2, 3 * PI / 4, PI}) {
                    dribbler(-10, 0, dir, dist);
                    world.self.speed = speed;
                    world.field.ball.vdir = 0;
                    world.field.ball.vel = 0;
                    dribble_step({0.5 * psm, c.run_dir}, c.k, c.mode);
                    if (world.slots.body_slot.type != CMD_KICK)
                        continue;
                    ++checked;
                    const int cycles = c.mode == 1 ? 2 : 1;
                    EXPECT_LE(ball_distance_after_kick(cycles), server_params.kickable_margin)
                        << "mode " << c.mode << " k " << c.k << " speed " << speed << " ball " << dist << "@" << dir;
                }
    EXPECT_GT(checked, 100);
}
