// Who reaches the ball first: the per-cycle ball-situation analysis and the offside line.
// Run by the decision step (alarm road) and by the world's see post-processing (receive road),
// which calls the analysis through this header alone.
#pragma once

#include "geometry/vector2.h"
#include "world/world_state.h"

// The BallSituation, from everyone's intercept time along the ball's path. Writes mate1, mate2,
// opp1, their times and points (NO_TIME when none), ball_contested and the offside line.
// may_say: the you-first message may be said. The see post-processing passes 0: a say placed
// there is emptied before the next sending, and its hold-off would silence the decision step.
BallSituation analyse_ball_situation(int may_say = 1);
// world.field.offside_line (field x, 0 or beyond): the second-deepest opponent or the ball;
// 52.5 without offside, 0 while body_dir is unknown.
void update_offside_line();
// Cycles the player needs to reach the ball, NO_TIME when the ball leaves the field or the
// geometry fails; *point the field point where it gets it.
int estimate_intercept(const PlayerState *player, Vector2 *point);
