/*
 * Writes see and sense_body messages into a caller's buffer from a described situation. write_see
 * goes through landmarks, ball, players and field lines in that order. For the objects, sight_of
 * gives distance and direction from the observer's head, and a cone and distance test decides
 * whether and under which name they appear; put_lines instead intersects the gaze with the field's
 * borders. All see text passes through one Writer, which stops at the first piece that does not
 * fit, so write_see yields a whole message or -1.
 */
#include "support/see_generator.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace {

constexpr double PI_ = 3.14159265358979323846;
// Objects in the view cone show below OBSERVATION_LIMIT; outside it they show up to
// VISIBLE_DISTANCE, under a capital name. The quantise steps apply to the logarithm of the
// distance: 0.1 for ball and players, 0.01 for landmarks and lines.
constexpr double OBSERVATION_LIMIT = 125.096;
constexpr double VISIBLE_DISTANCE = 3.0;
constexpr double QUANTIZE_STEP = 0.1;
constexpr double QUANTIZE_STEP_L = 0.01;

// The landmarks in the order the server lists them, with their global positions.
struct Mark {
    const char *name;
    int goal;
    double x, y;
};

const Mark marks[] = {
    {"f c", 0, 0, 0},          {"f c t", 0, 0, -34},         {"f c b", 0, 0, 34},
    {"f r t", 0, 52.5, -34},   {"f r b", 0, 52.5, 34},       {"f l t", 0, -52.5, -34},
    {"f l b", 0, -52.5, 34},   {"f g r b", 0, 52.5, 7.01},   {"g r", 1, 52.5, 0},
    {"f g r t", 0, 52.5, -7.01}, {"f g l b", 0, -52.5, 7.01}, {"g l", 1, -52.5, 0},
    {"f g l t", 0, -52.5, -7.01}, {"f p r b", 0, 36, 20.16}, {"f p r c", 0, 36, 0},
    {"f p r t", 0, 36, -20.16}, {"f p l b", 0, -36, 20.16}, {"f p l c", 0, -36, 0},
    {"f p l t", 0, -36, -20.16}, {"f t 0", 0, 0, -39},        {"f t r 10", 0, 10, -39},
    {"f t r 20", 0, 20, -39},  {"f t r 30", 0, 30, -39},     {"f t r 40", 0, 40, -39},
    {"f t r 50", 0, 50, -39},  {"f t l 10", 0, -10, -39},    {"f t l 20", 0, -20, -39},
    {"f t l 30", 0, -30, -39}, {"f t l 40", 0, -40, -39},    {"f t l 50", 0, -50, -39},
    {"f b 0", 0, 0, 39},       {"f b r 10", 0, 10, 39},      {"f b r 20", 0, 20, 39},
    {"f b r 30", 0, 30, 39},   {"f b r 40", 0, 40, 39},      {"f b r 50", 0, 50, 39},
    {"f b l 10", 0, -10, 39},  {"f b l 20", 0, -20, 39},     {"f b l 30", 0, -30, 39},
    {"f b l 40", 0, -40, 39},  {"f b l 50", 0, -50, 39},     {"f r 0", 0, 57.5, 0},
    {"f r t 10", 0, 57.5, -10}, {"f r t 20", 0, 57.5, -20},  {"f r t 30", 0, 57.5, -30},
    {"f r b 10", 0, 57.5, 10}, {"f r b 20", 0, 57.5, 20},    {"f r b 30", 0, 57.5, 30},
    {"f l 0", 0, -57.5, 0},    {"f l t 10", 0, -57.5, -10},  {"f l t 20", 0, -57.5, -20},
    {"f l t 30", 0, -57.5, -30}, {"f l b 10", 0, -57.5, 10}, {"f l b 20", 0, -57.5, 20},
    {"f l b 30", 0, -57.5, 30},
};

double q(double v, double s) { return s * std::rint(v / s); }

double normalize_deg(double a)
{
    while (a > 180)
        a -= 360;
    while (a < -180)
        a += 360;
    return a;
}

double deg(double r) { return r * 180.0 / PI_; }

struct Writer {
    char *buf;
    int size;
    int len;
    bool ok;

    void put(const char *fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        if (!ok)
            return;
        va_list ap;
        va_start(ap, fmt);
        int n = std::vsnprintf(buf + len, static_cast<size_t>(size - len), fmt, ap);
        va_end(ap);
        // vsnprintf returns the length it wanted, without the NUL. With size 10 and len 6, four
        // more characters give 10 >= 10 and fail, since the NUL has no room. len then stays put
        // and later puts do nothing.
        if (n < 0 || len + n >= size)
            ok = false;
        else
            len += n;
    }
};

struct Sight {
    double d;      // exact distance
    double alpha;  // direction relative to the head, degrees
    double rx, ry; // unit vector towards the object
};

