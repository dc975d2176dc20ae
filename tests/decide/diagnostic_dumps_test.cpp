/*
 * Checks the text of the diagnostic dumps character by character, padding and line ends included.
 * Each test but the last starts from fixture_world(), which fills the one global world, then runs
 * a log function inside capture_trace() and compares the traced text with an expected string.
 * Within a test the steps build on each other: later ones change a few fields of the same world
 * and dump again, so their order matters. The expected lines for self, ball, players and gates are
 * shared constants, and the field dump is pieced together from them.
 */
#include "decide/diagnostic_dumps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "skills/interception.h"
#include "support/trace_capture.h"
#include "support/world_fixture.h"
#include "world/geometry.h"

namespace {

// One world with round numbers set straight into the records, so every printed value is plain.
void fixture_world()
{
    // The reset comes first because the lines below fill in just part of the world, while the
    // dumps also print fields left alone here, such as view_ufos=0.
    reset_test_world(1, 7);
    // The two points come back in the Task test as the defence position ( -20.00,  5.00 ) and the
    // attack position ( 10.00, -5.00 ).
    use_test_formation(ROLE_M, {-20, 5}, {10, -5});
    SelfState &me = world.self;
    me.x = -10.5;
    me.y = 5.5;
    // Angles are stored in radians and printed in degrees: deg_to_rad(30) has to show as 30.0 and
    // the PI below as 180.0.
    me.body_dir = deg_to_rad(30);
    me.neck_angle = deg_to_rad(-45);
    me.body_time = 42;
    me.speed = 0.5;
    me.speed_dir = PI;
    me.stamina = 7000;
    me.effort = 0.9;
    me.recovery = 0.8;
    me.view_width = VIEW_NORMAL;
    me.view_quality = VIEW_HIGH;

    FieldState &f = world.field;
    f.see_time = 41;
    f.play_mode = PM_PLAY_ON;
    f.offside_line = 30;
    BallState &b = f.ball;
    // Filled by position, so a new field in the middle of the struct shifts the rest. Place and
    // distance are set independently: from (-10.5, 5.5) to (-5, 3) is about 6.04 m, yet 6.5 is
    // stored and must be printed, so a dump may not recompute it.
    b = BallState{41, 6, 1, 1, -5, 3, 0.5, -0.3, 6.5, deg_to_rad(-20), 0.55, deg_to_rad(10)};

    PlayerState &nine = f.mates[0];
    // Also by position: the third value is 1 for the keeper and makes its line say Goalie, the
    // fifth and sixth are the place, and the last three are the number, the facing direction and
    // the stamina.
    nine = PlayerState{41, 1, 0, 0, 0, 0, 0, 0, 12.3, deg_to_rad(-40), 0.2, deg_to_rad(90), 9, PI, -1};
    PlayerState &anon = f.mates[1];
    anon = PlayerState{38, 0, 0, 0, -20, 10, 0, 0, 10.5, deg_to_rad(150), 0, 0, -1, 0, 5000};
    // The count is set by hand and has to agree with the two records filled above.
    f.view_ours = 2;
    PlayerState &keeper = f.opps[0];
    keeper = PlayerState{40, 0, 1, 0, 50, 0, 0, 0, 61, deg_to_rad(-25), 0, 0, 1, PI, -1};
    f.view_opps = 1;

    f.gates[GATE_OUR] = GateState{41, 0, -52.5, 0, 0, 0, 42.5, deg_to_rad(170), 0, 0};
    f.gates[GATE_OPP] = GateState{39, 1, 52.5, 0, 0, 0, 63, deg_to_rad(-5), 0, 0};
    f.gates[GATE_OPP_RIGHT_POST] = GateState{39, 1, 52.5, 7.01, 0, 0, 63.2, deg_to_rad(-1), 0, 0};
    // The left post stays out of memory.

    world.mate1 = &nine;
    // The arrival times are printed as "itime". They sit beside the pointers, not in the player
    // records, so a test can drop a player by nulling its pointer and leave the record alone.
    world.mate1_time = 3;
    world.mate2 = &anon;
    world.mate2_time = 6;
    world.opp1 = &keeper;
    world.opp1_time = 9;
    world.my_time = 4;
    f.ball_situation = BS_TEAMMATE_NEAREST;

    world.decision.current_behaviour = BH_SEE_BALL;
    world.decision.cycles_since_decision = 3;
    world.decision.cycles_since_play_mode_change = 17;
    world.behaviour_target = {3.5, deg_to_rad(45)};

    CommandSlots &s = world.slots;
    s.body_slot.type = CMD_KICK;
    s.body_slot.kick_power = 55.5;
    s.body_slot.kick_direction = deg_to_rad(-30);
    s.neck_slot.type = CMD_TURN_NECK;
    s.neck_slot.neck_angle = deg_to_rad(20);
    s.say_slot.type = CMD_SAY;
    std::strcpy(s.say_slot.say_text, "Ours 42 ?Info(41) from 07");
    s.say_slot.sent_time = 42;
    s.view_slot.type = CMD_CHANGE_VIEW;
    s.view_slot.view_width = VIEW_WIDE;
    s.view_slot.view_quality = VIEW_LOW;
    // Differs from body_time 42 on purpose of the check: the view dump must start with Time:40,
    // the time of sending.
    s.view_slot.sent_time = 40;
}

const std::string SELF =
    "Time:42 Loc(-10.5,  5.5, 30.0) : head=-45.00 vel( 0.50,180.0) sta=7000.0 eff=0.900 rec=0.800 view(Normal, "
    "High). WatchDog(3, 17)\n";
const std::string BALL = "Time:41 Loc( -5.0,  3.0) Vel(  0.5, -0.3) : (time=41 conf=6 view=1 dist=  6.5 dir=-20.0 "
                         "vel= 0.55 vdir= 10.0)\n";
const std::string MATE_9 = "Time 41 : Player(#9)(  0.0,  0.0) ( time=41 view=1 dist= 12.3 dir=-40.0 vel= 0.20 "
                           "vdir= 90.0 fdir=180.0 stamina= -1.0)\n";
// The leading time is not the record's own, which follows in the brackets: 41 against 38 here. The
// unknown number -1 is printed as #0.
const std::string MATE_ANON = "Time 41 : Player(#0)(-20.0, 10.0) ( time=38 view=0 dist= 10.5 dir=150.0 vel= 0.00 "
                              "vdir=  0.0 fdir=  0.0 stamina=5000.0)\n";
const std::string KEEPER = "Time 41 : Goalie(#1)( 50.0,  0.0) ( time=40 view=0 dist= 61.0 dir=-25.0 vel= 0.00 "
                           "vdir=  0.0 fdir=180.0 stamina= -1.0)\n";
const std::string OUR_GATE =
    "Time 41 : Gate(-52.5,  0.0) (time=41 view=0 dist= 42.5 dir=170.0 vel= 0.00 vdir=  0.0 )\n";
const std::string OPP_GATE = "Time 41 : Gate( 52.5,  0.0) (time=39 view=1 dist= 63.0 dir= -5.0 vel= 0.00 vdir=  0.0 )\n";
const std::string RIGHT_POST =
    "Time 41 : Gate( 52.5,  7.0) (time=39 view=1 dist= 63.2 dir= -1.0 vel= 0.00 vdir=  0.0 )\n";
const std::string TASK_HEAD = "[[[[[[[[[[[[ CURRENT TASK ]]]]]]]]]]]]]]]]\n";
const std::string TASK_END = "IIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIII\n";

}  // namespace

