#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "init/server_params.h"
#include "skills/interception.h"
#include "support/trace_capture.h"
#include "support/world_fixture.h"
#include "world/geometry.h"

namespace {

class InterceptEstimate : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_test_world();
        place_self(0.0, 0.0, 0.0);
    }
};

// Test parameters: player_speed_max 1.05, player_decay 0.4, dash_power_rate 0.006, effort 1,
// so a full dash from rest covers 0.6, 1.44, 2.376, 3.35, 4.34, 5.34, 6.33, 7.33 ... metres.
TEST_F(InterceptEstimate, DashCyclesFromRest)
{
    struct Case {
        double distance;
        int how;
        int cycles;
    } cases[] = {
        {3.9, 1, 5},     {0.6, 1, 1},    {0.61, 1, 2},  {0.0, 1, 0},   {-1.0, 0, 0},
        {1.9, -1, 3},    {6.9, 0, 8},    {1000.0, 1, 100},  // gives up after 105 m worth of cycles
        {1.0, 2, 200},   {-1.0, 5, 200},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dash_cycles(c.distance, c.how), c.cycles) << c.distance << " how " << c.how;
}

TEST_F(InterceptEstimate, DashCyclesUseWholeStaminaAndCurrentSpeed)
{
    // No stamina: the first cycle moves nothing, then each cycle spends the recovered 45.
    world.self.stamina = 0.9;
    EXPECT_EQ(dash_cycles(0.5, 1), 3);  // 0, 0.27, 0.648

    world.self.stamina = 8000;
    world.self.speed = 0.5;              // moving forward: capped at 1.05 the first cycle
    EXPECT_EQ(dash_cycles(1.05, 1), 1);
    EXPECT_EQ(dash_cycles(1.05, 0), 2);  // a turn first lets the speed decay: 0.8, then 0.92
    world.self.speed_dir = PI;           // moving backwards helps a backward dash
    EXPECT_EQ(dash_cycles(1.05, -1), 1);
    EXPECT_EQ(dash_cycles(0.2, 1), 2);   // -0.5 + 0.6 = 0.1 < 0.2, then 0.04 + 0.6
}

// The cycles of a walk of full dashes counted step by step, as the dash model runs.
int walked_dash_cycles(double distance, int how)
{
    const ServerParams &sp = server_params;
    const SelfState &me = world.self;
    double v = std::fabs(me.speed_dir) > PI / 2 ? -me.speed : me.speed;
    double power = how == -1 ? sp.minpower : sp.maxpower;
    int cost = how == -1 ? 2 : 1;
    if (how == 0)
        v *= sp.player_decay;
    if (distance <= 0.0)
        return 0;
    double stamina = me.stamina;
    double travelled = 0.0;
    long full = static_cast<long>(std::fabs(power)) * cost;
    for (int i = 1;; ++i) {
        long have = static_cast<long>(stamina);
        long p = std::min(have, full);
        long effective = p / cost;
        v += sp.dash_power_rate * static_cast<double>(how == -1 ? -effective : effective) * me.effort;
        v = std::clamp(v, -sp.player_speed_max, sp.player_speed_max);
        travelled += std::fabs(v);
        stamina = static_cast<double>(std::max(have - p, 0L)) + sp.stamina_inc_max;
        v *= sp.player_decay;
        if (travelled >= distance)
            return i;
        if (sp.player_speed_max * i > 105.0)
            return i - 1;
    }
}

// The cycles are looked up among the distances of the last walk with the same start; a changed
// speed, stamina, effort or parameter between two questions must give a new walk.
TEST_F(InterceptEstimate, DashCyclesFollowEveryChangeOfTheStart)
{
    struct Start {
        double speed, speed_dir, stamina, effort, speed_max;
    } starts[] = {
        {0.0, 0.0, 8000, 1.0, 1.05}, {0.4, 0.0, 8000, 1.0, 1.05}, {0.4, PI, 8000, 1.0, 1.05},
        {0.4, PI, 130, 1.0, 1.05},   {0.4, PI, 130, 0.7, 1.05},   {0.0, 0.0, 8000, 1.0, 1.2},
        {0.0, 0.0, 0.5, 1.0, 1.05},  {0.0, 0.0, 8000, 1.0, 0.3},  {0.0, 0.0, 8000, 1.0, 1.05},
    };
    const double distances[] = {0.01, 0.6, 0.61, 1.9, 3.35, 7.0, 20.0, 55.5, 104.9, 200.0, NAN};
    for (int round = 0; round < 2; ++round) {
        for (const Start &s : starts) {
            world.self.speed = s.speed;
            world.self.speed_dir = s.speed_dir;
            world.self.stamina = s.stamina;
            world.self.effort = s.effort;
            server_params.player_speed_max = s.speed_max;
            for (int how : {0, 1, -1})
                for (double d : distances)
                    ASSERT_EQ(dash_cycles(d, how), walked_dash_cycles(d, how))
                        << "distance " << d << " how " << how << " speed " << s.speed << " stamina "
                        << s.stamina << " effort " << s.effort << " speed_max " << s.speed_max;
        }
    }
}

