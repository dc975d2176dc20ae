// The command line of pitch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry.h"
#include "params.h"

namespace pitch {

enum class Opponent { None, Statues, Chasers };

// A player put somewhere by the scene (global coordinates, body in global degrees).
struct ScenePlacement {
  int side = 0;
  int unum = 0;
  Vec pos;
  bool has_body = false;
  double body = 0;
  Vec vel;
};

// The scene set up from the command line, applied once right after the first kick-off (or
// after the first step in play that reaches `at_cycle`): players, then ball, then the mode.
struct Scene {
  std::vector<ScenePlacement> players;
  bool has_ball = false;
  Vec ball, ball_vel;
  std::string start_mode;
  int at_cycle = 0;
};

inline bool scene_given(const Scene& s) { return !s.players.empty() || s.has_ball || !s.start_mode.empty(); }

struct Options {
  int port = 6000;
  int step_ms = 100;
  int halves = 2;
  int half_cycles = 3000;
  int extra_halves = 0;
  int extra_cycles = 1000;
  uint64_t seed = 0;
  bool seed_given = false;
  Opponent opponent = Opponent::None;
  int team_size = 11;
  int kickoff_wait = 300;
  int complete_wait = 100;  // the server's kick_off_wait in auto_mode
  int break_wait = 100;
  int game_over_wait = 100;
  std::string game_log;
  std::string truth;
  bool quiet = false;
  bool noise = true;
  // Fault injection on the way to the clients.
  double loss = 0;
  double duplicate = 0;
  double reorder = 0;
  int delay_cycle = -1;
  int delay_steps = 3;
  int vanish_at = -1;
  int vanish_linger_s = 30;
  // The offline coach ("trainer") port; 0 disables it.
  int coach_port = 6001;
  bool coach_port_given = false;
  Scene scene;
};

// Parses argv into `opts` and applies the parameter switches to `sp`.
// Returns 0 on success, 1 after printing the usage (asked for), 2 on a bad option.
int parse_options(int argc, char** argv, Options& opts, ServerParams& sp);

void print_usage(const char* prog);

}  // namespace pitch
