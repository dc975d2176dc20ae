// The match record: play mode, ball, the 22 player slots and the referee's memory.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "geometry.h"
#include "options.h"
#include "params.h"

namespace pitch {

constexpr int kTeamMax = 11;
constexpr int kSlots = 2 * kTeamMax;
constexpr int kNoSide = -1;
constexpr int kLeft = 0;
constexpr int kRight = 1;

constexpr double kPitchHalfLength = 52.5;
constexpr double kPitchHalfWidth = 34;
constexpr double kPenaltyAreaLength = 16.5;
constexpr double kPenaltyAreaHalfWidth = 20.16;
constexpr double kGoalAreaLength = 5.5;
constexpr double kGoalAreaHalfWidth = 9.16;
constexpr double kCentreCircle = 9.15;
constexpr double kGoalPostRadius = 0.06;
constexpr double kGoalPostY = 7.01;

// Play modes by kind; sided kinds carry the side in `PlayMode::side`.
enum class ModeKind {
  BeforeKickOff,
  TimeOver,
  PlayOn,
  KickOff,
  KickIn,
  FreeKick,
  CornerKick,
  GoalKick,
  AfterGoal,
  DropBall,
  Offside,
  BackPass,
  FreeKickFault,
  CatchFault,
  IndirectFreeKick,
  FoulCharge,
  FoulPush,
  IllegalDefense,
};

struct PlayMode {
  ModeKind kind = ModeKind::BeforeKickOff;
  int side = kNoSide;
};

inline bool operator==(PlayMode a, PlayMode b) { return a.kind == b.kind && a.side == b.side; }

std::string mode_text(PlayMode m);
bool is_set_play(ModeKind k);
bool is_stopped_mode(ModeKind k);
bool kick_allowed(ModeKind k);

enum class ViewWidth { Narrow = 0, Normal = 1, Wide = 2 };

// Flags of one step, as the game log shows them.
enum : unsigned {
  kStateOnField = 0x1,
  kStateKick = 0x2,
  kStateKickFault = 0x4,
  kStateGoalie = 0x8,
  kStateCatch = 0x10,
  kStateCatchFault = 0x20,
  kStateBallCollide = 0x40,
  kStateTackle = 0x1000,
};

struct PendingDash {
  bool set = false;
  bool legs = false;
  double power = 0, dir = 0;          // plain form
  double lpower = 0, ldir = 0, rpower = 0, rdir = 0;
};

struct Player {
  bool created = false;  // slot handed out (its unum is never reused)
  bool active = false;   // on the field: connected client or built-in player
  bool builtin = false;  // practice opponent
  bool goalie = false;
  int side = kLeft;
  int unum = 0;
  int type = 0;
  double version = 3;
  int client = -1;  // connection index in the UDP layer

  Vec pos, vel, acc;
  double body = 0, body_c = 0;  // degrees; committed values are what others see
  double neck = 0, neck_c = 0;  // relative to the body

  double stamina = 8000, effort = 1, recovery = 1, capacity = 130600;

  ViewWidth width = ViewWidth::Normal;
  bool low_quality = false;
  bool synch_see = false;
  int see_counter = 0;

  int kicks = 0, dashes = 0, turns = 0, says = 0, turn_necks = 0, catches = 0, moves = 0;
  int change_views = 0, tackles = 0, pointtos = 0, attentiontos = 0;

  bool body_done = false;
  bool neck_done = false;
  PendingDash dash;
  int tackle_block = 0;
  std::array<int, 2> hear_cap{1, 1};  // team-mates, opponents
  int catch_ban = 0;
  int goalie_moves = 0;

  unsigned state = 0;             // this step's game-log flags
  std::vector<std::string> cmds;  // executed since the last step
};

struct Ball {
  Vec pos, vel, acc;
};

// Opponents of the kicker beyond the offside line when the ball was played.
struct OffsideMark {
  int player = -1;
  Vec point;
};

struct MatchStats {
  int goals = 0, kick_ins = 0, corners = 0, goal_kicks = 0, offsides = 0, catches = 0;
  int drop_balls = 0, faults = 0, kicks = 0;
  int clients = 0;
};

// The offline coach, as far as the match record needs to know it.
struct TrainerState {
  bool connected = false;
  bool ear = false;  // referee texts and players' says go to the trainer
  bool eye = false;  // a global view goes to the trainer after every step
};

struct Pitch {
  ServerParams sp;
  Options opts;
  PlayerTypes types{};
  std::mt19937_64 rng;

  PlayMode mode;
  int time = 0;
  int step = 0;  // simulation steps since start, counted in every mode
  std::array<int, 2> score{0, 0};
  std::array<std::string, 2> team;
  std::array<int, 2> team_size{0, 0};
  std::array<bool, 2> team_goalie{false, false};
  std::array<Player, kSlots> players;
  Ball ball;

  // Referee memory.
  int mode_steps = 0;  // steps since the mode was set
  int half = 1;        // 1-based, counting extra halves after the normal ones
  int next_kickoff_side = kLeft;
  bool types_assigned = false;
  int last_toucher = -1;  // player index
  int last_kicker = -1;
  bool touched_since_mode = false;
  int held_by = -1;  // goalie holding the ball
  int catch_team = kNoSide;  // team whose goalie caught the ball for this free kick
  int set_play_taker = -1;  // player who took the last set play, until someone else touches
  bool taker_dashed = false;
  bool indirect_pending = false;  // indirect free kick not yet touched by a second player
  std::vector<OffsideMark> offside_marks;
  Vec offside_point;
  Vec stuck_ref;
  int stuck_steps = 0;
  int kicks_this_step = 0;
  int first_kicker_this_step = -1;
  Vec ball_prev;  // position before the last move, for the goal test
  bool game_over = false;
  int game_over_steps = 0;

  int complete_steps = 0;  // steps since both teams were complete
  bool first_kick_off_done = false;
  bool scene_done = false;
  TrainerState trainer;

  // What happened since the last step was recorded, for the logs.
  std::vector<std::string> step_referee;
  std::vector<std::pair<int, PlayMode>> step_modes;  // game time of the change, new mode
  bool score_changed = true;
  MatchStats stats;

  // Delivery of a text to a player slot; set by the UDP layer or by tests.
  std::function<void(int player, std::string_view text)> send;
  // Called when a player's connection is given up (bye).
  std::function<void(int player)> drop_client;
  // Delivery of a text to the connected trainer.
  std::function<void(std::string_view text)> send_trainer;
};

inline int slot_index(int side, int unum) { return side * kTeamMax + unum - 1; }
inline int side_sign(int side) { return side == kLeft ? 1 : -1; }
inline int other_side(int side) { return 1 - side; }

// Fresh match state with the given parameters; players start outside the top touch line.
void reset_pitch(Pitch& p, const ServerParams& sp, const Options& opts, uint64_t seed);

void reset_player(Pitch& p, Player& pl, int side, int unum);
void restore_stamina(Pitch& p, Player& pl);

double uniform(Pitch& p, double lo, double hi);
double kickable_distance(const Pitch& p, const Player& pl);
const PlayerType& type_of(const Pitch& p, const Player& pl);

// Sends `text` to one player; a NUL is appended by the transport.
void send_to(Pitch& p, int player, std::string_view text);
// Sends `text` to the trainer when one is connected.
void send_to_trainer(Pitch& p, std::string_view text);

}  // namespace pitch
