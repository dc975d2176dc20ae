#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "behaviours/goalkeeping.h"
#include "behaviours/positioning.h"
#include "init/server_params.h"
#include "skills/interception.h"
#include "skills/kicking.h"
#include "support/world_fixture.h"
#include "world/body_model.h"
#include "world/geometry.h"
#include "world/kick_model.h"

namespace {

constexpr double GW = 14.02;
constexpr double CAL = 1.2;
constexpr double KM = 1.085;  // stored kickable distance
constexpr double PSM = 1.05;

class Goalkeeping : public ::testing::Test {
protected:
    void SetUp() override { goalie_at(-50.0, 0.0, 0.0); }

    // The goalie at a pose with "Rba" 10, "Rbp" 20 and the given guard-arc depth.
    void goalie_at(double x, double y, double body, double deep = 2.0)
    {
        reset_test_world(1, 1, 1);
        place_self(x, y, body);
        formation = &use_test_formation(ROLE_G, {-49.0, 0.0}, {-42.0, 0.0});
        formation->shootable = deep;
        go_to_state = GoToState{};
        intercept_state = InterceptState{};
        after_catch_state = AfterCatchState{};
    }
    // The fastest opponent at a point, the ball a metre in front of him toward the goal.
    void attacker_at(double x, double y, int time)
    {
        PlayerState &o = add_opp(9, x, y);
        place_ball(x - 1.0, y);
        world.opp1 = &o;
        world.opp1_time = time;
        world.opp1_point = {x, y};
    }
    const CommandSlot &body() const { return world.slots.body_slot; }
    Formation *formation = nullptr;
};

}  // namespace

// A threat straight in front of the goal puts the base point on the goal's centre line, at the
// start of the guard arc, moved out by the part of the kickable distance that deep leaves.
TEST_F(Goalkeeping, BasePointOnTheCentreLineShiftedByDeep)
{
    struct Case {
        double deep;
        double x;
    } cases[] = {
        {0.0, -52.5 + KM},                              // full shift
        {CAL, -52.5 + CAL + 0.5 * KM},
        {2.0, -50.5 + (1 - 2.0 / (2 * CAL)) * KM},      // team.conf's goalie
        {2 * CAL, -52.5 + 2 * CAL},                     // no shift from 2 cal on
        {5.0, -47.5},
    };
    for (const Case &c : cases) {
        goalie_at(-50.0, 3.0, 0.0, c.deep);
        Vector2 b = goalie_base_point({-30.0, 0.0});
        EXPECT_NEAR(b.x, c.x, 1e-9) << "deep " << c.deep;
        EXPECT_EQ(b.y, 0.0) << "deep " << c.deep;
    }
}

// Off the centre line the base point lies on the guard line from (-52.5 + deep, 0) to
// (-52.5, +-0.4 gw), on the threat's side, and never farther out than 0.5 gw - 0.9 cal.
TEST_F(Goalkeeping, BasePointStaysOnTheGuardLineWithinTheBound)
{
    const double limit = 0.5 * GW - 0.9 * CAL;
    const double deep = 2.0, shift = (1 - deep / (2 * CAL)) * KM;
    int clamped = 0, on_line = 0;
    for (double tx = -52.0; tx <= 52.0; tx += 4.0) {
        for (double ty = -34.0; ty <= 34.0; ty += 2.0) {
            Vector2 b = goalie_base_point({tx, ty});
            ASSERT_LE(std::fabs(b.y), limit + 1e-12) << tx << "," << ty;
            if (std::fabs(std::fabs(b.y) - limit) < 1e-12) {
                clamped++;
                continue;
            }
            double side = ty >= 0 ? 1.0 : -1.0;
            // (b - shift) on the line through (-50.5, 0) and (-52.5, side 0.4 gw)
            double cross = (b.x - shift + 50.5) * (side * 0.4 * GW) - b.y * (-2.0);
            EXPECT_NEAR(cross, 0.0, 1e-9) << tx << "," << ty;
            EXPECT_TRUE(b.y == 0.0 || (b.y > 0) == (ty > 0)) << tx << "," << ty;
            on_line++;
        }
    }
    EXPECT_GT(clamped, 0);
    EXPECT_GT(on_line, 0);

    // Two parallel lines (deep 0 and a threat on the goal line): the point follows the ball,
    // still within the bound.
    goalie_at(-50.0, 0.0, 0.0, 0.0);
    place_ball(-52.0, 20.0);
    Vector2 b = goalie_base_point({-52.5, 20.0});
    EXPECT_NEAR(b.x, -51.5, 1e-9);
    EXPECT_NEAR(b.y, 0.9 * 20.0 * GW / 68.0, 1e-9);
    place_ball(-52.0, 34.0);
    EXPECT_NEAR(goalie_base_point({-52.5, 34.0}).y, limit, 1e-12);
}

