/*
 * Chooses the goalkeeper's commands for one cycle: where to stand, when to leave the line, and
 * whether to catch, kick, turn or run. Positioning starts from a threat, which is the ball or the
 * point where the faster side should meet it, and turns it into a point between that threat and
 * the goal. Once the ball is controllable, goalie_one_by_one leaves the choice to
 * goalie_ball_action. Play after a catch is a phase machine whose state survives between cycles in
 * after_catch_state. When the body direction is unknown, each behaviour takes a separate branch
 * before its normal steps.
 */
#include "behaviours/goalkeeping.h"

#include <algorithm>
#include <cmath>

#include "behaviours/pass_evaluation.h"
#include "behaviours/passing.h"
#include "behaviours/positioning.h"
#include "behaviours/set_plays.h"
#include "behaviours/shooting.h"
#include "init/server_params.h"
#include "skills/command_requests.h"
#include "skills/interception.h"
#include "skills/kicking.h"
#include "skills/primitives.h"
#include "world/ball_control.h"
#include "world/body_model.h"
#include "world/geometry.h"
#include "world/world_state.h"

// Restarted by own_goalie_has_ball in goalie_after_catch_ball. Leaving the holding phase because
// the ball is lost keeps the old phase here, so the phase alone does not tell that the goalkeeper
// has the ball.
AfterCatchState after_catch_state;

namespace {

// The own goal lies at negative x for either side of the pitch; nothing here mirrors coordinates
// by world.side.
constexpr double GOAL_X = -52.5;
constexpr double AREA_X = -36.0;
constexpr double AREA_Y = 20.16;
constexpr double FIELD_WIDTH = 68.0;
constexpr double FACING_LIMIT = 0.17453292519943295;  // 10 degrees
constexpr double STEP_OUT = 3.0;
constexpr Vector2 CATCH_SPOT = {-38.0, 0.0};
constexpr int HOLD_CYCLES = 50;
constexpr int TURN_CYCLES = 6;
constexpr int PLAY_CYCLES = 4;
constexpr int BACK_OFF_CYCLES = 3;
constexpr int RATE_FROM = 3;  // passes are rated in the last cycles of holding
constexpr double PASS_WORTH = 0.5;

// The neck's limit plus half the view cone, both measured from the body: with a 90 degree neck and
// a 45 degree half view, 134 degrees can be seen and 135 cannot.
bool visible_with_neck(double dir) { return std::fabs(dir) < server_params.maxneckang + view_half_width(world.self.view_width); }


Vector2 own_position() { return {world.self.x, world.self.y}; }

PolarVector ball_rel() { return {world.field.ball.dist, world.field.ball.dir}; }

Vector2 ball_field() { return {world.field.ball.x, world.field.ball.y}; }


bool in_own_penalty_area(Vector2 p) { return in_rectangle(p.x, p.y, GOAL_X, -AREA_Y, AREA_X, AREA_Y); }

// The threat for the guard point: the ball itself when it is contested, nobody else goes for
// it, or both sides are about to get it; otherwise the meeting point of the faster side.
PolarVector guard_threat(int shortcut_time)
{
    bool nobody = !world.opp1 && !world.mate1;
    if (world.field.ball_contested || nobody ||
        (world.opp1_time <= shortcut_time && world.mate1_time <= shortcut_time))
        return ball_rel();
    // Equal times go to the opponent, the more dangerous case. The shortcut differs by caller:
    // with both sides one cycle away, guard_point (1) uses the ball, while goalie_one_by_one (0)
    // uses the opponent's meeting point.
    return abs_to_rel(world.opp1_time <= world.mate1_time ? world.opp1_point : world.mate1_point);
}

// The spot on the bisector of the goal as seen from the threat h, nearest to me.
Vector2 guard_point_for(PolarVector h)
{
    const ServerParams &sp = server_params;
    Vector2 hg = rel_to_abs(h);
    // The angles run to points 0.6 goal widths from the centre, a little outside the posts at 0.5.
    double a = std::atan2(-0.6 * sp.goal_width - hg.y, GOAL_X - hg.x);
    double b = std::atan2(0.6 * sp.goal_width - hg.y, GOAL_X - hg.x);
    // Halving the wrapped difference keeps the bisector pointing at the goal across the 180 degree
    // seam. For a threat at (-32.5, 0) and 0.6 * goal_width = 8, a is about -158 and b 158
    // degrees; the difference 316 wraps to -44, and half of it added to a gives -180, toward the
    // goal. A plain average would give 0, up the field.
    double m = normalize_angle(a + normalize_angle(b - a) / 2.0);
    Vector2 p2 = {hg.x + h.dist * std::cos(m), hg.y + h.dist * std::sin(m)};
    Vector2 f = perpendicular_foot(hg, p2, own_position());
    // Exactly (0, 0) is taken as no foot found, and the ball's position stands in.
    if (f.x == 0.0 && f.y == 0.0)
        return ball_field();
    // Keeps the goalkeeper at least a kickable margin in front of the goal line, even when the
    // nearest point of the bisector lies behind it.
    f.x = std::max(f.x, GOAL_X + sp.kickable_margin);
    return f;
}

// Back to the goal by the goal centre's relative position while the body direction is lost.
void walk_back_blind()
{
    // Steers by the bearing and distance of the goal relative to the body, because field
    // directions cannot be turned into body angles while the body direction is lost.
    const GateState &g = world.field.gates[GATE_OUR];
    if (g.time == TIME_EMPTY)
        observing();
    else if (g.dist >= 0.0 && g.dist < 3.0)  // a direction-only sighting has no distance
        see_ball();
    else if (std::fabs(g.dir) > FACING_LIMIT)
        turn(turn_moment_for(g.dir));
    else
        dash(server_params.maxpower);
    world.decision.redecide = 1;
}

void hand_over_to_base()
{
    after_catch_state.phase = AC_NONE;
    world.decision.current_behaviour = BH_GOALIE_BASE_POSITION;
    world.decision.redecide = 1;
}

// A pass on the first cycle of the play: the pass behaviour starts afresh when redecide is set.
void pass_once_from_start()
{
    world.decision.redecide = 1;
    pass();
    // Leaving the flag set would end the playing phase on the next cycle, since that phase also
    // tests redecide.
    world.decision.redecide = 0;
}

}  // namespace

