/*
 * Rates and carries out the kicks at goal and out of danger, and picks between shot, pass and
 * dribble for the ball holder. The rating and the shot itself share one aim point, so what was
 * scored is what gets kicked. Kicks may take several cycles: redecide marks a fresh start,
 * shot_first_cycle carries that to the kicking skill, and redecide is set again once a shot has
 * ended. The chosen aim and a mode word stay in world.shot for the trace line.
 */
#include "behaviours/shooting.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "behaviours/pass_evaluation.h"
#include "comm/pass_announcements.h"
#include "decide/behaviour_table.h"
#include "init/server_params.h"
#include "log/log_stream.h"
#include "skills/dribbling.h"
#include "skills/kicking.h"
#include "skills/primitives.h"
#include "world/geometry.h"
#include "world/kick_model.h"
#include "world/world_queries.h"
#include "world/world_state.h"

int with_ball_busy = 0;

namespace {

// The side-step angles off the shot line, by what is known of the keeper.
constexpr double SIDESTEP_KEEPER_STILL = 1.0995574287564276;
constexpr double SIDESTEP_KEEPER_MOVING = 1.0053096491487339;
constexpr double SIDESTEP_NO_KEEPER = 1.288052987971815;
// The front corner of the opponents' penalty area, 16.5 m before their goal line at x 52.5;
// crossing_kick picks the sign of y.
constexpr double CROSS_X = 36.0;
constexpr double CROSS_Y = 20.16;

double shootable() { return own_formation().shootable; }
double passable() { return own_formation().passable; }


void set_shot(PolarVector v, const char *mode)
{
    world.shot.shot_vector = v;
    // strncpy writes no terminator when the mode fills the limit, hence the last byte set by hand;
    // a longer mode is cut.
    std::strncpy(world.shot.shot_mode, mode, sizeof world.shot.shot_mode - 1);
    world.shot.shot_mode[sizeof world.shot.shot_mode - 1] = '\0';
}

}  // namespace

GoalMark goal_mark(int gate)
{
    const GateState &g = world.field.gates[gate];
    if (g.time == world.field.see_time && g.dist >= 0.0 && !is_dir_err(g.dir)) {
        PolarVector rel{g.dist, g.dir};
        return {rel, rel_to_abs(rel)};
    }
    Vector2 pos{g.x, g.y};
    // Both posts are derived from the centre of the opponents' goal. The left post has the smaller
    // y, and shot_aim_point relies on this when it adds to its y to move inside the goal.
    if (gate != GATE_OUR) {
        const GateState &c = world.field.gates[GATE_OPP];
        double half_goal = server_params.goal_width / 2;
        pos = {c.x, c.y};
        if (gate == GATE_OPP_LEFT_POST)
            pos.y -= half_goal;
        else if (gate == GATE_OPP_RIGHT_POST)
            pos.y += half_goal;
    }
    return {abs_to_rel(pos), pos};
}

PolarVector shot_aim_point()
{
    const double bsm = server_params.ball_speed_max;
    GoalMark C = goal_mark(GATE_OPP);
    GoalMark L = goal_mark(GATE_OPP_LEFT_POST);
    GoalMark R = goal_mark(GATE_OPP_RIGHT_POST);
    // Metres inside the post: 0.5 at the shootable distance, 1.5 at half of it, nearing 2.5 close
    // to the goal.
    double d = 0.5 + 2 * (1 - ramp(std::min({L.rel.dist, R.rel.dist, C.rel.dist}), 0, shootable()));

    // How far the ball's own motion carries it across the line to a post.
    PolarVector v = ball_velocity_body();
    // The result is a share from 0 to 1, not metres. The angle is folded into 0..PI/2, so a ball
    // rolling straight away counts like one rolling straight at the post. With k at 0.2 * PI, a
    // ball crossing the line at full speed gives 0.5 / 0.628, about 0.8.
    auto drift = [&](const GoalMark &post, double k) {
        double f = angle_between(post.rel.dir, v.dir);
        if (f > PI / 2)
            f = PI - f;
        return ramp(ramp(f, 0, PI) * std::fabs(v.dist), 0, k * bsm);
    };

    Vector2 aim;
    if (const PlayerState *K = find_opp_goalie()) {
        if (angle_between(K->dir, L.rel.dir) > angle_between(K->dir, R.rel.dir))
            aim = {L.pos.x, L.pos.y + d + 1.5 * drift(L, 0.2 * PI)};
        else
            aim = {R.pos.x, R.pos.y - d - 1.5 * drift(R, 0.3 * PI)};
    } else if (L.rel.dist <= R.rel.dist) {
        // Without a keeper the inset is doubled, so the aim is at least 1 m inside the post.
        aim = {L.pos.x, L.pos.y + 2 * (d + 2 * drift(L, 0.2 * PI))};
    } else {
        aim = {R.pos.x, R.pos.y - 2 * (d + 2 * drift(R, 0.2 * PI))};
    }
    return abs_to_rel(aim);
}

