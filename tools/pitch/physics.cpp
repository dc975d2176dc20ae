/*
 * Carries out player commands and moves the players and the ball by one step. Dashes and kicks add
 * to an acceleration, and turns write the pending body and neck angles; move_objects then commits
 * the angles and spends the accelerations, so commands have to come before it. resolve_collisions
 * follows the movement to separate overlaps and put a held ball back at its holder. Kicks, catches
 * and touches are reported to the referee, which can change the play mode or stop the ball in the
 * middle of a call.
 */
#include "physics.h"

#include <algorithm>

#include "referee.h"

namespace pitch {

namespace {

// The extra gap left after a push, so that rounding does not make the pair count as touching again
// in the next pass.
constexpr double kCollideEps = 1e-5;

double dash_dir_factor(const ServerParams& sp, double dir) {
  double a = std::fabs(dir);
  double f = a <= 90 ? sp.side_dash_rate + (1 - sp.side_dash_rate) * (1 - a / 90)
                     : sp.back_dash_rate - (sp.back_dash_rate - sp.side_dash_rate) * (1 - (a - 90) / 90);
  return clamp(f, 0, 1);
}

double dash_dir(const ServerParams& sp, double dir) {
  dir = clamp(dir, -180, 180);
  return sp.dash_angle_step > 0 ? quantize(dir, sp.dash_angle_step) : dir;
}

// One leg's push for the stamina it was given: a backward leg spends its |power|, a forward one
// half of it.
Vec leg_accel(const Pitch& p, const Player& pl, double power, double dir, double consumed) {
  const ServerParams& sp = p.sp;
  // Turns stamina back into power, the reverse of leg_need: 30 units drive a forward leg at 60 but
  // a backward one at -30.
  power = clamp(power < 0 ? -consumed : 2 * consumed, sp.min_dash_power, sp.max_dash_power);
  dir = dash_dir(sp, dir);
  double size = pl.effort * std::fabs(power) * dash_dir_factor(sp, dir) * type_of(p, pl).dash_power_rate;
  return polar(size, pl.body_c + dir + (power < 0 ? 180 : 0));
}

// The stamina a leg asks for: 50 at power 100, but 100 at power -100. With min_dash_power at 0 a
// negative power is clamped away and costs nothing.
double leg_need(const ServerParams& sp, double power) {
  power = clamp(power, sp.min_dash_power, sp.max_dash_power);
  return power < 0 ? -power : power * 0.5;
}

// Puts `pos` exactly `r` away from `from` on the line joining them. Coinciding centres have no
// such line, so a fixed direction is used.
void push_out(Vec& pos, Vec from, double r) {
  Vec d = pos - from;
  double len = length(d);
  Vec u = len > 1e-9 ? d * (1 / len) : Vec{0, -1};
  pos = from + u * r;
}

// Bounces a moving circle of radius `radius` off the goal posts; returns the new position.
Vec advance_with_posts(Vec pos, Vec& vel, double radius) {
  static const Vec posts[4] = {
      {kPitchHalfLength - kGoalPostRadius, kGoalPostY + kGoalPostRadius},
      {kPitchHalfLength - kGoalPostRadius, -(kGoalPostY + kGoalPostRadius)},
      {-(kPitchHalfLength - kGoalPostRadius), kGoalPostY + kGoalPostRadius},
      {-(kPitchHalfLength - kGoalPostRadius), -(kGoalPostY + kGoalPostRadius)},
  };
  double vv = dot(vel, vel);
  // A resting circle cannot hit anything, and the divisions by vv below need it above zero.
  if (vv <= 0) return pos;
  double best_t = 2;
  Vec best_c;
  for (Vec c : posts) {
    double rs = radius + kGoalPostRadius;
    Vec f = pos - c;
    double ff = dot(f, f);
    if (ff < rs * rs) continue;  // already touching: let it leave
    double b = dot(f, vel);
    if (b >= 0) continue;  // moving away
    // Solves |f + vel * t| = rs for the time of contact within this step, taking the smaller root
    // as the first touch. With f = (-2, 0), vel = (4, 0) and rs = 1, disc is 64 - 16 * 3 = 16 and
    // t = (8 - 4) / 16 = 0.25.
    double disc = b * b - vv * (ff - rs * rs);
    if (disc < 0) continue;
    double t = (-b - std::sqrt(disc)) / vv;
    if (t >= 0 && t <= 1 && t < best_t) best_t = t, best_c = c;
  }
  if (best_t > 1) return pos + vel;
  Vec hit = pos + vel * best_t;
  Vec n = hit - best_c;
  n = n * (1 / length(n));
  // Mirrors the velocity about the contact normal, which keeps the speed, and spends the rest of
  // the step in the new direction. A second post is not looked for after the bounce.
  vel = vel - n * (2 * dot(vel, n));
  return hit + vel * (1 - best_t);
}

// The order matters: the speed limit comes before the noise, so noise may exceed it, and the move
// uses the velocity before decay. A ball at speed 2 without noise moves 2 and keeps 1.88. Clearing
// `acc` makes a command act for one step.
void move_one(Pitch& p, Vec& pos, Vec& vel, Vec& acc, double accel_max, double speed_max, double rand,
              double decay, double radius) {
  if (acc.x != 0 || acc.y != 0) {
    acc = clip_length(acc, accel_max);
    vel = clip_length(vel + acc, speed_max);
  }
  if (p.opts.noise && rand > 0) {
    double r = rand * length(vel);
    if (r > 0) vel = vel + polar(uniform(p, 0, r), uniform(p, -180, 180));
  }
  pos = advance_with_posts(pos, vel, radius);
  vel = vel * decay;
  acc = {};
}

}  // namespace

void apply_dash(Pitch& p, Player& pl) {
  if (!pl.dash.set) return;
  PendingDash d = pl.dash;
  // Clearing the request first means that one dash command is applied once.
  pl.dash = PendingDash{};
  if (!d.legs) {
    // The plain form is both legs with the same power and direction.
    d.lpower = d.rpower = d.power;
    d.ldir = d.rdir = d.dir;
  }
  const PlayerType& t = type_of(p, pl);
  double need_l = leg_need(p.sp, d.lpower), need_r = leg_need(p.sp, d.rpower);
  if (need_l + need_r >= 1e-5) {
    // Both legs together are bounded by stamina + extra_stamina. The server shares a short budget
    // out unevenly: the right leg's share is taken of what the left one left over, so a tired
    // player's dash also turns it a little.
    double spent = std::min(need_l + need_r, pl.stamina + t.extra_stamina);
    double share_l = spent * need_l / (need_l + need_r);
    // With needs of 50 and 50 and a budget of 60, the left leg gets 30 and the right 60 * 50 / 80
    // = 37.5. With a full budget both get exactly their need.
    double share_r = spent * need_r / (share_l + need_r);
    Vec al = leg_accel(p, pl, d.lpower, d.ldir, share_l);
    Vec ar = leg_accel(p, pl, d.rpower, d.rdir, share_r);
    pl.acc = pl.acc + (al + ar) * 0.5;
    Vec u = polar(1, pl.body_c);
    // The legs' difference in forward speed across the body's width gives a turn in radians: a
    // difference of 0.06 over 0.6 is 0.1, about 5.7 degrees. Equal legs cancel out.
    double omega = (dot(pl.vel + al, u) - dot(pl.vel + ar, u)) / (2 * t.player_size);
    double noise = p.opts.noise ? uniform(p, -p.sp.player_rand, p.sp.player_rand) : 0;
    pl.body = normalize_deg(pl.body_c + deg((1 + noise) * omega));
    // Spending may reach into extra_stamina, so the result is held at 0: with 20 left and 50
    // extra, a dash can spend 70.
    pl.stamina = std::max(0.0, pl.stamina - spent);
  }
  // Compares addresses, so `pl` must be the element of p.players itself and not a copy.
  if (p.set_play_taker >= 0 && &p.players[p.set_play_taker] == &pl) p.taker_dashed = true;
}

void do_turn(Pitch& p, Player& pl, double moment) {
  const PlayerType& t = type_of(p, pl);
  moment = clamp(moment, p.sp.minmoment, p.sp.maxmoment);
  double noise = p.opts.noise ? uniform(p, -p.sp.player_rand, p.sp.player_rand) : 0;
  // Speed makes turning harder: a moment of 90 at speed 0.4 with inertia 5 turns 90 / (1 + 2) = 30
  // degrees.
  pl.body = normalize_deg(pl.body + (1 + noise) * moment / (1 + t.inertia_moment * length(pl.vel)));
}

void do_turn_neck(Pitch& p, Player& pl, double moment) {
  moment = clamp(moment, p.sp.minneckmoment, p.sp.maxneckmoment);
  // The neck angle is limited as a sum, so repeated turns cannot pass the limits.
  pl.neck = clamp(pl.neck + moment, p.sp.minneckang, p.sp.maxneckang);
}

bool do_kick(Pitch& p, int idx, double power, double dir) {
  Player& pl = p.players[idx];
  if (!kick_allowed(p.mode.kind)) return false;
  const PlayerType& t = type_of(p, pl);
  power = clamp(power, p.sp.minpower, p.sp.maxpower);
  dir = clamp(dir, -180, 180);
  Vec rel = p.ball.pos - pl.pos;
  double d = length(rel);
  if (d > kickable_distance(p, pl)) {
    pl.state |= kStateKickFault;
    referee_on_failed_kick(p, idx);
    return false;
  }
  double delta = rad(std::fabs(normalize_deg(direction_deg(rel) - pl.body_c)));
  double dist = std::max(0.0, d - t.player_size - p.sp.ball_size);
  // A ball straight ahead and touching gets the full power; each of the two handicaps takes off up
  // to a quarter. Directly behind and at the edge of reach, power 100 gives 1.35 instead of 2.7.
  double eff = power * t.kick_power_rate * (1 - 0.25 * delta / kPi - 0.25 * dist / t.kickable_margin);
  Vec accel = polar(eff, pl.body_c + dir);
  if (p.opts.noise && t.kick_rand > 0) {
    double pos_rate = 0.5 + 0.25 * (delta / kPi + dist / t.kickable_margin);
    double speed_rate = 0.5 + 0.5 * length(p.ball.vel) / (p.sp.ball_speed_max * p.sp.ball_decay);
    double m = t.kick_rand * (std::fabs(power) / 100) * (pos_rate + speed_rate);
    accel = accel + polar(uniform(p, 0, m), uniform(p, -180, 180));
  }
  // Adding rather than assigning lets kicks by several players in one step combine; move_one
  // limits the sum.
  p.ball.acc = p.ball.acc + accel;
  pl.state |= kStateKick;
  referee_on_kick(p, idx);
  return true;
}

bool do_catch(Pitch& p, int idx, double dir) {
  Player& pl = p.players[idx];
  if (!pl.goalie || pl.catch_ban > 0 || p.mode.kind != ModeKind::PlayOn || p.held_by >= 0) {
    pl.state |= kStateCatchFault;
    return false;
  }
  // The ban starts before the ball is tested, so a miss costs it as well, while an attempt refused
  // above does not restart it.
  pl.catch_ban = p.sp.catch_ban_cycle;
  dir = clamp(dir, p.sp.min_catch_angle, p.sp.max_catch_angle);
  Vec rel = p.ball.pos - pl.pos;
  // Rotates the ball into a frame whose x axis is the catch direction. A ball 1 m away and 20
  // degrees off lies at (0.94, 0.34), inside the area; at 40 degrees y is 0.64 and it is out.
  Vec r = polar(length(rel), direction_deg(rel) - (pl.body_c + dir));
  bool inside = r.x >= 0 && r.x <= p.sp.catchable_area_l && std::fabs(r.y) <= p.sp.catchable_area_w / 2;
  if (inside && p.sp.catch_probability < 1 && uniform(p, 0, 1) >= p.sp.catch_probability) inside = false;
  if (!inside) {
    pl.state |= kStateCatchFault;
    return false;
  }
  const PlayerType& t = type_of(p, pl);
  double face = direction_deg(rel);
  // The goalie moves to the ball, not the ball to the goalie. Setting body_c at once makes
  // place_held_ball compute the same ball position.
  pl.pos = p.ball.pos - polar(t.player_size + p.sp.ball_size, face);
  pl.body = pl.body_c = face;
  pl.vel = pl.acc = {};
  p.ball.vel = p.ball.acc = {};
  pl.state |= kStateCatch;
  referee_on_catch(p, idx);
  return true;
}

bool do_tackle(Pitch& p, int idx, double power) {
  Player& pl = p.players[idx];
  // The block is set before the tests, so a failed tackle costs it too.
  pl.tackle_block = p.sp.tackle_cycles;
  pl.state |= kStateTackle;
  if (!kick_allowed(p.mode.kind) || p.held_by >= 0) return false;
  Vec rel = p.ball.pos - pl.pos;
  Vec r = polar(length(rel), direction_deg(rel) - pl.body_c);
  if (r.x <= 0 && p.sp.tackle_back_dist <= 0) return false;
  // The chance of failure grows steeply with distance: straight ahead it is about 0.016 at 1 m,
  // 0.18 at 1.5 m and certain at 2 m.
  double fail = std::pow(std::fabs(r.x) / p.sp.tackle_dist, p.sp.tackle_exponent) +
                std::pow(std::fabs(r.y) / p.sp.tackle_width, p.sp.tackle_exponent);
  if (fail >= 1 || (fail > 0 && uniform(p, 0, 1) < fail)) return false;
  power = clamp(power, -p.sp.max_back_tackle_power, p.sp.max_tackle_power);
  double angle = std::fabs(normalize_deg(direction_deg(rel) - pl.body_c));
  // The ball leaves along the body direction; one lying at 90 degrees gets three quarters of the
  // power.
  Vec accel = polar(power * p.sp.tackle_power_rate * (1 - 0.5 * rad(angle) / kPi), pl.body_c);
  if (p.opts.noise) {
    const PlayerType& t = type_of(p, pl);
    double m = t.kick_rand * p.sp.tackle_rand_factor * (std::fabs(power) / 100);
    accel = accel + polar(uniform(p, 0, m), uniform(p, -180, 180));
  }
  p.ball.acc = p.ball.acc + accel;
  referee_on_kick(p, idx);
  return true;
}

void do_move(Pitch& p, int idx, double x, double y) {
  Player& pl = p.players[idx];
  // The coordinates are in the team's own frame: where side_sign is -1, a move to (-10, 5) lands
  // on (10, -5). A held ball must follow before overlaps are resolved.
  pl.pos = Vec{x, y} * side_sign(pl.side);
  place_held_ball(p);
  resolve_collisions(p);
}

// Turns become visible to dashes, kicks and the log at this point; until then those read the
// previous angles.
void commit_angles(Player& pl) {
  pl.body_c = pl.body;
  pl.neck_c = pl.neck;
}

void move_objects(Pitch& p) {
  for (Player& pl : p.players) {
    if (!pl.active) continue;
    const PlayerType& t = type_of(p, pl);
    commit_angles(pl);
    move_one(p, pl.pos, pl.vel, pl.acc, p.sp.player_accel_max, t.player_speed_max, p.sp.player_rand,
             t.player_decay, t.player_size);
  }
  // Saved before the ball moves, also when it is held, so it marks where the step began.
  p.ball_prev = p.ball.pos;
  if (p.held_by >= 0) {
    p.ball.vel = p.ball.acc = {};
    return;
  }
  move_one(p, p.ball.pos, p.ball.vel, p.ball.acc, p.sp.ball_accel_max, p.sp.ball_speed_max, p.sp.ball_rand,
           p.sp.ball_decay, p.sp.ball_size);
}

// Separating one pair can push a player into another, so passes repeat until nothing overlaps, ten
// at the most. The hit flags last across passes, so speeds are reversed once per call and the
// referee hears of a player's ball touch once.
void resolve_collisions(Pitch& p) {
  std::array<bool, kSlots> hit{};
  std::array<bool, kSlots> hit_ball{};
  bool ball_hit = false;
  for (int iter = 0; iter < 10; ++iter) {
    bool any = false;
    for (int i = 0; i < kSlots; ++i) {
      Player& pl = p.players[i];
      if (!pl.active || i == p.held_by) continue;
      double r = p.sp.ball_size + type_of(p, pl).player_size;
      if (length(pl.pos - p.ball.pos) >= r) continue;
      any = true;
      // The referee judges the touch first: a call it makes (a fault, an offside) stops the
      // ball, and the push then moves the player alone.
      if (!hit_ball[i]) referee_on_ball_collision(p, i);
      hit[i] = hit_ball[i] = true;
      Vec d = pl.pos - p.ball.pos;
      double len = length(d);
      if (len >= r) continue;
      if (p.mode.kind == ModeKind::PlayOn) {
        // In play both are moved the same distance from their midpoint; in other modes the ball
        // stays and the player gives way.
        Vec mid = (pl.pos + p.ball.pos) * 0.5;
        Vec u = len > 1e-9 ? d * (1 / len) : polar(1, pl.body_c + 180);
        pl.pos = mid + u * (r / 2 + kCollideEps);
        p.ball.pos = mid - u * (r / 2 + kCollideEps);
        ball_hit = true;
      } else {
        push_out(pl.pos, p.ball.pos, r + kCollideEps);
      }
    }
    for (int i = 0; i < kSlots; ++i) {
      Player& a = p.players[i];
      if (!a.active) continue;
      for (int j = i + 1; j < kSlots; ++j) {
        Player& b = p.players[j];
        if (!b.active) continue;
        double r = type_of(p, a).player_size + type_of(p, b).player_size;
        Vec d = a.pos - b.pos;
        double len = length(d);
        if (len >= r) continue;
        any = true;
        hit[i] = hit[j] = true;
        Vec mid = (a.pos + b.pos) * 0.5;
        // Coinciding centres are split along x, the lower slot going to the smaller x, since j is
        // larger than i here.
        Vec u = len > 1e-9 ? d * (1 / len) : Vec{i < j ? -1.0 : 1.0, 0};
        a.pos = mid + u * (r / 2 + kCollideEps);
        b.pos = mid - u * (r / 2 + kCollideEps);
      }
    }
    if (!any) break;
  }
  for (int i = 0; i < kSlots; ++i) {
    if (!hit[i]) continue;
    Player& pl = p.players[i];
    // Reverses the motion at a tenth of its speed: 0.5 becomes -0.05.
    pl.vel = pl.vel * -0.1;
    if (hit_ball[i]) pl.state |= kStateBallCollide;
  }
  if (ball_hit) p.ball.vel = p.ball.vel * -0.1;
  // The holder may have been pushed above, so the ball is put back in front of it last.
  place_held_ball(p);
}

void place_held_ball(Pitch& p) {
  if (p.held_by < 0) return;
  const Player& g = p.players[p.held_by];
  p.ball.pos = g.pos + polar(type_of(p, g).player_size + p.sp.ball_size, g.body_c);
  p.ball.vel = p.ball.acc = {};
}

// The tests use the stamina before the refill. At 2000 a fresh player's recovery drops from 1 to
// 0.998, and nothing here raises it again.
void update_stamina(Pitch& p, Player& pl) {
  const ServerParams& sp = p.sp;
  const PlayerType& t = type_of(p, pl);
  if (pl.stamina <= sp.recover_dec_thr * sp.stamina_max && pl.recovery > sp.recover_min)
    pl.recovery = std::max(sp.recover_min, pl.recovery - sp.recover_dec);
  if (pl.stamina <= sp.effort_dec_thr * sp.stamina_max && pl.effort > t.effort_min)
    pl.effort = std::max(t.effort_min, pl.effort - sp.effort_dec);
  if (pl.stamina >= sp.effort_inc_thr * sp.stamina_max && pl.effort < t.effort_max)
    pl.effort = std::min(t.effort_max, pl.effort + sp.effort_inc);
  // The refill is bounded by recovery, by the room left and by the remaining capacity, which it
  // uses up: at 7980 of 8000 it is 20, and with no capacity left it is 0.
  double gain = std::min(pl.recovery * t.stamina_inc_max, sp.stamina_max - pl.stamina);
  gain = std::max(0.0, std::min(gain, pl.capacity));
  pl.stamina = std::min(sp.stamina_max, pl.stamina + gain);
  pl.capacity = std::max(0.0, pl.capacity - gain);
}

}  // namespace pitch
