/*
 * Turns a target, an arrival speed and the opponents' nearness into one kick command for the
 * cycle. The vector work rests on one sum: the ball's next velocity is its present one plus the
 * kick, so each kick is the wanted velocity minus the present one. kick_to_point tries a single
 * kick first, then lets the opponent's arrival time choose between stopping the ball, the two-kick
 * plan and a full-power kick. That plan lives in world.kick between cycles, so multi_kick must be
 * called again in the next cycles to finish it.
 */
#include "skills/kicking.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "init/server_params.h"
#include "skills/primitives.h"
#include "world/ball_control.h"
#include "world/geometry.h"
#include "world/kick_model.h"
#include "world/world_queries.h"
#include "world/world_state.h"

namespace {

// Without a known ball motion we assume a slow ball in some direction rather than none.
PolarVector fallback_velocity()
{
    // Whole degrees from -180 to 179, drawn anew on each call, so two calls in one cycle can
    // disagree.
    double deg = static_cast<double>(std::rand() % 360 - 180);
    return {0.1 * server_params.ball_speed_max, deg_to_rad(deg)};
}

bool ball_motion_known() { return !is_dir_err(world.field.ball.vdir); }

PolarVector ball_position() { return {world.field.ball.dist, world.field.ball.dir}; }

bool in_opponent_penalty_area(double x, double y)
{
    return in_rectangle(x, y, 36.0, -20.16, 52.5, 20.16);
}

// Stopping first is wiser when there is time, the kick need not be sent at once and the ball
// would have to turn around: shared by the single-kick and the hard-kick cases.
bool stop_first_pays(int careful, double target_dir, double ball_motion_dir)
{
    // A stop costs a cycle, so it is ruled out in the opponent's penalty area and in "shoot". More
    // than 90 degrees between target and motion means that part of the kick would go into braking:
    // a target at 0 with the ball moving at 120 degrees qualifies, at 80 it does not.
    return careful && !in_opponent_penalty_area(world.self.x, world.self.y) &&
           world.decision.current_behaviour != BH_SHOOT &&
           std::fabs(normalize_angle(target_dir - ball_motion_dir)) > PI / 2;
}

int kick_result(int written) { return written ? KICK_WRITTEN : KICK_REFUSED; }

// The length of k is an acceleration, not a power; the conversion belongs here, so callers pass
// plain kick vectors.
int kick_along(PolarVector k) { return kick(power_for_acceleration(k.dist), k.dir); }

int kick_full_toward(double dir) { return kick(server_params.maxpower, kick_toward_direction(dir).dir); }

double shootable_distance()
{
    const Formation *f = world.self.current_formation;
    if (!f)
        f = world.self.formations[SLOT_NEUTRAL];
    return f ? f->shootable : 0.0;
}

}  // namespace

PolarVector ball_velocity_body()
{
    const BallState &b = world.field.ball;
    if (!ball_motion_known())
        return fallback_velocity();
    // vdir is measured from the line to the ball, so b.dir is added to make it relative to the
    // body.
    return {b.vel, normalize_angle(b.vdir + b.dir)};
}

double travel_from_max(double v)
{
    const ServerParams &sp = server_params;
    if (v < 0.0 || v > sp.ball_speed_max)
        return 0.0;
    // A ball at speed s loses the share (1 - decay) each cycle and rolls s / (1 - decay) in all;
    // the difference of two such rolls is the distance between two speeds. With a maximum of 2.7
    // and decay 0.94, slowing to 0.9 takes 1.8 / 0.06 = 30 m.
    return (sp.ball_speed_max - v) / (1.0 - sp.ball_decay);
}

double travel_between(double s0, double s1)
{
    if (s0 < s1)
        return 0.0;
    return std::max((s0 - s1) / (1.0 - server_params.ball_decay), 0.0);
}

double full_kick_roll()
{
    const ServerParams &sp = server_params;
    return travel_between(std::min(kick_acceleration(sp.maxpower), sp.ball_speed_max), 0.0);
}

double speed_after(double d, double s0) { return std::max(s0 - (1.0 - server_params.ball_decay) * d, 0.0); }

double cycles_to_travel(double d, double s0)
{
    const ServerParams &sp = server_params;
    if (s0 < 0.01)
        return 100.0;
    double q = 1.0 - d * (1.0 - sp.ball_decay) / s0;
    if (q < 0.01)
        return 100.0;  // the ball never gets that far: no time, as for a still ball
    // After n cycles the ball has rolled s0 * (1 - decay^n) / (1 - decay), so decay^n equals q.
    // For d = 10, s0 = 2 and decay 0.94, q is 0.7 and n about 5.8.
    return std::log(q) / std::log(sp.ball_decay);
}

