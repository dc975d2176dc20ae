#include <benchmark/benchmark.h>

#include "decide/decision_cycle.h"
#include "support/world_fixture.h"

namespace {

// Mid-game: me in midfield, ten teammates and eleven opponents in view, the ball rolling
// between them, the decision due every step.
void mid_game_world()
{
    reset_test_world(1, 7, 0);
    place_self(-5, 4, 0.3);
    use_test_formation(ROLE_M, {-15, 5}, {15, 5});
    world.field.play_mode = PM_PLAY_ON;
    place_ball(6, -3, 1.2, 0.4);
    const double mates[10][2] = {{-40, 0}, {-30, -15}, {-32, 12}, {-20, -25}, {-18, 22},
                                 {2, -12}, {8, 14}, {18, -20}, {22, 5}, {25, 25}};
    for (int i = 0; i < 10; i++)
        add_mate(i + 2, mates[i][0], mates[i][1], 0.2, -0.1);
    const double opps[11][2] = {{48, 0},  {35, -10}, {34, 11}, {30, -24}, {29, 23}, {12, -5},
                                {10, 9},  {0, -20},  {-2, 18}, {-12, 2},  {-20, -8}};
    for (int i = 0; i < 11; i++)
        add_opp(i + 1, opps[i][0], opps[i][1], -0.3, 0.1).goalie = i == 0;
}

// The whole step with a re-decision and "intercept ball" running: the analysis, the view
// control, the behaviour's cycle and the neck control.
void BM_DecideStep(benchmark::State &state)
{
    mid_game_world();
    for (auto _ : state) {
        world.decision.redecide = 1;
        world.decision.current_behaviour = BH_INTERCEPT_BALL;
        world.slots.neck_slot.type = CMD_NONE;
        decide_step();
        benchmark::DoNotOptimize(world.slots.body_slot);
    }
}
BENCHMARK(BM_DecideStep);

}  // namespace
