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

// A player of a scene for the behaviour choice; time NO_TIME leaves the place empty.
struct ScenePlayer {
    double x = 0.0;
    double y = 0.0;
    int time = NO_TIME;
};

// A world as the ball-situation analysis leaves it for the behaviour choice: the own pose, the
// ball, the situation, the intercept times and the fastest players, written directly. Rows of
// choice tables name only what differs from these defaults.
struct ChoiceScene {
    PlayerRole role = ROLE_M;
    Vector2 self = {0.0, 0.0};
    Vector2 ball = {5.0, 0.0};
    int situation = BS_NEAR;
    int my_time = 5;
    ScenePlayer mate1 = {};
    ScenePlayer mate2 = {};
    ScenePlayer opp1 = {};  // opp1_point is its position
    double stamina = 8000.0;
    int body_unknown = 0;   // the body direction is lost (objects placed as for direction 0)
    int leaves_field = 0;   // intercept_leaves_field
    int contested = 0;      // ball_contested
    double passable = 1.0;
    double pressing = 1.0;
    int goalie = 0;         // a goalie with "Rba" 10 and "Rbp" 20
    int ball_unseen = 0;    // never seen since the reset
    BehaviourId current = BH_NONE;
    int my_point_set = 0;   // my_point given below, else the ball's position
    Vector2 my_point = {0.0, 0.0};
};

// Builds the scene's world: body direction 0, the test formation of the scene's role
// (active radius 10, passive 20), the fastest players added to the lists.
void build_choice_scene(const ChoiceScene &s);
