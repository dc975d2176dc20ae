/*
 * Picks one behaviour for the cycle while the ball is in play and makes it current with
 * set_behaviour. choose_in_play takes a Scene, a snapshot of pose, ball and role, and hands it to
 * goalie_choice or field_choice. field_choice branches on the ball situation, and with the ball
 * under control it weighs the evaluators' values in control_choice. The intercept times, the
 * ranked players and intercept_leaves_field are read here, not computed, so the ball-situation
 * analysis has to run earlier in the cycle. Within each choice the first matching test returns, so
 * the order of the tests is part of the rule.
 */
#include "decide/in_play_choice.h"

#include <cmath>

#include "behaviours/pass_evaluation.h"
#include "behaviours/shooting.h"
#include "decide/behaviour_table.h"
#include "decide/decision_cycle.h"
#include "init/server_params.h"
#include "skills/dribbling.h"
#include "skills/interception.h"
#include "world/ball_control.h"
#include "world/geometry.h"
#include "world/world_queries.h"
#include "world/world_state.h"

namespace {

constexpr double WIDE_ANGLE = 1.413716694115407;  // 81 degrees
constexpr double DANGER_RADIUS = 9.0;

// The numbers are copies, but f refers to the formation entry itself, so a Scene is built anew for
// each choice and not kept across cycles.
struct Scene {
    const Formation &f;
    PlayerRole role;
    double x, y;    // own position
    double bx, by;  // ball position
    double ball_dist;
    bool dir_known;
    bool tired;
};

Scene scene()
{
    const SelfState &me = world.self;
    const ServerParams &sp = server_params;
    const Formation &f = own_formation();
    const BallState &b = world.field.ball;
    // The values fill Scene by position, so their order must follow its fields. With the default
    // parameters a player is tired below 0.3 * 4000 = 1200 stamina.
    return {f,    f.role, me.x, me.y, b.x, b.y, b.dist, !is_dir_err(me.body_dir),
            me.stamina < sp.recover_dec_thr * sp.stamina_max};
}

bool in_own_penalty_area(double x, double y) { return in_rectangle(x, y, -52.5, -20.16, -36.0, 20.16); }

bool is_stopper_or_defender(PlayerRole r) { return r == ROLE_S || r == ROLE_D; }

// Forwards chase even a ball that will leave the field. For the others such a run is wasted: a
// midfielder moves up, the remaining roles drop back.
BehaviourId intercept_or_fall_back(const Scene &s)
{
    if (!intercept_leaves_field || s.role == ROLE_F)
        return BH_INTERCEPT_BALL;
    return s.role == ROLE_M ? BH_OFFENSIVE_POS : BH_DEFENSIVE_POS;
}

BehaviourId teammate_nearest(const Scene &s)
{
    if (s.bx < -36.75 || s.tired)
        return BH_SEE_BALL;
    if (s.x < s.bx && s.bx < -21.0) {
        if (s.role == ROLE_S)
            return BH_COVER_GATE;
        return s.role == ROLE_D ? BH_COVER_ZONE : BH_DEFENSIVE_POS;
    }
    if (s.role == ROLE_F && s.x < s.bx)
        return BH_FAST_ATTACKING;
    if ((s.role == ROLE_M && s.bx < -26.25) || (s.role == ROLE_D && s.bx < -15.75))
        return BH_COVER_ZONE;
    return BH_OFFENSIVE_POS;
}

BehaviourId me_and_opponent(const Scene &s)
{
    if (s.dir_known && s.x > s.bx && s.tired && s.ball_dist > s.f.active_radius)
        return BH_SLOWLY_GO_TO_BALL;
    // From here on an opponent is known to be in the race; without one there is no reason to spend
    // stamina on a sprint.
    if (!world.opp1)
        return BH_SLOWLY_GO_TO_BALL;
    if (s.x < -21.0 && !world.mate1)
        return BH_ATTACK_PLAYER;
    return BH_INTERCEPT_BALL;
}

// mate1 is clearly faster than me.
BehaviourId opponent_nearest_mate_faster(const Scene &s, bool same_side)
{
    // When just one of the two teammates beats me to the ball, nothing is returned at the inner
    // test and the distance rules below decide.
    if (world.mate2) {
        if (s.tired)
            return BH_SEE_BALL;
        if (world.mate1_time < world.my_time && world.mate2_time < world.my_time) {
            if (s.x > s.bx)
                return BH_COVER_ZONE;
            if (s.role == ROLE_S)
                return BH_COVER_GATE;
            if (s.role == ROLE_D)
                return BH_COVER_ZONE;
            return s.x < s.bx ? BH_DEFENSIVE_POS : BH_SEE_BALL;
        }
    }
    if (s.ball_dist < s.f.active_radius) {
        if (s.dir_known && s.bx < s.x - 5.0 && s.x > 10.5)
            return BH_OFFENSIVE_POS;
        return same_side ? BH_COVER_ZONE : BH_ATTACK_PLAYER;
    }
    if (s.ball_dist < s.f.passive_radius) {
        if (!same_side)
            return BH_ATTACK_PLAYER;
        if (s.role == ROLE_S && s.x < s.bx)
            return BH_COVER_GATE;
        return BH_COVER_ZONE;
    }
    if (s.dir_known && s.x > s.bx)
        return s.tired ? BH_SEE_BALL : BH_COVER_ZONE;
    return s.role == ROLE_D ? BH_COVER_ZONE : BH_DEFENSIVE_POS;
}

BehaviourId opponent_nearest(const Scene &s)
{
    const PlayerState *m1 = world.mate1;
    // Comes before the retreat and attack rules, so a rested forward in the opponents' half goes
    // for a ball he reaches before any teammate, unless the opponent is there within one cycle.
    if (s.role == ROLE_F && s.x > 0.0 && world.opp1_time > 1 && world.mate1_time > world.my_time && !s.tired)
        return BH_INTERCEPT_BALL;
    if (!world.field.ball_contested && s.dir_known) {
        double reach = s.f.passive_radius;
        // A ball far ahead is left to others. Forwards scale the limit by pressing: with a passive
        // radius of 20 and pressing 0.5 they let it go from 10 m ahead. A pressing above 1 changes
        // nothing, as the first test has matched by then.
        if (s.bx > s.x + reach || (s.role == ROLE_F && s.bx > s.x + reach * s.f.pressing))
            return BH_OFFENSIVE_POS;
    }
    if (!m1)
        return BH_ATTACK_PLAYER;
    if (world.mate1_time + 2 > world.my_time) {
        if (s.tired && m1->x < s.x)
            return BH_SEE_BALL;
        if (s.dir_known && s.bx < s.x - 9.0 && s.x > 0.0)
            return BH_DEFENSIVE_POS;
        if (!s.dir_known)
            return BH_ATTACK_PLAYER;
        // The ball is behind me and almost in line with the x axis: at 20 m distance it may lie
        // less than 7 m to the side.
        if (s.x > s.bx + s.f.active_radius && std::fabs(s.y - s.by) < 0.35 * s.ball_dist)
            return BH_COVER_ZONE;
        return BH_ATTACK_PLAYER;
    }
    // Compares sides along x only. With the ball at 8, mate1 at 12 and me at 5, one difference is
    // positive and the other negative, so we stand on different sides. mate1 was checked for null
    // above.
    bool same_side = (m1->x - s.bx >= 0.0) == (s.x - s.bx >= 0.0);
    return opponent_nearest_mate_faster(s, same_side);
}

BehaviourId opponent_and_teammate(const Scene &s)
{
    if (s.tired)
        return BH_SEE_BALL;
    if (s.bx > 21.0)
        return world.mate1_time < world.opp1_time && s.role == ROLE_F ? BH_FAST_ATTACKING : BH_OFFENSIVE_POS;
    const PlayerState *m1 = world.mate1;
    if (!m1)
        return BH_ATTACK_PLAYER;
    const BallState &b = world.field.ball;
    if (s.ball_dist < s.f.active_radius) {
        if (world.mate2 && world.mate2_time < world.my_time)
            return BH_COVER_ZONE;
        PolarVector ball_to_mate = polar_sub({m1->dist, m1->dir}, {b.dist, b.dir});
        double a = normalize_angle(ball_to_mate.dir - b.dir);
        if (std::fabs(a) < WIDE_ANGLE)
            return BH_ATTACK_PLAYER;
        if (s.dir_known && s.x > s.bx)
            return BH_COVER_ZONE;
        return BH_ATTACK_PLAYER;
    }
    bool ahead = s.bx > s.x + s.f.active_radius;
    if (s.ball_dist < s.f.passive_radius) {
        switch (s.role) {
        case ROLE_S:
            return BH_COVER_GATE;
        case ROLE_D:
            return BH_COVER_ZONE;
        case ROLE_M:
            return s.bx < -21.0 ? BH_COVER_ZONE : BH_OFFENSIVE_POS;
        default:
            return s.role == ROLE_F && ahead ? BH_FAST_ATTACKING : BH_OFFENSIVE_POS;
        }
    }
    if (s.role == ROLE_F)
        return ahead ? BH_FAST_ATTACKING : BH_OFFENSIVE_POS;
    return BH_DEFENSIVE_POS;
}

// The choices that run to the ball or kick it.
bool plays_the_ball(BehaviourId b)
{
    // A new behaviour that kicks or chases the ball must be added here, or choose_in_play would
    // let a set-play taker touch the ball twice.
    switch (b) {
    case BH_PASS:
    case BH_PASS_TO_STD_CENTER:
    case BH_PASS_TO_STD_WING:
    case BH_SHOOT:
    case BH_SHOOT_OUT:
    case BH_CLEAR_BALL:
    case BH_DRIBBLE:
    case BH_INTERCEPT_BALL:
    case BH_SLOWLY_GO_TO_BALL:
    case BH_ATTACK_PLAYER:
        return true;
    default:
        return false;
    }
}

BehaviourId field_choice(const Scene &s)
{
    const ServerParams &sp = server_params;
    switch (world.field.ball_situation) {
    case BS_NOT_IN_MEMORY:
        return BH_SEARCH_BALL;
    case BS_CONTROL:
        return control_choice(evaluate_control());
    case BS_NEAR:
        return intercept_leaves_field && s.role != ROLE_F ? BH_SLOWLY_GO_TO_BALL : BH_INTERCEPT_BALL;
    case BS_MIDDLE:
        return intercept_or_fall_back(s);
    case BS_FAR:
        if (world.self.stamina < (sp.maxpower - sp.stamina_inc_max) * s.ball_dist)
            return BH_SLOWLY_GO_TO_BALL;
        return intercept_or_fall_back(s);
    case BS_ME_AND_TEAMMATE:
        if (!world.mate1)
            return BH_SLOWLY_GO_TO_BALL;
        return s.tired ? BH_SEE_BALL : BH_INTERCEPT_BALL;
    case BS_ME_AND_OPPONENT:
        return me_and_opponent(s);
    case BS_TEAMMATE_NEAREST:
        return teammate_nearest(s);
    case BS_OPPONENT_NEAREST:
        return opponent_nearest(s);
    case BS_OPPONENT_AND_TEAMMATE:
        return opponent_and_teammate(s);
    case BS_OPPONENT_AND_TWO_TEAMMATES:
        if (s.tired)
            return BH_SEE_BALL;
        if (is_stopper_or_defender(s.role) && s.ball_dist < s.f.passive_radius)
            return BH_COVER_ZONE;
        return BH_OFFENSIVE_POS;
    default:
        return BH_SLOWLY_GO_TO_BALL;
    }
}

// The goalie's radii: "Rba" in the active, "Rbp" in the passive place.
BehaviourId goalie_choice(const Scene &s)
{
    // This behaviour holds itself: once current, it is chosen again here until other code sets a
    // different one.
    if (world.decision.current_behaviour == BH_GOALIE_AFTER_CATCH_BALL)
        return BH_GOALIE_AFTER_CATCH_BALL;
    if (world.field.ball.time == TIME_EMPTY)
        return BH_SEARCH_BALL;
    if (ball_is_controllable())
        return BH_INTERCEPT_BALL;
    int mine = world.my_time, mate = world.mate1_time, opp = world.opp1_time;
    Vector2 op = world.opp1_point;
    if (in_own_penalty_area(world.my_point.x, world.my_point.y) && mine < mate && mine < opp)
        return BH_INTERCEPT_BALL;
    if (s.ball_dist > s.f.passive_radius)
        return BH_GOALIE_BASE_POSITION;
    bool threat_in_area = in_own_penalty_area(op.x, op.y);
    // Catches the close races that the strict test above refuses. With me at 4, the teammate at 5
    // and the opponent at 3, both differences are 1 and the goalie still goes.
    if (threat_in_area && std::abs(mine - mate) < 2 && std::abs(mine - opp) < 2)
        return BH_INTERCEPT_BALL;
    if (s.ball_dist < s.f.active_radius && opp <= 2)
        return BH_GOALIE_SEE_BALL;
    if (threat_in_area && vec_distance({s.x, s.y}, op) < s.f.active_radius && opp <= 4)
        return BH_GOALIE_ONE_BY_ONE;
    return BH_GOALIE_BASE_POSITION;
}

}  // namespace

