#include "behaviours/marking.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "behaviours/positioning.h"
#include "behaviours/set_plays.h"
#include "behaviours/shooting.h"
#include "decide/view_neck_control.h"
#include "init/server_params.h"
#include "log/log_stream.h"
#include "skills/interception.h"
#include "skills/primitives.h"
#include "world/ball_control.h"
#include "world/body_model.h"
#include "world/geometry.h"
#include "world/world_queries.h"
#include "world/world_state.h"

namespace {

constexpr Vector2 OWN_GOAL{-52.5, 0.0};
constexpr double ATTACK_FORWARD_X = -26.25;      // opponents beyond it are met head-on
constexpr double BALL_BEHIND_LIMIT = 2.0420352248333655;  // 117 degrees
constexpr double BETWEEN_LIMIT = 2.827433388230814;       // 162 degrees: I stand goal-side
constexpr double CHARGE_CONE = 0.2617993877991494;        // 15 degrees
// One metre of x counts as much as about 4.63 metres of sideways distance, so depth decides: an
// opponent at (-30, 10) costs 10 - 139 = -129 and beats one at (-20, 0) with -92.6.
constexpr double FLANK_COST_X = 315.0 / 68.0;
constexpr double SETPLAY_DISTANCE = 11.0;

// "cover zone" scans at most once every 50 cycles and looks at its target now and then.
int last_scan_time = -1;
// Both times hold body_time values and outlive a single call, which is what spaces the scans and
// looks out over many cycles.
int last_look_time = -1;

double psm() { return server_params.player_speed_max; }
double km() { return server_params.kickable_margin; }


const Formation *formation() { return world.self.current_formation; }

// Without a formation the role is ROLE_NONE, so the role switches below fall through to their
// default case.
int my_role() { return formation() ? formation()->role : ROLE_NONE; }

Vector2 own_position() { return {world.self.x, world.self.y}; }
Vector2 ball_position() { return {world.field.ball.x, world.field.ball.y}; }
PolarVector ball_rel() { return {world.field.ball.dist, world.field.ball.dir}; }
PolarVector player_rel(const PlayerState &p) { return {p.dist, p.dir}; }

bool in_own_penalty_area(Vector2 p) { return in_rectangle(p.x, p.y, -52.5, -20.16, -36.0, 20.16); }

bool play_on() { return world.field.play_mode == PM_PLAY_ON; }

// The ball's velocity in body coordinates, zero while its direction of motion is unknown.
PolarVector ball_velocity_in_body()
{
    const BallState &b = world.field.ball;
    if (is_dir_err(b.vdir))
        return {0.0, 0.0};
    // The velocity direction is measured from the line of sight to the ball; turning it by the
    // ball's own direction brings it into the body frame.
    return polar_rotate({b.vel, b.vdir}, b.dir);
}

// The number of cycles until the meeting is filled in by the prediction but not used here.
Vector2 predicted_ball_meeting()
{
    int cycles;
    return predict_own_intercept(ball_rel(), ball_velocity_in_body(), server_params.ball_decay, &cycles);
}

// Relative position of the own goal centre: as remembered (or, for "cover zone", as seen in the
// latest see), else worked out from its field position. A sighting of the direction alone gives
// no position and counts as none.
PolarVector own_goal_rel(bool seen_now_only)
{
    const GateState &g = world.field.gates[GATE_OUR];
    bool usable = g.time != TIME_EMPTY && g.dist >= 0.0;
    if (seen_now_only)
        usable = usable && g.time == world.field.see_time;
    if (usable)
        return {g.dist, g.dir};
    // This way needs the own position and body direction, which is why attack_player deals with
    // the case of neither goal nor body direction being known before it asks for the goal.
    return abs_to_rel(OWN_GOAL);
}

void trace(const char *text)
{
    MarkingState &m = world.marking;
    // snprintf cuts a text that is too long, so the buffer stays terminated.
    std::snprintf(m.trace_text, sizeof m.trace_text, "%s", text);
    m.trace_pending = 1;
}

void trace_point(Vector2 p)
{
    MarkingState &m = world.marking;
    m.trace_point = p;
    m.trace_point_rel = abs_to_rel(p);
    std::snprintf(m.trace_text, sizeof m.trace_text, "x_point (%5.2f,%5.2f) at (%5.2f,%5.2f) ", p.x,
                  p.y, m.trace_point_rel.dist, rad_to_deg(m.trace_point_rel.dir));
    m.trace_pending = 1;
}

// The flag is written again after intercept_ball, so the caller's value stands whatever that call
// does to it.
void intercept_once(int redecide_after)
{
    world.decision.redecide = 1;
    intercept_ball();
    world.decision.redecide = redecide_after;
}

// Finds the marked opponent again after the list changed; its index, or -1.
int find_marked_opponent()
{
    FieldState &f = world.field;
    int i = world.opp1_index;
    // The old index is kept only if that slot still holds the same uniform number, because list
    // positions can change between cycles.
    if (i >= 0 && i < f.view_opps && f.opps[i].time != TIME_EMPTY && f.opps[i].unum == world.opp1_unum)
        return i;
    for (int j = 0; j < f.view_opps; j++) {
        const PlayerState &p = f.opps[j];
        if (p.time == TIME_EMPTY)
            continue;
        // An opponent also matches without his number if his distance differs from the last one by
        // no more than one cycle of full running and his view is 0. The first entry in list order
        // that passes either test is taken.
        if (p.unum == world.opp1_unum ||
            (std::fabs(p.dist - world.marking.last_mark_distance) <= psm() && p.view == 0)) {
            world.opp1_index = j;
            return j;
        }
    }
    return -1;
}

// Runs to the ball or to where the opponent meets it, whichever guards the goal better.
int go_to_opp_intercept()
{
    Vector2 p = predicted_ball_meeting();
    world.marking.x_point = p;
    Vector2 o = world.opp1_point;
    // The meeting point is used only if it is both deeper and more central than the opponent's
    // point. With the opponent's point at (-25, 12), a meeting at (-30, 5) is taken, while one at
    // (-30, 15) is too wide and the opponent's point is used.
    Vector2 target = (p.x < o.x && std::fabs(p.y) < std::fabs(o.y)) ? p : o;
    go_to_point(target, psm(), 0.9 * km(), 1, 3);
    world.decision.redecide = 1;
    trace("go to opp intercept point");
    return 0;
}

int go_to_x_point()
{
    MarkingState &m = world.marking;
    DecisionState &d = world.decision;
    if (vec_distance(own_position(), m.x_point) < km())
        m.x_point = predicted_ball_meeting();
    world.behaviour_target = abs_to_rel(m.x_point);
    double speed = play_on() ? psm() : 0.9 * sustainable_speed_gain();
    int r = go_to_point(m.x_point, speed, 0.9 * km(), 1, 3);
    // GOTO_PLACED means the run goes on with this cycle's command already placed; the other
    // results need a new decision.
    if (r == GOTO_PLACED) {
        trace_point(m.x_point);
        return 0;
    }
    d.redecide = 1;
    if (r == GOTO_ARRIVED) {
        int role = my_role();
        // Roles S and D stay careful while they are on the own-goal side of the ball or do not
        // know their body direction; otherwise they go straight for the ball.
        if ((role == ROLE_S || role == ROLE_D) && (!body_dir_known() || world.self.x < world.field.ball.x))
            slowly_go_to_ball();
        else
            intercept_ball();
        trace("arrive in x_point");
    } else {
        trace("error");
    }
    return 0;
}

// Nearer the own goal than the ball: in the dribbler's way rather than behind him.
bool goal_side(Vector2 p) { return vec_distance(p, OWN_GOAL) < vec_distance(ball_position(), OWN_GOAL); }

// The opponent dribbles (the ball within his kickable distance) and no teammate is nearer the
// ball than I am: I am the one to challenge the ball itself. A nearer teammate chasing from
// behind cannot catch a ball run at our goal, so the one in its way goes for it all the same.
bool challenge_dribbler(PolarVector to_ball)
{
    if (to_ball.dist > km())
        return false;
    const PlayerState *m = nearest_mate_to_point(ball_rel(), world.field.ball.dist);
    if (!m || m->goalie)
        return true;
    return body_dir_known() && goal_side(own_position()) && !goal_side({m->x, m->y});
}

// Runs at where I meet the dribbled ball, taking it on with me once I get there.
int go_to_dribbled_ball(const PlayerState &o)
{
    MarkingState &mk = world.marking;
    const ServerParams &s = server_params;
    // The ball goes with the dribbler: his pace, not a free ball's decay.
    PolarVector v{0.0, 0.0};
    // Below the square of player_decay the dribbler is treated as standing, and the ball with him.
    if (!is_dir_err(o.vdir) && o.vel > s.player_decay * s.player_decay)
        v = polar_rotate({o.vel, o.vdir}, o.dir);
    int cycles;
    mk.x_point = predict_own_intercept(ball_rel(), v, 1.0, &cycles);
    world.behaviour_target = abs_to_rel(mk.x_point);
    // Within two kickable margins of the ball the first test already holds, so go_to_point is not
    // called and intercept_ball alone decides the command.
    if (world.field.ball.dist < 2.0 * km() ||
        go_to_point(mk.x_point, psm(), 0.9 * km(), 1, 3) == GOTO_ARRIVED) {
        intercept_once(1);
        trace("intercept ball, opponent dribbles");
        return 0;
    }
    trace_point(mk.x_point);
    return 0;
}

// A moving opponent is expected to keep running in its direction of motion.
bool opponent_runs(const PlayerState &o)
{
    return !is_dir_err(o.vdir) && o.vel > 2.0 * server_params.player_rand;
}

Vector2 predict_run(const PlayerState &o, PolarVector run)
{
    int cycles;
    // The factor 0.98 lets the runner lose only 2 percent of his speed per cycle, far less than a
    // player who stops dashing.
    return predict_own_intercept(player_rel(o), run, 0.98, &cycles);
}

// A running opponent is met on his predicted path. For a standing one the point lies at his
// distance from me, turned 36 degrees away from the ball's direction to the side given by the sign
// of m: ball at 10 degrees and m positive gives 46 degrees.
Vector2 zone_two_point(const PlayerState &o, double m)
{
    const ServerParams &s = server_params;
    if (opponent_runs(o)) {
        PolarVector v = polar_rotate({o.vel, o.vdir}, o.dir);
        // The assumed speed lies just under the maximum: with player_decay 0.4 it is 3.4 / 4 =
        // 0.85 of player_speed_max.
        return predict_run(o, {psm() * (s.player_decay + 3.0) / 4.0, v.dir});
    }
    double side = m >= 0.0 ? 0.2 * PI : -0.2 * PI;
    return rel_to_abs({o.dist, normalize_angle(world.field.ball.dir + side)});
}

// An opponent exactly on y = 0 belongs to both flanks, so neither defender leaves him out.
bool in_own_flank_half(const PlayerState &o, int flank)
{
    if (flank == FLANK_L)
        return o.y <= 0.0;
    return o.y >= 0.0;
}

// Gives the marking point as an offset from the target. b leads from the target to the ball, gv
// from the target to the own goal, and a is the angle from gv to b, so a small a means that ball
// and goal lie on the same side of him.
PolarVector zone_offset(PolarVector b, PolarVector gv, double a)
{
    // The gap on the goal side grows with the view width, from 2 to 4 cycles of full running.
    double k = world.self.view_width == VIEW_NARROW ? 2.0 : world.self.view_width == VIEW_WIDE ? 4.0 : 3.0;
    double limit = deg_to_rad(25.0);
    switch (my_role()) {
    case ROLE_S:
        return {k * psm(), gv.dir};
    case ROLE_D:
        if (std::fabs(a) < 0.3 * PI)
            return {k * psm(), gv.dir};
        // Turns from the ball's direction toward the goal by 25 degrees, since the angle is at
        // least 54 degrees here: ball at 100 and goal at 10 gives 75.
        if (std::fabs(a) < 0.7 * PI)
            return {1.5 * psm(), normalize_angle(b.dir - (a > 0.0 ? 1.0 : -1.0) * std::min(std::fabs(a), limit))};
        return {psm(), b.dir};
    case ROLE_M:
        // The point lies three tenths of the way round from the ball to the goal; the default case
        // below starts from the goal instead.
        if (std::fabs(a) < 0.4 * PI)
            return {1.5 * psm(), normalize_angle(b.dir - 0.3 * a)};
        return {psm(), b.dir};
    case ROLE_F:
        return {psm(), b.dir};
    default:
        return {psm(), normalize_angle(gv.dir + 0.3 * a)};
    }
}

// Keeps the marking point out of the 11 m around the ball of the opponents' set play.
Vector2 keep_away_from_setplay(Vector2 x)
{
    const DecisionState &d = world.decision;
    Vector2 b = d.setplay_ball;
    if (!d.setplay_ball_stored || play_on() || vec_distance(x, b) > SETPLAY_DISTANCE)
        return x;
    // The sign always points from the ball toward the middle of the field.
    double s = b.y >= 0.0 ? -SETPLAY_DISTANCE : SETPLAY_DISTANCE;
    // Near the own goal the point is set beside the ball: from (-40, 20) it becomes (-43, 9),
    // about 11.4 m away and so outside the circle.
    if (b.x <= -31.5)
        return {b.x - 3.0, b.y + s};
    Vector2 p;
    // Otherwise the point stays on the line from ball to goal, cut 11 m goalward for a central
    // ball or 11 m nearer the middle for a wide one. A ball at (0, 10) gives about (-11, 7.9).
    if (std::fabs(b.y) < 26.25)
        p = line_intersection(b, OWN_GOAL, {b.x - SETPLAY_DISTANCE, 0.0}, {b.x - SETPLAY_DISTANCE, 1.0});
    else
        p = line_intersection(b, OWN_GOAL, {0.0, b.y + s}, {1.0, b.y + s});
    // A crossing at exactly (0, 0) is read as no crossing, and the point is then built from the
    // two offsets.
    if (p.x == 0.0 && p.y == 0.0)
        return {b.x - SETPLAY_DISTANCE, b.y + s};
    return p;
}

// Returns the cheapest opponent within reach of the zone point whom no teammate covers, or null.
// The pointer leads into the world's opponent list, so it holds only as long as that list stays
// unchanged.
const PlayerState *choose_zone_target(Vector2 zone)
{
    const FieldState &f = world.field;
    const Formation *form = formation();
    double reach = form ? form->passive_radius * form->pressing : 0.0;
    int role = my_role();
    int flank = form ? form->flank : FLANK_NONE;
    // A defender on a flank ranks opponents by depth, but only while he is not deeper than x -31.5
    // himself and can trust field positions.
    bool flank_marking = role == ROLE_D && (flank == FLANK_L || flank == FLANK_R) &&
                         world.self.x >= -31.5 && body_dir_known();
    const PlayerState *best = nullptr;
    // Doubles as an upper limit: an opponent costing 200 or more is not picked.
    double best_cost = 200.0;
    for (int i = 0; i < f.view_opps; i++) {
        const PlayerState &o = f.opps[i];
        if (o.time == TIME_EMPTY)
            continue;
        Vector2 op{o.x, o.y};
        double dz = vec_distance(zone, op);
        if (dz > reach)
            continue;
        // A teammate covers this opponent if he is near him and no other opponent is nearer to
        // that teammate; a teammate busy with someone else does not count.
        if (const PlayerState *k = nearest_mate_to_point(player_rel(o), 0.8 * o.dist)) {
            PolarVector ko = polar_sub(player_rel(o), player_rel(*k));
            const PlayerState *near_k = nearest_opp_to_point(player_rel(*k), ko.dist);
            if (!near_k || near_k == &o)
                continue;  // that teammate covers it
        }
        double cost;
        if (flank_marking) {
            if (!in_own_flank_half(o, flank))
                continue;
            cost = std::fabs(o.y) + o.x * FLANK_COST_X;
        } else {
            double to_ball = vec_distance(op, ball_position());
            // The opponent at the ball is left to the behaviour that attacks him.
            if (to_ball < km())
                continue;
            // Nearness to the goal weighs most: 10 m from the ball, 30 m from the goal and 5 m
            // from the zone cost 3 + 15 + 1 = 19.
            cost = 0.3 * to_ball + 0.5 * vec_distance(op, OWN_GOAL) + 0.2 * dz;
        }
        if (cost < best_cost) {
            best = &o;
            best_cost = cost;
        }
    }
    return best;
}

double zone_speed(const PlayerState &t, Vector2 x)
{
    const ServerParams &s = server_params;
    double speed;
    if (!body_dir_known() || (!is_dir_err(t.vdir) && t.vel > s.player_rand && world.self.x > t.x) ||
        (x.x < ATTACK_FORWARD_X && world.self.x > x.x) || in_own_penalty_area(x)) {
        speed = psm();
    } else {
        double run = vec_distance(own_position(), x);
        double ball_run = vec_distance(x, ball_position()) + s.player_rand;
        // The speed rises with my way and falls with the ball's way to the point. The player_rand
        // added to the ball's way keeps the divisor above zero when the ball lies on the point.
        speed = std::min(psm(), t.vel + run * s.ball_speed_max / (ball_run * psm()));
    }
    return std::max(speed, 0.9 * sustainable_speed_gain());
}

// The tests run from the most to the least pressing and the first that holds decides, so their
// order matters.
double stamina_speed(Vector2 x, double speed)
{
    const ServerParams &s = server_params;
    double thr = s.recover_dec_thr * s.stamina_max;
    double stamina = world.self.stamina;
    double bx = world.field.ball.x;
    int role = my_role();
    // Getting back onside during a stoppage comes before saving stamina, as long as some reserve
    // is left above the recovery threshold.
    if (!play_on() && world.self.x > world.field.offside_line && stamina > 1.3 * thr)
        return psm();
    if (!play_on() && stamina < 1.5 * thr)
        return 0.1 * sustainable_speed_gain();
    if (!play_on() && ((role == ROLE_F && bx < 0.0) || (role == ROLE_D && bx > 0.0)))
        return 0.1 * sustainable_speed_gain();
    // Points at x -21 or deeper are excepted: there even a tired player keeps the speed he was
    // given.
    if (stamina < thr && x.x > -21.0)
        return 0.1 * sustainable_speed_gain();
    if (world.field.ball_situation == BS_TEAMMATE_NEAREST && world.self.x < x.x)
        return 0.5 * sustainable_speed_gain();
    return speed;
}

}  // namespace

