// Built-in right teams for practice: statues that stand in a 4-4-2 and face the ball,
// and chasers that run to the ball and kick it toward the left goal.
#pragma once

#include "world.h"

namespace pitch {

// Issues this cycle's commands of every built-in player.
void practice_think(Pitch& p);

// Home position of a built-in player, in its own-half coordinates (as for move).
Vec practice_home(int unum);

}  // namespace pitch
