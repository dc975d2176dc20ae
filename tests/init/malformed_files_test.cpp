// Hostile server.conf and team.conf files: long lines, missing values, binary bytes, sections
// out of order, 200-character names, numbers out of range. Each ends in its reader's report and
// result, and the agent started on them in its report and exit status, never in a crash.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <regex>
#include <string>

#include "init/command_line.h"
#include "init/server_params.h"
#include "init/team_config.h"
#include "init/temp_dir.h"
#include "support/scripted_server.h"

namespace {

using namespace std::string_literals;

// The longest step time in milliseconds that the cycle timer can still arm (three periods in
// microseconds must fit an int).
constexpr int LONGEST_STEP_MS = INT_MAX / 3000;

// Expects result 0 for whatever content it is given: bad lines in server.conf are reported on
// stderr and skipped, they do not fail the load. The reports come back with their source lines
// neutralised, ready to compare with illegal().
std::string load_server(const std::string &content)
{
    TempDir::write("server.conf", content);
    testing::internal::CaptureStderr();
    EXPECT_EQ(load_server_params(), 0);
    return without_report_lines(testing::internal::GetCapturedStderr());
}

// The report has a line break after "Illegal line(" and none at its end, so several reports are
// simply joined, as in illegal(1, "port") + illegal(2, "use_offside").
std::string illegal(int line, const std::string &what)
{
    return "Error in init(L): Illegal line(\n" + std::to_string(line) + ") :" + what;
}

// A small valid file that the cases damage in one place at a time. Player 5 is a D in 442 and an M
// in 433, so the role found in the neutral slot tells which description was read.
const std::string TEAM = R"([Server]
127.0.0.1
[Team]
Testers
[Players]
1 Keeper
5 Five
[FormationsNames]
neutral = 442
win1 = 442
win2 = 442
lose1 = 433
lose2 = 433
[FormationsDescriptions]
[442]
1 = (G, C, (-50, 0), (-50, 0), (-49, 0), (-42, 0), 12, 20, 1, 1, 2, 1, N)
5 = (D, L, (-20, -20), (-21, -20), (-38, -18), (-10, -24), 10, 18, 0.9, 1.3, 20, 1.5, n)
[433]
1 = (G, C, (-50, 0), (-50, 0), (-48, 0), (-40, 0), 11, 19, 1, 1, 2.5, 1, N)
5 = (M, C, (-10, 0), (-16, 0), (-28, 0), (8, 0), 12, 20, 1, 1.1, 25, -2, y)
[EndFile]
)";

// Has to equal the line in TEAM character for character, since replaced() searches for it.
const std::string FIVE_442 = "5 = (D, L, (-20, -20), (-21, -20), (-38, -18), (-10, -24), 10, 18, 0.9, 1.3, 20, 1.5, n)";

// Changes the first match only. A text that is not found fails the test, as the case would
// otherwise run on an undamaged file and prove nothing.
std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// Plays the part of the option parser, which does not run here: it sets the player name to look up
// and empties the host option, so that the host in the file is the one that counts.
int load_team(const std::string &content, const char *player = "Five")
{
    TempDir::write("team.conf", content);
    std::strcpy(command_line.player_name, player);
    command_line.server_host[0] = '\0';
    return load_team_config();
}

struct MalformedFiles : testing::Test {
    TempDir dir;
};

}  // namespace

