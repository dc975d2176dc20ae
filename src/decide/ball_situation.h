// Who reaches the ball first: the per-cycle ball-situation analysis and the offside line.
// The world's see post-processing calls the analysis through this header alone.
#pragma once

#include "geometry/vector2.h"
#include "world/world_state.h"

BallSituation analyse_ball_situation();
void update_offside_line();
int estimate_intercept(const PlayerState *player, Vector2 *point);
