// Can I kick (goalie: catch) the ball in this cycle: the question behind every choice on the
// alarm road, answered from the world.
#pragma once

// 1 when the ball is in reach: at the edge of reach only if it is contested, about to leave the
// field, or no dash keeps it safely in reach next cycle. 0 otherwise or when it is forgotten.
int ball_is_controllable();
