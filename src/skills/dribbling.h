// Dribbling: the 16-sector helpers, the dribble value and the behaviour "dribble".
#pragma once

#include "geometry/vector2.h"

int angle_to_sector16(double a);
double sector16_to_angle(int s);
int wrap_sector16(int s);

double dribble_value();
int dribble();
int dribble_free(double direction, int first);

// One planned step: a kick, then possibly a turn and a dash in the following cycles.
// mode 0 kick only, 1 and 4 kick and dash, 2 kick, turn and dash, 3 kick and turn.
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
