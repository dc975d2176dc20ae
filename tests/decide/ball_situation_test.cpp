#include <gtest/gtest.h>

#include "decide/ball_situation.h"
#include "init/server_params.h"
#include "support/world_fixture.h"
#include "world/geometry.h"

namespace {

// A lying ball of unknown motion: every time comes from the distance formulas.
BallState &still_ball(double x, double y)
{
    BallState &b = place_ball(x, y);
    b.vdir = DIR_ERR;
    return b;
}

void field_player_at(double x, double y)
{
    reset_test_world();
    server_params.player_speed_max = 1.0;
    place_self(x, y, 0);
    use_test_formation(ROLE_M, {x, y}, {x, y});
}

}  // namespace

TEST(BallSituation, BallNotInMemoryOrUnknown)
{
    field_player_at(0, 0);
    EXPECT_EQ(analyse_ball_situation(), BS_NOT_IN_MEMORY);
    EXPECT_EQ(world.my_time, NO_TIME);
    EXPECT_EQ(world.mate1_time, NO_TIME);
    EXPECT_EQ(world.opp1_time, NO_TIME);
    EXPECT_EQ(world.mate1, nullptr);

    BallState &b = still_ball(5, 0);
    b.dist = UNKNOWN_DIST;
    EXPECT_EQ(analyse_ball_situation(), BS_UNKNOWN);
    b.dist = 5;
    b.dir = DIR_ERR;
    EXPECT_EQ(analyse_ball_situation(), BS_UNKNOWN);
}

TEST(BallSituation, EqualTeammatesKeepListOrder)
{
    field_player_at(0, 0);
    still_ball(20, 0);
    PlayerState &a = add_mate(2, 20, 5);
    PlayerState &b = add_mate(3, 20, -5);
    PlayerState &keeper = add_mate(1, 20, 1);
    keeper.goalie = 1;  // never a candidate
    analyse_ball_situation();
    EXPECT_EQ(world.mate1, &a);
    EXPECT_EQ(world.mate2, &b);
    EXPECT_EQ(world.mate1_time, world.mate2_time);
}

TEST(BallSituation, ControlWhileOthersCanKickToo)
{
    struct Case {
        int goalie;
        int conf;
    };
    for (Case c : {Case{0, 7}, Case{1, 5}}) {
        reset_test_world(1, c.goalie ? 1 : 7, c.goalie);
        place_self(0, 0, 0);
        use_test_formation(c.goalie ? ROLE_G : ROLE_M, {0, 0}, {0, 0});
        world.self.view_width = VIEW_NARROW;
        still_ball(0.8, 0);
        add_opp(9, 1.2, 0.3);
        EXPECT_EQ(analyse_ball_situation(), BS_CONTROL) << c.goalie;
        EXPECT_EQ(world.field.ball_contested, 1);
        EXPECT_EQ(world.field.ball.conf, c.conf);
        EXPECT_EQ(world.my_time, 0);
        EXPECT_EQ(world.opp1_time, 0);
    }
    // Alone at the ball the confidence follows the view width.
    field_player_at(0, 0);
    world.self.view_width = VIEW_NORMAL;
    still_ball(0.8, 0);
    EXPECT_EQ(analyse_ball_situation(), BS_CONTROL);
    EXPECT_EQ(world.field.ball_contested, 0);
    EXPECT_EQ(world.field.ball.conf, 4);
}

TEST(BallSituation, OthersAtTheBall)
{
    struct Case {
        const char *what;
        bool mate_at_ball;
        bool second_mate_at_ball;
        bool opp_at_ball;
        BallSituation expected;
    };
    const Case cases[] = {
        {"opponent kicks", false, false, true, BS_OPPONENT_NEAREST},
        {"teammate kicks", true, false, false, BS_TEAMMATE_NEAREST},
        {"opponent and teammate", true, false, true, BS_OPPONENT_AND_TEAMMATE},
        {"opponent and two teammates", true, true, true, BS_OPPONENT_AND_TWO_TEAMMATES},
    };
    for (const Case &c : cases) {
        field_player_at(0, 0);
        still_ball(10, 0);
        if (c.mate_at_ball)
            add_mate(2, 10.5, 0);
        if (c.second_mate_at_ball)
            add_mate(3, 10, 0.5);
        if (c.opp_at_ball)
            add_opp(5, 9.5, 0);
        EXPECT_EQ(analyse_ball_situation(), c.expected) << c.what;
        EXPECT_EQ(world.field.ball_contested, 1) << c.what;
    }
}

