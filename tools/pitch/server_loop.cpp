/*
 * Runs the match in real time on a grid of slots, ten to a step, counted from a start instant t0.
 * run_server sleeps inside udp_poll until the next slot that matters, so input is handled while it
 * waits. On a step slot it advances the simulation and calls after_step, which sends, logs and
 * clears that step's records; on a visual slot it calls visual_tick. Stalls and deliberate delays
 * move t0, so the later slots keep their spacing.
 */
#include "server_loop.h"

#include <cstdio>
#include <ctime>

#include "practice_opponents.h"
#include "scene.h"
#include "step.h"
#include "visual_sensor.h"

namespace pitch {

namespace {

// The monotonic clock is used so that setting the system time cannot shift the step grid.
int64_t now_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void sleep_ns(int64_t ns) {
  if (ns <= 0) return;
  timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  nanosleep(&ts, nullptr);
}

// Built-in players fill a slot but have no client, so nothing is sent to them.
bool connected(const Pitch& p, const Player& pl) {
  (void)p;
  return pl.active && !pl.builtin && pl.client >= 0;
}

void vanish(Server& s) {
  Pitch& p = *s.pitch;
  s.vanished = true;
  udp_close_all(s.udp);
  // Closing the sockets leaves the players' client indices in place; they are reset here so that
  // connected() turns false.
  for (Player& pl : p.players) pl.client = -1;
  // The log files stay open, so what is buffered is pushed out now.
  if (s.game_log.file) std::fflush(s.game_log.file);
  if (s.truth.file) std::fflush(s.truth.file);
}

}  // namespace

bool is_visual_tick(long slot) {
  // 37.5 ms ticks rounded up to the 10 ms poll: 40, 80, 120, 150, 190, 230, 270, 300.
  if (slot <= 0) return false;
  switch (slot % 30) {
    case 0: case 4: case 8: case 12: case 15: case 19: case 23: case 27:
      return true;
    default:
      return false;
  }
}

void visual_tick(Server& s) {
  Pitch& p = *s.pitch;
  for (int i = 0; i < kSlots; ++i) {
    Player& pl = p.players[i];
    if (!connected(p, pl) || pl.synch_see) continue;
    // With an interval of 2, a player gets a see message on every second visual tick.
    if (++pl.see_counter >= see_interval(pl)) {
      pl.see_counter = 0;
      send_to(p, i, build_see(p, i));
    }
  }
}

// The order matters: sense_body goes out before the synchronous see, and both logs read the step
// records before clear_step_records empties them. The built-in players think after the clearing,
// so it cannot wipe what they do.
void after_step(Server& s) {
  Pitch& p = *s.pitch;
  for (int i = 0; i < kSlots; ++i)
    if (connected(p, p.players[i])) send_to(p, i, build_sense_body(p, i));
  for (int i = 0; i < kSlots; ++i) {
    Player& pl = p.players[i];
    if (!connected(p, pl) || !pl.synch_see) continue;
    if (++pl.see_counter >= see_interval(pl)) {
      pl.see_counter = 0;
      send_to(p, i, build_see(p, i));
    }
  }
  if (p.trainer.eye) send_to_trainer(p, global_view(p, "see_global"));
  game_log_step(s.game_log, p);
  truth_step(s.truth, p);
  clear_step_records(p);
  practice_think(p);
  // A message held back for reordering is released here, so it waits no longer than the end of
  // this step's sending.
  udp_flush_held(s.udp);
}

void run_server(Server& s, volatile std::sig_atomic_t& stop) {
  Pitch& p = *s.pitch;
  const int64_t step_ns = static_cast<int64_t>(p.opts.step_ms) * 1000000;
  // With 100 ms steps a slot is 10 ms.
  const int64_t slot_ns = step_ns / 10;
  int64_t t0 = now_ns();
  long slot = 0;
  int last_half = p.half;
  while (!stop) {
    // Skips slots where nothing happens: the first stops are 4, 8, 10, 12, 15, 19, 20.
    do {
      ++slot;
    } while (slot % 10 != 0 && !is_visual_tick(slot));
    // Each due time is computed from t0 rather than from the previous wake-up, so small delays do
    // not add up.
    int64_t due = t0 + slot * slot_ns;
    // udp_poll returns as soon as input arrives, so it is called again until the slot is due.
    for (int64_t now = now_ns(); now < due && !stop; now = now_ns()) udp_poll(s.udp, p, due - now);
    if (stop) break;
    int64_t late = now_ns() - due;
    // With 100 ms steps, 150 ms of lateness is caught up, while 250 ms moves the grid by 250 ms.
    if (late > 2 * step_ns) t0 += late;  // after a stall, keep the grid instead of rushing
    if (slot % 10 == 0) {
      if (!s.vanished) {
        simulation_step(p);
        after_step(s);
      }
      if (!p.opts.quiet && p.half != last_half && !p.game_over) {
        std::printf("pitch: half %d over at cycle %d, score %d-%d\n", last_half, p.time, p.score[0], p.score[1]);
        std::fflush(stdout);
      }
      last_half = p.half;
      if (!s.delayed && p.opts.delay_cycle >= 0 && p.time >= p.opts.delay_cycle) {
        s.delayed = true;
        sleep_ns(p.opts.delay_steps * step_ns);
        // t0 moves by the length of the pause; without this the loop would see it as lateness.
        t0 += p.opts.delay_steps * step_ns;
      }
      if (!s.vanished && p.opts.vanish_at >= 0 && p.time >= p.opts.vanish_at) {
        vanish(s);
        int64_t until = now_ns() + static_cast<int64_t>(p.opts.vanish_linger_s) * 1000000000;
        while (!stop && now_ns() < until) sleep_ns(std::min<int64_t>(until - now_ns(), 50000000));
        return;
      }
      if (p.game_over) {
        bool all_gone = true;
        for (const Player& pl : p.players) all_gone = all_gone && !connected(p, pl);
        // The match lingers after its end until the clients have left or game_over_wait steps have
        // passed.
        if (all_gone || p.game_over_steps >= p.opts.game_over_wait) return;
      }
    }
    // On a slot that is both, such as 30, the step has already run, so the see shows the new
    // state.
    if (is_visual_tick(slot) && !s.vanished) visual_tick(s);
  }
}

}  // namespace pitch
