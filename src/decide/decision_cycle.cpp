/*
 * Runs one decision step of the player: it empties the command slots, works out who reaches the
 * ball first, chooses a behaviour if a new choice is due, and runs the current one. The choice
 * goes from the play mode through the choose functions, which only store a behaviour id; the step
 * then looks that id up and calls its action. A behaviour therefore lasts over several steps until
 * a redecide request, raised by events or by counters in world.decision, leads to a new dispatch.
 * The ball analysis has to come before the choice, which reads the teammates it ranked.
 */
#include "decide/decision_cycle.h"

#include <cmath>

#include "behaviours/set_plays.h"
#include "comm/pass_announcements.h"
#include "comm/teammate_info.h"
#include "decide/ball_situation.h"
#include "decide/behaviour_labels.h"
#include "decide/behaviour_table.h"
#include "decide/in_play_choice.h"
#include "decide/view_neck_control.h"
#include "init/server_params.h"
#include "log/log_stream.h"
#include "log/run_statistics.h"
#include "skills/kicking.h"
#include "skills/primitives.h"
#include "world/body_model.h"
#include "world/geometry.h"
#include "world/world_state.h"

namespace {

constexpr unsigned GOALIE_DECISION_PERIOD = 6;
constexpr unsigned FIELD_DECISION_PERIOD = 8;
constexpr unsigned STOPPED_PLAY_LIMIT = 200;  // steps without a referee change
constexpr double KICKOFF_ARRIVAL = 3.0;
constexpr double LEAVE_TO_MATE_MARGIN = 3.0;

bool ball_never_seen() { return world.field.ball.time == TIME_EMPTY; }
bool ball_seen_now() { return world.field.ball.time == world.self.body_time; }

bool tired()
{
    // With a threshold of 0.3 and a maximum of 4000, a player is tired below 1200.
    return world.self.stamina < server_params.recover_dec_thr * server_params.stamina_max;
}

// Distance from a teammate to the ball; a failed computation never counts as near.
double mate_ball_distance(const PlayerState &m)
{
    PolarVector d = polar_sub({world.field.ball.dist, world.field.ball.dir}, {m.dist, m.dir});
    // The error flag belongs to the polar_sub just made, so it has to be read before any other
    // polar arithmetic.
    return world.geometry_error ? 1e9 : d.dist;
}

// Whether a teammate stands clearly nearer the ball, so that the set play is left to him.
bool leave_to_mate(bool check_stamina)
{
    double mine = world.field.ball.dist;
    const PlayerState *t1 = world.mate1;
    if (t1 && !t1->goalie) {
        // Negative stamina passes as fit, so a mate is not ruled out for lack of a value.
        bool fit = !check_stamina || t1->stamina < 0.0 ||
                   t1->stamina > server_params.recover_dec_thr * server_params.stamina_max;
        if (fit && mate_ball_distance(*t1) + LEAVE_TO_MATE_MARGIN < mine)
            return true;
    }
    const PlayerState *t2 = world.mate2;
    return t2 && mate_ball_distance(*t2) + LEAVE_TO_MATE_MARGIN < mine;
}

// Restarts of either side: kick-offs after the first whistle, kick-ins, free kicks, goal
// kicks, and (corner) corner kicks.
void choose_set_play(int side, bool corner)
{
    if (ball_never_seen()) {
        set_behaviour(BH_SEARCH_BALL);
        return;
    }
    if (world.self.is_goalie) {
        choose_goalie_restart_behaviour(side);
        return;
    }
    // Tested before the side, so a tired field player watches the ball at the opponents' restarts
    // as well.
    if (tired()) {
        set_behaviour(BH_SEE_BALL);
        return;
    }
    DecisionState &d = world.decision;
    if (side != world.side) {
        // The first fresh sighting is kept as the restart spot; later ones do not move it while
        // the flag is set.
        if (!d.setplay_ball_stored && ball_seen_now()) {
            d.setplay_ball = {world.field.ball.x, world.field.ball.y};
            d.setplay_ball_stored = 1;
        }
        set_behaviour(BH_COVER_ZONE);
        return;
    }
    if (d.set_play_taker) {
        set_behaviour(BH_OFFENSIVE_POS);  // I took it; a goal kick stays one until out of the area
        return;
    }
    if (!corner && world.own_goalie_has_ball) {
        set_behaviour(BH_OFFENSIVE_POS);
        return;
    }
    // At a corner the nearest mate's stamina is not asked, so even a tired one is left the ball if
    // he is clearly nearer.
    if (!leave_to_mate(!corner)) {
        set_behaviour(BH_KICKIN);
        return;
    }
    // Our goal kick stays one until the ball has left the area: playing it there before is
    // taking the goal kick, with its fault for a second touch. The referee says when it is out.
    set_behaviour(BH_OFFENSIVE_POS);
}

// Cleared by the player and the ball, with room for the noise of both positions.
constexpr double TAKER_CLEARANCE = 0.4;

}  // namespace

