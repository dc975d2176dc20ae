/*
 * Moves the player upfield with the ball at his feet, and rates how good an idea that is right
 * now. Each call of dribble() picks a wanted point, lets steer() bend the way around opponents,
 * and turns the picture into a run, a ball sector k and a mode; dribble_step() makes one kick of
 * them and carries out the turn or dash planned behind it in the following cycles. With open field
 * ahead, dribble_free() kicks farther and chases the ball instead. Plans, steering and look times
 * live in dribble_state between cycles, and world.decision.redecide tells when a plan has ended.
 * Directions are relative to the body, mostly counted in sectors of pi/8.
 */
#include "skills/dribbling.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "behaviours/shooting.h"
#include "decide/view_neck_control.h"
#include "init/server_params.h"
#include "skills/interception.h"
#include "skills/kicking.h"
#include "skills/primitives.h"
#include "world/ball_control.h"
#include "world/body_model.h"
#include "world/geometry.h"
#include "world/kick_model.h"
#include "world/world_queries.h"
#include "world/world_state.h"

DribbleState dribble_state;

namespace {

constexpr int VALUE_SECTORS = 10;
constexpr double VALUE_SECTOR_WIDTH = PI / 5;
constexpr double STRAIGHT_TOLERANCE = 0.2617993877991494;  // 15 degrees
constexpr double UNKNOWN_BODY_DIR_WANTED = 0.5235987755982988;  // 30 degrees
constexpr double BLOCKED = 100000.0;
constexpr double NONE_DIST = 10000.0;
constexpr int STEER_SPAN = 4;  // steering directions -4 .. 4 in units of pi/8


int wrap_value_sector(int k)
{
    // The remainder keeps the sign of k, so -1 stays -1 here and becomes 9 below.
    k %= VALUE_SECTORS;
    return k < 0 ? k + VALUE_SECTORS : k;
}

// Sector of the value function: truncated toward zero, so sector 0 spans (-36, 36) degrees
// and sector 5 only the direction straight behind.
int value_sector(double a)
{
    // A value this large is no real direction; without the guard the cast to int could overflow,
    // which is undefined.
    if (std::fabs(a) > 10 * PI)
        return 0;
    // -100 degrees gives -2.8, is truncated to -2 and wraps to sector 8.
    return wrap_value_sector(static_cast<int>(std::trunc(a / VALUE_SECTOR_WIDTH)));
}

// Zero counts as positive, so a ball straight ahead still yields a side to work with.
int sign_of(int v) { return v >= 0 ? 1 : -1; }

// View half-width in units of pi/8.
int view_half_sectors()
{
    switch (world.self.view_width) {
    case VIEW_NARROW:
        return 1;
    case VIEW_WIDE:
        return 4;
    default:
        return 2;
    }
}

// The least obstructed way toward the wanted point (L, D), relative to the body. A search
// straight ahead is kept for a few cycles while the wanted point stays about the same.
PolarVector steer(double L, double D)
{
    DribbleState &st = dribble_state;
    const int see_time = world.field.see_time;
    const bool known = body_dir_known();
    // The stored result is a field point, so it stays valid while the player moves and turns;
    // abs_to_rel brings it back into the present body frame. It is reused while the wanted
    // direction is within 15 degrees and the distance within a tenth of the stored ones.
    if (known && angle_between(D, st.steer_dir) <= STRAIGHT_TOLERANCE &&
        std::fabs(L - st.steer_dist) <= st.steer_dist / 10 && see_time <= st.steer_expiry)
        return abs_to_rel(st.steer_result);
    // Without the body direction no field point can be kept: the wanted point stands.
    if (!known || std::fabs(D) > PI / 8) {
        // An expiry before the present see makes the reuse test above fail, so an older result
        // does not come back later.
        st.steer_expiry = see_time - 1;
        return {L, D};
    }

    st.steer_dist = L;
    st.steer_dir = D;
    st.steer_expiry = see_time + 8;
    std::array<double, 2 * STEER_SPAN + 1> obstruction{};
    // Sectors outside -4 .. 4 are dropped: an opponent near 90 degrees also loads a neighbour the
    // array has no place for.
    auto add = [&](int j, double v) {
        if (j >= -STEER_SPAN && j <= STEER_SPAN)
            obstruction[j + STEER_SPAN] += v;
    };
    const int half = view_half_sectors();
    const double near_dist = 8 * server_params.player_speed_max;
    for (int i = 0; i < world.field.view_opps; ++i) {
        const PlayerState &o = world.field.opps[i];
        if (is_dir_err(o.dir) || std::fabs(o.dir) >= PI / 2 || o.dist >= near_dist)
            continue;
        const double d = o.dist;
        // Counted in pi/16, an even value is a sector's centre and an odd one the border of two.
        // At 45 degrees h2 is 4 and sector 2 takes the main load; at 33.75 degrees it is 3 and
        // sectors 1 and 2 share it equally.
        const int h2 = static_cast<int>(std::lround(o.dir * 16 / PI));
        if (h2 % 2 == 0) {
            const int h = h2 / 2;
            add(h, 15 / d);
            add(h >= 0 ? h - 1 : h + 1, 5 / d);
            // The far-side neighbour, unless it lies beyond the edge of the view.
            if (std::abs(h) != half)
                add(h >= 0 ? h + 1 : h - 1, 5 / d);
        } else {
            add((h2 - 1) / 2, 10 / d);
            add((h2 + 1) / 2, 10 / d);
        }
    }
    // Directions out of view are unknown, not free. BLOCKED equals the starting best and the
    // comparison below is strict, so such a sector is not chosen.
    for (int j = -STEER_SPAN; j <= STEER_SPAN; ++j)
        if (std::abs(j) > half)
            obstruction[j + STEER_SPAN] = BLOCKED;

    int best_j = 0;
    double best = BLOCKED;
    // Searches outward from straight ahead and stops at the first sector with less than 1, so a
    // small detour beats a slightly clearer wide one. One opponent straight ahead at distance 6
    // puts 2.5 in sector 0 and 0.83 in sectors 1 and -1: sector 1 is taken. If none is below 1,
    // the smallest wins.
    for (int i = 0; i <= STEER_SPAN && best >= 1; ++i) {
        for (int j : {i, -i}) {
            if (obstruction[j + STEER_SPAN] < best) {
                best = obstruction[j + STEER_SPAN];
                best_j = j;
            }
            if (best < 1)
                break;
        }
    }
    PolarVector result{L, sector16_to_angle(best_j)};
    st.steer_result = rel_to_abs(result);
    return result;
}

void look_at_goal()
{
    request_look_at(shot_aim_point(), {0, 0});
    dribble_state.last_goal_look = world.self.body_time;
}

// While a pass is planned the neck takes turns between the goal and the pass partner.
void look_while_dribbling()
{
    const PassPlan &plan = world.pass_plan;
    if (!plan.valid)
        return;
    DribbleState &st = dribble_state;
    const SelfState &me = world.self;
    // Close to the opponents' goal the goal look comes first when it is older than the partner
    // look.
    if (in_rectangle(me.x, me.y, 36, -20.16, 52.5, 20.16) && st.last_goal_look < st.last_partner_look) {
        look_at_goal();
        return;
    }
    // A receiver who is not in view gets no look request, and both look times stay as they are.
    if (plan.receiver != -1) {
        for (int i = 0; i < world.field.view_ours; ++i) {
            const PlayerState &m = world.field.mates[i];
            if (m.unum == plan.receiver) {
                request_look_at({m.dist, m.dir}, {m.vel, m.vdir});
                st.last_partner_look = me.body_time;
                break;
            }
        }
        return;
    }
    if (const PlayerState *g = find_opp_goalie(); g && g->goalie) {
        request_look_at({g->dist, g->dir}, {g->vel, g->vdir});
        return;
    }
    // Each look updates its own time, which makes the other one due next; a tie goes to the goal.
    if (st.last_partner_look >= st.last_goal_look) {
        look_at_goal();
    } else {
        request_look_at(plan.target, {0, 0});
        st.last_partner_look = me.body_time;
    }
}

struct Nearest {
    double dist;
    double dir;
};

}  // namespace

