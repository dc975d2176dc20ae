// Two of our players and a pass between them, on pitch and on the real server, set up by the
// scene and judged on the truth: the passer kicks and says the pass, the receiver reaches the
// ball and plays it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "pitch_match.h"

namespace {

double round3(double v) { return std::round(v * 1000) / 1000; }

std::string two_digits(int unum)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", unum);
    return buf;
}

const TruthPlayer *player(const TruthLine &t, int unum)
{
    for (const TruthPlayer &p : t.players)
        if (p.side == 'l' && p.unum == unum)
            return &p;
    return nullptr;
}

// The pass announcement among the player's commands of that step, or empty.
std::string pass_said(const TruthPlayer &p)
{
    for (const std::string &c : p.cmds)
        if (c.rfind("say ", 0) == 0 && c.find("?Passing ") != std::string::npos)
            return c;
    return {};
}

// The line of the first kick at or after `from`, by anyone.
int next_kick(const std::vector<TruthLine> &lines, int from)
{
    for (int i = from; i >= 0 && i < static_cast<int>(lines.size()); i++)
        for (const TruthPlayer &p : lines[i].players)
            if (p.kick)
                return i;
    return -1;
}

// The line of the first kick at or after `from` that comes with a pass said by the kicker.
int next_pass(const std::vector<TruthLine> &lines, int from)
{
    for (int i = from; i >= 0 && i < static_cast<int>(lines.size()); i++)
        for (const TruthPlayer &p : lines[i].players)
            if (p.kick && !pass_said(p).empty())
                return i;
    return -1;
}

class PassPlay : public ::testing::TestWithParam<Server> {
protected:
    void SetUp() override
    {
        if (GetParam() == Server::rcssserver && find_rcssserver().empty())
            GTEST_SKIP() << rcssserver_missing();
    }
};

}  // namespace

TEST_P(PassPlay, TheBallAtTheFeetIsPassedAnnouncedAndReceived)
{
    // Our central midfielder (number 7 of the team file) passes to our forward (number 10).
    // Neither is started as the goalie; the server numbers them in the order they connect.
    TeamFile file = read_team_file();
    ASSERT_EQ(file.names.size(), 11u);
    TeamFile two = file;
    two.names = {file.names[6], file.names[9]};
    two.own_kickoff = {file.own_kickoff[6], file.own_kickoff[9]};
    two.goalie_index = -1;
    Vec at = two.own_kickoff[0];
    Vec ahead = two.own_kickoff[1];
    ASSERT_LT(at.x, ahead.x) << "the receiver stands ahead of the passer at our kick-off";

    // At our kick-off the ball is put at the passer's feet, on its side toward the centre spot it
    // faces, and play is on at once; a statue 3.5 m in front of the passer makes dribbling worth
    // little while the lane to the receiver stays free. Both stay where they stood for the
    // kick-off, so they already know where their team-mate is (a moved player would learn of its
    // new place only from its next see).
    double len = std::hypot(at.x, at.y);
    Vec ball = {round3(at.x - 0.6 * at.x / len), round3(at.y - 0.6 * at.y / len)};
    Match m(GetParam());
    MatchSetup setup;
    setup.opponent = "statues";
    setup.team_size = 2;
    setup.complete_wait = 40;
    setup.halves = 1;
    setup.half_cycles = 300;
    setup.places = {{'r', 11, round3(at.x + 3.5), at.y, true, 180}};
    setup.has_ball = true;
    setup.ball_x = ball.x;
    setup.ball_y = ball.y;
    setup.start_mode = "play_on";
    ASSERT_TRUE(m.start(setup, two));
    follow(m, 80, [](const std::vector<TruthLine> &lines) {
        int on = first_index(lines, "play_on");
        int pass = on < 0 ? -1 : next_pass(lines, on);
        return pass >= 0 && next_kick(lines, pass + 1) >= 0;
    });
    const std::vector<TruthLine> &lines = m.truth.lines;
    int on = first_index(lines, "play_on");
    ASSERT_GE(on, 0) << "the scene never came";
    EXPECT_NEAR(lines[on].ball_x, ball.x, 1e-6);
    EXPECT_NEAR(lines[on].ball_y, ball.y, 1e-6);
    // Who is who: the passer is the one at the ball.
    int passer_unum = -1, receiver_unum = -1;
    for (const TruthPlayer &p : lines[on].players) {
        if (p.side != 'l')
            continue;
        if (std::hypot(p.x - ball.x, p.y - ball.y) < 1.0)
            passer_unum = p.unum;
        else
            receiver_unum = p.unum;
    }
    ASSERT_GT(passer_unum, 0) << "the passer is not at the ball";
    ASSERT_GT(receiver_unum, 0);

    // The first kicks are the passer's: the pass, said to the receiver in the same cycle, perhaps
    // after kicks that only bring the ball round to where one kick sends it far enough (those say
    // nothing of a pass).
    int pass = next_kick(lines, on);
    ASSERT_GE(pass, 0) << "nobody kicked by cycle " << lines.back().cycle;
    const TruthPlayer *passer = nullptr;
    for (;;) {
        passer = player(lines[pass], passer_unum);
        ASSERT_NE(passer, nullptr);
        ASSERT_TRUE(passer->kick) << "a kick before the pass was not the passer's";
        ASSERT_LE(lines[pass].cycle - lines[on].cycle, 10) << "no pass said yet";
        if (!pass_said(*passer).empty())
            break;
        pass = next_kick(lines, pass + 1);
        ASSERT_GE(pass, 0) << "no pass after the passer's kicks by cycle " << lines.back().cycle;
    }
    std::string said = pass_said(*passer);
    EXPECT_NE(said.find(" from " + two_digits(passer_unum) + " ("), std::string::npos) << said;
    EXPECT_NE(said.find(" to " + two_digits(receiver_unum)), std::string::npos) << said;

    // The next touch of the ball is the receiver's: it reached the ball and played it, with the
    // ball in play all along.
    int received = next_kick(lines, pass + 1);
    ASSERT_GE(received, 0) << "nobody played the ball after the pass by cycle " << lines.back().cycle;
    const TruthPlayer *receiver = player(lines[received], receiver_unum);
    ASSERT_NE(receiver, nullptr);
    EXPECT_TRUE(receiver->kick) << "the ball was next played by the passer again";
    EXPECT_LE(lines[received].cycle - lines[pass].cycle, 40);
    for (int i = pass; i <= received; i++)
        EXPECT_EQ(lines[i].mode, "play_on") << "cycle " << lines[i].cycle;
}

INSTANTIATE_TEST_SUITE_P(OnBothServers, PassPlay, ::testing::Values(Server::pitch, Server::rcssserver),
                         [](const ::testing::TestParamInfo<Server> &i) { return std::string(server_name(i.param)); });
