/*
 * Checks how the ball's distance and direction reduce a kick's effect, and that the power
 * calculated for a wanted acceleration allows for that loss and stays within its limits.
 */
#include <gtest/gtest.h>

#include "support/world_fixture.h"
#include "world/kick_model.h"

namespace {

void ball_at(double dist, double dir)
{
    BallState &b = world.field.ball;
    b = BallState{};
    b.time = 10;
    b.dist = dist;
    b.dir = dir;
}

TEST(KickModel, EffectivenessAccelerationAndInverse)
{
    // kickable_margin holds the whole kickable distance 1.085: player 0.3, ball 0.085 and the
    // type's margin 0.7, by which the server divides.
    struct Case {
        const char *what;
        double dist, dir;
        double want_effectiveness;
        double accel_in, want_power;
    };
    const double edge_behind = 0.75 - 0.25;
    // Effectiveness loses up to 0.25 for direction and 0.25 per 0.7 m beyond touching distance. At
    // the side, half way out, 0.75 remains: 2.5 / (0.027 * 0.75) is about 123, clipped to 100. At
    // 2.8 m beyond touch the loss is 4 * 0.25 = 1, and the wanted power is 0 where a division
    // would have no divisor.
    const Case cases[] = {
        {"touching, straight ahead", 0.385, 0, 1, 1.35, 50},
        {"edge of reach, straight behind", 1.085, PI, edge_behind, 1.35, 50 / edge_behind},
        {"side, half way, clipped after the division", 0.735, -PI / 2, 1 - 0.125 - 0.125, 2.5, 100},
        {"more than maxpower gives clipped", 0.385, 0, 1, 5, 100},
        {"backwards acceleration", 0.385, 0, 1, -1.35, -50},
        {"no effectiveness: power 0", 0.385 + 2.8, 0, 0, 1, 0},
    };
    reset_test_world();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ball_at(c.dist, c.dir);
        EXPECT_NEAR(kick_effectiveness(), c.want_effectiveness, 1e-9);
        EXPECT_NEAR(kick_acceleration(100), 100 * 0.027 * c.want_effectiveness, 1e-9);
        EXPECT_NEAR(power_for_acceleration(c.accel_in), c.want_power, 1e-9);
    }
}

}  // namespace
