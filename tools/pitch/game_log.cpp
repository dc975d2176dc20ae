/*
 * Turns the pitch state into the text lines of a game log and appends them to one file. Opening
 * writes the format line and the server parameters, a step adds mode changes, score and positions
 * in that order, and closing adds the result. The open FILE pointer is the shared state: while it
 * is null, stepping and closing do nothing, so a caller may run without a log.
 */
#include "game_log.h"

#include <cmath>

#include "text_format.h"
#include "visual_sensor.h"

namespace pitch {

namespace {

// Rounds to four decimals, so 1.23456 prints as 1.2346. Adding 0.0 turns a negative zero, which
// -0.00001 would round to, into plain 0.
void append_r4(std::string& out, double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.10g", std::rint(v * 10000) / 10000 + 0.0);
  out += buf;
}

// A team without a name is written as null, so the space-separated lines keep their number of
// fields.
std::string team_name(const Pitch& p, int side) { return p.team[side].empty() ? "null" : p.team[side]; }

}  // namespace

std::string show_line(const Pitch& p) {
  std::string s = "(show ";
  append_int(s, p.time);
  s += " ((b) ";
  append_r4(s, p.ball.pos.x), s += ' ', append_r4(s, p.ball.pos.y), s += ' ';
  append_r4(s, p.ball.vel.x), s += ' ', append_r4(s, p.ball.vel.y), s += ')';
  for (const Player& pl : p.players) {
    unsigned state = 0;
    // An inactive player keeps its entry in the line with state 0; its goalie bit is left out too.
    if (pl.active) state = kStateOnField | pl.state | (pl.goalie ? static_cast<unsigned>(kStateGoalie) : 0u);
    char head[64];
    std::snprintf(head, sizeof head, " ((%c %d) %d 0x%x ", pl.side == kLeft ? 'l' : 'r', pl.unum, pl.type, state);
    s += head;
    append_r4(s, pl.pos.x), s += ' ', append_r4(s, pl.pos.y), s += ' ';
    append_r4(s, pl.vel.x), s += ' ', append_r4(s, pl.vel.y), s += ' ';
    // These are the committed angles that the physics reads; body and neck may already hold a turn
    // that has not taken effect.
    append_num(s, pl.body_c), s += ' ', append_num(s, pl.neck_c);
    s += pl.low_quality ? " (v l " : " (v h ";
    append_num(s, view_cone(pl));
    s += ") (s ";
    append_num(s, pl.stamina), s += ' ', append_num(s, pl.effort), s += ' ';
    append_num(s, pl.recovery), s += ' ', append_num(s, pl.capacity);
    char counts[160];
    std::snprintf(counts, sizeof counts, ") (c %d %d %d %d %d %d %d %d %d %d %d))", pl.kicks, pl.dashes, pl.turns,
                  pl.catches, pl.moves, pl.turn_necks, pl.change_views, pl.says, pl.tackles, pl.pointtos,
                  pl.attentiontos);
    s += counts;
  }
  s += ')';
  return s;
}

bool game_log_open(GameLog& g, const std::string& path, const Pitch& p) {
  g.file = std::fopen(path.c_str(), "w");
  if (!g.file) return false;
  std::fprintf(g.file, "ULG5\n");
  const ServerParams& sp = p.sp;
  // half_time is written in whole seconds: 3000 cycles of 100 ms give 300.
  std::fprintf(g.file,
               "(server_param (goal_width %g)(player_size %g)(player_decay %g)(player_speed_max %g)"
               "(stamina_max %g)(stamina_inc_max %g)(ball_size %g)(ball_decay %g)(ball_speed_max %g)"
               "(kickable_margin %g)(catchable_area_l %g)(catchable_area_w %g)(visible_angle %g)"
               "(simulator_step %d)(half_time %d)(nr_normal_halfs %d)(say_msg_size %d)(min_dash_power %g)"
               "(use_offside %d))\n",
               sp.goal_width, sp.player_size, sp.player_decay, sp.player_speed_max, sp.stamina_max,
               sp.stamina_inc_max, sp.ball_size, sp.ball_decay, sp.ball_speed_max, sp.kickable_margin,
               sp.catchable_area_l, sp.catchable_area_w, sp.visible_angle, p.opts.step_ms,
               p.opts.half_cycles * p.opts.step_ms / 1000, p.opts.halves, sp.say_msg_size, sp.min_dash_power,
               sp.use_offside ? 1 : 0);
  return true;
}

void game_log_step(GameLog& g, const Pitch& p) {
  if (!g.file) return;
  for (const auto& [t, m] : p.step_modes) std::fprintf(g.file, "(playmode %d %s)\n", t, mode_text(m).c_str());
  if (p.score_changed)
    std::fprintf(g.file, "(team %d %s %s %d %d)\n", p.time, team_name(p, kLeft).c_str(),
                 team_name(p, kRight).c_str(), p.score[0], p.score[1]);
  if (p.mode.kind != ModeKind::BeforeKickOff) {
    std::string line = show_line(p);
    line += '\n';
    std::fputs(line.c_str(), g.file);
  }
  // Flushing after the step lets a reader follow the running game and keeps the log up to here if
  // the process dies.
  std::fflush(g.file);
}

void game_log_close(GameLog& g, const Pitch& p) {
  if (!g.file) return;
  std::fprintf(g.file, "(msg %d 1 \"(result %s_%d-vs-%s_%d)\")\n", p.time, team_name(p, kLeft).c_str(), p.score[0],
               team_name(p, kRight).c_str(), p.score[1]);
  std::fclose(g.file);
  // Clearing the pointer makes a second close or a late step do nothing.
  g.file = nullptr;
}

}  // namespace pitch
