/*
 * Turns a formation position into one turn or dash per cycle. A behaviour starts from a home
 * point, interpolated by the ball's x or taken straight from the formation, shifts it for
 * teammates, opponents, ball or goal, picks a speed and hands both to go_home, which walks there
 * through go_to_point and then brakes or faces the ball. Points are shifted partly in polar
 * coordinates relative to the body and partly in field coordinates, so conversions between the two
 * run through the code. The walk carries its arrival and sidestep from call to call in
 * go_to_state, while positioning_state carries the backwards permission and the trace record.
 * Offside and set-play limits are applied after the other shifts, because each shift could break
 * them again.
 */
#include "behaviours/positioning.h"

#include <algorithm>
#include <cmath>

#include "behaviours/set_plays.h"
#include "init/server_params.h"
#include "log/log_stream.h"
#include "skills/primitives.h"
#include "world/body_model.h"
#include "world/geometry.h"
#include "world/world_queries.h"
#include "world/world_state.h"

// One record serves every caller of go_to_point, so a sidestep begun for one behaviour is finished
// by whichever calls next.
GoToState go_to_state;
PositioningState positioning_state;

namespace {

// The field reaches 52.5 m from its centre lengthwise, so a coordinate beyond 200 cannot be a real
// target.
constexpr double OFF_FIELD = 200.0;
constexpr double SET_PLAY_DISTANCE = 11.0;  // what the referee requires of the defenders

bool ball_in_memory() { return world.field.ball.time != TIME_EMPTY; }

PolarVector ball_rel() { return {world.field.ball.dist, world.field.ball.dir}; }

PolarVector player_rel(const PlayerState &p) { return {p.dist, p.dir}; }

Vector2 own_position() { return {world.self.x, world.self.y}; }

// Farther than this a target is "far" for the run: the player keeps its ball in view.
double long_run(double psm) { return psm * (world.self.is_goalie ? 11.0 : 5.0); }

// Far targets are judged by angle, near ones by how far the straight run would pass beside them. A
// true result makes go_to_point spend the cycle on a turn instead of a dash.
bool should_turn(PolarVector p, double s, double r, int mode)
{
    const ServerParams &sp = server_params;
    double psm = sp.player_speed_max;
    if (p.dist > 3.0 * (psm + sp.ball_speed_max)) {
        // The tolerance shrinks with distance: at 20 m it is exp(-1) * 22.5, about 8.3 degrees.
        // Beyond ten cycles of full speed it is not allowed under 9 degrees, so small changes of
        // direction don't keep interrupting a long run.
        double a = normalize_angle(std::exp(-0.05 * p.dist) * PI / 8);
        if (p.dist > 10.0 * psm)
            a = std::max(a, PI / 20);
        return std::fabs(p.dir) > std::fabs(a);
    }
    // A target that moves a little each cycle would otherwise cost a turn every other cycle:
    // a dash that passes within kicking distance of it is good enough.
    double a = std::max(std::max(r, sp.player_size + sp.kickable_margin) / (p.dist + 0.001), 0.0);
    // dist * sin(dir) is the sideways miss of a straight run. With a radius of 1 m and a target 5
    // m away the limit is 0.2, about 11.5 degrees. Inside the radius the limit exceeds 1 and this
    // test cannot ask for a turn.
    if (std::fabs(std::sin(p.dir)) > a)
        return true;
    // The sine is also small for a target straight behind, so that case needs its own test unless
    // running backwards is allowed.
    if (std::fabs(p.dir) > PI / 2 && !(mode & GOTO_BACKWARDS_OK))
        return true;
    // On a long run near full speed, a ball that neck and view cone together cannot reach from the
    // target's direction also calls for a turn.
    return std::fabs(normalize_angle(world.field.ball.dir - p.dir)) > sp.maxneckang + view_half_width(world.self.view_width) &&
           p.dist > long_run(psm) && s > 0.9 * psm;
}

// Chooses which end of the body points at the target. Backwards needs GOTO_BACKWARDS_OK, and
// either the ball would be out of view when facing the target or the half turn fits in this
// cycle's command.
void turn_for_target(PolarVector p, double s, int mode)
{
    const ServerParams &sp = server_params;
    double psm = sp.player_speed_max;
    bool back;
    if ((mode & GOTO_KEEP_BALL_IN_SIGHT) && world.field.ball.dist >= 3.0) {
        back = std::fabs(normalize_angle(world.field.ball.dir - p.dir)) >= sp.maxneckang + view_half_width(world.self.view_width) &&
               (mode & GOTO_BACKWARDS_OK);
    } else {
        // minpower as a moment clamps to the largest turn one command can make now
        back = std::fabs(p.dir) > PI / 2 && (mode & GOTO_BACKWARDS_OK) &&
               std::fabs(turn_effect(turn_moment_for(sp.minpower))) >= std::fabs(normalize_angle(p.dir + PI));
    }
    double wanted = p.dir;
    // A long run near full speed is made face first even when backwards was chosen above.
    if (back && !(p.dist > long_run(psm) && s > 0.9 * psm))
        wanted = normalize_angle(p.dir + PI);  // back towards the target
    turn(turn_moment_for(wanted));
}

}  // namespace

