/*
 * Drives the passing behaviours through a simulated world and checks the state and commands they
 * leave behind. A test builds the world with a helper, calls a behaviour once per cycle, then
 * reads the global `world`: the body command, the spoken text, the pass stage and whether a new
 * decision is wanted. The stage in `world.pass_exec` survives between calls, so tests that span
 * cycles must clear the old commands and advance the clocks before calling again. The passer's
 * side comes first, then the receiver's, then the runner's, and last the kicks that only prepare
 * the ball.
 */
#include "behaviours/passing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "comm/pass_announcements.h"
#include "init/server_params.h"
#include "init/team_config.h"
#include "skills/kicking.h"
#include "support/trace_capture.h"
#include "support/world_fixture.h"
#include "world/geometry.h"

namespace {

// Gives the spoken text after the first '?', or an empty string when there is none, so whatever
// precedes the mark goes unchecked.
std::string said()
{
    const char *q = std::strchr(world.slots.say_slot.say_text, '?');
    return q ? std::string(q + 1) : std::string();
}

// Me at `me` facing +x with the ball at rest half a metre in front.
void ball_at_feet(Vector2 me, PlayerRole role = ROLE_M)
{
    // The reset has to come first because the lines below overwrite parts of the fresh world. The
    // 7 comes back as "from 07" in the announcement.
    reset_test_world(1, 7);
    std::strcpy(team_config.team_name, "Ours");
    use_test_formation(role, me, me);
    place_self(me.x, me.y, 0.0, 0.0, 50);
    place_ball(me.x + 0.5, me.y);
    // Starts at 1 so that a later 0 proves the behaviour itself cleared the request.
    world.decision.redecide = 1;
}

// The next cycle: commands gone, the ball where the kick should have put it (or left lying).
void next_cycle(Vector2 ball)
{
    // Without this, a command left from the previous cycle could satisfy a check meant for the new
    // one.
    world.slots = CommandSlots{};
    world.self.body_time++;
    world.field.see_time++;
    place_ball(ball.x, ball.y);
}

// The stored target is relative to the player, so it must be converted before the player is moved
// or turned.
Vector2 target_of_cycle() { return rel_to_abs(world.behaviour_target); }

// For a centre player the choice flips between |y| 13.6 and 13.7: at 13.6 the target is (34.5,
// -20.16), at 13.7 it is (37.5, -6.048). The target lies on the other side of the pitch from the
// player, and y 0 is treated like a positive y.
TEST(Passing, StandardPassWithoutPlanChoosesWingOrCentreByOwnY)
{
    struct Case {
        double y;
        int flank;
        Vector2 target;
    } cases[] = {
        {13.6, FLANK_C, {34.5, -20.16}},  {-13.6, FLANK_C, {34.5, 20.16}}, {0.0, FLANK_C, {34.5, -20.16}},
        {13.7, FLANK_C, {37.5, -6.048}},  {-13.7, FLANK_C, {37.5, 6.048}}, {5.0, FLANK_R, {34.5, -12.096}},
        {-5.0, FLANK_L, {34.5, 12.096}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "y " << c.y << " flank " << c.flank);
        ball_at_feet({20.0, c.y});
        world.self.current_formation->flank = static_cast<Flank>(c.flank);
        world.pass_plan.valid = 0;
        pass();
        // The fallback target must not be written back as if it were a plan.
        EXPECT_EQ(world.pass_plan.valid, 0);
        EXPECT_NEAR(target_of_cycle().x, c.target.x, 1e-9);
        EXPECT_NEAR(target_of_cycle().y, c.target.y, 1e-9);
        EXPECT_EQ(world.pass_exec.through, 1);
        EXPECT_EQ(world.pass_exec.receiver, -1);
    }
}

// Both softened cases fit 2 - gap / 9. A target at x 48 is 4.5 m short of the goal line at 52.5,
// giving 1.5; one at y 30 is 4 m from the touch line at 34, giving about 1.56. The third case
// shows that a shallow approach to the touch line is not softened.
TEST(Passing, TargetsNearALineAreKickedSofter)
{
    struct Case {
        Vector2 me;
        Vector2 target;
        double divisor;
    } cases[] = {
        {{40.0, 0.0}, {48.0, 0.0}, 1.5},                    // toward the goal line
        {{20.0, 25.0}, {28.0, 30.0}, 2.0 - 4.0 / 9.0},      // steeply toward the touch line
        {{20.0, 25.0}, {30.0, 27.0}, 1.0},                  // along the touch line
        {{0.0, 0.0}, {10.0, 5.0}, 1.0},                     // mid field
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "target " << c.target.x << "," << c.target.y);
        ball_at_feet(c.me);
        PolarVector t = abs_to_rel(c.target);
        execute_pass(t, 1.5, 0, -1);
        CommandSlot passed = world.slots.body_slot;
        ASSERT_EQ(passed.type, CMD_KICK);

        // The same starting world is rebuilt so that a direct kick at the divided speed can be
        // compared with the copy saved above.
        ball_at_feet(c.me);
        ASSERT_EQ(kick_to_point(t, 1.5 / c.divisor, 1), KICK_WRITTEN);
        EXPECT_DOUBLE_EQ(passed.kick_power, world.slots.body_slot.kick_power);
        EXPECT_DOUBLE_EQ(passed.kick_direction, world.slots.body_slot.kick_direction);
    }
}