ControlValues evaluate_control()
{
    ControlValues v;
    v.clear = clear_value();
    v.shot = shot_value();
    v.pass = pass_value();
    v.drib = dribble_value();
    return v;
}

// A shot at least this good from at most this far from its aim point goes before anything else.
constexpr double CLOSE_SHOT_VALUE = 0.3;
constexpr double CLOSE_SHOT_RANGE = 20.0;

BehaviourId control_choice(const ControlValues &v)
{
    const Scene s = scene();
    const ServerParams &sp = server_params;
    // In our own penalty area the shot and clear values are not consulted. An opponent nearer than
    // three cycles at top speed, 3 m with the default, forces the ball out at once.
    if (in_own_penalty_area(s.x, s.y) && s.dir_known) {
        const PlayerState *o = nearest_opp_to_point({0.0, 0.0}, DANGER_RADIUS);
        if (o && o->dist < 3.0 * sp.player_speed_max)
            return BH_SHOOT_OUT;
        return v.drib > v.pass ? BH_DRIBBLE : BH_PASS;
    }
    // Near their goal a fair shot beats the pass or dribble that rates higher: in league matches
    // half the shots from under 15 m went in, while most attacks kept going ended intercepted.
    if (v.shot >= CLOSE_SHOT_VALUE && s.dir_known && shot_aim_point().dist <= CLOSE_SHOT_RANGE)
        return BH_SHOOT;
    // The formation's passable sets how much better a dribble must be: at 1.2 and a pass value of
    // 0.5, a dribble below 0.6 loses.
    if (v.drib < s.f.passable * v.pass) {
        if (v.shot >= v.pass && v.shot > SHOT_WORTH_NOTHING)
            return BH_SHOOT;
        if (v.pass < v.clear)
            return s.x > -31.5 ? BH_CLEAR_BALL : BH_SHOOT_OUT;
        return BH_PASS;
    }
    // As in the pass branch: else a player under pressure "shoots" from his own half.
    if (v.shot >= v.drib && v.shot > SHOT_WORTH_NOTHING)
        return BH_SHOOT;
    if (is_stopper_or_defender(s.role) && v.drib < 0.4 && s.x < 9.0)
        return BH_SHOOT_OUT;
    if (s.role == ROLE_F && v.drib < 0.3) {
        // The two areas overlap for |y| from 13.6 to 20.16, and the order settles it: at y 15 the
        // ball goes to the wing, not to the centre.
        if (in_rectangle(s.x, s.y, 31.0, -20.16, 52.5, 20.16))
            return BH_PASS_TO_STD_WING;
        if (in_rectangle(s.x, s.y, 31.0, -34.0, 52.5, -13.6) || in_rectangle(s.x, s.y, 31.0, 13.6, 52.5, 34.0))
            return BH_PASS_TO_STD_CENTER;
        return BH_DRIBBLE;
    }
    return v.drib < v.clear && s.x < 9.0 ? BH_CLEAR_BALL : BH_DRIBBLE;
}

void choose_in_play()
{
    const Scene s = scene();
    // The goalie returns before the set-play rule below, which therefore binds field players only.
    if (world.self.is_goalie) {
        set_behaviour(goalie_choice(s));
        return;
    }
    BehaviourId b = field_choice(s);
    DecisionState &d = world.decision;
    // Having put the ball into play, the taker leaves it to the others rather than run to it
    // and touch it again, until a see shows that another player touched it (object memory).
    // Another player within reach has not touched it yet: kicking beside him was a fault.
    if (d.set_play_taker == TAKER_IN_PLAY && plays_the_ball(b))
        b = BH_OFFENSIVE_POS;
    set_behaviour(b);
}