// Works through the cases from the most direct to the most positional: own the ball, chase it,
// challenge the dribbler, meet the opponent head-on, and last take a place by the angle to the own
// goal. Later cases rely on the earlier ones having been ruled out.
int attack_player()
{
    DecisionState &d = world.decision;
    MarkingState &mk = world.marking;
    const ServerParams &s = server_params;
    const BallState &ball = world.field.ball;
    if (d.redecide) {
        d.redecide = 0;
        // A new decision starts the alternating dashes of the close duel afresh.
        mk.charge_toggle = 0;
    }
    int i = find_marked_opponent();
    if (i < 0) {
        // Nobody on the field is 200 m away, so after a loss only the uniform number can find him
        // again.
        mk.last_mark_distance = 200.0;
        d.redecide = 1;
        return 0;
    }
    const PlayerState &o = world.field.opps[i];
    mk.last_mark_distance = o.dist;
    const Formation *form = formation();
    // Beyond the active radius the choice of behaviour is reopened next cycle; without a formation
    // it stays.
    d.redecide = form && o.dist > form->active_radius ? 1 : 0;

    if (ball_is_controllable()) {
        choose_with_ball();
        trace("control ball");
        return 0;
    }

    PolarVector b = polar_sub(ball_rel(), player_rel(o));
    if (world.opp1_time > 3)
        return go_to_opp_intercept();
    if (std::fabs(b.dist) > 2.0 * km()) {
        bool ball_ahead = body_dir_known() &&
                          std::fabs(normalize_angle(b.dir + world.self.body_dir)) <= BALL_BEHIND_LIMIT;
        if (ball_ahead || ball.dist < b.dist)
            return go_to_opp_intercept();
    }

    // Without a goal sighting or a body direction the goal side cannot be worked out, so the ball
    // is the only target left.
    if (world.field.gates[GATE_OUR].time == TIME_EMPTY && !body_dir_known()) {
        d.redecide = 1;
        intercept_ball();
        d.redecide = 1;
        trace("intercept, our goal unknown");
        return 0;
    }

    if (challenge_dribbler(b))
        return go_to_dribbled_ball(o);

    int role = my_role();
    if (o.x > ATTACK_FORWARD_X && role != ROLE_S && role != ROLE_D) {
        if (world.opp1_time > 0) {
            d.redecide = 1;
            intercept_ball();
            d.redecide = 1;
            trace("intercept ball, opponent lose ball");
            return 0;
        }
        PolarVector v{0.0, 0.0};
        if (!is_dir_err(o.vdir) && o.vel > s.player_decay * s.player_decay)
            v = polar_rotate({o.vel, o.vdir}, o.dir);
        int cycles;
        mk.x_point = predict_own_intercept(player_rel(o), v, 1.0, &cycles);
        return go_to_x_point();
    }

    PolarVector gv = polar_sub(own_goal_rel(false), player_rel(o));
    double m = normalize_angle(gv.dir - o.dir);
    int zone = std::fabs(m) > BETWEEN_LIMIT ? 1 : std::fabs(m) > PI / 2 ? 2 : 3;
    mk.trace_zone = zone;
    if (zone == 1) {
        if (o.dist < 1.5 * km()) {
            if (ball.dist <= b.dist) {
                intercept_once(0);
                return 0;
            }
            // With the ball in front, strong dashes alternate with minpower ones from cycle to
            // cycle; with the ball off to the side and no dash to answer, the cycle goes into
            // turning toward it.
            if (mk.charge_toggle == 0 && std::fabs(ball.dir) < CHARGE_CONE) {
                dash(s.maxpower);
                mk.charge_toggle = 1;
            } else if (mk.charge_toggle == 1) {
                dash(s.minpower);
                mk.charge_toggle = 0;
            } else {
                turn(turn_moment_for(ball.dir));
            }
            return 0;
        }
        if (opponent_runs(o))
            mk.x_point = zone_two_point(o, m);
        else
            mk.x_point = predict_run(o, {(s.player_decay + 2.0) * psm() / 3.0, gv.dir});
    } else if (zone == 2) {
        mk.x_point = zone_two_point(o, m);
    } else {
        double e = std::max(gv.dist - o.dist, km());
        // The point slides along his line to the goal. With the goal 20 m from him and him 5 m
        // from me, it is the goal itself at angle 0 and 5 m from him at 90 degrees.
        gv.dist -= ramp(std::fabs(m), 0.0, PI / 2) * e;
        mk.x_point = rel_to_abs(polar_add(player_rel(o), gv));
        if (ball.dist < 2.0 * km() && ball.dist < o.dist - s.player_size)
            mk.x_point = ball_position();
        else if (ball.dist < 3.0)
            return go_to_opp_intercept();
    }
    return go_to_x_point();
}

