/*
 * Turns the match state into two texts, one about what a player sees and one about its own body.
 * build_see walks the landmarks, the ball, the other active players and then the pitch lines, and
 * whatever is visible appends its own parenthesised group to one string. Angles are taken against
 * the committed body and neck, so a turn not yet committed does not show. Far detail is dropped at
 * random through the match generator, which is why build_see needs a mutable Pitch while
 * build_sense_body takes a const one.
 */
#include "visual_sensor.h"

#include "text_format.h"

namespace pitch {

// In the order the see message lists them.
const std::array<Landmark, kLandmarkCount> kLandmarks = {{
    {"f c", {0, 0}},           {"f c t", {0, -34}},        {"f c b", {0, 34}},
    {"f r t", {52.5, -34}},    {"f r b", {52.5, 34}},      {"f l t", {-52.5, -34}},
    {"f l b", {-52.5, 34}},    {"f g r b", {52.5, 7.01}},  {"g r", {52.5, 0}},
    {"f g r t", {52.5, -7.01}}, {"f g l b", {-52.5, 7.01}}, {"g l", {-52.5, 0}},
    {"f g l t", {-52.5, -7.01}}, {"f p r b", {36, 20.16}},  {"f p r c", {36, 0}},
    {"f p r t", {36, -20.16}}, {"f p l b", {-36, 20.16}},  {"f p l c", {-36, 0}},
    {"f p l t", {-36, -20.16}}, {"f t 0", {0, -39}},        {"f t r 10", {10, -39}},
    {"f t r 20", {20, -39}},   {"f t r 30", {30, -39}},    {"f t r 40", {40, -39}},
    {"f t r 50", {50, -39}},   {"f t l 10", {-10, -39}},   {"f t l 20", {-20, -39}},
    {"f t l 30", {-30, -39}},  {"f t l 40", {-40, -39}},   {"f t l 50", {-50, -39}},
    {"f b 0", {0, 39}},        {"f b r 10", {10, 39}},     {"f b r 20", {20, 39}},
    {"f b r 30", {30, 39}},    {"f b r 40", {40, 39}},     {"f b r 50", {50, 39}},
    {"f b l 10", {-10, 39}},   {"f b l 20", {-20, 39}},    {"f b l 30", {-30, 39}},
    {"f b l 40", {-40, 39}},   {"f b l 50", {-50, 39}},    {"f r 0", {57.5, 0}},
    {"f r t 10", {57.5, -10}}, {"f r t 20", {57.5, -20}},  {"f r t 30", {57.5, -30}},
    {"f r b 10", {57.5, 10}},  {"f r b 20", {57.5, 20}},   {"f r b 30", {57.5, 30}},
    {"f l 0", {-57.5, 0}},     {"f l t 10", {-57.5, -10}}, {"f l t 20", {-57.5, -20}},
    {"f l t 30", {-57.5, -30}}, {"f l b 10", {-57.5, 10}},  {"f l b 20", {-57.5, 20}},
    {"f l b 30", {-57.5, 30}},
}};

namespace {

// Indexed by the line number given to sight_line, so both must keep the order left, right, top,
// bottom.
constexpr const char* kLineNames[4] = {"l l", "l r", "l t", "l b"};

// Present when closer than 20, absent beyond 40, a ramp between.
double far_ramp(double d, double near, double far) { return clamp((d - near) / (far - near), 0, 1); }

// True with probability prob. Certain outcomes return without drawing, so the random sequence
// advances only for a probability strictly between 0 and 1.
bool draw_below(Pitch& p, double prob) {
  if (prob <= 0) return false;
  if (prob >= 1) return true;
  return uniform(p, 0, 1) < prob;
}

struct Sight {
  double d = 0;      // exact distance
  double alpha = 0;  // direction relative to the head, degrees
  Vec rel;
};

Sight sight(const Player& self, Vec obj) {
  Sight s;
  s.rel = obj - self.pos;
  s.d = length(s.rel);
  s.alpha = normalize_deg(direction_deg(s.rel) - (self.body_c + self.neck_c));
  return s;
}

// Truncates towards zero: 12.9 becomes 12, -12.9 becomes -12, and anything between -1 and 1 reads
// as 0.
void append_dir(std::string& out, double deg_value) {
  append_int(out, static_cast<long>(std::trunc(deg_value)));
}

void append_changes(std::string& out, const Sight& s, double dist_q, Vec dv) {
  double dist_chg = 0, dir_chg = 0;
  // At zero distance there is no sight line to divide by, so both changes stay 0.
  if (s.d > 0) {
    Vec r = s.rel * (1 / s.d);
    dist_chg = dist_q * quantize(dot(dv, r) / s.d, 0.02);
    double raw = deg((dv.y * r.x - dv.x * r.y) / s.d);
    dir_chg = raw == 0 ? 0 : quantize(raw, 0.1);
  }
  out += ' ';
  append_num(out, dist_chg);
  out += ' ';
  append_num(out, dir_chg);
}

// One flag, goal or ball; returns false when it is not seen at all.
void see_thing(Pitch& p, std::string& out, const Player& self, const char* name, const char* close_name,
               Vec pos, Vec vel, double log_step) {
  Sight s = sight(self, pos);
  bool in_cone = std::fabs(s.alpha) < view_cone(self) / 2 && s.d < p.sp.observation_limit;
  // Outside the cone a thing is still sensed within visible_distance, but only under its close
  // name, such as B for the ball.
  if (!in_cone && s.d > p.sp.visible_distance) return;
  double dq = quantize_distance(s.d, log_step);
  out += " ((";
  out += in_cone ? name : close_name;
  out += ") ";
  if (!self.low_quality) {
    append_num(out, dq);
    out += ' ';
  }
  append_dir(out, s.alpha);
  // The ramp is the chance of leaving the changes out: half at 30, for example. Subtracting the
  // observer's velocity makes even fixed landmarks appear to move.
  if (in_cone && !self.low_quality && !draw_below(p, far_ramp(dq, 20, 40))) append_changes(out, s, dq, vel - self.vel);
  out += ')';
}

void see_player(Pitch& p, std::string& out, const Player& self, const Player& o) {
  Sight s = sight(self, o.pos);
  bool in_cone = std::fabs(s.alpha) < view_cone(self) / 2 && s.d < p.sp.observation_limit;
  if (!in_cone && s.d > p.sp.visible_distance) return;
  double dq = quantize_distance(s.d, p.sp.quantize_step);
  out += " (";
  // Two draws decide how much is recognised. At dq 30 the first ramp is 0 and the second 0.5, so
  // full detail and team only are equally likely; at 50 the first yields unidentified half the
  // time and the second is already 1, so the rest is team only.
  int detail = 0;  // 0 close, 1 unidentified, 2 team only, 3 full
  if (!in_cone) {
    out += "(P)";
  } else if (draw_below(p, far_ramp(dq, 40, 60))) {
    detail = 1, out += "(p)";
  } else if (draw_below(p, far_ramp(dq, 20, 40))) {
    detail = 2, out += "(p \"" + p.team[o.side] + "\")";
  } else {
    detail = 3;
    out += "(p \"" + p.team[o.side] + "\" ";
    append_int(out, o.unum);
    if (o.goalie) out += " goalie";
    out += ')';
  }
  out += ' ';
  if (!self.low_quality) {
    append_num(out, dq);
    out += ' ';
  }
  append_dir(out, s.alpha);
  if (detail == 3 && !self.low_quality) {
    append_changes(out, s, dq, o.vel - self.vel);
    double head = self.body_c + self.neck_c;
    out += ' ';
    append_dir(out, normalize_deg(o.body_c - head));
    out += ' ';
    append_dir(out, normalize_deg(o.body_c + o.neck_c - head));
  }
  out += ')';
}

}  // namespace

// Intersects the head's ray with one line. From the centre with the head at 30, the right line has
// n 0 and a 52.5, so s is -30; the ray meets the line at y 30.3, within the half width of 34, at a
// distance of about 60.6 and an angle of 60.
LineSight sight_line(Vec pos, double head, int line) {
  double n = 0, a = 0, lo = 0, hi = 0, along = 0;
  bool vertical = line < 2;
  // n is the direction of the perpendicular from pos to the line and a the signed offset; both
  // flip once pos lies beyond that line.
  switch (line) {
    case 0: n = pos.x < -kPitchHalfLength ? 0 : 180, a = -kPitchHalfLength - pos.x; break;
    case 1: n = pos.x > kPitchHalfLength ? 180 : 0, a = kPitchHalfLength - pos.x; break;
    case 2: n = pos.y < -kPitchHalfWidth ? 90 : -90, a = -kPitchHalfWidth - pos.y; break;
    default: n = pos.y > kPitchHalfWidth ? -90 : 90, a = kPitchHalfWidth - pos.y; break;
  }
  LineSight r;
  double s = normalize_deg(n - head);
  // From 90 degrees off the perpendicular the ray runs parallel to the line or away from it, so it
  // never meets it.
  if (std::fabs(s) >= 90) return r;
  double t = std::tan(rad(s));
  if (vertical) {
    along = pos.y - a * t, lo = -kPitchHalfWidth, hi = kPitchHalfWidth;
  } else {
    along = pos.x + a * t, lo = -kPitchHalfLength, hi = kPitchHalfLength;
  }
  if (along < lo || along > hi) return r;
  r.seen = true;
  r.dist = quantize_distance(std::fabs(a / std::cos(rad(s))), 0.01);
  // This is the angle between ray and line, not a bearing: 90 when facing the line squarely,
  // nearing 0 as the ray turns parallel.
  r.dir = static_cast<int>(std::trunc(s > 0 ? s - 90 : s + 90));
  return r;
}

double view_cone(const Player& pl) {
  static const double normal[3] = {45, 90, 180};
  static const double synch[3] = {60, 120, 180};
  return (pl.synch_see ? synch : normal)[static_cast<int>(pl.width)];
}

int see_interval(const Player& pl) {
  int w = static_cast<int>(pl.width);
  // Here quality does not matter: the result is 1, 2 or 3 by width.
  if (pl.synch_see) return w + 1;
  int ticks = 2 << w;  // 2, 4, 8
  return pl.low_quality ? ticks / 2 : ticks;
}

std::string build_see(Pitch& p, int observer) {
  const Player& self = p.players[observer];
  std::string out;
  out.reserve(2048);
  out += "(see ";
  append_int(out, p.time);
  for (const Landmark& lm : kLandmarks) {
    bool goal = lm.name[0] == 'g';
    see_thing(p, out, self, lm.name, goal ? "G" : "F", lm.pos, {}, p.sp.quantize_step_l);
  }
  see_thing(p, out, self, "b", "B", p.ball.pos, p.ball.vel, p.sp.quantize_step);
  for (int i = 0; i < kSlots; ++i)
    if (i != observer && p.players[i].active) see_player(p, out, self, p.players[i]);
  bool inside = std::fabs(self.pos.x) < kPitchHalfLength && std::fabs(self.pos.y) < kPitchHalfWidth;
  // From inside, the ray leaves through one line, and the limit also keeps a corner hit from
  // listing two. From outside it can cross a near and a far line. Standing exactly on a line
  // counts as outside.
  int limit = inside ? 1 : 2;
  double head = self.body_c + self.neck_c;
  for (int line = 0, n = 0; line < 4 && n < limit; ++line) {
    LineSight ls = sight_line(self.pos, head, line);
    if (!ls.seen) continue;
    ++n;
    out += " ((";
    out += kLineNames[line];
    out += ") ";
    if (!self.low_quality) {
      append_num(out, ls.dist);
      out += ' ';
    }
    append_int(out, ls.dir);
    out += ')';
  }
  out += ')';
  return out;
}

std::string build_sense_body(const Pitch& p, int player) {
  static const char* widths[3] = {"narrow", "normal", "wide"};
  const Player& pl = p.players[player];
  std::string out;
  out.reserve(192);
  out += "(sense_body ";
  append_int(out, p.time);
  out += " (view_mode ";
  out += pl.low_quality ? "low " : "high ";
  out += widths[static_cast<int>(pl.width)];
  out += ") (stamina ";
  append_num(out, pl.stamina);
  out += ' ';
  append_num(out, pl.effort);
  out += ") (speed ";
  append_num(out, quantize(length(pl.vel), 0.01));
  out += ' ';
  // Both angles are subtracted to make the direction relative to the head, and the result is
  // normalized before truncation.
  append_int(out, static_cast<long>(std::trunc(normalize_deg(direction_deg(pl.vel) - pl.body_c - pl.neck_c))));
  out += ") (head_angle ";
  append_int(out, static_cast<long>(std::trunc(pl.neck_c)));
  out += ") (kick ";
  append_int(out, pl.kicks);
  out += ") (dash ";
  append_int(out, pl.dashes);
  out += ") (turn ";
  append_int(out, pl.turns);
  out += ") (say ";
  append_int(out, pl.says);
  out += ") (turn_neck ";
  append_int(out, pl.turn_necks);
  out += "))";
  return out;
}

}  // namespace pitch
