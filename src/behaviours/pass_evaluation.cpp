/*
 * Rates points of the field as pass targets and puts the best pass into world.pass_plan. One
 * PassContext is built from the world per decision and shared by all ratings; for each teammate in
 * view his own place, a grid around him and a far lead point are rated with it, and the best of
 * them becomes his candidate. A rating first drops impossible points with 0 and then weighs
 * safety, lane, progress and distance by role. The context is a copy relative to the body, so it
 * must be built anew once the world has changed. The speed the ball should still have at the
 * target is worked out separately and is also used inside the rating.
 */
#include "behaviours/pass_evaluation.h"

#include <algorithm>
#include <cmath>

#include "behaviours/shooting.h"
#include "init/server_params.h"
#include "skills/kicking.h"
#include "world/geometry.h"
#include "world/world_queries.h"

namespace {

using Zone = std::array<double, 4>;

// Each zone is x from, y from, x to, y to. They do not cover the whole field: (27, -16), for
// example, lies in none of them.
constexpr Zone Z1{-55, -17, -25, 0};
constexpr Zone Z2{-55, 0, -25, 17};
constexpr Zone Z3{-55, -35, -15, -17};
constexpr Zone Z4{-55, 17, -15, 35};
constexpr Zone Z5{-25, -15, 10, 15};
constexpr Zone Z6{-15, -35, 25, -15};
constexpr Zone Z7{-15, 15, 25, 35};
constexpr Zone Z8{10, -15, 30, 15};
constexpr Zone Z9{25, -35, 55, -17};
constexpr Zone Z10{25, 17, 55, 35};
constexpr Zone Z11{30, -17, 55, 17};

constexpr double OWN_PENALTY_X = -36.0;
constexpr double OPP_PENALTY_X = 36.0;
constexpr double PENALTY_HALF_WIDTH = 20.16;
// -0.07 * 105 as the double it computes to, so that exactly -7.35 lies above it.
constexpr double PROGRESS_MID_X = -0.07 * 105.0;

bool in_zone(const Zone &z, Vector2 p) { return in_rectangle(p.x, p.y, z[0], z[1], z[2], z[3]); }

bool in_opp_penalty_area(Vector2 p)
{
    return in_rectangle(p.x, p.y, OPP_PENALTY_X, -PENALTY_HALF_WIDTH, 52.5, PENALTY_HALF_WIDTH);
}


PolarVector rel_of(const PlayerState &p) { return {p.dist, p.dir}; }

// The angle between a global direction and the +x axis, in [0, pi].
double angle_to_x_axis(double global_dir) { return std::fabs(normalize_angle(global_dir)); }

// Nearest opponent in the arc between two directions (the shorter way round), within a
// distance band; the arc is split where it crosses the direction behind.
PlayerState *nearest_opp_in_arc(double lo, double hi, double dmin, double dmax)
{
    if (hi <= PI)
        return nearest_opp_in_sector(lo, hi, dmin, dmax);
    // An arc from 170 to 200 degrees is searched as 170 to 180 and -180 to -160. This needs a
    // start not below -PI, which pass_lane_opponent ensures.
    PlayerState *a = nearest_opp_in_sector(lo, PI, dmin, dmax);
    PlayerState *b = nearest_opp_in_sector(-PI, hi - 2.0 * PI, dmin, dmax);
    if (!a)
        return b;
    if (!b)
        return a;
    return b->dist < a->dist ? b : a;
}

// The own goal centre relative to the body: as remembered, or worked out from its position.
PolarVector own_goal_rel()
{
    const GateState &g = world.field.gates[GATE_OUR];
    // A remembered goal without direction or distance is no position, so the field coordinates are
    // used instead.
    if (g.time == TIME_EMPTY || is_dir_err(g.dir) || g.dist < 0.0)
        return abs_to_rel({g.x, g.y});
    return {g.dist, g.dir};
}

// The steps are in metres; the index ranges reach farther forward than back.
struct GridShape {
    double step_x;
    double step_y;
    int ix_from;
    int ix_to;
    int iy_span;
};

// At x 0 the grid runs from 8 m behind to 12 m ahead of the receiver and 6 m to each side; deep in
// the own half it shrinks to 2 m back, 4 m ahead and 2 m sideways.
GridShape grid_for(double x)
{
    if (x < -26.25)
        return {2.0, 2.0, -1, 2, 1};
    if (x < 31.5)
        return {4.0, 3.0, -2, 3, 2};
    return {3.0, 3.0, -2, 3, 3};
}

}  // namespace

