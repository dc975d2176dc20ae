/*
 * Checks three things about the remembered world: what a field reset clears and what it leaves,
 * what the start-up state holds, and that emptying a record zeroes it. The first two tests work on
 * the global world, so each calls reset_test_world() before anything else. The reset test then
 * dirties the field, takes a snapshot, resets and compares. The last test needs no world and uses
 * local records.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "init/server_params.h"
#include "support/world_fixture.h"
#include "world/world_state.h"

namespace {

// Compares raw bytes rather than members, so padding counts too, and a double holding -0.0 would
// fail.
bool all_zero(const void *p, size_t n)
{
    const unsigned char *b = static_cast<const unsigned char *>(p);
    for (size_t i = 0; i < n; i++)
        if (b[i])
            return false;
    return true;
}

// Fill every list and the ball, then reset: only the fields the reset names change.
TEST(WorldState, ResetEmptiesTheFieldAndKeepsTheGameState)
{
    reset_test_world();
    place_self(0, 0, 0, 0, 40);
    FieldState &f = world.field;
    // Both loops end only because the add call raises the count they test. The number cycles
    // through 1 to 11: count 10 gives 11, and count 11 gives 1 again.
    while (f.view_ours < MAX_MATES)
        add_mate(1 + f.view_ours % 11, f.view_ours, 5);
    while (f.view_opps < MAX_OPPS)
        add_opp(1 + f.view_opps % 11, f.view_opps, -5);
    for (PlayerState &u : f.ufos)
        u.time = 40;
    f.view_ufos = MAX_UFOS;
    place_ball(3, 0, 1, 0);
    // 99 matches none of the coordinates expected below, so the gate checks pass only if the reset
    // writes the positions again.
    for (GateState &g : f.gates) {
        g.time = 40;
        g.x = g.y = 99;
    }
    // These flags start at the opposite of what the reset must leave, while the phase, play mode
    // and offside line get values that must survive it.
    f.just_reset = 0;
    f.see_since_prediction = 1;
    f.kickoff_phase = 2;
    f.play_mode = PM_PLAY_ON;
    f.offside_line = 17.5;
    f.ball_situation = BS_CONTROL;
    f.ball_contested = 1;
    snapshot_field();
    EXPECT_EQ(world.previous_field.view_opps, MAX_OPPS);
    // Index 21 was filled with number 1 + 21 % 11 = 11, so a snapshot that copied just the front
    // of the list would fail here.
    EXPECT_EQ(world.previous_field.opps[21].unum, f.opps[21].unum);
    EXPECT_DOUBLE_EQ(world.previous_field.ball.vel, f.ball.vel);
    EXPECT_DOUBLE_EQ(world.previous_field.offside_line, 17.5);

    // f refers to world.field itself, so the checks below read the state after the reset.
    reset_field();

    EXPECT_TRUE(all_zero(&world.previous_field, sizeof(FieldState)));
    EXPECT_EQ(f.just_reset, 1);
    EXPECT_EQ(f.see_since_prediction, 0);
    EXPECT_EQ(f.ball.time, TIME_EMPTY);
    for (const PlayerState &p : f.mates)
        EXPECT_EQ(p.time, TIME_EMPTY);
    for (const PlayerState &p : f.opps)
        EXPECT_EQ(p.time, TIME_EMPTY);
    for (const PlayerState &p : f.ufos)
        EXPECT_EQ(p.time, TIME_EMPTY);
    EXPECT_EQ(f.view_ours, 0);
    EXPECT_EQ(f.view_opps, 0);
    EXPECT_EQ(f.view_ufos, 0);
    EXPECT_EQ(f.ball_situation, BS_UNKNOWN);
    EXPECT_EQ(f.ball_contested, 0);
    struct {
        int index;
        double x, y;
    } const gates[] = {{GATE_OUR, -52.5, 0},
                       {GATE_OPP, 52.5, 0},
                       {GATE_OPP_LEFT_POST, 52.5, -7.01},
                       {GATE_OPP_RIGHT_POST, 52.5, 7.01}};
    for (const auto &g : gates) {
        EXPECT_EQ(f.gates[g.index].time, TIME_EMPTY);
        EXPECT_DOUBLE_EQ(f.gates[g.index].x, g.x);
        EXPECT_DOUBLE_EQ(f.gates[g.index].y, g.y);
    }
    // Left alone by the reset.
    EXPECT_EQ(f.kickoff_phase, 2);
    EXPECT_EQ(f.play_mode, PM_PLAY_ON);
    EXPECT_DOUBLE_EQ(f.offside_line, 17.5);
    EXPECT_EQ(f.see_time, 40);
}

// The start-up state: off-pitch position, unknown direction, full stamina, nothing remembered.
TEST(WorldState, InitialValues)
{
    reset_test_world();
    EXPECT_DOUBLE_EQ(world.self.x, 105);
    EXPECT_DOUBLE_EQ(world.self.y, 68);
    EXPECT_TRUE(is_dir_err(world.self.body_dir));
    EXPECT_DOUBLE_EQ(world.self.stamina, server_params.stamina_max);
    EXPECT_DOUBLE_EQ(world.self.effort, 1.0);
    EXPECT_DOUBLE_EQ(world.self.recovery, 1.0);
    EXPECT_EQ(world.self.body_time, 0);
    EXPECT_EQ(world.field.see_time, -1);
    EXPECT_EQ(world.field.just_reset, 1);
    EXPECT_EQ(world.field.ball.time, TIME_EMPTY);
    EXPECT_EQ(world.field.view_ours + world.field.view_opps + world.field.view_ufos, 0);
}

TEST(WorldState, EmptyingZeroesTheRecord)
{
    // Every field checked after the call is first given a non-zero value, since the braces already
    // zero the rest.
    PlayerState p{};
    p.time = 5;
    p.unum = 9;
    p.x = 3;
    p.vdir = 1;
    p.stamina = 4000;
    p.goalie = 1;
    empty_player(p);
    EXPECT_EQ(p.time, TIME_EMPTY);
    EXPECT_EQ(p.unum, 0);
    EXPECT_EQ(p.goalie, 0);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.vdir, 0);
    EXPECT_EQ(p.stamina, 0);
    BallState b{};
    b.time = 5;
    b.conf = 7;
    b.dist = 2;
    b.vel_known = 1;
    empty_ball(b);
    EXPECT_EQ(b.time, TIME_EMPTY);
    EXPECT_EQ(b.conf, 0);
    EXPECT_EQ(b.dist, 0);
    EXPECT_EQ(b.vel_known, 0);
}

}  // namespace
