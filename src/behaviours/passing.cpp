/*
 * Carries a pass from the first kick to its outcome and handles receiving one. The pass behaviours
 * pick a target and end speed, and execute_pass does the work as a stage machine in
 * world.pass_exec: 0 idle, 1 kicking, 2 kick written and to be checked next cycle.
 * decision.redecide joins this to the decision step: set on entry it starts the pass anew, set on
 * exit it hands over to a new decision. Receiving works instead from the heard target and a
 * countdown of cycles.
 */
#include "behaviours/passing.h"

#include <algorithm>
#include <cmath>

#include "behaviours/pass_evaluation.h"
#include "behaviours/positioning.h"
#include "behaviours/set_plays.h"
#include "behaviours/shooting.h"
#include "comm/pass_announcements.h"
#include "decide/view_neck_control.h"
#include "init/server_params.h"
#include "log/log_stream.h"
#include "skills/interception.h"
#include "skills/kicking.h"
#include "world/ball_control.h"
#include "world/geometry.h"
#include "world/kick_model.h"
#include "world/world_state.h"

namespace {

constexpr double WING_X = 34.5;
constexpr double WING_Y_CENTRE_FLANK = 20.16;
constexpr double WING_Y_SIDE_FLANK = 12.096;
constexpr double CENTRE_X = 37.5;
constexpr double CENTRE_Y = 6.048;
constexpr double FORWARD_ZONE_X = -10.5;  // receivers beyond it go to the announced point
constexpr double LINE_NEAR = 9.0;         // a target this close to a line is kicked softer

// Set on the first cycle of "pass": the plan is rated once more on the next cycle.
int refresh_pending = 0;


int my_role()
{
    const Formation *f = world.self.current_formation;
    return f ? f->role : ROLE_NONE;
}

Vector2 own_position() { return {world.self.x, world.self.y}; }

Vector2 ball_position() { return {world.field.ball.x, world.field.ball.y}; }

void end_pass()
{
    // Clearing target_known also cuts describe_pass short, so after a pass has ended only its
    // stage is logged.
    world.pass_exec.stage = 0;
    world.pass_exec.target_known = 0;
}

// Softer passes toward a near touch or goal line, the more so the closer the target lies to it.
double line_speed(Vector2 g, double dir, double end_speed)
{
    double m = 52.5 - std::fabs(g.x);
    double l = 34.0 - std::fabs(g.y);
    // The global kick direction is folded into 0 to PI/2: 0 runs along the length of the field,
    // PI/2 straight at a touch line.
    double a = std::fabs(normalize_angle(dir + world.self.body_dir));
    if (a > PI / 2)
        a = PI - a;
    // The goal line counts for kicks within 60 degrees of the long axis, the touch line for those
    // more than 30 degrees off it. A straight forward kick to a point 4.5 m from the goal line,
    // and farther from touch, gets end_speed / 1.5; at 9 m the divisor is 1, so the speed does not
    // jump at the limit.
    if ((m < LINE_NEAR && a < PI / 3) || (l < LINE_NEAR && a > PI / 6))
        return end_speed / (2.0 - std::min(m, l) / LINE_NEAR);
    return end_speed;
}

// Where the ball stands one cycle after the kick now in the body slot.
Vector2 ball_after_kick()
{
    const BallState &b = world.field.ball;
    const CommandSlot &slot = world.slots.body_slot;
    PolarVector v{0.0, 0.0};
    // The ball's velocity is held relative to its own bearing and must be turned into the body
    // frame before the kick is added; an unknown one counts as rest.
    if (!is_dir_err(b.vdir))
        v = polar_rotate({b.vel, b.vdir}, b.dir);
    if (slot.type == CMD_KICK)
        v = polar_add(v, {kick_acceleration(slot.kick_power), slot.kick_direction});
    if (v.dist > server_params.ball_speed_max)
        v.dist = server_params.ball_speed_max;
    return rel_to_abs(polar_add({b.dist, b.dir}, v));
}

const PlayerState *find_mate(int unum)
{
    for (int i = 0; i < world.field.view_ours; i++)
        if (world.field.mates[i].unum == unum && world.field.mates[i].time != TIME_EMPTY)
            return &world.field.mates[i];
    return nullptr;
}

}  // namespace

