// Shooting and clearing: "shoot", "shoot out", "clear ball", their ratings and the
// ball-holder choice: behaviours on the alarm road, over the kicking skills. Scores 0..1.
#pragma once

#include "geometry/vector2.h"

// The behaviours: each places this cycle's commands and notes its kick in world.shot; the
// decision step ignores what they return. Without body_dir "shoot out" and "clear ball" dribble.
int shoot();
// "shoot out" keeps the ball's roll inside the touchlines.
int shoot_out();
int clear_ball();
// Where the shot goes, relative to the body: inside the post farther from the keeper (without
// one, the nearer post).
PolarVector shot_aim_point();
// How good a shot is now (0 beyond the formation's shootable distance), and a clearance (0.34
// at most, less farther from the own goal).
double rate_shot();
double rate_clearance();
// Instead of a shot at a keeper on the line: a cross to the far side (announced) or a tap past
// him followed by "intercept ball".
void crossing_kick();
// With the ball at my feet: makes the best of shot, pass and dribble current and runs it.
void choose_with_ball();
// The trace line of the kicks: world.shot's vector and mode (then "null").
void describe_shot();

// A shot rated no more than this is none (beyond shootable it rates 0): no choice takes it.
inline constexpr double SHOT_WORTH_NOTHING = 0.01;

// The values weighed by the choice in play.
double shot_value();   // rate_shot
double clear_value();  // rate_clearance

// A goal mark relative to the body and on the field.
struct GoalMark {
    PolarVector rel;
    Vector2 pos;
};
// The mark of a gate (GateIndex) as seen in the latest see, else worked out from the known goal
// centre.
GoalMark goal_mark(int gate);

// Set while the ball-holder choice runs its behaviour, so that it is not entered again.
extern int with_ball_busy;
