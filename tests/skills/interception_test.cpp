#include <gtest/gtest.h>

#include <cmath>

#include "init/server_params.h"
#include "skills/interception.h"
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

TEST_F(InterceptEstimate, ReachCyclesByWhereThePointLies)
{
    struct Case {
        PolarVector point;
        int cycles;
    } cases[] = {
        {{1.0, 2.0}, 0},         // already within reach (1.1)
        {{5.0, 0.0}, 6},         // ahead: dash_cycles(3.9, 1) = 5, plus 1 because > 2
        {{1.7, 0.0}, 1},         // dash_cycles(0.6, 1) = 1
        {{3.0, PI}, 4},          // behind and near: backward dash 3, plus 1
        {{8.0, PI}, 10},         // behind and far: turn, dash 8, plus 1, plus 1
        {{8.0, 0.0}, 9},         // ahead: 8 + 1
        {{5.0, PI / 2}, 7},      // beside: turn + dash(3.9, 0) = 6, plus 1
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
    set_test_server_params();  // reach 1.1, too close below 0.485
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
