#include <gtest/gtest.h>

#include <cmath>

#include "init/server_params.h"
#include "skills/kicking.h"
#include "support/world_fixture.h"
#include "world/geometry.h"

namespace {

// Test parameters: kick_power_rate 0.027, ball_speed_max 3, ball_decay 0.94, kickable distance
// 1.085 (the type's margin 0.7); a ball at player_size + ball_size (0.385) straight ahead is
// kicked at full effect.
constexpr double TOUCHING = 0.385;
constexpr double MARGIN = 0.7;

class Kicking : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_test_world();
        place_self(0.0, 0.0, 0.0);
        use_test_formation(ROLE_M, {-10, 0}, {10, 0});
    }
    const CommandSlot &body() const { return world.slots.body_slot; }
};

TEST(KickTravel, BallTravelFormulas)
{
    set_test_server_params();
    server_params.ball_speed_max = 2.7;
    EXPECT_NEAR(cycles_to_travel(10, 2.0), std::log(0.7) / std::log(0.94), 1e-12);
    EXPECT_NEAR(cycles_to_travel(10, 2.0), 5.76, 0.01);
    EXPECT_EQ(cycles_to_travel(40, 2.0), 100.0);  // the ball never gets that far: no time
    EXPECT_EQ(cycles_to_travel(1, 0.005), 100.0);
    EXPECT_EQ(travel_from_max(3.0), 0.0);
    EXPECT_EQ(travel_from_max(-0.1), 0.0);
    EXPECT_NEAR(travel_from_max(0.0), 2.7 / 0.06, 1e-9);
    EXPECT_NEAR(travel_from_max(2.7), 0.0, 1e-9);
    EXPECT_EQ(travel_between(1.0, 2.0), 0.0);
    EXPECT_NEAR(travel_between(2.0, 1.0), 1.0 / 0.06, 1e-9);
    EXPECT_NEAR(speed_after(10, 2.0), 1.4, 1e-12);
    EXPECT_EQ(speed_after(100, 2.0), 0.0);
}

TEST_F(Kicking, OpponentArrival)
{
    place_ball(1.0, 0.0);
    EXPECT_EQ(opponent_arrival_cycles(), 11);  // nobody near the ball

    PlayerState &o = add_opp(5, 1.0, 5.0);  // 5 m from the ball: (5 - 1.085) / 1.05 -> 4
    EXPECT_EQ(opponent_arrival_cycles(), 4);
    o.fdir = 0.0;  // facing known, running sideways to the line: one cycle to turn
    o.vel = 0.5;
    o.vdir = 0.0;  // along my line of sight to it, about +y in my body frame
    EXPECT_EQ(opponent_arrival_cycles(), 5);
    o.fdir = DIR_ERR;

    o.time = world.self.body_time - 4;  // seen 4 cycles ago: it may have come 1.05 m nearer
    EXPECT_EQ(opponent_arrival_cycles(), 3);
    o.time = world.self.body_time;
    o.goalie = 1;  // their goalie's catch area reaches farther; (5 - 1.2) / 1.05 -> 4
    place_ball(1.0, 0.0);
    o.x = 1.0, o.y = 4.9;
    o.dist = std::hypot(1.0, 4.9), o.dir = std::atan2(4.9, 1.0);
    EXPECT_EQ(opponent_arrival_cycles(), 4);  // (4.9 - 1.2) / 1.05 = 3.52
    o.goalie = 0;
    EXPECT_EQ(opponent_arrival_cycles(), 4);  // (4.9 - 1.085) / 1.05 = 3.63
    o.x = 1.0, o.y = 1.2;                     // touching distance: never less than 2 player_size
    o.dist = std::hypot(1.0, 1.2), o.dir = std::atan2(1.2, 1.0);
    EXPECT_EQ(opponent_arrival_cycles(), 1);
}

