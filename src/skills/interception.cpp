#include "skills/interception.h"

#include <algorithm>
#include <cmath>

#include "init/server_params.h"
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

    double stamina = me.stamina;
    double travelled = 0.0;
    long full = static_cast<long>(std::fabs(power)) * cost;
    for (int i = 1;; ++i) {
        long have = static_cast<long>(stamina);
        long p = std::min(have, full);
        long effective = p / cost;
        v += sp.dash_power_rate * static_cast<double>(forward ? effective : -effective) * me.effort;
        if (v > sp.player_speed_max)
            v = sp.player_speed_max;
        else if (v < -sp.player_speed_max)
            v = -sp.player_speed_max;
        travelled += std::fabs(v);
        stamina = static_cast<double>(std::max(have - p, 0L)) + sp.stamina_inc_max;
        v *= sp.player_decay;
        if (travelled >= distance)
            return i;
        if (sp.player_speed_max * i > 105.0)
            return i - 1;
    }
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
    double corridor = reach < sp.player_rand ? 0.0 : (reach - sp.player_rand) / (d + sp.player_rand);
    bool in_corridor = std::fabs(std::sin(a)) < corridor;
    int t;
    if (in_corridor && std::fabs(a) < PI / 2) {
        t = dash_cycles(e, 1);
    } else if (in_corridor) {
        double backward_limit = (world.self.is_goalie ? 11.0 : 5.0) * sp.player_speed_max;
        t = e <= backward_limit ? dash_cycles(e, -1) : dash_cycles(e, 0) + 1;
    } else {
        t = dash_cycles(e, 0) + 1;  // one cycle to turn
    }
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
        if (direction_known && outside_field(rel_to_abs(p))) {
            intercept_leaves_field = 1;
            p = previous;
            break;
        }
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
    double q = 1.0 - x * (1.0 - sp.ball_decay) / u;
    if (q < 0.01)
        return 100;
    return static_cast<int>(std::lround(std::log(q) / std::log(sp.ball_decay)));
}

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
    return a >= g && (b < g || a < b) ? 1 : -1;
}

