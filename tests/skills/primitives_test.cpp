#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "init/server_params.h"
#include "skills/primitives.h"
#include "support/world_fixture.h"
#include "world/geometry.h"

namespace {

// Ordered comparisons with NaN are false, so a limit written as a plain less-than test would let
// it through; the tables feed it in to show that it is refused.
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

// Run it before a case sets anything in world. A slot still filled by the case before would make
// the next command return 0.
void fresh_world()
{
    reset_test_world();
    place_self(0, 0, 0);
}

const CommandSlot &body() { return world.slots.body_slot; }
const CommandSlot &neck() { return world.slots.neck_slot; }

}  // namespace

TEST(Primitives, TurnRefusesBelowOneDegreeAndNormalises)
{
    struct Case {
        double moment;
        int placed;
        double written;
    };
    // 1.5 * PI comes out as 1.5 * PI - 2 * PI = -0.5 * PI, the same heading. Exactly one degree is
    // still placed, so the limit itself is on the accepted side.
    const Case cases[] = {
        {deg_to_rad(0.5), 0, 0},
        {-deg_to_rad(0.5), 0, 0},
        {deg_to_rad(1.0), 1, deg_to_rad(1.0)},
        {-deg_to_rad(1.0), 1, -deg_to_rad(1.0)},
        {1.5 * PI, 1, -0.5 * PI},  // not limited to the moment range, only normalised
        {NaN, 0, 0},
        {INF, 0, 0},
        {-INF, 0, 0},
    };
    for (const Case &c : cases) {
        fresh_world();
        EXPECT_EQ(turn(c.moment), c.placed) << c.moment;
        EXPECT_EQ(body().type, c.placed ? CMD_TURN : CMD_NONE) << c.moment;
        if (c.placed) {
            EXPECT_NEAR(body().turn_moment, c.written, 1e-12) << c.moment;
        }
    }
}

TEST(Primitives, FirstBodyCommandWins)
{
    // A refused call leaves the slot as it was: the power stays 50 after dash(80), and the neck
    // angle stays 0.5 after turn_neck(0.4).
    fresh_world();
    EXPECT_EQ(dash(50), 1);
    EXPECT_EQ(dash(80), 0);
    EXPECT_EQ(turn(1), 0);
    EXPECT_EQ(kick(50, 0), 0);
    EXPECT_EQ(move(0, 0), 0);
    EXPECT_EQ(catch_ball(0), 0);
    EXPECT_EQ(body().type, CMD_DASH);
    EXPECT_DOUBLE_EQ(body().dash_power, 50);
    // The neck has a slot of its own.
    EXPECT_EQ(turn_neck(0.5), 1);
    EXPECT_EQ(turn_neck(0.4), 0);
    EXPECT_DOUBLE_EQ(neck().neck_angle, 0.5);
}

TEST(Primitives, DashClipsAndCapsSpeed)
{
    struct Case {
        double power;
        double speed;
        double decay;
        double speed_max;
        int placed;
        double written;
    };
    // Power 100 adds 100 * 0.006 = 0.6 to the speed, and the old speed counts with its decay. At
    // speed 1.0 and decay 0.9 the player keeps 0.9, which leaves 0.1 up to the maximum, so the
    // power is cut to 0.1 / 0.006, about 16.7. The cap works on the amount of speed alone, so a
    // backward dash is cut just as much.
    const Case cases[] = {
        {150, 0, 0.4, 1.05, 1, 100},       // clipped to maxpower, 0.6 < 1.05
        {-150, 0, 0.4, 1.05, 1, -100},     // clipped to minpower
        {0.0005, 0, 0.4, 1.05, 0, 0},      // too weak
        {100, 0.9, 0.4, 1.0, 1, 100},      // 0.6 + 0.36 <= 1
        {100, 1.0, 0.9, 1.0, 1, 0.1 / 0.006},
        {-100, 1.0, 0.9, 1.0, 1, -0.1 / 0.006},  // the sign of the clipped power stays
        {NaN, 0, 0.4, 1.05, 0, 0},
    };
    for (const Case &c : cases) {
        fresh_world();
        world.self.speed = c.speed;
        server_params.player_decay = c.decay;
        server_params.player_speed_max = c.speed_max;
        EXPECT_EQ(dash(c.power), c.placed) << c.power << " at " << c.speed;
        if (c.placed) {
            EXPECT_NEAR(body().dash_power, c.written, 1e-9) << c.power << " at " << c.speed;
        }
    }
}

// A dash never takes the stamina down to the threshold below which recovery and effort are lost
// for the rest of the half (2400 of 8000 here); below it, it spends less than a cycle refills.
TEST(Primitives, DashKeepsStaminaAboveTheRecoveryThreshold)
{
    struct Case {
        double stamina, power, written;
    } cases[] = {
        {8000, 100, 100},
        {2501, 100, 100},   // 2401 left
        {2450, 100, 49},    // what keeps it at 2401
        {2450, -100, -24.5},  // backward, at double cost
        {2450, 30, 30},
        {2401, 100, 22.5},  // at the threshold: half a cycle's recovery, so it climbs back
        {1000, 100, 22.5},
        {1000, -100, -11.25},
    };
    for (const Case &c : cases) {
        fresh_world();
        world.self.stamina = c.stamina;
        EXPECT_EQ(dash(c.power), 1) << c.stamina << " " << c.power;
        EXPECT_NEAR(body().dash_power, c.written, 1e-9) << c.stamina << " " << c.power;
    }
}

