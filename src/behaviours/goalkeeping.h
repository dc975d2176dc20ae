// The goalkeeper: "goalie base position", "goalie after catch ball", "goalie one by one",
// "goalie see ball", and its ball handling: behaviours on the alarm road, below the decision
// step and above the skills. Points in field coordinates.
#pragma once

#include "geometry/vector2.h"

// The behaviours: each places this cycle's commands; the decision step ignores what they return.
// "goalie after catch ball" runs its phases in after_catch_state.
int goalie_base_position();
int goalie_after_catch_ball();
int goalie_one_by_one();
int goalie_see_ball();
// On the bisector of the goal as seen from the threat (the ball, or where the faster side meets
// it), the point nearest me; the ball's position when the bisector gives none.
Vector2 guard_point();
// A legal catch inside the own penalty area when one may be placed, else a kick out when the
// ball is kickable, else a turn toward a close ball behind me, else a walk to where I meet it.
void goalie_ball_action();
// The catch direction (radians from the body, within min/max_catch_angle) whose catch area holds
// a ball at the relative position; DIR_ERR when no legal direction reaches it.
double legal_catch_direction(PolarVector ball);

// Where "goalie base position" stands against a threat at a field point: on the line from the
// threat into the goal, about the formation's depth out, within the goal's width.
Vector2 goalie_base_point(Vector2 threat);

enum AfterCatchPhase : int {
    AC_NONE = 0,
    AC_MOVING_OUT = 1,
    AC_HOLDING = 2,
    AC_PLAYING = 3,
    AC_BACKING_OFF = 4,
    AC_TURNING = 5,
};

// What "goalie after catch ball" keeps between its cycles.
struct AfterCatchState {
    int phase = AC_NONE;
    int counter = 0;          // cycles left in the phase
    int view_changed_at = 0;  // see_time of the wide-view request
    double pass_score = 0.0;  // the last choose_pass result
};

extern AfterCatchState after_catch_state;