// The guard point is the foot of my position on the bisector of the goal seen from the threat,
// and never behind -52.5 plus the kickable distance.
TEST_F(Goalkeeping, GuardPointOnTheBisectorNeverBehindTheLine)
{
    goalie_at(-48.0, 3.0, 0.0);
    place_ball(-40.0, 0.0);
    Vector2 g = guard_point();
    EXPECT_NEAR(g.x, -48.0, 1e-9);
    EXPECT_NEAR(g.y, 0.0, 1e-9);

    int raised = 0;
    for (double mx : {-52.4, -51.0, -47.0}) {
        for (double my : {-15.0, -5.0, 0.0, 5.0, 15.0}) {
            for (double bx = -52.0; bx <= -30.0; bx += 2.0) {
                for (double by = -30.0; by <= 30.0; by += 3.0) {
                    goalie_at(mx, my, 0.3);
                    place_ball(bx, by);
                    g = guard_point();
                    ASSERT_GE(g.x, -52.5 + KM) << mx << "," << my << " ball " << bx << "," << by;
                    raised += g.x == -52.5 + KM;
                }
            }
        }
    }
    EXPECT_GT(raised, 0);

    // The faster opponent's meeting point is the threat once both sides need more than a cycle.
    goalie_at(-48.0, 3.0, 0.0);
    attacker_at(-40.0, 0.0, 3);
    PlayerState &m = add_mate(4, -30.0, 10.0);
    world.mate1 = &m;
    world.mate1_time = 5;
    world.mate1_point = {-30.0, 10.0};
    place_ball(-35.0, 15.0);
    g = guard_point();
    EXPECT_NEAR(g.y, 0.0, 1e-9);
}

// "goalie see ball" on its guard point turns side-on: the ball ends at +-90 degrees.
TEST_F(Goalkeeping, SeeBallTurnsSideOn)
{
    for (double a : {2.5, -2.5, 0.3, -0.3, 0.0}) {
        goalie_at(-50.0, 0.0, -a);  // the ball at global 0 from me: relative direction a
        place_ball(-40.0, 0.0);
        world.decision.redecide = 0;
        EXPECT_EQ(goalie_see_ball(), 0);
        ASSERT_EQ(body().type, CMD_TURN) << a;
        double want = a >= 0 ? a - PI / 2 : a + PI / 2;
        EXPECT_NEAR(body().turn_moment, want, 1e-9) << a;
        EXPECT_NEAR(std::fabs(normalize_angle(a - body().turn_moment)), PI / 2, 1e-9) << a;
        EXPECT_EQ(world.decision.redecide, 1);
    }
    // Off the guard point it first walks there.
    goalie_at(-50.0, 5.0, -PI / 2);
    place_ball(-40.0, 0.0);
    goalie_see_ball();
    EXPECT_NEAR(go_to_state.last_target.x, -50.0, 1e-9);
    EXPECT_NEAR(go_to_state.last_target.y, 0.0, 1e-9);
}