TEST_F(Kicking, StrongestKickCancelsSidewaysMotion)
{
    place_ball(TOUCHING, 0.0);
    PolarVector k = kick_toward_direction(0.7);
    EXPECT_NEAR(k.dist, 2.7, 1e-9);
    EXPECT_NEAR(k.dir, 0.7, 1e-9);

    place_ball(TOUCHING, 0.0, 0.0, 0.5);  // rolling toward +y
    k = kick_toward_direction(0.0);
    EXPECT_NEAR(k.dir, -std::asin(0.5 / 2.7), 1e-9);
    PolarVector result = polar_add(k, ball_velocity_body());
    EXPECT_NEAR(result.dir, 0.0, 1e-9);
}

TEST_F(Kicking, CrossingTooFastForOneKickIsOpposedStraightOn)
{
    // 2.6 across, 2.59 at most against it: no kick cancels it, so the kick opposes the motion
    // fully (-90 deg) instead of landing on the side the ball already runs to.
    place_ball(0.5, 0.0, 0.0, 2.6);
    PolarVector k = kick_toward_direction(0.0);
    EXPECT_NEAR(k.dir, -PI / 2, 1e-9);
    PolarVector result = polar_add(k, ball_velocity_body());
    EXPECT_LT(result.dist, 0.05);  // as near to stopped as one kick gets

    place_ball(0.5, 0.0, 0.0, -2.6);  // the mirror case
    EXPECT_NEAR(kick_toward_direction(0.0).dir, PI / 2, 1e-9);
}

TEST_F(Kicking, SingleKickTest)
{
    place_ball(TOUCHING, 0.0);
    PolarVector k{};
    EXPECT_EQ(single_kick_to({10, 0}, 0.5, nullptr), 0);
    EXPECT_EQ(single_kick_to({10, 0}, -0.1, &k), 0);
    EXPECT_EQ(single_kick_to({10, 0}, 3.1, &k), 0);
    EXPECT_EQ(single_kick_to({60, 0}, 0.5, &k), 0);  // beyond what a full-speed ball covers
    ASSERT_EQ(single_kick_to({10, 0}, 0.5, &k), 1);
    EXPECT_NEAR(k.dist, 0.06 * (10 - TOUCHING) + 0.5, 1e-9);
    EXPECT_NEAR(k.dir, 0.0, 1e-9);

    // 2.9 > 2.7 is refused, except while shooting with a strong kick available.
    EXPECT_EQ(single_kick_to({20, 0}, 2.9 - 0.06 * (20 - TOUCHING), &k), 0);
    world.decision.current_behaviour = BH_SHOOT;
    EXPECT_EQ(single_kick_to({20, 0}, 2.9 - 0.06 * (20 - TOUCHING), &k), 1);
    EXPECT_NEAR(k.dist, 2.9, 1e-9);
}

TEST_F(Kicking, KickToPointInOneKick)
{
    place_ball(TOUCHING, 0.0);
    EXPECT_EQ(kick_to_point({10, 0}, 0.5, 1), KICK_WRITTEN);
    ASSERT_EQ(body().type, CMD_KICK);
    EXPECT_NEAR(body().kick_power, (0.06 * (10 - TOUCHING) + 0.5) / 0.027, 1e-6);
    EXPECT_NEAR(body().kick_direction, 0.0, 1e-9);
    EXPECT_EQ(world.kick.kick_prepared_only, 0);
}

TEST_F(Kicking, BallRunningAwayFromTheTargetIsStoppedFirstWhenCareful)
{
    place_ball(TOUCHING, 0.0, -0.5, 0.0);
    EXPECT_EQ(kick_to_point({10, 0}, 0.5, 1), KICK_PREPARED);
    EXPECT_EQ(world.kick.kick_prepared_only, 1);
    ASSERT_EQ(body().type, CMD_KICK);  // the stop: the ball then moves with me (standing)
    EXPECT_NEAR(body().kick_power, 0.5 / 0.027, 1e-6);
    EXPECT_NEAR(body().kick_direction, 0.0, 1e-9);

    world.slots.body_slot = CommandSlot{};
    EXPECT_EQ(kick_to_point({10, 0}, 0.5, 0), KICK_WRITTEN);  // not careful: kick through
    EXPECT_NEAR(body().kick_power, (0.06 * (10 - TOUCHING) + 0.5 + 0.5) / 0.027, 1e-6);
    EXPECT_EQ(world.kick.kick_prepared_only, 0);
}