TEST_F(InterceptEstimate, ReachCyclesByWhereThePointLies)
{
    struct Case {
        PolarVector point;
        int cycles;
    } cases[] = {
        {{1.0, 2.0}, 0},         // already within reach (1.085)
        {{5.0, 0.0}, 6},         // ahead: dash_cycles(3.915, 1) = 5, plus 1 because > 2
        {{1.68, 0.0}, 1},        // dash_cycles(0.595, 1) = 1
        {{3.0, PI}, 4},          // behind and near: backward dash 3, plus 1
        {{8.0, PI}, 10},         // behind and far: turn, dash 8, plus 1, plus 1
        {{8.0, 0.0}, 9},         // ahead: 8 + 1
        {{5.0, PI / 2}, 7},      // beside: turn + dash(3.915, 0) = 6, plus 1
    };
    for (const Case &c : cases)
        EXPECT_EQ(reach_cycles(c.point), c.cycles) << c.point.dist << " " << c.point.dir;
}

TEST_F(InterceptEstimate, GoalieReachesWithItsCatchArea)
{
    reset_test_world(1, 1, 1);
    place_self(0.0, 0.0, 0.0);
    EXPECT_EQ(reach_cycles({1.15, 0.0}), 0);  // catchable_area_l 1.2
    EXPECT_EQ(reach_cycles({7.0, PI}), 8);    // 5.8 behind is still a backward run: 7 cycles + 1
}

TEST_F(InterceptEstimate, OwnInterceptOfStillAndMovingBalls)
{
    int cycles = -1;
    Vector2 p = predict_own_intercept({5.0, 0.0}, {0.0, 0.0}, 0.94, &cycles);
    EXPECT_EQ(cycles, 6);
    EXPECT_NEAR(p.x, 5.0, 1e-9);
    EXPECT_NEAR(p.y, 0.0, 1e-9);
    EXPECT_EQ(intercept_leaves_field, 0);

    // Coming at me at 1.0 from 10 m: after six cycles it is 4.83 m away, which I reach in six.
    p = predict_own_intercept({10.0, 0.0}, {1.0, PI}, 0.94, &cycles);
    EXPECT_EQ(cycles, 7);
    EXPECT_NEAR(p.x, 10.0 - (1 - std::pow(0.94, 6)) / 0.06, 1e-6);
    EXPECT_NEAR(p.y, 0.0, 1e-6);

    // Seen facing +y: the body frame turns with me.
    place_self(0.0, 0.0, PI / 2);
    p = predict_own_intercept({5.0, 0.0}, {0.0, 0.0}, 0.94, &cycles);
    EXPECT_NEAR(p.x, 0.0, 1e-9);
    EXPECT_NEAR(p.y, 5.0, 1e-9);
}

TEST_F(InterceptEstimate, BallLeavingTheFieldStopsAtTheLastPointInside)
{
    place_self(40.0, 0.0, 0.0);
    int cycles = -1;
    Vector2 p = predict_own_intercept({10.0, 0.0}, {2.0, 0.0}, 0.94, &cycles);
    EXPECT_EQ(intercept_leaves_field, 1);
    EXPECT_NEAR(p.x, 52.0, 1e-9);
    EXPECT_EQ(cycles, 15);  // the estimate for the point outside, 13.88 m ahead

    // The flag is cleared by the next prediction.
    predict_own_intercept({5.0, 0.0}, {0.0, 0.0}, 0.94, &cycles);
    EXPECT_EQ(intercept_leaves_field, 0);
}