Vector2 guard_point() { return guard_point_for(guard_threat(1)); }

Vector2 goalie_base_point(Vector2 t)
{
    const ServerParams &sp = server_params;
    double gw = sp.goal_width, cal = sp.catchable_area_l;
    double deep = own_formation().shootable;
    double side = t.y >= 0.0 ? 1.0 : -1.0;
    // The first line aims at a goal-line point scaled from the threat's y: with a 14 m goal, y =
    // 34 aims at 7, the post, and y = 17 at 3.5. The second runs from the formation's depth in
    // front of the goal centre to 0.4 goal widths on the threat's side, so the crossing moves
    // toward the line as the threat moves wide.
    Vector2 base = line_intersection(t, {GOAL_X, t.y * gw / FIELD_WIDTH}, {GOAL_X + deep, 0.0},
                                     {GOAL_X, side * 0.4 * gw});
    if (base.x == 0.0 && base.y == 0.0)
        base = {-51.5, 0.9 * world.field.ball.y * gw / FIELD_WIDTH};
    else
        base.x += (1.0 - ramp(deep, 0.0, 2.0 * cal)) * sp.kickable_margin;
    // Stops short of the post by 0.9 of the catch length, so that the post stays within reach: a
    // 14 m goal and a length of 2 give 7 - 1.8 = 5.2.
    double limit = 0.5 * gw - 0.9 * cal;
    base.y = (base.y >= 0.0 ? 1.0 : -1.0) * std::min(std::fabs(base.y), limit);
    return base;
}

int goalie_base_position()
{
    const ServerParams &sp = server_params;
    Vector2 t = ball_field();
    if (world.opp1 || world.mate1) {
        if (world.mate1_time < world.opp1_time)
            t = world.mate1 ? world.mate1_point : t;
        else
            t = world.opp1 ? world.opp1_point : t;
    }
    if (!body_dir_known()) {
        walk_back_blind();
        return 0;
    }
    Vector2 base = goalie_base_point(t);
    const Formation &f = own_formation();
    // The distance to the threat sets the pace: full speed at k = 0, half at k = 1.
    double k = ramp(vec_distance(own_position(), t), f.active_radius, f.passive_radius);
    int r = go_to_point(base, (1.0 - 0.5 * k) * sp.player_speed_max, 3.0 * sp.player_size, 1,
                        GOTO_KEEP_BALL_IN_SIGHT | GOTO_BACKWARDS_OK);
    if (r == GOTO_ARRIVED) {
        see_ball();
        world.decision.redecide = 1;
    }
    return 0;
}