TEST(Passing, StageMachineKicksAnnouncesAndHandsOver)
{
    ball_at_feet({0.0, 0.0});
    add_mate(9, 12.0, 0.0);
    world.pass_plan = PassPlan{1, 0, abs_to_rel({12.0, 0.0}), 1.0, 9};

    // The return is 0 although a kick was made; the pass is still under way, which shows in the
    // cleared redecide and in stage 2.
    EXPECT_EQ(pass(), 0);
    EXPECT_EQ(world.decision.redecide, 0);
    EXPECT_EQ(world.decision.neck_target.requested, 1);  // looks at the receiver
    ASSERT_EQ(world.pass_exec.stage, 2);
    EXPECT_EQ(world.pass_exec.first_cycle, 1);
    EXPECT_EQ(world.pass_exec.target_known, 1);
    EXPECT_NEAR(world.pass_exec.global_target.x, 12.0, 1e-9);
    EXPECT_EQ(world.decision.announce_countdown, 2);
    EXPECT_EQ(said().rfind("Passing 0 from 07 (  0.000   0.000) to 09 at ( 12.000   0.000)", 0), 0u) << said();

    // The ball went where the kick sent it: a new choice.
    Vector2 expected = world.pass_exec.expected_ball;
    EXPECT_GT(expected.x, 0.5);
    next_cycle(expected);
    // An invalid plan would send pass() to its standard target instead.
    world.pass_plan.valid = 1;
    EXPECT_EQ(pass(), 1);
    EXPECT_EQ(world.pass_exec.stage, 0);
    EXPECT_EQ(world.pass_exec.target_known, 0);
    EXPECT_EQ(world.decision.redecide, 1);
    EXPECT_EQ(said().rfind("Passing ", 0), 0u) << said();  // the repeat
}

TEST(Passing, LostBallAfterTheKickIsChasedOnceThenRechosen)
{
    ball_at_feet({0.0, 0.0});
    execute_pass(abs_to_rel({12.0, 0.0}), 1.0, 0, -1);
    ASSERT_EQ(world.pass_exec.stage, 2);
    next_cycle({6.0, 3.0});  // far from where it should be, out of reach
    EXPECT_EQ(execute_pass(abs_to_rel({12.0, 0.0}), 1.0, 0, -1), 1);
    EXPECT_EQ(world.pass_exec.stage, 0);
    EXPECT_EQ(world.decision.redecide, 1);
    // next_cycle() emptied the slot, so a command here can only come from this second call.
    EXPECT_NE(world.slots.body_slot.type, CMD_NONE);  // the interception's command
}

TEST(Passing, ForwardRunsOnAfterItsThroughPass)
{
    ball_at_feet({20.0, 0.0}, ROLE_F);
    world.pass_plan.valid = 0;
    pass();  // the standard wing pass is a through pass
    ASSERT_EQ(world.pass_exec.stage, 2);
    next_cycle({22.0, -1.0});
    world.pass_plan.valid = 0;
    EXPECT_EQ(pass(), 1);
    EXPECT_EQ(world.decision.current_behaviour, BH_FAST_ATTACKING);
    // The forward moves straight into its next behaviour, so unlike the midfielder above it
    // requests no new decision.
    EXPECT_EQ(world.decision.redecide, 0);
    EXPECT_EQ(world.decision.cycles_since_decision, 0u);
    EXPECT_EQ(world.pass_exec.stage, 0);
}

