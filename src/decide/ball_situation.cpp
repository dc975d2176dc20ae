#include "decide/ball_situation.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "comm/teammate_info.h"
#include "init/server_params.h"
#include "skills/interception.h"
#include "world/ball_control.h"
#include "world/geometry.h"
#include "world/world_queries.h"

namespace {

constexpr int MAX_COUNTED_TIME = 90;
constexpr double OWN_HALF_DEEP_X = -10.5;

bool in_opp_penalty_area(double x, double y) { return in_rectangle(x, y, 36.0, -20.16, 52.5, 20.16); }

bool seen_now(int time) { return time == world.self.body_time; }

PolarVector position_of(const PlayerState &p) { return {p.dist, p.dir}; }
PolarVector ball_position() { return {world.field.ball.dist, world.field.ball.dir}; }
Vector2 ball_field() { return {world.field.ball.x, world.field.ball.y}; }

const Formation *formation()
{
    const SelfState &me = world.self;
    return me.current_formation ? me.current_formation : me.formations[SLOT_NEUTRAL];
}

// The ball's predicted path, the same for every player: built once per analysis.
struct PathStep {
    bool error;    // the prediction left the range of the polar arithmetic
    bool outside;  // off the field (only judged with a known body direction)
    double x, y;   // body-relative, Cartesian
    Vector2 field;
    double speed_after;
};

struct BallPath {
    bool rolling;  // false: a lying ball or one of unknown motion
    int steps;
    std::array<PathStep, 102> step;  // index i: the ball after i cycles
};

BallPath ball_path;

void trace_ball_path()
{
    const ServerParams &sp = server_params;
    const BallState &ball = world.field.ball;
    BallPath &path = ball_path;
    path.rolling = !is_dir_err(ball.vdir) && ball.vel >= sp.player_rand;
    path.steps = 0;
    if (!path.rolling)
        return;
    bool dir_known = !is_dir_err(world.self.body_dir);
    PolarVector ball_rel = ball_position();
    double vdir = normalize_angle(ball.vdir + ball.dir);
    double v = ball.vel;
    double travelled = 0.0;
    for (int i = 1; i <= 101; i++) {
        PathStep &s = path.step[i];
        travelled += v;
        PolarVector predicted = polar_add(ball_rel, {travelled, vdir});
        s.error = world.geometry_error || predicted.dist > MAX_POLAR_DIST;
        s.outside = false;
        if (!s.error) {
            s.x = predicted.dist * std::cos(predicted.dir);
            s.y = predicted.dist * std::sin(predicted.dir);
            s.field = rel_to_abs(predicted);
            s.outside = dir_known && !in_rectangle(s.field.x, s.field.y, -52.5, -34.0, 52.5, 34.0);
            v *= sp.ball_decay;  // a failed step does not advance the ball's speed
        }
        s.speed_after = v;
        path.steps = i;
        // Every player's estimate stops here at the latest.
        if (s.outside || (!s.error && v < sp.player_rand))
            break;
    }
}

// The intercept time of another player along the traced path, with the opponent goalie
// (found once per analysis) reaching with its catch area. to_ball is the ball's offset from
// the player as polar_sub gives it, with world.geometry_error as that left it.
int estimate_with(const PlayerState *player, Vector2 *point, const PlayerState *opp_goalie, PolarVector to_ball)
{
    const ServerParams &sp = server_params;
    double r = player == opp_goalie ? sp.catchable_area_l : sp.kickable_margin;
    PolarVector me_to_p = position_of(*player);
    *point = ball_field();

    double d0 = to_ball.dist;
    if (world.geometry_error)
        return NO_TIME;
    if (d0 <= r) {
        *point = {player->x, player->y};
        return 0;
    }
    if (!ball_path.rolling) {
        double t = d0 / sp.player_speed_max + 1.0;
        t += is_dir_err(world.self.body_dir) ? 1.0 : 2.0 * (1.0 - ramp(player->x, -52.5, 52.5));
        return static_cast<int>(t);
    }

    // The player is a valid polar point here (d0 was computed), so only the path can fail.
    // Parameters and the meeting point are held in locals: the stores through point would
    // otherwise make every step read the parameters again.
    double px = me_to_p.dist * std::cos(me_to_p.dir);
    double py = me_to_p.dist * std::sin(me_to_p.dir);
    const double speed_max = sp.player_speed_max;
    const double closest = sp.player_size + sp.ball_size;
    const double slowest = sp.player_rand;
    const PathStep *steps = ball_path.step.data();
    Vector2 meet = *point;
    double e = 2.0;
    int i = 1;
    while (i <= e) {
        const PathStep &s = steps[i];
        if (s.error) {
            e = NO_TIME;
            i++;
            continue;
        }
        if (s.outside) {
            e = NO_TIME;
            break;
        }
        meet = s.field;
        double dx = s.x - px, dy = s.y - py;
        double d = std::sqrt(dx * dx + dy * dy);
        double dd = std::max(d - r, closest);
        e = (dd + 0.5 * speed_max) / speed_max + 1.0;
        if (s.speed_after < slowest)
            break;
        if (i > 100) {
            e = NO_TIME;
            break;
        }
        i++;
    }
    *point = meet;
    int t = i > e ? i - 1 : static_cast<int>(e - 1.0);
    return std::max(t, 0);
}

// A player's time with the penalty for where it stands: teammates near the own goal count as
// up to 2 cycles slower, opponents near their own goal up to 2.5.
int counted_time(const PlayerState &p, Vector2 *point, const PlayerState *opp_goalie, double penalty)
{
    PolarVector d = polar_sub(ball_position(), position_of(p));
    if (!world.geometry_error && d.dist < server_params.kickable_margin) {
        *point = {p.x, p.y};
        return 0;
    }
    int t = estimate_with(&p, point, opp_goalie, d);
    if (is_dir_err(world.self.body_dir))
        return static_cast<int>(t + 1.0);
    return static_cast<int>(t + penalty);
}

void rank_mates(const PlayerState *opp_goalie)
{
    const ServerParams &sp = server_params;
    for (int i = 0; i < world.field.view_ours; i++) {
        PlayerState &m = world.field.mates[i];
        if (m.goalie)
            continue;
        Vector2 point;
        int t = counted_time(m, &point, opp_goalie, 2.0 * (1.0 - ramp(m.x, -52.5, 52.5)));
        if (t > MAX_COUNTED_TIME)
            continue;
        // Too tired to get there.
        if (m.stamina > 0.0 && m.stamina < (sp.maxpower - sp.stamina_inc_max) * t * sp.player_speed_max)
            continue;
        if (!world.mate1) {
            world.mate1 = &m;
            world.mate1_time = t;
            world.mate1_point = point;
        } else if (t < world.mate1_time) {
            world.mate2 = world.mate1;
            world.mate2_time = world.mate1_time;
            world.mate2_point = world.mate1_point;
            world.mate1 = &m;
            world.mate1_time = t;
            world.mate1_point = point;
        } else if (!world.mate2 || t < world.mate2_time) {
            world.mate2 = &m;
            world.mate2_time = t;
            world.mate2_point = point;
        }
    }
}

void rank_opps(const PlayerState *opp_goalie)
{
    for (int i = 0; i < world.field.view_opps; i++) {
        PlayerState &o = world.field.opps[i];
        Vector2 point;
        int t = counted_time(o, &point, opp_goalie, 2.5 * ramp(o.x, -52.5, 52.5));
        if (t > MAX_COUNTED_TIME)
            continue;
        if (o.goalie && !in_opp_penalty_area(point.x, point.y))
            continue;
        if (!world.opp1 || t < world.opp1_time) {
            world.opp1 = &o;
            world.opp1_time = t;
            world.opp1_point = point;
            world.opp1_index = i;
            world.opp1_unum = o.unum;
        }
    }
}

// My own time and meeting point; returns the distance the situation is classified by.
double own_time(bool controllable)
{
    const BallState &ball = world.field.ball;
    world.my_point = ball_field();
    intercept_leaves_field = 0;  // only this cycle's prediction may set it
    if (controllable) {
        world.my_time = 0;
        static constexpr int conf_by_width[] = {3, 4, 7};
        int w = std::clamp(world.self.view_width, 0, 2);
        world.field.ball.conf = conf_by_width[w];
        return ball.dist;
    }
    if (is_dir_err(ball.vdir) || is_dir_err(world.self.body_dir)) {
        world.my_time = static_cast<int>(ball.dist / server_params.player_speed_max + 0.5);
        return ball.dist;
    }
    int cycles = NO_TIME;
    PolarVector velocity{ball.vel, normalize_angle(ball.vdir + ball.dir)};
    world.my_point = predict_own_intercept(ball_position(), velocity, server_params.ball_decay, &cycles);
    world.my_time = cycles;
    return vec_distance({world.self.x, world.self.y}, world.my_point);
}

void mark_contested_kickers()
{
    int conf = world.self.is_goalie ? 5 : 7;
    if ((world.opp1 && world.opp1_time == 0) || (world.mate1 && world.mate1_time == 0) ||
        (world.mate2 && world.mate2_time == 0)) {
        world.field.ball.conf = conf;
        world.field.ball_contested = 1;
    }
}

BallSituation contested_situation(bool controllable)
{
    if (controllable)
        return BS_CONTROL;
    if (world.opp1_time != world.mate1_time)
        return world.opp1_time == 0 ? BS_OPPONENT_NEAREST : BS_TEAMMATE_NEAREST;
    return world.mate2_time == world.mate1_time ? BS_OPPONENT_AND_TWO_TEAMMATES : BS_OPPONENT_AND_TEAMMATE;
}

bool own_free_kick()
{
    int mode = world.field.play_mode;
    return (mode == PM_FREE_KICK_L && world.side == 1) || (mode == PM_FREE_KICK_R && world.side == 2);
}

// How many cycles the ball's known motion bounds its approach.
void update_confidence()
{
    static constexpr int threshold[] = {1, 2, 5};
    static constexpr int base[] = {3, 4, 7};
    int w = std::clamp(world.self.view_width, 0, 2);
    int m = std::min({world.my_time, world.mate1_time, world.opp1_time});
    int n = m <= threshold[w] ? base[w] : std::min(m + 1, 20);
    BallState &ball = world.field.ball;
    ball.conf = seen_now(ball.time) ? n : std::min(ball.conf, n);
}

// The fastest teammate, facing away from the ball deep in our half, is told to go for it.
void check_you_first()
{
    const ServerParams &sp = server_params;
    const PlayerState &m = *world.mate1;
    if (is_dir_err(m.fdir) || m.time != world.field.see_time ||
        std::abs(world.self.body_time - world.field.see_time) >= 2)
        return;
    PolarVector to_ball = polar_sub(ball_position(), position_of(m));
    if (world.geometry_error)
        return;
    double reach = sp.player_speed_max + sp.ball_speed_max;
    double limit = to_ball.dist > 4 * reach ? PI / 2 : to_ball.dist > 2 * reach ? PI / 4 : PI / 8;
    if (world.mate1_time <= 4 || world.field.ball.x >= OWN_HALF_DEEP_X || world.decision.you_first_holdoff != 0)
        return;
    // The server reports a seen player's body direction relative to the observer's head, so
    // the neck angle, not the line of sight, turns it into the facing relative to the body.
    if (std::fabs(normalize_angle(world.self.neck_angle + m.fdir - to_ball.dir)) > limit) {
        announce_you_first(m);
        world.decision.you_first_holdoff = 10;
    }
}

BallSituation by_distance(double f)
{
    const Formation *fm = formation();
    double active = fm ? fm->active_radius : 0.0;
    double passive = fm ? fm->passive_radius : 0.0;
    if (f < active)
        return BS_NEAR;
    if (f < passive)
        return BS_MIDDLE;
    return BS_FAR;
}

// The opponent goalie as find_opp_goalie gives it, looked up at most once per analysis: the
// world it reads does not change while the ball situation is worked out.
struct GoalieLookup {
    bool done = false;
    const PlayerState *goalie = nullptr;
};

const PlayerState *opp_goalie_of(GoalieLookup &lookup)
{
    if (!lookup.done) {
        lookup.goalie = find_opp_goalie();
        lookup.done = true;
    }
    return lookup.goalie;
}

void offside_line_with(GoalieLookup &lookup)
{
    FieldState &f = world.field;
    if (!server_params.use_offside) {
        f.offside_line = 52.5;
        return;
    }
    if (is_dir_err(world.self.body_dir)) {
        f.offside_line = 0.0;
        return;
    }
    // Without a believable goalie one is assumed in front of their goal.
    const PlayerState *g = opp_goalie_of(lookup);
    bool assumed = !g || (!g->goalie && !in_opp_penalty_area(g->x, g->y));
    double deepest_x = 47.25;
    bool deepest_is_goalie = true;
    bool have_deepest = assumed;
    bool have_second = false;
    double second_x = 0.0;
    for (int i = 0; i < f.view_opps; i++) {
        const PlayerState &o = f.opps[i];
        if (o.time == TIME_EMPTY)
            continue;
        if (!have_deepest || o.x > deepest_x) {
            if (have_deepest) {
                second_x = deepest_x;
                have_second = true;
            }
            deepest_x = o.x;
            deepest_is_goalie = o.goalie;
            have_deepest = true;
        } else if (!have_second || o.x > second_x) {
            second_x = o.x;
            have_second = true;
        }
    }
    bool ignore_ball = f.ball.time == TIME_EMPTY || f.ball_situation == BS_OPPONENT_NEAREST;
    if (have_second)
        f.offside_line = ignore_ball ? std::max(second_x, 0.0) : std::max({second_x, f.ball.x, 0.0});
    else if (ignore_ball)
        f.offside_line = 0.0;
    else if (!have_deepest || deepest_is_goalie)
        f.offside_line = std::max(f.ball.x, 0.0);
    else
        f.offside_line = std::max({deepest_x, f.ball.x, 0.0});
}

}  // namespace

