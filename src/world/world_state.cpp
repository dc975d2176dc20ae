/*
 * Holds the single world record and brings its field part into the empty state. Emptying zeroes a
 * record and then sets its time to TIME_EMPTY, because a plain zero would pass for a real time.
 */
#include "world/world_state.h"

#include <cstring>

#include "init/server_params.h"

WorldState world;

void empty_player(PlayerState &p)
{
    p = PlayerState{};
    p.time = TIME_EMPTY;
}

void empty_ball(BallState &b)
{
    b = BallState{};
    b.time = TIME_EMPTY;
}

namespace {

// The field coordinates are filled in even for an unseen gate, since find_opp_goalie falls back on
// them.
void empty_gate(GateState &g, double x, double y)
{
    g = GateState{};
    g.time = TIME_EMPTY;
    g.x = x;
    g.y = y;
}

}  // namespace

void reset_field()
{
    std::memset(static_cast<void *>(&world.previous_field), 0, sizeof world.previous_field);
    // The play mode, kick-off phase, see time and offside line are left as they were.
    FieldState &f = world.field;
    f.just_reset = 1;
    f.see_since_prediction = 0;
    empty_ball(f.ball);
    double half_goal = server_params.goal_width / 2.0;
    empty_gate(f.gates[GATE_OUR], -52.5, 0.0);
    empty_gate(f.gates[GATE_OPP], 52.5, 0.0);
    // A goal width of 14 would put the posts at y -7 and 7.
    empty_gate(f.gates[GATE_OPP_LEFT_POST], 52.5, -half_goal);
    empty_gate(f.gates[GATE_OPP_RIGHT_POST], 52.5, half_goal);
    for (PlayerState &p : f.mates)
        empty_player(p);
    for (PlayerState &p : f.opps)
        empty_player(p);
    for (PlayerState &p : f.ufos)
        empty_player(p);
    f.ball_situation = BS_UNKNOWN;
    f.ball_contested = 0;
    f.view_ours = 0;
    f.view_opps = 0;
    f.view_ufos = 0;
}

Formation &own_formation()
{
    // Static, so the returned reference outlives the call; every caller that ends up here shares
    // this one object.
    static Formation none{};
    if (world.self.current_formation)
        return *world.self.current_formation;
    if (world.self.formations[SLOT_NEUTRAL])
        return *world.self.formations[SLOT_NEUTRAL];
    return none;
}

void snapshot_field() { world.previous_field = world.field; }
