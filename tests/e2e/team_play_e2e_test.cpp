// A whole team of agent processes from conf/team.conf, on pitch and on the real server: the
// kick-off setup, our kick-off, a kick-in and a goal kick for us, judged on the truth (pitch's
// ground truth, the real server's game log).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "pitch_match.h"

namespace {

double distance(double x1, double y1, double x2, double y2) { return std::hypot(x1 - x2, y1 - y2); }

// A half of 300 cycles against pitch's statues, who never touch the ball (the real server has no
// practice team: there our side plays alone).
MatchSetup short_half()
{
    MatchSetup s;
    s.opponent = "statues";
    s.halves = 1;
    s.half_cycles = 300;
    s.complete_wait = 60;
    return s;
}

class TeamPlay : public ::testing::TestWithParam<Server> {
protected:
    void SetUp() override
    {
        if (GetParam() == Server::rcssserver && find_rcssserver().empty())
            GTEST_SKIP() << rcssserver_missing();
    }
};

}  // namespace

TEST_P(TeamPlay, KickOffPositionsAndOurKickOff)
{
    TeamFile team = read_team_file();
    ASSERT_EQ(team.names.size(), 11u);
    ASSERT_EQ(team.own_kickoff.size(), 11u);
    Match m(GetParam());
    ASSERT_TRUE(m.start(short_half(), team));
    // Until the ball is in play after our kick-off, and a few cycles more.
    follow(m, 120, [](const std::vector<TruthLine> &lines) {
        int k = first_index(lines, "kick_off_l");
        int on = k < 0 ? -1 : first_index(lines, "play_on", k);
        return on >= 0 && static_cast<int>(lines.size()) > on + 5;
    });
    const std::vector<TruthLine> &lines = m.truth.lines;
    int kickoff = first_index(lines, "kick_off_l");
    ASSERT_GT(kickoff, 0) << "no kick-off for us in " << lines.size() << " lines";

    // Just before the whistle every position of the formation is held by one of ours.
    const TruthLine &before = lines[kickoff - 1];
    ASSERT_EQ(before.mode, "before_kick_off");
    std::vector<bool> taken(before.players.size(), false);
    for (const Vec &want : team.own_kickoff) {
        int best = -1;
        double best_d = 1e9;
        for (std::size_t i = 0; i < before.players.size(); i++) {
            const TruthPlayer &p = before.players[i];
            double d = distance(p.x, p.y, want.x, want.y);
            if (p.side == 'l' && !taken[i] && d < best_d) {
                best = static_cast<int>(i);
                best_d = d;
            }
        }
        ASSERT_GE(best, 0);
        EXPECT_LT(best_d, 1.0) << "kick-off position (" << want.x << ", " << want.y << ")";
        taken[best] = true;
    }

    // Our kick-off: one of ours reaches the ball and kicks it, and play is on.
    int kick = first_kick(lines, kickoff);
    ASSERT_GE(kick, 0) << "nobody of ours kicked after the kick-off";
    EXPECT_LE(lines[kick].cycle - lines[kickoff].cycle, 40);
    int on = first_index(lines, "play_on", kickoff);
    ASSERT_GE(on, 0);
    EXPECT_LE(on, kick + 1) << "the kick put the ball into play";
}

TEST_P(TeamPlay, KickInForUsIsTakenByUs)
{
    // At our kick-off the scene puts the ball on the bottom touch line level with our right
    // midfielder (number 6) and gives us the kick-in, as the referee does when the opponents
    // have played it out there. The statues never touch the ball: the kick must be ours.
    TeamFile team = read_team_file();
    ASSERT_EQ(team.own_kickoff.size(), 11u);
    Vec wing = team.own_kickoff[5];
    ASSERT_GT(wing.y, 0.0);
    Match m(GetParam());
    MatchSetup setup = short_half();
    setup.has_ball = true;
    setup.ball_x = wing.x;
    setup.ball_y = 34;
    setup.start_mode = "kick_in_l";
    ASSERT_TRUE(m.start(setup, team));
    follow(m, 250, [](const std::vector<TruthLine> &lines) {
        int k = first_index(lines, "kick_in_l");
        return k >= 0 && first_index(lines, "play_on", k) >= 0;
    });
    const std::vector<TruthLine> &lines = m.truth.lines;
    int kick_in = first_index(lines, "kick_in_l");
    ASSERT_GE(kick_in, 0) << "no kick-in for us by cycle " << (lines.empty() ? -1 : lines.back().cycle);
    EXPECT_NEAR(lines[kick_in].ball_x, wing.x, 1e-6);
    EXPECT_NEAR(lines[kick_in].ball_y, 34.0, 1e-6);
    int kick = first_kick(lines, kick_in);
    ASSERT_GE(kick, 0) << "nobody of ours took the kick-in by cycle " << lines.back().cycle;
    ASSERT_EQ(first_kick(lines, kick_in, 'r'), -1) << "a statue kicked";
    int on = first_index(lines, "play_on", kick_in);
    ASSERT_GE(on, 0);
    EXPECT_LE(on, kick + 1) << "our kick put the ball back into play";
    for (int i = kick_in; i < kick; i++)
        EXPECT_EQ(lines[i].mode, "kick_in_l") << "cycle " << lines[i].cycle;
}

TEST_P(TeamPlay, GoalKickForUsLeavesTheAreaWithoutAFault)
{
    // Our goal kick from the goal-area corner: the play mode stays goal_kick_l until the ball
    // has left the penalty area, and whoever kicked it must not touch it again before another
    // player has (a free-kick fault). One full kick of ours takes it out.
    TeamFile team = read_team_file();
    Match m(GetParam());
    MatchSetup setup = short_half();
    setup.has_ball = true;
    setup.ball_x = -47;
    setup.ball_y = 9.16;
    setup.start_mode = "goal_kick_l";
    ASSERT_TRUE(m.start(setup, team));
    follow(m, 250, [](const std::vector<TruthLine> &lines) {
        int k = first_index(lines, "goal_kick_l");
        int on = k >= 0 ? first_index(lines, "play_on", k) : -1;
        return on >= 0 && lines.back().cycle >= lines[on].cycle + 40;
    });
    const std::vector<TruthLine> &lines = m.truth.lines;
    int goal_kick = first_index(lines, "goal_kick_l");
    ASSERT_GE(goal_kick, 0) << "no goal kick for us by cycle " << (lines.empty() ? -1 : lines.back().cycle);
    int kick = first_kick(lines, goal_kick);
    ASSERT_GE(kick, 0) << "nobody of ours took the goal kick by cycle " << lines.back().cycle;
    int on = first_index(lines, "play_on", goal_kick);
    ASSERT_GE(on, 0) << "the ball never left the area";
    // Kicked while the goal kick stood: after drop_ball_time the referee drops the ball on the
    // corner of the area, and play goes on all the same.
    ASSERT_LT(kick, on) << "not taken before the drop ball at cycle " << lines[on].cycle;
    EXPECT_LE(lines[on].cycle - lines[kick].cycle, 15) << "out of the area soon after the kick";
    for (const char *fault : {"free_kick_fault_l", "free_kick_r", "drop_ball"})
        EXPECT_EQ(first_index(lines, fault, goal_kick), -1) << fault;
}

INSTANTIATE_TEST_SUITE_P(OnBothServers, TeamPlay, ::testing::Values(Server::pitch, Server::rcssserver),
                         [](const ::testing::TestParamInfo<Server> &i) { return std::string(server_name(i.param)); });