// Stands between the ball and the own goal, at the nearest point of that line when this is usable,
// and leaves the job if a teammate is already there.
int cover_gate()
{
    DecisionState &d = world.decision;
    d.redecide = 0;
    if (ball_is_controllable()) {
        choose_with_ball();
        d.redecide = 1;
        return 0;
    }
    Vector2 ball = ball_position();
    Vector2 me = own_position();
    Vector2 foot = perpendicular_foot(OWN_GOAL, ball, me);
    double ball_dist = world.field.ball.dist;
    Vector2 x = foot;
    // A foot beyond either end of the line would not block anything, so the midpoint is used: a
    // ball at (-20, 10) gives (-36.25, 5).
    if (foot.x > ball.x || foot.x < OWN_GOAL.x || ball_dist * ball_dist < 2.0 * km())
        x = {(OWN_GOAL.x + ball.x) / 2.0, (OWN_GOAL.y + ball.y) / 2.0};

    const Formation *form = formation();
    if (vec_distance(me, x) < 2.0 * km()) {
        Vector2 home = form ? home_position(form->defence_pos, form->attack_pos) : me;
        if (me.x < home.x)
            slowly_go_to_ball();
        else
            see_ball();
        return 0;
    }
    double speed;
    if (play_on()) {
        double active = form ? form->active_radius : 0.0;
        // Full speed with the ball inside the active radius, falling to a tenth of it at 52.5 m.
        speed = (1.0 - 0.9 * ramp(ball_dist, active, 52.5)) * psm();
    } else {
        speed = 0.9 * sustainable_speed_gain();
    }
    PolarVector x_rel = abs_to_rel(x);
    if (count_mates_near(x_rel, 5.0 * psm()) > 0) {
        defensive_pos();
        d.redecide = 1;
        return 0;
    }
    world.behaviour_target = x_rel;
    world.marking.x_point = x;
    trace_point(x);
    if (go_to_point(x, speed, 2.0 * km(), 0, 1) > 0) {
        see_ball();
        d.redecide = 1;
    }
    return 0;
}