TEST_F(MalformedFiles, ServerConf)
{
    const ServerParams &s = server_params;
    // One file content, the exact stderr it must cause and a check of the parameters afterwards.
    // The cases share the global server_params, and each load starts again from the defaults: port
    // is 7 after the second case and 0 in the third.
    struct Case {
        const char *what;
        std::string content;
        std::string errors;
        std::function<void()> check;
    } cases[] = {
        {"a line cut at 2047 characters loses its value", "half_time" + std::string(2040, ' ') + "300\nport 7\n",
         illegal(1, "half_time"), [&] {
             EXPECT_EQ(s.half_time, 0);
             EXPECT_EQ(s.port, 7);
         }},
        {"a value in the last character kept is read up to the cut",
         "half_time" + std::string(2037, ' ') + "35\nport 7\n", "", [&] {
             // Here 9 + 2037 = 2046 characters come first: the 3 is character 2047 and is kept,
             // the 5 is lost.
             EXPECT_EQ(s.half_time, 3);
             EXPECT_EQ(s.port, 7);
         }},
        {"missing values keep the defaults", "port:\nuse_offside\nsimulator_step :  \nsend_step:\t\n",
         illegal(1, "port") + illegal(2, "use_offside") + illegal(3, "simulator_step") + illegal(4, "send_step"),
         [&] {
             EXPECT_EQ(s.port, 0);
             EXPECT_EQ(s.simulator_step, 100000);
             EXPECT_EQ(s.send_step, 150000);
         }},
        {"binary bytes", "\x01\x7f\xff 5\nport \x80\x81\n\0port 9\nrecv_step 20\xff\n\x1b[2J\n"s,
         illegal(2, "port") + illegal(3, ""), [&] {
             EXPECT_EQ(s.port, 0);
             // The number ends at the first byte that is not a digit, and 20 ms are stored as
             // 20000 microseconds.
             EXPECT_EQ(s.recv_step, 20000);
         }},
        {"names of 200 characters are unknown names", std::string(200, 'n') + " 5\nport" + std::string(196, 't') +
                                                          " 5\nport 4\n",
         "", [&] { EXPECT_EQ(s.port, 4); }},
        {"parameters in any order, the last line holding", "use_offside on\nport 3\nhalf_time 9\nport 5\n", "", [&] {
             EXPECT_EQ(s.port, 5);
             EXPECT_EQ(s.use_offside, 1);
             EXPECT_EQ(s.half_time, 9);
         }},
        {"integers beyond the int range are cut to it", "port 99999999999\nhalf_time -99999999999\n", "", [&] {
             // Cut to the nearest end of the range, not wrapped around.
             EXPECT_EQ(s.port, INT_MAX);
             EXPECT_EQ(s.half_time, INT_MIN);
         }},
        {"step times beyond what the timer can arm are cut",
         "simulator_step 99999999999\nsend_step -99999999999\nrecv_step 3000000\n", "", [&] {
             // INT_MAX / 3000 is 715827, so the largest step is 715827000 microseconds and three
             // of them make 2147481000, which still fits an int; with 715828 ms the product would
             // be 2147484000 and overflow. The 3000000 of recv_step fits an int in milliseconds
             // but not in microseconds, so the cut must come before the multiplication.
             EXPECT_EQ(s.simulator_step, LONGEST_STEP_MS * 1000);
             EXPECT_EQ(s.send_step, -LONGEST_STEP_MS * 1000);
             EXPECT_EQ(s.recv_step, LONGEST_STEP_MS * 1000);
         }},
        {"the longest step time that fits is kept", "simulator_step " + std::to_string(LONGEST_STEP_MS) + "\n", "",
         [&] { EXPECT_EQ(s.simulator_step, LONGEST_STEP_MS * 1000); }},
        {"reals beyond the double range", "ball_decay 1e999\nplayer_decay -1e999\nquantize_step 1e-999\n", "", [&] {
             EXPECT_TRUE(std::isinf(s.ball_decay) && s.ball_decay > 0);
             EXPECT_TRUE(std::isinf(s.player_decay) && s.player_decay < 0);
             // The three parts add up to 1.47: after loading, the field holds the full distance
             // and no longer just the margin.
             EXPECT_DOUBLE_EQ(s.kickable_margin, 0.085 + 0.3 + 1.085);  // the whole kickable distance
         }},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(load_server(c.content), c.errors) << c.what;
        // Has to follow its own load directly, because the next case overwrites the parameters it
        // looks at.
        c.check();
    }
}

