// Shooting and clearing: "shoot", "shoot out", "clear ball", their ratings and the
// ball-holder choice.
#pragma once

#include "geometry/vector2.h"

int shoot();
int shoot_out();
int clear_ball();
PolarVector shot_aim_point();
double rate_shot();
double rate_clearance();
void crossing_kick();
void choose_with_ball();
void describe_shot();

// The values weighed by the choice in play.
double shot_value();   // rate_shot
double clear_value();  // rate_clearance

// A goal mark (GateIndex) as seen in the latest see, else worked out from the known goal
// centre: relative to the body and on the field.
struct GoalMark {
    PolarVector rel;
    Vector2 pos;
};
GoalMark goal_mark(int gate);

// Set while the ball-holder choice runs its behaviour, so that it is not entered again.
extern int with_ball_busy;