int go_to_point(Vector2 target, double speed, double arrive_dist, int ignore_mates, int mode)
{
    const ServerParams &sp = server_params;
    const SelfState &me = world.self;
    GoToState &st = go_to_state;
    double psm = sp.player_speed_max;

    // The arrival flag is used up by this one look. It counts only if it is at most two cycles old
    // and the target has moved less than arrive_dist since; otherwise the walk starts again.
    if (st.arrived) {
        st.arrived = 0;
        if (me.body_time - st.arrived_at <= 2 && vec_distance(st.last_target, target) < arrive_dist)
            return GOTO_ARRIVED;
    }
    st.last_target = target;

    double s = std::fabs(speed) > psm ? psm : speed;
    // Outside open play a player below the recovery threshold may still turn, but his dash power
    // is multiplied by zero.
    if (me.stamina < sp.recover_dec_thr * sp.stamina_max && world.field.play_mode != PM_PLAY_ON)
        s = 0.0;
    if (std::fabs(target.x) > OFF_FIELD || std::fabs(target.y) > OFF_FIELD) {
        st.dodge_pending = 0;
        return GOTO_OFF_FIELD;
    }
    if (is_dir_err(me.body_dir)) {
        st.dodge_pending = 0;
        return GOTO_NO_DIRECTION;
    }
    PolarVector p = abs_to_rel(target);

    // Second half of a sidestep: the previous call turned, this one dashes at full power, forwards
    // if the target lies in the front half and with minpower otherwise. It comes before the
    // crowding and turning tests so that they cannot cancel the step.
    if (st.dodge_pending) {
        dash(std::fabs(p.dir) < PI / 2 ? sp.maxpower : sp.minpower);
        st.dodge_pending = 0;
        return GOTO_PLACED;
    }
    // The crowding test looks around the target, not around me: a teammate within ten player sizes
    // of it ends the walk.
    if (!ignore_mates && count_mates_near(p, 10.0 * sp.player_size) > 0) {
        st.dodge_pending = 0;
        return GOTO_CROWDED;
    }

    int at = 0;
    // Entering the circle normally still places a command this cycle; the next call then reports
    // the arrival. Within twice player_rand the movement noise is as large as the remaining way,
    // so arrival is reported at once and the memory cleared.
    if (p.dist < arrive_dist) {
        st.arrived_at = me.body_time;
        st.arrived = 1;
        at = 1;
        if (p.dist < 2.0 * sp.player_rand) {
            st = GoToState{0, 0, 0, target};
            return GOTO_ARRIVED;
        }
    }

    // Short of stamina for the run: slow down to what it gives, never speed up.
    if (!stamina_allows(static_cast<int>(p.dist)) && p.dist > 0.0)
        s = std::min(s, (me.stamina * me.effort * sp.dash_power_rate + sp.stamina_inc_max) / p.dist);

    if (should_turn(p, s, arrive_dist, mode)) {
        // Already inside the circle, a turn toward the target would gain nothing, so this counts
        // as arrived.
        if (at) {
            st.arrived = 0;
            st.arrived_at = 0;
            return GOTO_ARRIVED;
        }
        turn_for_target(p, s, mode);
        return GOTO_PLACED;
    }

    // Someone in my way who will still be there next cycle: step aside once, then run on.
    PlayerState *q = nearest_player_in_corridor(p.dir, psm);
    PolarVector next = {0.0, 0.0};
    // Where one cycle at full speed in my present direction of motion would take me, compared
    // below with where the other player will be.
    PolarVector mine = {psm, me.speed_dir};
    st.dodge_pending = 0;
    if (q) {
        // The player's velocity direction is relative to the line of sight, hence the rotation by
        // his direction. With no known velocity he is taken to stand still.
        PolarVector v = is_dir_err(q->vdir) ? PolarVector{0.0, 0.0} : polar_rotate({q->vel, q->vdir}, q->dir);
        next = polar_add(player_rel(*q), v);
        st.dodge_pending = polar_sub(next, mine).dist < 2.0 * (sp.player_size + sp.player_rand);
    }
    if (st.dodge_pending) {
        PolarVector x = polar_add(polar_sub(next, mine), player_rel(*q));
        // Turns 60 degrees to the side away from the obstacle: with the target at 0 and the
        // obstacle at +10 degrees the difference is -10, so the turn is -60.
        turn(turn_moment_for(normalize_angle(p.dir - x.dir) >= 0.0 ? PI / 3 : -PI / 3));
        return GOTO_PLACED;
    }

    // Present velocity is taken off the way first, so the dash corrects for drift. The cosine
    // projects the distance onto the body axis and is negative for a target behind.
    PolarVector m = polar_sub(p, {me.speed, me.speed_dir});
    dash(dash_power_for(std::cos(m.dir) * p.dist) * s);
    return GOTO_PLACED;
}