// Rounds to the nearest sector: 100 degrees is 4.4 and gives 4. Straight behind can come out as 8
// or -8.
int angle_to_sector16(double a)
{
    if (std::fabs(a) > 10 * PI)
        return 0;
    return static_cast<int>(std::round(a * 8 / PI));
}

double sector16_to_angle(int s) { return s * PI / 8; }

// Brings a sum or difference of sectors back into -8 .. 8: 9 becomes -7. Both 8 and -8 are left
// alone, though they mean the same direction.
int wrap_sector16(int s)
{
    if (std::abs(s) > 31)
        return 0;
    while (s > 8)
        s -= 16;
    while (s < -8)
        s += 16;
    return s;
}

// Sums the danger of the opponents by sector, weighted by how much that sector matters, and lowers
// the value as the sum S grows. Stamina, reach and field position are factors, so one that is zero
// makes the whole value zero.
double dribble_value()
{
    const ServerParams &sp = server_params;
    const SelfState &me = world.self;
    const bool known = body_dir_known();
    std::array<double, VALUE_SECTORS> danger{};
    std::array<double, VALUE_SECTORS> weight;
    weight.fill((1.7 - ramp(me.x, -36.75, 36.75)) * 0.15);

    double r = 10;
    if (known) {
        if (in_rectangle(me.x, me.y, 42.6, -sp.goal_width, 52.5, sp.goal_width))
            return 0.0;
        r = 15 - 5 * ramp(me.x, -52.5, 52.5);
    }

    const double reach = sp.kickable_margin + sp.catchable_area_l;
    const PolarVector ball{world.field.ball.dist, world.field.ball.dir};
    // A field player who gets the ball into his reach with one step takes it next cycle from
    // whatever side he stands: the sector weights below would rate him beside or behind as harmless.
    double within_reach = 1.0;
    for (int i = 0; i < world.field.view_opps; ++i) {
        const PlayerState &o = world.field.opps[i];
        const double d = o.dist;
        if (is_dir_err(o.dir) || d > r)
            continue;
        if (!o.goalie && !is_dir_err(ball.dir)) {
            const double to_ball = polar_sub(ball, {o.dist, o.dir}).dist;
            within_reach = std::min(
                within_reach, ramp(to_ball, sp.kickable_margin, sp.kickable_margin + sp.player_speed_max));
        }
        // Opponents in one sector add up. A goalie counts 2 within his reach, then falls linearly
        // to 0 at r: with reach 2 and r 10, one at distance 6 counts 1. A field player counts up
        // to 1.1 when close, about half at r/2, and fades out toward r.
        double &dk = danger[value_sector(o.dir)];
        if (o.goalie)
            dk += d < reach ? 2.0 : 2 * (r - d) / (r - reach);
        else if (d > r / 2)
            dk += (0.5 - 0.5 * ramp(d, r / 2, r)) * 0.9;
        else
            dk += (1 - 0.5 * ramp(d, sp.kickable_margin, r / 2)) * 1.1;
    }

    int g = 0;
    if (known)
        g = value_sector(me.x < 36 ? normalize_angle(-me.body_dir) : goal_mark(GATE_OPP).rel.dir);
    weight[g] += 0.5;
    weight[wrap_value_sector(g - 1)] += 0.25;
    weight[wrap_value_sector(g + 1)] += 0.25;
    if (known && me.x > 34.65 && std::fabs(me.y) > 10.2) {
        // Near the goal on a wing, turning in toward the goal is worth more.
        int s = me.y >= 0 ? -1 : 1;
        weight[wrap_value_sector(g + 2 * s)] += 0.2;
        weight[wrap_value_sector(g + 3 * s)] += 0.2;
    }
    weight[value_sector(world.field.ball.dir)] += 0.15;

    double S = 0.0;
    for (int k = 0; k < VALUE_SECTORS; ++k)
        S += danger[k] * weight[k];
    // What a full-power dash costs beyond the largest recovery of a cycle. With 100 and 35 this is
    // 65, so the stamina factor climbs between 65 and 325.
    const double spare = sp.maxpower - sp.stamina_inc_max;
    double value = (1 - ramp(S, 0, 1)) * ramp(me.stamina, spare, 5 * spare) * within_reach;
    if (known) {
        value *= 1 - 0.2 * ramp(me.x, 36.75, 52.5);
        if (me.x > 37.8)
            value *= 1 - 0.2 * ramp(std::fabs(me.y), 6.8, 34);
    }
    return value;
}

