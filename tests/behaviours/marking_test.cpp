#include "behaviours/marking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "init/server_params.h"
#include "support/trace_capture.h"
#include "support/world_fixture.h"
#include "world/geometry.h"

namespace {

constexpr double PSM = 1.05;

void expect_point(Vector2 got, Vector2 want, double tol = 1e-6)
{
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
}

Vector2 offset_from(Vector2 p, double dist, double deg)
{
    return {p.x + dist * std::cos(deg_to_rad(deg)), p.y + dist * std::sin(deg_to_rad(deg))};
}

// A defender of the given role at `me` facing +x; the zone centre is the defence position.
Formation &zone_world(PlayerRole role, Vector2 me, int body_time = 1000)
{
    reset_test_world(1, 4);
    Formation &f = use_test_formation(role, {-15.0, 0.0}, {0.0, 0.0});
    place_self(me.x, me.y, 0.0, 0.0, body_time);
    world.decision.redecide = 0;
    return f;
}

TEST(Marking, CoverZoneOffsetsTheTargetByRole)
{
    // Opponent at (-20, 0), the ball straight to its side: a = -90 degrees between the ball
    // direction (90) and the goal direction (180).
    const Vector2 t{-20.0, 0.0};
    struct Case {
        PlayerRole role;
        Vector2 x;
    } cases[] = {
        {ROLE_S, {t.x - 3.0 * PSM, 0.0}},  // normal view: k = 3, toward the goal
        {ROLE_D, offset_from(t, 1.5 * PSM, 115.0)},
        {ROLE_M, offset_from(t, PSM, 90.0)},
        {ROLE_F, offset_from(t, PSM, 90.0)},
        {ROLE_G, offset_from(t, PSM, 153.0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "role " << c.role);
        zone_world(c.role, {-35.0, 3.0});
        add_opp(5, t.x, t.y);
        place_ball(-20.0, 10.0);
        cover_zone();
        expect_point(world.marking.x_point, c.x);
        expect_point(rel_to_abs(world.behaviour_target), c.x);
        EXPECT_EQ(world.marking.trace_pending, 1);
        EXPECT_EQ(std::strncmp(world.marking.trace_text, "x_point (", 9), 0);
    }
}

TEST(Marking, CoverZoneWideViewMarksFartherGoalSide)
{
    zone_world(ROLE_S, {-35.0, 3.0});
    world.self.view_width = VIEW_WIDE;
    add_opp(5, -20.0, 0.0);
    place_ball(-20.0, 10.0);
    cover_zone();
    expect_point(world.marking.x_point, {-20.0 - 4.0 * PSM, 0.0});
}

TEST(Marking, RightFlankDefenderNeverMarksTheOtherSide)
{
    zone_world(ROLE_D, {-25.0, 5.0}).flank = FLANK_R;
    add_opp(5, -22.0, -2.0);  // nearest, but on the left half
    add_opp(6, -10.0, 6.0);
    place_ball(-20.0, 12.0);
    cover_zone();
    EXPECT_GT(world.marking.x_point.y, 0.0);
    EXPECT_LT(vec_distance(world.marking.x_point, {-10.0, 6.0}), 4.0 * PSM);

    zone_world(ROLE_D, {-25.0, 5.0}).flank = FLANK_R;
    add_opp(5, -22.0, -2.0);
    place_ball(-20.0, 12.0);
    cover_zone();
    EXPECT_STREQ(world.marking.trace_text, "no targets - defense");

    // Deep in the own half the flank rule does not hold.
    zone_world(ROLE_D, {-40.0, 5.0}).flank = FLANK_R;
    add_opp(5, -22.0, -2.0);
    place_ball(-20.0, 12.0);
    cover_zone();
    EXPECT_LT(world.marking.x_point.y, 0.0);
}

TEST(Marking, EqualCostsMarkTheFirstOpponent)
{
    zone_world(ROLE_M, {-35.0, 0.0});
    add_opp(5, -20.0, 4.0);
    add_opp(6, -20.0, -4.0);  // mirror image: the same cost
    place_ball(-16.0, 0.0);
    cover_zone();
    EXPECT_GT(world.marking.x_point.y, 0.0);
}

TEST(Marking, OpponentsSetPlayIsKeptAtDistance)
{
    struct Case {
        Vector2 b;
        Vector2 opp;
        Vector2 x;
    } cases[] = {
        {{0.0, 10.0}, {-2.0, 8.0}, {-11.0, 10.0 - 10.0 * 11.0 / 52.5}},  // onto the line to the goal
        {{-35.0, 10.0}, {-36.0, 8.0}, {-38.0, -1.0}},                    // near the own goal
        {{0.0, 30.0}, {-2.0, 28.0}, {-19.25, 19.0}},                     // near the touch line
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "b " << c.b.x << "," << c.b.y);
        Formation &f = zone_world(ROLE_M, {-30.0, 0.0});
        f.passive_radius = 60.0;
        world.field.play_mode = PM_FREE_KICK_R;
        world.decision.setplay_ball = c.b;
        world.decision.setplay_ball_stored = 1;
        add_opp(5, c.opp.x, c.opp.y);
        place_ball(c.b.x, c.b.y);
        cover_zone();
        expect_point(world.marking.x_point, c.x, 1e-3);
    }
}

TEST(Marking, KickOffKeepsTheMarkInTheOwnHalf)
{
    Formation &f = zone_world(ROLE_F, {-5.0, 0.0});
    f.defence_pos = {5.0, 0.0};
    world.field.play_mode = PM_KICK_OFF_R;
    add_opp(9, 1.0, 2.0);
    place_ball(0.0, 0.0);
    cover_zone();
    EXPECT_LE(world.marking.x_point.x, 0.0);
}

TEST(Marking, CoverGateStandsBetweenBallAndGoal)
{
    zone_world(ROLE_S, {-30.0, 2.0});
    place_ball(-20.0, 10.0);
    cover_gate();
    Vector2 foot = perpendicular_foot({-52.5, 0.0}, {-20.0, 10.0}, {-30.0, 2.0});
    expect_point(world.marking.x_point, foot);

    // The ball behind my foot point: the midpoint of goal and ball.
    zone_world(ROLE_S, {-10.0, 8.0});
    place_ball(-20.0, 10.0);
    cover_gate();
    expect_point(world.marking.x_point, {-36.25, 5.0});
}

// A midfielder at (-30, 0) marking opponent 8 at (-20, 3).
void attack_world()
{
    reset_test_world(1, 6);
    Formation &f = use_test_formation(ROLE_M, {-30.0, 0.0}, {-20.0, 0.0});
    f.active_radius = 30.0;
    place_self(-30.0, 0.0, 0.0, 0.0, 80);
    add_opp(8, -20.0, 3.0);
    world.opp1 = &world.field.opps[0];
    world.opp1_index = 0;
    world.opp1_unum = 8;
    world.decision.redecide = 1;
}

TEST(Marking, AttackPlayerGoesForTheSlowOpponentsMeetingPoint)
{
    // The predicted ball is nearer the goal line and more central: it is the target.
    attack_world();
    place_ball(-25.0, -3.0, -0.5, 0.0);
    world.opp1_time = 4;
    world.opp1_point = {-22.0, -5.0};
    attack_player();
    EXPECT_STREQ(world.marking.trace_text, "go to opp intercept point");
    EXPECT_EQ(world.decision.redecide, 1);
    Vector2 p = world.marking.x_point;
    ASSERT_LT(p.x, -22.0);
    ASSERT_LT(std::fabs(p.y), 5.0);
    ASSERT_EQ(world.slots.body_slot.type, CMD_TURN);
    EXPECT_LT(world.slots.body_slot.turn_moment, 0.0);  // toward the ball at y < 0

    // Only one of the two holds: the opponent's meeting point.
    attack_world();
    place_ball(-25.0, -3.0, -0.5, 0.0);
    world.opp1_time = 4;
    world.opp1_point = {-40.0, 8.0};
    attack_player();
    ASSERT_EQ(world.slots.body_slot.type, CMD_TURN);
    EXPECT_GT(world.slots.body_slot.turn_moment, 0.0);
}

// An opponent with the ball at his feet is challenged at the ball, not at his body, by the
// teammate nearest the ball; a dribbled ball goes on at the dribbler's pace.
TEST(Marking, AttackPlayerChallengesTheDribbledBall)
{
    struct Case {
        PlayerRole role;
        Vector2 me;
        double vx;  // the dribbler's and the ball's pace along x
    } cases[] = {
        {ROLE_M, {-30.0, 0.0}, 0.0},
        {ROLE_D, {-30.0, 0.0}, 0.0},
        {ROLE_D, {-25.0, 10.0}, 0.0},   // to his side
        {ROLE_D, {-26.0, -4.0}, 0.0},
        {ROLE_M, {-14.0, 3.0}, 0.0},    // behind him
        {ROLE_D, {-32.0, 6.0}, -0.6},   // he runs at the goal
        {ROLE_M, {-30.0, 0.0}, -0.6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "role " << c.role << " at " << c.me.x << "," << c.me.y);
        attack_world();
        world.self.current_formation->role = c.role;
        place_self(c.me.x, c.me.y, 0.0, 0.0, 80);
        PlayerState &o = world.field.opps[0];
        o = add_opp(8, -20.0, 3.0, c.vx, 0.0);
        world.field.view_opps = 1;
        place_ball(-20.8, 3.0, c.vx, 0.0);  // 0.8 m in front of him
        world.opp1_time = 0;
        world.opp1_point = {-20.8, 3.0};
        attack_player();
        Vector2 p = world.marking.x_point;
        EXPECT_NEAR(p.y, 3.0, 0.05);  // on the ball's path
        if (c.vx == 0.0) {
            EXPECT_NEAR(p.x, -20.8, 0.05);
        } else {
            EXPECT_LT(p.x, -20.8);
        }
        EXPECT_NE(world.slots.body_slot.type, CMD_NONE);
    }
    // A teammate nearer the ball challenges; I mark as before.
    attack_world();
    world.self.current_formation->role = ROLE_D;
    add_mate(5, -22.0, 3.0);
    place_ball(-20.8, 3.0);
    world.opp1_time = 0;
    world.opp1_point = {-20.8, 3.0};
    attack_player();
    EXPECT_GT(vec_distance(world.marking.x_point, {-20.8, 3.0}), 0.5) << world.marking.trace_text;
}

// A teammate nearer the dribbled ball but behind the dribbler cannot stop him: the defender in
// his way goes for the ball; a nearer teammate in his way is left to do it.
TEST(Marking, DefenderInTheDribblersWayChallengesPastAChaser)
{
    struct Case {
        Vector2 me;
        Vector2 mate;
        bool challenge;
    } cases[] = {
        {{-30.0, -6.0}, {-17.0, 3.0}, true},   // the nearer teammate chases from behind
        {{-30.0, -6.0}, {-23.0, 3.0}, false},  // the nearer teammate stands in the way
        {{-12.0, -6.0}, {-17.0, 3.0}, false},  // both behind him: the nearer one goes
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "me " << c.me.x << "," << c.me.y << " mate " << c.mate.x << "," << c.mate.y);
        attack_world();
        world.self.current_formation->role = ROLE_D;
        place_self(c.me.x, c.me.y, 0.0, 0.0, 80);
        world.field.opps[0] = add_opp(8, -20.0, 3.0);
        world.field.view_opps = 1;
        add_mate(5, c.mate.x, c.mate.y);
        place_ball(-20.8, 3.0);
        world.opp1_time = 0;
        world.opp1_point = {-20.8, 3.0};
        attack_player();
        double off = vec_distance(world.marking.x_point, {-20.8, 3.0});
        if (c.challenge) {
            EXPECT_LT(off, 0.05) << world.marking.trace_text;
        } else {
            EXPECT_GT(off, 0.5) << world.marking.trace_text;
        }
    }
}

