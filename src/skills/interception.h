// Reaching the ball: own intercept prediction and the behaviours "intercept ball",
// "search ball" and "slowly go to ball".
#pragma once

#include "geometry/vector2.h"

extern int intercept_leaves_field;  // the predicted ball leaves the field before I reach it

enum InterceptMode : int {
    IM_NONE = 0,
    IM_NONTURN = 1,
    IM_SHORTEST = 2,  // never set
    IM_OPTIMAL = 3,
    IM_ONE_STEP = 4,
    IM_DIRECT = 5,
    IM_DIRECT_TO_US = 6,
    IM_DIRECT_OUT_US = 7,
};

// What "intercept ball" keeps between cycles.
struct InterceptState {
    int replan = 1;
    Vector2 intercept_target = {0.0, 0.0};
    int intercept_cycles_left = 0;
    int intercept_mode = IM_NONE;
    char intercept_comment[64] = "";
};

// What "search ball" keeps between cycles.
struct SearchState {
    int search_stage = 0;        // 0..3
    int search_last_run = -1;    // body_time of the last cycle it ran
    int search_turned_back = 0;
    int search_stage_time = 0;   // see_time at which the stage began
};

extern InterceptState intercept_state;
extern SearchState search_state;

// how: 0 turn first then dash forward, 1 dash forward, -1 dash backward; other values give 200.
int dash_cycles(double distance, int how);
int reach_cycles(PolarVector point);
Vector2 predict_own_intercept(PolarVector ball, PolarVector velocity, double decay, int *cycles);
int compare_ball_distances(double a, double b, double reach);
// Whole cycles the ball needs for distance x at initial speed u; 100 when it never gets there.
int ball_cycles_to(double x, double u);

int intercept_ball();
int search_ball();
int slowly_go_to_ball();
void describe_intercept();
