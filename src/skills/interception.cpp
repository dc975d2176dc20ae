#include "skills/interception.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "behaviours/goalkeeping.h"
#include "behaviours/positioning.h"
#include "init/server_params.h"
#include "log/log_stream.h"
#include "skills/command_requests.h"
#include "skills/kicking.h"
#include "skills/primitives.h"
#include "world/ball_control.h"
#include "world/body_model.h"
#include "world/geometry.h"
#include "world/world_state.h"

int intercept_leaves_field = 0;
InterceptState intercept_state;
SearchState search_state;

namespace {

constexpr int NO_DASH = 200;

// Kicking distance of a field player, catching distance of the goalie.
double own_reach()
{
    return world.self.is_goalie ? server_params.catchable_area_l : server_params.kickable_margin;
}

bool outside_field(Vector2 p) { return p.x < -52.5 || p.x > 52.5 || p.y < -34.0 || p.y > 34.0; }

}  // namespace

namespace {

// Where a walk of full dashes starts: speed along the body, stamina, and the power per dash.
struct DashWalk {
    double v;
    double stamina;
    // Stamina taken by one full dash, with cost already multiplied in.
    long full;
    int cost;
    int forward;
};

constexpr int DASH_TABLE_STEPS = 256;

// The distances one walk covers, kept while the walk's inputs stay the same: the estimates of
// a cycle ask for the same walk many times with different distances.
struct DashTable {
    int usable;  // 0: never filled, or the walk is too long or not finite
    double v, stamina, effort;
    double dash_power_rate, player_speed_max, stamina_inc_max, player_decay;
    long full;
    int cost, forward;
    int last;  // the step where the walk gives up
    // Entry i is the distance after i dashes; entry 0 is 0.
    double travelled[DASH_TABLE_STEPS + 1];
};

// One table per value of how, at index how + 1, so that the three kinds of walk do not push each
// other out.
DashTable dash_tables[3];

// The step after which a walk gives up: the first i with player_speed_max * i > 105.
int dash_limit(double speed_max)
{
    // A speed of 1.0 gives 106, since 105 is not yet more than 105. The count ends at 257 at the
    // latest, which fill_table() takes as too long.
    int i = 1;
    while (!(speed_max * i > 105.0) && i <= DASH_TABLE_STEPS)
        ++i;
    return i;
}

// One full dash of the walk and the decay after it: advances the speed and the stamina, and
// returns the distance the dash covers.
double dash_step(const DashWalk &w, double &v, double &stamina)
{
    const ServerParams &sp = server_params;
    // Only whole units of stamina are spent, and no more than there are: with 150.7 left, full =
    // 200 and cost = 2, the dash takes 150 and its effective power is 75.
    long have = static_cast<long>(stamina);
    long p = std::min(have, w.full);
    long effective = p / w.cost;
    v += sp.dash_power_rate * static_cast<double>(w.forward ? effective : -effective) * world.self.effort;
    if (v > sp.player_speed_max)
        v = sp.player_speed_max;
    else if (v < -sp.player_speed_max)
        v = -sp.player_speed_max;
    double covered = std::fabs(v);
    stamina = static_cast<double>(std::max(have - p, 0L)) + sp.stamina_inc_max;
    v *= sp.player_decay;
    return covered;
}

// The walk done step by step: the cycles to cover distance, for walks the table cannot hold.
int walk_dashes(const DashWalk &w, double distance)
{
    const ServerParams &sp = server_params;
    double v = w.v;
    double stamina = w.stamina;
    double travelled = 0.0;
    for (int i = 1;; ++i) {
        travelled += dash_step(w, v, stamina);
        if (travelled >= distance)
            return i;
        // Gives the same answer as t.last - 1 from the table, so both ways agree when the distance
        // is out of range.
        if (sp.player_speed_max * i > 105.0)
            return i - 1;
    }
}

bool table_fits(const DashTable &t, const DashWalk &w)
{
    const ServerParams &sp = server_params;
    // The key must hold every value dash_step() depends on, effort and server parameters included.
    // A new input there must be added here and in fill_table(), or a stale table would be used.
    return t.usable && t.v == w.v && t.stamina == w.stamina && t.effort == world.self.effort &&
           t.full == w.full && t.cost == w.cost && t.forward == w.forward &&
           t.dash_power_rate == sp.dash_power_rate && t.player_speed_max == sp.player_speed_max &&
           t.stamina_inc_max == sp.stamina_inc_max && t.player_decay == sp.player_decay;
}

// Fills the table with the walk's distances; leaves it unusable when the walk is longer than
// the table or its distances are not finite.
void fill_table(DashTable &t, const DashWalk &w)
{
    const ServerParams &sp = server_params;
    t.v = w.v;
    t.stamina = w.stamina;
    t.effort = world.self.effort;
    t.full = w.full;
    t.cost = w.cost;
    t.forward = w.forward;
    t.dash_power_rate = sp.dash_power_rate;
    t.player_speed_max = sp.player_speed_max;
    t.stamina_inc_max = sp.stamina_inc_max;
    t.player_decay = sp.player_decay;
    t.last = dash_limit(sp.player_speed_max);
    // Stays 0 through the early returns, so a partly filled table is not read.
    t.usable = 0;
    if (t.last > DASH_TABLE_STEPS)
        return;
    double v = w.v;
    double stamina = w.stamina;
    double travelled = 0.0;
    t.travelled[0] = 0.0;
    for (int i = 1; i <= t.last; ++i) {
        travelled += dash_step(w, v, stamina);
        if (!std::isfinite(travelled))
            return;
        t.travelled[i] = travelled;
    }
    t.usable = 1;
}

}  // namespace

