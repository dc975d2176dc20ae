// Command primitives at the foot of the alarm road: validate a request and place it in its slot
// (the first one of a cycle wins). Angles are radians relative to the body. 1 placed, 0 refused.
#pragma once

// Body slot. A dash is capped so that it does not exceed player_speed_max; a kick while an
// opponent can kick too becomes the strongest kick toward where the ball should go.
int turn(double moment);
int dash(double power);
int kick(double power, double direction);
// move takes a field point on the pitch, at most goalie_max_moves in "goalie after catch ball";
// catch_ball works in play_on only and starts the catch ban.
int move(double x, double y);
int catch_ball(double direction);
// Neck slot; the angle is clamped to the neck's limits.
int turn_neck(double angle);