TEST(Passing, UncontrollableBallEndsThePassAtOnce)
{
    ball_at_feet({0.0, 0.0});
    place_ball(5.0, 0.0);
    // The return is 0 here as well as during a running pass; redecide tells the two apart.
    EXPECT_EQ(execute_pass(abs_to_rel({12.0, 0.0}), 1.0, 0, -1), 0);
    EXPECT_EQ(world.pass_exec.stage, 0);
    EXPECT_EQ(world.decision.redecide, 1);
}

void receiver_world(double x, int wait)
{
    reset_test_world(1, 9);
    use_test_formation(ROLE_M, {x, 0.0}, {x, 0.0});
    place_self(x, 0.0, 0.0, 0.0, 60);
    world.decision.current_behaviour = BH_RECEIVE_PASS;
    world.decision.redecide = 0;
    world.heard.receive_wait = wait;
    world.heard.heard_target_valid = 1;
    // Lies 10 m ahead and 5 m to the side, so a player facing +x has to turn to run there.
    world.heard.heard_target = {x + 10.0, 5.0};
}

TEST(Passing, ReceiverDeepInOwnHalfWaitsByInterception)
{
    receiver_world(-20.0, 10);
    place_ball(-5.0, 0.0, -1.0, 0.0);
    EXPECT_EQ(receive_pass(), 1);
    EXPECT_EQ(world.heard.receive_wait, 9);
    EXPECT_EQ(world.decision.current_behaviour, BH_RECEIVE_PASS);
    EXPECT_EQ(world.decision.redecide, 0);
    EXPECT_NE(world.slots.body_slot.type, CMD_NONE);
}

// The wait of 2 covers two calls: the first runs on the heard point, the second sees the ball and
// ends the wait.
TEST(Passing, ReceiverAheadRunsToTheAnnouncedPointUntilTheBallIsSeen)
{
    receiver_world(0.0, 2);
    place_ball(-10.0, 0.0);
    world.field.ball.time = 55;  // not in the latest see
    EXPECT_EQ(receive_pass(), 0);
    EXPECT_EQ(world.decision.redecide, 0);
    EXPECT_EQ(world.slots.body_slot.type, CMD_TURN);  // toward (10, 5)

    world.slots = CommandSlots{};
    // A ball time equal to the latest see time makes the ball count as seen.
    world.field.ball.time = world.field.see_time;
    EXPECT_EQ(receive_pass(), 0);
    EXPECT_EQ(world.decision.current_behaviour, BH_INTERCEPT_BALL);
    EXPECT_EQ(world.decision.redecide, 1);  // the wait ran out
}

// Three endings: an opponent half a metre from the ball forces a new decision, a free ball turns
// the receiver into an interceptor without one, and an unknown ball forces a decision even with 5
// cycles of waiting left.
TEST(Passing, ReceiverGivesUpWhenOthersHaveTheBall)
{
    receiver_world(-20.0, 0);
    place_ball(-5.0, 0.0);
    PlayerState &opp = add_opp(4, -5.5, 0.0);
    world.opp1 = &opp;
    EXPECT_EQ(receive_pass(), 1);
    EXPECT_EQ(world.decision.redecide, 1);
    EXPECT_EQ(world.decision.current_behaviour, BH_RECEIVE_PASS);

    receiver_world(-20.0, 0);
    place_ball(-5.0, 0.0);
    EXPECT_EQ(receive_pass(), 1);
    EXPECT_EQ(world.decision.current_behaviour, BH_INTERCEPT_BALL);
    EXPECT_EQ(world.decision.redecide, 0);
    EXPECT_EQ(world.decision.cycles_since_decision, 4u);

    receiver_world(-20.0, 5);
    world.field.ball.time = TIME_EMPTY;
    EXPECT_EQ(receive_pass(), 0);
    EXPECT_EQ(world.decision.redecide, 1);
}

TEST(Passing, ThroughPassAnnouncedToAForwardSendsItRunning)
{
    reset_test_world(1, 9);
    use_test_formation(ROLE_F, {10.0, 10.0}, {10.0, 10.0});
    place_self(10.0, 10.0, 0.0, 0.0, 70);
    world.field.offside_line = 30.0;
    world.decision.redecide = 0;
    // The message is addressed to 9, the number this player was given in the reset.
    ASSERT_EQ(read_before_pass("Before pass from 7 (  0.000   0.000) to 9 ( 25.000  19.000) OnGo", 0.0), 1);
    ASSERT_EQ(world.decision.current_behaviour, BH_RUN_FOR_ON_GO);
    EXPECT_EQ(run_for_on_go(), 0);
    EXPECT_NE(world.slots.body_slot.type, CMD_NONE);
    EXPECT_EQ(world.decision.redecide, 0);
}