TEST_F(MalformedFiles, TeamConf)
{
    const TeamConfig &t = team_config;
    // Gives ROLE_NONE for an empty slot, so that a formation that was not loaded shows as a failed
    // comparison and not as a null access.
    auto neutral_role = [&] { return t.formations[SLOT_NEUTRAL] ? t.formations[SLOT_NEUTRAL]->role : ROLE_NONE; };
    const std::string long_name(200, 'N');
    struct Case {
        const char *what;
        std::string content;
        // What load_team_config returns: 0 when the file was accepted, 1 when it was refused.
        int result;
        std::function<void()> check;
    } cases[] = {
        {"a player line of 600 characters is cut, its tail not read as a line",
         replaced(TEAM, "5 Five", "5 Five" + std::string(505, 'x') + "[Team]" + std::string(89, 'x')), 0, [&] {
             // "5 Five" and 505 fillers are exactly the 511 characters kept, so the dropped tail
             // begins with "[Team]". Were it read as the next line, it would look like a header in
             // the middle of the players.
             EXPECT_EQ(t.player_index, 5u);
             EXPECT_EQ(neutral_role(), ROLE_D);
         }},
        {"a description cut before its last letter", replaced(TEAM, FIVE_442, replaced(FIVE_442, "(-20, -20)", "(-20," + std::string(500, ' ') + "-20)")),
         1, [] {}},
        {"trailing blanks beyond 511 characters are cut off harmlessly",
         replaced(TEAM, FIVE_442, FIVE_442 + std::string(600, ' ')), 0, [&] { EXPECT_EQ(neutral_role(), ROLE_D); }},
        {"a team name of 200 characters is cut to 31", replaced(TEAM, "Testers", long_name), 0,
         [&] { EXPECT_EQ(std::string(t.team_name), std::string(31, 'N')); }},
        {"a host of 200 characters is cut to 31", replaced(TEAM, "127.0.0.1", long_name), 0,
         [&] { EXPECT_EQ(std::string(t.server_host), std::string(31, 'N')); }},
        {"a formation name of 200 characters is cut to 15 and its header still found",
         replaced(replaced(TEAM, "neutral = 442\nwin1 = 442\nwin2 = 442", "neutral=" + long_name + "\nwin1=" + long_name +
                                                                              "\nwin2=" + long_name),
                  "[442]", "[" + long_name + "]"),
         0, [&] {
             // The name is cut to 15 characters where it is assigned and again in the header; only
             // because both are cut alike do they still match.
             EXPECT_EQ(std::string(t.formations[SLOT_NEUTRAL]->name), std::string(15, 'N'));
             // Compares pointers: slots that name the same formation share one object.
             EXPECT_EQ(t.formations[SLOT_WIN2], t.formations[SLOT_NEUTRAL]);
             EXPECT_EQ(neutral_role(), ROLE_D);
         }},
        {"a player line of 200 characters holding the name", replaced(TEAM, "5 Five", "5" + long_name + "Five" + long_name), 0,
         [&] { EXPECT_EQ(t.player_index, 5u); }},
        {"no team name before the next header", replaced(TEAM, "Testers\n", ""), 1, [] {}},
        {"the file ending right after a header", "[Server]\n127.0.0.1\n[Team]\n", 0, [&] {
             // A file that stops early is accepted, so result 0 does not promise a formation:
             // current_formation can still be null.
             EXPECT_STREQ(t.server_host, "127.0.0.1");
             EXPECT_STREQ(t.team_name, "");
             EXPECT_EQ(t.current_formation, nullptr);
         }},
        {"a formation name without value", replaced(TEAM, "lose2 = 433", "lose2 ="), 1, [] {}},
        {"binary bytes in names are kept", replaced(TEAM, "Testers", "\x01Te\xffst\x7f"), 0,
         [&] { EXPECT_STREQ(t.team_name, "\x01Te\xffst\x7f"); }},
        {"a zero byte inside a description", replaced(TEAM, "(-38, -18)", "(-38,\0-18)"s), 1, [] {}},
        {"binary bytes in a number", replaced(TEAM, "(-38, -18)", "(-38, \xff\xfe)"), 1, [] {}},
        {"[Players] before [Team]", replaced(replaced(TEAM, "[Team]\nTesters\n", ""), "[FormationsNames]",
                                             "[Team]\nTesters\n[FormationsNames]"),
         1, [] {}},
        {"descriptions before names", replaced(replaced(TEAM, "[FormationsDescriptions]\n", ""), "[FormationsNames]",
                                               "[FormationsDescriptions]\n[FormationsNames]"),
         1, [] {}},
        {"[EndFile] as the first header", "[EndFile]\n" + TEAM, 1, [] {}},
        {"a three-digit player number is read as its first two", replaced(TEAM, "5 Five", "123 Five"), 1,
         [&] { EXPECT_EQ(t.player_index, 12u); }},
        {"player number 99", replaced(replaced(replaced(TEAM, "5 Five", "99 Five"), "5 = (D", "99 = (D"), "5 = (M", "99 = (M"),
         0, [&] {
             // Two digits are the most that is read, so 99 is the highest number possible. The
             // number is changed in the player line and in both descriptions, because each
             // formation must describe the player.
             EXPECT_EQ(t.player_index, 99u);
             EXPECT_EQ(neutral_role(), ROLE_D);
         }},
        {"positions beyond the double range", replaced(TEAM, "(-38, -18)", "(1e999, -1e999)"), 0, [&] {
             // The third pair of a description is the defence position; an overflowing number
             // becomes infinity and does not make the line invalid.
             EXPECT_TRUE(std::isinf(t.formations[SLOT_NEUTRAL]->defence_pos.x));
             EXPECT_EQ(neutral_role(), ROLE_D);
         }},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(load_team(c.content), c.result) << c.what;
        c.check();
    }
}