TEST(InterceptCompare, BallDistancePreference)
{
    set_test_server_params();  // reach 1.085, too close below 0.485
    struct Case {
        double a, b;
        int result;
    } cases[] = {
        {2.0, 3.0, 1},  {3.0, 2.0, -1},  // both out of reach: nearer
        {0.8, 2.0, 1},  {2.0, 0.8, -1},  // only one in reach
        {0.3, 0.4, -1}, {0.4, 0.3, 1},   // both too close: farther
        {0.6, 0.3, 1},  {0.3, 0.6, -1},  // one too close
        {0.6, 0.9, 1},  {0.9, 0.6, -1},  // both comfortable: nearer
        {2.0, 2.0, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(compare_ball_distances(c.a, c.b, 1.1), c.result) << c.a << " vs " << c.b;
}

TEST(InterceptCompare, BallCyclesToADistance)
{
    set_test_server_params();
    EXPECT_EQ(ball_cycles_to(0.5, 1.0), 1);
    EXPECT_EQ(ball_cycles_to(5.0, 0.04), 100);  // below ball_rand
    EXPECT_EQ(ball_cycles_to(10.0, 2.0), 6);    // 5.76 rounded
    EXPECT_EQ(ball_cycles_to(40.0, 2.0), 100);  // never gets there
}

}  // namespace

namespace {

class Intercepting : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_test_world();
        place_self(0.0, 0.0, 0.0);
        intercept_state = InterceptState{};
        search_state = SearchState{};
        world.decision.current_behaviour = BH_INTERCEPT_BALL;
    }
    const CommandSlot &body() const { return world.slots.body_slot; }
    std::string comment() const { return intercept_state.intercept_comment; }
    // One decision step later: the slots are empty again.
    void next_cycle(int t, int see)
    {
        world.slots = CommandSlots{};
        world.self.body_time = t;
        world.field.see_time = see;
    }
};

TEST_F(Intercepting, ControllableBallIsStoppedAndHandedBack)
{
    world.decision.redecide = 1;
    intercept_state.replan = 0;
    place_ball(0.6, 0.0, -0.3, 0.0);
    EXPECT_EQ(intercept_ball(), 1);
    EXPECT_EQ(body().type, CMD_KICK);
    EXPECT_EQ(world.decision.redecide, 1);
    EXPECT_EQ(intercept_state.replan, 1);
    EXPECT_EQ(comment(), "ball controlable");
}

TEST_F(Intercepting, UnknownBallMotionRunsStraightAtIt)
{
    place_ball(10 * std::cos(1.0), 10 * std::sin(1.0));
    world.field.ball.vdir = DIR_ERR;
    intercept_ball();
    EXPECT_EQ(body().type, CMD_TURN);  // 1 rad is outside the 0.37 rad cone at 10 m
    EXPECT_NEAR(body().turn_moment, 1.0, 1e-9);
    EXPECT_EQ(intercept_state.intercept_mode, IM_DIRECT);
    EXPECT_EQ(comment(), "direct to ball");

    next_cycle(11, 11);
    place_ball(10.0, 0.5);
    world.field.ball.vdir = DIR_ERR;
    intercept_ball();
    EXPECT_EQ(body().type, CMD_DASH);
    EXPECT_NEAR(body().dash_power, 45.0, 1e-9);
}

TEST_F(Intercepting, StillBallIsRunToWithoutReplanning)
{
    place_ball(5.0, 0.0);
    intercept_ball();
    EXPECT_EQ(intercept_state.intercept_mode, IM_DIRECT);
    EXPECT_NEAR(intercept_state.intercept_target.x, 5.0, 1e-9);
    EXPECT_EQ(intercept_state.replan, 0);
    EXPECT_EQ(body().type, CMD_DASH);
    EXPECT_EQ(comment(), "target vector ( 5.00,  0.00)");
    EXPECT_NEAR(world.behaviour_target.dist, 5.0, 1e-9);
}

TEST_F(Intercepting, OneStepChoices)
{
    struct Case {
        double ball_x, vx;  // on my body axis
        int dash_written;
        double power;
        const char *comment;
    } cases[] = {
        // ball next cycle at 1.2: out of reach standing, 0.6 away after a full dash
        {1.5, -0.3, 1, 100.0, "forward -> in next time control"},
        // ball next cycle at 1.0: staying is best; already standing, the brake is no command
        {1.5, -0.5, 0, 0.0, "stop -> in next time control"},
        // behind me and rolling away: 1.6 standing, 1.0 after a backward dash
        {-1.4, -0.2, 1, -100.0, "backward -> in next time control"},
    };
    for (const Case &c : cases) {
        SetUp();
        place_ball(c.ball_x, 0.0, c.vx, 0.0);
        intercept_ball();
        EXPECT_EQ(comment(), c.comment);
        EXPECT_EQ(intercept_state.intercept_mode, IM_ONE_STEP);
        EXPECT_EQ(world.decision.redecide, 1);
        EXPECT_EQ(body().type, c.dash_written ? CMD_DASH : CMD_NONE) << c.comment;
        if (c.dash_written) {
            EXPECT_NEAR(body().dash_power, c.power, 1e-9) << c.comment;
        }
    }
}

