#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "behaviours/positioning.h"
#include "behaviours/set_plays.h"
#include "init/server_params.h"
#include "init/team_config.h"
#include "skills/interception.h"
#include "support/world_fixture.h"
#include "world/geometry.h"

namespace {

class SetPlays : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_test_world();
        place_self(0.0, 0.0, 0.0);
        go_to_state = GoToState{};
        scan_state = ScanState{};
        kickin_state = KickinState{};
        search_state = SearchState{};
        formation = &use_test_formation(ROLE_M, {-20.0, 0.0}, {20.0, 10.0});
        world.field.play_mode = PM_KICK_IN_L;
    }
    const CommandSlot &body() const { return world.slots.body_slot; }
    void next_cycle(int t, int see)
    {
        world.slots = CommandSlots{};
        world.self.body_time = t;
        world.field.see_time = see;
    }
    Formation *formation = nullptr;
};

TEST_F(SetPlays, SeeBallTurnsToWhereTheBallWillBe)
{
    place_ball(0.0, 5.0, 5.0, 0.0);  // next cycle at (5, 5)
    world.decision.redecide = 0;
    EXPECT_EQ(see_ball(), 0);
    ASSERT_EQ(body().type, CMD_TURN);
    EXPECT_NEAR(body().turn_moment, PI / 4, 1e-9);
    EXPECT_EQ(world.decision.redecide, 1);

    world.slots = CommandSlots{};
    world.field.ball.vdir = DIR_ERR;  // unknown motion: where it is now
    play_stopping();
    EXPECT_NEAR(body().turn_moment, PI / 2, 1e-9);
}

TEST_F(SetPlays, ObservingTurnsOnlyAfterAFreshSee)
{
    struct Case {
        int width;
        double moment;
    } cases[] = {{VIEW_NARROW, 0.3534291735288517}, {VIEW_NORMAL, 0.7068583470577035}, {VIEW_WIDE, 1.413716694115407}};
    for (const Case &c : cases) {
        world.slots = CommandSlots{};
        world.self.view_width = c.width;
        observing();
        EXPECT_EQ(body().type, CMD_TURN);
        EXPECT_NEAR(body().turn_moment, c.moment, 1e-12);
    }
    world.slots = CommandSlots{};
    world.decision.redecide = 0;
    world.self.body_time = 11;  // no see of this cycle yet
    observing();
    EXPECT_EQ(body().type, CMD_NONE);
    EXPECT_EQ(world.decision.redecide, 1);
}

TEST_F(SetPlays, Observing2ScansBothSidesOfTheBall)
{
    place_ball(10.0 * std::cos(0.5), 10.0 * std::sin(0.5));
    world.field.ball.time = 10;
    world.slots.view_slot.type = CMD_CHANGE_VIEW;  // an earlier request is replaced
    world.slots.view_slot.view_width = VIEW_NARROW;
    struct Step {
        int t, see, result;
        double look;  // neck target direction; 0 none
    } steps[] = {
        {10, 10, 0, 0.5 + PI / 2}, {11, 11, 0, 0.5 + PI / 2}, {12, 12, 0, 0.5 - PI / 2},
        {13, 13, 0, 0.5 - PI / 2}, {14, 14, 1, 0.0},
    };
    for (const Step &s : steps) {
        if (s.t != 10)
            next_cycle(s.t, s.see);
        world.decision.neck_target.requested = 0;
        EXPECT_EQ(observing_2(), s.result) << s.t;
        if (s.result) {
            EXPECT_EQ(world.decision.redecide, 1);
            EXPECT_EQ(world.slots.view_slot.type, CMD_NONE);
            continue;
        }
        EXPECT_EQ(world.decision.neck_target.requested, 1) << s.t;
        EXPECT_NEAR(world.decision.neck_target.target.dir, s.look, 1e-9) << s.t;
        EXPECT_EQ(world.slots.view_slot.type, CMD_CHANGE_VIEW);
        EXPECT_EQ(world.slots.view_slot.view_width, VIEW_WIDE);
        EXPECT_EQ(body().type, CMD_TURN);  // the ball is 0.5 rad off: face it
        EXPECT_EQ(world.decision.redecide, 0);
    }
}