// Runs one stage per call: stage 0 kicks, stage 2 turns, stage 1 dashes. The arguments count at
// stage 0 alone; later stages use what the kick stored. Mode 0 is a kick by itself, 1 and 4 add a
// dash, 3 adds a turn, and 2 a turn and then a dash. The last action raises redecide.
void dribble_step(PolarVector run, int k, int mode)
{
    const ServerParams &sp = server_params;
    const SelfState &me = world.self;
    const BallState &ball = world.field.ball;
    DribbleState &st = dribble_state;

    // A see later than the expiry means the plan was not continued in time; its turn or dash no
    // longer fits the ball, so it starts over with a kick.
    if (st.expiry < world.field.see_time)
        st.stage = 0;
    // A predicted ball counts too once it has rolled out of reach: a kick at it would be lost.
    if (st.stage == 0 && !ball_is_controllable() && (world.field.see_since_prediction || !ball_is_kickable())) {
        world.decision.redecide = 1;  // the intercept plans afresh ...
        intercept_ball();
        world.decision.redecide = 1;  // ... and consumes the flag: ask again for the choice
        return;
    }

    if (st.stage == 1) {
        dash(st.planned_power);
        st.stage = 0;
        world.decision.redecide = 1;
    } else if (st.stage == 2) {
        // From here planned_dir holds the turn moment, no longer the direction.
        st.planned_dir = turn_moment_for(st.planned_dir);
        turn(st.planned_dir);
        if (st.mode == 2) {
            st.stage = 1;
        } else {
            st.stage = 0;
            world.decision.redecide = 1;
        }
    } else {
        st.mode = mode;
        const double d = sp.ball_decay;
        const double pd = sp.player_decay;
        const double rand2 = 2 * (sp.player_rand + sp.ball_rand);
        // How far from the player's centre the ball should end up: clear of both bodies with room
        // for movement noise, yet inside the kickable margin less the same noise. The second limit
        // wins if they conflict.
        const double keep = std::min(sp.player_size + sp.ball_size + rand2, sp.kickable_margin - rand2);
        double sigma = sector16_to_angle(k);
        const PolarVector O{me.speed, 0};
        PolarVector P = O;
        double q = 1;
        int next = 0;
        switch (mode) {
        case 1:
        case 4: {
            // Solves p * dash_power_rate + speed * pd = run.dist, as the decayed speed already
            // covers part of the step. With run.dist 0.5, speed 0.4, pd 0.4 and rate 0.006, p is
            // about 57. A player already too fast gets a negative power.
            double p = std::min((run.dist - me.speed * pd) / sp.dash_power_rate, sp.maxpower);
            st.planned_power = p;
            double along = p * sp.dash_power_rate + me.speed * (pd + 1);
            if (mode == 4) {
                P = {2 * sp.player_speed_max * me.effort + along, 0};
                q = 1 + d + d * d + d * d * d;
            } else {
                P = {along, 0};
                q = 1 + d + d * d;
            }
            next = 1;
            break;
        }
        case 2: {
            double p = std::min((run.dist - pd * pd * me.speed) / sp.dash_power_rate, sp.maxpower);
            st.planned_power = p;
            P = polar_add(O, {p * sp.dash_power_rate + me.speed * pd * (1 + pd), run.dir});
            q = 1 + d + d * d + d * d * d + d * d * d * d;
            next = 2;
            break;
        }
        case 3:
            P = polar_add(O, {me.speed * pd, run.dir});
            q = 1 + d + d * d;
            next = 2;
            break;
        default:
            break;
        }
        if (mode == 2 || mode == 3) {
            // In the turning modes k is counted from the new heading, while the kick happens
            // before the turn, so the turn angle is added.
            sigma = normalize_angle(sigma + run.dir);
            st.planned_dir = run.dir;
        }
        // P is where the player is expected to be; K is the way from the ball's present place to
        // the wanted spot beside him.
        PolarVector K = polar_sub(polar_add(P, {keep, sigma}), {ball.dist, ball.dir});
        // A ball starting at speed v rolls v * (1 + d + d * d ...), so dividing the distance by q
        // gives the starting speed. With d 0.94 and three terms q is 2.82.
        K.dist /= q;
        if (mode == 1 || mode == 4)
            K.dir /= 2;
        if (!is_dir_err(ball.vdir) || me.x > 0) {
            PolarVector V{0, 0};
            // vdir is measured from the line to the ball; the rotation puts the velocity in the
            // body frame, where K is. The kick then supplies just the difference between wanted
            // and present velocity.
            if (!is_dir_err(ball.vdir))
                V = polar_rotate({ball.vel, ball.vdir}, ball.dir);
            PolarVector A = polar_sub(K, V);
            kick(power_for_acceleration(A.dist), A.dir);
        } else {
            stop_ball();
        }
        st.stage = next;
        if (mode == 0)
            world.decision.redecide = 1;
    }
    st.expiry = me.body_time + 2;
}

