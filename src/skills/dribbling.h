// Dribbling on the alarm road: the 16-sector helpers, the dribble value the choice in play
// weighs, and the behaviour "dribble". Directions relative to the body, radians.
#pragma once

#include "geometry/vector2.h"

// Sectors of pi/8: the nearest one to a direction (0 for |a| > 10 pi), its direction, and a
// sector brought into -8..8 (0 for |s| > 31).
int angle_to_sector16(double a);
double sector16_to_angle(int s);
int wrap_sector16(int s);

// 0..1: how much dribbling is worth now, from the opponents near me, the way to goal and my
// stamina; 0 in front of the opponent goal.
double dribble_value();
// The behaviour; places this cycle's commands and returns 0.
int dribble();
// The free run along direction: on the first cycle a kick ahead, then dashes or turns after the
// ball. Asks a redecision; returns 0.
int dribble_free(double direction, int first);

// One planned step: a kick, then possibly a turn and a dash in the following cycles.
// mode 0 kick only, 1 and 4 kick and dash, 2 kick, turn and dash, 3 kick and turn. run: the
// run wanted; k: the ball's place beside me in sectors (from the run's direction in 2 and 3).
void dribble_step(PolarVector run, int k, int mode);

// What "dribble" keeps between cycles.
struct DribbleState {
    int stage;          // 0 plan a kick, 1 dash next, 2 turn next
    int mode;           // mode of the last plan
    int expiry;         // set from body_time; the plan is dropped once see_time passes it
    double planned_power;
    double planned_dir; // turn direction; after the turn, its moment
    int last_goal_look;     // body_time
    int last_partner_look;  // body_time
    double steer_dist;      // the previous steering search: wanted point,
    double steer_dir;
    Vector2 steer_result;   // chosen point on the field,
    int steer_expiry;       // valid up to this see_time
};

extern DribbleState dribble_state;