// No opponent counts: arriving within L cycles of a teammate is "about the same time";
// L is 2 deep in the own half and 1 elsewhere.
TEST(BallSituation, ToleranceDependsOnOwnPosition)
{
    struct Case {
        double my_x;
        double mate_dy;  // the teammate stands this far beside the ball
        int my_time;
        int mate_time;
        BallSituation expected;
    };
    const Case cases[] = {
        {-20, 4.0, 5, 7, BS_ME_AND_TEAMMATE},  // two slower, L = 2
        {0, 5.2, 5, 7, BS_NEAR},               // two slower, L = 1: I am fastest
        {0, 5.0, 5, 6, BS_ME_AND_TEAMMATE},    // one slower
        {0, 1.5, 5, 3, BS_TEAMMATE_NEAREST},   // clearly faster
    };
    for (const Case &c : cases) {
        field_player_at(c.my_x, 0);
        still_ball(c.my_x + 5, 0);
        add_mate(2, c.my_x + 5, c.mate_dy);
        EXPECT_EQ(analyse_ball_situation(), c.expected) << c.my_x << " " << c.mate_dy;
        EXPECT_EQ(world.my_time, c.my_time);
        EXPECT_EQ(world.mate1_time, c.mate_time);
    }
}

TEST(BallSituation, OpponentComparisons)
{
    struct Case {
        const char *what;
        double opp_dy;
        double mate_dy;  // 0: no teammate
        BallSituation expected;
    };
    // Me 8 cycles from the ball at x 8; there opponents count about 1.4 cycles slower than
    // their distance says, teammates about 0.8 (penalties by field position).
    const Case cases[] = {
        {"opponent as fast as me", 5.5, 0, BS_ME_AND_OPPONENT},
        {"opponent faster", 3.0, 0, BS_OPPONENT_NEAREST},
        {"opponent slower", 9.0, 0, BS_NEAR},
        {"teammate and opponent both before me", 3.0, 3.0, BS_OPPONENT_AND_TEAMMATE},
        {"teammate well before the opponent", 6.0, 1.5, BS_TEAMMATE_NEAREST},
    };
    for (const Case &c : cases) {
        field_player_at(0, 0);
        still_ball(8, 0);
        add_opp(9, 8, c.opp_dy);
        if (c.mate_dy != 0)
            add_mate(2, 8, c.mate_dy);
        EXPECT_EQ(analyse_ball_situation(), c.expected)
            << c.what << ": me " << world.my_time << " mate " << world.mate1_time << " opp " << world.opp1_time;
    }
}

TEST(BallSituation, TiredTeammateIsSkipped)
{
    reset_test_world();
    server_params.player_speed_max = 1.0;
    server_params.maxpower = 100;
    server_params.stamina_inc_max = 45;
    place_self(40, 0, 0);
    use_test_formation(ROLE_M, {40, 0}, {40, 0});
    still_ball(51, 0);
    // At x 52.5 no position penalty: 1.5 m from a lying ball is 2 cycles.
    PlayerState &m = add_mate(2, 52.5, 0);
    for (double stamina : {100.0, 111.0, -1.0}) {
        m.stamina = stamina;
        analyse_ball_situation();
        if (stamina == 100.0) {
            EXPECT_EQ(world.mate1, nullptr) << "100 < 55 * 2";
        } else {
            EXPECT_EQ(world.mate1, &m) << stamina;
            EXPECT_EQ(world.mate1_time, 2);
        }
    }
}

TEST(BallSituation, ConfidenceHorizon)
{
    field_player_at(0, 0);
    world.self.view_width = VIEW_WIDE;
    still_ball(8, 0);  // my time 8, nobody else
    analyse_ball_situation();
    EXPECT_EQ(world.my_time, 8);
    EXPECT_EQ(world.field.ball.conf, 9);  // min(time + 1, 20)

    // In a cycle without seeing the ball it only shrinks.
    world.self.body_time += 1;
    world.field.ball.conf = 3;
    analyse_ball_situation();
    EXPECT_EQ(world.field.ball.conf, 3);
    world.field.ball.conf = 12;
    analyse_ball_situation();
    EXPECT_EQ(world.field.ball.conf, 9);

    // Far away it is capped at 20; near, it is the base of the width.
    field_player_at(-30, 0);
    world.self.view_width = VIEW_WIDE;
    still_ball(0, 0);
    analyse_ball_situation();
    EXPECT_EQ(world.field.ball.conf, 20);
    field_player_at(0, 0);
    world.self.view_width = VIEW_NARROW;
    still_ball(1.4, 0);
    analyse_ball_situation();
    EXPECT_EQ(world.my_time, 1);
    EXPECT_EQ(world.field.ball.conf, 3);
}

TEST(BallSituation, OwnGoalieFreeKick)
{
    field_player_at(0, 0);
    world.field.play_mode = PM_FREE_KICK_L;
    world.own_goalie_has_ball = 1;
    still_ball(-45, 0);
    EXPECT_EQ(analyse_ball_situation(), BS_TEAMMATE_NEAREST);
    EXPECT_EQ(world.field.ball.conf, 23);
    EXPECT_EQ(world.field.ball_contested, 1);
    world.field.play_mode = PM_FREE_KICK_R;  // theirs
    EXPECT_NE(analyse_ball_situation(), BS_TEAMMATE_NEAREST);
}

