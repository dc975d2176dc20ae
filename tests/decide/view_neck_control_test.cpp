#include <gtest/gtest.h>

#include <cmath>

#include "decide/view_neck_control.h"
#include "init/server_params.h"
#include "skills/primitives.h"
#include "support/world_fixture.h"
#include "world/geometry.h"

namespace {

constexpr int NONE = -1;

int requested_width()
{
    const CommandSlot &v = world.slots.view_slot;
    return v.type == CMD_CHANGE_VIEW ? v.view_width : NONE;
}

}  // namespace

// With the test parameters (player 1.05, ball 3.0 m per cycle) and a lying ball of
// confidence 7, a field player at x 0 trusts the ball's speed for the whole horizon:
// reach(2.5) = 2.625, reach(2) = 2.1, reach(8.5) = 13.425, reach(8) = 11.4.
TEST(ViewControl, WidthFollowsHowFarTheBallMayCome)
{
    struct Case {
        const char *what;
        int goalie;
        int width;
        double my_x;
        double ball_dx;
        int contested;
        int expected;
    };
    const Case cases[] = {
        {"narrow, ball far", 0, VIEW_NARROW, 0, 3.5, 0, VIEW_NORMAL},
        {"narrow, ball within felt distance", 0, VIEW_NARROW, 0, 2.9, 0, NONE},
        {"normal, ball near", 0, VIEW_NORMAL, 0, 2.9, 0, VIEW_NARROW},
        {"normal, ball in the middle", 0, VIEW_NORMAL, 0, 13, 0, NONE},
        {"normal, ball far", 0, VIEW_NORMAL, 0, 14, 0, VIEW_WIDE},
        {"normal, ball far but contested", 0, VIEW_NORMAL, 0, 14, 1, NONE},
        {"normal, far at the own goal", 0, VIEW_NORMAL, -52.5, 18, 0, VIEW_WIDE},  // reach(9.5) 17.475
        {"normal, not far enough at the own goal", 0, VIEW_NORMAL, -52.5, 17, 0, NONE},
        {"wide, ball coming near", 0, VIEW_WIDE, 0, 11, 0, VIEW_NORMAL},
        {"wide, ball very near", 0, VIEW_WIDE, 0, 2, 0, VIEW_NARROW},
        {"wide, ball far", 0, VIEW_WIDE, 0, 12, 0, NONE},
    };
    for (const Case &c : cases) {
        reset_test_world(1, c.goalie ? 1 : 7, c.goalie);
        place_self(c.my_x, 0, 0);
        world.self.view_width = c.width;
        place_ball(c.my_x + c.ball_dx, 0);
        world.field.ball_contested = c.contested;
        control_view();
        EXPECT_EQ(requested_width(), c.expected) << c.what;
        if (c.expected != NONE) {
            EXPECT_EQ(world.slots.view_slot.view_quality, VIEW_HIGH) << c.what;
        }
    }
}

TEST(ViewControl, GoalieKeepsANormalViewOnAnAttackInItsArea)
{
    struct Case {
        int width;
        double ball_x;
        int expected;
    };
    const Case cases[] = {
        {VIEW_NORMAL, -38, NONE},        // far but in the own penalty area
        {VIEW_NORMAL, -30, VIEW_WIDE},
        {VIEW_WIDE, -38, VIEW_NORMAL},
        {VIEW_WIDE, -30, NONE},
    };
    for (const Case &c : cases) {
        reset_test_world(1, 1, 1);
        place_self(-52, 0, 0);
        world.self.view_width = c.width;
        place_ball(c.ball_x, 0);
        world.field.ball_situation = BS_TEAMMATE_NEAREST;  // the goalie trusts the ball only then
        control_view();
        EXPECT_EQ(requested_width(), c.expected) << c.width << " " << c.ball_x;
    }
}

