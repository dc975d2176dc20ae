/*
 * Finds the nearest remembered player around a point or in a cone, sector or corridor, and counts
 * players in a zone or near a point. The public functions choose the mates, the opponents or both,
 * run a shared scan over each list, and merge two winners by their rank. The scans trust the view
 * counts in world.field to cover just the used records. Results point into those lists rather than
 * to copies, so they follow later changes to the records. Geometry failures are read from the
 * shared world.geometry_error right after the call concerned.
 */
#include "world/world_queries.h"

#include <algorithm>
#include <cmath>

#include "init/server_params.h"
#include "world/geometry.h"

namespace {

// One list's used records.
struct PlayerList {
    PlayerState *records;
    int count;
};

PlayerList mate_list() { return {world.field.mates.data(), world.field.view_ours}; }
PlayerList opp_list() { return {world.field.opps.data(), world.field.view_opps}; }

// With no match player is null and rank stays 0, so the pointer has to be tested before ranks are
// compared.
struct Found {
    PlayerState *player;
    double rank;  // the distance the query ranks by
};

PolarVector position_of(const PlayerState &p) { return {p.dist, p.dir}; }

// A direction-only record has no computable distance to P; it never qualifies.
Found nearest_to_point(PlayerList list, PolarVector p, double r)
{
    Found best{nullptr, 0.0};
    if (list.count <= 0 || r <= 0.0)
        return best;
    for (int i = 0; i < list.count; i++) {
        PolarVector d = polar_sub(p, position_of(list.records[i]));
        // A geometry failure drops this one record and the scan goes on; a player at exactly r
        // still qualifies.
        if (world.geometry_error || d.dist > r)
            continue;
        // The strict comparison leaves the earlier record in place when two are equally near.
        if (!best.player || d.dist < best.rank)
            best = {&list.records[i], d.dist};
    }
    return best;
}

// The angle w is the half-width, so 0.5 accepts 0.5 rad on either side of a, and its sign does not
// matter. Among the players inside, the one nearest to the body wins, not the one nearest to the
// axis.
Found nearest_in_cone(PlayerList list, double a, double w, double c)
{
    Found best{nullptr, 0.0};
    if (list.count <= 0 || std::fabs(w) < 0.001 || is_dir_err(a) || std::fabs(c) < 0.001 ||
        std::fabs(w) > PI)
        return best;
    double e = normalize_angle(a);
    if (world.geometry_error)
        return best;
    for (int i = 0; i < list.count; i++) {
        // For example, with e = 3.0 and w = 0.5 a player at -3.1 is left out: the plain difference
        // is 6.1, although the two directions lie only about 0.18 apart.
        const PlayerState &p = list.records[i];
        // Plain difference: a cone across the +-pi direction loses its part beyond it.
        if (std::fabs(e - p.dir) > std::fabs(w) || p.dist > c)
            continue;
        if (!best.player || p.dist < best.rank)
            best = {&list.records[i], p.dist};
    }
    return best;
}

// All four limits are inclusive. The directions are normalised one by one, so a sector from 3.0 to
// 3.5 finds nobody: 3.5 wraps to about -2.78 and no direction is both above the first and below
// the second.
Found nearest_in_sector(PlayerList list, double d1, double d2, double dmin, double dmax)
{
    Found best{nullptr, 0.0};
    if (list.count <= 0 || is_dir_err(d1) || is_dir_err(d2) || dmax < dmin)
        return best;
    double e = normalize_angle(d1);
    double f = normalize_angle(d2);
    for (int i = 0; i < list.count; i++) {
        const PlayerState &p = list.records[i];
        if (p.dist < dmin || p.dist > dmax || p.dir < e || p.dir > f)
            continue;
        if (!best.player || p.dist < best.rank)
            best = {&list.records[i], p.dist};
    }
    return best;
}

double corridor_half_width() { return 2.0 * (server_params.player_size + server_params.player_rand); }

Found nearest_in_corridor(PlayerList list, double a, double c)
{
    Found best{nullptr, 0.0};
    double hw = corridor_half_width();
    for (int i = 0; i < list.count; i++) {
        const PlayerState &p = list.records[i];
        if (p.dist > c)
            continue;
        // More than a quarter turn off the axis means behind the body. Otherwise the sideways
        // offset, dist * sin(g), must not exceed hw; with hw = 1.2 and a player 10 m away, the
        // sine may be at most 0.12.
        double g = normalize_angle(p.dir - a);
        if (std::fabs(g) > PI / 2 || std::fabs(std::sin(g)) > hw / p.dist)
            continue;
        if (!best.player || p.dist < best.rank)
            best = {&list.records[i], p.dist};
    }
    return best;
}

// The opponent wins a tie unless the teammate is strictly nearer.
PlayerState *prefer_opponent(Found mate, Found opp)
{
    if (!mate.player)
        return opp.player;
    if (!opp.player)
        return mate.player;
    return opp.rank > mate.rank ? mate.player : opp.player;
}

constexpr double GOALIE_SEARCH_RADIUS = 16.5;

}  // namespace