// how is 1 for forward dashes, 0 for forward dashes after a turn and -1 for backward ones. The
// turn cycle itself is not counted; reach_cycles() adds it.
int dash_cycles(double distance, int how)
{
    const ServerParams &sp = server_params;
    const SelfState &me = world.self;
    double v = std::fabs(me.speed_dir) > PI / 2 ? -me.speed : me.speed;
    double power;
    int cost = 1;
    int forward = 1;
    switch (how) {
    case 0:
        v *= sp.player_decay;  // the turn cycle lets the body slow down
        power = sp.maxpower;
        break;
    case 1:
        power = sp.maxpower;
        break;
    case -1:
        power = sp.minpower;
        forward = 0;
        cost = 2;  // a backward dash costs double
        break;
    default:
        return NO_DASH;
    }
    if (distance <= 0.0)
        return 0;
    if (sp.player_speed_max <= 0.0)
        return NO_DASH;  // nobody gets anywhere; also keeps the step limit below finite

    DashWalk w{v, me.stamina, static_cast<long>(std::fabs(power)) * cost, cost, forward};
    DashTable &t = dash_tables[how + 1];
    if (!table_fits(t, w))
        fill_table(t, w);
    if (!t.usable)
        return walk_dashes(w, distance);
    // The distances grow with the steps: the first step that covers the distance, or the
    // step before the limit when none does (also for a distance that is not a number).
    const double *first = t.travelled + 1;
    const double *end = t.travelled + t.last + 1;
    const double *hit = std::partition_point(first, end, [distance](double d) { return !(d >= distance); });
    if (hit == end)
        return t.last - 1;
    // The offset from step 0 is the number of cycles: with distances 0, 0.6, 1.4, 2.3 a wanted 1.5
    // gives 3.
    return static_cast<int>(hit - t.travelled);
}

int reach_cycles(PolarVector point)
{
    const ServerParams &sp = server_params;
    double reach = own_reach();
    double d = point.dist;
    double a = point.dir;
    double e = d - reach;
    if (e <= 0.0)
        return 0;
    // Sine of the widest angle at which a straight dash still passes within reach, allowing for
    // noise. Reach 1.1, noise 0.1 and d = 9.9 give 1 / 10, about 6 degrees.
    double corridor = reach < sp.player_rand ? 0.0 : (reach - sp.player_rand) / (d + sp.player_rand);
    bool in_corridor = std::fabs(std::sin(a)) < corridor;
    int t;
    if (in_corridor && std::fabs(a) < PI / 2) {
        t = dash_cycles(e, 1);
    } else if (in_corridor) {
        // Going backwards saves the turn but costs double stamina, so it is limited to short ways,
        // with a longer limit for the goalie.
        double backward_limit = (world.self.is_goalie ? 11.0 : 5.0) * sp.player_speed_max;
        t = e <= backward_limit ? dash_cycles(e, -1) : dash_cycles(e, 0) + 1;
    } else {
        t = dash_cycles(e, 0) + 1;  // one cycle to turn
    }
    // Longer runs get one cycle in reserve: 2 stays 2, 3 becomes 4.
    return t > 2 ? t + 1 : t;
}

