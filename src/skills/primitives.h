// Command primitives: validate a request and place it in its slot (the first one wins).
// Angles are radians relative to the body. 1 placed, 0 refused.
#pragma once

int turn(double moment);
int dash(double power);
int kick(double power, double direction);
int move(double x, double y);
int catch_ball(double direction);
int turn_neck(double angle);
