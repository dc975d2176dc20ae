// Rating every teammate as a receiver and choosing the PassPlan.
#pragma once

#include "geometry/vector2.h"
#include "world/world_state.h"

double choose_pass();
double evaluate_receiver(int i, PassPlan &plan);
double rate_pass_point(PolarVector point, PolarVector receiver, double run);
double pass_end_speed(PolarVector target, PolarVector receiver, int age);
PolarVector lead_point(double x, double y);
int corridor_clear(double x, double y, double lead_x);
