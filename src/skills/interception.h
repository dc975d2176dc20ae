// Reaching the ball: own intercept prediction and the behaviours "intercept ball",
// "search ball" and "slowly go to ball".
#pragma once

#include "geometry/vector2.h"

extern int intercept_leaves_field;  // the predicted ball leaves the field before I reach it

int dash_cycles(double distance, int how);
int reach_cycles(PolarVector point);
Vector2 predict_own_intercept(PolarVector ball, PolarVector velocity, double decay, int *cycles);
int compare_ball_distances(double a, double b, double reach);

int intercept_ball();
int search_ball();
int slowly_go_to_ball();
void describe_intercept();
