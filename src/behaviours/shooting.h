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