Sight sight_of(const SeeSetup &s, double ox, double oy)
{
    double dx = ox - s.x, dy = oy - s.y;
    double d = std::hypot(dx, dy);
    Sight v;
    v.d = d;
    v.alpha = normalize_deg(deg(std::atan2(dy, dx)) - s.body - s.neck);
    v.rx = d > 0 ? dx / d : 0;
    v.ry = d > 0 ? dy / d : 0;
    return v;
}

// Full cone angles: callers compare with half, so a normal view reaches 45 degrees to each side.
// Any width other than 0 and 2 counts as normal.
double cone_of(int width) { return width == 0 ? 45.0 : width == 2 ? 180.0 : 90.0; }

// Distance as the server prints it for an object with the given quantisation step.
double shown_distance(const SeeSetup &s, double d, double step)
{
    return s.mode == SEE_EXACT ? d : server_quantise(d, step);
}

double shown_direction(const SeeSetup &s, double a) { return s.mode == SEE_EXACT ? a : std::trunc(a); }

void put_number(Writer &w, const SeeSetup &s, double v)
{
    if (s.mode == SEE_EXACT)
        w.put(" %.12g", v);
    else
        w.put(" %g", v);
}

void put_direction(Writer &w, const SeeSetup &s, double a)
{
    if (s.mode == SEE_EXACT)
        w.put(" %.12g", a);
    else
        w.put(" %d", static_cast<int>(std::trunc(a)));
}

// Distance and direction change of an object moving with (vx, vy), from the observer.
void put_changes(Writer &w, const SeeSetup &s, const Sight &v, double shown, double vx, double vy)
{
    // Splits the velocity relative to the observer into a part along the sight line and a part
    // across it. For an object 10 away along x with relative velocity (0.6, 0.2), radial is 0.06
    // and turn is deg(0.02) = 1.146; quantised, that prints 10 * 0.06 = 0.6 and 1.1.
    double dvx = vx - s.vx, dvy = vy - s.vy;
    double radial = (dvx * v.rx + dvy * v.ry) / v.d;
    double turn = deg((dvy * v.rx - dvx * v.ry) / v.d);
    if (s.mode == SEE_EXACT) {
        put_number(w, s, shown * radial);
        put_number(w, s, turn);
        return;
    }
    put_number(w, s, shown * q(radial, 0.02));
    put_number(w, s, turn == 0.0 ? 0.0 : q(turn, 0.1));
}

enum Seen { NOT_SEEN = 0, IN_CONE = 1, CLOSE = 2 };

// One object: in the cone by its name, close by its capital name, otherwise not at all.
Seen put_object(Writer &w, const SeeSetup &s, const Sight &v, const char *name, const char *close, double step,
                double &shown)
{
    // A seen object is left without its closing parenthesis, so the caller can append changes and
    // must then write it. shown is set only when the object is seen.
    bool in_cone = std::fabs(v.alpha) < cone_of(s.view_width) / 2 && v.d < OBSERVATION_LIMIT;
    if (!in_cone && v.d > VISIBLE_DISTANCE)
        return NOT_SEEN;
    shown = shown_distance(s, v.d, step);
    w.put(" ((%s)", in_cone ? name : close);
    if (!s.low_quality)
        put_number(w, s, shown);
    put_direction(w, s, shown_direction(s, v.alpha));
    return in_cone ? IN_CONE : CLOSE;
}

void put_lines(Writer &w, const SeeSetup &s)
{
    struct Line {
        const char *name;
        bool vertical;
        double at;
    };
    const Line lines[] = {{"l l", true, -52.5}, {"l r", true, 52.5}, {"l t", false, -34}, {"l b", false, 34}};
    bool inside = std::fabs(s.x) < 52.5 && std::fabs(s.y) < 34;
    int reported = 0;
    double h = s.body + s.neck;
    for (const Line &l : lines) {
        // n is the direction of the perpendicular from the observer to the line, a the signed
        // offset to it. At (0, 0) with the head at 30 degrees, the right line has n = 0, a = 52.5
        // and sa = -30.
        double n, a;
        if (l.vertical) {
            n = l.at < 0 ? (s.x < -52.5 ? 0 : 180) : (s.x > 52.5 ? 180 : 0);
            a = l.at - s.x;
        } else {
            n = l.at < 0 ? (s.y < -34 ? 90 : -90) : (s.y > 34 ? -90 : 90);
            a = l.at - s.y;
        }
        double sa = normalize_deg(n - h);
        // From 90 degrees on, the gaze runs along the line or away from it and never meets it.
        // This also keeps the cosine below away from 0.
        if (std::fabs(sa) >= 90)
            continue;
        double t = std::tan(sa * PI_ / 180);
        if (l.vertical) {
            double y = s.y - a * t;
            if (y < -34 || y > 34)
                continue;
        } else {
            double x = s.x + a * t;
            if (x < -52.5 || x > 52.5)
                continue;
        }
        // In the example the gaze meets the line at y = 30.3, d is 52.5 / cos(-30) = 60.6, shown
        // as 60.3 after quantising, and dir is -30 + 90 = 60.
        double d = std::fabs(a / std::cos(sa * PI_ / 180));
        double dir = sa > 0 ? sa - 90 : sa + 90;
        w.put(" ((%s)", l.name);
        if (!s.low_quality)
            put_number(w, s, shown_distance(s, d, QUANTIZE_STEP_L));
        put_direction(w, s, dir);
        w.put(")");
        // A gaze from inside the field leaves through one line; from outside it crosses two, in
        // and out. The cap also keeps a gaze through a corner from reporting a second line from
        // inside.
        if (++reported == (inside ? 1 : 2))
            break;
    }
}

}  // namespace

