// The real server's game log and text log read as truth lines, on logs in the server's own
// formats, written in pieces as the server writes them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "game_log_truth.h"

namespace {

std::string player(const char *id, const char *state, double x, double y, int kicks)
{
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "((%s) 0 %s %g %g 0 0 45 0 (v h 90) (fp 0 0) (s 8000 1 1 130600) (c %d 0 0 0 1 0 0 0 0 0 0 0))",
                  id, state, x, y, kicks);
    return buf;
}

std::string show(int time, double bx, double by, int kicks, const char *goalie_state = "0x9")
{
    return "(show " + std::to_string(time) + " ((b) " + std::to_string(bx) + " " + std::to_string(by) + " 0 0) " +
           player("l 1", "0x1", -10, 0, kicks) + " " + player("l 2", "0", -6, -37, 0) + " " +
           player("r 1", goalie_state, 50, 0, 0) + ")\n";
}

struct Logs {
    std::string dir;
    GameLogTruth g;
    std::vector<TruthLine> lines;

    Logs()
    {
        char tmpl[] = "/tmp/game_log_truth_XXXXXX";
        dir = mkdtemp(tmpl);
        g.rcg_path = dir + "/incomplete.rcg";
        g.rcl_path = dir + "/incomplete.rcl";
    }
    ~Logs() { std::system(("rm -rf '" + dir + "'").c_str()); }
    void append(const std::string &path, const std::string &text)
    {
        std::FILE *f = std::fopen(path.c_str(), "a");
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    void poll() { poll_game_log(g, lines); }
};

TEST(GameLogTruth, ShowsBecomeLinesWithTheirCommandsKicksAndRefereeTexts)
{
    Logs l;
    l.poll();
    EXPECT_TRUE(l.lines.empty()) << "no logs yet";
    // Before the kick-off the server writes no show; the stoppage count runs in the text log.
    l.append(l.g.rcl_path, "0,22\tRecv Coach: (init (version 7))\n"
                           "0,27\tRecv Alpha_1: (init Alpha (version 6.05))\n"
                           "0,32\tRecv Alpha_1: (move -10 0)\n"
                           "0,32\tRecv Coach: (start)\n"
                           "0,32\t(referee kick_off_l)\n");
    l.append(l.g.rcg_path, "ULG6\n(server_param (port 6000))\n(playmode 1 kick_off_l)\n(team 1 Alpha Beta 0 0)\n" +
                               show(1, 0, 0, 0) + show(2, 0, 0, 0).substr(0, 40));  // the second one half written
    l.poll();
    ASSERT_EQ(l.lines.size(), 1u);
    const TruthLine &first = l.lines[0];
    EXPECT_EQ(first.cycle, 1);
    EXPECT_EQ(first.mode, "kick_off_l");
    EXPECT_EQ(first.referee, std::vector<std::string>{"kick_off_l"});
    ASSERT_EQ(first.players.size(), 2u) << "the empty slot is not on the field";
    EXPECT_EQ(first.players[0].cmds, (std::vector<std::string>{"init Alpha (version 6.05)", "move -10 0"}));
    EXPECT_TRUE(first.players[1].goalie);
    EXPECT_EQ(first.players[1].side, 'r');
    EXPECT_DOUBLE_EQ(first.players[0].body, 45);

    // A kick with a say in one datagram (the text log keeps its line breaks) makes play_on: the
    // referee's text comes after the command of the same key, so both belong to the next show;
    // the kick shows in the kick count.
    l.append(l.g.rcg_path, show(2, 0, 0, 0).substr(40));
    l.append(l.g.rcl_path, "2,0\tRecv Alpha_1: (kick 50 0)\n(say hello there)\n\n2,0\t(referee play_on)\n");
    l.append(l.g.rcg_path, "(playmode 3 play_on)\n" + show(3, 1.2, 0, 1));
    l.poll();
    ASSERT_EQ(l.lines.size(), 3u);
    EXPECT_TRUE(l.lines[1].referee.empty());
    EXPECT_FALSE(l.lines[1].players[0].kick);
    const TruthLine &kick = l.lines[2];
    EXPECT_EQ(kick.mode, "play_on");
    EXPECT_TRUE(kick.players[0].kick);
    EXPECT_EQ(kick.players[0].cmds, (std::vector<std::string>{"kick 50 0", "say hello there"}));
    EXPECT_EQ(kick.referee, std::vector<std::string>{"play_on"});
    EXPECT_NEAR(kick.ball_x, 1.2, 1e-9);

    // A goal scored in a step: its texts carry that step's key ahead of any command, and the
    // stopped mode after it repeats the time, told apart by the stoppage count.
    l.append(l.g.rcl_path, "4,0\t(referee goal_l_1)\n4,0\tRecv Alpha_1: (turn 30)\n4,1\tRecv Alpha_1: (move -5 0)\n");
    l.append(l.g.rcg_path, "(playmode 4 goal_l)\n(team 4 Alpha Beta 1 0)\n" + show(4, 52.7, 0, 1) + show(4, 52.7, 0, 1) +
                               show(4, 52.7, 0, 1, "0x19"));
    l.poll();
    ASSERT_EQ(l.lines.size(), 6u);
    EXPECT_EQ(l.lines[3].referee, std::vector<std::string>{"goal_l_1"});
    EXPECT_EQ(l.lines[3].score[0], 1);
    EXPECT_EQ(l.lines[3].mode, "goal_l");
    EXPECT_TRUE(l.lines[3].players[0].cmds.empty());
    EXPECT_EQ(l.lines[4].players[0].cmds, std::vector<std::string>{"turn 30"});
    EXPECT_EQ(l.lines[5].players[0].cmds, std::vector<std::string>{"move -5 0"});
    EXPECT_FALSE(l.lines[4].players[1].catched);
    EXPECT_TRUE(l.lines[5].players[1].catched);
}

TEST(GameLogTruth, CommandsOfADatagramAsTheGroundTruthListsThem)
{
    struct Case {
        const char *datagram;
        std::vector<std::string> commands;
    } cases[] = {
        {"(dash 100)", {"dash 100"}},
        {"(turn 30)(turn_neck -10)", {"turn 30", "turn_neck -10"}},
        {"(say pass 10 to 7 (-5.5 20))", {"say pass 10 to 7 (-5.5 20)"}},
        {"(init Left (version 6.05) (goalie))", {"init Left (version 6.05) (goalie)"}},
        {"(turn 30.000000)\n(turn_neck 20.000000)\n(say Probe 12 ?x)\n", {"turn 30.000000", "turn_neck 20.000000", "say Probe 12 ?x"}},
        {"(kick 10", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(split_commands(c.datagram), c.commands) << c.datagram;
}

}  // namespace