// Keeps the taker from touching the ball a second time by replacing a kick, or a dash that leads
// too near, with a turn towards the ball. It judges the finished body command, so it must run
// after the action.
void keep_taker_off_the_ball()
{
    const ServerParams &sp = server_params;
    const BallState &b = world.field.ball;
    CommandSlot &body = world.slots.body_slot;
    if (b.time == TIME_EMPTY || (body.type != CMD_KICK && body.type != CMD_DASH))
        return;
    bool unsafe = body.type == CMD_KICK;
    if (!unsafe) {
        // Where the dash puts me next cycle and where the ball rolls in the next two; one more
        // such step of mine must still leave room, or the following dash hits it.
        double step = dash_distance(body.dash_power);
        PolarVector me = {step, 0.0};
        // The ball's vdir is measured from the line of sight; rotating by b.dir makes it
        // body-relative. A ball of unknown motion is taken as lying.
        PolarVector v = is_dir_err(b.vdir) ? PolarVector{0.0, 0.0} : polar_rotate({b.vel, b.vdir}, b.dir);
        PolarVector ball = {b.dist, b.dir};
        // With sizes 0.3 and 0.085 and a dash of 0.6, room is 0.785 + 0.6 = 1.385. A lying ball
        // 1.9 straight ahead would then be 1.3 away, so the dash is dropped; at 2.0 it is kept.
        // fabs makes a backward dash widen the room too.
        double room = sp.player_size + sp.ball_size + TAKER_CLEARANCE + std::fabs(step);
        for (int i = 0; i < 2 && !unsafe; ++i) {
            ball = polar_add(ball, v);
            v.dist *= sp.ball_decay;
            unsafe = polar_sub(ball, me).dist < room;
        }
    }
    if (unsafe) {
        body = CommandSlot{};
        turn(turn_moment_for(b.dir));
    }
}

namespace {

bool ball_in_opp_penalty_area()
{
    return in_rectangle(world.field.ball.x, world.field.ball.y, 36.0, -20.16, 52.5, 20.16);
}

}  // namespace

int decide_step()
{
    DecisionState &d = world.decision;
    // Emptied before anything else, because the ball analysis below may already place a say that a
    // later reset would wipe out.
    world.slots.body_slot = CommandSlot{};
    world.slots.view_slot = CommandSlot{};
    world.slots.say_slot = CommandSlot{};

    if (d.announce_countdown > 0) {
        d.announce_countdown--;
        announce_pass(0);
    }

    retake_lost_set_play_kick();
    world.field.ball_situation = analyse_ball_situation();
    hold_opponent_arrival(1);  // released at the end of the step

    int mate_not_slower = world.mate1_time <= world.my_time;
    if (mate_not_slower != d.mate_not_slower_before && !world.self.is_goalie &&
        d.current_behaviour != BH_RECEIVE_PASS)
        d.redecide = 1;
    d.mate_not_slower_before = mate_not_slower;

    if (d.redecide) {
        d.cycles_since_decision = 0;
        timing_start(run_stats.decide);
        dispatch_play_mode();
        timing_stop(run_stats.decide);
    }

    // Looked up after the dispatch, so a new choice already acts in this step.
    const BehaviourEntry *entry = behaviour_entry(d.current_behaviour);
    if (!entry) {
        report_error("decide", __LINE__, "Logic error: ptr to behave null !");
        d.redecide = 1;
    } else {
        // Read before the action, because the action may itself take the set play. Only a player
        // who was the taker before and still is gets guarded; otherwise the very kick that takes
        // it would be replaced.
        int taker = d.set_play_taker;
        control_view();
        entry->action();
        if (taker && d.set_play_taker)
            keep_taker_off_the_ball();
        record_behaviour_label(entry->id);
        control_neck();
    }

    if (d.you_first_holdoff > 0)
        d.you_first_holdoff--;

    d.cycles_since_info++;
    // The say is tried last and the counter restarts only on success, so a refused one is tried
    // again next step. After a reset the eleventh step is the first to try.
    if (d.cycles_since_info > 10 && !ball_in_opp_penalty_area() && announce_info())
        d.cycles_since_info = 0;

    // A dispatch zeroes the counter, and the step's end makes it 1. A field player thus reaches 8
    // eight steps later and dispatches in the ninth, a goalie in the seventh, unless something
    // asks sooner.
    if (d.cycles_since_decision >= (world.self.is_goalie ? GOALIE_DECISION_PERIOD : FIELD_DECISION_PERIOD)) {
        d.redecide = 1;
        d.cycles_since_decision = 0;
    }
    // Play is taken as running again when the referee has been silent too long. Dropping the
    // stored ball lets the next set play record its own spot.
    if (d.cycles_since_play_mode_change > STOPPED_PLAY_LIMIT) {
        world.field.play_mode = PM_PLAY_ON;
        d.setplay_ball_stored = 0;
        d.redecide = 1;
        d.cycles_since_play_mode_change = 0;
    }
    d.cycles_since_decision++;
    d.cycles_since_play_mode_change++;
    world.measured_turn_valid = 0;
    // An early return added above would skip this release.
    hold_opponent_arrival(0);
    return 1;
}

