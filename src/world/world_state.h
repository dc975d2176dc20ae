// Everything the agent knows, in one static record shared by the receive and the alarm roads:
// the receive road writes it, the alarm road reads it and writes the command slots and decision.
#pragma once

#include <array>
#include <cstdint>

#include "geometry/vector2.h"
#include "init/team_config.h"
#include "net/play_modes.h"
#include "world/behaviour_id.h"
#include "world/command_slots.h"
#include "log/run_statistics.h"

constexpr int TIME_EMPTY = -2;  // a record with this time is not in memory
constexpr int NO_TIME = 100;    // no intercept time
constexpr double UNKNOWN_DIST = 1000.0;

constexpr int MAX_MATES = 20;
constexpr int MAX_OPPS = 22;
constexpr int MAX_UFOS = 21;

enum BallSituation : int {
    BS_NOT_IN_MEMORY = 0,
    BS_CONTROL = 1,
    BS_NEAR = 2,
    BS_MIDDLE = 3,
    BS_FAR = 4,
    BS_ME_AND_TEAMMATE = 5,
    BS_ME_AND_OPPONENT = 6,
    BS_RESERVED = 7,  // never produced
    BS_TEAMMATE_NEAREST = 8,
    BS_OPPONENT_NEAREST = 9,
    BS_OPPONENT_AND_TEAMMATE = 10,
    BS_OPPONENT_AND_TWO_TEAMMATES = 11,
    BS_UNKNOWN = 12,
};

enum GateIndex : int { GATE_OUR = 0, GATE_OPP = 1, GATE_OPP_LEFT_POST = 2, GATE_OPP_RIGHT_POST = 3 };

struct SelfState {
    char name[17];
    int unum;
    int player_index;
    int is_goalie;
    std::array<Formation *, FORMATION_SLOTS> formations;
    Formation *current_formation;
    double stamina;
    double recovery;
    double effort;
    int view_quality;  // ViewQuality
    int view_width;    // ViewWidth
    int ack_time;
    CommandCounters accepted;  // server's executed-command counters of the latest sense_body
    CommandCounters missed;    // body and neck commands found not executed
    int body_time;
    double x;
    double y;
    double body_dir;    // DIR_ERR while unknown
    double neck_angle;  // relative to the body
    double speed;
    double speed_dir;   // 0 forwards, pi backwards
    CommandSlot last_body_command;
    CommandSlot last_neck_command;
};

struct BallState {
    int time;
    int conf;
    int view;
    int vel_known;
    double x, y;
    double vx, vy;
    double dist, dir;
    double vel, vdir;  // against the line of sight; vdir DIR_ERR when unknown
};

struct GateState {
    int time;
    int view;
    double x, y;
    double vx, vy;
    double dist, dir;  // dist -1 when only a direction was seen
    double vel, vdir;
};

struct PlayerState {
    int time;
    int view;
    int goalie;
    int team_uncertain;
    double x, y;
    double vx, vy;
    double dist, dir;
    double vel, vdir;
    int unum;       // 1..11 or -1
    double fdir;    // seen body direction, radians
    double stamina; // from a teammate's message; -1 unknown
};

struct FieldState {
    int see_time;
    int see_since_prediction;
    int just_reset;
    int kickoff_phase;  // 1 start, 2 after half_time, 3 after time_extended
    int play_mode;      // PlayMode
    double offside_line;
    BallState ball;
    std::array<GateState, 4> gates;
    std::array<PlayerState, MAX_MATES> mates;
    std::array<PlayerState, MAX_OPPS> opps;
    std::array<PlayerState, MAX_UFOS> ufos;
    int ball_situation;  // BallSituation
    int ball_contested;
    int heard_update;
    int16_t view_ours;
    int16_t view_opps;
    int16_t view_ufos;
};

struct NeckTarget {
    int requested;         // a look-at request was made this cycle
    PolarVector target;    // relative to the body
    PolarVector velocity;  // against the line of sight; dir DIR_ERR unknown
};

