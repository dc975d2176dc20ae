#include "behaviours/set_plays.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "behaviours/pass_evaluation.h"
#include "behaviours/positioning.h"
#include "comm/pass_announcements.h"
#include "decide/view_neck_control.h"
#include "init/server_params.h"
#include "skills/command_requests.h"
#include "skills/interception.h"
#include "skills/kicking.h"
#include "skills/primitives.h"
#include "world/ball_control.h"
#include "world/body_model.h"
#include "world/geometry.h"
#include "world/kick_model.h"
#include "world/world_state.h"

ScanState scan_state;
KickinState kickin_state;

namespace {

// Turn moments of "observing": a little less than the view cone, so that views overlap.
constexpr double OBSERVE_NARROW = 0.3534291735288517;  // 20.25 degrees
constexpr double OBSERVE_NORMAL = 0.7068583470577035;  // 40.5 degrees
constexpr double OBSERVE_WIDE = 1.413716694115407;     // 81 degrees
constexpr double FACING_BALL = 0.17453292519943295;    // 10 degrees

}  // namespace

int see_ball()
{
    const BallState &b = world.field.ball;
    double d = b.dir;
    if (!is_dir_err(b.vdir))
        d = polar_add({b.dist, b.dir}, polar_rotate({b.vel, b.vdir}, b.dir)).dir;  // where it will be
    turn(turn_moment_for(d));
    world.decision.redecide = 1;
    return 0;
}

int play_stopping()
{
    see_ball();
    return 0;
}

int observing()
{
    if (world.field.see_time == world.self.body_time) {
        switch (world.self.view_width) {
        case VIEW_NARROW:
            turn(OBSERVE_NARROW);
            break;
        case VIEW_WIDE:
            turn(OBSERVE_WIDE);
            break;
        default:
            turn(OBSERVE_NORMAL);
            break;
        }
    }
    world.decision.redecide = 1;
    return 0;
}

int observing_2()
{
    ScanState &st = scan_state;
    int see = world.field.see_time;
    int now = world.self.body_time;
    double ball_dir = world.field.ball.dir;
    if (world.decision.redecide || std::abs(now - st.scan_last_sense) > 1) {
        world.decision.redecide = 0;
        st.scan_started = see;
        st.scan_flipped = 0;
    } else if (see - st.scan_started > 1) {
        if (!st.scan_flipped) {
            st.scan_started = see;
            st.scan_flipped = 1;
        } else {
            world.decision.redecide = 1;
            st.scan_flipped = 0;
            st.scan_started = 0;
            st.scan_last_sense = 0;
            return 1;
        }
    }
    double side = st.scan_flipped ? -PI / 2 : PI / 2;
    request_look_at({10.0, normalize_angle(ball_dir + side)}, {0.0, DIR_ERR});
    if (std::fabs(ball_dir) > FACING_BALL)
        turn(turn_moment_for(ball_dir));
    st.scan_last_sense = now;
    world.slots.view_slot.type = CMD_NONE;  // the scan needs the wide view, whatever was asked
    request_change_view(VIEW_WIDE, VIEW_HIGH);
    return 0;
}

int init_position()
{
    const DecisionState &d = world.decision;
    Vector2 t = d.going_to_kickoff_position ? d.kickoff_target : own_formation().kickoff_opp;
    move(t.x, t.y);
    world.decision.redecide = 1;
    return 0;
}

