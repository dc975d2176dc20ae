/*
 * Plays the built-in team by choosing commands for its players and passing them to
 * execute_command, so they obey the same limits as commands from the network. Each cycle the
 * active built-in players are sorted by distance to the ball. Before a kick-off or after a goal
 * they move to their home positions; otherwise they face the ball or, as chasers, run after it.
 * Each player issues at most one command per call, as a second body command would be ignored.
 */
#include "practice_opponents.h"

#include <algorithm>

#include "command_parser.h"
#include "player_commands.h"

namespace pitch {

namespace {

// Indexed by unum - 1, in own-half coordinates with negative x; the first entry is the one nearest
// the goal line.
constexpr Vec kHomes[kTeamMax] = {
    {-50, 0},   {-36, -20}, {-38, -7}, {-38, 7}, {-36, 20}, {-20, -20},
    {-22, -7},  {-22, 7},   {-20, 20}, {-11, -5}, {-11, 5},
};

void command(Pitch& p, int idx, CmdKind kind, double a, double b = 0) {
  Command c;
  c.kind = kind;
  c.a = a;
  c.b = b;
  c.has_b = kind == CmdKind::Kick || kind == CmdKind::Move;
  // execute_command reads a dash from c.dash and not from c.a, so the power has to be set there as
  // well.
  if (kind == CmdKind::Dash) {
    c.dash.set = true;
    c.dash.power = a;
  }
  execute_command(p, idx, c);
}

// The turn needed from the current body direction: with the body at 170 and the target at -170,
// the raw -340 becomes 20.
double angle_to(const Player& pl, Vec target) { return normalize_deg(direction_deg(target - pl.pos) - pl.body); }

void face(Pitch& p, int idx, Vec target) {
  double a = angle_to(p.players[idx], target);
  if (std::fabs(a) > 1) command(p, idx, CmdKind::Turn, a);
}

void go_to(Pitch& p, int idx, Vec target, double power) {
  const Player& pl = p.players[idx];
  double a = angle_to(pl, target);
  // Turning and dashing share the body slot, so a player more than 15 degrees off only turns in
  // this cycle and runs in a later one.
  if (std::fabs(a) > 15) command(p, idx, CmdKind::Turn, a);
  else command(p, idx, CmdKind::Dash, power);
}

bool may_move(const Pitch& p) {
  return p.mode.kind == ModeKind::BeforeKickOff || p.mode.kind == ModeKind::AfterGoal;
}

// The cases are tried in order of urgency and each returns after its command. The goal and the
// mirrored homes are those of a right team, which attacks toward negative x.
void chaser_think(Pitch& p, int idx, int rank) {
  Player& pl = p.players[idx];
  Vec goal{-kPitchHalfLength, 0};
  double dist = distance(pl.pos, p.ball.pos);
  bool can_play = kick_allowed(p.mode.kind) && p.held_by != idx;
  bool our_set_play = is_set_play(p.mode.kind) && p.mode.side == pl.side;
  if (p.held_by == idx) {
    // The kick direction is relative to body_c: when the goal lies at 180 and body_c is 90, the
    // kick goes at 90.
    command(p, idx, CmdKind::Kick, 100, normalize_deg(direction_deg(goal - pl.pos) - pl.body_c));
    return;
  }
  if (pl.goalie) {
    bool in_area = p.ball.pos.x > kPitchHalfLength - kPenaltyAreaLength &&
                   std::fabs(p.ball.pos.y) < kPenaltyAreaHalfWidth;
    if (p.mode.kind == ModeKind::PlayOn && in_area && dist < p.sp.catchable_area_l) {
      command(p, idx, CmdKind::Catch, angle_to(pl, p.ball.pos));
      return;
    }
    if (can_play && dist <= kickable_distance(p, pl)) {
      command(p, idx, CmdKind::Kick, 100, normalize_deg(direction_deg(goal - pl.pos) - pl.body_c));
      return;
    }
    Vec home = practice_home(pl.unum) * -1.0;
    if (distance(pl.pos, home) > 2) go_to(p, idx, home, 60);
    else face(p, idx, p.ball.pos);
    return;
  }
  // Only the three field players nearest the ball chase it; the rest go home.
  bool chase = rank < 3 && (p.mode.kind == ModeKind::PlayOn || our_set_play || p.mode.kind == ModeKind::DropBall);
  if (chase && can_play && dist <= kickable_distance(p, pl)) {
    command(p, idx, CmdKind::Kick, 100, normalize_deg(direction_deg(goal - pl.pos) - pl.body_c));
    return;
  }
  if (chase) {
    // Aims at where the ball will be one step ahead if its speed holds.
    go_to(p, idx, p.ball.pos + p.ball.vel, 100);
    return;
  }
  Vec home = practice_home(pl.unum) * -1.0;
  if (distance(pl.pos, home) > 3) go_to(p, idx, home, 70);
  else face(p, idx, p.ball.pos);
}

}  // namespace

// Clamping keeps an out-of-range number inside the table: 0 gives the first home.
Vec practice_home(int unum) { return kHomes[std::clamp(unum, 1, kTeamMax) - 1]; }

void practice_think(Pitch& p) {
  if (p.mode.kind == ModeKind::TimeOver) return;
  std::array<int, kSlots> order{};
  int n = 0;
  for (int i = 0; i < kSlots; ++i)
    if (p.players[i].active && p.players[i].builtin) order[n++] = i;
  if (n == 0) return;
  std::sort(order.begin(), order.begin() + n, [&](int a, int b) {
    return distance(p.players[a].pos, p.ball.pos) < distance(p.players[b].pos, p.ball.pos);
  });
  bool chasers = p.team[kRight] == "Chasers";
  int rank = 0;
  for (int k = 0; k < n; ++k) {
    int idx = order[k];
    Player& pl = p.players[idx];
    Vec home = practice_home(pl.unum);
    if (may_move(p)) {
      // The distance test needs field coordinates, so the home is mirrored for the right team.
      // Move gets the unmirrored home, because do_move mirrors it itself.
      Vec own = home * side_sign(pl.side);
      if (distance(pl.pos, own) > 0.5) command(p, idx, CmdKind::Move, home.x, home.y);
      else face(p, idx, p.ball.pos);
      continue;
    }
    // The goalie takes no rank, so being nearest the ball does not use up one of the chasers'
    // places.
    if (chasers) chaser_think(p, idx, pl.goalie ? kTeamMax : rank++);
    else face(p, idx, p.ball.pos);
  }
}

}  // namespace pitch