double rate_shot()
{
    const ServerParams &sp = server_params;
    const double psm = sp.player_speed_max;
    PolarVector A = shot_aim_point();
    if (A.dist > shootable())
        return 0.0;
    double f_dist = 1 - 0.7 * ramp(A.dist, 2 * psm, shootable());
    // Body direction turns the aim into a field direction: 1 for a shot along the x axis, 0.3 for
    // one parallel to the goal line.
    double f_angle = 0.3 + 0.7 * std::fabs(std::cos(normalize_angle(A.dir + world.self.body_dir)));

    const PlayerState *K = find_opp_goalie();
    if (!K)
        return ramp(0.5 * f_dist + 0.5 * f_angle, 0, 1);

    // 0 with the keeper right on the shot's direction, 1 from 45 degrees off it.
    double f_keeper = ramp(angle_between(A.dir, K->dir), 0, PI / 4);
    Vector2 ball{world.field.ball.x, world.field.ball.y};
    Vector2 keeper{K->x, K->y};
    Vector2 F = perpendicular_foot(ball, rel_to_abs(A), keeper);
    if (std::fabs(F.x) >= 0.001) {
        PolarVector Fr = abs_to_rel(F);
        if (angle_between(Fr.dir, A.dir) < PI / 2) {
            double dk = std::max(vec_distance(keeper, F) - sp.catchable_area_l, 0.0);
            // Cycles by which the ball beats the keeper to the nearest point of the shot line. At
            // a top speed of 1 and a catch length of 2, a keeper 4 m off the line and a ball
            // needing 1 cycle give 2 + 0.25 - 1 = 1.25.
            double t = dk / psm + 0.25 - best_kick_cycles(Fr.dist, Fr.dir);
            // The lead must also cover the age of the keeper's sighting, as he may have moved
            // since: 1.25 is enough when he was seen in the latest see, not when seen one cycle
            // earlier.
            if (t > world.field.see_time - K->time + 1)
                return 1.0;
            // A player not marked as goalie is judged less able to stop the ball: at t = 0 the
            // factor is 0.8, against 0.5 for a marked one.
            f_keeper *= K->goalie ? ramp(t, -1.5, 1.5) : ramp(t, -2.0, 0.5);
        } else if (best_kick_speed_at(Fr.dist, Fr.dir) > psm) {
            return 1.0;
        }
    }
    // The last factor pulls down shots that are both far and oblique: 0.3 * 0.5 = 0.15 halves the
    // score. The weights add up to 1.05, hence the final clamp.
    double score = (0.3 * f_dist + 0.25 * f_angle + 0.5 * f_keeper) * ramp(f_dist * f_angle, 0, 0.3);
    return ramp(score, 0, 1);
}

double rate_clearance()
{
    if (!body_dir_known())
        return 0.34;
    const GateState &g = world.field.gates[GATE_OUR];
    double d = vec_distance({world.self.x, world.self.y}, {g.x, g.y});
    // 0.34 up to 16.5 m from the own goal, 0.204 at 34.5 m, 0.068 from 52.5 m on.
    return 0.34 * (1 - 0.8 * ramp(d, 16.5, 52.5));
}

double shot_value() { return rate_shot(); }
double clear_value() { return rate_clearance(); }

