// Who reaches the ball first: the per-cycle ball-situation analysis and the offside line.
// The world's see post-processing calls the analysis through this header alone.
#pragma once

#include "geometry/vector2.h"
#include "world/world_state.h"

// may_say: the you-first message may be said. The see post-processing passes 0: a say placed
// there is emptied before the next sending, and its hold-off would silence the decision step.
BallSituation analyse_ball_situation(int may_say = 1);
void update_offside_line();
int estimate_intercept(const PlayerState *player, Vector2 *point);