TEST_F(SetPlays, InitPositionMovesToTheKickOffPlace)
{
    formation->kickoff_opp = {-5.0, 8.0};
    init_position();
    ASSERT_EQ(body().type, CMD_MOVE);
    EXPECT_EQ(body().move_x, -5.0);
    EXPECT_EQ(body().move_y, 8.0);
    EXPECT_EQ(world.decision.redecide, 1);

    world.slots = CommandSlots{};
    world.decision.going_to_kickoff_position = 1;
    world.decision.kickoff_target = {-1.0, -2.0};
    init_position();
    EXPECT_EQ(body().move_x, -1.0);
    EXPECT_EQ(body().move_y, -2.0);
}

TEST_F(SetPlays, KickinApproachPoints)
{
    const double ps = 0.3, km = 1.085;
    struct Case {
        Vector2 ball, approach;
    } cases[] = {
        {{20, -34}, {20 - 3 * ps, -34 + ps}},
        {{50, 33}, {50 - 2 * ps, 33 - 2 * ps}},
        {{50, -33}, {50 - 2 * ps, -33 + 2 * ps}},
        {{-10, 34}, {-10 - 3 * ps, 34 - ps}},
        {{10, 30}, {10 - km, 30}},
    };
    for (const Case &c : cases) {
        SetUp();
        place_ball(c.ball.x, c.ball.y);
        EXPECT_EQ(kickin(), 0);
        EXPECT_NEAR(go_to_state.last_target.x, c.approach.x, 1e-9) << c.ball.x << "," << c.ball.y;
        EXPECT_NEAR(go_to_state.last_target.y, c.approach.y, 1e-9) << c.ball.x << "," << c.ball.y;
        EXPECT_NE(body().type, CMD_NONE);
        EXPECT_EQ(kickin_state.kickin_arrived, 0);
    }
}

TEST_F(SetPlays, KickinWalksUpLooksAroundAndTaps)
{
    place_self(5.0, 1.0, 0.0);
    place_ball(10.0, 0.0);  // a free kick: approach point (8.915, 0)
    world.decision.redecide = 1;
    kickin();
    EXPECT_EQ(world.decision.redecide, 0);
    EXPECT_EQ(kickin_state.kickin_arrived, 0);
    EXPECT_NE(body().type, CMD_NONE);

    // At the approach point: slow approach to the ball, 1.1 m ahead and not yet kickable.
    next_cycle(11, 11);
    place_self(8.9, 0.0, 0.0, 0.0, 11);
    place_ball(10.0, 0.0);
    kickin();
    EXPECT_EQ(kickin_state.kickin_arrived, 1);
    ASSERT_EQ(body().type, CMD_DASH);  // "slowly go to ball"
    EXPECT_NEAR(body().dash_power, 0.85 * 45, 1e-9);

    // Ball at my feet: widen the view, two half turns on later sees, face the ball, tap.
    next_cycle(12, 12);
    place_ball(9.5, 0.0);
    world.self.view_width = VIEW_NORMAL;
    kickin();
    EXPECT_EQ(world.slots.view_slot.type, CMD_CHANGE_VIEW);
    EXPECT_EQ(world.slots.view_slot.view_width, VIEW_WIDE);
    world.self.view_width = VIEW_WIDE;
    next_cycle(13, 13);
    kickin();
    EXPECT_EQ(kickin_state.kickin_step, 1);
    EXPECT_EQ(body().type, CMD_NONE);
    for (int t = 14; t <= 15; ++t) {
        next_cycle(t, t);
        kickin();
        ASSERT_EQ(body().type, CMD_TURN) << t;
        EXPECT_NEAR(body().turn_moment, PI, 1e-9);
    }
    next_cycle(16, 15);  // the step to face the ball does not wait for a see
    kickin();
    EXPECT_EQ(kickin_state.kickin_ready, 1);
    next_cycle(17, 17);
    kickin();
    ASSERT_EQ(body().type, CMD_KICK);  // nobody to pass to: a full kick upfield, to (40, 0)
    EXPECT_NEAR(body().kick_power, 100.0, 1e-9);
    EXPECT_NEAR(body().kick_direction, 0.0, 1e-9);
    EXPECT_EQ(world.field.play_mode, PM_PLAY_ON);
    EXPECT_EQ(world.decision.set_play_taker, TAKER_IN_PLAY);
    EXPECT_EQ(world.decision.redecide, 1);
    EXPECT_EQ(kickin_state.kickin_ready, 0);
}