Vector2 predict_own_intercept(PolarVector ball, PolarVector velocity, double decay, int *cycles)
{
    intercept_leaves_field = 0;
    int t = reach_cycles(ball);
    PolarVector p = ball;
    int i = 1;
    double u = velocity.dist;
    double travelled = u;
    bool direction_known = !is_dir_err(world.self.body_dir);
    while (i <= t) {
        PolarVector previous = p;
        p = polar_add(ball, {travelled, velocity.dir});
        t = reach_cycles(p);
        // Outside the field, the ball's place one cycle earlier becomes the target. The test needs
        // field coordinates, hence a known body direction.
        if (direction_known && outside_field(rel_to_abs(p))) {
            intercept_leaves_field = 1;
            p = previous;
            break;
        }
        // A ball slower than the noise counts as lying still, so its place is final.
        if (u < server_params.player_rand)
            break;
        u *= decay;
        travelled += u;
        ++i;
    }
    if (cycles)
        *cycles = std::max(t, i);
    return rel_to_abs(p);
}

int ball_cycles_to(double x, double u)
{
    const ServerParams &sp = server_params;
    if (x < u)
        return 1;
    if (u < sp.ball_rand)
        return 100;
    // After n cycles the ball has gone u * (1 - decay^n) / (1 - decay); setting this to x makes q
    // = decay^n. With u = 1, decay 0.9 and x = 1.9, q is 0.81 and n is 2. A q near or below 0
    // means the ball stops short.
    double q = 1.0 - x * (1.0 - sp.ball_decay) / u;
    if (q < 0.01)
        return 100;
    return static_cast<int>(std::lround(std::log(q) / std::log(sp.ball_decay)));
}

// Returns 1 when a is the better distance, and -1 when b is or when both are equal.
int compare_ball_distances(double a, double b, double reach)
{
    const ServerParams &sp = server_params;
    double g = sp.player_size + sp.ball_size + sp.player_rand;
    bool a_in = a < reach;
    bool b_in = b < reach;
    if (!a_in && !b_in)
        return a < b ? 1 : -1;
    if (a_in != b_in)
        return a_in ? 1 : -1;
    // Both in reach: too close to the body is worse than a little farther.
    if (a < g && b < g)
        return a > b ? 1 : -1;
    // At least one distance is clear of the body here: a clear one beats a close one, and of two
    // clear ones the nearer wins.
    return a >= g && (b < g || a < b) ? 1 : -1;
}