TEST(Marking, BallAtTheFeetGoesToTheBallHolderChoice)
{
    attack_world();
    place_ball(-29.5, 0.0);
    attack_player();
    EXPECT_STREQ(world.marking.trace_text, "control ball");
    EXPECT_NE(world.decision.current_behaviour, BH_NONE);  // the holder's choice was made current

    zone_world(ROLE_D, {-30.0, 0.0});
    add_opp(5, -20.0, 0.0);
    place_ball(-29.5, 0.0);
    EXPECT_EQ(cover_zone(), 0);
    EXPECT_NE(world.decision.current_behaviour, BH_NONE);
    EXPECT_EQ(world.decision.redecide, 1);
}

TEST(Marking, LostOpponentEndsAttackPlayer)
{
    attack_world();
    world.opp1_unum = 3;
    world.field.opps[0].view = 1;
    place_ball(-10.0, 0.0);
    attack_player();
    EXPECT_EQ(world.decision.redecide, 1);
    EXPECT_DOUBLE_EQ(world.marking.last_mark_distance, 200.0);

    // Renumbered list: found again by its distance while out of view.
    attack_world();
    world.opp1_unum = 3;
    world.field.opps[0].view = 0;
    world.marking.last_mark_distance = world.field.opps[0].dist + 0.5;
    place_ball(-10.0, 0.0);
    attack_player();
    EXPECT_EQ(world.opp1_index, 0);
    EXPECT_DOUBLE_EQ(world.marking.last_mark_distance, world.field.opps[0].dist);
}

TEST(Marking, DescribeFunctionsPrintOnceAndClear)
{
    attack_world();
    std::strcpy(world.marking.trace_text, "arrive in x_point");
    world.marking.trace_pending = 1;
    world.marking.trace_zone = 2;
    EXPECT_EQ(capture_trace(describe_marking),
              "unum(8) in ( 10.44, 16.70 )  vel (  0.00,  0.00 ) zone(2) arrive in x_point");
    EXPECT_EQ(world.marking.trace_zone, 0);
    EXPECT_EQ(capture_trace(describe_marking), "");

    world.field.opps[0].unum = -1;
    world.field.opps[0].vdir = DIR_ERR;
    std::strcpy(world.marking.trace_text, "error");
    world.marking.trace_pending = 1;
    EXPECT_EQ(capture_trace(describe_marking), " in ( 10.44, 16.70 ) error");

    std::strcpy(world.marking.trace_text, "no targets - defense");
    world.marking.trace_pending = 1;
    EXPECT_EQ(capture_trace(describe_zone), "no targets - defense");
    EXPECT_EQ(capture_trace(describe_zone), "");
}

}  // namespace
