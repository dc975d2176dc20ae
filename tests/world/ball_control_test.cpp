/*
 * Checks ball_is_controllable over a table of ball positions and motions relative to the player.
 * Each row starts from a fresh world with the player facing along +x. The answer 0 covers two
 * situations: the ball is out of reach, or it is within reach but can wait because a dash will
 * keep it there.
 */
#include <gtest/gtest.h>

#include "support/world_fixture.h"
#include "world/ball_control.h"

namespace {

// Reach 1.085 for a field player (safe below 1.07), 1.2 for the goalie (safe below 1.17).
TEST(BallControl, Controllable)
{
    struct Case {
        const char *what;
        int goalie;
        double self_x;
        double dist, dir, vel, vdir;  // the ball, body-relative; vdir against the line of sight
        int contested;
        int want;
    };
    // In the row with x 51 the ball lies at 52.08; rolling at 0.5 takes it to 52.58, past the goal
    // line at 52.5.
    const Case cases[] = {
        {"safely within reach", 0, 0, 0.5, 0, 0, 0, 0, 1},
        {"at the rim, still, ahead: a dash keeps it", 0, 0, 1.08, 0, 0, 0, 0, 0},
        {"at the rim but contested", 0, 0, 1.08, 0, 0, 0, 1, 1},
        {"at the rim, motion unknown", 0, 0, 1.08, 0, 0, DIR_ERR, 0, 1},
        {"behind, rolling away slowly: a back dash keeps it", 0, 0, 1.08, PI, 0.5, 0, 0, 0},
        {"behind, rolling away fast: kick now", 0, 0, 1.08, PI, 1.5, 0, 0, 1},
        {"about to leave the field", 0, 51, 1.08, 0, 0.5, 0, 0, 1},
        {"beyond reach", 0, 0, 1.15, 0, 0, 0, 1, 0},
        {"seen at 1.1, the quantised rim: beyond the server's 1.085 even contested", 0, 0, 1.1, 0, 0, 0, 1, 0},
        {"goalie catches farther", 1, 0, 1.15, 0, 0, 0, 0, 1},
        {"goalie beyond the catch area", 1, 0, 1.25, 0, 0, 0, 1, 0},
        {"seen with direction only", 0, 0, 1000, 0, 0, DIR_ERR, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset_test_world(1, c.goalie ? 1 : 7, c.goalie);
        place_self(c.self_x, 0, 0);
        BallState &b = world.field.ball;
        b = BallState{};
        // Matches the default time of place_self, so the ball counts as seen in the current cycle.
        b.time = 10;
        b.dist = c.dist;
        b.dir = c.dir;
        b.vel = c.vel;
        b.vdir = c.vdir;
        world.field.ball_contested = c.contested;
        EXPECT_EQ(ball_is_controllable(), c.want);
    }
    // A forgotten ball is never within reach, whatever its stale numbers say.
    reset_test_world();
    // Only the distance is written; the time left by the reset is what marks the ball as
    // forgotten.
    world.field.ball.dist = 0.3;
    EXPECT_EQ(ball_is_controllable(), 0);
}

}  // namespace
