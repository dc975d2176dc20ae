// Going to a point and the formation's home position: "fast attacking", "offensive pos",
// "defensive pos": behaviours on the alarm road, and go_to_point, the walk most other behaviours
// and skills use. Targets are field points; speeds metres per cycle.
#pragma once

#include "geometry/vector2.h"
#include "init/team_config.h"

enum GoToResult : int {
    GOTO_PLACED = 0,
    GOTO_ARRIVED = 1,
    GOTO_CROWDED = 2,
    GOTO_OFF_FIELD = 3,
    GOTO_NO_DIRECTION = 4,
};

constexpr int GOTO_KEEP_BALL_IN_SIGHT = 1;
constexpr int GOTO_BACKWARDS_OK = 2;

// What go_to_point remembers between calls: an arrival for two cycles, and a sidestep turn
// that the next call follows with a dash.
struct GoToState {
    int dodge_pending;
    int arrived;
    int arrived_at;  // body_time of the arrival
    Vector2 last_target;
};

// What the positioning behaviours leave for their trace line, and a walk-backwards permission.
struct PositioningState {
    int backward_ok;  // I stand beyond the offside line and may walk backwards
    Vector2 target;   // describe record of the last positioning action
    double speed;
    int valid;
};

extern GoToState go_to_state;
extern PositioningState positioning_state;

// One cycle's turn or dash toward target, slowing for stamina and stepping round a player in the
// way; mode is GOTO_* flags. A GoToResult (ARRIVED within arrive_dist); writes go_to_state.
int go_to_point(Vector2 target, double speed, double arrive_dist, int ignore_mates, int mode);
// go_to_point to a home position, then brake or face the ball; 1 arrived, 0 still going.
int go_home(Vector2 target, double speed);
// Between the defence and attack points by the ball's x, onside where the formation asks, clear
// of a set play; my own position while body_dir or the ball is unknown. Writes backward_ok.
Vector2 home_position(Vector2 defence, Vector2 attack);
// A home point moved for attack or defence: away from teammates and opponents, toward the ball
// or goal, kept onside and clear of a set play.
Vector2 attack_adjust(Vector2 p);
Vector2 defence_adjust(Vector2 p);
// Keeps a position the required distance from the ball of an opponent set play.
Vector2 keep_clear_of_set_play(Vector2 p);

// The behaviours: each places this cycle's commands; the decision step ignores what they return.
int fast_attacking();
int offensive_pos();
int defensive_pos();
// Their trace line: the target and speed in positioning_state.
void describe_positioning();