// The walk to the ball saves stamina while there is time, and hurries before the referee
// would drop the ball (drop_ball_time after the set play began).
TEST_F(SetPlays, KickinWalkHurriesBeforeTheBallWouldBeDropped)
{
    auto dash_after = [&](unsigned waited, int drop_ball_time) {
        SetUp();
        server_params.drop_ball_time = drop_ball_time;
        place_ball(13.0, 0.0);  // approach point 11.9 m ahead
        world.decision.cycles_since_play_mode_change = waited;
        kickin();
        EXPECT_EQ(body().type, CMD_DASH) << waited;
        return body().dash_power;
    };
    double early = dash_after(0, 100);
    EXPECT_LT(early, 0.5 * 100.0) << "time enough: the stamina-saving walk";
    EXPECT_NEAR(dash_after(90, 0), early, 1e-9) << "never dropped: no hurry";
    EXPECT_GT(dash_after(55, 100), early + 20.0) << "20 cycles left for 11.9 m";
    EXPECT_NEAR(dash_after(90, 100), 100.0, 1e-9) << "too late for anything but the fastest run";
}

// The re-decisions of a kick-in in progress (every ninth step at the latest) keep its
// look-around; only a kick-in chosen anew after a pause starts it again.
TEST_F(SetPlays, KickinLookAroundSurvivesReDecisionsWhileItRuns)
{
    place_ball(0.5, 0.0);
    world.self.view_width = VIEW_WIDE;
    world.decision.redecide = 1;
    next_cycle(20, 20);
    kickin();
    EXPECT_EQ(kickin_state.kickin_step, 1);
    next_cycle(21, 21);
    kickin();
    ASSERT_EQ(kickin_state.kickin_step, 2);
    next_cycle(22, 21);
    world.decision.redecide = 1;  // re-decided, "kickin" again
    kickin();
    EXPECT_EQ(world.decision.redecide, 0);
    EXPECT_EQ(kickin_state.kickin_step, 2) << "the look-around goes on";
    next_cycle(23, 23);
    kickin();
    next_cycle(24, 23);
    kickin();
    EXPECT_EQ(kickin_state.kickin_ready, 1);
    next_cycle(25, 25);
    world.decision.redecide = 1;
    kickin();
    EXPECT_EQ(body().type, CMD_KICK) << "the kick is taken";

    // Chosen again after other behaviours ran: from the start.
    kickin_state.kickin_step = 2;
    next_cycle(30, 30);
    world.decision.redecide = 1;
    kickin();
    EXPECT_EQ(kickin_state.kickin_step, 1);
}

// A set play's kick that the server did not run (sent too late under load) leaves the set play
// to be taken: the referee's mode is back and the taker, already looked round, kicks again at
// once; a kick that ran leaves it in play.
TEST_F(SetPlays, KickinKickTheServerDidNotRunIsTakenAgain)
{
    for (int lost : {1, 0}) {
        SCOPED_TRACE(lost ? "lost" : "ran");
        kickin_state = KickinState{};
        world.decision.set_play_taker = TAKER_NONE;
        world.field.play_mode = PM_KICK_OFF_L;
        place_ball(0.5, 0.0);
        world.self.view_width = VIEW_WIDE;
        kickin_state.kickin_arrived = 1;
        kickin_state.kickin_ready = 1;
        kickin_state.last_run = 40;
        next_cycle(41, 41);
        world.decision.redecide = 1;
        kickin();
        ASSERT_EQ(body().type, CMD_KICK);
        ASSERT_EQ(world.field.play_mode, PM_PLAY_ON);
        ASSERT_EQ(world.decision.set_play_taker, TAKER_IN_PLAY);

        next_cycle(42, 42);
        world.self.missed[CNT_KICK] += static_cast<unsigned>(lost);
        EXPECT_EQ(retake_lost_set_play_kick(), lost);
        EXPECT_EQ(world.field.play_mode, lost ? PM_KICK_OFF_L : PM_PLAY_ON);
        EXPECT_EQ(world.decision.set_play_taker, lost ? TAKER_NONE : TAKER_IN_PLAY);
        if (lost) {
            world.decision.redecide = 1;
            kickin();
            EXPECT_EQ(body().type, CMD_KICK) << "kicked again at once";
        }
        next_cycle(43, 43);
        EXPECT_EQ(retake_lost_set_play_kick(), 0) << "looked at once only";
    }
}

