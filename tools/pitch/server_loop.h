// The real-time cycle loop: steps and sense_body on the step grid, see messages on the
// visual ticks, input handled as it arrives.
#pragma once

#include <csignal>

#include "game_log.h"
#include "truth_log.h"
#include "udp_server.h"
#include "world.h"

namespace pitch {

struct Server {
  Pitch* pitch = nullptr;
  UdpServer udp;
  GameLog game_log;
  TruthLog truth;
  bool delayed = false;
  bool vanished = false;
};

// Within a block of three steps, in tenths of a step: where the visual ticks fall.
bool is_visual_tick(long slot);

// Runs until the match is over, `stop` is raised, or the vanished server's time is up.
void run_server(Server& s, volatile std::sig_atomic_t& stop);
// After each step: sense_body to everyone, synch sees, the logs and the built-in players.
void after_step(Server& s);
void visual_tick(Server& s);

}  // namespace pitch