// Any go_to_point result other than GOTO_PLACED ends the walk, crowded or off-field as well as
// arrived, and the cycle then goes to braking or to the ball.
int go_home(Vector2 target, double speed)
{
    const SelfState &me = world.self;
    if (is_dir_err(me.body_dir)) {
        turn(PI / 2);
        return 0;
    }
    int ignore_mates = 1;
    if (world.field.play_mode == PM_PLAY_ON && vec_distance(own_position(), target) <= own_formation().active_radius)
        ignore_mates = 0;
    int mode = GOTO_KEEP_BALL_IN_SIGHT | (positioning_state.backward_ok ? GOTO_BACKWARDS_OK : 0);
    world.behaviour_target = abs_to_rel(target);
    if (go_to_point(target, speed, server_params.kickable_margin, ignore_mates, mode) <= 0)
        return 0;
    // Above a quarter of full speed, braking comes before looking. A ball missing from the latest
    // see is looked for where its last known motion puts it.
    if (me.speed > 0.25 * server_params.player_speed_max)
        dash(stop_dash_power());
    else if (world.field.ball.time != world.field.see_time)
        see_ball();
    else
        turn(turn_moment_for(world.field.ball.dir));
    return 1;
}

Vector2 home_position(Vector2 defence, Vector2 attack)
{
    const SelfState &me = world.self;
    const BallState &b = world.field.ball;
    const DecisionState &d = world.decision;
    if (is_dir_err(me.body_dir) || !ball_in_memory())
        return own_position();
    Formation &f = own_formation();
    positioning_state.backward_ok = 0;
    // A negative play_style means plain linear interpolation; f is a reference, so the 1 is stored
    // in the formation.
    if (f.play_style < 0.0)
        f.play_style = 1.0;

    // play_style bends the curve between the two points: where the ramp gives 0.5, a style of 2
    // gives 0.25 and keeps the player nearer his defence point.
    double k = std::clamp(std::pow(ramp(b.x, -21.0, 26.25), f.play_style), 0.0, 1.0);
    Vector2 h = {defence.x + (attack.x - defence.x) * k, defence.y + (attack.y - defence.y) * k};

    if (f.offside_limit) {
        double line = get_offside_line();
        if (h.x > line)
            h.x = line;
        if (me.x > line)
            positioning_state.backward_ok = 1;
    }
    int pm = world.field.play_mode;
    if (pm == PM_KICK_OFF_L || pm == PM_KICK_OFF_R)
        h.x = std::min(h.x, 0.0);
    if (d.setplay_ball_stored && pm != PM_PLAY_ON) {
        double dist = vec_distance(d.setplay_ball, h);
        // Puts the home on our side of the ball: with the ball at x 10 and a home 2 m from it, x
        // becomes 8. The full distance is enforced later by keep_clear_of_set_play.
        if (dist < SET_PLAY_DISTANCE)
            h.x = d.setplay_ball.x - dist;
    }
    return h;
}

