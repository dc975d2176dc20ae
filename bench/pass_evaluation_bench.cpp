#include <benchmark/benchmark.h>

#include "behaviours/pass_evaluation.h"
#include "skills/kicking.h"
#include "support/world_fixture.h"

namespace {

// A midfielder on the ball with ten teammates and eleven opponents in view, spread so that
// every grid shape and the lead point come up.
void crowded_midfield()
{
    reset_test_world();
    place_self(5, -3, 0.2);
    use_test_formation(ROLE_M, {5, -3}, {5, -3});
    world.field.offside_line = 38;
    place_ball(5.5, -2.9);
    const Vector2 mates[] = {{-45, 0}, {-30, -15}, {-28, 12}, {-12, 3}, {0, 20},
                             {12, -18}, {20, 8},   {28, -5},  {34, 15}, {36, -12}};
    const Vector2 opps[] = {{50, 0},  {38, -8}, {37, 9},  {30, 0},   {25, -20}, {22, 18},
                            {15, -4}, {12, 10}, {8, -12}, {-5, 5},   {-15, -10}};
    int unum = 2;
    for (Vector2 m : mates)
        add_mate(unum++, m.x, m.y);
    unum = 1;
    for (Vector2 o : opps)
        { PlayerState &p = add_opp(unum, o.x, o.y); p.goalie = unum == 1; ++unum; }
}

void BM_choose_pass(benchmark::State &state)
{
    crowded_midfield();
    // As inside a decision step: the opponent's arrival time is worked out once per choice.
    for (auto _ : state) {
        hold_opponent_arrival(1);
        benchmark::DoNotOptimize(choose_pass());
        hold_opponent_arrival(0);
    }
}
BENCHMARK(BM_choose_pass)->Unit(benchmark::kMicrosecond);

}  // namespace