// The taker may not touch the ball again before another player has: one kick puts it into
// play for good, a full one upfield when nobody is worth a pass, inside the field.
TEST_F(SetPlays, KickinKicksOnceUpfieldWithoutAReceiver)
{
    struct Case {
        const char *what;
        int mode;
        double bx, by;  // the ball, 0.3 m in front of me; I face +x
        double tx, ty;  // where the kick goes
    } cases[] = {
        {"free kick", PM_FREE_KICK_L, 0.0, 0.0, 30.0, 0.0},
        {"kick-in", PM_KICK_IN_L, -10.0, -33.9, 20.0, -16.95},
        {"corner kick", PM_CORNER_KICK_L, 51.5, 33.0, 40.0, 16.5},
        {"goal kick", PM_GOAL_KICK_L, -47.0, 9.16, -17.0, 4.58},
        {"goal kick, right side", PM_GOAL_KICK_R, -47.0, -9.16, -17.0, -4.58},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        place_self(c.bx - 0.3, c.by, 0.0);
        place_ball(c.bx, c.by);
        world.field.play_mode = c.mode;
        kickin_state.kickin_ready = 1;
        world.decision.redecide = 0;
        kickin();
        ASSERT_EQ(body().type, CMD_KICK);
        EXPECT_NEAR(body().kick_power, 100.0, 1e-9);
        EXPECT_NEAR(body().kick_direction, std::atan2(c.ty - c.by, c.tx - c.bx + 0.3), 1e-9);
        EXPECT_EQ(world.decision.set_play_taker, TAKER_IN_PLAY);
        EXPECT_EQ(kickin_state.kickin_ready, 0);
        bool goal_kick = c.mode == PM_GOAL_KICK_L || c.mode == PM_GOAL_KICK_R;
        // A goal kick is in play only once the ball is out of the area, as the referee says.
        EXPECT_EQ(world.field.play_mode, goal_kick ? c.mode : PM_PLAY_ON);
    }
}