namespace {

constexpr double STRAIGHT_AT_ME = 3.01941960595019;     // 173 degrees
constexpr double STRAIGHT_AWAY = 0.12217304763960307;   // 7 degrees
constexpr double SEARCH_STEP_TURN = 0.6283185307179586; // pi / 5
constexpr double SLOW_APPROACH_CONE = 0.17453292519943295;  // 10 degrees

constexpr const char *MODE_NAMES[] = {"nonturn", "shortest", "optimal", "one_step",
                                      "direct", "direct_to_us", "direct_out_us"};

void set_comment(const char *text) { std::snprintf(intercept_state.intercept_comment, sizeof intercept_state.intercept_comment, "%s", text); }

bool ball_seen_now() { return world.field.ball.time == world.self.body_time; }

PolarVector ball_rel() { return {world.field.ball.dist, world.field.ball.dir}; }

// The ball's velocity in body coordinates; callers have checked that it is known.
PolarVector ball_vel_body()
{
    const BallState &b = world.field.ball;
    return {b.vel, normalize_angle(b.vdir + b.dir)};
}

// A signed displacement along the body axis as a relative vector.
PolarVector along_body(double d) { return {std::fabs(d), d >= 0.0 ? 0.0 : PI}; }

int turn_to(double dir) { return turn(turn_moment_for(dir)); }

// Reach for being sure to touch the ball next cycle.
double safe_reach()
{
    const ServerParams &sp = server_params;
    return world.self.is_goalie ? sp.catchable_area_l - sp.player_rand : own_reach();
}

struct OneStep {
    PolarVector stand;     // the ball next cycle if I stay
    PolarVector forward;   // ... if I dash with maxpower
    PolarVector backward;  // ... if I dash with minpower
    double forward_move;   // signed displacements of those dashes
    double backward_move;
};

OneStep one_step_points()
{
    const ServerParams &sp = server_params;
    OneStep s;
    s.stand = polar_add(ball_rel(), ball_vel_body());
    s.forward_move = dash_distance(sp.maxpower);
    s.backward_move = dash_distance(sp.minpower);
    s.forward = polar_sub(s.stand, along_body(s.forward_move));
    s.backward = polar_sub(s.stand, along_body(s.backward_move));
    return s;
}

// The ball will be within reach next cycle after one dash (or none): place it and hand back.
bool one_step_control(const OneStep &s)
{
    const ServerParams &sp = server_params;
    double reach = safe_reach();
    double b = s.stand.dist, f = s.forward.dist, k = s.backward.dist;
    enum { STAND, FORWARD, BACKWARD } choice;
    // Ties count against the first argument, so a forward dash must be strictly better than
    // staying.
    if (compare_ball_distances(f, b, reach) == 1)
        choice = compare_ball_distances(f, k, reach) == 1 ? FORWARD : BACKWARD;
    else
        choice = compare_ball_distances(b, k, reach) == -1 ? BACKWARD : STAND;
    double close = sp.player_size + sp.ball_size + sp.player_rand + sp.ball_rand;

    if (choice == FORWARD && f < reach) {
        if (f < close) {
            // A full dash would end too close to the ball, so it is shortened, and by twice as
            // much when the ball would end up behind me.
            double keep = std::fabs(s.forward.dir) > PI / 2 ? 2.0 * sp.player_size : sp.player_size;
            dash(dash_power_for(std::fabs(s.forward_move) - keep));
        } else {
            dash(sp.maxpower);
        }
        set_comment("forward -> in next time control");
        world.behaviour_target = s.forward;
    } else if (choice == BACKWARD && k < reach) {
        if (k < close) {
            double keep = std::fabs(s.backward.dir) < PI / 2 ? 2.0 * sp.player_size : sp.player_size;
            dash(dash_power_for(keep - std::fabs(s.backward_move)));
        } else {
            dash(sp.minpower);
        }
        set_comment("backward -> in next time control");
        world.behaviour_target = s.backward;
    } else if (choice == STAND && b < reach) {
        if (b < close) {
            // The ball arrives at my body: step back from one in front, forward from one behind.
            double step = sp.player_size + sp.ball_size;
            dash(dash_power_for(std::fabs(s.stand.dir) < PI / 2 ? -step : step));
        } else {
            dash(stop_dash_power());
        }
        set_comment("stop -> in next time control");
        world.behaviour_target = s.stand;
    } else {
        // No choice brings the ball within reach; no command has been placed here, and
        // intercept_ball() goes on to the other cases.
        return false;
    }
    world.decision.redecide = 1;
    intercept_state.intercept_mode = IM_ONE_STEP;
    return true;
}

void ball_coming_at_me(const OneStep &s)
{
    const ServerParams &sp = server_params;
    intercept_state.intercept_mode = IM_DIRECT_TO_US;
    double b = s.stand.dist, f = s.forward.dist, k = s.backward.dist;
    // No dash brings the ball nearer than staying does, so first lose the remaining speed, then
    // face the ball.
    if (b <= f && b <= k) {
        if (world.self.speed > sp.player_rand)
            dash(stop_dash_power());
        else
            turn_to(s.stand.dir);
        world.behaviour_target = s.stand;
    } else {
        bool back = k <= f;
        dash(back ? sp.minpower : sp.maxpower);
        if (ball_is_controllable())
            world.decision.redecide = 1;
        world.behaviour_target = back ? s.backward : s.forward;
    }
    set_comment("ball move direct to me");
}

void ball_slowly_leaving(const OneStep &s)
{
    const ServerParams &sp = server_params;
    intercept_state.intercept_mode = IM_DIRECT_OUT_US;
    // A straight dash would miss a ball this far off the body axis, so the turn comes first.
    if (std::fabs(std::sin(s.stand.dir)) > safe_reach() / (s.stand.dist + sp.player_rand)) {
        turn_to(s.stand.dir);
        set_comment("ball slow move direct out me - need turn");
        return;
    }
    dash(s.backward.dist < s.forward.dist ? sp.minpower : sp.maxpower);
    if (ball_is_controllable())
        world.decision.redecide = 1;
    set_comment("ball slow move direct out me");
}

// Chooses between meeting the ball on my body axis without turning and the predicted
// fastest meeting point.
void plan_intercept()
{
    const BallState &b = world.field.ball;
    const SelfState &me = world.self;
    InterceptState &st = intercept_state;
    PolarVector vel = ball_vel_body();
    Vector2 ball = {b.x, b.y};
    double motion_abs = normalize_angle(vel.dir + me.body_dir);
    Vector2 ball_ahead = {ball.x + 10.0 * std::cos(motion_abs), ball.y + 10.0 * std::sin(motion_abs)};
    Vector2 me_ahead = {me.x + 10.0 * std::cos(me.body_dir), me.y + 10.0 * std::sin(me.body_dir)};
    // Crosses the ball's line of motion with my body axis, each given by two points 10 apart. A
    // result of exactly (0, 0) is read as no crossing.
    Vector2 n = line_intersection(ball, ball_ahead, {me.x, me.y}, me_ahead);
    bool crossing = !(n.x == 0.0 && n.y == 0.0);
    int t_n = reach_cycles(abs_to_rel(n));
    double to_n = vec_distance(ball, n);
    int t_b = ball_cycles_to(to_n, b.vel);
    double dir_to_n = std::atan2(n.y - ball.y, n.x - ball.x);
    // The crossing must lie where the ball is going, not where it came from.
    bool ahead_of_ball = std::fabs(normalize_angle(dir_to_n - motion_abs)) <= PI / 2;
    bool no_turn = ahead_of_ball && t_n <= t_b && t_b - t_n <= 3 && crossing && !outside_field(n);

    int t_o = NO_TIME;
    Vector2 p_o = predict_own_intercept(ball_rel(), vel, server_params.ball_decay, &t_o);
    // Saving the turn is worth up to 2 cycles: t_n = 6 still beats t_o = 4, t_n = 7 does not.
    if (no_turn && t_n - t_o <= 2) {
        st.intercept_target = n;
        st.intercept_cycles_left = t_n;
        st.intercept_mode = IM_NONTURN;
    } else {
        st.intercept_target = p_o;
        st.intercept_cycles_left = t_o;
        st.intercept_mode = IM_OPTIMAL;
    }
    // run_to_target() takes off one more, so 5 becomes 4 here and 3 there. The floor of 1 becomes
    // 0 there, which makes the next call plan afresh.
    st.intercept_cycles_left = std::max(st.intercept_cycles_left - 1, 1);
}

int run_to_target()
{
    const ServerParams &sp = server_params;
    InterceptState &st = intercept_state;
    --st.intercept_cycles_left;
    double arrive = world.self.is_goalie ? sp.catchable_area_l - sp.player_rand : own_reach() - sp.player_rand;
    int r = go_to_point(st.intercept_target, sp.player_speed_max, arrive, 1, GOTO_KEEP_BALL_IN_SIGHT | GOTO_BACKWARDS_OK);
    if (r == GOTO_ARRIVED) {
        st.replan = 1;
        world.decision.redecide = 1;
        if (world.self.speed > 0.3 * sp.player_speed_max) {
            dash(stop_dash_power());
            set_comment("in target pos - brake");
        } else {
            turn_to(world.field.ball.dir);
            set_comment("in target pos - turn");
        }
        return 1;
    }
    // Later calls keep this target until the ball is seen again, the countdown runs out or a
    // redecision is asked.
    st.replan = 0;
    PolarVector rel = abs_to_rel(st.intercept_target);
    world.behaviour_target = rel;
    std::snprintf(st.intercept_comment, sizeof st.intercept_comment, "target vector (%5.2f, %5.2f)", rel.dist,
                  rad_to_deg(rel.dir));
    return 0;
}

}  // namespace