void dispatch_play_mode()
{
    switch (world.field.play_mode) {
    case PM_BEFORE_KICK_OFF:
        switch (world.field.kickoff_phase) {
        case 1:
        case 3:
            choose_kick_off_behaviour(1);
            break;
        case 2:
            choose_kick_off_behaviour(2);
            break;
        default:
            choose_stopped_behaviour();
        }
        break;
    case PM_PLAY_ON:
        choose_in_play();
        break;
    case PM_TIME_OVER:
        // A behaviour is still chosen after the flag is set, so the rest of this step has an
        // action to run.
        world.stop_flag = 1;
        choose_stopped_behaviour();
        break;
    case PM_KICK_OFF_L:
    case PM_KICK_IN_L:
    case PM_FREE_KICK_L:
    case PM_GOAL_KICK_L:
        choose_restart_behaviour(1);
        break;
    case PM_KICK_OFF_R:
    case PM_KICK_IN_R:
    case PM_FREE_KICK_R:
    case PM_GOAL_KICK_R:
        choose_restart_behaviour(2);
        break;
    case PM_CORNER_KICK_L:
        choose_corner_behaviour(1);
        break;
    case PM_CORNER_KICK_R:
        choose_corner_behaviour(2);
        break;
    // The side that conceded kicks off, hence 2 after a goal of the left side.
    case PM_GOAL_L:
        choose_kick_off_behaviour(2);
        break;
    case PM_GOAL_R:
        choose_kick_off_behaviour(1);
        break;
    default:
        choose_stopped_behaviour();
    }
}

void choose_stopped_behaviour()
{
    if (world.self.is_goalie)
        choose_goalie_stopped_behaviour();
    else
        set_behaviour(BH_PLAY_STOPPING);
}

void choose_goalie_stopped_behaviour() { set_behaviour(ball_never_seen() ? BH_SEARCH_BALL : BH_PLAY_STOPPING); }

void choose_kick_off_behaviour(int side)
{
    // Without a body direction my field position cannot be relied on for the distance test below,
    // so the player looks around first.
    if (is_dir_err(world.self.body_dir)) {
        set_behaviour(BH_OBSERVING);
        return;
    }
    DecisionState &d = world.decision;
    d.going_to_kickoff_position = 1;
    const Formation &f = own_formation();
    Vector2 target;
    if (side == world.side) {
        target = f.kickoff_own;
    } else {
        target = f.kickoff_opp;
        if (!d.setplay_ball_stored && ball_seen_now()) {
            // At a kick-off the centre spot is stored rather than the seen position, which keeps
            // sighting noise out.
            d.setplay_ball = {0.0, 0.0};
            d.setplay_ball_stored = 1;
        }
    }
    d.kickoff_target = target;
    // The going flag stays set until the player is within 3.0 of the target; exactly 3.0 counts as
    // arrived.
    if (vec_distance({world.self.x, world.self.y}, target) > KICKOFF_ARRIVAL) {
        set_behaviour(BH_INIT_POSITION);
        return;
    }
    d.going_to_kickoff_position = 0;
    set_behaviour(ball_never_seen() ? BH_SEARCH_BALL : BH_PLAY_STOPPING);
}

void choose_restart_behaviour(int side) { choose_set_play(side, false); }

void choose_corner_behaviour(int side) { choose_set_play(side, true); }

void choose_goalie_restart_behaviour(int side)
{
    if (ball_never_seen()) {
        set_behaviour(BH_SEARCH_BALL);
        return;
    }
    // Returning without a choice keeps the running behaviour. Otherwise a periodic redecision
    // would send a goalie who has caught the ball back to the base position.
    if (side == world.side && world.decision.current_behaviour == BH_GOALIE_AFTER_CATCH_BALL)
        return;
    set_behaviour(BH_GOALIE_BASE_POSITION);
}
