// Reaching the ball: own intercept prediction and the behaviours "intercept ball",
// "search ball" and "slowly go to ball", on the alarm road. Points relative to the body unless
// named field; distances in metres, times in cycles.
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

// Cycles of full dashes to cover distance from the current speed and stamina.
// how: 0 turn first then dash forward, 1 dash forward, -1 dash backward; other values give 200.
int dash_cycles(double distance, int how);
// Cycles until the point is within my reach (kick, or the goalie's catch), a turn included where
// one is needed; 0 when it already is.
int reach_cycles(PolarVector point);
// The field point where I meet a ball at `ball` moving by `velocity` (direction relative to the
// body) slowing by decay; *cycles (if given) the time. Sets intercept_leaves_field and then
// gives the last point inside the field.
Vector2 predict_own_intercept(PolarVector ball, PolarVector velocity, double decay, int *cycles);
// 1 when a ball at distance a is better to play than one at b, -1 otherwise: in reach beats out
// of reach, out of reach the nearer wins, in reach one not too close to the body.
int compare_ball_distances(double a, double b, double reach);
// Whole cycles the ball needs for distance x at initial speed u; 100 when it never gets there.
int ball_cycles_to(double x, double u);

// The behaviours; they place this cycle's commands and write their state records above. The
// return value (1 when the ball is won or found) is for tests: the decision step ignores it.
int intercept_ball();
int search_ball();
int slowly_go_to_ball();
// The trace line of "intercept ball": its comment and mode (then cleared).
void describe_intercept();