// Marks an opponent near the home position: picks him, sets a point beside him by role, corrects
// it for the rules of play and runs there. Without a target it scans now and then, or else takes
// up the defensive position.
int cover_zone()
{
    DecisionState &d = world.decision;
    const ServerParams &s = server_params;
    const BallState &ball = world.field.ball;
    const Formation *form = formation();
    d.redecide = 0;
    if (ball_is_controllable()) {
        choose_with_ball();
        d.redecide = 1;
        return 0;
    }
    Vector2 defence = form ? form->defence_pos : own_position();
    Vector2 zone = form && ball.x > defence.x ? home_position(form->defence_pos, form->attack_pos) : defence;
    const PlayerState *t = choose_zone_target(zone);
    int body_time = world.self.body_time;
    if (!t) {
        if (body_time > last_scan_time + 50 && !in_own_penalty_area(own_position()) &&
            (ball.dist > 8.5 * s.ball_speed_max || !play_on())) {
            trace("no targets - scan target.");
            last_scan_time = body_time;
            // Hands over to the observing behaviour with a fresh cycle count and no redecision, so
            // that it can go on in the following cycles.
            d.cycles_since_decision = 0;
            d.redecide = 0;
            d.current_behaviour = BH_OBSERVING_2;
            return 0;
        }
        trace("no targets - defense");
        defensive_pos();
        d.redecide = 1;
        return 0;
    }

    PolarVector b = polar_sub(ball_rel(), player_rel(*t));
    PolarVector gv = polar_sub(own_goal_rel(true), player_rel(*t));
    double a = normalize_angle(b.dir - gv.dir);
    Vector2 x = rel_to_abs(polar_add(player_rel(*t), zone_offset(b, gv, a)));
    double arrive = std::max(km() - 2.0 * s.player_size, 3.0 * s.player_size);
    // The speed is taken from the point before the corrections below, while stamina_speed later
    // sees the corrected one.
    double speed = zone_speed(*t, x);

    if (form && form->offside_limit && x.x > world.field.offside_line)
        x.x = world.field.offside_line - 3.0;
    // At kick-off a player must stay in his own half.
    if (world.field.play_mode == PM_KICK_OFF_L || world.field.play_mode == PM_KICK_OFF_R)
        x.x = std::min(x.x, 0.0);
    // Done last, so that no other correction can push the point back into the circle.
    x = keep_away_from_setplay(x);

    world.behaviour_target = abs_to_rel(x);
    speed = stamina_speed(x, speed);
    world.marking.x_point = x;
    trace_point(x);

    int look_age = world.self.is_goalie ? 5 : 7;
    // A look is asked for only if both the sighting and the last look are old, and the ball is far
    // enough away to take the eyes off it.
    if (body_time - t->time > look_age && body_time - last_look_time > look_age &&
        ball.dist > 3.0 * (psm() + s.ball_speed_max) && !in_own_penalty_area(own_position())) {
        request_look_at(player_rel(*t), {t->vel, t->vdir});
        last_look_time = body_time;
    }
    if (go_to_point(x, speed, arrive, 0, 3) > 0) {
        see_ball();
        d.redecide = 1;
        return 1;
    }
    return 0;
}