Vector2 keep_clear_of_set_play(Vector2 r)
{
    const DecisionState &d = world.decision;
    Vector2 b = d.setplay_ball;
    if (!d.setplay_ball_stored || world.field.play_mode == PM_PLAY_ON || vec_distance(r, b) >= SET_PLAY_DISTANCE)
        return r;
    // Eleven metres from the ball across the field, toward the middle. For a ball at (-40, 20) the
    // point below is (-43, 9), about 11.4 m away.
    double side_y = b.y >= 0.0 ? b.y - SET_PLAY_DISTANCE : b.y + SET_PLAY_DISTANCE;
    if (b.x <= -31.5)
        return {b.x - 3.0, side_y};
    Vector2 q1, q2;
    // For a central ball the line to our goal is cut 11 m behind it: from (0, 20) that gives about
    // (-11, 15.8). Near a touchline the cut is made 11 m infield instead.
    if (std::fabs(b.y) < 26.25) {
        q1 = {b.x - SET_PLAY_DISTANCE, 34.0};
        q2 = {b.x - SET_PLAY_DISTANCE, -34.0};
    } else {
        q1 = {34.0, side_y};
        q2 = {-34.0, side_y};
    }
    // Stand on the way from the ball to our goal, at the required distance.
    Vector2 i = line_intersection(b, {-52.5, 0.0}, q1, q2);
    // A crossing at the origin is treated as no result and replaced by a point 11 m back and 11 m
    // infield.
    if (std::fabs(i.x) < 0.001 && std::fabs(i.y) < 0.001)
        return {b.x - SET_PLAY_DISTANCE, side_y};
    return i;
}

namespace {

// From relative point `from` at most `limit` metres toward `to`.
PolarVector step_towards(PolarVector from, PolarVector to, double limit)
{
    // The polar difference of two equal points is 0.1 long in no particular direction.
    double dx = to.dist * std::cos(to.dir) - from.dist * std::cos(from.dir);
    double dy = to.dist * std::sin(to.dir) - from.dist * std::sin(from.dir);
    if (std::hypot(dx, dy) < 0.001)
        return from;
    PolarVector v = polar_sub(to, from);
    return polar_add(from, {std::min(v.dist, limit), v.dir});
}

double sign_of(double v) { return v > 0.0 ? 1.0 : (v < 0.0 ? -1.0 : 0.0); }

bool own_free_kick()
{
    int pm = world.field.play_mode;
    return (world.side == 1 && pm == PM_FREE_KICK_L) || (world.side == 2 && pm == PM_FREE_KICK_R);
}

}  // namespace

