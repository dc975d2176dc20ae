/*
 * Keeps the estimate of the own body in step with the server, one sense_body at a time. Each
 * message first settles whether the pending commands ran, then the surviving body command is
 * played forward through the motion and stamina model, and last the reported values overwrite the
 * modelled ones. Both halves share world.self and world.slots, so the order of the steps matters.
 * The functions at the end use the same motion formulas to answer what a dash or turn would do
 * from the present speed, stamina and effort.
 */
#include "world/body_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "init/server_params.h"
#include "log/run_statistics.h"
#include "world/geometry.h"
#include "world/object_memory.h"
#include "world/world_state.h"

namespace {

// All-zero bytes make the type CMD_NONE, so a cleared slot counts as empty.
void clear_slot(CommandSlot &slot) { std::memset(static_cast<void *>(&slot), 0, sizeof slot); }

// The server's counter of a kind; a counter the message does not carry reads as -1.
int executed_count(const SenseBodyInfo &body, int kind)
{
    switch (kind) {
    case CMD_TURN: return body.turn_count;
    case CMD_DASH: return body.dash_count;
    case CMD_KICK: return body.kick_count;
    case CMD_CATCH: return body.catch_count;
    case CMD_TURN_NECK: return body.turn_neck_count;
    default: return -1;
    }
}

int counter_index(int kind)
{
    switch (kind) {
    case CMD_TURN: return CNT_TURN;
    case CMD_DASH: return CNT_DASH;
    case CMD_KICK: return CNT_KICK;
    case CMD_CATCH: return CNT_CATCH;
    case CMD_TURN_NECK: return CNT_TURN_NECK;
    default: return CNT_NONE;
    }
}

// A command whose counter did not move since the previous sense_body was not executed.
// Without the counter in the message (a v6 sense_body has no catch count) nothing is known.
bool lost_command(const SenseBodyInfo &body, int kind)
{
    // The CNT_NONE test keeps a kind without a counter from being used as an index into accepted.
    // Example: with 12 dashes stored, a message that still says 12 means the dash was lost, and 13
    // means it ran.
    int index = counter_index(kind);
    if (index == CNT_NONE)
        return false;
    int count = executed_count(body, kind);
    return count >= 0 && static_cast<unsigned>(count) == world.self.accepted[index];
}

// Call only after lost_command returned true for this kind, since the counter index is used here
// unchecked.
void drop_lost(CommandSlot &slot, int kind)
{
    clear_slot(slot);
    if (world.field.play_mode == PM_PLAY_ON)
        world.decision.redecide = 1;
    world.self.missed[counter_index(kind)]++;
}

double signed_speed()
{
    // speed holds a magnitude only; speed_dir tells forward (0) from backward (PI).
    return std::fabs(world.self.speed_dir) < PI / 2 ? world.self.speed : -world.self.speed;
}

double slot_turn()
{
    const CommandSlot &body = world.slots.body_slot;
    return body.type == CMD_TURN ? turn_effect(body.turn_moment) : 0.0;
}

}  // namespace

void process_sense_body(const SenseBodyInfo &body)
{
    if (world.field.heard_update)
        post_process_see(world.field.see_time);
    world.self.body_time = body.time;
    snapshot_field();
    // Lost commands must leave their slots before the prediction, or the body would be moved by a
    // dash that never ran.
    acknowledge_commands(body);
    predict_cycle(body.time);
    // Runs after the prediction because dash and turn effects depend on the speed, stamina and
    // effort from before this message.
    apply_sense_body(body);
    world.self.last_body_command = world.slots.body_slot;
    world.self.last_neck_command = world.slots.neck_slot;
}