TEST_F(Kicking, KickToPointRefusals)
{
    place_ball(TOUCHING, 0.0);
    EXPECT_EQ(kick_to_point({10, DIR_ERR}, 0.5, 1), KICK_REFUSED);
    world.slots.body_slot.type = CMD_TURN;  // slot already taken
    EXPECT_EQ(kick_to_point({10, 0}, 0.5, 1), KICK_REFUSED);
    world.slots.body_slot = CommandSlot{};
    place_ball(3.0, 0.0);
    EXPECT_EQ(kick_to_point({10, 0}, 0.5, 1), KICK_NOT_CONTROLLABLE);
    EXPECT_EQ(kick_hard(0.0, 1), KICK_NOT_CONTROLLABLE);
    EXPECT_EQ(body().type, CMD_NONE);
}

TEST_F(Kicking, TooWeakKickWithTimeStartsTheTwoKickPlan)
{
    // Ball behind me: 0.64 effect, 1.72 at most, but 2.74 would be needed for (20, 0) at 1.5.
    place_ball(-0.7, 0.0);
    world.self.body_time = 30;
    EXPECT_EQ(kick_to_point({20, 0}, 1.5, 1), KICK_WRITTEN);
    EXPECT_EQ(world.kick.two_kick_pending, 1);
    EXPECT_EQ(world.kick.two_kick_started, 30);
    EXPECT_EQ(world.kick.kick_prepared_only, 1);
    // The first kick places the ball at the pre-kick point 0.905 in front.
    double effect = 1 - 0.25 - 0.25 * (0.7 - TOUCHING) / MARGIN;
    ASSERT_EQ(body().type, CMD_KICK);
    EXPECT_NEAR(body().kick_power, (0.905 + 0.7) / 0.027 / effect, 1e-6);
    EXPECT_NEAR(body().kick_direction, 0.0, 1e-9);

    // Next cycle the ball rolls toward the target: the final kick, and the plan is done.
    world.slots.body_slot = CommandSlot{};
    world.self.body_time = 31;
    place_ball(0.5, 0.0, 0.9, 0.0);
    EXPECT_EQ(multi_kick({20, 0}, 1.5), 1);
    EXPECT_EQ(world.kick.two_kick_pending, 0);
    EXPECT_EQ(world.kick.kick_prepared_only, 0);
    double effect2 = 1 - 0.25 * (0.5 - TOUCHING) / MARGIN;
    EXPECT_NEAR(body().kick_power, (0.06 * 19.5 + 1.5 - 0.9) / 0.027 / effect2, 1e-6);
}

TEST_F(Kicking, StaleTwoKickPlanIsForgotten)
{
    world.self.body_time = 40;
    world.kick.two_kick_pending = 1;
    world.kick.two_kick_started = 37;
    place_ball(0.5, 0.0, 0.9, 0.0);  // would be the final kick of a live plan
    EXPECT_EQ(multi_kick({20, 0}, 1.5), 1);
    // No plan any more: no final kick; the ball, too near the pre-kick point to be placed
    // there, is drawn back around a side point.
    EXPECT_EQ(world.kick.two_kick_pending, 0);
    EXPECT_EQ(world.kick.kick_prepared_only, 1);
    ASSERT_EQ(body().type, CMD_KICK);
    EXPECT_GT(std::fabs(body().kick_direction), PI / 2);  // back around to a side point
}