TEST_F(Intercepting, TooCloseAfterADashDashesLess)
{
    // Ball next cycle 1.12 ahead, just out of reach; after a full dash 0.52, a little close to
    // kick well: dash so as to end a player_size short of it instead.
    place_ball(1.42, 0.0, -0.3, 0.0);
    intercept_ball();
    EXPECT_EQ(comment(), "forward -> in next time control");
    ASSERT_EQ(body().type, CMD_DASH);
    EXPECT_NEAR(body().dash_power, (0.6 - 0.3) / 0.006, 1e-9);
}

TEST_F(Intercepting, BallRollingStraightAtMe)
{
    place_ball(2.9, 0.0, -1.0, 0.0);  // 1.9, 1.3 and 2.5 next cycle: none within reach
    intercept_ball();
    EXPECT_EQ(intercept_state.intercept_mode, IM_DIRECT_TO_US);
    EXPECT_EQ(comment(), "ball move direct to me");
    EXPECT_EQ(body().type, CMD_DASH);
    EXPECT_NEAR(body().dash_power, 100.0, 1e-9);
    EXPECT_NEAR(world.behaviour_target.dist, 1.3, 1e-9);
}

TEST_F(Intercepting, SlowBallRollingAway)
{
    place_ball(1.5, 0.0, 0.5, 0.0);
    intercept_ball();
    EXPECT_EQ(intercept_state.intercept_mode, IM_DIRECT_OUT_US);
    EXPECT_EQ(comment(), "ball slow move direct out me");
    EXPECT_EQ(body().type, CMD_DASH);
    EXPECT_NEAR(body().dash_power, 100.0, 1e-9);

    SetUp();
    place_ball(1.5 * std::cos(0.8), 1.5 * std::sin(0.8), 0.5 * std::cos(0.8), 0.5 * std::sin(0.8));
    intercept_ball();
    EXPECT_EQ(comment(), "ball slow move direct out me - need turn");
    EXPECT_EQ(body().type, CMD_TURN);
    EXPECT_NEAR(body().turn_moment, 0.8, 1e-9);
}

TEST_F(Intercepting, BallCrossingMyBodyAxisIsMetWithoutTurning)
{
    place_ball(4.0, 6.0, 0.0, -1.0);  // crosses y = 0 at x = 4 in 7 cycles; I need 5
    intercept_ball();
    EXPECT_EQ(intercept_state.intercept_mode, IM_NONTURN);
    EXPECT_NEAR(intercept_state.intercept_target.x, 4.0, 1e-9);
    EXPECT_NEAR(intercept_state.intercept_target.y, 0.0, 1e-9);
    EXPECT_EQ(intercept_state.intercept_cycles_left, 3);  // 5 - 1, then one cycle run
    EXPECT_EQ(body().type, CMD_DASH);
}

TEST_F(Intercepting, OptimalPlanAndItsDescription)
{
    place_ball(10.0, 5.0, -1.0, 0.0);  // parallel to my body axis: no crossing point
    intercept_ball();
    EXPECT_EQ(intercept_state.intercept_mode, IM_OPTIMAL);
    int t = 0;
    Vector2 p = predict_own_intercept({world.field.ball.dist, world.field.ball.dir},
                                      {1.0, PI}, 0.94, &t);
    EXPECT_NEAR(intercept_state.intercept_target.x, p.x, 1e-9);
    EXPECT_NEAR(intercept_state.intercept_target.y, p.y, 1e-9);
    EXPECT_EQ(intercept_state.intercept_cycles_left, std::max(t - 1, 1) - 1);

    PolarVector rel = abs_to_rel(p);
    char expected[64];
    std::snprintf(expected, sizeof expected, "target vector (%5.2f, %5.2f) mode <optimal>", rel.dist,
                  rad_to_deg(rel.dir));
    EXPECT_EQ(capture_trace(describe_intercept), expected);
    EXPECT_EQ(capture_trace(describe_intercept), "no target mode <unknown>");
}

