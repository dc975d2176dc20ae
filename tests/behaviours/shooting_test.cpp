#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "behaviours/shooting.h"
#include "init/server_params.h"
#include "skills/kicking.h"
#include "support/world_fixture.h"
#include "world/geometry.h"
#include "world/kick_model.h"

namespace {

// The shooter at (x, y) facing body_dir with the ball resting at its feet.
void shooter(double x, double y, double body_dir = 0, double shootable = 20)
{
    reset_test_world();
    place_self(x, y, body_dir);
    use_test_formation(ROLE_F, {x, y}, {x, y}).shootable = shootable;
    world.field.offside_line = 52.5;
    place_ball(x + 0.5 * std::cos(body_dir), y + 0.5 * std::sin(body_dir));
}

}  // namespace

TEST(Shooting, AimPointWithAndWithoutKeeper)
{
    struct Case {
        double x, y, shootable;
        bool keeper;
        double kx, ky;
        double aim_y;
    } cases[] = {
        // No keeper: the nearer post, twice the inset; equal distances take the left post.
        {30, 0, 20, false, 0, 0, -7.01 + 2 * 0.5},
        {30, 2, 20, false, 0, 0, 7.01 - 2 * 0.5},
        {30, 0, 30, false, 0, 0, -7.01 + 2 * 1.0},  // inset 0.5 + 2 * (1 - 22.5 / 30)
        // Keeper: the post farther from the keeper in angle, one inset.
        {30, 0, 20, true, 50, 3, -7.01 + 0.5},
        {30, 0, 20, true, 50, -3, 7.01 - 0.5},
    };
    for (const Case &c : cases) {
        shooter(c.x, c.y, 0, c.shootable);
        if (c.keeper)
            add_opp(1, c.kx, c.ky).goalie = 1;
        Vector2 aim = rel_to_abs(shot_aim_point());
        EXPECT_NEAR(aim.x, 52.5, 1e-9) << c.x << "," << c.y << " keeper " << c.keeper;
        EXPECT_NEAR(aim.y, c.aim_y, 1e-9) << c.x << "," << c.y << " keeper " << c.keeper;
    }
}

TEST(Shooting, AimPointUsesGoalMarksSeenNow)
{
    shooter(30, 0);
    // The left post seen this cycle 1 m nearer the centre than its nominal place: it is
    // now the nearer post.
    GateState &l = world.field.gates[GATE_OPP_LEFT_POST];
    PolarVector seen = abs_to_rel({52.5, -6.01});
    l.time = world.field.see_time;
    l.dist = seen.dist;
    l.dir = seen.dir;
    Vector2 aim = rel_to_abs(shot_aim_point());
    EXPECT_NEAR(aim.y, -6.01 + 2 * 0.5, 1e-9);
    // An older sighting is not used.
    l.time = world.field.see_time - 1;
    aim = rel_to_abs(shot_aim_point());
    EXPECT_NEAR(aim.y, -7.01 + 2 * 0.5, 1e-9);
}

TEST(Shooting, ShotRating)
{
    shooter(0, 0);
    EXPECT_EQ(rate_shot(), 0.0);  // the aim lies beyond shootable

    // No keeper: half distance, half angle. Inset 0.5 + 2 * (1 - 12.5 / 20) = 1.25.
    shooter(40, 0);
    double dy = -7.01 + 2 * 1.25;
    double dist = std::hypot(12.5, dy);
    double f_dist = 1 - 0.7 * (dist - 2.1) / (20 - 2.1);
    double f_angle = 0.3 + 0.7 * std::fabs(std::cos(std::atan2(dy, 12.5)));
    const double free_shot = 0.5 * f_dist + 0.5 * f_angle;
    EXPECT_NEAR(rate_shot(), free_shot, 1e-9);

    // A keeper far off the shot line cannot reach it in time.
    add_opp(1, 50, 6.5).goalie = 1;
    EXPECT_EQ(rate_shot(), 1.0);

    // A keeper just in front, close to the line, spoils the shot.
    shooter(40, 0);
    add_opp(1, 43, 0.5).goalie = 1;
    double s = rate_shot();
    EXPECT_GE(s, 0.0);
    EXPECT_LT(s, free_shot);

    // A keeper off the line 44 m away, where even a full kick never gets: not a sure goal.
    shooter(5, 0, 0, 60);
    add_opp(1, 50, 8).goalie = 1;
    Vector2 ball{world.field.ball.x, world.field.ball.y};
    Vector2 F = perpendicular_foot(ball, rel_to_abs(shot_aim_point()), {50, 8});
    ASSERT_GT(vec_distance(ball, F), 43.0);
    EXPECT_LT(rate_shot(), 1.0);
}

