/*
 * Moves the ball and players, sets play modes and prints the whole field, all by changing or
 * reading the shared Pitch. The command-line scene goes through the same trainer functions:
 * apply_scene_if_due decides when, and apply_scene places players, then the ball, then the mode.
 * The mode has to come last, because a drop ball and an offside both take their spot from where
 * the ball lies at that moment.
 */
#include "scene.h"

#include <algorithm>
#include <cstdio>

#include "physics.h"
#include "referee.h"
#include "text_format.h"

namespace pitch {

// Builds each settable mode and compares its mode_text with the input, so the accepted spellings
// are those the rest of the program prints. `out` is written on a match and left alone otherwise.
bool trainer_mode(std::string_view text, PlayMode& out) {
  static constexpr ModeKind kinds[] = {
      ModeKind::BeforeKickOff, ModeKind::TimeOver,     ModeKind::PlayOn,        ModeKind::KickOff,
      ModeKind::KickIn,        ModeKind::FreeKick,     ModeKind::CornerKick,    ModeKind::GoalKick,
      ModeKind::DropBall,      ModeKind::Offside,      ModeKind::BackPass,      ModeKind::FreeKickFault,
      ModeKind::CatchFault,    ModeKind::IndirectFreeKick, ModeKind::FoulCharge, ModeKind::FoulPush,
      ModeKind::IllegalDefense,
  };
  for (ModeKind k : kinds)
    for (int side : {kLeft, kRight}) {
      // Modes without a side are compared with kNoSide; the inner loop then merely tries the same
      // text twice.
      bool sided = k != ModeKind::BeforeKickOff && k != ModeKind::TimeOver && k != ModeKind::PlayOn &&
                   k != ModeKind::DropBall;
      PlayMode m{k, sided ? side : kNoSide};
      if (mode_text(m) == text) {
        out = m;
        return true;
      }
    }
  return false;
}

void trainer_move_ball(Pitch& p, Vec pos, Vec vel) {
  // ball_prev moves along with pos, so the jump does not look like a path the ball has travelled.
  p.ball.pos = p.ball_prev = pos;
  p.ball.vel = vel;
  p.ball.acc = {};
  // Takes the ball from whoever holds it; otherwise the holder would still count as having it
  // after the move.
  p.held_by = -1;
  p.stuck_ref = pos;
  p.stuck_steps = 0;
}

void trainer_move_player(Pitch& p, int player, Vec pos, const double* body, const Vec* vel) {
  Player& pl = p.players[player];
  pl.pos = pos;
  if (vel) pl.vel = *vel;
  // Clamping does not wrap: 200 becomes 180, not -160. Both angles are set because global_view
  // prints body_c.
  if (body) pl.body = pl.body_c = std::clamp(*body, -180.0, 180.0);
  // A moved holder takes the ball along, and this happens before overlaps are resolved.
  if (p.held_by == player) place_held_ball(p);
  resolve_collisions(p);
}

void trainer_change_mode(Pitch& p, PlayMode m) {
  // The taker and dash marks belong to the previous set play, so they are cleared before any
  // branch.
  p.set_play_taker = -1;
  p.taker_dashed = false;
  switch (m.kind) {
    case ModeKind::KickOff:
      // This case and the drop ball hand over to the referee and return, skipping the change_mode
      // at the end.
      kick_off(p, m.side);
      return;
    case ModeKind::DropBall:
      drop_ball(p, p.ball.pos);
      return;
    case ModeKind::TimeOver:
      change_mode(p, m);
      p.game_over = true;
      return;
    case ModeKind::Offside:
      p.offside_point = p.ball.pos;  // the free kick that follows is taken from here
      break;
    default:
      break;
  }
  change_mode(p, m);
}

void trainer_start(Pitch& p) {
  if (p.mode.kind == ModeKind::BeforeKickOff) kick_off(p, p.next_kickoff_side);
}

void trainer_recover(Pitch& p) {
  for (Player& pl : p.players) {
    // Empty slots are skipped; both entries of hear_cap go back to hear_max.
    if (!pl.active) continue;
    restore_stamina(p, pl);
    pl.hear_cap = {p.sp.hear_max, p.sp.hear_max};
  }
}

std::string global_view(const Pitch& p, std::string_view head) {
  std::string s;
  s.reserve(2048);
  s += '(';
  s += head;
  s += ' ';
  append_int(s, p.time);
  s += " ((g r) 52.5 0) ((g l) -52.5 0) ((b) ";
  // append_num keeps six significant digits, so 12.3456789 is written as 12.3457.
  append_num(s, p.ball.pos.x), s += ' ', append_num(s, p.ball.pos.y), s += ' ';
  append_num(s, p.ball.vel.x), s += ' ', append_num(s, p.ball.vel.y), s += ')';
  for (const Player& pl : p.players) {
    if (!pl.active) continue;
    s += " ((p \"";
    s += p.team[pl.side];
    s += "\" ";
    append_int(s, pl.unum);
    if (pl.goalie) s += " goalie";
    s += ") ";
    append_num(s, pl.pos.x), s += ' ', append_num(s, pl.pos.y), s += ' ';
    append_num(s, pl.vel.x), s += ' ', append_num(s, pl.vel.y), s += ' ';
    append_num(s, pl.body_c), s += ' ', append_num(s, pl.neck_c), s += ')';
  }
  s += ')';
  return s;
}

void apply_scene(Pitch& p, const Scene& s) {
  for (const ScenePlacement& pl : s.players) {
    int i = slot_index(pl.side, pl.unum);
    // A placement for an empty slot is reported and skipped; the rest of the scene still applies.
    if (!p.players[i].active) {
      std::fprintf(stderr, "pitch: --place %c%d: no such player on the field\n", pl.side == kLeft ? 'l' : 'r',
                   pl.unum);
      continue;
    }
    // The velocity is passed for each placed player and so replaces the old one, while the body
    // turns only if the scene gave a direction.
    trainer_move_player(p, i, pl.pos, pl.has_body ? &pl.body : nullptr, &pl.vel);
  }
  if (s.has_ball) trainer_move_ball(p, s.ball, s.ball_vel);
  PlayMode m;
  // An unknown mode text leaves the current mode as it is.
  if (!s.start_mode.empty() && trainer_mode(s.start_mode, m)) trainer_change_mode(p, m);
}

void apply_scene_if_due(Pitch& p) {
  const Scene& s = p.opts.scene;
  if (p.scene_done || p.game_over || !scene_given(s)) return;
  // Even with at_cycle 0 the scene waits for the first kick-off, and it is held back while the
  // mode is before_kick_off.
  if (!p.first_kick_off_done || p.mode.kind == ModeKind::BeforeKickOff || p.time < s.at_cycle) return;
  p.scene_done = true;
  apply_scene(p, s);
}

}  // namespace pitch