void acknowledge_commands(const SenseBodyInfo &body)
{
    SelfState &me = world.self;
    int t = body.time;
    // The counters can be compared only across exactly one cycle; after a gap the slots are left
    // as they are.
    if (t == me.ack_time + 1) {
        CommandSlot &bs = world.slots.body_slot;
        if ((bs.type == CMD_TURN || bs.type == CMD_DASH || bs.type == CMD_KICK || bs.type == CMD_CATCH) &&
            lost_command(body, bs.type))
            drop_lost(bs, bs.type);
        CommandSlot &ns = world.slots.neck_slot;
        if (ns.type == CMD_TURN_NECK && lost_command(body, CMD_TURN_NECK))
            drop_lost(ns, CMD_TURN_NECK);
    } else if (t != 0) {
        run_stats.non_consecutive_count++;
    } else if (me.ack_time == 0) {
        run_stats.stopped_clock_count++;
    }
    // Stored after a gap too, as the base for the next comparison. A count of -1 wraps to a huge
    // unsigned value here, which is harmless because lost_command rejects a negative count first.
    me.accepted[CNT_TURN] = static_cast<unsigned>(body.turn_count);
    me.accepted[CNT_DASH] = static_cast<unsigned>(body.dash_count);
    me.accepted[CNT_KICK] = static_cast<unsigned>(body.kick_count);
    me.accepted[CNT_TURN_NECK] = static_cast<unsigned>(body.turn_neck_count);
    me.accepted[CNT_CATCH] = static_cast<unsigned>(body.catch_count);
    me.accepted[CNT_SAY] = static_cast<unsigned>(body.say_count);
    me.ack_time = t;
}

void predict_cycle(int t)
{
    SelfState &me = world.self;
    FieldState &f = world.field;
    const CommandSlot &cmd = world.slots.body_slot;
    int stale = f.see_time != t || world.clock_stopped;

    if (cmd.type == CMD_MOVE) {
        me.x = cmd.move_x;
        me.y = cmd.move_y;
        me.body_dir = 0.0;
        world.body_dir_before_prediction = 0.0;
        // The goalie who caught the ball keeps it while it moves with the ball in its hands.
        bool keep_ball = world.decision.current_behaviour == BH_GOALIE_AFTER_CATCH_BALL;
        // Copied out because reset_field empties the ball along with the rest. Its distance and
        // direction still hold, so the field point is rebuilt from the new pose: a ball 1 m
        // straight ahead after a move to (-40, 10) lies at (-39, 10).
        BallState ball = f.ball;
        reset_field();
        if (keep_ball) {
            f.ball = ball;
            Vector2 p = rel_to_abs({ball.dist, ball.dir});
            f.ball.x = p.x;
            f.ball.y = p.y;
        }
        return;
    }

    // Taken before own_motion, which overwrites the speed that the turn's effect depends on.
    double turn = slot_turn();
    PolarVector m = own_motion();
    world.body_dir_before_prediction = me.body_dir;
    world.prediction_done = 1;
    if (stale && !is_dir_err(me.body_dir)) {
        // Uses body_dir from before the turn, as m is relative to it; the turn is added
        // afterwards.
        Vector2 p = rel_to_abs(m);
        me.x = p.x;
        me.y = p.y;
        me.body_dir += turn;  // readers normalise differences
    }
    update_stamina_model();
    // Needs the pose already moved, because known objects get their new distance and direction
    // from it.
    advance_objects(m, turn, stale);
    f.see_since_prediction = 0;
}

PolarVector own_motion()
{
    SelfState &me = world.self;
    const CommandSlot &cmd = world.slots.body_slot;
    double d = dash_distance(cmd.type == CMD_DASH ? cmd.dash_power : 0.0);
    double a = slot_turn();
    // A polar length may not be negative, so backward motion becomes a positive length turned by
    // PI: -0.5 gives 0.5, with speed_dir PI keeping the sign for signed_speed.
    if (d <= 0.0) {
        d = std::fabs(d);
        a = normalize_angle(a + PI);
        me.speed_dir = PI;
    } else {
        me.speed_dir = 0.0;
    }
    // The displacement is returned undecayed, while the stored speed is what remains for the next
    // cycle: 0.8 m covered at a decay of 0.4 leaves 0.32.
    me.speed = d * server_params.player_decay;
    return {d, a};
}

