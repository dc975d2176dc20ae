/*
 * Turns the command line into an Options value and changes to the server parameters. parse_options
 * walks argv once and hands the values to small converters, which check the text and its range and
 * report failure through their return value. The first bad option ends the walk with code 2 while
 * earlier options stay applied, so the caller must look at the return code before using either
 * structure. Scene options are gathered in o.scene and not carried out here.
 */
#include "options.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "scene.h"

namespace pitch {

namespace {

// Accepts a decimal number within lo..hi, both included, and leaves `out` alone on failure. "12x"
// fails because parsing stops before the end of the string, and an empty string because nothing
// was parsed. A number too large for long is clamped by strtol and then fails the range test.
bool to_int(const char* s, int lo, int hi, int& out) {
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  if (end == s || *end != '\0' || v < lo || v > hi) return false;
  out = static_cast<int>(v);
  return true;
}

bool to_prob(const char* s, double& out) {
  char* end = nullptr;
  double v = std::strtod(s, &end);
  // The range is tested in the negated form so that NaN, for which both comparisons are false, is
  // refused as well.
  if (end == s || *end != '\0' || !(v >= 0 && v <= 1)) return false;
  out = v;
  return true;
}

bool to_u64(const char* s, uint64_t& out) {
  char* end = nullptr;
  unsigned long long v = std::strtoull(s, &end, 10);
  // strtoull accepts a minus sign and wraps the result, so "-1" would become the largest 64-bit
  // value; the first character is checked to refuse it.
  if (end == s || *end != '\0' || s[0] == '-') return false;
  out = v;
  return true;
}

// "X:Y:..." into at most `max` finite numbers; returns how many, or -1 when malformed.
int to_numbers(std::string_view s, double* out, int max) {
  int n = 0;
  for (;;) {
    size_t colon = s.find(':');
    // Without a further colon, find returns npos and substr takes the rest, which makes this the
    // last part.
    std::string part(s.substr(0, colon));
    char* end = nullptr;
    double v = std::strtod(part.c_str(), &end);
    // The test for n == max comes before the store, so `out` is not written past its end. An empty
    // part fails too: "1:2:" is malformed, not two numbers. Parts stored before the failure stay
    // in `out`.
    if (part.empty() || n == max || *end != '\0' || !std::isfinite(v)) return -1;
    out[n++] = v;
    if (colon == std::string_view::npos) return n;
    s.remove_prefix(colon + 1);
  }
}

// "l7:X:Y[:BODY[:VX:VY]]"
bool to_placement(std::string_view s, ScenePlacement& out) {
  if (s.size() < 2 || (s[0] != 'l' && s[0] != 'r')) return false;
  out.side = s[0] == 'l' ? kLeft : kRight;
  size_t colon = s.find(':');
  if (colon == std::string_view::npos) return false;
  // The text between the side letter and the first colon is the number: "l7:10:-5" gives "7". As
  // s[0] is a letter, the colon is at index 1 or later and colon - 1 cannot wrap; "l:1:2" gives an
  // empty string, which to_int refuses.
  std::string unum(s.substr(1, colon - 1));
  if (!to_int(unum.c_str(), 1, kTeamMax, out.unum)) return false;
  double v[5];
  int n = to_numbers(s.substr(colon + 1), v, 5);
  // Four numbers would be a velocity with one component missing, so just 2, 3 or 5 pass. A
  // velocity therefore needs a body angle before it: "l7:10:-5:90:0.5:0" faces 90 degrees and
  // moves along x.
  if (n != 2 && n != 3 && n != 5) return false;
  out.pos = {v[0], v[1]};
  out.has_body = n >= 3;
  out.body = n >= 3 ? v[2] : 0;
  out.vel = n == 5 ? Vec{v[3], v[4]} : Vec{};
  return true;
}

// "X:Y[:VX:VY]"
bool to_ball(std::string_view s, Scene& scene) {
  double v[4];
  int n = to_numbers(s, v, 4);
  if (n != 2 && n != 4) return false;
  scene.has_ball = true;
  scene.ball = {v[0], v[1]};
  // A ball given without velocity is set to rest, so a repeated --ball replaces the earlier one
  // completely.
  scene.ball_vel = n == 4 ? Vec{v[2], v[3]} : Vec{};
  return true;
}

}  // namespace

void print_usage(const char* prog) {
  std::printf(
      "usage: %s [options]\n"
      "  --port N            UDP port for init (default 6000)\n"
      "  --step-ms N         simulation step in ms (default 100)\n"
      "  --halves N          normal halves (default 2)\n"
      "  --half-cycles N     cycles per half (default 3000)\n"
      "  --extra-halves N    extra halves after a draw (default 0)\n"
      "  --extra-cycles N    cycles per extra half (default 1000)\n"
      "  --seed N            random seed (default: from the clock)\n"
      "  --opponent KIND     none|statues|chasers: built-in right team (default none)\n"
      "  --team-size N       players that make a team complete (default 11)\n"
      "  --kickoff-wait N    steps to wait for teams before kicking off anyway (default 300)\n"
      "  --complete-wait N   steps from complete teams to the kick-off (default 100)\n"
      "  --break-wait N      steps of before_kick_off between halves (default 100)\n"
      "  --game-over-wait N  steps after time_over before exiting (default 100)\n"
      "  --game-log FILE     text game log, version 5\n"
      "  --truth FILE        ground truth, one JSON object per step\n"
      "  --quiet             no progress output\n"
      "  --no-noise          no random noise in the physics\n"
      "  --no-offside        use_offside off\n"
      "  --v19-min-dash-power  min_dash_power 0 (negative dashes do nothing)\n"
      "  --v19-say-msg-size    say_msg_size 10\n"
      "  --v19-player-types    random player types at the first kick-off\n"
      "  --v19-defaults        all three switches above\n"
      "  --loss P            drop each datagram to a client with probability P\n"
      "  --duplicate P       send each datagram twice with probability P\n"
      "  --reorder P         hold a datagram back behind the next one with probability P\n"
      "  --delay-cycle N     stall the cycle loop once at cycle N\n"
      "  --delay-steps N     length of that stall in steps (default 3)\n"
      "  --vanish-at N       at cycle N close every socket and go silent\n"
      "  --vanish-linger N   seconds to stay silent before exiting (default 30)\n"
      "  --coach-port N      offline coach (trainer) port (default 6001; 0: none)\n"
      "  --place lU:X:Y[:BODY[:VX:VY]]  scene: put player U of the left (l) or right (r)\n"
      "                      team at global X Y (repeatable)\n"
      "  --ball X:Y[:VX:VY]  scene: put the ball at global X Y\n"
      "  --start-mode MODE   scene: then set this play mode (play_on, kick_in_l, ...)\n"
      "  --scene-at N        apply the scene at cycle N instead of at the first kick-off\n",
      prog);
}

// A repeated option overwrites its earlier value, except --place, which adds a player each time.
// The parameter switches change `sp` directly, and no option here turns them back.
int parse_options(int argc, char** argv, Options& o, ServerParams& sp) {
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    // The next argument is taken as the value even when it starts with a dash, which lets --ball
    // -10:5 work. It is null for the last argument.
    const char* v = (i + 1 < argc) ? argv[i + 1] : nullptr;
    bool ok = true;
    bool takes_value = true;
    if (a == "--help" || a == "-h") {
      print_usage(argv[0]);
      return 1;
    } else if (a == "--quiet") {
      o.quiet = true, takes_value = false;
    } else if (a == "--no-noise") {
      o.noise = false, takes_value = false;
    } else if (a == "--no-offside") {
      sp.use_offside = false, takes_value = false;
    } else if (a == "--v19-min-dash-power") {
      sp.min_dash_power = 0, takes_value = false;
    } else if (a == "--v19-say-msg-size") {
      sp.say_msg_size = 10, takes_value = false;
    } else if (a == "--v19-player-types") {
      sp.allow_mult_default_type = false, takes_value = false;
    } else if (a == "--v19-defaults") {
      sp.min_dash_power = 0, sp.say_msg_size = 10, sp.allow_mult_default_type = false;
      takes_value = false;
    } else if (!v) {
      ok = false;
    } else if (a == "--port") {
      ok = to_int(v, 1, 65535, o.port);
    } else if (a == "--step-ms") {
      ok = to_int(v, 1, 10000, o.step_ms);
    } else if (a == "--halves") {
      ok = to_int(v, 1, 100, o.halves);
    } else if (a == "--half-cycles") {
      ok = to_int(v, 1, 1000000, o.half_cycles);
    } else if (a == "--extra-halves") {
      ok = to_int(v, 0, 100, o.extra_halves);
    } else if (a == "--extra-cycles") {
      ok = to_int(v, 1, 1000000, o.extra_cycles);
    } else if (a == "--seed") {
      ok = to_u64(v, o.seed);
      // The flag keeps an explicit seed of 0 apart from no seed at all.
      o.seed_given = true;
    } else if (a == "--opponent") {
      std::string_view k = v;
      if (k == "none") o.opponent = Opponent::None;
      else if (k == "statues") o.opponent = Opponent::Statues;
      else if (k == "chasers") o.opponent = Opponent::Chasers;
      else ok = false;
    } else if (a == "--team-size") {
      ok = to_int(v, 1, 11, o.team_size);
    } else if (a == "--kickoff-wait") {
      ok = to_int(v, 0, 10000000, o.kickoff_wait);
    } else if (a == "--complete-wait") {
      ok = to_int(v, 0, 10000000, o.complete_wait);
    } else if (a == "--break-wait") {
      ok = to_int(v, 0, 10000000, o.break_wait);
    } else if (a == "--game-over-wait") {
      ok = to_int(v, 0, 10000000, o.game_over_wait);
    } else if (a == "--game-log") {
      o.game_log = v;
    } else if (a == "--truth") {
      o.truth = v;
    } else if (a == "--loss") {
      ok = to_prob(v, o.loss);
    } else if (a == "--duplicate") {
      ok = to_prob(v, o.duplicate);
    } else if (a == "--reorder") {
      ok = to_prob(v, o.reorder);
    } else if (a == "--delay-cycle") {
      // The lower bound of 0 keeps the default of -1 out of reach, so -1 still tells that the
      // option was not given; --vanish-at works the same way.
      ok = to_int(v, 0, 10000000, o.delay_cycle);
    } else if (a == "--delay-steps") {
      ok = to_int(v, 1, 1000, o.delay_steps);
    } else if (a == "--vanish-at") {
      ok = to_int(v, 0, 10000000, o.vanish_at);
    } else if (a == "--vanish-linger") {
      ok = to_int(v, 0, 100000, o.vanish_linger_s);
    } else if (a == "--coach-port") {
      // Unlike --port, this range includes 0, which disables the coach port.
      ok = to_int(v, 0, 65535, o.coach_port);
      o.coach_port_given = true;
    } else if (a == "--place") {
      // A failed parse may leave `pl` half filled, so it joins the scene only after success.
      ScenePlacement pl;
      ok = to_placement(v, pl);
      if (ok) o.scene.players.push_back(pl);
    } else if (a == "--ball") {
      ok = to_ball(v, o.scene);
    } else if (a == "--start-mode") {
      PlayMode m;
      // The call serves to check the name; the parsed mode is dropped and the text itself is
      // stored for the scene.
      ok = trainer_mode(v, m);
      o.scene.start_mode = v;
    } else if (a == "--scene-at") {
      ok = to_int(v, 0, 10000000, o.scene.at_cycle);
    } else {
      std::fprintf(stderr, "pitch: unknown option %s\n", argv[i]);
      print_usage(argv[0]);
      return 2;
    }
    if (!ok) {
      std::fprintf(stderr, "pitch: bad or missing value for %s\n", argv[i]);
      return 2;
    }
    // The index moves past the value only after the check above, so argv[i] in the error message
    // still names the option.
    if (takes_value) ++i;
  }
  return 0;
}

}  // namespace pitch
