/*
 * Bounds what is taken from a teammate's say and writes a reported ball into the ball memory in
 * both its field form and its relative form, moved on by my own last movement when the caller asks
 * for it.
 */
#include "comm/heard_reports.h"

#include <cmath>
#include <cstring>

#include "world/body_model.h"
#include "world/geometry.h"
#include "world/object_memory.h"
#include "world/world_state.h"

namespace {

// The own movement of the cycle that just ended, as the ball memory advances with it.
PolarVector last_cycle_motion(double *turn)
{
    const CommandSlot &c = world.self.last_body_command;
    double d = dash_distance(c.type == CMD_DASH ? c.dash_power : 0.0);
    *turn = c.type == CMD_TURN ? turn_effect(c.turn_moment) : 0.0;
    // A backward dash becomes a positive distance at PI: -0.4 gives {0.4, PI}.
    if (d < 0.0)
        return {-d, PI};
    return {d, 0.0};
}

}  // namespace

bool sane(double v) { return std::isfinite(v) && std::fabs(v) <= HEARD_VALUE_LIMIT; }
bool sane(Vector2 v) { return sane(v.x) && sane(v.y); }

bool copy_heard(const char *text, char (&buf)[HEARD_TEXT_MAX + 1])
{
    if (!text)
        return false;
    // Looking one past the limit tells 512 characters, which fit, from 513, which are refused.
    std::size_t n = strnlen(text, HEARD_TEXT_MAX + 1);
    if (n > HEARD_TEXT_MAX)
        return false;
    std::memcpy(buf, text, n);
    buf[n] = '\0';
    return true;
}

void take_heard_ball(int time, Vector2 pos, Vector2 vel, int conf, bool advance)
{
    BallState &b = world.field.ball;
    b.time = time;
    b.conf = conf;
    b.x = pos.x;
    b.y = pos.y;
    b.vx = vel.x;
    b.vy = vel.y;
    PolarVector rel = abs_to_rel(pos);
    b.dist = rel.dist;
    b.dir = rel.dir;
    // Needs b.dir from the position above, as vdir is held against the line of sight.
    PolarVector v = abs_vel_to_rel(vel, b.dir);
    b.vel = v.dist;
    b.vdir = v.dir;
    world.field.heard_update = 1;
    if (advance) {
        double turn;
        PolarVector motion = last_cycle_motion(&turn);
        advance_ball(motion, turn);
    }
}
