#include "skills/primitives.h"

#include <algorithm>
#include <cmath>

#include "init/server_params.h"
#include "skills/kicking.h"
#include "world/ball_control.h"
#include "world/body_model.h"
#include "world/geometry.h"
#include "world/kick_model.h"
#include "world/world_state.h"

namespace {

constexpr double MIN_TURN = deg_to_rad(1.0);

// Any NaN or infinity would reach the server as garbage text.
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

int turn(double moment)
{
    if (!body_slot_free() || !valid_number(moment) || std::fabs(moment) < MIN_TURN)
        return 0;
    CommandSlot &s = world.slots.body_slot;
    s.turn_moment = normalize_angle(moment);
    s.type = CMD_TURN;
    return 1;
}

// At the stamina threshold a dash spends at most this share of a cycle's recovery.
constexpr double DASH_FLOOR = 0.5;

int dash(double power)
{
    if (!body_slot_free() || !valid_number(power) || std::fabs(power) < 0.001)
        return 0;
    const ServerParams &sp = server_params;
    const SelfState &me = world.self;
    double p = std::clamp(power, sp.minpower, sp.maxpower);
    // The cap adds the magnitudes as if the dash were along the current motion.
    double drift = me.speed * sp.player_decay;
    if (std::fabs(p) * me.effort * sp.dash_power_rate + drift > sp.player_speed_max) {
        double capped = (sp.player_speed_max - drift) / (sp.dash_power_rate * me.effort);
        p = std::clamp(p < 0.0 ? -capped : capped, sp.minpower, sp.maxpower);
    }
    // A dash that leaves the stamina at or below the threshold costs recovery and effort for the
    // rest of the half (the server never gives them back): in whole matches our forwards ended
    // each half at recovery 0.6 and effort 0.67, and scored a third as much in its second part.
    // Dash only what keeps above it (the recovery refills that much each cycle); at the
    // threshold, half of what a cycle refills, so that the stamina climbs back over it.
    double spare = std::max(me.stamina - sp.recover_dec_thr * sp.stamina_max - 1.0, DASH_FLOOR * sp.stamina_inc_max);
    double cost = dash_stamina_cost(p);
    if (cost > spare)
        p *= spare / cost;
    CommandSlot &s = world.slots.body_slot;
    s.dash_power = p;
    s.type = CMD_DASH;
    return 1;
}

int kick(double power, double direction)
{
    // The server ignores a kick at a ball out of reach, and the cycle's body command is lost.
    if (!body_slot_free() || !valid_number(power) || !valid_number(direction) || !ball_is_kickable())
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

int move(double x, double y)
{
    if (!body_slot_free() || !valid_number(x) || !valid_number(y) || x < -52.5 || x > 52.5 || y < -34.0 ||
        y > 34.0)
        return 0;
    if (world.decision.current_behaviour == BH_GOALIE_AFTER_CATCH_BALL &&
        ++world.goalie_moves_used > server_params.goalie_max_moves)
        return 0;
    CommandSlot &s = world.slots.body_slot;
    s.move_x = x;
    s.move_y = y;
    s.type = CMD_MOVE;
    return 1;
}

int catch_ball(double direction)
{
    if (!body_slot_free() || !valid_number(direction) || world.catch_ban_left > 0 ||
        world.field.play_mode != PM_PLAY_ON)
        return 0;
    world.catch_ban_left = server_params.catch_ban_cycle;
    CommandSlot &s = world.slots.body_slot;
    s.catch_direction = normalize_angle(direction);
    s.type = CMD_CATCH;
    return 1;
}

int turn_neck(double angle)
{
    if (world.slots.neck_slot.type != CMD_NONE || !valid_number(angle) || std::fabs(angle) < MIN_TURN)
        return 0;
    const ServerParams &sp = server_params;
    double neck = world.self.neck_angle;
    double a = std::clamp(angle, sp.minneckmoment, sp.maxneckmoment);
    a = std::clamp(neck + a, sp.minneckang, sp.maxneckang) - neck;
    CommandSlot &s = world.slots.neck_slot;
    s.neck_angle = normalize_angle(a);
    s.type = CMD_TURN_NECK;
    return 1;
}