namespace {

// Where to stand to kick the ball back into play: behind it, and off the line near a corner.
Vector2 kickin_approach(double bx, double by)
{
    const ServerParams &sp = server_params;
    double ps = sp.player_size;
    double toward_field = by >= 0.0 ? -1.0 : 1.0;
    if (std::fabs(by) > 30.6 && bx > 47.25)
        return {bx - 2.0 * ps, by + toward_field * 2.0 * ps};
    if (std::fabs(by) > 30.6)
        return {bx - 3.0 * ps, by + toward_field * ps};
    return {bx - sp.kickable_margin, by};
}

// The look-around and the last steps to the ball take up to this many cycles.
constexpr int KICKIN_LOOK_CYCLES = 25;

// The walk to the ball saves stamina, unless it would come too late: the referee drops the
// ball when a set play waits drop_ball_time cycles, which gives the other side a free ball
// (pushed 9.15 m off it, and out of a penalty area onto its corner).
double kickin_approach_speed(double dist)
{
    const ServerParams &sp = server_params;
    double gain = sustainable_speed_gain();
    if (sp.drop_ball_time <= 0)
        return gain;
    int waited = static_cast<int>(world.decision.cycles_since_play_mode_change);
    int left = std::max(sp.drop_ball_time - waited - KICKIN_LOOK_CYCLES, 1);
    return std::min(std::max(gain, dist / left), sp.player_speed_max);
}

// Our penalty area grown by this much: a goal kick's pass goes to a receiver beyond it, so that
// the ball is out before he meets it.
constexpr double GOAL_KICK_RECEIVER_ROOM = 6.0;

bool beyond_own_area(Vector2 p)
{
    double m = GOAL_KICK_RECEIVER_ROOM;
    return !in_rectangle(p.x, p.y, -52.5 - m, -20.16 - m, -36.0 + m, 20.16 + m);
}

// A goal kick's pass: its point and its receiver well outside our penalty area.
bool clears_the_area(const PassPlan &plan)
{
    if (!beyond_own_area(rel_to_abs(plan.target)))
        return false;
    for (const PlayerState &p : world.field.mates)
        if (p.time != TIME_EMPTY && p.unum == plan.receiver)
            return beyond_own_area({p.x, p.y});
    return plan.receiver == -1;
}

// Where the ball goes when no pass is worth it: a full kick upfield, kept inside the field
// (from a corner across to the far side of the penalty spot).
Vector2 upfield_target(double ball_x, double ball_y) { return {std::min(ball_x + 30.0, 40.0), 0.5 * ball_y}; }

// A goal kick's pass below this is given away: their forwards wait at the edge of the area.
constexpr double GOAL_KICK_PASS_WORTH = 0.3;
constexpr double GOAL_KICK_FAN_STEP = deg_to_rad(5.0);
constexpr int GOAL_KICK_FAN_STEPS = 12;
constexpr double GOAL_KICK_FAN_MIN_COS = 0.5;  // within 60 degrees of upfield
constexpr double GOAL_KICK_LINE_MARGIN = 2.0;  // the roll stops this far inside the touchline
constexpr double GOAL_KICK_FREE_MARGIN = 10.0;  // farther off the path than this counts the same

// The best receiver whose pass leaves the area; 0 when there is none.
double best_goal_kick_pass(PassPlan &plan)
{
    plan.valid = 0;
    double best = 0.0;
    for (int i = 0; i < world.field.view_ours; ++i) {
        PassPlan c{};
        double s = evaluate_receiver(i, c);
        if (s > best && c.valid && clears_the_area(c)) {
            best = s;
            plan = c;
        }
    }
    return best;
}

// A goal kick without a pass: the full kick upfield turned, by steps toward our wing first,
// onto the path that the opponents reach least before the ball, stopping inside the field.
// Straight up the middle it went to their forwards waiting at the edge of the area.
Vector2 goal_kick_target(double bx, double by)
{
    const ServerParams &sp = server_params;
    Vector2 up = upfield_target(bx, by);
    double len = std::hypot(up.x - bx, up.y - by);
    double d0 = std::atan2(up.y - by, up.x - bx);
    double roll = full_kick_roll();
    double wing = by >= 0.0 ? 1.0 : -1.0;
    double best_dir = d0, best_margin = -1e9;
    for (int k = 0; k <= 2 * GOAL_KICK_FAN_STEPS; ++k) {
        int j = (k + 1) / 2 * (k % 2 ? 1 : -1);
        double g = d0 + wing * j * GOAL_KICK_FAN_STEP;
        if (std::cos(g) < GOAL_KICK_FAN_MIN_COS || std::fabs(by + roll * std::sin(g)) > 34.0 - GOAL_KICK_LINE_MARGIN)
            continue;
        double c = std::cos(g), s = std::sin(g);
        double m = GOAL_KICK_FREE_MARGIN;
        for (int i = 0; i < world.field.view_opps; ++i) {
            const PlayerState &o = world.field.opps[i];
            if (o.time == TIME_EMPTY)
                continue;
            double ox = o.x - bx, oy = o.y - by;
            double along = ox * c + oy * s;
            if (along <= 0.0 || along > roll)
                continue;
            double across = std::fabs(oy * c - ox * s);
            m = std::min(m, across - along * sp.player_speed_max / sp.ball_speed_max);
        }
        if (m > best_margin) {
            best_margin = m;
            best_dir = g;
        }
    }
    return {bx + len * std::cos(best_dir), by + len * std::sin(best_dir)};
}

// One kick that puts the ball into play for good: the taker may not touch it again before
// another player has, so there is no tap and no second kick. A pass to the best receiver
// (at a goal kick the best one beyond our penalty area, and only a fair one), else a full kick
// upfield.
// 1 when the kick was placed.
int set_play_kick()
{
    const ServerParams &sp = server_params;
    const BallState &b = world.field.ball;
    PassPlan &plan = world.pass_plan;
    PassExecution &pe = world.pass_exec;
    pe = PassExecution{};
    pe.receiver = -1;
    PolarVector target;
    double end_speed = 0.0;
    int pm = world.field.play_mode;
    bool goal_kick = pm == PM_GOAL_KICK_L || pm == PM_GOAL_KICK_R;
    double worth = goal_kick ? best_goal_kick_pass(plan) : choose_pass();
    if (worth > (goal_kick ? GOAL_KICK_PASS_WORTH : 0.0) && plan.valid) {
        target = plan.target;
        end_speed = plan.end_speed;
        pe.through = plan.through;
        pe.receiver = plan.receiver;
    } else {
        target = abs_to_rel(goal_kick ? goal_kick_target(b.x, b.y) : upfield_target(b.x, b.y));
        end_speed = sp.ball_speed_max;  // beyond any single kick: the strongest one
    }
    PolarVector k{};
    int placed = single_kick_to(target, end_speed, &k) ? kick(power_for_acceleration(k.dist), k.dir)
                                                        : kick(sp.maxpower, kick_toward_direction(target.dir).dir);
    if (!placed)
        return 0;
    world.behaviour_target = target;
    if (body_dir_known()) {
        pe.target_known = 1;
        pe.global_target = rel_to_abs(target);
    }
    announce_pass(1);
    return 1;
}

}  // namespace