int intercept_ball()
{
    const ServerParams &sp = server_params;
    const BallState &b = world.field.ball;
    InterceptState &st = intercept_state;
    // The flag is used up here, so a caller that still wants a redecision must raise it again
    // afterwards, as dribble_step() does.
    if (world.decision.redecide) {
        st.replan = 1;
        st.intercept_cycles_left = 0;
        world.decision.redecide = 0;
    }

    if (ball_is_controllable()) {
        if (world.self.is_goalie)
            goalie_ball_action();
        else
            stop_ball();
        world.decision.redecide = 1;
        st.replan = 1;
        set_comment("ball controlable");
        return 1;
    }

    if (is_dir_err(b.vdir)) {
        // Without the ball's velocity no meeting point can be predicted, so head for the ball
        // itself. The permitted error narrows from 30 degrees close by to 12 far away. The dash
        // power equals one cycle's stamina recovery.
        double cone = (1.0 - 0.6 * ramp(b.dist, 0.0, 20.0 * sp.player_speed_max)) * PI / 6;
        if (std::fabs(b.dir) > cone)
            turn_to(b.dir);
        else
            dash(sp.stamina_inc_max);
        st.intercept_mode = IM_DIRECT;
        set_comment("direct to ball");
        return 0;
    }

    // A slow or contested ball is run at directly, with its present place as the target.
    if (ball_seen_now() && (b.vel < sp.player_rand || world.field.ball_contested)) {
        st.intercept_target = {b.x, b.y};
        st.intercept_mode = IM_DIRECT;
        return run_to_target();
    }

    if (ball_seen_now() || st.intercept_cycles_left < 1)
        st.replan = 1;
    if (!st.replan)
        return run_to_target();

    // The ball's velocity is known from here on, as the helpers below need. Control within one
    // cycle is tried before the longer plans.
    OneStep s = one_step_points();
    if (one_step_control(s))
        return 1;
    // vdir is measured from my line of sight: near 180 degrees the ball comes at me, near 0 it
    // goes straight away.
    double motion = std::fabs(normalize_angle(b.vdir));
    if (motion > STRAIGHT_AT_ME && b.dist < 3.0 * b.vel) {
        ball_coming_at_me(s);
        return 0;
    }
    if (motion < STRAIGHT_AWAY && b.dist < 3.0 * sp.player_speed_max && b.vel < sp.player_speed_max) {
        ball_slowly_leaving(s);
        return 0;
    }
    plan_intercept();
    return run_to_target();
}