namespace {

// stderr with the source line of every "Error in <unit>(N)" replaced by "L".
std::string without_source_lines(const std::string &text)
{
    // Matches only a number directly after "Error in <unit>", so the number of the faulty
    // configuration line, which stands after the line break in "Illegal line(", is left for the
    // test to check.
    static const std::regex report(R"(Error in (\w+)\(\d+\))");
    return std::regex_replace(text, report, "Error in $1(L)");
}

// Every failed start ends with this line, whichever init_config code caused it; a missing file
// puts its own report in front.
const char *const CFG_FAILED = "Error in agent(L): Agent: unable init cfg.\n";

// Runs the real agent as a separate process, so that the exit status and both output streams are
// checked as a user would see them. TearDown ends the process even when an ASSERT leaves the test
// early.
struct AgentOnMalformedFiles : testing::Test {
    void TearDown() override { finish_agent(agent); }

    // Starts the agent on the files; the exit status once it ended by itself, else -1.
    int run_until_end(const std::vector<std::string> &args, const AgentFiles &files)
    {
        // The previous process must be finished before its record is overwritten, as the record is
        // the only hold on it. A failed start gives -2, which neither the 255 of a refused
        // configuration nor the -1 of an agent still running can be mistaken for.
        finish_agent(agent);
        agent = AgentProcess{};
        if (!start_agent(agent, args, files))
            return -2;
        return wait_agent(agent);
    }

    AgentProcess agent;
};

}  // namespace

