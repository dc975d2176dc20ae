// The decision step of the player with the ball at its feet: the heaviest cycle, where the shot,
// the dribble and every pass are rated before the chosen kick is written.
#include <benchmark/benchmark.h>

#include "decide/decision_cycle.h"
#include "support/world_fixture.h"
#include "world/ball_control.h"

namespace {

// A midfielder just past the half-way line with the ball 0.5 m in front, ten teammates and
// eleven opponents in view; it was covering its zone when the ball came.
void ball_at_feet_world()
{
    reset_test_world(1, 7, 0);
    place_self(5, -3, 0.2);
    use_test_formation(ROLE_M, {-15, -5}, {15, -5});
    world.field.play_mode = PM_PLAY_ON;
    world.field.offside_line = 38;
    place_ball(5.5, -2.9);
    const double mates[10][2] = {{-45, 0}, {-30, -15}, {-28, 12}, {-12, 3}, {0, 20},
                                 {12, -18}, {20, 8},   {28, -5},  {34, 15}, {36, -12}};
    for (int i = 0; i < 10; i++)
        add_mate(i < 6 ? i + 1 : i + 2, mates[i][0], mates[i][1]);
    const double opps[11][2] = {{50, 0},  {38, -8}, {37, 9},  {30, 0}, {25, -20}, {22, 18},
                                {15, -4}, {12, 10}, {8, -12}, {-5, 5}, {-15, -10}};
    for (int i = 0; i < 11; i++)
        add_opp(i + 1, opps[i][0], opps[i][1]).goalie = i == 0;
    world.decision.current_behaviour = BH_COVER_ZONE;
    world.decision.redecide = 1;
}

// The world is built anew for every step (outside the timing): the step's kick and the chosen
// behaviour would otherwise change the next one.
void BM_DecideStepBallAtFeet(benchmark::State &state)
{
    ball_at_feet_world();
    if (!ball_is_controllable()) {
        state.SkipWithError("the ball is not at the feet");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        ball_at_feet_world();
        state.ResumeTiming();
        decide_step();
        benchmark::DoNotOptimize(world.slots.body_slot);
    }
    state.counters["behaviour"] = world.decision.current_behaviour;
    state.counters["body_cmd"] = world.slots.body_slot.type;
}
BENCHMARK(BM_DecideStepBallAtFeet)->Unit(benchmark::kMicrosecond);

}  // namespace