TEST_F(SetPlays, KickinPassesToAFreeTeammateAndAnnouncesIt)
{
    struct Case {
        const char *what;
        int mode;
        double bx, by, mx, my;
        bool pass;
    } cases[] = {
        {"free kick", PM_FREE_KICK_L, 0.0, 0.0, 10.0, 8.0, true},
        {"goal kick to a mate well outside the area", PM_GOAL_KICK_L, -47.0, 9.16, -26.0, 24.0, true},
        {"goal kick, the mate just outside the area", PM_GOAL_KICK_L, -47.0, 9.16, -33.0, 14.0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        std::strcpy(team_config.team_name, "Ours");
        place_self(c.bx - 0.3, c.by, 0.0);
        place_ball(c.bx, c.by);
        add_mate(8, c.mx, c.my);
        world.field.offside_line = 52.5;
        world.field.play_mode = c.mode;
        kickin_state.kickin_ready = 1;
        world.decision.redecide = 0;
        kickin();
        ASSERT_EQ(world.pass_plan.valid, c.pass ? 1 : 0);
        ASSERT_EQ(body().type, CMD_KICK);
        if (!c.pass) {
            // He would meet the ball inside the area, where it is still our goal kick.
            EXPECT_NEAR(body().kick_power, 100.0, 1e-9);
            EXPECT_NEAR(body().kick_direction, std::atan2(4.58 - c.by, -17.0 - c.bx + 0.3), 1e-9);
            continue;
        }
        // A single kick to the pass's point (at him or ahead of him), strong enough to get there.
        EXPECT_EQ(world.pass_plan.receiver, 8);
        PolarVector t = world.pass_plan.target;
        EXPECT_NEAR(body().kick_direction, t.dir, 0.02);  // from the ball, not from me
        double reach = body().kick_power * 0.027 * (1 - 0.25 * (0.3 - 0.385) / 0.7) / 0.06;
        EXPECT_GT(reach, t.dist);
        if (c.mode == PM_GOAL_KICK_L) {
            Vector2 g = rel_to_abs(t);
            EXPECT_FALSE(in_rectangle(g.x, g.y, -52.5, -20.16, -36.0, 20.16)) << "the pass leaves the area";
        }
        EXPECT_NE(std::string(world.slots.say_slot.say_text).find("Passing"), std::string::npos);
        EXPECT_EQ(world.decision.set_play_taker, TAKER_IN_PLAY);
    }
}

// A goal kick goes to the best receiver beyond the area even when one inside it rates higher,
// and not at all on a poor rating; without a pass its full kick keeps off the opponents
// waiting at the edge of the area (up the middle the second touch was theirs).
TEST_F(SetPlays, GoalKickPassesBeyondTheAreaOrKicksPastTheForwards)
{
    struct Mate {
        int unum;
        double x, y;
    };
    struct Case {
        const char *what;
        double by;  // the ball at (-47, by), 0.3 m in front of me; I face +x
        Mate mates[2];
        int receiver;  // 0: no pass
    } cases[] = {
        {"a mate inside the grown area and one beyond", 9.16, {{8, -33.0, 12.0}, {7, -24.0, 24.0}}, 7},
        {"right side", -9.16, {{8, -33.0, -12.0}, {7, -24.0, -24.0}}, 7},
        {"the one beyond is marked", 9.16, {{8, -33.0, 12.0}, {7, -4.0, 3.0}}, 0},
        {"nobody", 9.16, {{0, 0.0, 0.0}, {0, 0.0, 0.0}}, 0},
        {"nobody, right side", -9.16, {{0, 0.0, 0.0}, {0, 0.0, 0.0}}, 0},
    };
    const ServerParams &sp = server_params;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        std::strcpy(team_config.team_name, "Ours");
        const double bx = -47.0, by = c.by, side = by >= 0.0 ? 1.0 : -1.0;
        place_self(bx - 0.3, by, 0.0);
        place_ball(bx, by);
        for (const Mate &m : c.mates)
            if (m.unum)
                add_mate(m.unum, m.x, m.y);
        // Their forwards at the edge of the area, across the middle, and one marking No. 7.
        Vector2 opps[] = {{-35.0, side * 6.0}, {-35.0, -side * 2.0}, {-29.0, side * 3.0}, {-24.0, -side * 4.0},
                          {-3.0, 2.0}};
        for (int i = 0; i < 5; ++i)
            add_opp(2 + i, opps[i].x, opps[i].y);
        world.field.offside_line = 52.5;
        world.field.play_mode = PM_GOAL_KICK_L;
        kickin_state.kickin_ready = 1;
        world.decision.redecide = 0;
        kickin();
        ASSERT_EQ(body().type, CMD_KICK);
        if (c.receiver) {
            EXPECT_EQ(world.pass_plan.valid, 1);
            EXPECT_EQ(world.pass_plan.receiver, c.receiver);
            EXPECT_EQ(world.pass_exec.receiver, c.receiver);
            continue;
        }
        EXPECT_EQ(world.pass_exec.receiver, -1) << "no pass";
        EXPECT_NEAR(body().kick_power, 100.0, 1e-9);
        double g = body().kick_direction;  // I face +x: global
        double roll = sp.ball_speed_max / (1.0 - sp.ball_decay);
        EXPECT_GT(std::cos(g), 0.5) << "upfield";
        EXPECT_LE(std::fabs(by + std::min(roll, 45.0) * std::sin(g)), 34.0) << "inside the field";
        for (const Vector2 &o : opps) {
            double ox = o.x - bx, oy = o.y - by;
            double along = ox * std::cos(g) + oy * std::sin(g);
            double across = std::fabs(oy * std::cos(g) - ox * std::sin(g));
            if (along > 0.0) {
                EXPECT_GT(across - along * sp.player_speed_max / sp.ball_speed_max, 0.0)
                    << "reached by the opponent at " << o.x << ", " << o.y;
            }
        }
    }
}

TEST_F(SetPlays, KickinWithoutTheBallSearchesForIt)
{
    world.decision.redecide = 1;
    kickin();
    EXPECT_EQ(search_state.search_stage, 1);
}

}  // namespace
