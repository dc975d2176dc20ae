/*
 * Checks the label log by comparing the text of labels.txt with the expected lines, tab for tab.
 * The tests feed the recorder through the shared world state, where it finds time, play mode,
 * situation and player identity; the behaviour comes as an argument or from a real decision step.
 * Each test closes the file before reading it back, and the fixture's later close then has to be
 * harmless.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "decide/behaviour_labels.h"
#include "decide/decision_cycle.h"
#include "init/temp_dir.h"
#include "log/label_file.h"
#include "support/allocation_counter.h"
#include "support/world_fixture.h"

namespace {

// Binary mode keeps line ends as written. A file that can't be opened gives an empty string, so a
// comparison fails on the text instead of crashing.
std::string contents(const char *path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

struct BehaviourLabelsTest : testing::Test {
    // Constructed before SetUp and destroyed after TearDown, so the file is closed before this
    // object goes.
    TempDir dir;

    void SetUp() override
    {
        // Side 2 and number 4 become the "r" and "4" of the header line.
        reset_test_world(2, 4, 0);
        std::snprintf(world.self.name, sizeof world.self.name, "Gannet");
        std::snprintf(team_config.team_name, sizeof team_config.team_name, "Seagulls");
        reset_behaviour_labels();
        // A fatal failure here keeps the test body from running.
        ASSERT_EQ(label_file_open("labels.txt"), 0);
    }
    void TearDown() override { label_file_close(); }
};

TEST_F(BehaviourLabelsTest, OneLineForEachChangeAndTheStepsOfAStoppedClock)
{
    // Fourteen steps give twelve lines: the second step at time 11 and the repeat at time 14
    // change nothing. The silent repeat still counts, so kickin at 14 is written as step 2, not 1.
    struct Step {
        int time;
        BehaviourId behaviour;
        int mode;
        int situation;
    } steps[] = {
        {0, BH_OBSERVING, PM_BEFORE_KICK_OFF, BS_NOT_IN_MEMORY},
        {0, BH_INIT_POSITION, PM_BEFORE_KICK_OFF, BS_FAR},  // no show line: no step counted
        {0, BH_INIT_POSITION, PM_KICK_OFF_L, BS_FAR},       // the first step with a show line
        {0, BH_PLAY_STOPPING, PM_KICK_OFF_L, BS_FAR},
        {10, BH_DEFENSIVE_POS, PM_PLAY_ON, BS_FAR},
        {11, BH_DEFENSIVE_POS, PM_PLAY_ON, BS_FAR},       // nothing changed
        {12, BH_INTERCEPT_BALL, PM_PLAY_ON, BS_FAR},      // the behaviour
        {13, BH_INTERCEPT_BALL, PM_PLAY_ON, BS_NEAR},     // the situation
        {14, BH_INTERCEPT_BALL, PM_KICK_IN_R, BS_NEAR},   // the mode
        {14, BH_INTERCEPT_BALL, PM_KICK_IN_R, BS_NEAR},   // the clock stands in a stopped mode
        {14, BH_KICKIN, PM_KICK_IN_R, BS_CONTROL},        // its third step at time 14
        {15, BH_KICKIN, PM_PLAY_ON, BS_CONTROL},
        {15, BH_PASS, PM_PLAY_ON, BS_CONTROL},            // a second step in one cycle counts too
        {16, BH_PASS, PM_PLAY_ON, 99},                    // a situation without a name
    };
    for (const Step &s : steps) {
        world.self.body_time = s.time;
        world.field.play_mode = s.mode;
        world.field.ball_situation = s.situation;
        record_behaviour_label(s.behaviour);
    }
    label_file_close();
    EXPECT_EQ(contents("labels.txt"),
              "labels\t1\tSeagulls\tr\t4\tGannet\n"
              "0\t0\tobserving\tbefore_kick_off\tnot in memory\n"
              "0\t0\tinit_position\tbefore_kick_off\tfar\n"
              "0\t0\tinit_position\tkick_off_l\tfar\n"
              "0\t1\tplay stopping\tkick_off_l\tfar\n"
              "10\t0\tdefensive pos\tplay_on\tfar\n"
              "12\t0\tintercept ball\tplay_on\tfar\n"
              "13\t0\tintercept ball\tplay_on\tnear\n"
              "14\t0\tintercept ball\tkick_in_r\tnear\n"
              "14\t2\tkickin\tkick_in_r\tcontrol\n"
              "15\t0\tkickin\tplay_on\tcontrol\n"
              "15\t1\tpass\tplay_on\tcontrol\n"
              "16\t0\tpass\tplay_on\t\n");
}

TEST_F(BehaviourLabelsTest, ANewNumberOrSideStartsANewHeaderAndRepeatsTheLabel)
{
    world.self.body_time = 100;
    world.field.play_mode = PM_PLAY_ON;
    world.field.ball_situation = BS_MIDDLE;
    record_behaviour_label(BH_OFFENSIVE_POS);
    // Behaviour, mode and situation stay the same, so only the new number can cause the second
    // label.
    world.self.unum = 9;  // reconnected under another number
    world.self.body_time = 101;
    record_behaviour_label(BH_OFFENSIVE_POS);
    label_file_close();
    EXPECT_EQ(contents("labels.txt"),
              "labels\t1\tSeagulls\tr\t4\tGannet\n"
              "100\t0\toffensive pos\tplay_on\tmiddle\n"
              "labels\t1\tSeagulls\tr\t9\tGannet\n"
              "101\t0\toffensive pos\tplay_on\tmiddle\n");
}

// The decision step notes the behaviour that ran, without the heap; with no file it writes
// nothing anywhere.
TEST_F(BehaviourLabelsTest, TheDecisionStepLabelsTheBehaviourThatRan)
{
    set_test_server_params();
    place_self(-10, 0, 0.0, 0.0, 40);
    use_test_formation(ROLE_M, {-15, 0}, {15, 0});
    world.field.play_mode = PM_PLAY_ON;
    place_ball(-2, 1, -0.5, 0.0);
    world.decision.redecide = 0;
    world.decision.current_behaviour = BH_DEFENSIVE_POS;
    // Both readings sit right around the step, so allocations by the checks and strings don't
    // count.
    std::size_t before = allocations_so_far();
    decide_step();
    std::size_t after = allocations_so_far();
    EXPECT_EQ(after, before);
    label_file_close();
    std::string text = contents("labels.txt");
    ASSERT_NE(text.find('\n'), std::string::npos) << text;
    // Skips the header and tests for a prefix only, leaving the situation open.
    EXPECT_EQ(text.substr(text.find('\n') + 1).rfind("40\t0\tdefensive pos\tplay_on\t", 0), 0u)
        << text;

    // Forgetting the last label means the unchanged behaviour can't be what keeps the next step
    // silent.
    reset_behaviour_labels();
    world.self.body_time = 41;
    decide_step();  // no file open
    EXPECT_EQ(contents("labels.txt"), text);
}

}  // namespace