// The sector runs from the receiver's direction, widened by a quarter of the angle away from
// the point, to the point's direction, on whichever side of the receiver the point lies.
PlayerState *pass_lane_opponent(PolarVector t, PolarVector q)
{
    // With the receiver at 0 degrees and the point at 40, the sector runs from -10 to 40.
    double diff = normalize_angle(q.dir - t.dir);
    double widen = std::fabs(diff) / 4.0;
    double lo, hi;
    if (diff >= 0.0) {
        lo = t.dir - widen;
        hi = t.dir + diff;
    } else {
        lo = t.dir + diff;
        hi = t.dir + widen;
    }
    if (lo < -PI) {
        lo += 2.0 * PI;
        hi += 2.0 * PI;
    }
    // Only opponents between the nearer and the farther of the two distances count, and those
    // within the kickable margin are left out.
    double dmin = std::max(std::min(t.dist, q.dist), server_params.kickable_margin);
    double dmax = std::max(t.dist, q.dist);
    return nearest_opp_in_arc(lo, hi, dmin, dmax);
}

// Bonus or malus for playing from one zone into another. The last row only carries the end mark
// that stops the search, so it must stay last.
const std::array<PassZoneRow, PASS_ZONE_ROWS + 1> pass_zone_table{{
    {Z1, Z2, -0.1, 0},   {Z1, Z1, -0.05, 0},  {Z1, Z3, 0.05, 0},   {Z1, Z5, 0.07, 0},
    {Z2, Z1, -0.1, 0},   {Z2, Z2, -0.05, 0},  {Z2, Z4, 0.05, 0},   {Z2, Z5, 0.07, 0},
    {Z3, Z4, -0.3, 0},   {Z3, Z2, -0.3, 0},   {Z3, Z1, -0.15, 0},  {Z3, Z5, 0.05, 0},
    {Z3, Z6, 0.1, 0},    {Z4, Z3, -0.3, 0},   {Z4, Z1, -0.3, 0},   {Z4, Z2, -0.15, 0},
    {Z4, Z5, 0.05, 0},   {Z4, Z7, 0.1, 0},    {Z5, Z3, -0.2, 0},   {Z5, Z4, -0.2, 0},
    {Z5, Z1, -0.3, 0},   {Z5, Z2, -0.3, 0},   {Z5, Z6, 0.09, 0},   {Z5, Z7, 0.09, 0},
    {Z5, Z9, 0.14, 0},   {Z5, Z10, 0.14, 0},  {Z6, Z2, -0.3, 0},   {Z6, Z1, -0.3, 0},
    {Z6, Z3, -0.2, 0},   {Z6, Z5, -0.08, 0},  {Z6, Z8, 0.09, 0},   {Z6, Z9, 0.12, 0},
    {Z6, Z11, 0.11, 0},  {Z7, Z1, -0.3, 0},   {Z7, Z2, -0.3, 0},   {Z7, Z4, -0.2, 0},
    {Z7, Z5, -0.08, 0},  {Z7, Z8, 0.09, 0},   {Z7, Z10, 0.12, 0},  {Z7, Z11, 0.11, 0},
    {Z8, Z5, -0.2, 0},   {Z8, Z6, 0.05, 0},   {Z8, Z7, 0.05, 0},   {Z8, Z9, 0.1, 0},
    {Z8, Z11, 0.07, 0},  {Z8, Z10, 0.1, 0},   {Z9, Z11, 0.17, 0},  {Z9, Z10, 0.15, 0},
    {Z9, Z8, -0.09, 0},  {Z10, Z11, 0.17, 0}, {Z10, Z9, 0.15, 0},  {Z10, Z8, -0.09, 0},
    {Z11, Z8, -0.25, 0}, {Z11, Z5, -0.3, 0},  {Z11, Z7, -0.3, 0},  {Z11, Z6, -0.3, 0},
    {Z11, Z10, -0.15, 0}, {Z11, Z9, -0.15, 0},
    {{}, {}, 0.0, 1},
}};

// The first matching row wins, which matters for points on a shared border. Row -1 tells a pair
// missing from the table from one with a weight; the pointer may be null.
double pass_zone_weight(Vector2 passer, Vector2 target, int *row)
{
    for (int i = 0; !pass_zone_table[i].end; ++i) {
        const PassZoneRow &r = pass_zone_table[i];
        if (in_zone(r.passer, passer) && in_zone(r.target, target)) {
            if (row)
                *row = i;
            return r.weight;
        }
    }
    if (row)
        *row = -1;
    return 0.0;
}