// Moves the home in stages, each starting from the last: role shifts, teammates, opponents, goal
// post, ball, then the offside and set-play limits.
Vector2 attack_adjust(Vector2 h)
{
    const ServerParams &sp = server_params;
    const SelfState &me = world.self;
    const BallState &b = world.field.ball;
    const FieldState &fs = world.field;
    const Formation &f = own_formation();
    double active = f.active_radius;
    double passive = f.passive_radius;

    if (f.role == ROLE_F) {
        // A forward behind the ball is brought level with it unless an opponent is nearest to it.
        if (me.x < b.x && fs.ball_situation != BS_OPPONENT_NEAREST && h.x < b.x - 5.0)
            h.x = b.x;
        // With the ball wide and deep in their half, a forward drifts up to 30 percent of the
        // sideways gap toward it: 6 m of 20 when the ramp is at 1.
        if (b.x > 31.5 && std::fabs(b.y) > 17.0)
            h.y += ramp(std::fabs(b.y - h.y), 0.0, active) * 0.3 * (b.y - h.y);
    }
    if (own_free_kick() && world.own_goalie_has_ball)
        h.x = std::max(h.x + 11.0, -31.0);

    // Spread out from teammates, then keep away from opponents.
    double progress = ramp(me.x, -52.5, 52.5);
    // Halfway up the field the weight is 0.3, so a teammate 4 m from the home with a passive
    // radius of 10 pushes it 1.8 m. This weight grows upfield while the one against opponents
    // falls from 0.8 to 0.5.
    double w1 = progress * 0.2 + 0.2;
    PolarVector hp = abs_to_rel(h);
    PolarVector push = {0.0, 0.0};
    for (int i = 0; i < fs.view_ours; ++i) {
        PolarVector v = polar_sub(hp, player_rel(fs.mates[i]));
        if (world.geometry_error)
            continue;
        if (v.dist < passive)
            push = polar_add(push, {(passive - v.dist) * w1, v.dir});
    }
    hp = polar_add(push, hp);

    double w2 = (1.0 - progress) * 0.3 + 0.5;
    push = {0.0, 0.0};
    for (int i = 0; i < fs.view_opps; ++i) {
        // Each opponent is measured from the point as already pushed, so their order affects the
        // result; teammates above are all measured from the same point.
        PolarVector x = polar_add(hp, push);
        PolarVector v = polar_sub(x, player_rel(fs.opps[i]));
        if (world.geometry_error)
            continue;
        if (v.dist < active)
            push = polar_add(push, {(active - v.dist) * w2, v.dir});
    }
    PolarVector h2 = polar_add(push, hp);

    if (me.x > 21.0) {
        const GateState &post = fs.gates[me.y > 0.0 ? GATE_OPP_RIGHT_POST : GATE_OPP_LEFT_POST];
        // The step starts from the point before the opponents' push, so the average keeps only
        // half of that push.
        PolarVector toward_post = step_towards(hp, abs_to_rel({post.x, post.y}), 0.5 * active);
        Vector2 a = rel_to_abs(h2), c = rel_to_abs(toward_post);
        h2 = abs_to_rel({(a.x + c.x) / 2.0, (a.y + c.y) / 2.0});
    }

    if (ball_in_memory()) {
        // Zero or negative for a ball within passive_radius. Straight ahead at a quarter of
        // active_radius, k is (1 - 0.75) / 2 = 0.125; at right angles it is (0.5 - 0.75) / 2 =
        // -0.125, which moves the point away from the ball. A far ball can give at most 0.5.
        double l = b.dist > passive ? 1.0 : std::min(b.dist, active) / active - 1.0;
        double t = std::fabs(normalize_angle(b.dir + me.body_dir)) / PI;
        double hdir = b.x > me.x ? 1.0 - t : t;
        double k = std::min((hdir + l) * 0.5, 0.5);
        Vector2 q = rel_to_abs(h2);
        q.x += sign_of(b.x - q.x) * k * std::min(std::fabs(b.x - q.x), active);
        q.y += sign_of(b.y - q.y) * k * std::min(std::fabs(b.y - q.y), active);
        h2 = abs_to_rel(q);
    }

    // Opponents, post and ball together may move the point no more than active_radius; the
    // teammates' push is already in hp and not capped here.
    Vector2 r = rel_to_abs(step_towards(hp, h2, active));
    if (f.offside_limit) {
        double line = get_offside_line();
        // The gap to the line widens from kickable_margin by up to 5 m as the ball nears their
        // goal line.
        if (line < r.x)
            r.x = line - (ramp(b.x, 26.25, 52.5) * 5.0 + sp.kickable_margin);
    }
    return keep_clear_of_set_play(r);
}

