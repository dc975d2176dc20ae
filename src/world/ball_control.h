// Can I kick (goalie: catch) the ball in this cycle: the question behind every choice on the
// alarm road, answered from the world.
#pragma once

// 1 when the ball is in reach: at the edge of reach only if it is contested, about to leave the
// field, or no dash keeps it safely in reach next cycle. 0 otherwise or when it is forgotten.
int ball_is_controllable();
// 1 when the ball, where it is in this cycle, lies within the kickable distance (for the goalie
// too: a kick, not a catch); 0 otherwise or when it is forgotten.
int ball_is_kickable();