int dribble_free(double D, int first)
{
    const ServerParams &sp = server_params;
    const SelfState &me = world.self;
    if (first && !ball_is_kickable()) {
        world.decision.redecide = 1;
        intercept_ball();
        world.decision.redecide = 1;
        return 0;
    }
    if (first) {
        const PlayerState *o = nearest_opp_in_cone(D, PI / 3, 105);
        double d = o ? 0.25 * o->dist : 15;
        // Keeps the kick from carrying beyond x 36, but never shortens it below 1.5: at x 30 the
        // limit is 6.
        if (me.x + 15 > 36)
            d = std::min(d, std::max(36 - me.x, 1.5));
        // The cone leaves out opponents on the flanks; the ball is not kicked to where one of
        // them gets before me.
        for (int i = 0; i < world.field.view_opps && d > 1.5; ++i) {
            const PlayerState &p = world.field.opps[i];
            if (is_dir_err(p.dir))
                continue;
            // Here d is also my own way to the point. It shrinks by a fifth, 15 to 12 to 9.6,
            // until the opponent's way is longer than mine by the kickable margin or 1.5 is
            // reached.
            while (d > 1.5 && polar_sub({d, D}, {p.dist, p.dir}).dist < d + sp.kickable_margin)
                d = std::max(0.8 * d, 1.5);
        }
        PolarVector target{d, D};
        PolarVector k = kick_vector_to(target, 0.6 * sp.player_speed_max);
        kick(power_for_acceleration(k.dist), k.dir);
        world.behaviour_target = target;
        return 0;
    }
    const BallState &ball = world.field.ball;
    if (const PlayerState *o = world.opp1) {
        double to_ball = polar_sub({ball.dist, ball.dir}, {o->dist, o->dir}).dist;
        if (to_ball <= sp.kickable_margin && ball_is_controllable())
            kick(sp.maxpower, kick_toward_direction(D).dir);
    }
    if (std::fabs(D) <= deg_to_rad(10))
        dash(sp.maxpower);
    else
        turn(turn_moment_for(D));
    // The chase is decided afresh after each step, so it lasts no longer than it stays the best
    // choice.
    world.decision.redecide = 1;
    return 0;
}

