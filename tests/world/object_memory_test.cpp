#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "init/server_params.h"
#include "support/world_checks.h"
#include "support/world_fixture.h"
#include "world/ball_control.h"
#include "world/geometry.h"
#include "world/kick_model.h"
#include "world/object_memory.h"
#include "world/self_localisation.h"

namespace {

SeeObject entry(int kind, double dist, double dir)
{
    SeeObject o{};
    o.kind = kind;
    o.identified = 1;
    o.unum = -1;
    o.distance = dist;
    o.direction = dir;
    o.distance_change = SEE_NO_DIST;
    o.direction_change = SEE_NO_DIST;
    o.body_direction = SEE_NO_DIR;
    o.head_direction = SEE_NO_DIR;
    return o;
}

SeeObject player(int team, int unum, double dist, double dir, int goalie = 0)
{
    SeeObject o = entry(OBJ_PLAYER, dist, dir);
    o.detail = team;
    o.unum = unum;
    o.goalie = goalie;
    return o;
}

// A see record of the given entries (no lines: the pose stays as placed).
SeeInfo see_of(std::initializer_list<SeeObject> objects, int time)
{
    SeeInfo s{};
    s.time = time;
    for (const SeeObject &o : objects)
        s.objects[s.count++] = o;
    return s;
}

template <class List>
PlayerState &used_record(List &list, int i, int unum, double x, double y, int time)
{
    PlayerState &p = list[i];
    p = PlayerState{};
    p.time = time;
    p.unum = unum;
    p.x = x;
    p.y = y;
    p.stamina = -1;
    return p;
}

TEST(ObjectMemory, BallSeenWithDirectionOnly)
{
    reset_test_world();
    place_self(0, 0, 0, 0, 10);
    place_ball(5, 0, 0.5, 0);
    world.field.just_reset = 0;
    world.field.ball.conf = 2;
    fold_in_see_object(entry(OBJ_BALL, 30, SEE_NO_DIR), 11);
    const BallState &b = world.field.ball;
    EXPECT_DOUBLE_EQ(b.dist, UNKNOWN_DIST);
    EXPECT_NEAR(b.dir, deg_to_rad(30), 1e-12);
    EXPECT_NEAR(b.vel, 0.5, 1e-12);  // untouched
    EXPECT_NEAR(b.vdir, 0, 1e-12);
    EXPECT_EQ(b.conf, 7);
    EXPECT_EQ(b.time, 11);
    EXPECT_NEAR(b.x, 1000 * std::cos(deg_to_rad(30)), 1e-9);  // far off the pitch
    EXPECT_EQ(b.vel_known, 0);
}

TEST(ObjectMemory, BallVelocityFromChanges)
{
    struct Case {
        const char *what;
        double speed, speed_dir;
        double dist, dir, dist_change, dir_change;
        double want_vx, want_vy;
    };
    const Case cases[] = {
        {"ball coming straight at me", 0, 0, 10, 0, -1, 0, -1, 0},
        {"I run at a still ball", 0.5, 0, 10, 0, -0.5, 0, 0, 0},
        {"I run backwards from a still ball", 0.5, PI, 10, 0, 0.5, 0, 0, 0},
        {"ball crossing to the left", 0, 0, 10, 0, 0, 180 / PI * 0.01, 0, 0.1},
        {"ball to my right moving away", 0, 0, 10, -90, 0.3, 0, 0, -0.3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset_test_world();
        place_self(0, 0, 0, 0, 10);
        world.field.just_reset = 0;
        world.self.speed = c.speed;
        world.self.speed_dir = c.speed_dir;
        SeeObject e = entry(OBJ_BALL, c.dist, c.dir);
        e.distance_change = c.dist_change;
        e.direction_change = c.dir_change;
        fold_in_see_object(e, 11);
        EXPECT_EQ(world.field.ball.vel_known, 1);
        EXPECT_NEAR(world.field.ball.vx, c.want_vx, 1e-9);
        EXPECT_NEAR(world.field.ball.vy, c.want_vy, 1e-9);
    }
}

// A see of a ball whose motion changed beyond what the memory expected, away from my feet, tells
// that another player touched it: a set play's taker is free again. Near me the change may be my
// own doing, and a far ball's measured change is coarse.
TEST(ObjectMemory, TouchByAnotherFreesTheSetPlayTaker)
{
    struct Case {
        const char *what;
        double x, vx_before;   // the ball ahead of me on the x axis, remembered rolling along it
        double dist_change;    // seen this cycle: its speed away from me
        int still_taker;
    };
    const Case cases[] = {
        {"rolling on as remembered", 6, 0.5, 0.5, 1},
        {"stopped by someone", 6, 0.5, 0.0, 0},
        {"kicked back by someone", 6, 0.5, -1.2, 0},
        {"a small change, noise", 6, 0.5, 0.3, 1},
        {"changed beside me: maybe my own push", 1.5, 0.5, -1.0, 1},
        {"far, within the coarse measure", 30, 0.5, 0.0, 1},
        {"far, beyond it", 30, 0.5, -1.0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset_test_world();
        place_self(0, 0, 0, 0, 10);
        place_ball(c.x, 0, c.vx_before, 0);
        world.field.just_reset = 0;
        world.decision.set_play_taker = TAKER_IN_PLAY;
        SeeObject e = entry(OBJ_BALL, c.x, 0);
        e.distance_change = c.dist_change;
        e.direction_change = 0;
        fold_in_see_object(e, 11);
        EXPECT_EQ(world.decision.set_play_taker, c.still_taker ? TAKER_IN_PLAY : TAKER_NONE);
    }
}

TEST(ObjectMemory, RedecideWhenTheBallAppearsOrComesWithinReach)
{
    struct Case {
        const char *what;
        int in_memory, play_mode, behaviour;
        double dist;
        int want;
    };
    const Case cases[] = {
        {"new ball in play", 0, PM_PLAY_ON, BH_NONE, 20, 1},
        {"new ball before kick-off", 0, PM_BEFORE_KICK_OFF, BH_NONE, 20, 0},
        {"known ball, still far", 1, PM_PLAY_ON, BH_NONE, 20, 0},
        {"known ball now within reach", 1, PM_PLAY_ON, BH_NONE, 0.5, 1},
        {"within reach while holding it", 1, PM_PLAY_ON, BH_GOALIE_AFTER_CATCH_BALL, 0.5, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset_test_world();
        place_self(0, 0, 0, 0, 10);
        world.field.play_mode = c.play_mode;
        world.decision.current_behaviour = static_cast<BehaviourId>(c.behaviour);
        if (c.in_memory)
            place_ball(20, 0);
        world.decision.redecide = 0;
        fold_in_see_object(entry(OBJ_BALL, c.dist, 0), 11);
        EXPECT_EQ(world.decision.redecide, c.want);
    }
}

// A second see in one cycle that puts the ball farther than it can have rolled since it was
// last seen asks for a new decision.
TEST(ObjectMemory, BallJumpBetweenSeesOfOneCycle)
{
    struct Case {
        const char *what;
        double seen_x;
        int want;
    };
    const Case cases[] = {{"rolled a little", 12, 0}, {"jumped", 20, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset_test_world();
        place_self(0, 0, 0, 0, 20);
        place_ball(10, 0);
        world.field.ball.time = 19;  // not seen at the snapshot's see
        world.previous_field = world.field;
        world.field.see_since_prediction = 1;  // a see of cycle 20 is already in
        world.decision.redecide = 0;
        fold_in_see_object(entry(OBJ_BALL, c.seen_x, 0), 20);
        EXPECT_EQ(world.decision.redecide, c.want);
    }
}

TEST(ObjectMemory, GoalsAndPosts)
{
    struct Case {
        int side, kind, detail, gate;
    };
    const Case cases[] = {
        {1, OBJ_GOAL, 1, GATE_OUR},  {1, OBJ_GOAL, 2, GATE_OPP},  {2, OBJ_GOAL, 2, GATE_OUR},
        {2, OBJ_GOAL, 1, GATE_OPP},  {1, OBJ_FLAG, 15, GATE_OPP_LEFT_POST}, {1, OBJ_FLAG, 16, GATE_OPP_RIGHT_POST},
        {2, OBJ_FLAG, 14, GATE_OPP_LEFT_POST}, {2, OBJ_FLAG, 13, GATE_OPP_RIGHT_POST},
        {1, OBJ_FLAG, 13, -1},       {1, OBJ_GOAL, 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << " kind " << c.kind << " detail " << c.detail);
        reset_test_world(c.side);
        SeeObject e = entry(c.kind, 20, 10);
        e.detail = c.detail;
        fold_in_see_object(e, 3);
        for (int g = 0; g < 4; g++) {
            const GateState &gate = world.field.gates[g];
            EXPECT_EQ(gate.time, g == c.gate ? 3 : TIME_EMPTY) << g;
            if (g == c.gate) {
                EXPECT_DOUBLE_EQ(gate.dist, 20);
                EXPECT_NEAR(gate.dir, deg_to_rad(10), 1e-12);
            }
        }
    }
    // A direction-only goal: distance -1, and the fixed position stays.
    reset_test_world();
    fold_in_see_object(entry(OBJ_GOAL, -20, SEE_NO_DIR), 4);
    SeeObject right = entry(OBJ_GOAL, -20, SEE_NO_DIR);
    right.detail = 2;
    fold_in_see_object(right, 4);
    const GateState &opp = world.field.gates[GATE_OPP];
    EXPECT_DOUBLE_EQ(opp.dist, -1);
    EXPECT_NEAR(opp.dir, deg_to_rad(-20), 1e-12);
    EXPECT_DOUBLE_EQ(opp.x, 52.5);
}

TEST(ObjectMemory, ForgettingByAge)
{
    struct Case {
        const char *what;
        int list;  // 0 mates, 1 opps, 2 gate
        int age;
        int kept;
    };
    const Case cases[] = {
        {"opponent of 20 kept", 1, 20, 1}, {"opponent of 21 forgotten", 1, 21, 0},
        {"teammate of 21 kept", 0, 21, 1}, {"teammate of 23 kept", 0, 23, 1},
        {"teammate of 24 forgotten", 0, 24, 0}, {"goal of 25 kept", 2, 25, 1},
        {"goal of 26 forgotten", 2, 26, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset_test_world();
        place_self(0, 0, 0, 0, 100);
        int seen = 100 - c.age;
        if (c.list == 0)
            add_mate(4, 10, 10).time = seen;
        else if (c.list == 1)
            add_opp(4, 10, 10).time = seen;
        else
            world.field.gates[GATE_OPP].time = seen;
        forget_old();
        int time = c.list == 0   ? world.field.mates[0].time
                   : c.list == 1 ? world.field.opps[0].time
                                 : world.field.gates[GATE_OPP].time;
        EXPECT_EQ(time != TIME_EMPTY, bool(c.kept));
        EXPECT_EQ(world_invariant_violations(false), "");
        if (c.list == 2) {
            EXPECT_DOUBLE_EQ(world.field.gates[GATE_OPP].x, 52.5);
        }
    }
}

TEST(ObjectMemory, DirectionOnlyPlayerLastsUntilTheNextSee)
{
    reset_test_world();
    place_self(0, 0, 0, 0, 10);
    world.self.body_time = 11;
    SeeInfo s = see_of({player(1, 5, 35, SEE_NO_DIR)}, 11);
    process_see(s);
    ASSERT_EQ(world.field.view_ours, 1);
    EXPECT_DOUBLE_EQ(world.field.mates[0].dist, UNKNOWN_DIST);
    EXPECT_NEAR(world.field.mates[0].dir, deg_to_rad(35), 1e-12);
    SeeInfo next = see_of({}, 12);
    process_see(next);
    EXPECT_EQ(world.field.view_ours, 0);
}

// Records 0 and 1 of one list, 0.5 m apart; body_time 12 and player_speed_max 1 give radius 3.
TEST(ObjectMemory, MergingNumberedAndUnnumbered)
{
    struct Case {
        const char *what;
        int unum0, time0, goalie0, unum1, time1;
        int want_count, want_unum, want_time, want_goalie;
    };
    const Case cases[] = {
        {"older numbered, newer unnumbered: the newer takes the number", 7, 10, 1, -1, 12, 1, 7, 12, 1},
        {"newer unnumbered first: it goes", -1, 12, 0, 7, 10, 1, 7, 10, 0},
        {"unnumbered second but older: it goes", 7, 12, 0, -1, 10, 1, 7, 12, 0},
        {"same number: the older goes", 7, 10, 0, 7, 12, 1, 7, 12, 0},
        {"same number and time: the first goes", 7, 11, 1, 7, 11, 1, 7, 11, 1},
        {"different numbers stay", 7, 10, 0, 8, 12, 2, 7, 10, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset_test_world();
        server_params.player_speed_max = 1;
        place_self(0, 0, 0, 0, 12);
        used_record(world.field.mates, 0, c.unum0, 10, 10, c.time0).goalie = c.goalie0;
        used_record(world.field.mates, 1, c.unum1, 10.5, 10, c.time1);
        world.field.view_ours = 2;
        world.view_change_sent = 1;        // no forgetting of the unseen here
        world.field.ball.vdir = DIR_ERR;  // as the see's first forgetting step leaves it
        post_process_see(12);
        EXPECT_EQ(world_invariant_violations(true), "");
        ASSERT_EQ(world.field.view_ours, c.want_count);
        EXPECT_EQ(world.field.mates[0].unum, c.want_unum);
        EXPECT_EQ(world.field.mates[0].time, c.want_time);
        EXPECT_EQ(world.field.mates[0].goalie, c.want_goalie);
    }
}

TEST(ObjectMemory, MergeNeedsAKnownBodyDirectionAndAgeForTheRadius)
{
    reset_test_world();
    server_params.player_speed_max = 1;
    place_self(0, 0, 0, 0, 12);
    used_record(world.field.mates, 0, 7, 10, 10, 10);
    used_record(world.field.mates, 1, -1, 13.1, 10, 12);  // beyond 3 m
    world.field.view_ours = 2;
    world.view_change_sent = 1;
    post_process_see(12);
    EXPECT_EQ(world.field.view_ours, 2);
    // Both seen now: radius 0.
    reset_test_world();
    place_self(0, 0, 0, 0, 12);
    used_record(world.field.mates, 0, 7, 10, 10, 12);
    used_record(world.field.mates, 1, -1, 10.1, 10, 12);
    world.field.view_ours = 2;
    world.view_change_sent = 1;
    post_process_see(12);
    EXPECT_EQ(world.field.view_ours, 2);
    // Unknown body direction: no merging at all.
    reset_test_world();
    world.self.body_time = 12;
    used_record(world.field.mates, 0, 7, 10, 10, 10);
    used_record(world.field.mates, 1, -1, 10.5, 10, 12);
    world.field.view_ours = 2;
    world.view_change_sent = 1;
    post_process_see(12);
    EXPECT_EQ(world.field.view_ours, 2);
}

TEST(ObjectMemory, GoalieOfUnknownTeamBySide)
{
    struct Case {
        double x;
        int body_known;
        int want_mates, want_opps, want_ufos;
    };
    const Case cases[] = {{30, 1, 0, 1, 0}, {-30, 1, 1, 0, 0}, {30, 0, 0, 0, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.x);
        reset_test_world();
        if (c.body_known)
            place_self(0, 0, 0, 0, 10);
        double dir = c.x > 0 ? 0 : 180;
        fold_in_see_object(player(0, 1, 30, dir, 1), 10);
        EXPECT_EQ(world.field.view_ours, c.want_mates);
        EXPECT_EQ(world.field.view_opps, c.want_opps);
        EXPECT_EQ(world.field.view_ufos, c.want_ufos);
    }
}

TEST(ObjectMemory, UnknownTeamPlayersEndInOpponents)
{
    reset_test_world();
    place_self(0, 0, 0, 0, 10);
    world.self.body_time = 11;
    for (int i = 0; i < 20; i++)
        add_opp(-1, 50, -30 + 3 * i).time = 10;
    // Three players of unknown team far from everyone: two find room, all leave the ufos.
    SeeInfo s = see_of({player(0, -1, 30, 60), player(0, -1, 30, -60, 1), player(0, -1, 20, 90)}, 11);
    world.view_change_sent = 1;
    process_see(s);
    EXPECT_EQ(world.field.view_ufos, 0);
    EXPECT_EQ(world.field.view_opps, MAX_OPPS);
    EXPECT_EQ(world.field.opps[20].team_uncertain, 1);
    EXPECT_EQ(world.field.opps[21].goalie, 0);
    EXPECT_EQ(world_invariant_violations(true), "");
}

TEST(ObjectMemory, StoppedClockIgnoresUnnumberedPlayers)
{
    reset_test_world();
    place_self(0, 0, 0, 0, 0);
    world.clock_stopped = 1;
    fold_in_see_object(player(1, -1, 10, 0), 0);
    fold_in_see_object(player(0, -1, 10, 20), 0);
    fold_in_see_object(player(-1, 4, 10, -20), 0);
    EXPECT_EQ(world.field.view_ours, 0);
    EXPECT_EQ(world.field.view_ufos, 0);
    EXPECT_EQ(world.field.view_opps, 1);
}

// A ball behind me within 3 m, absent from a see of the sense_body's cycle.
TEST(ObjectMemory, FeltBallForgottenOnlyIfTheSnapshotFeltItToo)
{
    struct Case {
        const char *what;
        double snapshot_dist;
        int view_change_sent;
        int kept;
    };
    const Case cases[] = {
        {"snapshot within 3 m", 2.0, 0, 0},
        {"snapshot farther", 4.0, 0, 1},
        {"view just changed", 2.0, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset_test_world();
        place_self(0, 0, 0, 0, 19);
        place_ball(-2.5, 0);
        world.previous_field = world.field;
        world.previous_field.ball.dist = c.snapshot_dist;
        world.self.body_time = 20;
        world.view_change_sent = c.view_change_sent;
        post_process_see(20);
        EXPECT_EQ(world.field.ball.time != TIME_EMPTY, bool(c.kept));
        EXPECT_EQ(world_invariant_violations(true), "");
    }
}

TEST(ObjectMemory, UnseenInTheViewConeIsForgotten)
{
    reset_test_world();
    place_self(0, 0, 0, 0, 19);
    world.self.view_width = VIEW_NORMAL;  // half angle 42.5 degrees
    add_mate(2, 20, 0).time = 19;         // ahead: expected in this see
    add_mate(3, 0, 20).time = 19;         // 90 degrees to the side: not expected
    add_opp(4, 1, 2).time = 19;           // felt
    world.self.body_time = 20;
    post_process_see(20);
    ASSERT_EQ(world.field.view_ours, 1);
    EXPECT_EQ(world.field.mates[0].unum, 3);
    EXPECT_EQ(world.field.view_opps, 0);
}

TEST(ObjectMemory, CompactionOrderAndDuplicates)
{
    reset_test_world();
    place_self(0, 0, 0, 0, 12);
    auto &m = world.field.mates;
    used_record(m, 0, 1, -40, 0, 12);
    used_record(m, 2, 3, -20, 0, 12);
    used_record(m, 4, 5, 0, 20, 12);
    used_record(m, 5, 6, 20, 20, 12);
    world.field.view_ours = 6;  // stale count
    compact_lists();
    ASSERT_EQ(world.field.view_ours, 4);
    const int order[] = {1, 6, 3, 5};  // front kept, moved ones from the back in reverse
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(m[i].unum, order[i]) << i;
    EXPECT_EQ(world_invariant_violations(false), "");

    // Same number twice, far apart: the older goes, on equal times the first.
    auto &o = world.field.opps;
    used_record(o, 0, 9, 40, -20, 10);
    used_record(o, 1, 9, -40, 20, 12);
    used_record(o, 2, 8, 30, 30, 12);
    used_record(o, 3, 8, -30, -30, 12);
    world.field.view_opps = 4;
    world.view_change_sent = 1;
    world.field.ball.vdir = DIR_ERR;
    post_process_see(12);
    ASSERT_EQ(world.field.view_opps, 2);
    EXPECT_DOUBLE_EQ(o[0].x, -30);  // the second 8 moved forward
    EXPECT_DOUBLE_EQ(o[1].x, -40);  // the newer 9
    EXPECT_EQ(world_invariant_violations(true), "");
}

TEST(ObjectMemory, FullListsDropNewSightings)
{
    reset_test_world();
    place_self(0, 0, 0, 0, 10);
    while (world.field.view_ours < MAX_MATES)
        add_mate(-1, -50 + 5 * world.field.view_ours, 30);
    fold_in_see_object(player(1, 9, 10, 0), 11);
    EXPECT_EQ(world.field.view_ours, MAX_MATES);
    EXPECT_EQ(world_invariant_violations(false), "");
}

TEST(ObjectMemory, RecordsForTeammateReports)
{
    reset_test_world(1, 7);
    place_self(0, 0, 0, 0, 30);
    add_mate(4, 10, 0);
    add_opp(5, 20, 0).time = 20;
    add_opp(6, 30, 0);
    EXPECT_EQ(find_mate_record(7, {40, 0}), nullptr);                 // myself
    EXPECT_EQ(find_mate_record(3, {1, 1}), nullptr);                  // too close to me
    EXPECT_EQ(find_mate_record(4, {-30, 0}), &world.field.mates[0]);  // by number
    EXPECT_EQ(find_mate_record(9, {10.5, 1}), &world.field.mates[0]); // by position
    EXPECT_EQ(find_mate_record(-1, {-30, 0}), &world.field.mates[1]); // unknown number: a new one
    EXPECT_EQ(world.field.view_ours, 2);
    EXPECT_EQ(find_opp_record(5, {0, 30}), &world.field.opps[0]);     // seen 10 cycles ago
    EXPECT_EQ(find_opp_record(6, {0, 30}), nullptr);                  // my own sighting is fresh
    PlayerState *fresh = find_opp_record(2, {-40, -20});
    EXPECT_EQ(fresh, &world.field.opps[2]);
    EXPECT_EQ(world.field.view_opps, 3);
}

// Advancing one cycle with a known body direction: the ball rolls and decays, a kick of the
// cycle adds its acceleration, and a ball at an opponent's feet moves with it.
TEST(ObjectMemory, AdvancingTheBall)
{
    reset_test_world();
    place_self(0, 0, 0, 0, 10);
    place_ball(10, 0, 1, 0.5);
    world.field.see_time = 9;  // not seen in this cycle
    advance_objects({0, 0}, 0, 1);
    const BallState &b = world.field.ball;
    EXPECT_NEAR(b.x, 11, 1e-9);
    EXPECT_NEAR(b.y, 0.5, 1e-9);
    EXPECT_NEAR(b.vx, 0.94, 1e-9);
    EXPECT_NEAR(b.vy, 0.47, 1e-9);
    EXPECT_NEAR(b.vel, std::hypot(0.94, 0.47), 1e-9);
    EXPECT_EQ(b.conf, 6);

    // My own move of 0.6 along +x shifts it relative to me.
    advance_objects({0.6, 0}, 0, 1);
    EXPECT_NEAR(b.x, 11.94, 1e-9);  // field position from the ball's own velocity only

    // A kick from rest: the ball gets the kick's acceleration and keeps that speed.
    reset_test_world();
    place_self(0, 0, 0, 0, 10);
    place_ball(0.6, 0);
    world.field.see_time = 9;
    world.slots.body_slot.type = CMD_KICK;
    world.slots.body_slot.kick_power = 100;
    world.slots.body_slot.kick_direction = PI / 2;
    ASSERT_TRUE(ball_is_controllable());
    double a = kick_acceleration(100);
    advance_objects({0, 0}, 0, 1);
    EXPECT_NEAR(b.x, 0.6, 1e-9);
    EXPECT_NEAR(b.y, a, 1e-9);
    EXPECT_NEAR(b.vy, a * 0.94, 1e-9);
    EXPECT_NEAR(b.vel, a * 0.94, 1e-9);

    // A rolling ball our kick all but stops: it rolls on at what the kick left, not at its old
    // speed.
    reset_test_world();
    place_self(0, 0, 0, 0, 10);
    place_ball(0.6, 0, 0, 0.6);
    world.field.see_time = 9;
    world.slots.body_slot.type = CMD_KICK;
    world.slots.body_slot.kick_power = power_for_acceleration(0.55);
    world.slots.body_slot.kick_direction = -PI / 2;
    advance_objects({0, 0}, 0, 1);
    EXPECT_NEAR(b.y, 0.05, 1e-9);
    EXPECT_NEAR(b.vy, 0.05 * 0.94, 1e-9);
    EXPECT_NEAR(b.vel, 0.05 * 0.94, 1e-9);

    // Carried by the fastest opponent, who can kick it now.
    reset_test_world();
    place_self(0, 0, 0, 0, 10);
    PlayerState &opp = add_opp(5, 10, 0, 0.5, 0);
    place_ball(10.5, 0);
    world.field.see_time = 9;
    world.opp1 = &opp;
    world.opp1_time = 0;
    advance_objects({0, 0}, 0, 1);
    EXPECT_NEAR(opp.x, 10.5, 1e-9);
    EXPECT_NEAR(b.dist, 11, 1e-9);
    EXPECT_TRUE(is_dir_err(b.vdir));
}

TEST(ObjectMemory, AdvancingWithoutABodyDirection)
{
    reset_test_world();
    world.self.body_time = 10;
    world.field.see_time = 9;
    BallState &b = world.field.ball;
    b = BallState{};
    b.time = 9;
    b.conf = 7;
    b.dist = 10;
    b.dir = 0;
    b.vel = 1;
    b.vdir = PI / 2;  // crossing to the left of the line of sight
    advance_objects({0.5, 0}, 0.1, 1);
    // Relative: (10 - 0.5, +1 sideways), then turned back by my turn of 0.1.
    EXPECT_NEAR(b.dist, std::hypot(9.5, 1), 1e-9);
    EXPECT_NEAR(b.dir, std::atan2(1, 9.5) - 0.1, 1e-9);
    EXPECT_NEAR(b.vel, 0.94, 1e-9);
    // A direction-only player only turns with me.
    reset_test_world();
    PlayerState &p = world.field.opps[0];
    p = PlayerState{};
    p.time = 9;
    p.dist = UNKNOWN_DIST;
    p.dir = 0.5;
    p.vdir = 0.2;
    world.field.view_opps = 1;
    world.field.see_time = 9;
    advance_objects({0.5, 0}, 0.1, 1);
    EXPECT_NEAR(p.dir, 0.4, 1e-12);
    EXPECT_TRUE(is_dir_err(p.vdir));
}

}  // namespace