int shoot()
{
    const ServerParams &sp = server_params;
    const double psm = sp.player_speed_max;
    // Using up redecide here lets the next call continue a prepared kick instead of starting it
    // over.
    if (world.decision.redecide) {
        world.shot.shot_first_cycle = 1;
        world.decision.redecide = 0;
    }
    PolarVector A = shot_aim_point();
    double end_speed = 1.75 * psm;
    if (const PlayerState *K = find_opp_goalie()) {
        Vector2 keeper{K->x, K->y};
        Vector2 F = perpendicular_foot({world.self.x, world.self.y}, rel_to_abs(A), keeper);
        double c = vec_distance(F, keeper);
        // Two times in three; otherwise the shot goes ahead in spite of the keeper.
        if (c < sp.catchable_area_l && std::rand() % 3 > 0) {
            // The keeper stands on the shot line: cross or side-step instead.
            crossing_kick();
            set_shot(A, "crossing");
            return 0;
        }
        double b = vec_distance({world.field.ball.x, world.field.ball.y}, F);
        double n = std::max(c + 1 - sp.catchable_area_l, 0.0) / psm;
        double kick_speed = sp.ball_speed_max;
        // In n cycles a ball starting at v rolls v * (1 - decay^n) / (1 - decay); this solves for
        // the v that covers b before the keeper arrives. Decay 0.9, b 5 and n 2 give 0.5 / 0.19,
        // about 2.63. With n at 0 the divisor would be 0, so full speed stands.
        if (n > 0)
            kick_speed = std::min(sp.ball_speed_max, (1 - sp.ball_decay) * b / (1 - std::pow(sp.ball_decay, n)));
        // Rolling costs (1 - decay) of speed per metre: 2.63 falls to 1.63 over 10 m, where a top
        // speed of 1 makes the floor of 2 win.
        end_speed = std::max(2 * psm, kick_speed - (1 - sp.ball_decay) * A.dist);
    }
    set_shot(A, "std");
    world.behaviour_target = A;
    if (kick_to_point(A, end_speed, world.shot.shot_first_cycle) == KICK_PREPARED) {
        world.shot.shot_first_cycle = 0;
        return 0;
    }
    world.decision.redecide = 1;
    return 1;
}

void crossing_kick()
{
    const ServerParams &sp = server_params;
    const double psm = sp.player_speed_max;
    PolarVector k;
    PolarVector aim;
    bool cross = (std::rand() & 3) != 0;
    if (cross) {
        Vector2 G{CROSS_X, world.self.y > 0 ? -CROSS_Y : CROSS_Y};
        aim = abs_to_rel(G);
        k = kick_vector_to(aim, psm);
        // When full power cannot give the wanted arrival speed, only the direction is kept.
        if (k.dist > kick_acceleration(sp.maxpower))
            k = kick_toward_direction(aim.dir);
        PassExecution &pe = world.pass_exec;
        pe.target_known = 1;
        pe.global_target = G;
        pe.receiver = -1;
        pe.through = 1;
    } else {
        PolarVector A = shot_aim_point();
        double dir;
        if (const PlayerState *K = find_opp_goalie()) {
            if (is_dir_err(K->vdir))
                dir = K->dir > 0 ? A.dir - SIDESTEP_KEEPER_STILL : A.dir + SIDESTEP_KEEPER_STILL;
            else
                dir = normalize_angle(K->vdir + K->dir) > 0 ? A.dir - SIDESTEP_KEEPER_MOVING
                                                            : A.dir + SIDESTEP_KEEPER_MOVING;
        } else {
            dir = std::rand() % 5 - 2 >= 0 ? A.dir + SIDESTEP_NO_KEEPER : A.dir - SIDESTEP_NO_KEEPER;
        }
        aim = {5, normalize_angle(dir)};
        k = kick_vector_to(aim, 0.75 * psm);
        // The tap is meant for myself, so chasing the ball becomes the current behaviour.
        world.decision.current_behaviour = BH_INTERCEPT_BALL;
        world.decision.redecide = 0;
    }
    // The kick must be placed before the announcement, which describes the ball as this kick sends
    // it.
    kick(power_for_acceleration(k.dist), k.dir);
    world.behaviour_target = aim;
    if (cross)
        announce_pass(1);
}

int clear_ball()
{
    if (world.decision.redecide) {
        world.shot.shot_first_cycle = 1;
        world.decision.redecide = 0;
    }
    if (!body_dir_known())
        return dribble();
    const SelfState &me = world.self;
    // Only the direction to this point is used for the kick, so 88.5, beyond the goal line, is
    // fine. From (-40, 10) the target is (0, 22.44).
    double tx = me.x < -31.5 ? 0.0 : me.x < 0 ? 26.25 : 88.5;
    double ty;
    if (me.x > 31.5)
        ty = me.y > 0 ? -22.44 : 22.44;  // the far side
    else
        ty = me.y > 0 ? 22.44 : -22.44;  // the own side
    PolarVector T = abs_to_rel({tx, ty});
    set_shot(T, "clearing");
    world.behaviour_target = {0, T.dir};
    switch (kick_hard(T.dir, world.shot.shot_first_cycle)) {
    case KICK_WRITTEN:
        world.decision.current_behaviour = BH_SEE_BALL;
        return 1;
    case KICK_PREPARED:
        world.shot.shot_first_cycle = 0;
        return 0;
    default:
        world.decision.redecide = 1;
        return 1;
    }
}