namespace {

// The arrival time is worked out on the first request under a hold, not when the hold begins;
// known tells whether cycles is filled.
struct ArrivalHold {
    int on;
    int known;
    int cycles;
};

ArrivalHold arrival_hold;

int work_out_opponent_arrival()
{
    const ServerParams &sp = server_params;
    PolarVector ball = ball_position();
    PlayerState *opp = nearest_opp_to_point(ball, 11.0 * sp.player_speed_max);
    if (!opp)
        return 11;
    PolarVector opp_pos = {opp->dist, opp->dir};
    double d = polar_sub(ball, opp_pos).dist;
    // The goalie reaches the ball with its catch, other opponents only with a kick.
    double r = opp == find_opp_goalie() ? sp.catchable_area_l : sp.kickable_margin;
    if (!is_dir_err(opp->fdir) && !is_dir_err(opp->vdir)) {
        double motion_dir = normalize_angle(opp->vdir + opp->dir);
        if (std::fabs(std::sin(motion_dir)) > r / (d + sp.player_rand))
            d += sp.player_speed_max;  // it has to turn first
    }
    double since_seen = std::fabs(static_cast<double>(world.self.body_time - opp->time));
    // An old sighting is made up for by letting the opponent have run at half its top speed since
    // then, up to a cap.
    double u = std::min(sp.player_speed_max * 0.5 * since_seen,
                        std::fabs(opp->dist - 3.0 - sp.player_speed_max));
    // The floor keeps the distance above zero, so the answer is at least 1. With d = 4, u = 1, r =
    // 0.7 and a top speed of 1, 2.3 m remain and the result is 3.
    d = std::max(d - (u + r), 2.0 * sp.player_size);
    return static_cast<int>(std::ceil(d / sp.player_speed_max));
}

}  // namespace

// Both switching on and switching off forget the stored time, so one decision step cannot see the
// value of another.
void hold_opponent_arrival(int on) { arrival_hold = {on, 0, 0}; }

int opponent_arrival_cycles()
{
    ArrivalHold &h = arrival_hold;
    if (h.on && h.known)
        return h.cycles;
    int n = work_out_opponent_arrival();
    if (h.on) {
        h.known = 1;
        h.cycles = n;
    }
    return n;
}

PolarVector kick_toward_direction(double c)
{
    const BallState &b = world.field.ball;
    PolarVector v = ball_motion_known() ? PolarVector{b.vel, b.vdir} : fallback_velocity();
    double a = kick_acceleration(server_params.maxpower);
    // The angle between the ball's motion and c. Cancelling the sideways motion needs a *
    // sin(correction) = v * sin(e): a ball at speed 1 going square to c, kicked with 2, needs 30
    // degrees.
    double e = normalize_angle(normalize_angle(b.dir - c) + v.dir);
    // The kick's sideways part cancels the ball's sideways motion against c.
    double correction = a < 0.001 ? 0.0 : triangle_angle(v.dist, a, e);
    return {a, normalize_angle(c - correction)};
}

PolarVector kick_vector_to(PolarVector target, double end_speed)
{
    PolarVector r = polar_sub(target, ball_position());
    // The starting speed that still leaves end_speed after the roll: 10 m at decay 0.94 with end
    // speed 1 needs 0.6 + 1 = 1.6.
    PolarVector wanted = {(1.0 - server_params.ball_decay) * r.dist + end_speed, r.dir};
    return polar_sub(wanted, ball_velocity_body());
}

int single_kick_to(PolarVector target, double end_speed, PolarVector *out)
{
    const ServerParams &sp = server_params;
    if (!out || end_speed < 0.0 || end_speed > sp.ball_speed_max || target.dist > travel_from_max(end_speed))
        return 0;
    PolarVector k = kick_vector_to(target, end_speed);
    double a = kick_acceleration(sp.maxpower);
    // In "shoot" a kick too weak for the wanted speed is accepted, as the ball may arrive slower
    // than end_speed. In other behaviours such a kick gives 0 and *out stays unwritten.
    if (world.decision.current_behaviour == BH_SHOOT && a > 0.75 * sp.ball_speed_max) {
        *out = k;  // the kick primitive limits the power
        return 1;
    }
    if (a < k.dist)
        return 0;
    *out = k;
    return 1;
}