// Averages points instead of adding pushes, so each further neighbour weakens the pull of the
// others. Opponents contribute their own position and so draw the player toward them, the reverse
// of attack_adjust.
Vector2 defence_adjust(Vector2 h)
{
    const ServerParams &sp = server_params;
    const SelfState &me = world.self;
    const FieldState &fs = world.field;
    const Formation &f = own_formation();
    double active = f.active_radius;
    double passive = f.passive_radius;

    // The mean of the home, points pushed away from teammates, nearby opponents, and a pull
    // towards the goal (deep in our half) or the ball.
    Vector2 sum = h;
    // Counting the home itself keeps the divisor above zero when nobody is near.
    int n = 1;
    PolarVector hp = abs_to_rel(h);
    for (int i = 0; i < fs.view_ours; ++i) {
        PolarVector v = polar_sub(hp, player_rel(fs.mates[i]));
        if (world.geometry_error || v.dist > passive)
            continue;
        Vector2 q = rel_to_abs(polar_add({(passive - v.dist) * 1.2, v.dir}, hp));
        sum = vec_add(sum, q);
        ++n;
    }
    for (int i = 0; i < fs.view_opps; ++i) {
        PolarVector v = polar_sub(hp, player_rel(fs.opps[i]));
        if (world.geometry_error || v.dist > passive)
            continue;
        sum = vec_add(sum, {fs.opps[i].x, fs.opps[i].y});
        ++n;
    }
    // Deep in our half everyone but forwards is drawn toward the goal, flank players toward the
    // post on their side; elsewhere the ball draws at half the reach.
    if (me.x < -21.0 && f.role != ROLE_F) {
        Vector2 g = {-52.5, 0.0};
        if (f.flank == FLANK_R)
            g.y += sp.goal_width / 2.0;
        else if (f.flank == FLANK_L)
            g.y -= sp.goal_width / 2.0;
        sum = vec_add(sum, rel_to_abs(step_towards(hp, abs_to_rel(g), active)));
        ++n;
    } else if (ball_in_memory()) {
        sum = vec_add(sum, rel_to_abs(step_towards(hp, ball_rel(), 0.5 * active)));
        ++n;
    }
    Vector2 mean = {sum.x / n, sum.y / n};
    Vector2 r = rel_to_abs(step_towards(hp, abs_to_rel(mean), active));
    if (f.offside_limit) {
        double line = get_offside_line();
        if (line < r.x)
            r.x = line - 5.0;
    }
    return keep_clear_of_set_play(r);
}

namespace {

bool tired() { return world.self.stamina < server_params.recover_dec_thr * server_params.stamina_max; }

// Slower when stamina runs low, nothing below the recovery threshold.
double scale_by_stamina(double v)
{
    const ServerParams &sp = server_params;
    if (tired())
        return 0.0;
    double thr = sp.recover_dec_thr * sp.stamina_max;
    // The factor runs from 0.5 at the recovery threshold to 1 at one and a half times it.
    return v * (ramp(world.self.stamina, thr, 1.5 * thr) + 1.0) * 0.5;
}

bool resting_time()
{
    const SelfState &me = world.self;
    return world.field.play_mode != PM_PLAY_ON &&
           (me.stamina < 0.5 * server_params.stamina_max || me.recovery < 0.9);
}

// The pace of a walk to the home position: a dash of 43, just under the 45 the recovery refills
// each cycle, where the speed gain alone (0.27) made it 27; in full matches our players ended
// with most of their stamina unspent.
double walk_speed() { return 1.6 * sustainable_speed_gain(); }

void set_describe(Vector2 target, double speed)
{
    positioning_state.target = target;
    positioning_state.speed = speed;
    positioning_state.valid = 1;
}

}  // namespace