// Stepping out against an attacker never goes beyond the inner box of the penalty area.
TEST_F(Goalkeeping, OneByOneStaysInsideTheInnerBox)
{
    const double box_x = -36.0 - 1.2 * PSM, box_y = 20.16 - 2 * PSM;
    goalie_at(-37.0, 0.0, 0.0);
    attacker_at(-30.0, 0.0, 3);
    EXPECT_EQ(goalie_one_by_one(), 0);
    EXPECT_NEAR(go_to_state.last_target.x, box_x, 1e-9);

    int x_limited = 0, y_limited = 0, steps = 0;
    const Vector2 starts[] = {{-48, 0}, {-39, 0}, {-42, 17}, {-42, -17}};
    for (int k = 0; k < 4 * 9 * 17; k++) {
        Vector2 start = starts[k % 4];
        double ox = -46.0 + 3.0 * (k / 4 % 9), oy = -32.0 + 4.0 * (k / 36);
        goalie_at(start.x, start.y, 0.0);
        attacker_at(ox, oy, 3);
        Vector2 g = guard_point();
        goalie_at(g.x, g.y, 0.0);  // on the guard point: the step out
        attacker_at(ox, oy, 3);
        if (vec_distance(guard_point(), g) >= PSM || world.field.ball.dist < 2.0)
            continue;
        goalie_one_by_one();
        Vector2 p = go_to_state.last_target;
        steps++;
        ASSERT_LE(p.x, box_x + 1e-9) << ox << "," << oy;
        ASSERT_LE(std::fabs(p.y), box_y + 1e-9) << ox << "," << oy;
        x_limited += std::fabs(p.x - box_x) < 1e-9;
        y_limited += std::fabs(std::fabs(p.y) - box_y) < 1e-9;
    }
    EXPECT_GT(steps, 50);
    EXPECT_GT(x_limited, 0);
    EXPECT_GT(y_limited, 0);

    // With the ball in reach it is the ball handling that acts: a catch in the area.
    goalie_at(-45.0, 0.0, 0.0);
    attacker_at(-40.0, 0.0, 3);
    place_ball(-44.5, 0.0);
    goalie_one_by_one();
    EXPECT_EQ(body().type, CMD_CATCH);
}

// Catch inside the area when the primitive allows it; otherwise a kick out from within the
// kickable distance, or a run to where the ball will be met.
TEST_F(Goalkeeping, BallActionCatchesKicksOrRuns)
{
    struct Case {
        const char *what;
        Vector2 self;
        double ball_dx;
        int ban;
        int expected;
    } cases[] = {
        {"in the area", {-45, 0}, 0.8, 0, CMD_CATCH},
        {"in the area, catch ban", {-45, 0}, 0.8, 3, CMD_KICK},
        {"outside the area", {-30, 0}, 0.8, 0, CMD_KICK},
        {"outside, beyond kicking", {-30, 0}, 1.15, 0, CMD_DASH},
    };
    for (const Case &c : cases) {
        goalie_at(c.self.x, c.self.y, 0.0);
        place_ball(c.self.x + c.ball_dx, 0.0);
        world.catch_ban_left = c.ban;
        goalie_ball_action();
        EXPECT_EQ(body().type, c.expected) << c.what;
    }
    // "intercept ball" hands a ball within the goalie's reach to the ball handling.
    goalie_at(-45.0, 0.0, 0.0);
    place_ball(-44.0, 0.5);
    EXPECT_EQ(intercept_ball(), 1);
    ASSERT_EQ(body().type, CMD_CATCH);
    EXPECT_NEAR(body().catch_direction, world.field.ball.dir, 1e-12);
    EXPECT_EQ(world.decision.redecide, 1);
}