TEST(ViewControl, ConfidenceIsTakenOnlyFromASightingThisCycle)
{
    reset_test_world();
    place_self(0, 0, 0);
    world.self.view_width = VIEW_NORMAL;
    BallState &b = place_ball(14, 0);
    b.conf = 5;
    control_view();
    EXPECT_EQ(world.decision.last_ball_conf, 5);
    world.self.body_time++;
    b.conf = 2;
    control_view();
    EXPECT_EQ(world.decision.last_ball_conf, 5);

    // A ball not in memory leaves the width as it is.
    world.slots.view_slot.type = CMD_NONE;
    empty_ball(world.field.ball);
    control_view();
    EXPECT_EQ(requested_width(), NONE);
}

TEST(NeckControl, LooksWhereTheBallWillBeAfterTheBodyCommand)
{
    struct Case {
        const char *what;
        Vector2 ball;
        Vector2 ball_vel;
        int body;  // pending body command
        double body_arg;
        double expected;
    };
    const Case cases[] = {
        {"no body command", {5, 5}, {0, 0}, CMD_NONE, 0, PI / 4},
        {"dash forward 0.6 m", {5, 5}, {0, 0}, CMD_DASH, 100, std::atan2(5, 4.4)},
        {"turn 0.6", {5, 5}, {0, 0}, CMD_TURN, 0.6, PI / 4 - 0.6},
        {"ball moving", {5, 0}, {0, 1}, CMD_NONE, 0, std::atan2(1, 5)},
    };
    for (const Case &c : cases) {
        reset_test_world();
        place_self(0, 0, 0);
        place_ball(c.ball.x, c.ball.y, c.ball_vel.x, c.ball_vel.y);
        if (c.body == CMD_DASH)
            dash(c.body_arg);
        if (c.body == CMD_TURN)
            turn(c.body_arg);
        control_neck();
        ASSERT_EQ(world.slots.neck_slot.type, CMD_TURN_NECK) << c.what;
        EXPECT_NEAR(world.slots.neck_slot.neck_angle, c.expected, 1e-9) << c.what;
    }

    // The neck angle counts: already looking there, nothing to turn.
    reset_test_world();
    place_self(0, 0, 0, 0.5);
    place_ball(10, 10 * std::tan(0.5));
    control_neck();
    EXPECT_EQ(world.slots.neck_slot.type, CMD_NONE);
}

TEST(NeckControl, StraightAheadWhileHoldingOrTakingASetPiece)
{
    for (BehaviourId b : {BH_GOALIE_AFTER_CATCH_BALL, BH_KICKIN}) {
        reset_test_world();
        place_self(0, 0, 0, 0.7);
        place_ball(5, 5);
        world.decision.current_behaviour = b;
        control_neck();
        EXPECT_NEAR(world.slots.neck_slot.neck_angle, -0.7, 1e-12) << b;
    }
}

TEST(NeckControl, LookAtRequests)
{
    reset_test_world();
    place_self(0, 0, 0);
    world.self.view_width = VIEW_NORMAL;
    place_ball(5, 2);

    // Beyond the neck range plus half the view angle (pi/2 + pi/4) a request is refused.
    request_look_at({10, 2.5}, {0, DIR_ERR});
    EXPECT_EQ(world.decision.neck_target.requested, 0);
    request_look_at({10, DIR_ERR}, {0, DIR_ERR});
    EXPECT_EQ(world.decision.neck_target.requested, 0);

    // A later request replaces an earlier one and wins over the ball.
    request_look_at({10, 1.0}, {0, DIR_ERR});
    request_look_at({10, -1.2}, {0, DIR_ERR});
    control_neck();
    EXPECT_NEAR(world.slots.neck_slot.neck_angle, -1.2, 1e-9);
    EXPECT_EQ(world.decision.neck_target.requested, 0);

    // Next cycle without a request the ball is the target again.
    world.slots.neck_slot.type = CMD_NONE;
    control_neck();
    EXPECT_NEAR(world.slots.neck_slot.neck_angle, std::atan2(2, 5), 1e-9);

    // A ball not in memory: the last target is kept.
    request_look_at({10, 0.8}, {0, DIR_ERR});
    control_neck();
    world.slots.neck_slot.type = CMD_NONE;
    empty_ball(world.field.ball);
    control_neck();
    EXPECT_NEAR(world.slots.neck_slot.neck_angle, 0.8, 1e-9);
}
