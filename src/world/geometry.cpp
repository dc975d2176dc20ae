/*
 * Does the angle, polar and field-point arithmetic for the world model and the skills, converting
 * between body-relative and field coordinates through the pose in world.self. Bad input is
 * answered with a harmless-looking finite value and world.geometry_error set to 1. The polar
 * functions and normalize_angle clear that flag on entry, so a caller has to read it before the
 * next such call.
 */
#include "world/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "init/server_params.h"
#include "world/world_state.h"

namespace {

constexpr uint64_t DEFAULT_NAN_BITS = 0xFFF8000000000000ull;
constexpr uint64_t POS_INF_BITS = 0x7FF0000000000000ull;

uint64_t bits_of(double v)
{
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// A NaN distance fails the comparisons, so it is refused as well.
bool polar_valid(PolarVector p)
{
    return p.dist >= 0.0 && p.dist <= MAX_POLAR_DIST && !is_dir_err(p.dir) &&
           std::fabs(p.dir) <= MAX_VALID_ANGLE;
}

bool rotation_valid(double t) { return !is_dir_err(t) && std::fabs(t) <= MAX_ROTATION; }

PolarVector polar_error()
{
    world.geometry_error = 1;
    return {2.0 * server_params.player_size, 0.0};
}

// The sine and cosine of the angle last asked for in one place of polar_add: the estimates add
// many vectors to the same ball position along the same direction. Keyed by the angle's bits,
// so that -0 and 0 stay apart. Like world.geometry_error it is shared by both roads, which never
// run at once: the receive road holds the alarm while it works on the world.
struct TrigMemo {
    bool set = false;
    uint64_t bits = 0;
    double sin = 0.0, cos = 0.0;
};

// One memo for each place, because trig_of returns a reference: with a shared one, looking up
// b.dir would overwrite the values polar_add still holds for a.dir.
TrigMemo trig_a, trig_b, trig_g;

const TrigMemo &trig_of(TrigMemo &m, double angle)
{
    uint64_t b = bits_of(angle);
    if (!m.set || m.bits != b) {
        double s = std::sin(angle), c = std::cos(angle);
        m.set = false;
        m.bits = b;
        m.sin = s;
        m.cos = c;
        m.set = true;
    }
    return m;
}

}  // namespace

bool is_default_nan(double v) { return bits_of(v) == DEFAULT_NAN_BITS; }
bool is_pos_inf(double v) { return bits_of(v) == POS_INF_BITS; }

// The result lies from -PI to PI with both ends possible; 3.5 PI goes through 1.5 PI to -0.5 PI.
// An unknown direction comes back as 0 with the flag set.
double normalize_angle(double a)
{
    world.geometry_error = 0;
    if (is_default_nan(a) || is_pos_inf(a) || std::fabs(a - DIR_ERR) < 0.001 ||
        std::fabs(a) > MAX_VALID_ANGLE) {
        world.geometry_error = 1;
        return 0.0;
    }
    while (std::fabs(a) > PI)
        a += (a >= 0.0) ? -2.0 * PI : 2.0 * PI;
    return a;
}

PolarVector polar_add(PolarVector a, PolarVector b)
{
    world.geometry_error = 0;
    if (!polar_valid(a) || !polar_valid(b))
        return polar_error();
    if (std::fabs(a.dist) < 0.001)
        return b;
    if (std::fabs(b.dist) < 0.001)
        return a;
    // The law of cosines, with g the angle between a and b reversed. For 3 m at 0 and 4 m at 90
    // degrees g is 90, giving 5 m at about 53 degrees.
    double g = normalize_angle(a.dir + PI - b.dir);
    double s = a.dist * a.dist + b.dist * b.dist - 2.0 * a.dist * b.dist * trig_of(trig_g, g).cos;
    if (s <= 0.0)
        s = 0.01;  // opposite vectors of equal length never cancel to 0
    double dist = std::sqrt(s);
    if (is_default_nan(dist) || is_pos_inf(dist))
        return polar_error();
    const TrigMemo &ta = trig_of(trig_a, a.dir);
    const TrigMemo &tb = trig_of(trig_b, b.dir);
    double dir = std::atan2(a.dist * ta.sin + b.dist * tb.sin, a.dist * ta.cos + b.dist * tb.cos);
    if (is_default_nan(dir) || is_pos_inf(dir)) {
        world.geometry_error = 1;
        dir = 0.0;
    }
    return {dist, dir};
}

PolarVector polar_negate(PolarVector a)
{
    world.geometry_error = 0;
    if (!polar_valid(a))
        return polar_error();
    return {a.dist, normalize_angle(a.dir - PI)};
}

PolarVector polar_sub(PolarVector a, PolarVector b)
{
    world.geometry_error = 0;
    if (!polar_valid(a) || !polar_valid(b))
        return polar_error();
    if (std::fabs(a.dist) < 0.001)
        return {std::fabs(b.dist), normalize_angle(b.dir + PI)};
    if (std::fabs(b.dist) < 0.001)
        return a;
    PolarVector nb = polar_negate(b);
    // Checked here because polar_add would clear the flag.
    if (world.geometry_error)
        return polar_error();
    return polar_add(a, nb);
}

PolarVector polar_rotate(PolarVector a, double t)
{
    world.geometry_error = 0;
    if (!polar_valid(a) || !rotation_valid(t))
        return polar_error();
    return {a.dist, normalize_angle(a.dir + t)};
}

PolarVector polar_rotate_back(PolarVector a, double t)
{
    world.geometry_error = 0;
    if (!polar_valid(a) || !rotation_valid(t))
        return polar_error();
    return {a.dist, normalize_angle(a.dir - t)};
}

Vector2 vec_add(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
Vector2 vec_sub(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }

double vec_distance(Vector2 a, Vector2 b)
{
    double dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// From (10, 5) facing 90 degrees, a point 2 m away at -90 is (12, 5).
Vector2 rel_to_abs(PolarVector p)
{
    const SelfState &me = world.self;
    return {me.x + p.dist * std::cos(p.dir + me.body_dir), me.y + p.dist * std::sin(p.dir + me.body_dir)};
}

PolarVector abs_to_rel(Vector2 q)
{
    const SelfState &me = world.self;
    double dx = q.x - me.x, dy = q.y - me.y;
    return {std::sqrt(dx * dx + dy * dy), normalize_angle(std::atan2(dy, dx) - me.body_dir)};
}

// The velocity's direction counts from the line of sight, so sight_dir is added to make it
// body-relative. Subtracting the own position leaves only the rotation of rel_to_abs.
Vector2 rel_vel_to_abs(PolarVector v, double sight_dir)
{
    PolarVector w = polar_rotate(v, sight_dir);
    Vector2 own{world.self.x, world.self.y};
    return vec_sub(rel_to_abs(w), own);
}

PolarVector abs_vel_to_rel(Vector2 v, double sight_dir)
{
    PolarVector p = abs_to_rel({world.self.x + v.x, world.self.y + v.y});
    return polar_rotate(p, -sight_dir);
}

double angle_between(double a, double b)
{
    double b1 = normalize_angle(a);
    double c = normalize_angle(b);
    if (c < b1)
        c += 2.0 * PI;
    return std::fabs(normalize_angle(c - b1));
}

// Bisects the sweep from a up to b in growing angle, so the order matters: 170 and -170 give 180,
// but -170 and 170 give 0.
double angle_bisector(double a, double b)
{
    double b1 = normalize_angle(a);
    double c = normalize_angle(b);
    if (b1 > c)
        c += 2.0 * PI;
    return normalize_angle((b1 + c) / 2.0);
}

// The law of sines: c lies opposite side b and the result opposite side a, never beyond 90
// degrees. Sides 1 and 2 with c at 30 degrees give about 14.5.
double triangle_angle(double a, double b, double c)
{
    if (std::fabs(b) < 0.001)
        return 0.0;
    double d = a * std::sin(normalize_angle(c)) / b;
    if (!std::isfinite(d))
        return 0.0;
    // Beyond +-1 no triangle exists; the nearest one is the right angle on the same side
    // (folding by 2 would flip the side).
    return std::asin(std::clamp(d, -1.0, 1.0));
}

// Lines whose x differs by at most 0.1 count as vertical and have no slope, hence the separate
// cases. (0, 0) stands for no intersection. For y = x and y = 4 - x the result is (2, 2).
Vector2 line_intersection(Vector2 p1, Vector2 p2, Vector2 q1, Vector2 q2)
{
    bool q_vertical = std::fabs(q1.x - q2.x) <= 0.1;
    double r = 0.0, t = 0.0;
    if (!q_vertical) {
        r = (q1.y - q2.y) / (q1.x - q2.x);
        t = q1.y - q1.x * r;
    }
    if (std::fabs(p1.x - p2.x) > 0.1) {
        double v = (p1.y - p2.y) / (p1.x - p2.x);
        double u = p1.y - p1.x * v;
        if (q_vertical)
            return {q1.x, u + v * q1.x};
        if (std::fabs(v - r) <= 0.01)
            return {0.0, 0.0};  // taken as parallel
        return {(t - u) / (v - r), (v * t - u * r) / (v - r)};
    }
    if (q_vertical)
        return {0.0, 0.0};
    return {p1.x, t + r * p1.x};
}

// Steep and nearly flat lines are taken as exactly vertical or horizontal, which also keeps -1 / o
// from dividing by zero. For the line y = x and q at (2, 0) the foot is (1, 1).
Vector2 perpendicular_foot(Vector2 p1, Vector2 p2, Vector2 q)
{
    if (std::fabs(p1.x - p2.x) < 0.1)
        return {p1.x, q.y};
    double o = (p1.y - p2.y) / (p1.x - p2.x);
    double m = p1.y - p1.x * o;
    if (std::fabs(o) <= 0.1)
        return {q.x, p1.y};
    if (std::fabs(m + o * q.x - q.y) < 0.001)
        return q;
    double w = -1.0 / o;
    double x = (q.y - q.x * w - m) / (o - w);
    return {x, m + o * x};
}

// ramp(13.6, 0, 27.2) is 0.5. The outside tests come first, so limits that coincide act as a step,
// with 0.5 on the step itself.
double ramp(double v, double lo, double hi)
{
    if (hi < lo)
        return 0.0;
    if (v > hi)
        return 1.0;
    if (v < lo)
        return 0.0;
    if (hi - lo < 0.001)
        return 0.5;
    return (v - lo) / (hi - lo);
}

// Edges count as inside; corners given in the wrong order match no point.
bool in_rectangle(double px, double py, double x1, double y1, double x2, double y2)
{
    if (x1 > x2 || y1 > y2)
        return false;
    return x1 <= px && px <= x2 && y1 <= py && py <= y2;
}