// The server clips a catch to +-90 degrees from the body: the goalie sends only a catch whose
// area holds the ball, kicks a kickable ball he cannot catch, and turns to a close ball behind.
TEST_F(Goalkeeping, CatchesOnlyWithALegalDirection)
{
    const double deg = PI / 180;
    struct Case {
        double dist, dir_deg;  // the ball relative to the body
        int expected;
        double catch_deg;      // for a catch: the direction sent (999: off the axis)
    } cases[] = {
        {1.0, 0, CMD_CATCH, 0},
        {1.0, 80, CMD_CATCH, 80},
        {1.0, -100, CMD_CATCH, -90},   // 10 degrees past the limit: still inside the area
        {1.25, 0, CMD_CATCH, 999},     // beyond the length, caught off the axis
        {1.0, 150, CMD_KICK, 0},       // behind the back but kickable
        {1.0, -139, CMD_KICK, 0},
        {1.15, 172, CMD_TURN, 0},      // behind, out of kicking reach
        {1.15, -145, CMD_TURN, 0},
    };
    for (const Case &c : cases) {
        goalie_at(-45.0, 0.0, 0.0);
        double a = c.dir_deg * deg;
        place_ball(-45.0 + c.dist * std::cos(a), c.dist * std::sin(a));
        goalie_ball_action();
        ASSERT_EQ(body().type, c.expected) << c.dir_deg;
        if (c.expected == CMD_CATCH && c.catch_deg != 999) {
            EXPECT_NEAR(body().catch_direction, c.catch_deg * deg, 1e-9) << c.dir_deg;
        }
        if (c.expected == CMD_TURN) {
            EXPECT_NEAR(body().turn_moment, turn_moment_for(a), 1e-9) << c.dir_deg;
        }
    }
    // Every catch sent, all round the goalie, is within the limits and holds the ball.
    int catches = 0;
    for (double d = 0.2; d <= 1.4; d += 0.05) {
        for (double a = -PI; a < PI; a += 2 * deg) {
            goalie_at(-45.0, 0.0, 0.3);
            place_ball(-45.0 + d * std::cos(a + 0.3), d * std::sin(a + 0.3));
            goalie_ball_action();
            if (body().type != CMD_CATCH)
                continue;
            catches++;
            double c = body().catch_direction;
            ASSERT_LE(std::fabs(c), PI / 2 + 1e-12) << d << "," << a;
            double r = normalize_angle(a - c);
            EXPECT_GE(d * std::cos(r), 0.0) << d << "," << a;
            EXPECT_LE(d * std::cos(r), CAL + 1e-9) << d << "," << a;
            EXPECT_LE(std::fabs(d * std::sin(r)), 0.5 + 1e-9) << d << "," << a;
        }
    }
    EXPECT_GT(catches, 500);
    // A ball outside the penalty area is not caught even with the goalie inside it.
    goalie_at(-36.5, 0.0, 0.0);
    place_ball(-35.7, 0.0);
    goalie_ball_action();
    EXPECT_EQ(body().type, CMD_KICK);
}

// Without a body direction the base position walks back by the goal centre alone.
TEST_F(Goalkeeping, BasePositionWithoutDirectionWalksToTheGoal)
{
    struct Case {
        const char *what;
        int seen;
        double dist, dir;
        int expected;
        double value;  // turn moment or dash power
    } cases[] = {
        {"goal near", 1, 2.0, 1.0, CMD_TURN, 0.0},
        {"goal to the side", 1, 10.0, 0.5, CMD_TURN, 0.5},
        {"goal ahead", 1, 10.0, 0.1, CMD_DASH, 100.0},
        {"goal by direction only", 1, -1.0, 0.1, CMD_DASH, 100.0},
        {"goal not in memory", 0, 0.0, 0.0, CMD_NONE, 0.0},
    };
    for (const Case &c : cases) {
        goalie_at(-40.0, 0.0, 0.0);
        place_ball(-40.0, 3.0);  // to the side: "see ball" turns to it
        world.self.body_dir = DIR_ERR;
        GateState &g = world.field.gates[GATE_OUR];
        g.time = c.seen ? world.field.see_time : TIME_EMPTY;
        g.dist = c.dist;
        g.dir = c.dir;
        world.field.see_time = world.self.body_time - 1;  // "observing" waits for a fresh see
        world.decision.redecide = 0;
        EXPECT_EQ(goalie_base_position(), 0);
        EXPECT_EQ(body().type, c.expected) << c.what;
        if (c.expected == CMD_TURN && c.value != 0.0) {
            EXPECT_NEAR(body().turn_moment, c.value, 1e-9) << c.what;
        }
        if (c.expected == CMD_DASH) {
            EXPECT_EQ(body().dash_power, c.value) << c.what;
        }
        EXPECT_EQ(world.decision.redecide, 1) << c.what;
    }
}