double dash_stamina_cost(double power) { return power < 0.0 ? -2.0 * power : power; }

void update_stamina_model()
{
    const ServerParams &s = server_params;
    SelfState &me = world.self;
    // The thresholds are tested on the stamina from before the dash, and the refill uses the
    // recovery from before any reduction made here.
    double stamina = me.stamina;
    double max = s.stamina_max;
    double recovery = me.recovery;
    if (stamina < max * s.effort_dec_thr)
        me.effort = std::max(me.effort - s.effort_dec, s.effort_min);
    if (stamina > max * s.effort_inc_thr)
        me.effort = std::min(me.effort + s.effort_inc, 1.0);
    if (stamina < max * s.recover_dec_thr)
        me.recovery = std::max(recovery - s.recover_dec, s.recover_min);
    const CommandSlot &cmd = world.slots.body_slot;
    double cost = cmd.type == CMD_DASH ? dash_stamina_cost(cmd.dash_power) : 0.0;
    stamina = stamina < cost ? 0.0 : stamina - cost;
    me.stamina = std::min(stamina + recovery * s.stamina_inc_max, max);
}

void apply_sense_body(const SenseBodyInfo &body)
{
    const ServerParams &s = server_params;
    SelfState &me = world.self;
    // The reported speed carries no direction here, so speed_dir stays as predicted unless the
    // body is practically at rest.
    me.speed = std::min(body.speed, s.player_speed_max * s.player_decay);
    if (std::fabs(me.speed) < 0.001)
        me.speed_dir = 0.0;
    me.stamina = body.stamina;
    me.effort = body.effort;
    me.view_quality = body.view_quality;
    me.view_width = body.view_width;
    me.neck_angle = deg_to_rad(body.head_angle);
}

double dash_distance(double power)
{
    const ServerParams &s = server_params;
    const SelfState &me = world.self;
    // Power is limited to what the stamina can pay for. With 40 left, a dash of 30 stays 30, but
    // one of -30 would cost 60 and shrinks to -20.
    double p = std::clamp(power, s.minpower, s.maxpower);
    if (p > 0.0)
        p = std::min(p, me.stamina);
    else
        p = -0.5 * std::min(2.0 * std::fabs(p), me.stamina);  // half as far per unit of stamina
    double v = signed_speed() + p * me.effort * s.dash_power_rate;
    double d = std::min(std::fabs(v), s.player_speed_max);
    return v >= 0.0 ? d : -d;
}

double turn_effect(double moment)
{
    // Speed dampens a turn: with inertia_moment * speed equal to 1, a moment of 1 turns the body
    // by 0.5. turn_moment_for inverts this.
    return normalize_angle(moment / (1.0 + server_params.inertia_moment * std::fabs(world.self.speed)));
}

double dash_power_for(double speed)
{
    const ServerParams &s = server_params;
    double w = std::clamp(speed, -s.player_speed_max, s.player_speed_max);
    // Works on the signed difference, so braking from forward motion gives a negative power, which
    // costs double stamina.
    return std::clamp((w - signed_speed()) / s.dash_power_rate, s.minpower, s.maxpower);
}

double stop_dash_power() { return dash_power_for(0.0); }

double turn_moment_for(double angle)
{
    const ServerParams &s = server_params;
    // When the clamp takes effect, one turn falls short of the angle and the rest needs further
    // cycles.
    return std::clamp((s.inertia_moment * world.self.speed + 1.0) * angle, s.minmoment, s.maxmoment);
}

bool stamina_allows(int cycles)
{
    const ServerParams &s = server_params;
    // With a maxpower of 100 and a stamina_inc_max of 45, each cycle drains 55, so 10 cycles need
    // more than 550.
    return world.self.stamina > (s.maxpower - s.stamina_inc_max) * cycles;
}

double sustainable_speed_gain()
{
    const ServerParams &s = server_params;
    // A forward dash costs one stamina per unit of power, so the stamina regained in a cycle
    // serves directly as the power.
    return s.dash_power_rate * s.stamina_inc_max * world.self.effort;
}
