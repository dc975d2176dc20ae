/*
 * Places the player, a mate and a ball, then converts the stored relative values back, which must
 * return the field coordinates put in.
 */
#include <gtest/gtest.h>

#include "support/world_fixture.h"
#include "world/geometry.h"

// The fixture's relative coordinates must agree with its field coordinates.
TEST(WorldFixture, PlacedObjectsAgreeInBothFrames)
{
    reset_test_world();
    place_self(-10, 5, PI / 2);
    PlayerState &m = add_mate(9, 0, 5, 0.5, 0);
    // Facing +y from (-10, 5), the ball is 10 m straight ahead.
    BallState &b = place_ball(-10, 15, 0, -1);
    Vector2 pm = rel_to_abs({m.dist, m.dir});
    EXPECT_NEAR(pm.x, 0, 1e-9);
    EXPECT_NEAR(pm.y, 5, 1e-9);
    EXPECT_NEAR(b.dist, 10, 1e-9);
    EXPECT_NEAR(b.dir, 0, 1e-9);
    Vector2 bv = rel_vel_to_abs({b.vel, b.vdir}, b.dir);
    EXPECT_NEAR(bv.x, 0, 1e-9);
    EXPECT_NEAR(bv.y, -1, 1e-9);
    EXPECT_EQ(world.field.view_ours, 1);
}
