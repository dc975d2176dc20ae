/*
 * Checks the state init_self gives a player once the handshake has set its number, side and play
 * mode. Each case wipes the global world, plants leftover values, runs init_self and compares the
 * result.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "agent/startup.h"
#include "init/command_line.h"
#include "init/server_params.h"
#include "log/run_statistics.h"
#include "support/world_fixture.h"
#include "world/world_state.h"

TEST(InitSelf, OwnStateAfterTheHandshake)
{
    // cycles_since_info starts at the player's number, plus 6 if it is even: 4 gives 10, while 7
    // stays 7. opp_side is the other of the sides 1 and 2.
    struct Case {
        int reconnect, unum, side;
        int kickoff_phase, cycles_since_info, opp_side;
    } cases[] = {
        {0, 7, 1, 1, 7, 2},
        {0, 4, 2, 1, 10, 1},   // even numbers report six cycles later
        {1, 11, 2, 2, 11, 1},  // a reconnecting player joins in the second phase
        {1, 2, 1, 2, 8, 2},
    };
    // Static, because the global world still points to them after the test returns.
    static Formation neutral{}, win{};
    for (const Case &c : cases) {
        set_test_server_params();
        std::memset(static_cast<void *>(&world), 0, sizeof world);
        command_line = CommandLine{};
        command_line.reconnect = c.reconnect;
        world.self.unum = c.unum;
        world.side = c.side;
        world.self.formations = {&neutral, &win, &win, &win, &win};
        // Starts away from the neutral formation, so the switch to the first entry can be seen.
        world.self.current_formation = &win;
        world.field.play_mode = PM_PLAY_ON;
        // These values differ from the expected ones, so a field init_self forgot to reset would
        // be noticed.
        world.field.see_time = 55;
        world.field.ball.time = 54;
        run_stats.decide.count = 3;
        run_stats.see.max = 9;
        world.decision.announce_countdown = 4;
        world.decision.you_first_holdoff = 2;

        EXPECT_EQ(init_self(), 0);
        const SelfState &me = world.self;
        EXPECT_EQ(world.field.kickoff_phase, c.kickoff_phase);
        EXPECT_EQ(world.decision.cycles_since_info, c.cycles_since_info);
        EXPECT_EQ(world.opp_side, c.opp_side);
        // The gate is at x 52.5, so this position lies beyond the goal line, and the direction is
        // an error value: neither can pass for a measured one.
        EXPECT_EQ(me.x, 105.0);
        EXPECT_EQ(me.y, 68.0);
        EXPECT_TRUE(is_dir_err(me.body_dir));
        EXPECT_EQ(world.decision.redecide, 1);
        EXPECT_EQ(me.current_formation, &neutral);
        EXPECT_EQ(me.stamina, server_params.stamina_max);
        EXPECT_EQ(me.effort, 1.0);
        EXPECT_EQ(me.recovery, 1.0);
        EXPECT_EQ(world.decision.announce_countdown, 0);
        EXPECT_EQ(world.decision.you_first_holdoff, 0);
        EXPECT_EQ(run_stats.decide.count, 0);
        EXPECT_EQ(run_stats.see.max, 0.0);
        EXPECT_EQ(world.field.ball.time, TIME_EMPTY);
        EXPECT_EQ(world.field.gates[GATE_OPP].x, 52.5);
        EXPECT_EQ(world.field.see_time, -1);
        EXPECT_EQ(world.field.play_mode, PM_PLAY_ON) << "the handshake's mode stays";
    }
}