// For d = 25 and step 0.1 the logarithm 3.219 rounds to 3.2, exp gives 24.53 and the result is
// 24.5. The 1e-10 keeps the logarithm finite at distance 0.
double server_quantise(double d, double step) { return q(std::exp(q(std::log(d + 1e-10), step)), 0.1); }

int write_see(char *buf, int size, int time, const SeeSetup &s)
{
    Writer w{buf, size, 0, true};
    w.put("(see %d", time);
    if (s.flags) {
        for (const Mark &m : marks) {
            Sight v = sight_of(s, m.x, m.y);
            double shown;
            Seen seen = put_object(w, s, v, m.name, m.goal ? "G" : "F", QUANTIZE_STEP_L, shown);
            if (seen == NOT_SEEN)
                continue;
            if (seen == IN_CONE && shown < 20 && !s.low_quality)
                put_changes(w, s, v, shown, 0, 0);
            w.put(")");
        }
    }
    if (s.ball) {
        Sight v = sight_of(s, s.ball->x, s.ball->y);
        double shown;
        Seen seen = put_object(w, s, v, "b", "B", QUANTIZE_STEP, shown);
        if (seen != NOT_SEEN) {
            // The limit is on the shown distance: a ball at 19.5 shows as 20.1 and gets no
            // changes.
            if (seen == IN_CONE && shown < 20 && !s.low_quality)
                put_changes(w, s, v, shown, s.ball->vx, s.ball->vy);
            w.put(")");
        }
    }
    for (int i = 0; i < s.player_count; i++) {
        const SeenPlayer &p = s.players[i];
        Sight v = sight_of(s, p.x, p.y);
        // The test of put_object repeated, because a player's name depends on the shown distance
        // and so has to be chosen after it.
        bool in_cone = std::fabs(v.alpha) < cone_of(s.view_width) / 2 && v.d < OBSERVATION_LIMIT;
        if (!in_cone && v.d > VISIBLE_DISTANCE)
            continue;
        double shown = shown_distance(s, v.d, QUANTIZE_STEP);
        // Far players lose their number, then their team (the nearer choice of the server's draw).
        char name[96];
        if (!in_cone)
            std::snprintf(name, sizeof name, "P");
        else if (shown >= 40)
            std::snprintf(name, sizeof name, "p");
        else if (shown >= 20)
            std::snprintf(name, sizeof name, "p \"%s\"", p.team);
        else
            std::snprintf(name, sizeof name, "p \"%s\" %d%s", p.team, p.unum, p.goalie ? " goalie" : "");
        w.put(" ((%s)", name);
        if (!s.low_quality)
            put_number(w, s, shown);
        put_direction(w, s, shown_direction(s, v.alpha));
        if (in_cone && shown < 20 && !s.low_quality) {
            put_changes(w, s, v, shown, p.vx, p.vy);
            put_direction(w, s, normalize_deg(p.body - s.body - s.neck));
            put_direction(w, s, normalize_deg(p.body + p.neck - s.body - s.neck));
        }
        w.put(")");
    }
    if (s.lines)
        put_lines(w, s);
    w.put(")");
    if (!w.ok || w.len + 1 >= size)
        return -1;
    buf[w.len] = '\0';  // every datagram ends with a NUL
    return w.len;
}

int write_sense_body(char *buf, int size, const SenseBodyText &b)
{
    // snprintf returns the wanted length, so n >= size means the text was cut; the caller then
    // gets -1.
    int n = std::snprintf(buf, static_cast<size_t>(size),
                          "(sense_body %d (view_mode %s %s) (stamina %g %g) (speed %g %g) (head_angle %d) "
                          "(kick %d) (dash %d) (turn %d) (say %d) (turn_neck %d))",
                          b.time, b.quality, b.width, b.stamina, b.effort, b.speed, b.speed_dir, b.head_angle,
                          b.kick, b.dash, b.turn, b.say, b.turn_neck);
    return n < 0 || n >= size ? -1 : n;
}