// For M and F the weights slide with the passer's x: the second weight of M grows from 0.16 at x
// -31.5 to 0.29 at x 21.
PassWeights pass_role_weights(int role, double x)
{
    switch (role) {
    case ROLE_G:
        return {0.3, 0.4, 0.3, 0.0};
    case ROLE_D:
        return {0.22, 0.35, 0.23, 0.1};
    case ROLE_M:
        return {0.21, 0.16 + 0.13 * ramp(x, -31.5, 21),
                0.1 + 0.08 * (1 - ramp(x, -31.5, -10.5)) + 0.08 * (1 - ramp(x, 21, 42)), 0.15};
    case ROLE_F:
        return {0.17 + 0.09 * (1 - ramp(x, 0, 52.5)), 0.17 + 0.09 * (1 - ramp(x, 0, 31.5)),
                0.11 + 0.15 * (1 - ramp(x, -10.5, 31.5)), 0.15 + 0.1 * ramp(x, 10.5, 42)};
    default:
        return {0.23, 0.24, 0.21, 0.21};
    }
}

namespace {

struct OppView {
    double dist, dir;  // relative to the body
    double x, y;       // the same in body-relative Cartesian form
    int goalie;
};

// What the rating of every point shares within one decision step.
struct PassContext {
    int n_opps;
    std::array<OppView, MAX_OPPS> opps;
    // The keeper's coordinates are set only when this is 1, so it must be tested first.
    int keeper_known;
    double keeper_x, keeper_y;
    PolarVector own_goal;
    PolarVector opp_goal;
    int role;
    PassWeights weights;
    // Filled only for a field player from x 31.5 on, the one case in which the rating reads it.
    double shot_aim_dir;
    double slow_down;  // ball travel from player_speed_max down to the receiver's pace
    double ball_x, ball_y;  // where the kick starts, body-relative
    double longest_reach;  // no kick carries the ball farther
};

// Opponents are stored in Cartesian form as well, so that rating many points costs no repeated
// sines and cosines. Entries from n_opps on stay unset.
void make_context(PassContext &c)
{
    const ServerParams &sp = server_params;
    const SelfState &me = world.self;
    c.n_opps = world.field.view_opps;
    for (int i = 0; i < c.n_opps; ++i) {
        const PlayerState &o = world.field.opps[i];
        c.opps[i] = {o.dist, o.dir, o.dist * std::cos(o.dir), o.dist * std::sin(o.dir), o.goalie};
    }
    c.ball_x = world.field.ball.dist * std::cos(world.field.ball.dir);
    c.ball_y = world.field.ball.dist * std::sin(world.field.ball.dir);
    c.keeper_known = 0;
    if (const PlayerState *K = find_opp_goalie()) {
        c.keeper_known = 1;
        c.keeper_x = K->dist * std::cos(K->dir);
        c.keeper_y = K->dist * std::sin(K->dir);
    }
    c.own_goal = own_goal_rel();
    c.opp_goal = goal_mark(GATE_OPP).rel;
    c.role = own_formation().role;
    c.weights = pass_role_weights(c.role, me.x);
    c.shot_aim_dir = me.x >= 31.5 && !me.is_goalie ? shot_aim_point().dir : 0.0;
    c.slow_down = travel_between(sp.player_speed_max, sp.player_speed_max * sp.player_decay);
    double fastest = travel_between(sp.ball_speed_max, sp.player_speed_max);
    // Mirrors the larger of the two reaches computed in rate_point, but for a kick at top speed.
    // It therefore bounds that reach and lets far points drop out before the kick is evaluated.
    c.longest_reach = std::max(travel_between(sp.ball_speed_max, sp.player_speed_max * sp.player_decay),
                               1.1 * std::max(fastest, 3.3 * sp.player_speed_max));
}

// Cycles after the kick in which an opponent beside the start of the lane gets the ball before
// it is past him: the lane margins below only weigh opponents farther along.
constexpr int EARLY_CYCLES = 2;

// 1 when an opponent reaches the ball kicked from the ball's place toward P at speed v0 within
// EARLY_CYCLES cycles, running at full speed from the kick on.
int taken_early(const PassContext &c, PolarVector P, double v0)
{
    const ServerParams &sp = server_params;
    double dx = P.dist * std::cos(P.dir) - c.ball_x, dy = P.dist * std::sin(P.dir) - c.ball_y;
    double len = std::sqrt(dx * dx + dy * dy);
    // A point on the ball itself has no direction to divide by.
    if (len < 1e-6)
        return 0;
    dx /= len;
    dy /= len;
    for (int i = 0; i < c.n_opps; ++i) {
        const OppView &o = c.opps[i];
        double reach = o.goalie ? sp.catchable_area_l : sp.kickable_margin;
        double s = 0.0, v = v0;
        for (int k = 1; k <= EARLY_CYCLES; ++k) {
            // The ball stops counting at the target, so an opponent beyond it is measured against
            // the target and not against a longer roll.
            s = std::min(s + v, len);
            v *= sp.ball_decay;
            double bx = c.ball_x + s * dx - o.x, by = c.ball_y + s * dy - o.y;
            // The opponent may run any way, so his reach is a circle growing by player_speed_max
            // per cycle: with a margin of 0.7 and a speed of 1.0 it is 1.7 m after one cycle and
            // 2.7 m after two.
            if (std::sqrt(bx * bx + by * by) < reach + k * sp.player_speed_max)
                return 1;
        }
    }
    return 0;
}

// Rates the point P for a receiver now at R who has run metres to go. The result lies between 0
// and 1, and 0 also stands for every ruled-out pass.
double rate_point(const PassContext &c, PolarVector P, PolarVector R, double run)
{
    // Without the body direction nothing can be placed on the field: no progress, no score.
    if (!body_dir_known() || is_dir_err(P.dir) || is_dir_err(R.dir))
        return 0.0;
    const ServerParams &sp = server_params;
    const SelfState &me = world.self;
    const double psm = sp.player_speed_max;

    // The checks that need no kick evaluation come first.
    Vector2 G = rel_to_abs(P);
    // Points nearer than three cycles of full running are too short for a pass.
    if (P.dist < 3 * psm || P.dist > c.longest_reach)
        return 0.0;
    if (in_rectangle(G.x, G.y, -52.5, -PENALTY_HALF_WIDTH, OWN_PENALTY_X, PENALTY_HALF_WIDTH))
        return 0.0;
    if (!in_rectangle(G.x, G.y, -52.5, -34, 52.5, 34))
        return 0.0;
    // From a wide place in the attacking third, no pass goes both back and still farther out.
    if (me.x > 31.5 && std::fabs(me.y) > 20.4 && me.x > G.x && std::fabs(me.y) < std::fabs(G.y))
        return 0.0;
    if (angle_between(P.dir, c.own_goal.dir) < PI / 4 && c.own_goal.dist < 26.25)
        return 0.0;  // toward the own goal, and close to it

    // The reach down to the receiver's pace extends the reach down to full running speed.
    double to_run = best_kick_reach(P.dir, psm);
    // The extra roll from running speed down to the receiver's pace is the same for every kick, so
    // it can simply be added. Only if running speed cannot be had at all is the slower pace asked
    // for directly.
    double to_pace = to_run > 0 ? to_run + c.slow_down : best_kick_reach(P.dir, psm * sp.player_decay);
    double reach = std::max(to_run, 3.3 * psm);
    double long_reach = std::max(to_pace, 1.1 * reach);
    if (P.dist > long_reach || me.x - G.x > long_reach)
        return 0.0;

    // The kick speed the pass will be given: the wanted end speed plus what rolling costs.
    double v0 = pass_end_speed(P, R, 0) + (1 - sp.ball_decay) * P.dist;
    if (taken_early(c, P, std::min(v0, best_kick_speed_at(0.0, P.dir))))
        return 0.0;

    const double px = P.dist * std::cos(P.dir);
    const double py = P.dist * std::sin(P.dir);
    PolarVector p_to_r = polar_sub(R, P);
    double d_rp = p_to_r.dist;
    // A direct pass has no direction from the point to the receiver (the difference of equal
    // points points anywhere): the opponent's angle to it then counts as 0.
    const bool direct = P.dist == R.dist && P.dir == R.dir;
    double M = std::max(P.dist, R.dist);
    // Radius within which opponents threaten the point. A direct pass has no distance between
    // point and receiver, so it ends up at the lower limit of 8 m.
    double u = std::min(d_rp, M * psm / sp.ball_speed_max);
    u = std::clamp(u * (1 + 0.25 * (1 - ramp(G.x, 0, 52.5))), 8.0, 15.0);
    // Scales how far opponents are credited with running while the receiver does: fully up to
    // midfield, down to 0.67 from x 42 on.
    double D = 1 - 0.33 * ramp(G.x, 0, 42);

    double gk = 0.0;
    if (c.keeper_known) {
        double k = std::sqrt((px - c.keeper_x) * (px - c.keeper_x) + (py - c.keeper_y) * (py - c.keeper_y));
        // A keeper nearer to the point than the receiver rules it out; one only slightly farther
        // costs the lane up to 0.5.
        if (k < d_rp)
            return 0.0;
        gk = 0.5 * (1 - ramp(k - d_rp, 0, 3 * psm));
    }

    int near = 0;
    double safety_sum = 0.0;
    // The two smallest lane margins. Starting at 2 means that an opponent with a larger margin is
    // not counted at all.
    double m1 = 2.0, m2 = 2.0;
    int count = 0;
    const double lane_power = 1 + 0.4 * (1 - sp.ball_decay);
    for (int i = 0; i < c.n_opps; ++i) {
        const OppView &o = c.opps[i];
        const double ox = o.x - px, oy = o.y - py;
        // His distance to the point after running along with the receiver, never below two player
        // sizes.
        double e = std::max(std::sqrt(ox * ox + oy * oy) - D * run, 2 * sp.player_size);
        if (e < u) {
            ++near;
            if (o.goalie) {
                safety_sum += 2 - 2 * e / (P.dist + sp.player_size);
            } else {
                // An opponent on the far side of the point from the receiver lowers the safety by
                // up to 0.3.
                double w = direct ? 0.0 : angle_between(std::atan2(oy, ox), p_to_r.dir);
                safety_sum += 1 - std::exp(-1.8 * e / (sp.player_size + u)) - 0.3 * w / PI;
            }
        }
        double a = angle_between(o.dir, P.dir);
        // Only opponents within 45 degrees of the pass and close enough to matter can cut the
        // lane.
        if (a <= PI / 4 && (e <= D * d_rp || o.dist <= M)) {
            if (o.goalie)
                a = std::max(0.0, a - sp.catchable_area_l / (o.dist + sp.player_size));
            double sin_a = std::fabs(std::sin(a));
            // An opponent standing in the lane, nearer than both point and receiver, blocks the
            // pass outright.
            if (o.dist * sin_a < sp.kickable_margin && o.dist < std::min(P.dist, R.dist))
                return 0.0;
            double along = std::fabs(o.dist * std::cos(a));
            double across = o.dist * sin_a * (1 + 0.2 * ramp(P.dist, along, along + reach));
            // Sideways distance less what he can run while the ball comes level with him. With 4 m
            // across, 10 m along, decay 0.94 and speeds of 1.0 and 2.7, this is 4 - 3.9, a margin
            // of about 0.1.
            double margin = across - std::pow(along, lane_power) * psm / sp.ball_speed_max;
            if (margin < m1) {
                m2 = m1;
                m1 = margin;
                ++count;
            } else if (margin < m2) {
                m2 = margin;
                ++count;
            }
        }
    }

    double dx = G.x - me.x;
    double progress;
    // The farther forward the passer, the less ground a pass must gain: near the opponents' goal a
    // level pass already counts in full, in midfield it needs 0.4 of the reach, deep in the own
    // half 0.7.
    if (me.x > 31.5)
        progress = ramp(dx, -long_reach, 0);
    else if (me.x > PROGRESS_MID_X)
        progress = ramp(dx, -long_reach, 0.4 * reach);
    else
        progress = ramp(dx, -reach, 0.7 * reach);

    double distance = ramp(P.dist, 0, 9 * psm);
    // With no opponent near the point it is fully safe, but with none in view at all only 0.7 is
    // granted, since they may just be unseen.
    double safety = near > 0 ? ramp(safety_sum, 0, near) : (c.n_opps > 0 ? 1.0 : 0.7);
    double lane;
    // The second threat takes up to 1 off the smallest margin. Margins of 1 and 0 give 0.5, which
    // the scaling below turns into 0.625.
    if (count > 1)
        lane = m1 - (1 - ramp(m2, -2, 2));
    else if (count == 1)
        lane = m1;
    else
        lane = c.n_opps > 0 ? 2.0 : 0.0;
    lane = ramp(lane, -2, 2);
    lane = ramp(lane - gk, 0, 1);
    progress = ramp(progress, 0, 1);

    const PassWeights &w = c.weights;
    double score = w.safety * safety + w.lane * lane + w.progress * progress + w.distance * distance;
    // A point that fails in one of the three cannot make up for it with the others. The product
    // 0.5 * 0.8 * 0.6 = 0.24 keeps 0.8 of the score, and from 0.3 on all of it is kept.
    score *= ramp(safety * lane * progress, 0, 0.3);

    if (me.x > 36.75 && (c.role == ROLE_M || c.role == ROLE_F))
        score -= 0.2 * ramp(me.x, 36.75, 52.5);
    // Out of the own quarter short passes lose up to 0.3.
    if (me.x < -26.25 && !me.is_goalie)
        score -= 0.3 * (1 - ramp(P.dist, 3 * psm, reach - 3 * psm));

    if (!me.is_goalie) {
        double f;
        if (me.x < 31.5) {
            // Passing back hurts most when deep: at x -42 a pass back by the full reach halves the
            // score, and at x 31.5 the factor no longer depends on it.
            double b = (1 + ramp(me.x, -42, 31.5)) / 2;
            f = b + ramp(dx, -reach, 3 * psm) * (1 - b);
        } else {
            f = 1 - 0.5 * ramp(angle_between(P.dir, c.shot_aim_dir), 0.33 * PI, PI);
        }
        score *= f;

        if (in_opp_penalty_area(G)) {
            PolarVector to_goal = polar_sub(c.opp_goal, P);
            // Inside the penalty area, points that see the goal from the side gain up to 0.1.
            score += 0.1 * ramp(std::fabs(normalize_angle(to_goal.dir + me.body_dir)), 0, PI / 2);
        }

        double side = std::fabs(P.dir);
        // Penalises long square passes: the share peaks at 90 degrees to the body and is 0 below
        // 45 and from 135 on, and it counts only beyond the normal reach. The cost is 0.3 at the
        // own goal line and nothing from x 31.5.
        double s = 0.0;
        if (side < PI / 4)
            s = 0.0;
        else if (side < PI / 2)
            s = ramp(side, PI / 4, PI / 2);
        else if (side < 3 * PI / 4)
            s = 1 - ramp(side, PI / 2, 3 * PI / 4);
        s *= ramp(P.dist, reach, long_reach);
        score -= 0.3 * (1 - ramp(me.x, -52.5, 31.5)) * s;

        int row;
        double zone = pass_zone_weight({me.x, me.y}, G, &row);
        if (row >= 0)
            score = std::max(score + zone, 0.0);
    }
    return ramp(score, 0, 1);
}

}  // namespace

