/*
 * Applies the rules of the game: it decides when play stops, where the ball and players are put,
 * and when play goes on. Kicks, collisions and catches are reported through the referee_on_
 * functions as they happen, while referee_step runs once per step for rules that depend on
 * position or time. Both work on the same match state, chiefly the mode, the last toucher and
 * kicker, the set play's taker and the offside marks. Mode changes go through change_mode, which
 * resets part of that state, so callers place the ball before it and set touch flags after it.
 */
#include "referee.h"

#include <algorithm>

#include "audio.h"
#include "physics.h"

namespace pitch {

namespace {

constexpr int kAfterGoalWait = 50;
// Both values are compared with mode_steps: players are pushed back from step 26 of a stoppage,
// and the free kick follows at step 31.
constexpr int kStoppedWait = 30;
constexpr int kStoppedPushFrom = 26;
// Moves a placed point just past a boundary, so that rounding does not leave it inside when the
// same test is repeated.
constexpr double kPlaceEps = 1e-5;

// Zero counts as positive, so a ball exactly on the centre line still gets a definite side.
double sgn(double v) { return v < 0 ? -1.0 : 1.0; }

// Onto the circle of `radius` around `c` when inside it.
void push_from(Player& pl, Vec c, double radius) {
  Vec d = pl.pos - c;
  double len = length(d);
  if (len >= radius) return;
  // A player exactly at the centre has no direction to be pushed in, so it goes toward its own
  // goal: 180 degrees for left, 0 for right.
  Vec u = len > 1e-9 ? d * (1 / len) : polar(1, pl.side == kLeft ? 180 : 0);
  pl.pos = c + u * (radius + kPlaceEps);
}

// Mirrors x so that one test serves both goals. `grow` widens the area on all sides, for a ball or
// body that only partly overlaps it.
bool in_penalty_area(Vec b, int side, double grow) {
  double s = side == kLeft ? -1 : 1;
  double x = s * b.x;
  return x >= kPitchHalfLength - kPenaltyAreaLength - grow && x <= kPitchHalfLength + grow &&
         std::fabs(b.y) <= kPenaltyAreaHalfWidth + grow;
}

// Also stops the ball, takes it from a holding goalie and restarts the stuck-ball count at the new
// place.
void place_ball(Pitch& p, Vec at) {
  p.ball.pos = at;
  p.ball.vel = p.ball.acc = {};
  p.held_by = -1;
  p.stuck_ref = at;
  p.stuck_steps = 0;
}

Vec truncate_to_pitch(Vec b) {
  return {clamp(b.x, -kPitchHalfLength, kPitchHalfLength), clamp(b.y, -kPitchHalfWidth, kPitchHalfWidth)};
}

// A free kick against `side` is not taken from inside its own penalty area (nor, after a back
// pass, its goal area): the ball goes to the area's front line.
Vec out_of_penalty_area(Vec b, int side) {
  double s = side == kLeft ? -1 : 1;
  if (s * b.x >= kPitchHalfLength - kPenaltyAreaLength && std::fabs(b.y) <= kPenaltyAreaHalfWidth)
    b = {s * (kPitchHalfLength - kPenaltyAreaLength - kPlaceEps), sgn(b.y) * (kPenaltyAreaHalfWidth + kPlaceEps)};
  return b;
}

Vec out_of_goal_area(Vec b, int side) {
  double s = side == kLeft ? -1 : 1;
  if (s * b.x >= kPitchHalfLength - kGoalAreaLength && std::fabs(b.y) <= kGoalAreaHalfWidth)
    b.x = s * (kPitchHalfLength - kGoalAreaLength - kPlaceEps);
  return b;
}

bool is_marked(const Pitch& p, int player) {
  for (const OffsideMark& m : p.offside_marks)
    if (m.player == player) return true;
  return false;
}

// The offside line for a ball played by `kicker`, and the team-mates beyond it.
void take_offside_line(Pitch& p, int kicker) {
  // Old marks go even when no new line is taken. With a second kick in the same step, nobody is
  // offside.
  p.offside_marks.clear();
  if (!p.sp.use_offside || p.kicks_this_step > 1) return;
  const Player& k = p.players[kicker];
  double s = side_sign(k.side);  // the attack runs toward s * x
  double first = 0, second = 0;
  for (const Player& o : p.players) {
    if (!o.active || o.side == k.side) continue;
    double x = s * o.pos.x;
    // Opponents outside the half being attacked are skipped, and `second` starts at 0, so the line
    // is never in the kicker's own half.
    if (x <= 0) continue;
    if (x > first) second = first, first = x;
    else if (x > second) second = x;
  }
  // With opponents at 50, 30 and 20 and the ball at 10, the line is 30 and a team-mate at 35 is
  // marked. With the ball at 40 the line is 40 and the same team-mate is onside.
  double line = std::max(second, s * p.ball.pos.x);
  for (int i = 0; i < kSlots; ++i) {
    const Player& m = p.players[i];
    if (!m.active || m.side != k.side || i == kicker) continue;
    // The point is fixed now, on the line at the team-mate's y, and is where play restarts however
    // far it runs before touching the ball.
    if (s * m.pos.x > line) p.offside_marks.push_back({i, Vec{s * line, m.pos.y}});
  }
}

void call_offside(Pitch& p, int offender) {
  Vec at{};
  for (const OffsideMark& m : p.offside_marks)
    if (m.player == offender) at = m.point;
  int side = p.players[offender].side;
  double s = side_sign(side);
  double goal_area_x = kPitchHalfLength - kGoalAreaLength;
  // A point inside the goal area or beyond the goal line moves to the corner of the goal area; any
  // other is kept at least 1 m inside the field.
  if ((s * at.x > goal_area_x && std::fabs(at.y) < kGoalAreaHalfWidth) || s * at.x > kPitchHalfLength) {
    at = {s * goal_area_x, sgn(at.y) * kGoalAreaHalfWidth};
  } else {
    at.x = clamp(at.x, -(kPitchHalfLength - 1), kPitchHalfLength - 1);
    at.y = clamp(at.y, -(kPitchHalfWidth - 1), kPitchHalfWidth - 1);
  }
  place_ball(p, at);
  p.offside_point = at;
  p.stats.offsides++;
  change_mode(p, {ModeKind::Offside, side});
}

void offside_corrections(Pitch& p) {
  int side = p.mode.side;
  double s = side_sign(side);
  for (Player& pl : p.players) {
    if (!pl.active || pl.side != side) continue;
    push_from(pl, p.offside_point, p.sp.offside_active_area_size);
    // An offender still ahead of the point is set behind it by the margin. The push before this
    // can itself have moved a player forward.
    if (s * pl.pos.x > s * p.offside_point.x) pl.pos.x = p.offside_point.x - s * p.sp.offside_kick_margin;
  }
  if (p.mode_steps >= kStoppedPushFrom) keep_away(p, other_side(side), kCentreCircle);
}

// The opponents of the side taking a set play are kept 9.15 m from the ball, from the moment
// the mode is set; at an indirect free kick defenders may stand on their goal line.
void clear_set_play(Pitch& p) {
  keep_away(p, p.mode.side, kCentreCircle, p.mode.kind == ModeKind::IndirectFreeKick);
}

void set_play_rules(Pitch& p) {
  int side = p.mode.side;
  if (p.mode.kind == ModeKind::KickOff) kick_off_corrections(p);
  clear_set_play(p);
  if (p.mode.kind == ModeKind::GoalKick) {
    for (Player& pl : p.players) {
      if (!pl.active || pl.side == side) continue;
      const double size = type_of(p, pl).player_size;
      if (!in_penalty_area(pl.pos, side, size)) continue;
      double s = side == kLeft ? -1 : 1;
      double front = s * (kPitchHalfLength - kPenaltyAreaLength - size - kPlaceEps);
      // The player leaves by the shorter way: one 2 m from the front line and 5 m from the side
      // line is moved to the front.
      double to_front = std::fabs(pl.pos.x - front);
      double to_side = kPenaltyAreaHalfWidth + size + kPlaceEps - std::fabs(pl.pos.y);
      if (to_front <= to_side) pl.pos.x = front;
      else pl.pos.y = sgn(pl.pos.y) * (kPenaltyAreaHalfWidth + size + kPlaceEps);
    }
    // The ball is out of the area after a kick by the side in possession. The taker is kept, so a
    // second touch of its own is still a fault in open play.
    if (p.set_play_taker >= 0 && !in_penalty_area(p.ball.pos, side, p.sp.ball_size)) {
      int taker = p.set_play_taker;
      change_mode(p, {ModeKind::PlayOn, kNoSide});
      p.set_play_taker = taker;
      p.taker_dashed = false;
      // change_mode has just cleared this flag, but the kick was a touch; without it a ball going
      // over the touchline would be dropped, not given as a kick-in.
      p.touched_since_mode = true;
      return;
    }
  } else if (p.ball.vel.x != 0 || p.ball.vel.y != 0) {
    // A moving ball starts play even without a kick, for example after a player ran into it.
    change_mode(p, {ModeKind::PlayOn, kNoSide});
    return;
  }
  // A goal kick is taken only once the ball has left the area: kicked and still inside, it is
  // dropped like any other set play that was not taken.
  if (p.mode_steps >= p.sp.drop_ball_time) drop_ball(p, p.ball.pos);
}

void stopped_mode_rules(Pitch& p) {
  // In these modes the side is the team at fault, except after a goal, where it is the scorer and
  // is not used.
  int offender = p.mode.side;
  switch (p.mode.kind) {
    case ModeKind::AfterGoal:
      if (p.mode_steps > kAfterGoalWait) kick_off(p, p.next_kickoff_side);
      return;
    case ModeKind::Offside:
      offside_corrections(p);
      break;
    case ModeKind::BackPass:
      if (p.mode_steps >= kStoppedPushFrom) keep_away(p, other_side(offender), kGoalAreaLength, true);
      break;
    default:
      if (p.mode_steps >= kStoppedPushFrom) keep_away(p, other_side(offender), kCentreCircle);
      break;
  }
  if (p.mode_steps <= kStoppedWait) return;
  ModeKind next = p.mode.kind == ModeKind::BackPass ? ModeKind::IndirectFreeKick : ModeKind::FreeKick;
  change_mode(p, {next, other_side(offender)});
}

void keep_in_margin(Pitch& p) {
  for (Player& pl : p.players) {
    if (!pl.active) continue;
    pl.pos.x = clamp(pl.pos.x, -(kPitchHalfLength + 5), kPitchHalfLength + 5);
    pl.pos.y = clamp(pl.pos.y, -(kPitchHalfWidth + 5), kPitchHalfWidth + 5);
  }
}

bool team_missing(const Pitch& p) { return p.team[kLeft].empty() || p.team[kRight].empty(); }

void end_half(Pitch& p) {
  bool normal_over = p.half >= p.opts.halves;
  bool extra_left = p.half < p.opts.halves + p.opts.extra_halves;
  // With 2 halves and 2 extra halves, a 1-1 score after half 2 leads to half 3, and a score still
  // level after that to half 4. A 2-1 score ends the match at either point, and a missing team
  // rules out extra time.
  if (!normal_over || (extra_left && p.score[0] == p.score[1] && !team_missing(p))) {
    referee_say(p, normal_over ? "time_extended" : "half_time");
    p.half++;
    // Left starts the odd halves and right the even ones. It is set before the corrections below,
    // which read it to decide who must keep clear of the centre.
    p.next_kickoff_side = (p.half % 2 == 1) ? kLeft : kRight;
    place_ball(p, {0, 0});
    change_mode(p, {ModeKind::BeforeKickOff, kNoSide});
    before_kick_off_corrections(p);
    return;
  }
  referee_say(p, team_missing(p) ? "time_up_without_a_team" : "time_up");
  change_mode(p, {ModeKind::TimeOver, kNoSide});
  p.game_over = true;
}

}  // namespace

int half_end_time(const Pitch& p) {
  if (p.half <= p.opts.halves) return p.half * p.opts.half_cycles;
  // With 2 halves of 3000 cycles and extra halves of 1000, half 3 ends at 2 * 3000 + 1 * 1000 =
  // 7000.
  return p.opts.halves * p.opts.half_cycles + (p.half - p.opts.halves) * p.opts.extra_cycles;
}

int active_count(const Pitch& p, int side) {
  int n = 0;
  for (const Player& pl : p.players) n += (pl.active && pl.side == side);
  return n;
}

// Going to play_on keeps the offside marks, the taker and a pending indirect kick, since they are
// judged during open play. Any other mode clears them.
void change_mode(Pitch& p, PlayMode m) {
  p.mode = m;
  p.mode_steps = 0;
  p.touched_since_mode = false;
  if (m.kind != ModeKind::PlayOn) {
    p.offside_marks.clear();
    p.indirect_pending = false;
    // A new stoppage ends the previous set play: its taker must not count as this one's.
    p.set_play_taker = -1;
  }
  // A caught ball stays held only in the free kick of the team that caught it, so held_by and
  // catch_team must be set before that change. Every other change, play_on included, releases it.
  if (!(m.kind == ModeKind::FreeKick && m.side == p.catch_team)) {
    p.held_by = -1;
    p.catch_team = kNoSide;
  }
  p.stuck_ref = p.ball.pos;
  p.stuck_steps = 0;
  p.step_modes.emplace_back(p.time, m);
  // A drop ball has no taking side; drop_ball pushes both teams away itself.
  if (is_set_play(m.kind) && m.kind != ModeKind::DropBall) clear_set_play(p);
  // The goal call, with its score, has already been announced by check_ball_out.
  if (m.kind != ModeKind::AfterGoal) referee_say(p, mode_text(m));
}

void kick_off(Pitch& p, int side) {
  place_ball(p, {0, 0});
  // Read before change_mode overwrites the mode: a kick-off after a goal must not refresh the
  // players.
  bool half_start = p.mode.kind == ModeKind::BeforeKickOff;
  if (half_start) {
    bool normal_half = p.half <= p.opts.halves;
    for (Player& pl : p.players) {
      if (!pl.active) continue;
      // Extra halves refill only the capacity; normal halves go through the full restore.
      if (normal_half) restore_stamina(p, pl);
      else pl.capacity = p.sp.stamina_capacity;
    }
    if (!p.types_assigned && !p.sp.allow_mult_default_type) {
      // Goalie first, then the others in connection order: each the lowest unused id.
      for (int s = 0; s < 2; ++s) {
        int next = 0;
        for (int pass = 0; pass < 2; ++pass)
          for (int u = 1; u <= kTeamMax; ++u) {
            Player& pl = p.players[slot_index(s, u)];
            if (!pl.created || pl.goalie != (pass == 0)) continue;
            // When a team has more players than there are types, those left over all get the last
            // one.
            pl.type = std::min(next++, kPlayerTypes - 1);
            restore_stamina(p, pl);
          }
      }
    }
    p.types_assigned = true;
  }
  p.last_toucher = p.last_kicker = -1;
  p.set_play_taker = -1;
  p.first_kick_off_done = true;
  change_mode(p, {ModeKind::KickOff, side});
  // Has to follow change_mode, because it reads the kicking side from the mode.
  kick_off_corrections(p);
  p.next_kickoff_side = other_side(side);
}

// The drop_ball mode lasts only within this call: it is entered, players of both teams are pushed
// clear, and play goes on at once. A ball inside a penalty area is first moved to that area's
// nearest front corner.
void drop_ball(Pitch& p, Vec at) {
  if (std::fabs(at.x) > kPitchHalfLength - kPenaltyAreaLength && std::fabs(at.y) < kPenaltyAreaHalfWidth)
    at = {sgn(at.x) * (kPitchHalfLength - kPenaltyAreaLength), sgn(at.y) * kPenaltyAreaHalfWidth};
  place_ball(p, at);
  p.stats.drop_balls++;
  change_mode(p, {ModeKind::DropBall, kNoSide});
  for (Player& pl : p.players)
    if (pl.active) push_from(pl, p.ball.pos, kCentreCircle + type_of(p, pl).player_size);
  p.last_toucher = p.last_kicker = -1;
  p.set_play_taker = -1;
  change_mode(p, {ModeKind::PlayOn, kNoSide});
}

// `side` is the team that may stay; the others are pushed until their whole body is outside the
// radius. With goal_line_ok, a player on its own goal line is left there.
void keep_away(Pitch& p, int side, double radius, bool goal_line_ok) {
  for (Player& pl : p.players) {
    if (!pl.active || pl.side == side) continue;
    double size = type_of(p, pl).player_size;
    if (goal_line_ok && side_sign(pl.side) * pl.pos.x <= -(kPitchHalfLength - size)) continue;
    push_from(pl, p.ball.pos, radius + size);
  }
}

void before_kick_off_corrections(Pitch& p) {
  for (Player& pl : p.players) {
    if (!pl.active) continue;
    // A player found in the opponents' half gets a random place in its own. At the kick-off itself
    // it is only set just behind the halfway line.
    if (p.sp.use_offside && side_sign(pl.side) * pl.pos.x > 0)
      pl.pos = {-side_sign(pl.side) * uniform(p, 0, kPitchHalfLength), uniform(p, -kPitchHalfWidth, kPitchHalfWidth)};
    if (pl.side != p.next_kickoff_side) push_from(pl, {0, 0}, kCentreCircle + type_of(p, pl).player_size);
  }
}

void kick_off_corrections(Pitch& p) {
  if (!p.sp.use_offside) return;
  for (Player& pl : p.players) {
    if (!pl.active) continue;
    double size = type_of(p, pl).player_size;
    if (side_sign(pl.side) * pl.pos.x > 0) pl.pos.x = -side_sign(pl.side) * size;
    if (pl.side != p.mode.side) push_from(pl, {0, 0}, kCentreCircle + size);
  }
}

bool move_allowed(const Pitch& p, int player) {
  const Player& pl = p.players[player];
  if (p.mode.kind == ModeKind::BeforeKickOff || p.mode.kind == ModeKind::AfterGoal) return true;
  // Otherwise only a goalie holding the ball in its own free kick may move.
  return p.held_by == player && p.mode.kind == ModeKind::FreeKick && p.mode.side == pl.side;
}

namespace {

// The taker of a set play touches the ball again, by a kick or by running into it, before anyone
// else has: a fault once it has dashed since its kick. In a goal kick the same holds while the
// ball is still in the penalty area (the mode has not yet turned to play_on).
bool taker_touches_again(const Pitch& p, int k) {
  bool taken = p.mode.kind == ModeKind::PlayOn || p.mode.kind == ModeKind::GoalKick;
  return taken && p.sp.free_kick_faults && p.set_play_taker == k && p.taker_dashed;
}

void call_free_kick_fault(Pitch& p, int k) {
  int side = p.players[k].side;
  // The ball is brought onto the field first and then out of the offender's penalty area, because
  // the other team takes the free kick.
  place_ball(p, out_of_penalty_area(truncate_to_pitch(p.ball.pos), side));
  p.stats.faults++;
  change_mode(p, {ModeKind::FreeKickFault, side});
}

// An opponent touched the ball of a goal kick before it left the area: the kick is taken again.
void retake_goal_kick(Pitch& p) {
  // The goal area corner nearest to where the ball was touched.
  Vec spot{sgn(p.ball.pos.x) * (kPitchHalfLength - kGoalAreaLength), sgn(p.ball.pos.y) * kGoalAreaHalfWidth};
  place_ball(p, spot);
  change_mode(p, {ModeKind::GoalKick, p.mode.side});
}

}  // namespace

void referee_on_kick(Pitch& p, int k) {
  Player& pl = p.players[k];
  // Counted before take_offside_line looks at it, so the first kick of a step sees 1 and still
  // sets a line.
  p.kicks_this_step++;
  p.stats.kicks++;
  bool play_on = p.mode.kind == ModeKind::PlayOn;
  if (taker_touches_again(p, k)) {
    call_free_kick_fault(p, k);
    return;
  }
  if (play_on && p.sp.use_offside && is_marked(p, k)) {
    call_offside(p, k);
    return;
  }
  // A kick by anyone else ends the watch on the taker's second touch.
  if (p.set_play_taker != k) p.set_play_taker = -1;
  // Compared before last_kicker is overwritten below: the second player to kick makes a goal
  // possible again.
  if (p.indirect_pending && p.last_kicker >= 0 && p.last_kicker != k) p.indirect_pending = false;
  if (p.held_by == k) p.held_by = -1;
  p.last_toucher = p.last_kicker = k;
  ModeKind kind = p.mode.kind;
  // No offside line is taken from a goal kick, a kick-in or a corner. The marks are already empty
  // then, as entering those modes cleared them.
  bool takes_line = kind != ModeKind::GoalKick && kind != ModeKind::KickIn && kind != ModeKind::CornerKick;
  if (takes_line) take_offside_line(p, k);
  if (!is_set_play(kind)) {
    p.touched_since_mode = true;
    return;
  }
  if (kind == ModeKind::GoalKick) {
    if (pl.side != p.mode.side) {
      retake_goal_kick(p);
      return;
    }
    // The mode stays goal_kick; set_play_rules turns it to play_on once the ball has left the
    // area.
    p.set_play_taker = k;
    p.taker_dashed = false;
    p.touched_since_mode = true;
    return;
  }
  bool indirect = kind == ModeKind::IndirectFreeKick;
  // The offside line taken above survives this change, while the touch flag does not and is set
  // again after it.
  change_mode(p, {ModeKind::PlayOn, kNoSide});
  p.set_play_taker = k;
  p.taker_dashed = false;
  p.touched_since_mode = true;
  p.indirect_pending = indirect;
}

// A marked player need not reach the ball: a failed try within the active area is enough for
// offside.
void referee_on_failed_kick(Pitch& p, int k) {
  if (p.mode.kind != ModeKind::PlayOn || !p.sp.use_offside || !is_marked(p, k)) return;
  if (distance(p.players[k].pos, p.ball.pos) <= p.sp.offside_active_area_size) call_offside(p, k);
}

void referee_on_ball_collision(Pitch& p, int i) {
  if (p.mode.kind == ModeKind::GoalKick && p.players[i].side != p.mode.side) {
    retake_goal_kick(p);
    return;
  }
  if (taker_touches_again(p, i)) {
    call_free_kick_fault(p, i);
    return;
  }
  // Running into the ball without a dash since the kick is no touch of the taker's.
  if (p.mode.kind == ModeKind::GoalKick && p.set_play_taker != i) p.set_play_taker = -1;
  // Outside open play a collision has no further effect here; set_play_rules starts play when it
  // sees the ball move.
  if (p.mode.kind != ModeKind::PlayOn) return;
  if (p.sp.use_offside && is_marked(p, i)) {
    call_offside(p, i);
    return;
  }
  if (p.set_play_taker != i) p.set_play_taker = -1;
  if (p.indirect_pending && p.last_kicker != i) p.indirect_pending = false;
  // last_kicker stays as it was, so a ball that merely bounces off a team-mate does not become a
  // back pass.
  p.last_toucher = i;
  p.touched_since_mode = true;
  // Bumping sets up a new line for that player's team.
  take_offside_line(p, i);
}

void referee_on_catch(Pitch& p, int g) {
  Player& gk = p.players[g];
  int s = gk.side;
  p.stats.catches++;
  referee_say(p, s == kLeft ? "goalie_catch_ball_l" : "goalie_catch_ball_r");
  // Worked out before last_kicker is cleared at the end. Only a kick by a team-mate counts, not
  // the goalie's own.
  bool back_pass = p.sp.back_passes && p.last_kicker >= 0 && p.last_kicker != g &&
                   p.players[p.last_kicker].side == s;
  p.last_toucher = g;
  p.set_play_taker = -1;
  // Tested first, so a catch outside the area is a catch fault even when the ball was also passed
  // back.
  if (!in_penalty_area(p.ball.pos, s, p.sp.ball_size)) {
    place_ball(p, out_of_penalty_area(truncate_to_pitch(p.ball.pos), s));
    change_mode(p, {ModeKind::CatchFault, s});
  } else if (back_pass) {
    // The indirect free kick that follows is not taken from inside the goal area.
    place_ball(p, out_of_goal_area(truncate_to_pitch(p.ball.pos), s));
    change_mode(p, {ModeKind::BackPass, s});
  } else {
    // The holder and its team are set before change_mode, which would otherwise release the ball;
    // a new catch also gives a fresh allowance of moves.
    p.held_by = g;
    p.catch_team = s;
    gk.goalie_moves = 0;
    change_mode(p, {ModeKind::FreeKick, s});
    place_held_ball(p);
  }
  p.last_kicker = -1;
}

bool check_ball_out(Pitch& p) {
  Vec b = p.ball.pos;
  // The whole ball has to be past the line, hence the added ball size.
  double gx = kPitchHalfLength + p.sp.ball_size;
  if (std::fabs(b.x) > gx) {
    int defending = b.x > 0 ? kRight : kLeft;
    int attacking = other_side(defending);
    double line = sgn(b.x) * gx;
    Vec a = p.ball_prev;
    double y = b.y;
    // Finds y where the path crossed the line, not where the ball ended up. For a line at 50 and a
    // path from (49, 2) to (52, 5), y is 2 + 3 * 1 / 3 = 3. The test on b.x avoids a division by
    // zero.
    if (std::fabs(a.x) <= gx && b.x != a.x) y = a.y + (b.y - a.y) * (line - a.x) / (b.x - a.x);
    bool held_by_scorer = p.held_by >= 0 && p.players[p.held_by].side == attacking;
    // A ball from an indirect kick that no second player has touched, or one held by the attacking
    // goalie, is no goal and is treated below as simply out.
    if (std::fabs(y) <= p.sp.goal_width / 2 + kGoalPostRadius && !p.indirect_pending && !held_by_scorer) {
      p.score[attacking]++;
      p.score_changed = true;
      p.stats.goals++;
      std::string text = attacking == kLeft ? "goal_l_" : "goal_r_";
      text += std::to_string(p.score[attacking]);
      referee_say(p, text);
      p.ball.vel = p.ball.acc = {};
      p.held_by = -1;
      p.next_kickoff_side = defending;
      change_mode(p, {ModeKind::AfterGoal, attacking});
      return true;
    }
    // With no known toucher the ball counts as put out by the attackers, which gives a goal kick.
    bool by_defender = p.last_toucher >= 0 && p.players[p.last_toucher].side == defending;
    if (by_defender) {
      place_ball(p, {sgn(b.x) * (kPitchHalfLength - p.sp.ckick_margin), sgn(b.y) * (kPitchHalfWidth - p.sp.ckick_margin)});
      p.stats.corners++;
      change_mode(p, {ModeKind::CornerKick, attacking});
    } else {
      place_ball(p, {sgn(b.x) * (kPitchHalfLength - kGoalAreaLength), sgn(b.y) * kGoalAreaHalfWidth});
      p.stats.goal_kicks++;
      change_mode(p, {ModeKind::GoalKick, defending});
    }
    return true;
  }
  if (std::fabs(b.y) > kPitchHalfWidth + p.sp.ball_size) {
    Vec at{clamp(b.x, -kPitchHalfLength, kPitchHalfLength), sgn(b.y) * kPitchHalfWidth};
    // Without a touch since the mode was set there is no team to blame, so the ball is dropped at
    // the line.
    if (!p.touched_since_mode || p.last_toucher < 0) {
      drop_ball(p, at);
      return true;
    }
    place_ball(p, at);
    p.stats.kick_ins++;
    change_mode(p, {ModeKind::KickIn, other_side(p.players[p.last_toucher].side)});
    return true;
  }
  return false;
}

void referee_step(Pitch& p) {
  // Counted before the rules run, so a mode set in one step is seen with a count of 1 in the next.
  p.mode_steps++;
  ModeKind kind = p.mode.kind;
  if (kind == ModeKind::TimeOver) return;
  if (kind == ModeKind::BeforeKickOff) {
    before_kick_off_corrections(p);
    return;
  }
  bool in_play = kind == ModeKind::PlayOn || is_set_play(kind);
  // Leaving the field settles the step: the stuck-ball, set play and half-end tests below are
  // skipped.
  if (in_play && check_ball_out(p)) {
    keep_in_margin(p);
    return;
  }
  if (kind == ModeKind::PlayOn) {
    // Leaving the area around the reference point moves that point to the ball, so only a ball
    // that stays close for drop_ball_time steps in a row is dropped.
    if (distance(p.ball.pos, p.stuck_ref) > p.sp.ball_stuck_area) {
      p.stuck_ref = p.ball.pos;
      p.stuck_steps = 0;
    } else if (++p.stuck_steps >= p.sp.drop_ball_time) {
      drop_ball(p, p.ball.pos);
    }
  } else if (is_set_play(kind)) {
    set_play_rules(p);
  } else {
    stopped_mode_rules(p);
  }
  // Last, so that no push of the rules above leaves anyone beyond the margin.
  keep_in_margin(p);
  // A half ends only in a step that began in play, so during a stoppage or after a goal it waits
  // until play resumes.
  if (in_play && p.time >= half_end_time(p)) end_half(p);
}

void auto_kick_off(Pitch& p) {
  if (p.mode.kind != ModeKind::BeforeKickOff) return;
  // Once play has begun, a before_kick_off (a trainer's) waits as between halves.
  if (p.half == 1 && !p.first_kick_off_done) {
    int left = active_count(p, kLeft), right = active_count(p, kRight);
    bool complete = left >= p.opts.team_size && right >= p.opts.team_size;
    // Full teams must stay complete without a break: one step with a player missing starts the
    // count again. With complete_wait at 10, the kick-off comes on the 11th such step.
    p.complete_steps = complete ? p.complete_steps + 1 : 0;
    // After kickoff_wait steps one connected player is enough, so a match can begin with a team
    // missing.
    bool waited = p.step >= p.opts.kickoff_wait && left + right > 0;
    if ((complete && p.complete_steps > p.opts.complete_wait) || waited) kick_off(p, kLeft);
    return;
  }
  if (p.mode_steps >= p.opts.break_wait) kick_off(p, p.next_kickoff_side);
}

}  // namespace pitch
