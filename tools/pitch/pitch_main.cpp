// pitch: a stand-in for the RoboCup 2D soccer simulation server, for local matches and tests.
#include <csignal>
#include <cstdio>
#include <ctime>

#include "connection.h"
#include "options.h"
#include "server_loop.h"

namespace {

// A volatile sig_atomic_t is a type that a signal handler may write. The handler does nothing but
// set it; all closing work waits in main until run_server returns.
volatile std::sig_atomic_t g_stop = 0;

void on_signal(int) { g_stop = 1; }

void install_signals() {
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart: the poll wakes up at once
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // Writing to a closed pipe or socket then returns an error instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);
}

pitch::Pitch g_pitch;
pitch::Server g_server;

void print_result(const pitch::Pitch& p) {
  using namespace pitch;
  // A side that no team joined has an empty name, so it is printed as "(none)".
  auto name = [&](int side) { return p.team[side].empty() ? std::string("(none)") : p.team[side]; };
  std::printf("%s %d - %d %s\n", name(kLeft).c_str(), p.score[0], p.score[1], name(kRight).c_str());
  const MatchStats& st = p.stats;
  std::printf(
      "match %s at cycle %d: %d half(s), %d client(s), %d goal(s), %d kick(s), %d kick-in(s), %d corner(s), "
      "%d goal kick(s), %d offside(s), %d catch(es), %d drop ball(s), %d fault(s)\n",
      p.game_over ? "over" : "stopped", p.time, p.half, st.clients, st.goals, st.kicks, st.kick_ins, st.corners,
      st.goal_kicks, st.offsides, st.catches, st.drop_balls, st.faults);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace pitch;
  Options opts;
  ServerParams sp;
  int rc = parse_options(argc, argv, opts, sp);
  // A result of 1 ends the program with success before anything is opened; any other nonzero
  // result exits with 2.
  if (rc == 1) return 0;
  if (rc != 0) return 2;
  // Without a given seed the runs differ, but the start-up line prints the seed, so it can be
  // passed in to repeat one.
  if (!opts.seed_given) opts.seed = static_cast<uint64_t>(std::time(nullptr));

  Pitch& p = g_pitch;
  Server& s = g_server;
  s.pitch = &p;
  reset_pitch(p, sp, opts, opts.seed);
  // Network faults draw from a generator of their own, seeded one above the match seed.
  s.udp.fault_rng.seed(opts.seed + 1);
  add_practice_team(p, opts.opponent);

  if (!opts.game_log.empty() && !game_log_open(s.game_log, opts.game_log, p)) {
    std::fprintf(stderr, "pitch: cannot write %s\n", opts.game_log.c_str());
    return 2;
  }
  if (!opts.truth.empty() && !truth_open(s.truth, opts.truth)) {
    std::fprintf(stderr, "pitch: cannot write %s\n", opts.truth.c_str());
    return 2;
  }
  if (!udp_open(s.udp, opts.port, p)) return 2;
  // The default coach port may be held by another server on the machine: then no trainer.
  if (opts.coach_port > 0 && !udp_open_coach(s.udp, opts.coach_port, p)) {
    // A coach port that was asked for by option must open, or the start fails.
    if (opts.coach_port_given) return 2;
    std::fprintf(stderr, "pitch: running without a trainer port\n");
  }
  install_signals();
  if (!opts.quiet) {
    std::printf("pitch: listening on 127.0.0.1:%d, step %d ms, %d x %d cycles, seed %llu\n", opts.port,
                opts.step_ms, opts.halves, opts.half_cycles, static_cast<unsigned long long>(opts.seed));
    std::fflush(stdout);
  }
  run_server(s, g_stop);

  // Every slot lets go of its client before the sockets are closed.
  for (int i = 0; i < kSlots; ++i) p.players[i].client = -1;
  udp_close_all(s.udp);
  game_log_close(s.game_log, p);
  truth_close(s.truth);
  print_result(p);
  return 0;
}