int pass()
{
    DecisionState &d = world.decision;
    PassPlan &plan = world.pass_plan;
    // The cycle after the start rates the plan again, so the target can still move or vanish while
    // the kick is prepared. If redecide is set the pass is starting anew, and a flag left by an
    // earlier one is only dropped.
    if (refresh_pending) {
        refresh_pending = 0;
        if (!d.redecide)
            choose_pass();
    }
    if (!plan.valid) {
        if (std::fabs(world.self.y) < 0.4 * 34.0)  // exactly 13.6 counts as below
            return pass_to_std_wing();
        return pass_to_std_center();
    }
    // Must come before execute_pass, which clears redecide. A receiver no longer in memory gets no
    // look request; a plan without a receiver looks at the target point.
    if (d.redecide) {
        if (plan.receiver != -1) {
            if (const PlayerState *p = find_mate(plan.receiver))
                request_look_at({p->dist, p->dir}, {p->vel, p->vdir});
        } else {
            request_look_at(plan.target, {0.0, 0.0});
        }
        refresh_pending = 1;
    }
    return execute_pass(plan.target, plan.end_speed, plan.through, plan.receiver);
}

int pass_to_std_wing()
{
    world.pass_plan.valid = 0;
    double y;
    switch (world.self.current_formation ? world.self.current_formation->flank : FLANK_C) {
    case FLANK_R:
        y = -WING_Y_SIDE_FLANK;
        break;
    case FLANK_L:
        y = WING_Y_SIDE_FLANK;
        break;
    default:
        // The wing opposite the passer's side: from y 5 the target is y -20.16.
        y = world.self.y >= 0.0 ? -WING_Y_CENTRE_FLANK : WING_Y_CENTRE_FLANK;
        break;
    }
    return execute_pass(abs_to_rel({WING_X, y}), server_params.player_speed_max, 1, -1);
}

int pass_to_std_center()
{
    world.pass_plan.valid = 0;
    double y = world.self.y > 0.0 ? -CENTRE_Y : CENTRE_Y;
    return execute_pass(abs_to_rel({CENTRE_X, y}), 1.25 * server_params.player_speed_max, 1, -1);
}

int execute_pass(PolarVector target, double end_speed, int through, int receiver)
{
    DecisionState &d = world.decision;
    PassExecution &pe = world.pass_exec;
    if (d.redecide) {
        d.redecide = 0;
        pe.stage = 1;
        pe.first_cycle = 1;
        pe.target_known = 0;
    } else {
        pe.first_cycle = 0;
    }
    pe.through = through;
    pe.receiver = receiver;

    bool known = body_dir_known();
    Vector2 g = known ? rel_to_abs(target) : Vector2{0.0, 0.0};
    // The kick went out last cycle and is now checked: a ball near its predicted place ends the
    // pass, one out of reach is chased, and one still controllable falls through to be kicked
    // again.
    if (pe.stage == 2) {
        announce_pass(0);
        // A forward who played a through ball runs on himself: the behaviour is switched here,
        // with redecide left at 0 so that the switch stands.
        if (my_role() == ROLE_F && pe.through) {
            d.current_behaviour = BH_FAST_ATTACKING;
            d.redecide = 0;
            d.cycles_since_decision = 0;
            end_pass();
            return 1;
        }
        if (known && vec_distance(pe.expected_ball, ball_position()) <
                         server_params.player_rand + server_params.ball_rand) {
            d.redecide = 1;
            end_pass();
            return 1;
        }
        if (!ball_is_controllable()) {
            intercept_ball();
            d.redecide = 1;
            end_pass();
            return 1;
        }
    } else if (known) {
        end_speed = line_speed(g, target.dir, end_speed);
    }

    int r = kick_to_point(target, end_speed, pe.first_cycle);
    // The first kick of a two-kick plan is written like a pass but only prepares the ball.
    if (r == KICK_WRITTEN && world.kick.kick_prepared_only)
        r = KICK_PREPARED;
    switch (r) {
    case KICK_WRITTEN:
        if (known) {
            pe.target_known = 1;
            // Kept in field coordinates, since the body may have turned by the time the next cycle
            // compares the ball with expected_ball.
            pe.global_target = g;
            pe.expected_ball = ball_after_kick();
        } else {
            pe.target_known = 0;
        }
        announce_pass(1);
        pe.stage = 2;
        break;
    case KICK_PREPARED:
        if (!world.kick.kick_prepared_only)
            announce_before_pass();
        pe.stage = 1;
        break;
    case KICK_NOT_CONTROLLABLE:
        intercept_ball();
        d.redecide = 1;
        end_pass();
        break;
    default:
        d.redecide = 1;
        end_pass();
        break;
    }
    world.behaviour_target = target;
    return 0;
}