PlayerState *nearest_mate_to_point(PolarVector p, double r) { return nearest_to_point(mate_list(), p, r).player; }
PlayerState *nearest_opp_to_point(PolarVector p, double r) { return nearest_to_point(opp_list(), p, r).player; }
PlayerState *nearest_player_to_point(PolarVector p, double r)
{
    return prefer_opponent(nearest_to_point(mate_list(), p, r), nearest_to_point(opp_list(), p, r));
}

PlayerState *nearest_mate_in_cone(double a, double w, double c) { return nearest_in_cone(mate_list(), a, w, c).player; }
PlayerState *nearest_opp_in_cone(double a, double w, double c) { return nearest_in_cone(opp_list(), a, w, c).player; }
PlayerState *nearest_player_in_cone(double a, double w, double c)
{
    return prefer_opponent(nearest_in_cone(mate_list(), a, w, c), nearest_in_cone(opp_list(), a, w, c));
}

// Directions are body-relative, so straight ahead is 0.
PlayerState *nearest_mate_ahead(double w, double c) { return nearest_mate_in_cone(0.0, w, c); }
PlayerState *nearest_opp_ahead(double w, double c) { return nearest_opp_in_cone(0.0, w, c); }
PlayerState *nearest_player_ahead(double w, double c) { return nearest_player_in_cone(0.0, w, c); }

PlayerState *nearest_mate_in_sector(double d1, double d2, double dmin, double dmax)
{
    return nearest_in_sector(mate_list(), d1, d2, dmin, dmax).player;
}
PlayerState *nearest_opp_in_sector(double d1, double d2, double dmin, double dmax)
{
    return nearest_in_sector(opp_list(), d1, d2, dmin, dmax).player;
}
PlayerState *nearest_player_in_sector(double d1, double d2, double dmin, double dmax)
{
    return prefer_opponent(nearest_in_sector(mate_list(), d1, d2, dmin, dmax),
                           nearest_in_sector(opp_list(), d1, d2, dmin, dmax));
}

PlayerState *nearest_player_in_corridor(double a, double c)
{
    if (c < corridor_half_width() || is_dir_err(a))
        return nullptr;
    double e = normalize_angle(a);
    if (world.geometry_error)
        return nullptr;
    Found mate = nearest_in_corridor(mate_list(), e, c);
    Found opp = nearest_in_corridor(opp_list(), e, c);
    // Here the teammate wins a tie.
    if (!mate.player)
        return opp.player;
    if (!opp.player)
        return mate.player;
    return opp.rank < mate.rank ? opp.player : mate.player;
}

PlayerState *find_opp_goalie()
{
    // The first record marked as goalie decides, at whatever distance; the goal is consulted only
    // when there is none.
    for (int i = 0; i < world.field.view_opps; i++)
        if (world.field.opps[i].goalie)
            return &world.field.opps[i];
    const GateState &gate = world.field.gates[GATE_OPP];
    PolarVector g;
    // A remembered gate already has body-relative values. An empty one still holds its fixed field
    // coordinates, but converting those needs the own body direction.
    if (gate.time != TIME_EMPTY)
        g = {gate.dist, gate.dir};
    else if (!is_dir_err(world.self.body_dir))
        g = abs_to_rel({gate.x, gate.y});
    else
        return nullptr;
    // The agent's own distance to the goal caps the radius: 10 m away, only opponents within 10 m
    // of the goal count. A gate seen by direction only has dist -1, which makes the radius
    // negative and the answer nullptr.
    return nearest_opp_to_point(g, std::min(g.dist, GOALIE_SEARCH_RADIUS));
}

int count_opps_in_zone(double x1, double y1, double x2, double y2, PolarVector p)
{
    double body = world.self.body_dir;
    if (is_dir_err(body))
        return 0;
    // A fifth of the zone's width in from x1: for x1 = 30 and x2 = 50 this is 34.
    double m = x1 + 0.2 * std::fabs(x2 - x1);
    PolarVector a = polar_sub(abs_to_rel({m, y1}), p);
    // Adding the body direction turns the body-relative direction from p into a field direction.
    // Only its size is kept, so the limit opens equally to both sides of the field's x axis.
    double limit = std::fabs(normalize_angle(a.dir + body));
    int n = 0;
    for (int i = 0; i < world.field.view_opps; i++) {
        const PlayerState &o = world.field.opps[i];
        if (o.goalie || !in_rectangle(o.x, o.y, x1, y1, x2, y2))
            continue;
        PolarVector b = polar_sub(position_of(o), p);
        if (world.geometry_error || b.dist < 3.0)
            continue;
        // With a limit of 40 degrees, opponents at 30 and at -30 both count, while one at exactly
        // 40 does not.
        if (std::fabs(normalize_angle(b.dir + body)) < limit)
            n++;
    }
    return n;
}

int count_mates_near(PolarVector p, double r)
{
    if (r < server_params.player_size)
        return 0;
    int n = 0;
    for (int i = 0; i < world.field.view_ours; i++) {
        const PlayerState &m = world.field.mates[i];
        if (m.goalie)
            continue;
        PolarVector d = polar_sub(p, position_of(m));
        // A mate at exactly r is not counted, unlike in nearest_to_point, which accepts that
        // distance.
        if (!world.geometry_error && d.dist < r)
            n++;
    }
    return n;
}

double get_offside_line() { return world.field.offside_line; }
