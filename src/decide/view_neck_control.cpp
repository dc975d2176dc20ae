/*
 * Chooses how wide the player looks and where its neck points, both steered by the remembered
 * ball. control_view compares the ball's distance with how far it may come within a number of
 * cycles and asks for at most one width change per call. request_look_at stores a wish in
 * world.decision.neck_target; control_neck turns it into a neck command and clears the request.
 * control_neck has to run once the body command is in its slot, because predicted_target_direction
 * reads that slot.
 */
#include "decide/view_neck_control.h"

#include <algorithm>
#include <cmath>

#include "init/server_params.h"
#include "skills/command_requests.h"
#include "skills/primitives.h"
#include "world/body_model.h"
#include "world/geometry.h"
#include "world/world_state.h"

namespace {

constexpr double FELT_DISTANCE = 3.0;  // nearer than this the ball is sensed in any width

bool ball_in_own_penalty_area()
{
    return in_rectangle(world.field.ball.x, world.field.ball.y, -52.5, -20.16, -36.0, 20.16);
}

// How far the ball may come toward me within n cycles: while its confidence lasts at its
// known speed, beyond that at full speed.
double reach_within(double n, double ball_speed)
{
    const ServerParams &sp = server_params;
    bool trusted = !world.field.ball_contested &&
                   (!world.self.is_goalie || world.field.ball_situation == BS_TEAMMATE_NEAREST);
    // With speed 0.5, confidence 1, n 2.5 and the default maxima 2.7 and 1.0, the reach is 1.5 * 1
    // + 3.7 * 1.5 = 7.05.
    double m = trusted ? std::clamp(static_cast<double>(world.decision.last_ball_conf), 0.0, n) : 0.0;
    return (ball_speed + sp.player_speed_max) * m + (sp.ball_speed_max + sp.player_speed_max) * (n - m);
}

void request_width(int width) { request_change_view(width, VIEW_HIGH); }

// Where the target will be relative to the body after the pending body command.
double predicted_target_direction(const NeckTarget &n)
{
    const CommandSlot &body = world.slots.body_slot;
    double d = dash_distance(body.type == CMD_DASH ? body.dash_power : 0.0);
    double turn_angle = body.type == CMD_TURN ? turn_effect(body.turn_moment) : 0.0;
    PolarVector motion{d, turn_angle};
    // A backward dash becomes a positive distance in the opposite direction.
    if (d < 0.0)
        motion = {-d, normalize_angle(turn_angle + PI)};
    PolarVector t = polar_sub(n.target, motion);
    if (world.geometry_error)
        return n.target.dir;
    // The velocity's direction is measured against the line of sight, so the target's own
    // direction is added to bring it into the body's frame.
    if (!is_dir_err(n.velocity.dir)) {
        t = polar_add(t, {n.velocity.dist, normalize_angle(n.velocity.dir + n.target.dir)});
        if (world.geometry_error)
            return n.target.dir;
    }
    t = polar_rotate_back(t, turn_angle);
    return world.geometry_error ? n.target.dir : t.dir;
}

}  // namespace

void control_view()
{
    const ServerParams &sp = server_params;
    const BallState &ball = world.field.ball;
    const SelfState &me = world.self;
    if (ball.time == me.body_time)
        world.decision.last_ball_conf = ball.conf;
    // A forgotten ball's distance means nothing; the search for it sets its own view.
    if (ball.time == TIME_EMPTY)
        return;
    // Without a known direction of motion the ball is taken as fast as it can be one cycle after a
    // full-speed kick.
    double v = is_dir_err(ball.vdir) ? sp.ball_decay * sp.ball_speed_max : ball.vel;
    double d = ball.dist;
    bool goalie = me.is_goalie;
    double x_ramp = ramp(me.x, -52.5, 52.5);

    switch (me.view_width) {
    case VIEW_NARROW: {
        // Widening needs half a cycle more than the narrowing below (2.5 against 2.0, goalie 3.5
        // against 3.0), so a ball near the limit does not flip the width back and forth.
        double horizon = goalie ? 3.5 : 2.5;
        if (d > reach_within(horizon, v) && d > FELT_DISTANCE)
            request_width(VIEW_NORMAL);
        break;
    }
    case VIEW_NORMAL: {
        double horizon = goalie ? 3.0 : 2.0;
        double wide = goalie ? 8.5 : 9.5 - 2.0 * x_ramp;
        if (d < reach_within(horizon, v) || d < FELT_DISTANCE)
            request_width(VIEW_NARROW);
        else if (d > reach_within(wide, v) && d > FELT_DISTANCE && !(goalie && ball_in_own_penalty_area()))
            request_width(VIEW_WIDE);
        break;
    }
    case VIEW_WIDE: {
        double horizon = goalie ? 8.0 : 9.0 - 2.0 * x_ramp;
        if (d < reach_within(horizon, v))
            request_width(d < FELT_DISTANCE ? VIEW_NARROW : VIEW_NORMAL);
        else if (d < FELT_DISTANCE)
            request_width(VIEW_NARROW);
        else if (goalie && ball_in_own_penalty_area())
            request_width(VIEW_NORMAL);
        break;
    }
    default:
        break;
    }
}

void request_look_at(PolarVector target, PolarVector velocity)
{
    if (is_dir_err(target.dir) ||
        std::fabs(target.dir) >= server_params.maxneckang + view_half_width(world.self.view_width))
        return;
    NeckTarget &n = world.decision.neck_target;
    n.requested = 1;
    n.target = target;
    n.velocity = velocity;
}

void control_neck()
{
    NeckTarget &n = world.decision.neck_target;
    const BallState &ball = world.field.ball;
    // With neither a request nor a known ball, the target already stored stays in use.
    if (!n.requested && ball.time != TIME_EMPTY) {
        n.target = {ball.dist, ball.dir};
        n.velocity = {ball.vel, ball.vdir};
    }
    BehaviourId current = world.decision.current_behaviour;
    if (current == BH_GOALIE_AFTER_CATCH_BALL || current == BH_KICKIN)
        turn_neck(-world.self.neck_angle);
    else if (n.target.dist > 0.001 && !is_dir_err(n.target.dir))  // no target yet: leave the neck
        turn_neck(predicted_target_direction(n) - world.self.neck_angle);
    // A request holds for one call only; the next cycle falls back to the ball unless asked again.
    n.requested = 0;
}