TEST_F(AgentOnMalformedFiles, FailedStartUpsEndWithTheirReportAndStatus255)
{
    // "Five" exists only in TEAM; the cases that do not bring that text need a player from the
    // repository's own team.conf.
    const std::string player = conf_first_player();
    const std::string team = TEAM;
    struct Case {
        const char *what;
        std::vector<std::string> args;
        // The fields are the lines added to server.conf, the text of team.conf, and two flags
        // telling whether team.conf and server.conf exist, in that order.
        AgentFiles files;
        std::string errors;
    } cases[] = {
        {"sections out of order", {"-n", "Five"},
         {"", replaced(replaced(team, "[Team]\nTesters\n", ""), "[FormationsNames]", "[Team]\nTesters\n[FormationsNames]")},
         CFG_FAILED},
        {"a description with binary bytes", {"-n", "Five"}, {"", replaced(team, "(-38, -18)", "(-38, \xff\xfe)")}, CFG_FAILED},
        {"a description cut at 511 characters", {"-n", "Five"},
         {"", replaced(team, "(-20, -20)", "(-20," + std::string(500, ' ') + "-20)")}, CFG_FAILED},
        {"no team.conf", {"-n", player}, {"", "", false, true},
         "load team cfg .: No such file or directory\n"s + CFG_FAILED},
        {"no server.conf", {"-n", player}, {"", "", true, false},
         "load server cfg .: No such file or directory\n"s + CFG_FAILED},
        {"a player name of 200 characters", {"-n", std::string(200, 'N')}, {}, CFG_FAILED},
        {"a host of 200 characters", {"-n", player, "-h", std::string(200, 'h')}, {}, CFG_FAILED},
        {"a reconnect number out of range", {"-n", player, "-r", "99999999999"}, {}, CFG_FAILED},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(run_until_end(c.args, c.files), 255) << c.what;
        // Compares the whole of stderr, so an extra message fails the case as much as a missing
        // one.
        EXPECT_EQ(without_source_lines(agent.err), c.errors) << c.what;
        EXPECT_EQ(agent.out, "") << c.what;
    }
}

TEST_F(AgentOnMalformedFiles, BadLinesAreReportedAndThePlayerStillPlays)
{
    // Appended after the port line: junk, binary bytes, a missing value, an overlong line and a
    // step time beyond what the timer can arm; team.conf with a 200-character team name.
    AgentFiles files;
    files.server_conf_tail = "\x01\xff junk\nhalf_time\n" + std::string(3000, 'x') + "\nsimulator_step 99999999999\n";
    files.team_conf = replaced(TEAM, "Testers", std::string(200, 'T'));
    ASSERT_TRUE(start_agent(agent, {"-n", "Five"}, files));
    // The 200-character name from team.conf goes out cut to 31, which shows that the cut value is
    // the one used on the wire.
    ASSERT_EQ(receive_handshake(agent), "(init " + std::string(31, 'T') + " (version 6.050))");
    ASSERT_TRUE(send_to_agent(agent, "(init l 5 before_kick_off)"));
    // From here the test plays the server: one sense_body gives the agent a cycle to work on, with
    // its timer armed from the cut step time, and time_over then lets it end by itself with status
    // 0.
    ASSERT_TRUE(send_to_agent(agent, "(sense_body 0 (view_mode high normal) (stamina 8000 1) (speed 0 0) "
                                     "(head_angle 0) (kick 0) (dash 0) (turn 0) (say 0) (turn_neck 0))"));
    ASSERT_TRUE(send_to_agent(agent, "(hear 0 referee time_over)"));
    EXPECT_EQ(wait_agent(agent), 0);
    std::vector<std::string> err = lines_of(without_source_lines(agent.err));
    // An ASSERT, because the next checks index the first three lines.
    ASSERT_GE(err.size(), 3u) << agent.err;
    // The lines count from the top of the file written with the repository's server.conf.
    EXPECT_TRUE(std::regex_match(err[0], std::regex(R"(Error in init\(L\): Illegal line\()"))) << err[0];
    // The report has no line break at its end, so the agent's next message follows on the same
    // line. That it comes right after half_time also shows that the junk, the overlong line and
    // the cut step time cause no report.
    EXPECT_TRUE(std::regex_match(err[1], std::regex(R"(\d+\) :half_timeInit connection with server => .*)")))
        << err[1];
    // Echoes the scripted init reply: l becomes side 1 and before_kick_off mode 0.
    EXPECT_EQ(err[2], "Init info: team=" + std::string(31, 'T') + " unum=5 side=1 mode=0");
}