TEST(Shooting, ClearanceRating)
{
    struct Case {
        double x;
        double value;
    } cases[] = {
        {-45, 0.34},                 // within 16.5 of the own goal
        {-36, 0.34},
        {-18, 0.34 * (1 - 0.8 * 0.5)},
        {0, 0.34 * 0.2},             // 52.5 away and more
        {30, 0.34 * 0.2},
    };
    for (const Case &c : cases) {
        shooter(c.x, 0);
        EXPECT_NEAR(rate_clearance(), c.value, 1e-12) << c.x;
    }
    world.self.body_dir = DIR_ERR;
    EXPECT_EQ(rate_clearance(), 0.34);
    EXPECT_EQ(clear_value(), 0.34);
}

TEST(Shooting, ShootOutStaysWithinSixtyDegreesOfAway)
{
    for (int round = 0; round < 20; ++round) {
        shooter(-40, 0);
        for (int i = 0; i < 8; ++i) {
            double a = -PI / 2 + i * PI / 7;
            add_opp(i + 1, -40 + 8 * std::cos(a), 8 * std::sin(a));
        }
        world.decision.redecide = 1;
        EXPECT_EQ(shoot_out(), 0);
        double a0 = 0;  // straight away from the own goal
        EXPECT_LE(std::fabs(normalize_angle(world.shot.shot_vector.dir - a0)), PI / 3 + 1e-9);
        EXPECT_EQ(world.shot.shot_vector.dist, 105);
        EXPECT_STREQ(world.shot.shot_mode, "out");
        EXPECT_EQ(world.decision.redecide, 1);
        EXPECT_EQ(world.slots.body_slot.type, CMD_KICK);
    }
}

TEST(Shooting, ShootOutNeverKicksBackward)
{
    // Behind the own goal line, away from the goal points back over 150 degrees: +x instead.
    for (double body : {0.0, PI / 2, -2.0}) {
        shooter(-55, 1, body);
        shoot_out();
        EXPECT_NEAR(normalize_angle(world.shot.shot_vector.dir + body), 0.0, 1e-9) << body;
    }
}

TEST(Shooting, ShootOutInPlayStopsInsideTheField)
{
    // Near the touchline, an opponent straight ahead turns the kick toward the line: the roll
    // still ends inside it.
    for (double y : {25.0, -25.0}) {
        for (unsigned seed : {1u, 2u, 3u}) {
            shooter(-40, y, 0);
            add_opp(5, -32, y);
            std::srand(seed);
            shoot_out();
            ASSERT_EQ(world.slots.body_slot.type, CMD_KICK);
            double a = world.behaviour_target.dir;  // the body faces +x
            double roll = std::min(kick_acceleration(world.slots.body_slot.kick_power), server_params.ball_speed_max) /
                          (1.0 - server_params.ball_decay);
            EXPECT_GT(std::cos(a), 0.0) << y << " seed " << seed;
            EXPECT_LE(std::fabs(world.field.ball.y + roll * std::sin(a)), 34.0) << y << " seed " << seed;
        }
    }
}

TEST(Shooting, DescribeResetsTheMode)
{
    shooter(30, 0);
    describe_shot();  // never written: prints "null"
    EXPECT_STREQ(world.shot.shot_mode, "null");
    std::strcpy(world.shot.shot_mode, "std");
    describe_shot();
    EXPECT_STREQ(world.shot.shot_mode, "null");
}

