#include "skills/primitives.h"

#include <algorithm>
#include <cmath>

#include "init/server_params.h"
#include "skills/kicking.h"
#include "world/geometry.h"
#include "world/kick_model.h"
#include "world/world_state.h"

// The kick primitive needs the kick model and the kicking skill; apart from the other
// primitives it is linked in only where kicks are made.

namespace {

bool valid_number(double v) { return std::isfinite(v); }

bool body_slot_free() { return world.slots.body_slot.type == CMD_NONE; }

// When an opponent can kick the ball too, the kick is replaced by the strongest one toward
// where the ball should go: forward along the resulting motion, or away from the own goal.
void correct_contested_kick(double &power, double &direction)
{
    const SelfState &me = world.self;
    const BallState &ball = world.field.ball;
    double a = power * server_params.kick_power_rate * kick_effectiveness();
    PolarVector kick_vec = a >= 0.0 ? PolarVector{a, direction} : PolarVector{-a, normalize_angle(direction + PI)};
    PolarVector result = kick_vec;
    if (!is_dir_err(ball.vdir))
        result = polar_add(kick_vec, {ball.vel, normalize_angle(ball.vdir + ball.dir)});
    double wanted;
    if (me.x > 0.0 || std::fabs(normalize_angle(direction + me.body_dir)) < PI / 2) {
        wanted = result.dir;
    } else {
        wanted = (1.0 - ramp(std::fabs(me.y), 0.0, 27.2)) * PI / 5.0;
        if (me.y < 0.0)
            wanted = -wanted;
    }
    PolarVector k = kick_toward_direction(wanted);
    direction = k.dir;
    power = kick_effectiveness() < 0.001 ? 0.0 : server_params.maxpower;
}

}  // namespace

int kick(double power, double direction)
{
    if (!body_slot_free() || !valid_number(power) || !valid_number(direction))
        return 0;
    if (world.opp1_time == 0)
        correct_contested_kick(power, direction);
    // A kick without force only wastes the cycle's body command.
    if (!valid_number(power) || !valid_number(direction) || power == 0.0)
        return 0;
    if (power < 0.0) {
        power = -power;
        direction = normalize_angle(direction + PI);
    }
    const ServerParams &sp = server_params;
    power = std::min(power, sp.maxpower);
    direction = std::clamp(direction, sp.minmoment, sp.maxmoment);
    CommandSlot &s = world.slots.body_slot;
    s.kick_power = power;
    s.kick_direction = normalize_angle(direction);
    s.type = CMD_KICK;
    return 1;
}

