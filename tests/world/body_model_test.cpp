/*
 * Tests the player's model of its own body against hand-computed results: motion and stamina, the
 * check of sent commands against the server's counters, the one-cycle prediction, and the
 * sense_body step that joins them. The tests share the global world, so each begins with
 * reset_test_world, sets up motion, records or a command slot, runs the model and reads the world
 * back. Expected numbers follow from set_test_server_params, chiefly dash_power_rate 0.006,
 * player_decay 0.4, inertia_moment 5 and stamina_inc_max 45.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "init/server_params.h"
#include "log/run_statistics.h"
#include "support/world_fixture.h"
#include "world/body_model.h"
#include "world/geometry.h"

namespace {

// Speed is zero or more and speed_dir is relative to the body: 0 is forwards and PI backwards, so
// backward motion is not a negative speed.
void set_motion(double speed, double speed_dir, double stamina = 8000, double effort = 1)
{
    world.self.speed = speed;
    world.self.speed_dir = speed_dir;
    world.self.stamina = stamina;
    world.self.effort = effort;
}

void put_body_command(int type, double value = 0)
{
    CommandSlot &s = world.slots.body_slot;
    // Zeroing drops the values of an earlier command, since each type fills only its own field
    // below. For other types, such as CMD_MOVE, the value is ignored.
    std::memset(static_cast<void *>(&s), 0, sizeof s);
    s.type = type;
    if (type == CMD_DASH)
        s.dash_power = value;
    if (type == CMD_TURN)
        s.turn_moment = value;
    if (type == CMD_KICK)
        s.kick_power = value;
}

TEST(BodyModel, MotionModel)
{
    struct Case {
        const char *what;
        double speed, speed_dir, stamina, effort;
        // Captureless lambdas convert to this plain pointer; the call comes after set_motion has
        // prepared the row's state.
        double (*run)();
        double want;
    };
    // Dash 50 at effort 0.8 gives 50 * 0.006 * 0.8 = 0.24. A backward dash costs twice its power
    // in stamina, so 50 stamina allow -25, which moves -0.15. A turn is divided by 1 + 5 * speed:
    // PI at 0.5 becomes PI / 3.5, and turning 0.5 at speed 0.2 needs a moment of 0.5 * 2 = 1.0.
    // Two cycles at full power cost 2 * (100 - 45) = 110, and stamina must exceed that.
    const Case cases[] = {
        {"dash 100 from rest", 0, 0, 8000, 1, [] { return dash_distance(100); }, 0.6},
        {"power clamped to maxpower", 0, 0, 8000, 1, [] { return dash_distance(150); }, 0.6},
        {"backward dash on 50 stamina uses p = -25", 0, 0, 50, 1, [] { return dash_distance(-100); }, -0.15},
        {"forward dash limited by stamina", 0, 0, 30, 1, [] { return dash_distance(100); }, 0.18},
        {"speed limit", 0.8, 0, 8000, 1, [] { return dash_distance(100); }, 1.05},
        {"backward speed limit", 0.8, PI, 8000, 1, [] { return dash_distance(-100); }, -1.05},
        {"moving backwards, no dash", 0.5, PI, 8000, 1, [] { return dash_distance(0); }, -0.5},
        {"effort scales", 0, 0, 8000, 0.8, [] { return dash_distance(50); }, 0.24},
        {"dash against the motion", 0.5, PI, 8000, 1, [] { return dash_distance(100); }, 0.1},
        {"turn pi at speed 0.5", 0.5, 0, 8000, 1, [] { return turn_effect(PI); }, PI / 3.5},
        {"turn at rest", 0, 0, 8000, 1, [] { return turn_effect(-PI / 2); }, -PI / 2},
        {"power for 0.6 from rest", 0, 0, 8000, 1, [] { return dash_power_for(0.6); }, 100},
        {"power for too much clamped", 0, 0, 8000, 1, [] { return dash_power_for(2.0); }, 100},
        {"power to stop going forwards", 0.3, 0, 8000, 1, [] { return stop_dash_power(); }, -50},
        {"power to stop going backwards", 0.3, PI, 8000, 1, [] { return stop_dash_power(); }, 50},
        {"power for -2 clamped", 0, 0, 8000, 1, [] { return dash_power_for(-2.0); }, -100},
        {"moment for 0.5 at 0.2", 0.2, 0, 8000, 1, [] { return turn_moment_for(0.5); }, 1.0},
        {"moment clamped", 0.5, 0, 8000, 1, [] { return turn_moment_for(2.0); }, PI},
        {"moment clamped below", 0.5, 0, 8000, 1, [] { return turn_moment_for(-2.0); }, -PI},
        {"stamina 110 not enough for 2 cycles", 0, 0, 110, 1, [] { return double(stamina_allows(2)); }, 0},
        {"stamina 110.1 enough for 2 cycles", 0, 0, 110.1, 1, [] { return double(stamina_allows(2)); }, 1},
        {"sustainable gain", 0, 0, 8000, 0.9, [] { return sustainable_speed_gain(); }, 0.006 * 45 * 0.9},
    };
    reset_test_world();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        set_motion(c.speed, c.speed_dir, c.stamina, c.effort);
        EXPECT_NEAR(c.run(), c.want, 1e-9);
    }
}

TEST(BodyModel, StaminaModel)
{
    struct Case {
        const char *what;
        double stamina, effort, recovery;
        int dash;
        double dash_power;
        double want_stamina, want_effort, want_recovery;
    };
    // Stamina pays for the dash and then regains 45 * recovery: 8000 - 100 + 45 = 7945. Below 0.3
    // * 8000 = 2400 effort loses 0.005 and recovery 0.002, yet the refill uses the recovery from
    // before, so 2000 becomes 2045 and not 2044.91. Effort grows by 0.01 above 0.6 * 8000 = 4800.
    // Both limits are strict.
    const Case cases[] = {
        {"full, resting", 8000, 1, 1, 0, 0, 8000, 1, 1},
        {"dash 100", 8000, 1, 1, 1, 100, 7945, 1, 1},
        {"low: effort and recovery drop, old recovery refills", 2000, 0.9, 1, 0, 0, 2045, 0.895, 0.998},
        {"threshold 2400 is not below", 2400, 0.9, 1, 0, 0, 2445, 0.9, 1},
        {"threshold 4800 is not above", 4800, 0.95, 1, 0, 0, 4845, 0.95, 1},
        {"above 4800 effort grows", 4801, 0.95, 1, 0, 0, 4846, 0.96, 1},
        {"backward dash beyond the stamina empties it", 50, 1, 1, 1, -100, 45, 0.995, 0.998},
        {"effort floor", 100, 0.6, 0.5, 0, 0, 122.5, 0.6, 0.5},
    };
    reset_test_world();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        world.self.stamina = c.stamina;
        world.self.effort = c.effort;
        world.self.recovery = c.recovery;
        // The slot is written for resting rows too, or the dash of the row before would still be
        // in it.
        put_body_command(c.dash ? CMD_DASH : CMD_NONE, c.dash_power);
        update_stamina_model();
        EXPECT_NEAR(world.self.stamina, c.want_stamina, 1e-9);
        EXPECT_NEAR(world.self.effort, c.want_effort, 1e-9);
        EXPECT_NEAR(world.self.recovery, c.want_recovery, 1e-9);
    }
}

// Builds a sense_body message with full stamina and effort and a fixed say count of 2; catch_count
// -1 stands for a message without that counter.
SenseBodyInfo counters(int time, int kick, int dash, int turn, int turn_neck, int catch_count = -1)
{
    SenseBodyInfo b{};
    b.time = time;
    b.stamina = 8000;
    b.effort = 1;
    b.kick_count = kick;
    b.dash_count = dash;
    b.turn_count = turn;
    b.say_count = 2;
    b.catch_count = catch_count;
    b.turn_neck_count = turn_neck;
    return b;
}

TEST(BodyModel, CommandAcknowledgement)
{
    struct Case {
        const char *what;
        int ack_time, time;
        int body_type, neck_turn, play_mode;
        int kick, dash, turn, turn_neck, catch_count;
        // A missed_index of 0 means that no command was lost.
        int body_cleared, neck_cleared, missed_index;
        unsigned non_consecutive, stopped_clock;
        int redecide;
    };
    // The previous sense_body counted kick 4, dash 5, turn 6, turn_neck 7 (catch absent).
    const Case cases[] = {
        {"turn lost", 10, 11, CMD_TURN, 0, PM_PLAY_ON, 4, 5, 6, 7, -1, 1, 0, CNT_TURN, 0, 0, 1},
        {"turn executed", 10, 11, CMD_TURN, 0, PM_PLAY_ON, 4, 5, 7, 7, -1, 0, 0, 0, 0, 0, 0},
        {"dash lost, not in play", 10, 11, CMD_DASH, 0, PM_BEFORE_KICK_OFF, 4, 5, 6, 7, -1, 1, 0, CNT_DASH, 0, 0, 0},
        {"kick lost", 10, 11, CMD_KICK, 0, PM_PLAY_ON, 4, 5, 6, 7, -1, 1, 0, CNT_KICK, 0, 0, 1},
        {"kick executed", 10, 11, CMD_KICK, 0, PM_PLAY_ON, 5, 5, 6, 7, -1, 0, 0, 0, 0, 0, 0},
        {"catch without a counter in the message", 10, 11, CMD_CATCH, 0, PM_PLAY_ON, 4, 5, 6, 7, -1, 0, 0, 0, 0, 0, 0},
        {"catch lost with a counter", 10, 11, CMD_CATCH, 0, PM_PLAY_ON, 4, 5, 6, 7, 3, 1, 0, CNT_CATCH, 0, 0, 1},
        {"move never checked", 10, 11, CMD_MOVE, 0, PM_PLAY_ON, 4, 5, 6, 7, -1, 0, 0, 0, 0, 0, 0},
        {"turn_neck lost beside an executed dash", 10, 11, CMD_DASH, 1, PM_PLAY_ON, 4, 6, 6, 7, -1, 0, 1, CNT_TURN_NECK, 0, 0, 1},
        {"times 10 and 12: nothing checked", 10, 12, CMD_TURN, 1, PM_PLAY_ON, 4, 5, 6, 7, -1, 0, 0, 0, 1, 0, 0},
        {"times 0 and 0: stopped clock", 0, 0, CMD_TURN, 0, PM_BEFORE_KICK_OFF, 4, 5, 6, 7, -1, 0, 0, 0, 0, 1, 0},
        {"back to 0 after a later time", 5, 0, CMD_TURN, 0, PM_BEFORE_KICK_OFF, 4, 5, 6, 7, -1, 0, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset_test_world();
        world.field.play_mode = c.play_mode;
        world.decision.redecide = 0;
        world.self.ack_time = c.ack_time;
        // A command counts as executed when its counter has grown since these values: turn going
        // from 6 to 7 is done, staying at 6 is lost.
        world.self.accepted = {0, 6, 5, 4, 7, 3, 2, 0};
        put_body_command(c.body_type, 50);
        world.slots.neck_slot.type = c.neck_turn ? CMD_TURN_NECK : CMD_NONE;
        // run_stats lies outside world and keeps counting across rows, so only the difference is
        // compared.
        RunStatistics before = run_stats;
        acknowledge_commands(counters(c.time, c.kick, c.dash, c.turn, c.turn_neck, c.catch_count));
        // A lost command is cleared from its slot, which keeps a later prediction from applying
        // it. With times 10 and 12 nothing can be concluded from the counters, and the slot stays
        // as it was.
        EXPECT_EQ(world.slots.body_slot.type, c.body_cleared ? CMD_NONE : c.body_type);
        EXPECT_EQ(world.slots.neck_slot.type, c.neck_cleared ? CMD_NONE : (c.neck_turn ? CMD_TURN_NECK : CMD_NONE));
        unsigned missed = 0;
        for (int i = 0; i < 8; i++) {
            missed += world.self.missed[i];
            // With missed_index 0, entry 0 is left out here, but the sum below must then be 0 and
            // covers it.
            if (i != c.missed_index) {
                EXPECT_EQ(world.self.missed[i], 0u) << i;
            }
        }
        EXPECT_EQ(missed, c.missed_index ? 1u : 0u);
        EXPECT_EQ(run_stats.non_consecutive_count - before.non_consecutive_count, c.non_consecutive);
        EXPECT_EQ(run_stats.stopped_clock_count - before.stopped_clock_count, c.stopped_clock);
        // A loss asks for a new decision during play; the dash lost before kick-off leaves
        // redecide at 0.
        EXPECT_EQ(world.decision.redecide, c.redecide);
        // The counters of this message are stored whatever happened.
        EXPECT_EQ(world.self.ack_time, c.time);
        EXPECT_EQ(world.self.accepted[CNT_KICK], unsigned(c.kick));
        EXPECT_EQ(world.self.accepted[CNT_DASH], unsigned(c.dash));
        EXPECT_EQ(world.self.accepted[CNT_TURN], unsigned(c.turn));
        EXPECT_EQ(world.self.accepted[CNT_TURN_NECK], unsigned(c.turn_neck));
        EXPECT_EQ(world.self.accepted[CNT_SAY], 2u);
    }
}

// Prediction of one cycle from the command in the body slot, while no see of the cycle came yet.
TEST(BodyModel, PredictionOfDashAndTurn)
{
    struct Case {
        const char *what;
        double speed, speed_dir, body;
        int type;
        double value;
        double want_x, want_y, want_body, want_speed, want_speed_dir;
    };
    // Each row starts at (10, 5). A dash of 100 from rest moves 0.6, and the decay then leaves 0.6
    // * 0.4 = 0.24 as speed. A turn acts before the move: the speed of 0.5 carries the player
    // along the new direction PI / 3.5 and decays to 0.2.
    const Case cases[] = {
        {"dash 100 from rest", 0, 0, 0, CMD_DASH, 100, 10.6, 5, 0, 0.24, 0},
        {"dash along +y", 0, 0, PI / 2, CMD_DASH, 100, 10, 5.6, PI / 2, 0.24, 0},
        {"backward dash", 0, 0, 0, CMD_DASH, -100, 9.4, 5, 0, 0.24, PI},
        {"coasting", 0.4, 0, 0, CMD_NONE, 0, 10.4, 5, 0, 0.16, 0},
        {"turn pi at speed 0.5 moves along the new direction", 0.5, 0, 0, CMD_TURN, PI,
         10 + 0.5 * std::cos(PI / 3.5), 5 + 0.5 * std::sin(PI / 3.5), PI / 3.5, 0.2, 0},
        {"turn at rest", 0, 0, 1, CMD_TURN, -0.5, 10, 5, 0.5, 0, PI},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset_test_world();
        // Time 20 is one cycle before the predicted 21, so no see of that cycle has fixed the
        // position yet.
        place_self(10, 5, c.body, 0, 20);
        set_motion(c.speed, c.speed_dir);
        put_body_command(c.type, c.value);
        predict_cycle(21);
        EXPECT_NEAR(world.self.x, c.want_x, 1e-9);
        EXPECT_NEAR(world.self.y, c.want_y, 1e-9);
        EXPECT_NEAR(world.self.body_dir, c.want_body, 1e-9);
        EXPECT_NEAR(world.self.speed, c.want_speed, 1e-9);
        EXPECT_NEAR(world.self.speed_dir, c.want_speed_dir, 1e-9);
        EXPECT_EQ(world.prediction_done, 1);
        EXPECT_NEAR(world.body_dir_before_prediction, c.body, 1e-12);
        EXPECT_EQ(world.field.see_since_prediction, 0);
    }
}

TEST(BodyModel, PredictionAfterASeeOfTheSameCycleKeepsThePosition)
{
    reset_test_world();
    place_self(10, 5, 0.3, 0, 21);  // see_time = 21
    set_motion(0, 0);
    put_body_command(CMD_DASH, 100);
    // The see stamped 21 already gives the pose of cycle 21, so the dash must not move it a second
    // time; the speed is still predicted, 0.6 * 0.4 = 0.24.
    predict_cycle(21);
    EXPECT_DOUBLE_EQ(world.self.x, 10);
    EXPECT_DOUBLE_EQ(world.self.body_dir, 0.3);
    EXPECT_NEAR(world.self.speed, 0.24, 1e-12);
    // While the clock stands everything is predicted again.
    world.clock_stopped = 1;
    put_body_command(CMD_DASH, 100);
    // Back to rest, so that the dash covers 0.6 again; the 0.24 left by the first prediction would
    // make it 0.84.
    world.self.speed = 0;
    predict_cycle(21);
    EXPECT_NEAR(world.self.x, 10 + 0.6 * std::cos(0.3), 1e-9);
}

TEST(BodyModel, UnknownDirectionSuppressesOnlyThePosition)
{
    reset_test_world();
    // Without place_self the body direction is still DIR_ERR, so a dash has no direction to move
    // along. Speed and stamina do not depend on it and are updated all the same.
    set_motion(0, 0);
    put_body_command(CMD_DASH, 100);
    predict_cycle(3);
    EXPECT_DOUBLE_EQ(world.self.x, 105);
    EXPECT_TRUE(is_dir_err(world.self.body_dir));
    EXPECT_NEAR(world.self.speed, 0.24, 1e-12);
    EXPECT_DOUBLE_EQ(world.self.stamina, 7945);
}

TEST(BodyModel, MoveResetsTheField)
{
    for (int goalie_after_catch : {0, 1}) {
        SCOPED_TRACE(goalie_after_catch);
        reset_test_world(1, 1, 1);
        place_self(-50, 3, 1.0, 0, 30);
        add_opp(9, -45, 3);
        // One unit away along +x while the body faces 1.0, so the ball has distance 1 and relative
        // direction -1.0.
        place_ball(-49, 3);
        // Cleared first, so that the 1 expected below can only come from the move.
        world.field.just_reset = 0;
        world.prediction_done = 0;
        world.decision.current_behaviour = goalie_after_catch ? BH_GOALIE_AFTER_CATCH_BALL : BH_NONE;
        put_body_command(CMD_MOVE);
        // Set after put_body_command, which zeroes the slot.
        world.slots.body_slot.move_x = -40;
        world.slots.body_slot.move_y = -10;
        predict_cycle(31);
        EXPECT_DOUBLE_EQ(world.self.x, -40);
        EXPECT_DOUBLE_EQ(world.self.y, -10);
        EXPECT_DOUBLE_EQ(world.self.body_dir, 0);
        EXPECT_DOUBLE_EQ(world.body_dir_before_prediction, 0);
        EXPECT_EQ(world.prediction_done, 0);
        EXPECT_EQ(world.field.just_reset, 1);
        EXPECT_EQ(world.field.view_opps, 0);
        EXPECT_EQ(world.field.gates[GATE_OUR].time, TIME_EMPTY);
        if (goalie_after_catch) {
            // The ball in the hands keeps its place relative to the body.
            ASSERT_EQ(world.field.ball.time, 30);
            // The move turns the body to 0, so the relative direction -1.0 is now the absolute one
            // as well, at distance 1 from the new position.
            EXPECT_NEAR(world.field.ball.x, -40 + 1.0 * std::cos(-1.0), 1e-9);
            EXPECT_NEAR(world.field.ball.y, -10 + 1.0 * std::sin(-1.0), 1e-9);
        } else {
            EXPECT_EQ(world.field.ball.time, TIME_EMPTY);
        }
    }
}

TEST(BodyModel, SensedValuesTakeOver)
{
    reset_test_world();
    SenseBodyInfo b = counters(5, 0, 0, 0, 0);
    // More than one cycle's decay can leave of the top speed, 1.05 * 0.4 = 0.42, so the result is
    // held to that.
    b.speed = 0.9;
    b.stamina = 7000;
    b.effort = 0.9;
    // Degrees in the message, radians in the world: 30 becomes PI / 6.
    b.head_angle = 30;
    b.view_width = VIEW_WIDE;
    b.view_quality = VIEW_LOW;
    world.self.speed_dir = PI;
    apply_sense_body(b);
    EXPECT_NEAR(world.self.speed, 1.05 * 0.4, 1e-12);
    EXPECT_DOUBLE_EQ(world.self.speed_dir, PI);  // kept from the prediction
    EXPECT_DOUBLE_EQ(world.self.stamina, 7000);
    EXPECT_DOUBLE_EQ(world.self.effort, 0.9);
    EXPECT_NEAR(world.self.neck_angle, PI / 6, 1e-12);
    EXPECT_EQ(world.self.view_width, VIEW_WIDE);
    EXPECT_EQ(world.self.view_quality, VIEW_LOW);
    // At so small a speed the direction kept until now, PI, gives way to 0.
    b.speed = 0.0004;
    apply_sense_body(b);
    EXPECT_DOUBLE_EQ(world.self.speed_dir, 0);
}

// A teammate's report changed the lists since the last see: the see post-processing runs
// again before the snapshot.
TEST(BodyModel, HeardUpdateIsPostProcessedFirst)
{
    reset_test_world();
    place_self(0, 0, 0, 0, 40);
    // An unknown-team record written by hand. Post-processing is expected to empty this list and
    // move the record to the opponents, marked team_uncertain.
    PlayerState &u = world.field.ufos[0];
    u = PlayerState{};
    u.time = 40;
    u.unum = -1;
    u.x = 20;
    world.field.view_ufos = 1;
    world.field.heard_update = 1;
    world.self.ack_time = 40;
    process_sense_body(counters(41, 0, 0, 0, 0));
    EXPECT_EQ(world.field.heard_update, 0);
    EXPECT_EQ(world.previous_field.view_ufos, 0);
    EXPECT_EQ(world.previous_field.view_opps, 1);
    EXPECT_EQ(world.field.opps[0].team_uncertain, 1);
}

// The whole sense_body step: snapshot before the prediction, the slots copied after the check.
TEST(BodyModel, ProcessSenseBodyOrder)
{
    reset_test_world();
    place_self(0, 0, 0, 0, 40);
    world.self.ack_time = 40;
    // The kick count 4 equals the one in the message for 41, so the kick sent at 40 was not
    // executed.
    world.self.accepted = {0, 6, 5, 4, 7, 0, 2, 0};
    set_motion(0, 0);
    place_ball(0.5, 0, 0.5, 0);
    put_body_command(CMD_KICK, 100);
    world.slots.body_slot.sent_time = 40;
    world.field.see_time = 40;
    SenseBodyInfo b = counters(41, 4, 5, 6, 7);
    process_sense_body(b);
    EXPECT_EQ(world.self.body_time, 41);
    EXPECT_EQ(world.previous_field.see_time, 40);
    // The snapshot holds the ball as it was before the prediction rolled it on.
    EXPECT_DOUBLE_EQ(world.previous_field.ball.x, 0.5);
    // The kick was lost: cleared before the prediction, so the ball only rolls on.
    EXPECT_EQ(world.self.last_body_command.type, CMD_NONE);
    EXPECT_EQ(world.self.missed[CNT_KICK], 1u);
    // 0.5 + 0.5 = 1.0, and the decay of 0.94 leaves vx at 0.47; a kick still in the slot would
    // have entered the prediction.
    EXPECT_NEAR(world.field.ball.x, 1.0, 1e-9);
    EXPECT_NEAR(world.field.ball.vx, 0.5 * 0.94, 1e-9);
}

}  // namespace