// After a catch: one move, the wide view, turning to face +x until a fresh see, 50 cycles of
// holding with the passes rated in the last three, then the ball played and a back-off.
class AfterCatch : public Goalkeeping {
protected:
    void SetUp() override
    {
        goalie_at(-47.0, 5.0, 0.5);
        place_ball(-46.7, 5.0);
        world.field.play_mode = PM_FREE_KICK_L;
        world.decision.current_behaviour = BH_GOALIE_AFTER_CATCH_BALL;
        world.own_goalie_has_ball = 1;
        world.decision.redecide = 0;
        world.pass_plan.valid = 0;
    }
    int cycle(bool fresh_see = false)
    {
        world.slots = CommandSlots{};
        world.self.body_time++;
        if (fresh_see)
            world.field.see_time = world.self.body_time;
        return goalie_after_catch_ball();
    }
    // Through the move, the view change and the turn, up to the first holding cycle.
    void up_to_holding()
    {
        cycle();
        cycle();
        cycle(true);
        ASSERT_EQ(after_catch_state.phase, AC_HOLDING);
    }
    // Holding until the cycle that ends it, with the given last pass rating.
    void hold_with_score(double score)
    {
        up_to_holding();
        while (after_catch_state.counter > 1)
            ASSERT_EQ(cycle(), 0);
        after_catch_state.pass_score = score;
        ASSERT_EQ(cycle(), 0);
        ASSERT_EQ(after_catch_state.phase, AC_PLAYING);
    }
};

TEST_F(AfterCatch, PhasesFromTheMoveToTheHandOver)
{
    EXPECT_EQ(cycle(), 0);
    ASSERT_EQ(body().type, CMD_MOVE);
    EXPECT_EQ(body().move_x, -38.0);
    EXPECT_EQ(body().move_y, 0.0);
    EXPECT_EQ(world.own_goalie_has_ball, 0);

    world.self.view_width = VIEW_NORMAL;
    EXPECT_EQ(cycle(), 0);
    EXPECT_EQ(world.slots.view_slot.type, CMD_CHANGE_VIEW);
    EXPECT_EQ(world.slots.view_slot.view_width, VIEW_WIDE);
    EXPECT_EQ(after_catch_state.phase, AC_TURNING);

    EXPECT_EQ(cycle(), 0);  // no see since the request: keeps turning
    ASSERT_EQ(body().type, CMD_TURN);
    EXPECT_NEAR(body().turn_moment, -0.5, 1e-12);
    EXPECT_EQ(after_catch_state.phase, AC_TURNING);
    world.self.body_dir = 0.1;  // within 10 degrees of +x
    EXPECT_EQ(cycle(true), 0);
    EXPECT_EQ(body().type, CMD_NONE);
    ASSERT_EQ(after_catch_state.phase, AC_HOLDING);
    EXPECT_EQ(after_catch_state.counter, 50);

    after_catch_state.pass_score = 7.0;
    int held = 0;
    while (after_catch_state.counter > 4) {
        cycle();
        held++;
        EXPECT_EQ(after_catch_state.pass_score, 7.0) << "rated too early";
    }
    cycle();
    held++;
    EXPECT_EQ(after_catch_state.counter, 3);
    EXPECT_NE(after_catch_state.pass_score, 7.0) << "rated in the last three cycles";
    while (after_catch_state.phase == AC_HOLDING) {
        EXPECT_EQ(cycle(), 0);
        held++;
        EXPECT_EQ(world.slots.view_slot.view_width, VIEW_NARROW);
    }
    EXPECT_EQ(held, 50);
    EXPECT_LE(after_catch_state.pass_score, 1.0);

    // No pass worth more than 0.5 in an empty world: the ball is kicked out.
    EXPECT_EQ(cycle(), 0);
    EXPECT_EQ(body().type, CMD_KICK);
    EXPECT_STREQ(world.shot.shot_mode, "out");
    EXPECT_EQ(after_catch_state.phase, AC_BACKING_OFF);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(cycle(), 0);
        ASSERT_EQ(body().type, CMD_DASH);
        EXPECT_EQ(body().dash_power, -100.0);
    }
    EXPECT_EQ(cycle(), 1);
    EXPECT_EQ(world.decision.current_behaviour, BH_GOALIE_BASE_POSITION);
    EXPECT_EQ(world.decision.redecide, 1);
    EXPECT_EQ(after_catch_state.phase, AC_NONE);
}