void update_offside_line()
{
    GoalieLookup lookup;
    offside_line_with(lookup);
}

int estimate_intercept(const PlayerState *player, Vector2 *point)
{
    trace_ball_path();
    const PlayerState *opp_goalie = find_opp_goalie();
    if (!player || !point)
        return NO_TIME;
    return estimate_with(player, point, opp_goalie, polar_sub(ball_position(), position_of(*player)));
}

BallSituation analyse_ball_situation(int may_say)
{
    FieldState &f = world.field;
    f.ball_contested = 0;
    world.mate1 = world.mate2 = world.opp1 = nullptr;
    world.my_time = world.mate1_time = world.mate2_time = world.opp1_time = NO_TIME;
    world.my_point = world.mate1_point = world.mate2_point = world.opp1_point = ball_field();
    GoalieLookup lookup;
    offside_line_with(lookup);

    const BallState &ball = f.ball;
    if (ball.time == TIME_EMPTY)
        return BS_NOT_IN_MEMORY;
    if (std::fabs(ball.dist - UNKNOWN_DIST) < 0.001 || is_dir_err(ball.dir))
        return BS_UNKNOWN;

    const PlayerState *opp_goalie = opp_goalie_of(lookup);
    trace_ball_path();
    rank_mates(opp_goalie);
    rank_opps(opp_goalie);
    bool controllable = ball_is_controllable();
    double f_dist = own_time(controllable);
    mark_contested_kickers();
    if (f.ball_contested || controllable)
        return contested_situation(controllable);

    if (own_free_kick() && !world.self.is_goalie && world.own_goalie_has_ball) {
        f.ball.conf = 23;
        f.ball_contested = 1;
        return BS_TEAMMATE_NEAREST;
    }
    update_confidence();

    int my = world.my_time, m1 = world.mate1_time, m2 = world.mate2_time, o1 = world.opp1_time;
    int tolerance = world.self.x < OWN_HALF_DEEP_X ? 2 : 1;
    if (!world.opp1) {
        if (world.mate1 && m1 - my <= tolerance)
            return std::abs(m1 - my) <= tolerance ? BS_ME_AND_TEAMMATE : BS_TEAMMATE_NEAREST;
        return by_distance(f_dist);
    }
    if (!world.mate1 || my <= m1) {
        if (std::abs(o1 - my) <= tolerance)
            return BS_ME_AND_OPPONENT;
        if (o1 <= my)
            return BS_OPPONENT_NEAREST;
        return by_distance(f_dist);
    }
    if (may_say)
        check_you_first();
    if (!world.mate2 || my <= m2) {
        if (std::abs(m1 - o1) <= tolerance)
            return BS_OPPONENT_AND_TEAMMATE;
        return o1 < m1 ? BS_OPPONENT_NEAREST : BS_TEAMMATE_NEAREST;
    }
    if (std::abs(m1 - o1) > tolerance)
        return o1 < m1 ? BS_OPPONENT_NEAREST : BS_TEAMMATE_NEAREST;
    return std::abs(m2 - o1) <= tolerance ? BS_OPPONENT_AND_TWO_TEAMMATES : BS_OPPONENT_AND_TEAMMATE;
}
