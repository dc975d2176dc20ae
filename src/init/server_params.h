// The simulator's physical parameters, read from server.conf at start-up; both roads read them.
#pragma once

#include <array>

// Field names are the server.conf names. After loading, the step times are in microseconds,
// the moments, neck and catch angles and wind direction in radians, kickable_margin holds the whole
// kickable distance (player_size + ball_size + the file's margin) and control_radius is reduced
// by player and ball size.
struct ServerParams {
    double goal_width;
    double player_size;
    double player_decay;
    double player_weight;
    double player_speed_max;
    double player_rand;
    double stamina_max;
    double stamina_inc_max;
    double recover_dec_thr;
    double recover_min;
    double recover_dec;
    double effort_dec_thr;
    double effort_min;
    double effort_dec;
    double effort_inc_thr;
    double effort_inc;
    double inertia_moment;
    double ball_size;
    double ball_decay;
    double ball_weight;
    double ball_speed_max;
    double ball_rand;
    double dash_power_rate;
    double kick_power_rate;
    double kickable_margin;
    double ckick_margin;
    double control_radius;
    double catch_probability;
    double catchable_area_l;
    double catchable_area_w;
    int catch_ban_cycle;
    double min_catch_angle;  // the server clips a catch direction into these, relative to the body
    double max_catch_angle;
    int goalie_max_moves;
    double quantize_step;
    double maxpower;
    double minpower;
    double maxmoment;
    double minmoment;
    double maxneckmoment;
    double minneckmoment;
    double maxneckang;
    double minneckang;
    double wind_dir;
    double wind_force;
    int half_time;
    int port;
    int simulator_step;
    int send_step;
    int recv_step;
    int say_msg_size;
    int use_offside;
    int drop_ball_time;  // cycles a set play may wait before the referee drops the ball; 0 never
    // The player's own patience, not the simulator's: how long (ms) the server may say
    // nothing before the player takes it as gone, in play and while waiting before kick-off.
    int server_silence;
    int server_silence_before_kick_off;
};

enum ParamType : int {
    PARAM_INT = 1,
    PARAM_REAL = 2,
    PARAM_FLAG = 3,
    PARAM_STRING = 4,
    PARAM_ON_OFF = 5,
};

struct ServerParamEntry {
    char name[33];
    void *value;  // none ends the table
    ParamType type;
};

extern ServerParams server_params;

// Sets the defaults, reads ./server.conf and derives the stored forms; 0 read, 1 not opened.
int load_server_params();

// The server's distance quantisation Q(d) with the given quantize_step.
double quantize_distance(double d, double quantize_step);
