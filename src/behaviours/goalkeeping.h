// The goalkeeper: "goalie base position", "goalie after catch ball", "goalie one by one",
// "goalie see ball", and its ball handling.
#pragma once

#include "geometry/vector2.h"

int goalie_base_position();
int goalie_after_catch_ball();
int goalie_one_by_one();
int goalie_see_ball();
Vector2 guard_point();
void goalie_ball_action();