// The argument is printed first, and the groups for place, ball and target appear only when there
// is something to show.
TEST(DiagnosticDumps, PlayerSummary)
{
    fixture_world();
    EXPECT_EQ(capture_trace([] { log_player_summary(3); }),
              "3 (Player (Time 42)(Loc -10.50  5.50 30.00))(Ball (Time 41)(Pos  6.50 -20.00))"
              "(Behave (Name see ball)(Target  3.50 45.00))\n");
    // The target is printed once, then forgotten.
    EXPECT_EQ(world.behaviour_target.dist, -1);
    EXPECT_EQ(world.behaviour_target.dir, -1);
    // Without a body direction the Loc group goes, and with an empty ball the Ball group. The
    // Target group is missing as well because the first dump used it up.
    world.self.body_dir = DIR_ERR;
    empty_ball(world.field.ball);
    EXPECT_EQ(capture_trace([] { log_player_summary(3); }), "3 (Player (Time 42))(Behave (Name see ball))\n");
    world.decision.current_behaviour = BH_NONE;
    EXPECT_EQ(capture_trace([] { log_player_summary(-1); }), "-1 (Player (Time 42))(Behave Unknown)\n");
}

TEST(DiagnosticDumps, Field)
{
    fixture_world();
    // Our own gate has one heading, the opponent's has three. The left post still gets its
    // heading, with no line below it.
    EXPECT_EQ(capture_trace(log_field),
              "................... Field at time = 41 ... mode=1 ........\n"
              "Agent->" + SELF + "Ball->" + BALL +
              "Teammates: view_ours=2\n"
              "i=0 " + MATE_9 + "i=1 " + MATE_ANON +
              "Opponents: view_opps=1\n"
              "i=0 " + KEEPER +
              "Ufos: view_ufos=0\n"
              "Our central goalpost->\n" + OUR_GATE +
              "Opponent left goalpost->\n"
              "Opponent central goalpost->\n" + OPP_GATE +
              "Opponent right goalpost->\n" + RIGHT_POST +
              "Offside line = 30.00\n"
              "................... End field ...................\n");
}