namespace {

// Keeps off the touchlines by this much: a ball rolled out is the opponents' kick-in.
constexpr double IN_FIELD_MARGIN = 2.0;

// The global direction turned toward the x axis just enough that a ball rolling `roll` metres
// from (x, y) stops inside the touchlines; unchanged for a kick backward.
double keep_roll_in_field(double g, double y, double roll)
{
    // asin below yields only forward directions, so a backward kick would be turned round.
    if (std::cos(g) <= 0.0 || roll <= 0.0)
        return g;
    double edge = 34.0 - IN_FIELD_MARGIN;
    // Bounds the sine so that y + roll * sin stays within 32 m of the x axis. From y 20 with a
    // roll of 30 the sine is at most 12 / 30 = 0.4, about 24 degrees.
    double s = std::clamp(std::sin(g), std::max(-1.0, (-edge - y) / roll), std::min(1.0, (edge - y) / roll));
    return std::asin(s);
}

}  // namespace

// The hard kick away from the own goal, turned from the opponents in front, its roll kept inside
// the touchlines: from our third one in five of these kicks used to roll over the touchline, a
// kick-in for them in our half.
int shoot_out()
{
    world.decision.redecide = 0;
    if (!body_dir_known()) {
        dribble();
        return 0;
    }
    const double a0 = normalize_angle(goal_mark(GATE_OUR).rel.dir + PI);
    double a = a0;
    for (int i = 0; i < 5; ++i) {
        // Each round turns away from the first near opponent within 30 degrees of the kick, by 30
        // degrees at first and 18 in the last round, to a random side.
        double s = std::rand() % 2 == 0 ? 1.0 : -1.0;
        for (int j = 0; j < world.field.view_opps; ++j) {
            const PlayerState &o = world.field.opps[j];
            if (o.dist <= 15 && !is_dir_err(o.dir) && angle_between(o.dir, a) <= PI / 6) {
                a += s * PI / (i + 6);
                break;
            }
        }
    }
    // The turns can add up to about 116 degrees, so they are capped at 60. This plain difference
    // works because a has not been normalized since a0.
    if (a - a0 > PI / 3)
        a = a0 + PI / 3;
    else if (a - a0 < -PI / 3)
        a = a0 - PI / 3;
    if (std::fabs(normalize_angle(a + world.self.body_dir)) > 5 * PI / 6)
        a = normalize_angle(-world.self.body_dir);  // straight toward the opponent goal line
    a = normalize_angle(a);
    // Done after every other turn, so that none can send the ball out again; the limit works in
    // field directions, hence body_dir added here and taken off below.
    double g = keep_roll_in_field(normalize_angle(a + world.self.body_dir), world.field.ball.y, full_kick_roll());
    a = normalize_angle(g - world.self.body_dir);

    set_shot({105, a}, "out");
    kick(server_params.maxpower, kick_toward_direction(a).dir);
    world.behaviour_target = {0, a};
    world.decision.redecide = 1;
    return 0;
}

void choose_with_ball()
{
    if (with_ball_busy)
        return;
    with_ball_busy = 1;
    double shot = rate_shot();
    double drib = dribble_value();
    double pass_score = choose_pass() * passable();
    BehaviourId chosen;
    if (pass_score > drib)
        chosen = pass_score < shot ? BH_SHOOT : BH_PASS;
    else
        chosen = drib > shot || shot <= SHOT_WORTH_NOTHING ? BH_DRIBBLE : BH_SHOOT;
    // Both are set before the action runs: the action may change the current behaviour itself, and
    // shoot needs redecide to begin a new kick.
    world.decision.current_behaviour = chosen;
    world.decision.redecide = 1;
    if (const BehaviourEntry *e = behaviour_entry(chosen))
        e->action();
    with_ball_busy = 0;
}

void describe_shot()
{
    log_text(" on vector ");
    log_polar(world.shot.shot_vector);
    log_text(" mode ");
    // A record never written since start-up reads as no kick at all.
    log_text(world.shot.shot_mode[0] ? world.shot.shot_mode : "null");
    // Only the mode is reset, so a later trace without a new kick shows the old vector marked
    // "null".
    set_shot(world.shot.shot_vector, "null");
}
