/*
 * Feeds configuration texts to load_server_params and checks its result, the global server_params
 * and what went to standard error. The reader opens server.conf in the working directory, so
 * load() may only run while a ServerConf fixture has made a temporary directory current. A load
 * starts again from the defaults, which lets one test run many texts in a row. The Quantize test
 * at the end needs neither file nor fixture.
 */
#include <gtest/gtest.h>

#include <string>

#include "geometry/vector2.h"
#include "init/server_params.h"
#include "init/temp_dir.h"
#include "support/world_fixture.h"

namespace {

using namespace std::string_literals;

// Loads the given server.conf text; returns what went to standard error.
std::string load(const std::string &content, int expected_result = 0)
{
    // Opening the file for writing truncates it, so nothing of an earlier text in the same test
    // remains.
    TempDir::write("server.conf", content);
    testing::internal::CaptureStderr();
    // ASSERT_EQ cannot stand in a function that returns a value, and leaving here would keep
    // standard error captured.
    EXPECT_EQ(load_server_params(), expected_result);
    return without_report_lines(testing::internal::GetCapturedStderr());
}

// googletest builds a new fixture object for each test, so the directory is fresh each time and is
// left again even after a failed ASSERT.
struct ServerConf : testing::Test {
    TempDir dir;
};

TEST_F(ServerConf, OurFileGivesTheFixtureValues)
{
    TempDir::copy_from_source("server.conf");
    testing::internal::CaptureStderr();
    ASSERT_EQ(load_server_params(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // This has to be a copy: set_test_server_params() overwrites the same global, which want then
    // refers to.
    ServerParams loaded = server_params;
    set_test_server_params();
    const ServerParams &want = server_params;

#define SAME(field) EXPECT_EQ(loaded.field, want.field) << #field
    SAME(goal_width); SAME(player_size); SAME(player_decay); SAME(player_weight);
    SAME(player_speed_max); SAME(player_rand); SAME(stamina_max); SAME(stamina_inc_max);
    SAME(recover_dec_thr); SAME(recover_min); SAME(recover_dec); SAME(effort_dec_thr);
    SAME(effort_min); SAME(effort_dec); SAME(effort_inc_thr); SAME(effort_inc);
    SAME(inertia_moment); SAME(ball_size); SAME(ball_decay); SAME(ball_weight);
    SAME(ball_speed_max); SAME(ball_rand); SAME(dash_power_rate); SAME(kick_power_rate);
    SAME(kickable_margin); SAME(ckick_margin); SAME(control_radius); SAME(catch_probability);
    SAME(catchable_area_l); SAME(catchable_area_w); SAME(catch_ban_cycle); SAME(goalie_max_moves);
    SAME(quantize_step); SAME(maxpower); SAME(minpower); SAME(maxmoment); SAME(minmoment);
    SAME(maxneckmoment); SAME(minneckmoment); SAME(maxneckang); SAME(minneckang); SAME(wind_dir);
    SAME(wind_force); SAME(half_time); SAME(port); SAME(simulator_step); SAME(send_step);
    SAME(recv_step); SAME(say_msg_size); SAME(use_offside);
    SAME(drop_ball_time);
#undef SAME
    EXPECT_DOUBLE_EQ(loaded.kickable_margin, 1.085);
}

TEST_F(ServerConf, DefaultsAndDerivedValues)
{
    EXPECT_EQ(load(""), "");
    // A reference to the global, so the checks after the second load see the new values.
    const ServerParams &s = server_params;
    EXPECT_DOUBLE_EQ(s.kickable_margin, 1.47);
    EXPECT_DOUBLE_EQ(s.control_radius, -0.385);
    EXPECT_EQ(s.simulator_step, 100000);
    EXPECT_EQ(s.send_step, 150000);
    EXPECT_EQ(s.recv_step, 10000);
    EXPECT_DOUBLE_EQ(s.maxmoment, PI);
    EXPECT_DOUBLE_EQ(s.minneckang, -PI / 2);
    EXPECT_DOUBLE_EQ(s.stamina_max, 4000);
    EXPECT_EQ(s.port, 0);
    EXPECT_EQ(s.say_msg_size, 512);
    EXPECT_EQ(s.use_offside, 0);
    EXPECT_EQ(s.drop_ball_time, 100);

    // Times go from milliseconds to microseconds (20 gives 20000) and angles from degrees to
    // radians. The margin gains 0.385: 0.7 in the file gives 1.085.
    load("simulator_step 20\nwind_dir 90\nkickable_margin 0.7\n");
    EXPECT_EQ(s.simulator_step, 20000);
    EXPECT_DOUBLE_EQ(s.wind_dir, PI / 2);
    EXPECT_DOUBLE_EQ(s.kickable_margin, 1.085);  // the server's reach, not the quantised 1.1
}

TEST_F(ServerConf, LineForms)
{
    // Names and "on" must match exactly, including case, and unknown names are skipped silently. A
    // line of blanks or a missing value is reported with its line number, yet reading goes on and
    // the result stays 0. The last valid line for a name wins, and a number too large for int ends
    // at 2147483647.
    struct Case {
        std::string content;
        int port, offside;
        const char *errors;
    } cases[] = {
        {"port: 6000\n", 6000, 0, ""},
        {"port 6000\n", 6000, 0, ""},
        {"port:6000\n", 6000, 0, ""},
        {"  port \t 6001  \n", 6001, 0, ""},
        {"port 6000", 6000, 0, ""},  // no newline at the end
        {"use_offside on\n", 0, 1, ""},
        {"use_offside: on\n", 0, 1, ""},
        {"use_offside On\n", 0, 0, ""},
        {"use_offside off\n", 0, 0, ""},
        {"use_offside onward\n", 0, 0, ""},
        {"# port 1\n\nport 2\n", 2, 0, ""},
        {"Port 5\nport_x 6\nno_such_name 7\n", 0, 0, ""},
        {"port 5\n   \nport 6\n", 6, 0, "Error in init(L): Illegal line(\n2) :   \n"},
        {"port 5\nport\nuse_offside\n", 5, 0,
         "Error in init(L): Illegal line(\n2) :portError in init(L): Illegal line(\n3) :use_offside"},
        {"port x\n", 0, 0, "Error in init(L): Illegal line(\n1) :port"},
        {"port 99999999999\n", 2147483647, 0, ""},
        {"port -5\n", -5, 0, ""},
    };
    for (const Case &c : cases) {
        // The load must come first, since it fills the global that the next two checks read.
        EXPECT_EQ(load(c.content), c.errors) << c.content;
        EXPECT_EQ(server_params.port, c.port) << c.content;
        EXPECT_EQ(server_params.use_offside, c.offside) << c.content;
    }
}

TEST_F(ServerConf, HostileFilesDoNotConfuseTheReader)
{
    // The tail of an overlong line is not read as a line of its own.
    std::string long_comment = "#" + std::string(2046, 'x') + " port 1234\nport 7\n";
    EXPECT_EQ(load(long_comment), "");
    EXPECT_EQ(server_params.port, 7);
    std::string long_value = "port " + std::string(5000, '9') + "\nhalf_time 3\n";
    // The message for the 5000 digits is left open; what counts is that the next line is still
    // read.
    load(long_value);
    EXPECT_EQ(server_params.half_time, 3);

    // Binary bytes, a zero byte inside a line, a very long name, CR line ends.
    load("\x01\x02\xff\xfe port 9\nport\0 8\nrecv_step 20\n"s);
    // The s suffix keeps the text behind the zero byte; a plain literal would end there and
    // recv_step would never reach the file.
    EXPECT_EQ(server_params.port, 0);
    EXPECT_EQ(server_params.recv_step, 20000);
    EXPECT_EQ(load(std::string(3000, 'p') + " 1\nport 3\r\n"), "");
    EXPECT_EQ(server_params.port, 3);
}

TEST_F(ServerConf, MissingFileIsReported)
{
    testing::internal::CaptureStderr();
    // load() would create the file, so the reader is called directly in the still empty directory.
    EXPECT_EQ(load_server_params(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "load server cfg .: No such file or directory\n");
}

TEST(Quantize, ServerDistances)
{
    // In these rows the result is the nearest multiple of the step: 1.085 / 0.1 = 10.85, rounded
    // to 11, gives 1.1. A step of 0 returns the distance unchanged.
    struct Case {
        double d, step, q;
    } cases[] = {
        {1.085, 0.1, 1.1}, {1.47, 0.1, 1.5}, {10.0, 0.1, 10.0}, {1.0, 0.1, 1.0},
        {0.0, 0.1, 0.0},   {3.0, 0.01, 3.0}, {2.0, 0.0, 2.0},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(quantize_distance(c.d, c.step), c.q, 1e-12) << c.d << " " << c.step;
}

}  // namespace