void describe_intercept()
{
    InterceptState &st = intercept_state;
    int mode = st.intercept_mode;
    log_text(st.intercept_comment);
    log_text(" mode <");
    log_text(mode >= IM_NONTURN && mode <= IM_DIRECT_OUT_US ? MODE_NAMES[mode - 1] : "unknown");
    log_text(">");
    // Reset only after logging, so a cycle without an intercept reports no target.
    set_comment("no target");
    st.intercept_mode = IM_NONE;
}

// Looks toward the last known direction, then with a wide view, then behind, then turns step by
// step. The view slot is emptied first because request_change_view() refuses a filled one. Returns
// 1 once the ball is seen.
int search_ball()
{
    const BallState &b = world.field.ball;
    SearchState &st = search_state;
    int now = world.self.body_time;
    int see = world.field.see_time;
    // The search chooses its own view width.
    world.slots.view_slot.type = CMD_NONE;

    // A gap of more than one cycle means the old search was broken off, so its stage no longer
    // counts.
    if (world.decision.redecide || std::abs(now - st.search_last_run) > 1) {
        world.decision.redecide = 0;
        st.search_stage = 1;
        request_change_view(VIEW_NARROW, VIEW_HIGH);
        turn_to(b.dir);
        st.search_last_run = now;
        return 0;
    }

    if (ball_seen_now()) {
        st = SearchState{};
        st.search_last_run = 0;
        // With a known velocity the turn aims at the ball's place in the next cycle.
        double dir = is_dir_err(b.vdir) ? b.dir : polar_add(ball_rel(), ball_vel_body()).dir;
        turn_to(dir);
        world.decision.redecide = 1;
        return 1;
    }

    switch (st.search_stage) {
    case 1:
        if (see > st.search_last_run) {
            request_change_view(VIEW_WIDE, VIEW_HIGH);
            st.search_stage_time = see;
            st.search_stage = 2;
            st.search_turned_back = 0;
        }
        break;
    case 2:
        // Waits until see_time is at least two past the stage's start before turning on.
        if (see - st.search_stage_time <= 1)
            break;
        if (!st.search_turned_back) {
            turn(PI);
            st.search_stage_time = see;
            st.search_turned_back = 1;
            break;
        }
        st.search_stage = 3;
        request_change_view(VIEW_NARROW, VIEW_HIGH);
        turn(SEARCH_STEP_TURN);
        break;
    default:
        // Steps of 36 degrees, ten to a circle, stay below the 45 degrees of a narrow view, so
        // neighbouring views overlap.
        request_change_view(VIEW_NARROW, VIEW_HIGH);
        turn(SEARCH_STEP_TURN);
        break;
    }
    st.search_last_run = now;
    return 0;
}

int slowly_go_to_ball()
{
    const BallState &b = world.field.ball;
    world.behaviour_target = ball_rel();
    if (ball_is_controllable())
        return 1;
    // Faces the ball first; the dash then uses less power than one cycle's stamina recovery.
    if (std::fabs(b.dir) > SLOW_APPROACH_CONE)
        turn_to(b.dir);
    else
        dash(0.85 * server_params.stamina_inc_max);
    return 0;
}