TEST(Shooting, BallHolderChoice)
{
    struct Case {
        double x;
        double stamina;
        BehaviourId chosen;
    } cases[] = {
        {0, 8000, BH_DRIBBLE},  // no pass, no shot, an open field
        {45, 8000, BH_SHOOT},   // in front of the goal the dribble is worth nothing
        {0, 50, BH_DRIBBLE},    // all three worth nothing: a shot rated 0 is none
    };
    for (const Case &c : cases) {
        shooter(c.x, 0);
        world.self.stamina = c.stamina;
        world.decision.redecide = 0;
        choose_with_ball();
        EXPECT_EQ(world.decision.current_behaviour, c.chosen) << c.x;
        EXPECT_EQ(with_ball_busy, 0);
    }
    // While the choice runs, a nested call does nothing.
    shooter(0, 0);
    world.decision.current_behaviour = BH_SEE_BALL;
    with_ball_busy = 1;
    choose_with_ball();
    EXPECT_EQ(world.decision.current_behaviour, BH_SEE_BALL);
    with_ball_busy = 0;
}

TEST(Shooting, ShootWithoutKeeperAimsAtTheLowEndSpeed)
{
    shooter(40, 5);
    world.decision.current_behaviour = BH_SHOOT;
    world.decision.redecide = 1;
    PolarVector aim = shot_aim_point();
    shoot();
    // Either the kick went out (a new choice) or the ball is being prepared (kept going).
    EXPECT_EQ(world.decision.redecide, world.shot.shot_first_cycle);
    EXPECT_STREQ(world.shot.shot_mode, "std");
    EXPECT_NEAR(world.behaviour_target.dir, aim.dir, 1e-12);
    CommandSlot shot = world.slots.body_slot;
    ASSERT_EQ(shot.type, CMD_KICK);

    world.slots.body_slot = CommandSlot{};
    kick_to_point(aim, 1.75 * server_params.player_speed_max, 1);
    EXPECT_DOUBLE_EQ(shot.kick_power, world.slots.body_slot.kick_power);
    EXPECT_DOUBLE_EQ(shot.kick_direction, world.slots.body_slot.kick_direction);
}

TEST(Shooting, CrossOrSideStep)
{
    int crosses = 0, steps = 0;
    for (int round = 0; round < 24; ++round) {
        shooter(40, 8);
        add_opp(1, 50, 3).goalie = 1;
        world.pass_exec = PassExecution{};
        world.decision.current_behaviour = BH_SHOOT;
        crossing_kick();
        ASSERT_EQ(world.slots.body_slot.type, CMD_KICK);
        if (world.pass_exec.target_known) {
            ++crosses;  // to the far side, announced as a through pass to nobody
            EXPECT_NEAR(world.pass_exec.global_target.x, 36, 1e-12);
            EXPECT_NEAR(world.pass_exec.global_target.y, -20.16, 1e-12);
            EXPECT_EQ(world.pass_exec.receiver, -1);
            EXPECT_EQ(world.pass_exec.through, 1);
            Vector2 t = rel_to_abs(world.behaviour_target);
            EXPECT_NEAR(t.x, 36, 1e-9);
            EXPECT_NEAR(t.y, -20.16, 1e-9);
            EXPECT_EQ(world.decision.current_behaviour, BH_SHOOT);
            EXPECT_EQ(world.slots.say_slot.type, CMD_SAY);
            EXPECT_NE(std::strstr(world.slots.say_slot.say_text, "Passing 1 from 07"), nullptr)
                << world.slots.say_slot.say_text;
            EXPECT_NE(std::strstr(world.slots.say_slot.say_text, "at ( 36.000 -20.160)"), nullptr)
                << world.slots.say_slot.say_text;
        } else {
            EXPECT_EQ(world.slots.say_slot.type, CMD_NONE);
            ++steps;  // a short push off the shot line, then chase it
            EXPECT_EQ(world.behaviour_target.dist, 5);
            EXPECT_EQ(world.decision.current_behaviour, BH_INTERCEPT_BALL);
            EXPECT_EQ(world.decision.redecide, 0);
        }
    }
    EXPECT_GT(crosses, 0);
    EXPECT_GT(steps, 0);
}