int goalie_see_ball()
{
    const ServerParams &sp = server_params;
    const BallState &b = world.field.ball;
    if (!body_dir_known()) {
        if (visible_with_neck(b.dir)) {
            intercept_ball();
            world.decision.redecide = 0;
        }
        return 0;
    }
    Vector2 g = guard_point();
    if (visible_with_neck(abs_to_rel(g).dir) && vec_distance(own_position(), g) >= sp.kickable_margin) {
        int r = go_to_point(g, sp.player_speed_max, sp.kickable_margin, 1, GOTO_KEEP_BALL_IN_SIGHT | GOTO_BACKWARDS_OK);
        if (r != GOTO_ARRIVED)
            return 0;
    }
    // Side-on to the ball: it ends at +-90 degrees, the goal line in view.
    double a = b.dir;
    // Picks the nearer of the two side-on positions, so the turn never exceeds 90 degrees: a ball
    // at 30 needs -60, one at -30 needs 60.
    turn(turn_moment_for(a >= 0.0 ? a - PI / 2 : a + PI / 2));
    world.decision.redecide = 1;
    return 0;
}

int goalie_one_by_one()
{
    const ServerParams &sp = server_params;
    double psm = sp.player_speed_max;
    if (ball_is_controllable()) {
        goalie_ball_action();
        return 0;
    }
    PolarVector h = guard_threat(0);
    // The penalty area shrunk by more than one cycle's run, so a step at full speed does not carry
    // the goalkeeper out of it. With a top speed of 1 the limits are x = -37.2 and y = 18.16.
    double box_x = AREA_X - 1.2 * psm, box_y = AREA_Y - 2.0 * psm;
    if (!body_dir_known()) {
        if (in_rectangle(world.self.x, world.self.y, GOAL_X, -box_y, box_x, box_y))
            intercept_ball();
        else
            goalie_see_ball();
        world.decision.redecide = 1;
        return 0;
    }
    Vector2 g = guard_point();
    if (vec_distance(own_position(), g) >= psm) {
        go_to_point(g, psm, psm, 1, GOTO_KEEP_BALL_IN_SIGHT | GOTO_BACKWARDS_OK);
        return 0;
    }
    // Reached only within one cycle's run of the guard point. The step goes toward the threat but
    // at most 3 m: a threat 10 m off gives a point 3 m along its bearing, one 2 m off gives the
    // threat itself.
    Vector2 p = rel_to_abs({std::min(h.dist, STEP_OUT), h.dir});
    p.x = std::min(p.x, box_x);
    if (std::fabs(p.y) > box_y)
        p.y = p.y >= 0.0 ? box_y : -box_y;
    if (go_to_point(p, psm, psm, 1, GOTO_KEEP_BALL_IN_SIGHT | GOTO_BACKWARDS_OK) == GOTO_ARRIVED) {
        see_ball();
        world.decision.redecide = 1;
    }
    return 0;
}

// The catch area is a rectangle starting at the body, so its corners reach farther than its
// length. Candidates are tried in order: straight at the ball, then swung to either side.
double legal_catch_direction(PolarVector ball)
{
    const ServerParams &sp = server_params;
    double len = sp.catchable_area_l, half = 0.5 * sp.catchable_area_w;
    if (!std::isfinite(ball.dist) || is_dir_err(ball.dir) || ball.dist > std::hypot(len, half))
        return DIR_ERR;
    // Beyond the area's length the ball fits only off its axis, by at least this angle.
    double off = ball.dist > len ? std::acos(len / ball.dist) + 1e-6 : 0.0;
    for (double d : {ball.dir, ball.dir - off, ball.dir + off}) {
        // Clamping can swing the area off the ball, so the clamped direction is what gets tested
        // below.
        d = std::clamp(normalize_angle(d), sp.min_catch_angle, sp.max_catch_angle);
        double a = normalize_angle(ball.dir - d);
        double x = ball.dist * std::cos(a), y = ball.dist * std::sin(a);
        if (x >= 0.0 && x <= len && std::fabs(y) <= half)
            return d;
    }
    return DIR_ERR;
}

