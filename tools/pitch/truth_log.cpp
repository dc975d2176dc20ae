/*
 * Builds one line of JSON by hand from the Pitch and appends it to a file for each step.
 * truth_line does the formatting with the small helpers, and truth_step writes and flushes the
 * result. The step's flags, commands and referee texts must still be in the Pitch, so truth_step
 * has to run before clear_step_records.
 */
#include "truth_log.h"

#include <cmath>

namespace pitch {

namespace {

void num(std::string& s, double v) {
  char buf[40];
  // Adding 0.0 turns -0 into 0. Ten significant digits let whole numbers of up to ten digits print
  // in full.
  std::snprintf(buf, sizeof buf, "%.10g", v + 0.0);
  s += buf;
}

void key(std::string& s, const char* k) {
  s += '"';
  s += k;
  s += "\":";
}

// Quotes and backslashes are escaped, and control characters below 0x20 are dropped because JSON
// forbids them raw in a string.
void str(std::string& s, const std::string& v) {
  s += '"';
  for (char c : v) {
    if (c == '"' || c == '\\') s += '\\';
    if (static_cast<unsigned char>(c) < 0x20) continue;
    s += c;
  }
  s += '"';
}

}  // namespace

std::string truth_line(const Pitch& p) {
  std::string s;
  s.reserve(4096);
  s += '{';
  key(s, "cycle"), num(s, p.time), s += ',';
  key(s, "step"), num(s, p.step), s += ',';
  key(s, "mode"), str(s, mode_text(p.mode)), s += ',';
  key(s, "score"), s += '[', num(s, p.score[0]), s += ',', num(s, p.score[1]), s += "],";
  key(s, "ball"), s += '{';
  key(s, "x"), num(s, p.ball.pos.x), s += ',';
  key(s, "y"), num(s, p.ball.pos.y), s += ',';
  key(s, "vx"), num(s, p.ball.vel.x), s += ',';
  key(s, "vy"), num(s, p.ball.vel.y), s += "},";
  key(s, "players"), s += '[';
  bool first = true;
  for (int i = 0; i < kSlots; ++i) {
    const Player& pl = p.players[i];
    if (!pl.active) continue;
    // A flag decides on the comma rather than the index, since slot 0 may be empty.
    if (!first) s += ',';
    first = false;
    s += '{';
    key(s, "side"), s += pl.side == kLeft ? "\"l\"," : "\"r\",";
    key(s, "unum"), num(s, pl.unum), s += ',';
    key(s, "goalie"), s += pl.goalie ? "true," : "false,";
    key(s, "x"), num(s, pl.pos.x), s += ',';
    key(s, "y"), num(s, pl.pos.y), s += ',';
    key(s, "vx"), num(s, pl.vel.x), s += ',';
    key(s, "vy"), num(s, pl.vel.y), s += ',';
    key(s, "body"), num(s, pl.body_c), s += ',';
    key(s, "neck"), num(s, pl.neck_c), s += ',';
    key(s, "stamina"), num(s, pl.stamina), s += ',';
    key(s, "effort"), num(s, pl.effort), s += ',';
    key(s, "recovery"), num(s, pl.recovery), s += ',';
    // These marks are written only when set, so a reader must take a missing key as false. Each
    // ends in a comma, which is valid because "cmds" follows for every player.
    if (pl.state & kStateKick) key(s, "kick"), s += "true,";
    if (pl.state & kStateKickFault) key(s, "kick_fail"), s += "true,";
    if (pl.state & kStateCatch) key(s, "catch"), s += "true,";
    if (pl.state & kStateCatchFault) key(s, "catch_fail"), s += "true,";
    if (pl.state & kStateBallCollide) key(s, "collide"), s += "true,";
    if (pl.state & kStateTackle) key(s, "tackle"), s += "true,";
    if (p.held_by == i) key(s, "holds"), s += "true,";
    key(s, "cmds"), s += '[';
    for (size_t c = 0; c < pl.cmds.size(); ++c) {
      if (c) s += ',';
      str(s, pl.cmds[c]);
    }
    s += "]}";
  }
  s += "],";
  key(s, "referee"), s += '[';
  for (size_t r = 0; r < p.step_referee.size(); ++r) {
    if (r) s += ',';
    str(s, p.step_referee[r]);
  }
  s += "]}";
  return s;
}

// Mode "w" empties an existing file. On failure the file stays null and truth_step does nothing.
bool truth_open(TruthLog& t, const std::string& path) {
  t.file = std::fopen(path.c_str(), "w");
  return t.file != nullptr;
}

void truth_step(TruthLog& t, const Pitch& p) {
  if (!t.file) return;
  std::string line = truth_line(p);
  line += '\n';
  std::fputs(line.c_str(), t.file);
  std::fflush(t.file);  // readers follow the file while the match runs
}

void truth_close(TruthLog& t) {
  if (t.file) std::fclose(t.file);
  // Resetting the pointer makes a second close, or a later truth_step, do nothing.
  t.file = nullptr;
}

}  // namespace pitch
