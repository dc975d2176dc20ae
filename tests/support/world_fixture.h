// Building worlds for scenario tests: server parameters as conf/server.conf holds them, the
// self state as start-up leaves it, and objects placed by field coordinates with matching
// body-relative values.
#pragma once

#include "init/team_config.h"
#include "world/world_state.h"

// server_params in their stored (derived) form for the settings our team plays with.
void set_test_server_params();

// Zeroes the world and initialises it as start-up does: off-pitch position, unknown body
// direction, full stamina, reset field, see_time -1, undecided behaviour.
void reset_test_world(int side = 1, int unum = 7, int goalie = 0);

// A known pose; body_time and see_time become `time` so records placed later count as seen now.
void place_self(double x, double y, double body_dir, double neck_angle = 0.0, int time = 10);

// Records with field and body-relative coordinates that agree; seen at the current see_time.
PlayerState &add_mate(int unum, double x, double y, double vx = 0.0, double vy = 0.0);
PlayerState &add_opp(int unum, double x, double y, double vx = 0.0, double vy = 0.0);
BallState &place_ball(double x, double y, double vx = 0.0, double vy = 0.0);

// A formation line for the player, installed as all five slots and current.
Formation &use_test_formation(PlayerRole role, Vector2 defence, Vector2 attack);