// The order is the priority: each choice returns once its command is placed, and running to the
// ball is what remains.
void goalie_ball_action()
{
    const ServerParams &sp = server_params;
    const BallState &b = world.field.ball;
    // The referee judges the ball's place: a catch outside the area is a fault.
    bool may_catch = in_own_penalty_area(own_position()) &&
                     in_rectangle(b.x, b.y, GOAL_X - 2.0, -AREA_Y, AREA_X, AREA_Y);
    double dir = legal_catch_direction(ball_rel());
    if (may_catch && !is_dir_err(dir) && catch_ball(dir))
        return;
    if (b.dist <= sp.kickable_margin) {
        shoot_out();
        return;
    }
    // Close but behind the back: face where the ball goes, so that next cycle's catch is legal.
    if (may_catch && is_dir_err(dir) && b.dist <= sp.catchable_area_l + sp.player_speed_max &&
        world.catch_ban_left <= 1 && world.field.play_mode == PM_PLAY_ON) {
        Vector2 next = {b.x + b.vx, b.y + b.vy};
        PolarVector rel = abs_to_rel(next);
        if (std::fabs(rel.dir) > sp.max_catch_angle && turn(turn_moment_for(rel.dir)))
            return;
    }
    int cycles = 0;
    Vector2 p = predict_own_intercept(ball_rel(), ball_velocity_body(), sp.ball_decay, &cycles);
    go_to_point(p, sp.player_speed_max, sp.kickable_margin, 1, GOTO_BACKWARDS_OK);
}

int goalie_after_catch_ball()
{
    AfterCatchState &st = after_catch_state;
    DecisionState &d = world.decision;
    // Returns before the catch flag is read and before a counter moves, so a new catch waits until
    // the body direction is known again.
    if (!body_dir_known()) {
        turn(view_half_width(world.self.view_width));
        return 0;
    }
    if (world.own_goalie_has_ball) {
        world.own_goalie_has_ball = 0;
        st.phase = AC_MOVING_OUT;
        st.counter = 1;
    }
    // Drops a view request placed earlier in this cycle; the phases below make their own.
    world.slots.view_slot = CommandSlot{};

    switch (st.phase) {
    case AC_MOVING_OUT:
        // The counter of 1 gives one cycle for the move; the next cycle asks for the wide view and
        // notes the see_time that a later sighting must exceed.
        if (st.counter > 0) {
            st.counter--;
            move(CATCH_SPOT.x, CATCH_SPOT.y);
        } else {
            request_change_view(VIEW_WIDE, VIEW_HIGH);
            st.view_changed_at = world.field.see_time;
            st.counter = TURN_CYCLES;
            st.phase = AC_TURNING;
        }
        break;
    case AC_TURNING: {
        st.counter--;
        double body = world.self.body_dir;
        if (std::fabs(body) > FACING_LIMIT)
            turn(-body);
        int see = world.field.see_time;
        // Ends early on a sighting newer than the view request and from the same cycle as the body
        // direction; otherwise the counter ends it after six cycles.
        if (st.counter <= 0 || (see == world.self.body_time && see > st.view_changed_at)) {
            st.phase = AC_HOLDING;
            st.counter = HOLD_CYCLES;
        }
        break;
    }
    case AC_HOLDING:
        st.counter--;
        if (!ball_is_controllable()) {
            d.redecide = 1;
            d.current_behaviour = BH_GOALIE_BASE_POSITION;
            return 1;
        }
        if (st.counter <= 0) {
            request_change_view(VIEW_NARROW, VIEW_HIGH);
            st.phase = AC_PLAYING;
            st.counter = PLAY_CYCLES;
            if (st.pass_score > PASS_WORTH)
                pass_once_from_start();
        } else if (st.counter <= RATE_FROM) {
            request_change_view(VIEW_NARROW, VIEW_HIGH);
            st.pass_score = choose_pass();
        }
        break;
    case AC_PLAYING:
        if (st.pass_score > PASS_WORTH)
            pass();
        else
            shoot_out();
        st.counter--;
        if (st.counter <= 0 || d.redecide) {
            st.phase = AC_BACKING_OFF;
            st.counter = BACK_OFF_CYCLES;
        }
        break;
    case AC_BACKING_OFF:
        if (st.counter > 0) {
            st.counter--;
            dash(server_params.minpower);
        } else {
            hand_over_to_base();
            return 1;
        }
        break;
    // Entered without a catch under way, such as in AC_NONE: kick the ball clear and return to the
    // base position.
    default:
        shoot_out();
        hand_over_to_base();
        return 1;
    }
    return 0;
}
