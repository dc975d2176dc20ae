// Kicking the ball to a point with a wanted speed, in one or two kicks, or stopping it.
#pragma once

#include "geometry/vector2.h"

PolarVector ball_velocity_body();
double travel_from_max(double v);
double travel_between(double s0, double s1);
double speed_after(double d, double s0);
double cycles_to_travel(double d, double s0);
int opponent_arrival_cycles();
// Within one decision step the world stands still, so the decision step holds the opponent's
// arrival time once worked out (1 on entry, 0 on leaving); without a hold every call works it
// out afresh.
void hold_opponent_arrival(int on);
PolarVector kick_toward_direction(double dir);
PolarVector kick_vector_to(PolarVector target, double end_speed);
int single_kick_to(PolarVector target, double end_speed, PolarVector *out);
PolarVector place_ball_vector(PolarVector point);
double best_kick_cycles(double d, double dir);
double best_kick_speed_at(double d, double dir);
double best_kick_reach(double dir, double end_speed);

enum KickResult : int { KICK_WRITTEN = 0, KICK_PREPARED = 1, KICK_NOT_CONTROLLABLE = 2, KICK_REFUSED = 3 };

int kick_to_point(PolarVector target, double end_speed, int careful);
int kick_hard(double dir, int careful);
int multi_kick(PolarVector target, double end_speed);
int stop_ball();