TEST_F(AfterCatch, TurningEndsAfterSixCyclesWithoutAFreshSee)
{
    cycle();
    cycle();
    for (int i = 0; i < 5; i++) {
        cycle();
        ASSERT_EQ(after_catch_state.phase, AC_TURNING) << i;
    }
    cycle();
    EXPECT_EQ(after_catch_state.phase, AC_HOLDING);
}

TEST_F(AfterCatch, PassScoreExactlyHalfKicksOut)
{
    hold_with_score(0.5);
    EXPECT_EQ(body().type, CMD_NONE) << "no pass on the last holding cycle";
    cycle();
    EXPECT_EQ(body().type, CMD_KICK);
    EXPECT_STREQ(world.shot.shot_mode, "out");
    EXPECT_EQ(world.pass_exec.receiver, 0) << "no pass started";
}

TEST_F(AfterCatch, PassScoreAboveHalfPasses)
{
    std::strcpy(world.shot.shot_mode, "null");
    hold_with_score(0.51);
    // The pass starts on the last holding cycle with redecide set for it and cleared after.
    EXPECT_EQ(world.pass_exec.through, 1);
    EXPECT_EQ(world.pass_exec.receiver, -1);
    EXPECT_EQ(world.decision.redecide, 0);
    cycle();
    EXPECT_STREQ(world.shot.shot_mode, "null") << "no kick out";
}

TEST_F(AfterCatch, LosingTheBallWhileHoldingHandsOver)
{
    up_to_holding();
    place_ball(-30.0, 0.0);
    EXPECT_EQ(cycle(), 1);
    EXPECT_EQ(world.decision.current_behaviour, BH_GOALIE_BASE_POSITION);
    EXPECT_EQ(world.decision.redecide, 1);
}

TEST_F(AfterCatch, WithoutDirectionItTurnsByHalfTheViewAngle)
{
    world.self.body_dir = DIR_ERR;
    world.self.view_width = VIEW_WIDE;
    EXPECT_EQ(cycle(), 0);
    ASSERT_EQ(body().type, CMD_TURN);
    EXPECT_NEAR(body().turn_moment, PI / 2, 1e-12);
    EXPECT_EQ(world.own_goalie_has_ball, 1) << "the catch is still to be played";
}

// The goalie's free kick with no pass worth playing: opponents across the arc in front turn
// the clearance toward a wing, yet the ball stops inside the touchlines, whichever way the turn
// goes (a ball rolled out was the opponents' kick-in in our half).
TEST_F(AfterCatch, ClearanceFromTheFreeKickStopsInsideTheField)
{
    struct Case {
        double y;
        unsigned seed;
    } cases[] = {{0.0, 1}, {0.0, 2}, {0.0, 3}, {0.0, 4}, {6.0, 5}, {-6.0, 6}};
    for (const Case &c : cases) {
        SetUp();
        hold_with_score(0.0);
        place_self(-38.0, c.y, 0.0);
        place_ball(-37.5, c.y);
        for (int k = -3; k <= 3; ++k)
            add_opp(5 + k, -38.0 + 11.0 * std::cos(0.35 * k), c.y + 11.0 * std::sin(0.35 * k));
        std::srand(c.seed);
        ASSERT_EQ(cycle(), 0);
        ASSERT_EQ(body().type, CMD_KICK);
        ASSERT_STREQ(world.shot.shot_mode, "out");
        double a = world.behaviour_target.dir;  // the body faces +x
        double roll = std::min(kick_acceleration(body().kick_power), server_params.ball_speed_max) /
                      (1.0 - server_params.ball_decay);  // the kick placed, on a still ball
        EXPECT_GT(std::cos(a), 0.0) << c.seed;
        EXPECT_LE(std::fabs(c.y + roll * std::sin(a)), 34.0) << "y " << c.y << " seed " << c.seed;
    }
}