struct DecisionState {
    BehaviourId current_behaviour;
    int redecide;
    unsigned cycles_since_decision;
    unsigned cycles_since_play_mode_change;
    int mate_not_slower_before;
    int announce_countdown;
    int you_first_holdoff;
    int cycles_since_info;
    Vector2 kickoff_target;
    int going_to_kickoff_position;
    Vector2 setplay_ball;
    int setplay_ball_stored;
    int last_ball_conf;
    NeckTarget neck_target;
    // I put the ball into play from a set play: until another player has touched it, I must not
    // kick it nor run into it (the referee's free-kick fault); cleared by a see showing another
    // touch and by the referee's next stoppage. SetPlayTaker.
    int set_play_taker;
    // A kick of mine went out since the referee's last text: the play_on that ends a set play
    // makes me its taker (a goal kick may be played several times before it leaves the area).
    int kicked_since_referee;
};

enum SetPlayTaker : int {
    TAKER_NONE = 0,
    TAKER_IN_PLAY = 1,
};

struct KickState {
    int two_kick_pending;
    int two_kick_started;
    int kick_prepared_only;
};

struct PassPlan {
    int valid;
    int through;
    PolarVector target;
    double end_speed;
    int receiver;  // uniform number, -1 unknown
};

struct PassExecution {
    int stage;  // 0 idle, 1 preparing, 2 final kick placed last cycle
    int first_cycle;
    int through;
    int target_known;
    int receiver;
    Vector2 global_target;
    Vector2 expected_ball;
};

struct ShotRecord {
    PolarVector shot_vector;
    char shot_mode[32];
    int shot_first_cycle;
};

struct MarkingState {
    double last_mark_distance;
    Vector2 x_point;
    int charge_toggle;
    int trace_pending;
    char trace_text[64];
    int trace_zone;
    Vector2 trace_point;
    PolarVector trace_point_rel;
};

// What heard pass announcements leave for "receive pass" and "run for on go".
struct HeardPass {
    Vector2 heard_target;
    int heard_target_valid;
    int heard_through;
    int receive_wait;
};

struct WorldState {
    SelfState self;
    FieldState field;
    FieldState previous_field;  // snapshot at each sense_body

    // Ball-situation analysis; the references are valid until the player lists change.
    PlayerState *mate1;
    PlayerState *mate2;
    PlayerState *opp1;
    int my_time;
    int mate1_time;
    int mate2_time;
    int opp1_time;
    Vector2 my_point;
    Vector2 mate1_point;
    Vector2 mate2_point;
    Vector2 opp1_point;
    int opp1_index;
    int opp1_unum;

    DecisionState decision;
    CommandSlots slots;

    int geometry_error;
    int clock_stopped;
    int same_time_count;
    int view_change_sent;
    int measured_turn_valid;
    double measured_turn;
    int prediction_done;
    double body_dir_before_prediction;

    int side;      // 1 left, 2 right
    int opp_side;

    PolarVector behaviour_target;

    int stop_flag;
    int catch_ban_left;
    int own_goalie_has_ball;
    int goalie_moves_used;

    KickState kick;
    PassPlan pass_plan;
    PassExecution pass_exec;
    ShotRecord shot;
    MarkingState marking;
    HeardPass heard;
};

extern WorldState world;

// The formation line in force: the current one, else the neutral slot, else an empty line.
Formation &own_formation();

// The own body direction is known (not DIR_ERR).
inline bool body_dir_known() { return !is_dir_err(world.self.body_dir); }

// Emptying zeroes a record and marks it not in memory.
void empty_player(PlayerState &p);
void empty_ball(BallState &b);

// Empties the ball, gates and player lists and zeroes the snapshot (a move or the start-up).
void reset_field();
// previous_field := field, at the start of each sense_body processing.
void snapshot_field();