TEST_F(Kicking, TwoKickPlanTakesABallAtThePreKickPointAroundTheSide)
{
    // Already close to the pre-kick point (0.905 ahead), but lying still: a final kick alone
    // would be weak, so the ball is first drawn back along its own side.
    place_ball(TOUCHING, 0.05);
    EXPECT_EQ(multi_kick({20, 0}, 2.1), 1);
    // Side point (0.76, +135 deg) as seen from the ball.
    double qx = 0.76 * std::cos(3 * PI / 4) - TOUCHING, qy = 0.76 * std::sin(3 * PI / 4) - 0.05;
    const BallState &b = world.field.ball;
    double effect = 1 - 0.25 * std::fabs(b.dir) / PI - 0.25 * (b.dist - TOUCHING) / MARGIN;
    ASSERT_EQ(body().type, CMD_KICK);
    EXPECT_NEAR(body().kick_direction, std::atan2(qy, qx), 1e-9);
    EXPECT_NEAR(body().kick_power, std::hypot(qx, qy) / 0.027 / effect, 1e-6);
    EXPECT_EQ(world.kick.two_kick_pending, 0);
    EXPECT_EQ(world.kick.kick_prepared_only, 1);  // not yet the kick toward the target
}

TEST_F(Kicking, HardKick)
{
    place_ball(TOUCHING, 0.0);
    add_opp(5, 2.0, 1.0);  // about 2 m from the ball: one cycle away, kick at once
    EXPECT_EQ(kick_hard(0.5, 1), KICK_WRITTEN);
    EXPECT_NEAR(body().kick_power, 100.0, 1e-6);
    EXPECT_NEAR(body().kick_direction, 0.5, 1e-9);
    EXPECT_EQ(kick_hard(DIR_ERR, 1), KICK_REFUSED);

    // A far target that one kick cannot reach at the end speed becomes a hard kick.
    world.slots.body_slot = CommandSlot{};
    EXPECT_EQ(kick_to_point({60, -0.3}, 0.5, 1), KICK_WRITTEN);
    EXPECT_NEAR(body().kick_direction, -0.3, 1e-9);
}

TEST_F(Kicking, FarTargetKickedHardIsNotReportedAsOnlyPrepared)
{
    // Last cycle's first kick of two left the flag set; this cycle the pass goes out at once.
    world.kick.kick_prepared_only = 1;
    place_ball(TOUCHING, 0.0);
    add_opp(5, 2.0, 1.0);  // one cycle away: no time for two kicks
    EXPECT_EQ(kick_to_point({60, -0.3}, 0.5, 1), KICK_WRITTEN);
    ASSERT_EQ(body().type, CMD_KICK);
    EXPECT_EQ(world.kick.kick_prepared_only, 0);
}

TEST_F(Kicking, StopBall)
{
    place_ball(0.6, 0.0, 0.0, -0.8);  // rolling to -y
    EXPECT_EQ(stop_ball(), 1);
    double effect = 1 - 0.25 * (0.6 - TOUCHING) / MARGIN;
    EXPECT_NEAR(body().kick_power, 0.8 / 0.027 / effect, 1e-6);
    EXPECT_NEAR(body().kick_direction, PI / 2, 1e-9);

    // Unknown motion: full power toward the field's +x direction.
    world.slots.body_slot = CommandSlot{};
    world.self.body_dir = 0.4;
    world.field.ball.vdir = DIR_ERR;
    EXPECT_EQ(stop_ball(), 1);
    EXPECT_NEAR(body().kick_power, 100.0, 1e-9);
    EXPECT_NEAR(body().kick_direction, -0.4, 1e-9);
}

TEST_F(Kicking, EvaluationsForTheChoosers)
{
    place_ball(TOUCHING, 0.0);  // nobody near: time for two kicks, at least 0.85 * 3
    EXPECT_NEAR(best_kick_cycles(10, 0.0), cycles_to_travel(10, 2.7), 1e-9);
    EXPECT_NEAR(best_kick_speed_at(10, 0.0), 2.1, 1e-9);
    EXPECT_NEAR(best_kick_reach(0.0, 1.5), 1.2 / 0.06, 1e-9);

    place_ball(-0.9, 0.0);  // weak kick from behind, but the second kick reaches 2.55
    EXPECT_NEAR(best_kick_speed_at(0, 0.0), 2.55, 1e-9);
}

}  // namespace