TEST(BallSituation, EstimateInterceptOfAMovingBall)
{
    reset_test_world();
    place_self(0, -10, PI / 2);
    place_ball(0, 0, 2, 0);
    PlayerState &p = add_opp(4, 10, 0);
    Vector2 point;
    // Ball travels 2, 3.88, 5.65, 7.31: the player 10 m down its path meets it after 4 cycles.
    EXPECT_EQ(estimate_intercept(&p, &point), 4);
    EXPECT_NEAR(point.x, 7.3084, 1e-3);
    EXPECT_NEAR(point.y, 0, 1e-9);

    EXPECT_EQ(estimate_intercept(nullptr, &point), NO_TIME);
    EXPECT_EQ(estimate_intercept(&p, nullptr), NO_TIME);

    // A player within reach meets it where it stands.
    PlayerState &q = add_mate(2, 0.5, 0.5);
    EXPECT_EQ(estimate_intercept(&q, &point), 0);
    EXPECT_DOUBLE_EQ(point.x, 0.5);

    // A ball rolling out of the field is never reached.
    place_ball(50, 0, 2, 0);
    EXPECT_GT(estimate_intercept(&p, &point), 90);
}

TEST(BallSituation, OffsideLine)
{
    struct Case {
        const char *what;
        double ball_x;  // 99: not in memory
        int last_situation;
        std::initializer_list<Vector2> opps;
        double line;
    };
    const Case cases[] = {
        {"no opponents: assumed goalie, ball", 10, BS_NEAR, {}, 10},
        {"no opponents, ball in own half", -10, BS_NEAR, {}, 0},
        {"second deepest", 5, BS_NEAR, {{30, 0}, {20, 5}}, 30},
        {"ball beyond the second", 35, BS_NEAR, {{30, 0}, {20, 5}}, 35},
        {"ball ignored after opponent nearest", 35, BS_OPPONENT_NEAREST, {{30, 0}, {20, 5}}, 30},
        {"ball unknown", 99, BS_NEAR, {{30, 0}}, 30},
        {"keeper in the area and one defender", 5, BS_NEAR, {{50, 0}, {25, 3}}, 25},
        {"lone unflagged keeper in the area", 5, BS_NEAR, {{50, 0}}, 50},
    };
    for (const Case &c : cases) {
        field_player_at(0, 0);
        if (c.ball_x != 99)
            still_ball(c.ball_x, 0);
        for (Vector2 o : c.opps)
            add_opp(-1, o.x, o.y);
        world.field.ball_situation = c.last_situation;
        update_offside_line();
        EXPECT_DOUBLE_EQ(world.field.offside_line, c.line) << c.what;
    }
    field_player_at(0, 0);
    still_ball(5, 0);
    add_opp(1, 50, 0).goalie = 1;
    update_offside_line();
    EXPECT_DOUBLE_EQ(world.field.offside_line, 5) << "lone flagged keeper: the ball";

    field_player_at(0, 0);
    server_params.use_offside = 0;
    update_offside_line();
    EXPECT_EQ(world.field.offside_line, 52.5);
    server_params.use_offside = 1;
    world.self.body_dir = DIR_ERR;
    update_offside_line();
    EXPECT_EQ(world.field.offside_line, 0);
}

// The you-first hold-off keeps the message to one per 10 decision steps.
TEST(BallSituation, YouFirstHoldOff)
{
    field_player_at(-30, 0);
    still_ball(-20, 0);
    add_opp(9, -10, 0);
    PlayerState &m = add_mate(2, -25, 0);
    m.fdir = PI;  // faces away from the ball
    analyse_ball_situation();
    ASSERT_LT(world.mate1_time, world.my_time);
    EXPECT_EQ(world.decision.you_first_holdoff, 10);
    world.decision.you_first_holdoff = 4;
    analyse_ball_situation();
    EXPECT_EQ(world.decision.you_first_holdoff, 4);

    // Facing the ball: nothing to say.
    world.decision.you_first_holdoff = 0;
    m.fdir = 0;
    analyse_ball_situation();
    EXPECT_EQ(world.decision.you_first_holdoff, 0);
}

// A seen player's body direction comes relative to the observer's head: a teammate that faces
// the ball is left alone whatever the line of sight to him and the neck angle.
TEST(BallSituation, YouFirstReadsTheFacingRelativeToTheHead)
{
    struct Case {
        double neck_deg;
        double facing_deg;  // the teammate's absolute body direction
        int says;
    } cases[] = {
        {0, 0, 0},     // faces the ball, seen 45 degrees off the body axis
        {30, 0, 0},    // the same with the head turned
        {-40, 0, 0},
        {0, 180, 1},   // faces away
        {30, 180, 1},
    };
    for (const Case &c : cases) {
        field_player_at(-30, 0);
        world.self.neck_angle = deg_to_rad(c.neck_deg);
        still_ball(-20, 5);
        add_opp(9, -10, 0);
        PlayerState &m = add_mate(2, -25, 5);
        m.fdir = normalize_angle(deg_to_rad(c.facing_deg) - world.self.body_dir - world.self.neck_angle);
        analyse_ball_situation();
        ASSERT_LT(world.mate1_time, world.my_time);
        EXPECT_EQ(world.decision.you_first_holdoff, c.says ? 10 : 0) << c.neck_deg << " " << c.facing_deg;
    }
}