TEST(Passing, RunnerSlowsOnlyWhenItsLeadPointNearsTheOffsideLine)
{
    // From (10, 10) the lead point is (25, 9); within 4 * psm (4.2 m) of the line the run
    // slows to a quarter of what is left to the line (the dash scales maxpower by the speed).
    struct Case {
        double offside_line;
        double dash_power;  // 0: no dash at all
    } cases[] = {{52.5, 100.0}, {30.0, 100.0}, {27.0, 50.0}, {24.0, 0.0}};
    // With the line at 30 the lead point is 5 m short of it, outside 4.2, so the dash is full. At
    // 27 it is 2 m short, and a quarter of that is 0.5, hence power 50. At 24 the point is already
    // past the line and no dash is made.
    for (const Case &c : cases) {
        reset_test_world(1, 9);
        use_test_formation(ROLE_F, {10.0, 10.0}, {10.0, 10.0});
        // Faces the lead point exactly, 15 m ahead and 1 m to the side, so no turn takes the place
        // of the dash.
        place_self(10.0, 10.0, std::atan2(-1.0, 15.0), 0.0, 70);
        world.field.offside_line = c.offside_line;
        EXPECT_EQ(run_for_on_go(), 0);
        const CommandSlot &b = world.slots.body_slot;
        double power = b.type == CMD_DASH ? b.dash_power : 0.0;
        EXPECT_NEAR(power, c.dash_power, 1e-6) << "offside line " << c.offside_line;
    }
}

TEST(Passing, DescribeShowsTheTargetOnlyOnceTheFinalKickIsKnown)
{
    reset_test_world(1, 7);
    place_self(0.0, 0.0, 0.0);
    // The values are matched by position, so reordering the fields of PassExecution would change
    // what this test sets.
    world.pass_exec = PassExecution{1, 0, 1, 0, 9, {10.0, 0.0}, {0.0, 0.0}};
    EXPECT_EQ(capture_trace(describe_pass), "at stage 1");
    world.pass_exec.stage = 2;
    world.pass_exec.target_known = 1;
    EXPECT_EQ(capture_trace(describe_pass), "at stage 2 to vector ( 10.00,  0.00 ) for unum 9 <on go>");
    // Receiver -1 drops the "for unum" part, and through 0 drops "<on go>".
    world.pass_exec.receiver = -1;
    world.pass_exec.through = 0;
    EXPECT_EQ(capture_trace(describe_pass), "at stage 2 to vector ( 10.00,  0.00 )");
}

}  // namespace

// Every kick before the final one only prepares the ball: no "Passing" yet, and the pass stays at
// stage 1. One kick cannot send the ball 22 m at 1.5 from any of these places.
TEST(Passing, KicksThatOnlyPrepareTheBallAreNotTakenForThePass)
{
    struct Case {
        const char *what;
        double x, y, vx, vy;
    } cases[] = {
        {"behind me: placed at the pre-kick point", -0.7, 0.0, 0.0, 0.0},
        {"still at the pre-kick point: drawn round a side", 0.385, 0.05, 0.0, 0.0},
        {"rolling past my side: stopped", -0.4, 0.4, 0.0, 1.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ball_at_feet({0.0, 0.0});
        place_ball(c.x, c.y, c.vx, c.vy);
        add_mate(9, 22.0, 0.0);
        EXPECT_EQ(execute_pass(abs_to_rel({22.0, 0.0}), 1.5, 0, 9), 0);
        ASSERT_EQ(world.slots.body_slot.type, CMD_KICK);
        // A preparing kick fills the body slot with CMD_KICK just as the final one does, so this
        // flag has to tell them apart.
        EXPECT_EQ(world.kick.kick_prepared_only, 1);
        EXPECT_EQ(world.pass_exec.stage, 1);
        EXPECT_EQ(world.pass_exec.target_known, 0);
        EXPECT_EQ(world.decision.announce_countdown, 0);
        // Holds for silence too, since said() is then empty.
        EXPECT_EQ(said().find("Passing"), std::string::npos) << said();
    }
}