void describe_pass()
{
    const PassExecution &pe = world.pass_exec;
    log_text("at stage ");
    log_int(pe.stage);
    if (!pe.target_known)
        return;
    log_text(" to vector ");
    log_polar(abs_to_rel(pe.global_target));
    if (pe.receiver != -1) {
        log_text(" for unum ");
        log_int(pe.receiver);
    }
    if (pe.through)
        log_text(" <on go>");
}

int run_for_on_go()
{
    double psm = server_params.player_speed_max;
    double km = server_params.kickable_margin;
    if (!body_dir_known()) {
        // The lead point cannot be placed on the field; turning to the ball brings a new sight.
        see_ball();
        return 0;
    }
    Vector2 lead = rel_to_abs(lead_point(world.self.x, world.self.y));
    double speed = psm;
    // Near the line the run slows so as to reach it in four cycles, not to cross it early.
    double offside = world.field.offside_line;
    // The gap is measured from the lead point, not from the runner. With player_speed_max 1 and
    // the lead point 2 m short of the line the speed is 0.5; on or past the line it is 0.
    if (offside - lead.x < 4.0 * psm)
        speed = std::max(0.0, (offside - lead.x) / 4.0);
    if (vec_distance(own_position(), lead) > km)
        go_to_point(lead, speed, km, 1, 3);
    else
        see_ball();
    return 0;
}

int receive_pass()
{
    DecisionState &d = world.decision;
    HeardPass &h = world.heard;
    const BallState &b = world.field.ball;
    double km = server_params.kickable_margin;
    d.redecide = 0;
    h.receive_wait--;
    if (b.time == TIME_EMPTY) {
        d.redecide = 1;
        return 0;
    }
    bool ball_seen_now = b.time == world.field.see_time;
    if (ball_seen_now && ball_is_controllable()) {
        choose_with_ball();
        d.redecide = 1;
        return 1;
    }
    // Farther forward, the player runs to the announced point until the ball comes into sight,
    // then switches to intercepting it.
    if (h.heard_target_valid && world.self.x > FORWARD_ZONE_X) {
        if (ball_seen_now) {
            d.redecide = 1;
            intercept_ball();
            d.current_behaviour = BH_INTERCEPT_BALL;
            d.redecide = 0;
        } else if (go_to_point(h.heard_target, server_params.player_speed_max, km, 0, 3) > 0) {
            see_ball();
        }
        if (h.receive_wait <= 0)
            d.redecide = 1;
        return 0;
    }
    if (h.receive_wait > 0) {
        // redecide is 1 only during intercept_ball and 0 again afterwards, so this behaviour goes
        // on next cycle.
        d.redecide = 1;
        intercept_ball();
        d.redecide = 0;
        return 1;
    }
    // The wait is over: if either of these players has the ball within kicking range, nothing is
    // left to receive. geometry_error must be read straight after polar_sub, as the gap means
    // nothing when it is set.
    for (const PlayerState *p : {static_cast<const PlayerState *>(world.mate1),
                                 static_cast<const PlayerState *>(world.opp1)}) {
        if (!p)
            continue;
        PolarVector gap = polar_sub({b.dist, b.dir}, {p->dist, p->dir});
        if (!world.geometry_error && gap.dist < km) {
            d.redecide = 1;
            return 1;
        }
    }
    d.redecide = 1;
    intercept_ball();
    d.current_behaviour = BH_INTERCEPT_BALL;
    d.redecide = 0;
    d.cycles_since_decision = 4;
    return 1;
}
