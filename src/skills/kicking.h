// Kicking the ball to a point with a wanted speed, in one or two kicks, or stopping it: the skills
// behaviours call on the alarm road, ending in the kick primitive. Points and kick vectors are
// relative to the body; speeds and kick accelerations in metres per cycle.
#pragma once

#include "geometry/vector2.h"

// The ball's velocity relative to the body; a slow ball in a random direction when it is unknown.
PolarVector ball_velocity_body();
// Rolling ball arithmetic: the distance from ball_speed_max down to v (0 for v out of range),
// from s0 down to s1 (0 when s0 < s1), the speed left after d from s0 (0 once it stops).
double travel_from_max(double v);
double travel_between(double s0, double s1);
double speed_after(double d, double s0);
// How far a still ball rolls from the full-power kick.
double full_kick_roll();
// Cycles (not whole) to roll d from s0; 100 for a ball about still or one that never gets that far.
double cycles_to_travel(double d, double s0);
// Cycles the nearest opponent needs to reach the ball; 11 with none within 11 cycles' run.
int opponent_arrival_cycles();
// Within one decision step the world stands still, so the decision step holds the opponent's
// arrival time once worked out (1 on entry, 0 on leaving); without a hold every call works it
// out afresh.
void hold_opponent_arrival(int on);
// The full-power kick that sends the ball along dir, its sideways motion cancelled.
PolarVector kick_toward_direction(double dir);
// The kick that makes the ball arrive at target with end_speed (its reach not checked).
PolarVector kick_vector_to(PolarVector target, double end_speed);
// 1 and *out when one kick does it (in "shoot" any strong enough kick); 0 too far or too weak.
int single_kick_to(PolarVector target, double end_speed, PolarVector *out);
// The kick that puts the ball at the point next cycle.
PolarVector place_ball_vector(PolarVector point);
// With the best ball speed toward dir for the time the opponent leaves: cycles to roll d, the
// speed left after d, the distance until the ball slows to end_speed.
double best_kick_cycles(double d, double dir);
double best_kick_speed_at(double d, double dir);
double best_kick_reach(double dir, double end_speed);

enum KickResult : int { KICK_WRITTEN = 0, KICK_PREPARED = 1, KICK_NOT_CONTROLLABLE = 2, KICK_REFUSED = 3 };

// The ball to target at end_speed, in one kick or two (careful: stop it first when time allows).
// A KickResult: PREPARED for a stop or pre-kick placed; REFUSED for an unknown direction or a kick
// the primitive refused. Writes world.kick.
int kick_to_point(PolarVector target, double end_speed, int careful);
// The ball as fast as it goes along dir; a KickResult as above.
int kick_hard(double dir, int careful);
// One step of the two-kick plan in world.kick: the pre-kick, the final kick or a kick that
// brings the ball round. 1 when a kick was placed; world.kick.kick_prepared_only is 1 unless it
// was the final kick.
int multi_kick(PolarVector target, double end_speed);
// The kick that leaves the ball moving with me; 1 placed, 0 refused.
int stop_ball();