int dribble()
{
    const ServerParams &sp = server_params;
    const SelfState &me = world.self;
    const BallState &ball = world.field.ball;
    const double psm = sp.player_speed_max;
    const bool known = body_dir_known();
    // Read before it is cleared: dribble_free() needs to know whether this is a fresh choice,
    // which kicks, or a continued one, which chases.
    const int first = world.decision.redecide;
    world.decision.redecide = 0;

    if (is_dir_err(ball.vdir) && me.x < -31.5) {
        // Too close to the own goal to kick blindly: stop the ball and choose again.
        stop_ball();
        world.decision.redecide = 1;
        look_while_dribbling();
        return 0;
    }

    double D, L;
    if (known && me.x < 31.5) {
        // Starts from the field's long axis. Within 23 of the middle it leans 15 degrees outward,
        // farther out 10 degrees back in, so the run follows the wing without leaving the field.
        D = -me.body_dir;
        if (std::fabs(me.y) <= 23)
            D += deg_to_rad(15) * (me.y > 0 ? 1 : -1);
        else
            D += deg_to_rad(10) * (me.y > 0 ? -1 : 1);
        D = normalize_angle(D);
        L = 16.5;
    } else if (known) {
        int gate = GATE_OPP;
        if (std::fabs(me.y) >= sp.goal_width / 2)
            gate = me.y > 0 ? GATE_OPP_RIGHT_POST : GATE_OPP_LEFT_POST;
        PolarVector aim = goal_mark(gate).rel;
        D = aim.dir;
        L = aim.dist;
    } else {
        D = UNKNOWN_BODY_DIR_WANTED;
        L = 50 * psm;
    }

    if (known && me.x > 0 && (me.x < 31.5 || (me.x < 34.65 && std::fabs(me.y) > 20.4)) &&
        count_opps_in_zone(me.x, me.y - 10, me.x + 20, me.y + 10, {0, 0}) == 0 && me.x < 36.75) {
        dribble_free(D, first);
        return 0;
    }

    // N is the nearest opponent in any direction, F the nearest in the front half. With none seen
    // the distance stays at NONE_DIST, and the tests below treat him as far away.
    Nearest N{NONE_DIST, 0}, F{NONE_DIST, 0};
    for (int i = 0; i < world.field.view_opps; ++i) {
        const PlayerState &o = world.field.opps[i];
        if (is_dir_err(o.dir))
            continue;
        if (o.dist < N.dist)
            N = {o.dist, o.dir};
        if (std::fabs(o.dir) < PI / 2 && o.dist < F.dist)
            F = {o.dist, o.dir};
    }
    const int k_N = angle_to_sector16(N.dir);
    const int k_F = angle_to_sector16(F.dir);

    PolarVector S = steer(L, D);
    double s_dir = S.dir;
    // Small angles become exactly 0, which the comparison further down relies on to choose between
    // running straight and turning.
    if (std::fabs(s_dir) < STRAIGHT_TOLERANCE)
        s_dir = 0;
    // A moving player needs a larger moment for the same angle, and PI is the most that can be
    // given. The speed is decayed once because the turn comes a cycle after the kick.
    if (std::fabs((sp.inertia_moment * me.speed * sp.player_decay + 1) * s_dir) > PI)
        s_dir = std::copysign(turn_effect(PI), s_dir);
    // The run follows the turn actually made, so that the ball is placed for it.
    PolarVector run{S.dist, s_dir};

    const int k_ball = angle_to_sector16(ball.dir);
    const int k_s = angle_to_sector16(s_dir);
    int k = 0;
    int mode = 0;
    if (s_dir == 0) {
        if (F.dist <= 3 * psm && k_F == 0) {
            // With an opponent right in front the ball moves one sector farther to its own side, 2
            // to 3 or -2 to -3; from sector 7 or 8 it stays behind the player.
            k = std::abs(k_ball) <= 6 ? k_ball + sign_of(k_ball) : k_ball;
            run.dist = 0;
            mode = 0;
        } else if (F.dist <= 3 * psm) {
            int s = k_ball >= k_F ? 1 : -1;
            bool front = (k_F > 0 && s == -1) || (k_F < 0 && s == 1);
            if (front && std::abs(k_ball) > 4) {
                // The spot lies five sectors from the opponent, across the front. With him in 2 it
                // is -3: a ball in -5 goes there at once, one in -6 first to -4, as a kick shifts
                // it two sectors at most.
                int T = k_F > 0 ? k_F - 5 : k_F + 5;
                if (std::abs(k_ball - T) <= 2) {
                    k = T;
                } else {
                    int t = s * (k_ball - T) > 0 ? -s : s;
                    k = k_ball + 2 * t;
                }
                run.dist = 0.5 * psm * me.effort;
                mode = 1;
            } else {
                if (sign_of(k_ball) != sign_of(k_F))
                    s = -s;
                k = wrap_sector16(k_ball + s);
                mode = 0;
            }
        } else {
            int s = (F.dist > 5 * psm || k_F == 0) ? sign_of(k_ball) : -sign_of(k_F);
            if (std::abs(k_ball) > 4) {
                // Brings a ball from behind forward on the free side, or around the back to reach
                // it. With the opponent on the positive side s is -1: a ball in -6 goes to -5, one
                // in 6 to 7.
                k = wrap_sector16(k_ball - s);
                mode = 0;
            } else {
                int T = 0;
                if (F.dist <= 5 * psm) {
                    T = k_F + 3 * s;
                    run.dist = 0.5 * psm * me.effort;
                } else {
                    run.dist = psm * me.effort;
                }
                // The kick shifts the ball by two sectors at most: from sector 4 with T 0 it goes
                // to 2.
                if (std::abs(k_ball - T) > 2)
                    T = k_ball >= 0 ? k_ball - 2 : k_ball + 2;
                k = T;
                mode = F.dist > 8 * psm ? 4 : 1;
            }
        }
    } else {
        // Both are seen from the new heading, since the turn changes which side the opponent and
        // the ball are on. T stays relative to the present body until k is formed.
        const int a = wrap_sector16(k_N - k_s);
        const int b = wrap_sector16(k_ball - k_s);
        int T;
        if (N.dist <= 3 * psm) {
            T = k_ball >= k_N ? k_ball + 2 : k_ball - 2;
        } else {
            if (N.dist > 5 * psm) {
                T = k_s;
            } else {
                int s = a != 0 ? -sign_of(a) : sign_of(b);
                // Three sectors from the opponent, on the side toward the heading. With k_s 3 and
                // k_N 4, a is 1 and T is 1; a ball in 0 is near enough, so k becomes -2.
                T = wrap_sector16(k_N + 3 * s);
            }
            if (std::abs(wrap_sector16(k_ball - T)) > 2)
                T = b >= 0 ? k_ball - 2 : k_ball + 2;
        }
        k = wrap_sector16(T - k_s);
        mode = 3;
    }
    // While a turn or dash is still due, dribble_step() ignores this cycle's choice and finishes
    // the stored plan.
    dribble_step(run, k, mode);
    world.behaviour_target = run;
    look_while_dribbling();
    return 0;
}