TEST_F(Intercepting, ArrivalAtTheTargetTurnsOrBrakes)
{
    place_ball(10.0, 5.0, -1.0, 0.0);
    world.field.ball.time = 9;  // not seen this cycle: keep running the plan
    intercept_state.replan = 0;
    intercept_state.intercept_cycles_left = 3;
    intercept_state.intercept_target = {0.1, 0.0};
    world.decision.redecide = 0;
    EXPECT_EQ(intercept_ball(), 1);
    EXPECT_EQ(comment(), "in target pos - turn");
    EXPECT_EQ(body().type, CMD_TURN);
    EXPECT_EQ(world.decision.redecide, 1);
    EXPECT_EQ(intercept_state.replan, 1);

    next_cycle(11, 11);
    world.field.ball.time = 9;
    intercept_state.replan = 0;
    world.decision.redecide = 0;
    world.self.speed = 0.5;
    EXPECT_EQ(intercept_ball(), 1);
    EXPECT_EQ(comment(), "in target pos - brake");
    EXPECT_EQ(body().type, CMD_DASH);
    EXPECT_NEAR(body().dash_power, -0.5 / 0.006, 1e-9);
}

TEST_F(Intercepting, SearchBallStages)
{
    place_ball(3.0 * std::cos(1.0), 3.0 * std::sin(1.0));
    world.field.ball.time = 5;  // last seen long ago at 1 rad
    world.self.view_width = VIEW_NORMAL;
    world.slots.view_slot.type = CMD_CHANGE_VIEW;  // asked for by the view control: dropped
    world.slots.view_slot.view_width = VIEW_WIDE;

    struct Step {
        int t, see;
        int view;        // requested width, -1 none
        double moment;   // 0: no turn
    } steps[] = {
        {10, 10, VIEW_NARROW, 1.0},  // start: narrow view, turn to where the ball was
        {11, 10, -1, 0.0},           // no new see yet
        {12, 12, VIEW_WIDE, 0.0},    // wide view
        {13, 13, -1, 0.0},           // wait for the wide see
        {14, 14, -1, PI},            // a half turn
        {15, 15, -1, 0.0},
        {16, 16, VIEW_NARROW, PI / 5},
        {17, 17, -1, PI / 5},  // then steps of pi/5 (the view stays narrow) until the ball is seen
    };
    for (const Step &s : steps) {
        if (s.t != 10)
            next_cycle(s.t, s.see);
        else
            world.self.body_time = world.field.see_time = 10;
        EXPECT_EQ(search_ball(), 0) << s.t;
        const CommandSlot &v = world.slots.view_slot;
        if (s.view < 0) {
            EXPECT_EQ(v.type, CMD_NONE) << s.t;
        } else {
            EXPECT_TRUE(v.type == CMD_CHANGE_VIEW && v.view_width == s.view) << s.t;
        }
        if (s.moment == 0.0) {
            EXPECT_EQ(body().type, CMD_NONE) << s.t;
        } else {
            EXPECT_EQ(body().type, CMD_TURN) << s.t;
            EXPECT_NEAR(body().turn_moment, s.moment, 1e-9) << s.t;
        }
        // The view width follows the request at the next sense_body.
        if (v.type == CMD_CHANGE_VIEW)
            world.self.view_width = v.view_width;
        if (s.t == 10)
            world.decision.redecide = 0;
    }
    EXPECT_EQ(search_state.search_stage, 3);

    // Seen again: turn to where it will be and hand back.
    next_cycle(18, 18);
    place_ball(0.0, 4.0, 0.0, 0.0);
    EXPECT_EQ(search_ball(), 1);
    EXPECT_EQ(world.decision.redecide, 1);
    EXPECT_NEAR(body().turn_moment, PI / 2, 1e-9);
    EXPECT_EQ(search_state.search_stage, 0);

    // After a pause the search starts over.
    next_cycle(25, 25);
    world.field.ball.time = 18;
    world.decision.redecide = 0;
    search_ball();
    EXPECT_EQ(search_state.search_stage, 1);
}

TEST_F(Intercepting, SlowlyGoToBall)
{
    place_ball(3 * std::cos(0.5), 3 * std::sin(0.5));
    EXPECT_EQ(slowly_go_to_ball(), 0);
    EXPECT_EQ(body().type, CMD_TURN);
    EXPECT_NEAR(body().turn_moment, 0.5, 1e-9);
    EXPECT_NEAR(world.behaviour_target.dist, 3.0, 1e-9);

    next_cycle(11, 11);
    place_ball(3.0, 0.1);
    EXPECT_EQ(slowly_go_to_ball(), 0);
    EXPECT_EQ(body().type, CMD_DASH);
    EXPECT_NEAR(body().dash_power, 0.85 * 45, 1e-9);

    next_cycle(12, 12);
    world.decision.redecide = 0;
    place_ball(0.5, 0.0);
    EXPECT_EQ(slowly_go_to_ball(), 1);
    EXPECT_EQ(body().type, CMD_NONE);
    EXPECT_EQ(world.decision.redecide, 0);
}

}  // namespace