TEST(DiagnosticDumps, SelfBallGateAndPlayerForms)
{
    // The plain forms come first; the changes further down all stay in force until the end of the
    // test.
    fixture_world();
    EXPECT_EQ(capture_trace(log_self), SELF);
    EXPECT_EQ(capture_trace(log_ball), BALL);
    EXPECT_EQ(capture_trace([] { log_player(world.field.opps[0]); }), KEEPER);

    // Without a direction, as the goalie, with view values outside the codes.
    world.self.body_dir = DIR_ERR;
    world.self.is_goalie = 1;
    // With is_goalie and this count set, "catchban = 2" appears between the recovery and the view.
    // This form also has one blank more before the 180.0 than SELF has.
    world.catch_ban_left = 2;
    world.self.view_width = 7;
    world.self.view_quality = 5;
    EXPECT_EQ(capture_trace(log_self), "Time:42 head=-45.00 vel( 0.50, 180.0) sta=7000.0 eff=0.900 rec=0.800 "
                                       "catchban = 2 view(ERROR, ERROR). WatchDog(3, 17)\n");
    empty_ball(world.field.ball);
    // Set after the emptying, so that the expected -20.0 does not depend on what empty_ball()
    // leaves in the field.
    world.field.ball.dir = deg_to_rad(-20);
    EXPECT_EQ(capture_trace(log_ball), "Time:41 Ball not in memory, last dir=-20.0.\n");
}

TEST(DiagnosticDumps, Task)
{
    fixture_world();
    const std::string lines = "Formation <test>\n"
                              "Defence pos : ( -20.00,  5.00 )\n"
                              "Attack pos : ( 10.00, -5.00 )\n";
    EXPECT_EQ(capture_trace(log_task), TASK_HEAD + lines +
                                           "Active radius =10.00\n"
                                           "Passive radius =20.00\n"
                                           "Pressing = 1.00\n"
                                           "Passable = 1.00\n"
                                           "Shootable =20.00\n"
                                           "PlayStyle = 1.00\n" +
                                           TASK_END);
    // The goalie's form keeps the first three lines but replaces the six parameters with three
    // under other labels.
    world.self.is_goalie = 1;
    EXPECT_EQ(capture_trace(log_task), TASK_HEAD + lines + "Rba =10.00\nRbp =20.00\nDeepParam(Shootable) =20.00\n" +
                                           TASK_END);
    // The head and the end line are still written around the message when there is no formation.
    world.self.current_formation = nullptr;
    EXPECT_EQ(capture_trace(log_task), TASK_HEAD + "Null pointer detected.\n" + TASK_END);
}

TEST(DiagnosticDumps, Situation)
{
    fixture_world();
    // This dump has no line end. It prints the second teammate's number raw as -1, where the
    // player line shows #0.
    EXPECT_EQ(capture_trace(log_situation),
              "Time:41 playmode(play_on), Tms(2), Opps(1), Uns(0). TM1(9) at ( 12.30, -40.00 ) itime 3. "
              "TM2(-1) at ( 10.50, 150.00 ) itime 6. OPP(1) at ( 61.00, -25.00 ) itime 9.");
    // The second teammate only with the first; a number outside the play modes.
    world.mate1 = nullptr;
    // mate2 is still set here, yet TM2 must vanish together with mate1. The counts stay at 2 and
    // 1, since they do not come from the pointers.
    world.opp1 = nullptr;
    world.field.play_mode = 99;
    EXPECT_EQ(capture_trace(log_situation), "Time:41 playmode(unknown), Tms(2), Opps(1), Uns(0).");
}

TEST(DiagnosticDumps, BehaviourCallsTheDescribeFunction)
{
    fixture_world();
    EXPECT_EQ(capture_trace(log_behaviour), "Time:42 BEHAVIOUR->see ball\n");
    describe_intercept();  // forgets any earlier target
    world.decision.current_behaviour = BH_INTERCEPT_BALL;
    // The description follows the name on the same line, whereas "see ball" above has none.
    EXPECT_EQ(capture_trace(log_behaviour), "Time:42 BEHAVIOUR->intercept ball : no target mode <unknown>\n");
    world.decision.current_behaviour = BH_NONE;
    EXPECT_EQ(capture_trace(log_behaviour), "Time:42 ERROR: behave not found.\n");
}