TEST(Primitives, KickNegativePowerTurnsTheDirectionAndLimitsPower)
{
    struct Case {
        double power;
        double dir;
        double power_out;
        double dir_out;
    };
    // A kick of -50 at 0.3 is a kick of 50 the opposite way: 0.3 + PI, normalised to 0.3 - PI.
    const Case cases[] = {
        {-50, 0.3, 50, 0.3 - PI},
        {150, 0.3, 100, 0.3},   // at most maxpower
        {5, -1.0, 5, -1.0},     // no lower limit
    };
    for (const Case &c : cases) {
        fresh_world();
        place_ball(0.5, 0.0);
        // With the opponent three cycles away the kick is uncontested; at 0 the requested power
        // and direction could be replaced, as the contested test below shows.
        world.opp1_time = 3;
        ASSERT_EQ(kick(c.power, c.dir), 1);
        EXPECT_EQ(body().type, CMD_KICK);
        EXPECT_NEAR(body().kick_power, c.power_out, 1e-12);
        EXPECT_NEAR(body().kick_direction, c.dir_out, 1e-12);
    }
    // The direction is limited to the moment range.
    fresh_world();
    place_ball(0.5, 0.0);
    server_params.minmoment = -PI / 2;
    server_params.maxmoment = PI / 2;
    ASSERT_EQ(kick(30, 2.0), 1);
    EXPECT_NEAR(body().kick_direction, PI / 2, 1e-12);

    fresh_world();
    EXPECT_EQ(kick(NaN, 0), 0);
    EXPECT_EQ(kick(50, INF), 0);
    EXPECT_EQ(kick(0, 0), 0);
    EXPECT_EQ(body().type, CMD_NONE);
}


// The server ignores a kick at a ball beyond player_size + ball_size + kickable_margin (1.085):
// no such kick is sent, for the goalie neither, whose catch reaches farther.
TEST(Primitives, KickOnlyAtABallWithinReach)
{
    // 1.08 and 1.09 lie on either side of the 1.085 limit. The goalie row at 1.15 is refused like
    // a field player's.
    struct Case {
        double dist, dir;
        int goalie;
        int placed;
    } cases[] = {
        {0.5, 0.0, 0, 1},
        {1.08, 2.0, 0, 1},
        {1.09, 0.0, 0, 0},
        {1.25, -1.0, 0, 0},
        {1.15, 0.0, 1, 0},
        {3.0, 0.0, 0, 0},
    };
    for (const Case &c : cases) {
        reset_test_world(1, 7, c.goalie);
        place_self(0, 0, 0);
        place_ball(c.dist * std::cos(c.dir), c.dist * std::sin(c.dir));
        world.opp1_time = 3;
        EXPECT_EQ(kick(50, 0), c.placed) << c.dist;
        EXPECT_EQ(body().type, c.placed ? CMD_KICK : CMD_NONE) << c.dist;
    }
    // A forgotten ball is nowhere near.
    fresh_world();
    place_ball(0.5, 0.0);
    // At 0.5 the ball would be within reach, so only its emptied time can cause the refusal.
    world.field.ball.time = TIME_EMPTY;
    EXPECT_EQ(kick(50, 0), 0);
}

// An opponent can kick the ball too: the strongest kick toward where the ball should go.
TEST(Primitives, ContestedKickGoesFullPowerForwardOrAwayFromGoal)
{
    struct Case {
        const char *what;
        double my_x, my_y;
        double dir;
        double dir_out;
    };
    // The player faces along +x, so a dir of PI points back at the own goal. The replacement angle
    // shrinks toward the sideline, from PI / 5 at y = 0 to PI / 10 at 13.6 and 0 at 30. Its sign
    // takes the ball outward: at y = -13.6 it is negative, toward -y.
    const Case cases[] = {
        {"opponents' half: along the kick", 10, 0, 0.5, 0.5},
        {"own half, forward: along the kick", -10, 0, -0.4, -0.4},
        {"own half, backward, centre: 36 degrees off the axis", -10, 0, PI, PI / 5},
        {"own half, backward, left of centre", -10, -13.6, PI, -PI / 10},
        {"own half, backward, near the side: straight ahead", -10, 30, 3.0, 0},
    };
    for (const Case &c : cases) {
        fresh_world();
        place_self(c.my_x, c.my_y, 0);
        place_ball(c.my_x + 0.5, c.my_y);  // lying still
        world.opp1_time = 0;
        ASSERT_EQ(kick(30, c.dir), 1) << c.what;
        EXPECT_NEAR(body().kick_power, server_params.maxpower, 1e-9) << c.what;
        EXPECT_NEAR(body().kick_direction, c.dir_out, 1e-9) << c.what;
    }

    // A ball the kick cannot move: nothing is sent.
    fresh_world();
    place_ball(-5, 0);
    world.opp1_time = 0;
    EXPECT_EQ(kick(30, 0), 0);
    EXPECT_EQ(body().type, CMD_NONE);
}