// Builds the whole context for one point; for many points in a cycle the shared context used by
// choose_pass is cheaper.
double rate_pass_point(PolarVector P, PolarVector R, double run)
{
    PassContext c;
    make_context(c);
    return rate_point(c, P, R, run);
}

// Estimates how many cycles the receiver needs to the target and picks the kick that covers the
// way in that time; the result is the speed left on arrival. A larger age means an older sighting
// of the receiver and adds cycles.
double pass_end_speed(PolarVector T, PolarVector R, int age)
{
    const ServerParams &sp = server_params;
    const SelfState &me = world.self;
    const double psm = sp.player_speed_max;
    double run = polar_sub(T, R).dist;
    double to_x_axis = 0.0;

    double n;
    if (!body_dir_known()) {
        n = run / psm + 0.5 * age + ramp(run, 0, 3);
    } else {
        Vector2 Tg = rel_to_abs(T);
        Vector2 Rg = rel_to_abs(R);
        to_x_axis = angle_to_x_axis(T.dir + me.body_dir);
        double k1 = 0.4 + 0.3 * (1 - ramp(Tg.x - Rg.x, -5 * psm, 5 * psm));
        // For targets up to x 15.75 this adds time to passes that go backward, so they arrive
        // softer.
        double k2 = (0.4 + 0.3 * ramp(me.x - Tg.x, -psm, 5 * psm)) * (0.5 - 0.4 * ramp(T.dist, psm, 23 * psm));
        if ((in_opp_penalty_area(Tg) || me.x > 36) && to_x_axis < 2 * PI / 5)
            n = 2 * ramp(run, 0, 3) + run / psm;
        else
            n = 2 * ramp(run, 0, 3) + k1 * age + run / psm;
        if (Tg.x < 15.75)
            n += k2 * T.dist * ramp(to_x_axis, PI / 2, PI);
    }
    n = std::ceil(n);

    // A target reached at once needs no decay allowance: the ball may go at full speed.
    double decay_n = std::pow(sp.ball_decay, n);
    double kick_speed = sp.ball_speed_max;
    if (n > 0)
        kick_speed = std::min((1 - sp.ball_decay) * T.dist / (1 - decay_n), sp.ball_speed_max);
    double v = kick_speed * decay_n;

    // A receiver who stands beyond the target must come back for the ball, so it is played softer
    // unless the pass goes mostly forward.
    if (R.dist > T.dist && to_x_axis > 0.3 * PI)
        v /= 1 + ramp(angle_between(R.dir, T.dir), 0, PI / 2);
    v = std::min(v, best_kick_speed_at(T.dist, T.dir));
    // Limits the ball to a speed the receiver can still take; longer passes may arrive faster. The
    // lower limit on the next line comes last and wins over both caps.
    v = std::min(v, sp.kickable_margin * (sp.player_decay + 1.4 * ramp(T.dist, psm, 14 * psm)));
    return std::max(v, psm * sp.player_decay);
}