TEST(DiagnosticDumps, BallStateNamesTheSituation)
{
    fixture_world();
    // The part shared by all cases; itime 4 is my_time, and only the words after the last colon
    // depend on the situation.
    const std::string head = "Time:42 ball at (  6.50, -20.00 ) with vel (  0.55, 10.00 ) abs(( -5.00 ,  3.00 ),(  "
                             "0.50 , -0.30 )) itime 4 and conf 6 in time 41 and : ";
    const std::string m = "9 at ( 12.30, -40.00 )", o = "1 at ( 61.00, -25.00 )";
    // The situation is a plain int so that -3, which is no named situation, fits in the table too.
    struct Case {
        int situation;
        std::string text;
    } cases[] = {
        {BS_NOT_IN_MEMORY, "not in memory"},
        {BS_CONTROL, "i'm control ball"},
        {BS_NEAR, "i'm near with ball"},
        {BS_MIDDLE, "i'm on middle dist from ball"},
        {BS_FAR, "i'm on far dist from ball"},
        {BS_ME_AND_TEAMMATE, "i'm and teammate #" + m + " on same dist from ball"},
        {BS_ME_AND_OPPONENT, "i'm and opponent #" + o + " on same dist from ball"},
        {BS_RESERVED, "error"},
        {BS_TEAMMATE_NEAREST, "teammate #" + m + " nearest to ball"},
        {BS_OPPONENT_NEAREST, "opponent #" + o + " nearest to ball"},
        {BS_OPPONENT_AND_TEAMMATE, "opponent #" + o + " and teammate #" + m + " on same dist from ball"},
        {BS_OPPONENT_AND_TWO_TEAMMATES, "opponent and two teammates on same dist to ball"},
        {BS_UNKNOWN, "unknown"},
        {-3, "error"},
    };
    // The world is not rebuilt between cases, so the dump itself must leave it unchanged.
    for (const Case &c : cases) {
        world.field.ball_situation = c.situation;
        EXPECT_EQ(capture_trace(log_ball_state), head + c.text + "\n") << c.situation;
    }

    // Nobody to name; no direction of my own; a ball of unknown motion.
    world.mate1 = nullptr;
    world.opp1 = nullptr;
    // Losing my direction removes the whole abs(...) part, and the lost ball direction prints as
    // the word DIR_ERR instead of a number.
    world.self.body_dir = DIR_ERR;
    world.field.ball.vdir = DIR_ERR;
    world.field.ball.vel = 0;
    world.field.ball_situation = BS_TEAMMATE_NEAREST;
    EXPECT_EQ(capture_trace(log_ball_state), "Time:42 ball at (  6.50, -20.00 ) with vel (  0.00, DIR_ERR ) itime 4 "
                                             "and conf 6 in time 41 and : teammate #error nearest to ball\n");
    world.field.ball_situation = BS_OPPONENT_AND_TEAMMATE;
    EXPECT_NE(capture_trace(log_ball_state).find(": opponent #error and teammate #error on same dist"),
              std::string::npos);
}

TEST(DiagnosticDumps, Commands)
{
    fixture_world();
    // The arguments of all body commands are printed, whichever type is set; the unused ones show
    // as 0.0.
    EXPECT_EQ(capture_trace(log_body_command), "Time:42 Command_ID = 3 Args-> kick( 55.5, -30.0) dash(  0.0) "
                                               "turn(  0.0) move(  0.0,   0.0) catch(  0.0)\n");
    EXPECT_EQ(capture_trace(log_neck_command), "Time:42 Command_ID = 5 Args-> turn( 20.0)\n");
    EXPECT_EQ(capture_trace(log_say_command), "Time:42 Say -> <Ours 42 ?Info(41) from 07>\n");
    EXPECT_EQ(capture_trace(log_view_command), "Time:40 ChangeView -> <Wide, Low>\n");
    world.slots.view_slot.view_width = 3;
    world.slots.view_slot.view_quality = -1;
    EXPECT_EQ(capture_trace(log_view_command), "Time:40 ChangeView -> <ERROR, ERROR>\n");

    // A say text longer than a formatting buffer is written whole; a '%' in it stays as it is.
    std::string text(2000, 'x');
    // Passed on as a format, "%s" and "%n" would make printf-style code fetch arguments that do
    // not exist. The copy below needs room for 2004 characters and the closing zero.
    text += "%s%n";
    std::strcpy(world.slots.say_slot.say_text, text.c_str());
    EXPECT_EQ(capture_trace(log_say_command), "Time:42 Say -> <" + text + ">\n");
}

TEST(DiagnosticDumps, CountersAndTiming)
{
    // Each value equals its place in the struct, so a mixed-up counter shows at once. The variable
    // is static so that the lambda can use it without a capture.
    static const CommandCounters c = {0, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(capture_trace([] { log_counters(c); }), " kick=3 dash=2 turn=1 turn_neck=4 catch=5 change=7 say=6");
    static TimingStats t{};
    t.min = 1.5;
    t.avg = 2.25;
    t.max = 10;
    t.dev = 0.5;
    EXPECT_EQ(capture_trace([] { log_timing(t); }), "  1.50 /  2.25 / 10.00 /  0.50");
}