TEST(Primitives, MoveBoundsAreInclusive)
{
    struct Case {
        double x, y;
        int placed;
    };
    // The limits are half the pitch, 52.5 by 34. One coordinate 0.1 outside is enough for a
    // refusal, even with the other at 0.
    const Case cases[] = {
        {52.5, -34, 1}, {-52.5, 34, 1}, {52.6, 0, 0}, {-52.6, 0, 0}, {0, 34.1, 0}, {0, -34.1, 0}, {NaN, 0, 0},
    };
    for (const Case &c : cases) {
        fresh_world();
        EXPECT_EQ(move(c.x, c.y), c.placed) << c.x << "," << c.y;
        if (c.placed) {
            EXPECT_EQ(body().type, CMD_MOVE);
            EXPECT_DOUBLE_EQ(body().move_x, c.x);
            EXPECT_DOUBLE_EQ(body().move_y, c.y);
        }
    }
}

TEST(Primitives, GoalieAfterCatchHasLimitedMoves)
{
    fresh_world();
    world.decision.current_behaviour = BH_GOALIE_AFTER_CATCH_BALL;
    for (int i = 0; i < server_params.goalie_max_moves; i++) {
        // Only the slot is emptied between moves. A full reset here would lose the
        // goalie_moves_used count that the test is about.
        world.slots.body_slot.type = CMD_NONE;
        EXPECT_EQ(move(-45, 0), 1) << i;
    }
    world.slots.body_slot.type = CMD_NONE;
    EXPECT_EQ(move(-45, 0), 0);
    EXPECT_EQ(world.goalie_moves_used, server_params.goalie_max_moves + 1);  // refused attempts count
    EXPECT_EQ(body().type, CMD_NONE);

    // Other behaviours move freely and do not count.
    world.decision.current_behaviour = BH_INIT_POSITION;
    EXPECT_EQ(move(-45, 0), 1);
    EXPECT_EQ(world.goalie_moves_used, server_params.goalie_max_moves + 1);
}

TEST(Primitives, CatchIsBannedForSomeCyclesAndOnlyInPlay)
{
    fresh_world();
    ASSERT_EQ(catch_ball(2 * PI + 0.5), 1);
    EXPECT_EQ(body().type, CMD_CATCH);
    EXPECT_NEAR(body().catch_direction, 0.5, 1e-12);
    EXPECT_EQ(world.catch_ban_left, server_params.catch_ban_cycle);

    // The timer counts the ban down; until it is 0 every catch is refused.
    for (int left = server_params.catch_ban_cycle; left > 0; left--) {
        // The slot is emptied so that the refusal can come only from the ban, which the loop sets
        // by hand in place of the timer.
        world.slots.body_slot.type = CMD_NONE;
        world.catch_ban_left = left;
        EXPECT_EQ(catch_ball(0), 0) << left;
    }
    world.catch_ban_left = 0;
    EXPECT_EQ(catch_ball(0), 1);

    for (int mode : {PM_BEFORE_KICK_OFF, PM_GOAL_KICK_L, PM_FREE_KICK_L}) {
        fresh_world();
        world.field.play_mode = mode;
        EXPECT_EQ(catch_ball(0), 0) << mode;
        // A catch refused for the play mode must not start the ban, or the goalie would enter play
        // unable to catch.
        EXPECT_EQ(world.catch_ban_left, 0);
    }
}

TEST(Primitives, TurnNeckIsClippedToMomentAndAngleRanges)
{
    struct Case {
        double angle;
        double neck_now;
        int placed;
        double written;
    };
    // The limit applies to the resulting neck angle, not to the turn alone: from 1.2 a turn of 1.5
    // would end at 2.7, so only PI / 2 - 1.2, about 0.37, is written.
    const Case cases[] = {
        {1.5, 1.2, 1, PI / 2 - 1.2},      // stops at maxneckang
        {-3.0, -1.0, 1, -PI / 2 + 1.0},   // stops at minneckang
        {0.5, 0.0, 1, 0.5},
        {deg_to_rad(0.5), 0.0, 0, 0},     // below one degree
        {NaN, 0.0, 0, 0},
    };
    for (const Case &c : cases) {
        fresh_world();
        world.self.neck_angle = c.neck_now;
        EXPECT_EQ(turn_neck(c.angle), c.placed) << c.angle;
        if (c.placed) {
            EXPECT_NEAR(neck().neck_angle, c.written, 1e-12) << c.angle;
        }
    }
    // The moment range applies before the angle range.
    fresh_world();
    // The angle range is opened to PI so that it would allow the whole 1.5; the 0.5 written then
    // comes from the moment limit alone.
    server_params.maxneckmoment = 0.5;
    server_params.maxneckang = PI;
    ASSERT_EQ(turn_neck(1.5), 1);
    EXPECT_NEAR(neck().neck_angle, 0.5, 1e-12);
}