// Sends the runner up to 15 m ahead and a tenth of his width toward the middle: from (10, -20) to
// (25, -18).
PolarVector lead_point(double x, double y)
{
    // From x 36 on the runner is sent to x 47, inside the penalty area.
    double tx = x < 36 ? std::min(x + 15, 36.0) : 47.0;
    double ty = 30.6 * ramp(std::fabs(y), 0, 34);
    if (y < 0)
        ty = -ty;
    return abs_to_rel({tx, ty});
}

// The free box is as wide as the run is long and goes on half that length beyond the point: a run
// from x 0 to 15 needs 0 to 22.5 and 7.5 m on each side.
int corridor_clear(double x, double y, double lead_x)
{
    double d = std::fabs(lead_x - x) / 2;
    return count_opps_in_zone(x, y - d, lead_x + d, y + d, abs_to_rel({x, y})) <= 0;
}

namespace {

// Finds the best target for one teammate and fills the plan. The plan stays invalid on the early
// returns, and the result is the point's rating reduced for an old sighting and a tired receiver.
double evaluate(const PassContext &c, int i, PassPlan &plan)
{
    const ServerParams &sp = server_params;
    const SelfState &me = world.self;
    const double psm = sp.player_speed_max;
    const PlayerState &mate = world.field.mates[i];
    plan.valid = 0;
    const PolarVector T = rel_of(mate);
    const Vector2 A{mate.x, mate.y};
    const bool body_known = body_dir_known();
    if (is_dir_err(T.dir))
        return 0.0;

    if (body_known) {
        // A teammate beyond the offside line cannot be passed to.
        if (A.x > world.field.offside_line)
            return 0.0;
        if (me.x - rel_to_abs(T).x > best_kick_reach(T.dir, psm))
            return 0.0;
    }

    const double direct = rate_point(c, T, T, 0);
    double best = direct;
    PolarVector target = T;
    int through = 0;

    if (body_known) {
        GridShape g = grid_for(A.x);
        for (int ix = g.ix_from; ix <= g.ix_to; ++ix) {
            for (int iy = -g.iy_span; iy <= g.iy_span; ++iy) {
                // The corners are skipped to save ratings, and the centre is the direct pass
                // already rated.
                bool corner = (ix == g.ix_from || ix == g.ix_to) && (iy == -g.iy_span || iy == g.iy_span);
                if (corner || (ix == 0 && iy == 0))
                    continue;
                PolarVector Q = abs_to_rel({A.x + g.step_x * ix, A.y + g.step_y * iy});
                double run = polar_sub(Q, T).dist;
                // The ball's way must exceed the receiver's run by at least one cycle of running,
                // or he would have to outrun a short pass.
                if (Q.dist < run + psm)
                    continue;
                if (pass_lane_opponent(T, Q))
                    continue;
                double s = rate_point(c, Q, T, run);
                if (s >= best) {
                    best = s;
                    target = Q;
                }
            }
        }

        if (A.x > -10.5 && A.x < 31.5) {
            PolarVector L = lead_point(A.x, A.y);
            Vector2 G = rel_to_abs(L);
            if (corridor_clear(A.x, A.y, G.x)) {
                double run = polar_sub(L, T).dist;
                double s = rate_point(c, L, T, run);
                // Unlike at the grid points, an opponent in the lane does not rule the lead point
                // out; he costs it 0.05 to 0.1.
                if (const PlayerState *o = pass_lane_opponent(T, L)) {
                    // How central the opponent stands in the lane, measured from the mid
                    // direction of the shorter arc between receiver and point.
                    double mid = normalize_angle(L.dir - T.dir) >= 0 ? angle_bisector(T.dir, L.dir)
                                                                     : angle_bisector(L.dir, T.dir);
                    s -= 0.05 + 0.025 * ramp(o->dist, std::min(T.dist, L.dist), std::max(T.dist, L.dist)) +
                         0.025 * ramp(angle_between(o->dir, mid), 0, angle_between(T.dir, L.dir) / 2);
                } else {
                    // A free lane is worth up to 0.07 extra around midfield, for example the full
                    // 0.07 for a receiver at x 0, and less toward both ends of the range.
                    s += 0.07 * (1 - ramp(A.x, 5.25, 36.75)) + 0.07 * ramp(A.x, -21, -5.25) - 0.07;
                    s = ramp(s, 0, 1);
                }
                if (s >= best) {
                    best = s;
                    target = L;
                    through = 1;
                }
            }
        }
    }

    // The searches above accept equal ratings; this gives such ties back to the direct pass.
    if (direct >= best) {
        best = direct;
        target = T;
        through = 0;
    }

    const int age = world.field.see_time - mate.time;
    plan.valid = 1;
    plan.receiver = mate.unum;
    plan.target = target;
    plan.through = through;
    plan.end_speed = pass_end_speed(target, T, age);
    if (through) {
        double a = angle_to_x_axis(target.dir + me.body_dir);
        // Through balls are hit harder: up to 1.5 times at 36 degrees off the attacking direction,
        // unchanged at 0 and from 72 on, and up to 1.5 times again with distance.
        plan.end_speed *= (1 + 0.5 * ramp(a, 0, PI / 5) - 0.5 * ramp(a, PI / 5, 2 * PI / 5)) *
                          (1 + 0.5 * ramp(target.dist, 20.4, 47.6));
    }

    double f_age = 1.0;
    // Sightings up to 3 cycles old count in full. With a speed of 1.0, a receiver 10 m away seen 8
    // cycles ago gets 0.83 + 0.17 * 0.61 = 0.93.
    if (mate.time + 3 < world.field.see_time && T.dist > 0.0)
        f_age = 0.83 + 0.17 * std::exp(psm * (mate.time + 3 - world.field.see_time) / T.dist);
    double f_sta = 1.0;
    // A stamina of 0 or less is taken as unknown and costs nothing; a known low one takes off up
    // to 0.4.
    if (mate.stamina > 0)
        f_sta = 1 - 0.4 * (1 - ramp(mate.stamina, 0, 0.5 * sp.stamina_max));
    return f_sta * f_age * best;
}

}  // namespace

