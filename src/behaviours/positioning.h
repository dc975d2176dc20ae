// Going to a point and the formation's home position: "fast attacking", "offensive pos",
// "defensive pos".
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

struct PositioningState {
    int backward_ok;  // I stand beyond the offside line and may walk backwards
    Vector2 target;   // describe record of the last positioning action
    double speed;
    int valid;
};

extern GoToState go_to_state;
extern PositioningState positioning_state;

int go_to_point(Vector2 target, double speed, double arrive_dist, int ignore_mates, int mode);
int go_home(Vector2 target, double speed);
Vector2 home_position(Vector2 defence, Vector2 attack);
Vector2 attack_adjust(Vector2 p);
Vector2 defence_adjust(Vector2 p);
// Keeps a position the required distance from the ball of an opponent set play.
Vector2 keep_clear_of_set_play(Vector2 p);


int fast_attacking();
int offensive_pos();
int defensive_pos();
void describe_positioning();
