#include "trainer.h"

#include "command_parser.h"
#include "scene.h"
#include "text_cursor.h"

namespace pitch {

namespace {

// "(init)" or "(init (version N))".
bool parse_init(std::string_view text) {
  Cursor c{text};
  if (!c.eat('(') || c.word() != "init") return false;
  double version = 0;
  if (c.eat('(') && !(c.word() == "version" && c.number(version) && c.eat(')'))) return false;
  return c.eat(')');
}

constexpr int kNotParsed = -2;
constexpr int kNoSuchPlayer = -1;

// "TEAM" or TEAM, then the uniform number and the ')': the slot of a player on the field,
// kNoSuchPlayer, or kNotParsed.
int parse_player_object(const Pitch& p, Cursor& c) {
  c.skip_blanks();
  bool quoted = c.peek() == '"';
  if (quoted) ++c.i;
  size_t b = c.i;
  while (!c.done() && valid_team_char(c.peek())) ++c.i;
  std::string_view team = c.s.substr(b, c.i - b);
  if (quoted) {
    if (c.peek() != '"') return kNotParsed;
    ++c.i;
  }
  double unum = 0;
  if (team.empty() || !c.number(unum) || !c.eat(')')) return kNotParsed;
  int side = kNoSide;
  if (team == p.team[kLeft]) side = kLeft;
  else if (team == p.team[kRight]) side = kRight;
  if (side == kNoSide || unum != static_cast<int>(unum) || unum < 1 || unum > kTeamMax) return kNoSuchPlayer;
  int slot = slot_index(side, static_cast<int>(unum));
  return p.players[slot].active ? slot : kNoSuchPlayer;
}

// Up to `max` numbers before the closing ')'; returns how many, or -1 when malformed.
int parse_numbers(Cursor& c, double* out, int max) {
  int n = 0;
  while (!c.eat(')')) {
    if (n == max || !c.number(out[n])) return -1;
    ++n;
  }
  return n;
}

// "(move (ball) X Y [DIR [VX VY]])" (the ball's DIR is read and ignored, as on the server) and
// "(move (player TEAM UNUM) X Y [DIR [VX VY]])".
// Returns false when the command does not parse; `reply` is set otherwise.
bool run_move(Pitch& p, Cursor& c, std::string& reply) {
  if (!c.eat('(')) return false;
  std::string_view obj = c.word();
  bool ball = obj == "ball";
  int player = kNoSuchPlayer;
  if (ball) {
    if (!c.eat(')')) return false;
  } else if (obj == "player" || obj == "p") {
    player = parse_player_object(p, c);
    if (player == kNotParsed) return false;
  } else {
    reply = "(error illegal_object_form)";
    return c.skip_to_close() && c.skip_to_close();
  }
  double v[5];
  int n = parse_numbers(c, v, 5);
  if (n < 0) return false;
  if (!ball && player < 0) {
    reply = "(error illegal_object_form)";
    return true;
  }
  if (n != 2 && n != 3 && n != 5) return false;
  if (ball) {
    trainer_move_ball(p, {v[0], v[1]}, n == 5 ? Vec{v[3], v[4]} : Vec{});
  } else {
    Vec vel{v[3], v[4]};
    trainer_move_player(p, player, {v[0], v[1]}, n >= 3 ? &v[2] : nullptr, n == 5 ? &vel : nullptr);
  }
  reply = "(ok move)";
  return true;
}

bool run_switch(Cursor& c, const char* name, bool& flag, std::string& reply) {
  std::string_view w = c.word();
  if ((w != "on" && w != "off") || !c.eat(')')) return false;
  flag = w == "on";
  reply = std::string("(ok ") + name + (flag ? " on)" : " off)");
  return true;
}

std::string team_names(const Pitch& p) {
  std::string s = "(ok team_names";
  if (!p.team[kLeft].empty()) s += " (team l " + p.team[kLeft] + ")";
  if (!p.team[kRight].empty()) s += " (team r " + p.team[kRight] + ")";
  return s + ")";
}

// The trainer's command; `reply` is what to send for it (may stay empty).
void run_one(Pitch& p, Cursor& c, std::string& reply) {
  c.skip_blanks();
  if (!c.eat('(')) {
    reply = "(error illegal_command_form)";
    return;
  }
  std::string_view name = c.word();
  bool ok = true;
  if (name == "move") {
    ok = run_move(p, c, reply);
  } else if (name == "change_mode") {
    PlayMode m;
    bool known = trainer_mode(c.word(), m);
    ok = c.eat(')');
    if (ok && known) trainer_change_mode(p, m);
    if (ok) reply = known ? "(ok change_mode)" : "(error illegal_mode)";
  } else if (name == "start") {
    if ((ok = c.eat(')'))) trainer_start(p), reply = "(ok start)";
  } else if (name == "recover") {
    if ((ok = c.eat(')'))) trainer_recover(p), reply = "(ok recover)";
  } else if (name == "look") {
    if ((ok = c.eat(')'))) reply = global_view(p, "ok look");
  } else if (name == "team_names") {
    if ((ok = c.eat(')'))) reply = team_names(p);
  } else if (name == "bye") {
    if ((ok = c.eat(')'))) {
      p.trainer = TrainerState{};  // gone: no reply, nothing more
      return;
    }
  } else if (name == "ear") {
    ok = run_switch(c, "ear", p.trainer.ear, reply);
  } else if (name == "eye") {
    ok = run_switch(c, "eye", p.trainer.eye, reply);
  } else {
    reply = "(error unknown_command)";
    return;
  }
  if (!ok) reply = "(error illegal_command_form)";
}

}  // namespace

std::string trainer_connect(Pitch& p, std::string_view text, bool& accepted) {
  accepted = false;
  if (text.find('\0') != std::string_view::npos) text = text.substr(0, text.find('\0'));
  Cursor c{text};
  if (!c.eat('(') || c.word() != "init") return "(error unknown_command)";
  if (!parse_init(text)) return "(error illegal_command_form)";
  if (p.trainer.connected) return "(error no_more_offline_coach)";
  p.trainer = TrainerState{};
  p.trainer.connected = true;
  accepted = true;
  return "(init ok)";
}

void handle_trainer_datagram(Pitch& p, std::string_view text) {
  if (text.find('\0') != std::string_view::npos) text = text.substr(0, text.find('\0'));
  // One command a datagram: the server reads the first and drops the rest unread.
  Cursor c{text};
  std::string reply;
  run_one(p, c, reply);
  if (!reply.empty()) send_to_trainer(p, reply);
}

}  // namespace pitch