PolarVector place_ball_vector(PolarVector point)
{
    // Next cycle the ball is at its place plus velocity plus kick. A ball 0.5 ahead rolling
    // forward at 0.2 needs a kick of 0.2 to be at 0.9.
    return polar_sub(polar_sub(point, ball_position()), ball_velocity_body());
}

namespace {

double best_kick_speed(double dir)
{
    const ServerParams &sp = server_params;
    int n = opponent_arrival_cycles();
    // What one kick gives now, the present motion included; more time before the opponent comes
    // can only raise it.
    double s = std::min(polar_add(kick_toward_direction(dir), ball_velocity_body()).dist, sp.ball_speed_max);
    if (n == 2)
        s = std::max(s, kick_acceleration(sp.maxpower));
    else if (n > 2)
        s = std::max(s, 0.85 * sp.ball_speed_max);  // time for two kicks
    return s;
}

}  // namespace

double best_kick_cycles(double d, double dir) { return cycles_to_travel(d, best_kick_speed(dir)); }

double best_kick_speed_at(double d, double dir) { return speed_after(d, best_kick_speed(dir)); }

double best_kick_reach(double dir, double end_speed) { return travel_between(best_kick_speed(dir), end_speed); }

int kick_to_point(PolarVector target, double end_speed, int careful)
{
    // Cleared on every call, also when the hard kick takes over: the pass reads it afterwards.
    world.kick.kick_prepared_only = 0;
    if (is_dir_err(target.dir))
        return KICK_REFUSED;
    if (!ball_is_controllable())
        return KICK_NOT_CONTROLLABLE;
    // Even at top speed the ball would arrive slower than end_speed, so the arrival speed is given
    // up. An end_speed out of range gives a reach of 0 and ends here too.
    if (travel_from_max(end_speed) < target.dist)
        return kick_hard(target.dir, careful);

    PolarVector vb = ball_velocity_body();
    int n = opponent_arrival_cycles();
    PolarVector k;
    if (single_kick_to(target, end_speed, &k)) {
        // Stopping needs the opponent at least two cycles away, one for the stop and one for the
        // kick after it.
        if (n > 1 && stop_first_pays(careful, target.dir, vb.dir)) {
            stop_ball();
            world.kick.kick_prepared_only = 1;
            return KICK_PREPARED;
        }
        return kick_result(kick_along(k));
    }
    if (n > 2)
        return multi_kick(target, end_speed) ? KICK_WRITTEN : KICK_PREPARED;
    if (n == 2 && stop_first_pays(careful, target.dir, vb.dir)) {
        stop_ball();
        world.kick.kick_prepared_only = 1;
        return KICK_PREPARED;
    }
    // One kick is too weak and there is no time to prepare: full power in the right direction,
    // whatever speed results.
    return kick_result(kick_full_toward(target.dir));
}

int kick_hard(double dir, int careful)
{
    const ServerParams &sp = server_params;
    if (is_dir_err(dir))
        return KICK_REFUSED;
    if (!ball_is_controllable())
        return KICK_NOT_CONTROLLABLE;
    PolarVector k = kick_toward_direction(dir);
    double s = polar_add(k, ball_velocity_body()).dist;
    int n = opponent_arrival_cycles();
    if (n < 3) {
        if (n == 2 && s < 0.7 * sp.ball_speed_max && stop_first_pays(careful, dir, ball_velocity_body().dir)) {
            stop_ball();
            return KICK_PREPARED;
        }
        return kick_result(kick_along(k));
    }
    // multi_kick wants a point, not a direction, so the formation's shooting distance supplies
    // one.
    PolarVector far = {shootable_distance(), dir};
    return multi_kick(far, 0.7 * sp.ball_speed_max) ? KICK_WRITTEN : KICK_PREPARED;
}