int retake_lost_set_play_kick()
{
    KickinState &st = kickin_state;
    const SelfState &me = world.self;
    if (st.taken_mode < 0 || me.body_time != st.taken_time + 1)
        return 0;
    int mode = st.taken_mode;
    st.taken_mode = -1;
    int now = world.field.play_mode;
    if (me.missed[CNT_KICK] == st.taken_missed || (now != PM_PLAY_ON && now != mode))
        return 0;  // it ran, or the referee has spoken since
    // Under load a kick can reach the server too late: the ball still lies there, and I am the
    // one at it, already looked round.
    world.field.play_mode = mode;
    world.decision.set_play_taker = TAKER_NONE;
    world.decision.redecide = 1;
    st = KickinState{};
    st.kickin_arrived = 1;
    st.kickin_ready = 1;
    st.last_run = me.body_time;
    return 1;
}

int kickin()
{
    const SelfState &me = world.self;
    const BallState &b = world.field.ball;
    KickinState &st = kickin_state;
    if (world.decision.redecide) {
        // A new choice starts afresh; a re-decision that keeps the kick-in running (the periodic
        // one every ninth step, a ball seen again after a half turn) goes on with it: the
        // look-around waits for sees and began anew each time, so the kick was not taken.
        if (me.body_time - st.last_run > 1)
            st = KickinState{};
        world.decision.redecide = 0;
    }
    st.last_run = me.body_time;
    if (b.time == TIME_EMPTY) {
        search_ball();
        return 0;
    }
    world.slots.view_slot.type = CMD_NONE;

    if (ball_is_controllable()) {
        if (st.kickin_ready) {
            int pm = world.field.play_mode;
            bool goal_kick = pm == PM_GOAL_KICK_L || pm == PM_GOAL_KICK_R;
            int placed = set_play_kick();
            if (placed)
                world.decision.set_play_taker = TAKER_IN_PLAY;
            world.decision.redecide = 1;
            // A goal kick is in play only once the ball has left the area: the referee says so.
            if (!goal_kick)
                world.field.play_mode = PM_PLAY_ON;
            st = KickinState{};
            if (placed) {
                st.taken_mode = pm;
                st.taken_time = me.body_time;
                st.taken_missed = me.missed[CNT_KICK];
            }
            return 0;
        }
        switch (st.kickin_step) {
        case 0:
            if (me.view_width != VIEW_WIDE) {
                request_change_view(VIEW_WIDE, VIEW_HIGH);
            } else {
                st.kickin_step = 1;
                st.kickin_step_time = world.field.see_time;
            }
            break;
        case 1:
        case 2:
            if (world.field.see_time > st.kickin_step_time) {
                turn(PI);
                ++st.kickin_step;
                st.kickin_step_time = world.field.see_time;
            }
            break;
        default:
            turn(b.dir);
            st.kickin_ready = 1;
            break;
        }
        return 0;
    }

    if (is_dir_err(me.body_dir))
        slowly_go_to_ball();
    if (!st.kickin_arrived) {
        Vector2 a = kickin_approach(b.x, b.y);
        double speed = kickin_approach_speed(vec_distance(a, {me.x, me.y}));
        if (go_to_point(a, speed, 0.5 * server_params.kickable_margin, 1, 0) == GOTO_PLACED)
            return 0;
    }
    st.kickin_arrived = 1;
    slowly_go_to_ball();
    world.decision.redecide = 0;
    return 0;
}