void describe_marking()
{
    MarkingState &m = world.marking;
    if (!m.trace_pending)
        return;
    int i = world.opp1_index;
    if (i >= 0 && i < world.field.view_opps && world.field.opps[i].time != TIME_EMPTY) {
        const PlayerState &o = world.field.opps[i];
        if (o.unum != -1) {
            log_text("unum(");
            log_int(o.unum);
            log_text(")");
        }
        log_text(" in ");
        log_polar(player_rel(o));
        log_text(" ");
        if (!is_dir_err(o.vdir)) {
            log_text(" vel ");
            log_polar({o.vel, o.vdir});
            log_text(" ");
        }
    }
    // The zone is set only when attack_player gets as far as the angle test, and is cleared after
    // printing so that it does not show up in a later note.
    if (m.trace_zone >= 1 && m.trace_zone <= 3) {
        log_text("zone(");
        log_int(m.trace_zone);
        log_text(") ");
    }
    log_text(m.trace_text);
    m.trace_text[0] = '\0';
    m.trace_pending = 0;
    m.trace_zone = 0;
}

// Prints the note without the marked opponent, who has no part in covering a zone.
void describe_zone()
{
    MarkingState &m = world.marking;
    if (!m.trace_pending)
        return;
    log_text(m.trace_text);
    m.trace_text[0] = '\0';
    m.trace_pending = 0;
}