int multi_kick(PolarVector target, double end_speed)
{
    const ServerParams &sp = server_params;
    const SelfState &me = world.self;
    const BallState &b = world.field.ball;
    KickState &ks = world.kick;
    PolarVector ball = ball_position();
    // My own move in one cycle, taken as straight ahead or straight back. The places wanted for
    // the ball are fixed to my body, so they must be shifted by it.
    PolarVector m = {me.speed, me.speed_dir <= PI / 2 ? 0.0 : PI};

    // A pre-kick placed at body_time 100 can be followed up until 102; at 103 the plan is dropped.
    if (ks.two_kick_pending && me.body_time - ks.two_kick_started > 2)
        ks.two_kick_pending = 0;
    // The pre-kick point: in front toward the target, safely inside the kickable area.
    PolarVector pre = {sp.kickable_margin - 1.2 * (sp.player_rand + sp.ball_rand), target.dir};
    ks.kick_prepared_only = 0;

    // The final kick waits until the ball is seen moving within 60 degrees of the target
    // direction, the sign that the pre-kick worked.
    if (ks.two_kick_pending && ball_motion_known() &&
        std::fabs(normalize_angle(target.dir - b.dir - b.vdir)) < PI / 3) {
        ks.two_kick_pending = 0;
        PolarVector k;
        if (single_kick_to(target, end_speed, &k))
            return kick_along(k);
        return kick_full_toward(target.dir);
    }

    PolarVector pre_next = polar_add(pre, m);    // where the pre-kick point will be after my move
    PolarVector ball_next = polar_sub(ball, m);  // the ball as seen from where I will be
    double max_accel = kick_acceleration(sp.maxpower);
    PolarVector k1 = place_ball_vector(pre_next);
    // The pre-kick must be within one kick's strength and move the ball a worthwhile way: with a
    // top speed of 2.7, a ball within 0.54 m of the point gets none.
    if (k1.dist < max_accel && polar_sub(ball, pre_next).dist > 0.2 * sp.ball_speed_max) {
        ks.two_kick_pending = 1;
        ks.two_kick_started = me.body_time;
        ks.kick_prepared_only = 1;
        return kick_along(k1);
    }

    ks.two_kick_pending = 0;
    // From here the kick only brings the ball round or stops it: the pass is still to come.
    ks.kick_prepared_only = 1;
    double side = sp.player_size + sp.ball_size + 2.5 * (sp.player_rand + sp.ball_rand);
    // Two places beside and behind me, 135 degrees either way from the target, just far enough out
    // to clear my body despite the noise. The ball is led round through the nearer one.
    PolarVector q1 = {side, normalize_angle(target.dir - 3 * PI / 4)};
    PolarVector q2 = {side, normalize_angle(target.dir + 3 * PI / 4)};
    if (normalize_angle(target.dir - ball_next.dir) < 0.0)
        std::swap(q1, q2);

    // Within 45 degrees of either place the ball counts as brought round; a moving one is stopped
    // before it is pushed on.
    if (std::fabs(normalize_angle(b.dir - q1.dir)) < PI / 4 || std::fabs(normalize_angle(b.dir - q2.dir)) < PI / 4) {
        if (b.vel > sp.player_rand + sp.ball_rand)
            return stop_ball();
        // The ball lies still beside me: push it halfway to the pre-kick point.
        PolarVector half = polar_sub(pre_next, ball);
        PolarVector mid = polar_add(ball, {half.dist / 2.0, half.dir});
        // The halfway point may fall inside my body, where the ball would collide with me; it is
        // then moved outward to this distance along the same direction.
        double clear = sp.player_size + sp.ball_size + sp.player_rand + sp.ball_rand;
        if (mid.dist <= clear)
            mid.dist = clear;
        return kick_along(place_ball_vector(mid));
    }

    PolarVector q = polar_sub(q1, ball_next).dist > polar_sub(q2, ball_next).dist ? q2 : q1;
    PolarVector q_next = polar_add(q, m);
    PolarVector k = place_ball_vector(q_next);
    if (k.dist <= max_accel)
        return kick_along(k);
    // Too far for one kick: full power toward the place, and the next call plans again from where
    // the ball then is.
    return kick_full_toward(polar_sub(q_next, ball).dir);
}

int stop_ball()
{
    const SelfState &me = world.self;
    const BallState &b = world.field.ball;
    if (ball_motion_known()) {
        // The ball then moves with me.
        PolarVector k = polar_sub({me.speed, me.speed_dir}, ball_velocity_body());
        return kick_along(k);
    }
    // With the motion unknown there is nothing to cancel. A kick at -body_dir goes along field
    // direction 0, toward the opponent's end; without a known body direction the ball is kicked
    // back toward me.
    double dir = is_dir_err(me.body_dir) ? normalize_angle(b.dir + PI) : normalize_angle(-me.body_dir);
    return kick(server_params.maxpower, dir);
}