int fast_attacking()
{
    double psm = server_params.player_speed_max;
    Vector2 t = attack_adjust(own_formation().attack_pos);
    double s = tired() ? 0.0 : psm;
    set_describe(t, psm);
    if (go_home(t, s))
        world.decision.redecide = 1;
    return 0;
}

// The speed is settled by successive overrides, so the order of the tests is their priority: role,
// walking floor, rest, ball situation, offside, and stamina last.
int offensive_pos()
{
    const ServerParams &sp = server_params;
    const SelfState &me = world.self;
    const Formation &f = own_formation();
    double psm = sp.player_speed_max;
    double km = sp.kickable_margin;
    double g = walk_speed();
    Vector2 h = attack_adjust(home_position(f.defence_pos, f.attack_pos));
    double d = vec_distance(own_position(), h);

    double v = 0.0;
    switch (f.role) {
    case ROLE_S:
    case ROLE_D:
        // Speed falls with the remaining distance, so the player eases into place; the walking
        // floor below keeps him from stalling.
        v = ramp(d, km, f.passive_radius) * psm;
        break;
    case ROLE_M:
        v = ramp(d, km, f.active_radius) * psm;
        break;
    case ROLE_G:
    case ROLE_F:
        v = me.x > world.field.ball.x ? 0.7 * g : psm;
        break;
    default:
        break;
    }
    v = std::max(v, g);
    if (resting_time())
        v = 0.7 * g;
    if (world.field.ball_situation != BS_TEAMMATE_NEAREST && f.role != ROLE_F)
        v = f.role == ROLE_M ? std::max(0.5 * v, g) : g;
    // Getting back from beyond the offside line outranks saving stamina by walking, but the
    // scaling below can still reduce it to zero.
    if (positioning_state.backward_ok)
        v = psm;
    v = scale_by_stamina(v);

    set_describe(h, v);
    go_home(h, v);
    world.decision.redecide = 1;
    return 0;
}

// Same scheme as offensive_pos, but roles outside the forward and midfield cases start at full
// speed, and the offside return counts only while no opponent is nearest to the ball.
int defensive_pos()
{
    const ServerParams &sp = server_params;
    const SelfState &me = world.self;
    const Formation &f = own_formation();
    double psm = sp.player_speed_max;
    double km = sp.kickable_margin;
    double g = walk_speed();
    double ball_x = world.field.ball.x;
    int opponent_first = world.field.ball_situation == BS_OPPONENT_NEAREST;
    Vector2 h = defence_adjust(home_position(f.defence_pos, f.attack_pos));
    double d = vec_distance(own_position(), h);

    double v;
    switch (f.role) {
    case ROLE_F:
        v = ramp(d, km, f.passive_radius) * psm;
        break;
    case ROLE_M:
        v = ramp(d, km, f.active_radius) * psm;
        break;
    default:
        v = psm;
        break;
    }
    v = std::max(v, g);
    // Walking is enough when the player and his home are both ahead of the ball, or when he is
    // already on the goal side of a home that is itself behind the ball.
    if (h.x > ball_x && me.x > ball_x && f.role != ROLE_D)
        v = g;
    if (h.x < ball_x && me.x < h.x)
        v = g;
    if (resting_time())
        v = 0.9 * g;
    if (!opponent_first) {
        if (f.role == ROLE_F)
            v = g;
        else if (f.role == ROLE_M)
            v = std::max(0.5 * v, g);
    }
    if (positioning_state.backward_ok && !opponent_first)
        v = psm;
    v = scale_by_stamina(v);

    set_describe(h, v);
    go_home(h, v);
    world.decision.redecide = 1;
    return 0;
}

// Printing uses the record up: a second call before another positioning action prints "undefined".
void describe_positioning()
{
    PositioningState &st = positioning_state;
    if (!st.valid) {
        log_text("undefined");
        return;
    }
    log_text("to ");
    log_point(st.target);
    log_text(" with vel ");
    log_real(st.speed);
    st.valid = 0;
}