double evaluate_receiver(int i, PassPlan &plan)
{
    PassContext c;
    make_context(c);
    return evaluate(c, i, plan);
}

// Returns the best rating and leaves that pass in world.pass_plan. If nobody rates above 0 the
// plan is only marked invalid and its other fields keep old values, so valid must be checked
// first.
double choose_pass()
{
    PassPlan &plan = world.pass_plan;
    plan.valid = 0;
    double best = 0.0;
    PassContext c;
    make_context(c);
    for (int i = 0; i < world.field.view_ours; ++i) {
        PassPlan candidate{};
        double s = evaluate(c, i, candidate);
        if (s > best) {
            best = s;
            plan = candidate;
        }
    }
    if (best > 0) {
        // A teammate nearer to the target than the ball's start is becomes the receiver, if he is
        // another one with a known number. The target stays, but the end speed must be worked out
        // again for his run.
        const PlayerState *m = nearest_mate_to_point(plan.target, plan.target.dist - server_params.player_size);
        if (m && m->unum != -1 && m->unum != plan.receiver) {
            plan.receiver = m->unum;
            plan.end_speed = pass_end_speed(plan.target, rel_of(*m), world.field.see_time - m->time);
        }
    }
    return best;
}

// Not a mere query: it runs the whole choice and overwrites world.pass_plan.
double pass_value() { return choose_pass(); }
