// Whole matches of our team, judged on the score and the truth: on pitch against the chasers and
// the statues, and against itself on both servers. Each takes up to a minute of real time on
// pitch, up to four on the real server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "pitch_match.h"

namespace {

bool in_penalty_area(double x, double y, char attacking)
{
    return std::fabs(y) <= 20.16 && (attacking == 'l' ? x >= 36.0 : x <= -36.0);
}

const TruthPlayer *goalie_of(const TruthLine &t, char side)
{
    for (const TruthPlayer &p : t.players)
        if (p.side == side && p.goalie)
            return &p;
    return nullptr;
}

// A side gets there when the ball is in the other's penalty area, or one of its players is
// while the ball is in the attacking third.
void count_reaching(const TruthLine &t, int reached[2])
{
    if (t.mode != "play_on")
        return;
    for (int s = 0; s < 2; s++) {
        char side = s == 0 ? 'l' : 'r';
        double third = s == 0 ? 17.5 : -17.5;
        reached[s] += in_penalty_area(t.ball_x, t.ball_y, side);
        bool attacking = s == 0 ? t.ball_x > third : t.ball_x < third;
        for (const TruthPlayer &p : t.players)
            reached[s] += attacking && p.side == side && in_penalty_area(p.x, p.y, side);
    }
}

// Plays the match to its end and checks that it got there: the referee says time_over, the server
// and every agent end normally, each agent after the time_over and with its exit report.
void play_to_the_end(Match &m, int cycles)
{
    follow(m, cycles + 10, [&m](const std::vector<TruthLine> &lines) {
        m.reap();
        return lines.back().mode == "time_over";
    });
    const std::vector<TruthLine> &lines = m.truth.lines;
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(lines.back().mode, "time_over") << "match stopped at cycle " << lines.back().cycle << " in " << m.dir;
    int over = lines.back().cycle;
    EXPECT_TRUE(m.wait_all(20)) << "processes still running in " << m.dir;
    EXPECT_TRUE(WIFEXITED(m.pitch_status) && WEXITSTATUS(m.pitch_status) == 0)
        << server_name(m.server) << " status " << m.pitch_status;
    for (const AgentRun &a : m.agents) {
        ASSERT_TRUE(a.ended) << a.name;
        EXPECT_TRUE(WIFEXITED(a.status) && WEXITSTATUS(a.status) == 0) << a.name << " status " << a.status;
        EXPECT_GE(a.ended_after, over) << a.name << " ended before the time_over";
        EXPECT_NE(read_file(a.out).find("termination ok."), std::string::npos) << a.name << ": no exit report";
    }
}

}  // namespace

// The catches of our goalie, and those that he plays out himself: after the move, the turn and
// 50 cycles of holding, his kick puts the ball back into play.
struct Catches {
    int seen = 0;
    int played_out = 0;
    int next = 0;  // first line not judged yet

    void update(const std::vector<TruthLine> &lines)
    {
        for (; next < static_cast<int>(lines.size()); next++) {
            if (std::find(lines[next].referee.begin(), lines[next].referee.end(), "goalie_catch_ball_l") ==
                lines[next].referee.end())
                continue;
            int k = first_kick(lines, next + 1);
            if (k < 0 && lines.back().cycle - lines[next].cycle <= PLAY_OUT_CYCLES)
                return;  // not played yet: judged on a later call
            seen++;
            if (k < 0 || lines[k].cycle - lines[next].cycle > PLAY_OUT_CYCLES || lines[k].mode != "play_on")
                continue;
            const TruthPlayer *g = goalie_of(lines[k], 'l');
            for (const TruthPlayer &p : lines[k].players)
                if (g && p.side == 'l' && p.kick && p.unum == g->unum) {
                    played_out++;
                    break;
                }
        }
    }
    static constexpr int PLAY_OUT_CYCLES = 80;
};

// Our eleven with the goalkeeper against the chasers, in the goalkeeping drill's formation (an
// open middle, see open_middle_team.conf): goals, and catches that the goalkeeper plays out.
// The match runs until both are seen (two halves at most); every agent must still be running
// then, and ends with its exit report on the termination signal.
TEST(TeamMatches, AgainstChasersScoresAndTheGoalieCatchesAndPlaysOut)
{
    constexpr int CYCLES = 3000;
    TeamFile team = read_team_file(SOURCE_DIR "/tests/e2e/open_middle_team.conf");
    ASSERT_EQ(team.names.size(), 11u);
    Match m;
    MatchSetup setup;
    setup.opponent = "chasers";
    setup.half_cycles = CYCLES;
    ASSERT_TRUE(m.start(setup, team));
    Catches catches;
    follow(m, 2 * CYCLES, [&](const std::vector<TruthLine> &lines) {
        m.reap();
        for (const AgentRun &a : m.agents)
            if (a.ended)
                return true;
        catches.update(lines);
        return lines.back().mode == "time_over" || (lines.back().score[0] >= 1 && catches.played_out >= 1);
    });
    const std::vector<TruthLine> &lines = m.truth.lines;
    ASSERT_FALSE(lines.empty());
    int last = lines.back().cycle;
    // At the time_over the agents end by themselves: the drill ran out of time, nothing died.
    ASSERT_NE(lines.back().mode, "time_over")
        << "score " << lines.back().score[0] << ", " << catches.seen << " catches, " << catches.played_out
        << " played out by the goalie in two halves, in " << m.dir;
    for (const AgentRun &a : m.agents)
        EXPECT_FALSE(a.ended) << a.name << " ended by cycle " << last << " in " << m.dir;
    EXPECT_GE(lines.back().score[0], 1) << "no goal by cycle " << last << " in " << m.dir;
    EXPECT_GE(catches.seen, 1) << "no catch by our goalie by cycle " << last << " in " << m.dir;
    EXPECT_GE(catches.played_out, 1) << catches.seen << " catches, none played out by the goalie, in " << m.dir;
    m.stop_agents();
    for (const AgentRun &a : m.agents) {
        ASSERT_TRUE(a.ended) << a.name;
        EXPECT_TRUE(WIFEXITED(a.status) && WEXITSTATUS(a.status) == SIGTERM) << a.name << " status " << a.status;
        EXPECT_NE(read_file(a.out).find("termination ok."), std::string::npos) << a.name << ": no exit report";
    }
}

// The statues never touch the ball: our team scores again and again.
TEST(TeamMatches, AgainstStatuesScoresRepeatedly)
{
    constexpr int CYCLES = 1500;
    TeamFile team = read_team_file();
    Match m;
    MatchSetup setup;
    setup.opponent = "statues";
    setup.halves = 1;
    setup.half_cycles = CYCLES;
    ASSERT_TRUE(m.start(setup, team));
    play_to_the_end(m, CYCLES);
    ASSERT_FALSE(m.truth.lines.empty());
    EXPECT_GE(m.truth.lines.back().score[0], 3) << m.dir;
    EXPECT_EQ(m.truth.lines.back().score[1], 0);
}

class MirrorMatch : public ::testing::TestWithParam<Server> {
protected:
    void SetUp() override
    {
        if (GetParam() == Server::rcssserver && find_rcssserver().empty())
            GTEST_SKIP() << rcssserver_missing();
    }
};

// Our team against itself under another name, at least a full half: both sides get into the
// other's penalty area, and all 22 players and the server end normally at the time_over. Two
// equal teams may hold each other in midfield for a whole half: play goes on into the second
// half until both sides have got there, and the trainer then ends the match. Two real halves,
// not one long one: the server restores stamina only at a half's kick-off, and its recovery
// capacity lasts about one half, so in a double-length half the players run dry.
TEST_P(MirrorMatch, AgainstItselfPlaysAFullHalf)
{
    TeamFile team = read_team_file();
    Match m(GetParam());
    MatchSetup setup;
    setup.half_cycles = 3000;
    setup.coach_port = free_udp_port();
    ASSERT_TRUE(m.start(setup, team, "Seagulls"));
    const int CYCLES = GetParam() == Server::pitch ? 3000 : m.real.half_cycles, LAST_CYCLE = 2 * CYCLES;
    // The second team once the first is on the field, so that the first plays from the left.
    ASSERT_TRUE(m.wait_first_team(11));
    m.add_team(team, "Terns");
    int reached[2] = {0, 0};
    std::size_t counted = 0;
    follow(m, LAST_CYCLE, [&](const std::vector<TruthLine> &lines) {
        for (; counted < lines.size(); counted++)
            count_reaching(lines[counted], reached);
        return lines.back().cycle >= CYCLES && reached[0] > 0 && reached[1] > 0;
    });
    ASSERT_FALSE(m.truth.lines.empty());
    if (m.truth.lines.back().mode != "time_over") {
        ASSERT_TRUE(m.trainer_time_over()) << "the trainer could not end the match, " << m.dir;
    }
    play_to_the_end(m, LAST_CYCLE);
    for (; counted < m.truth.lines.size(); counted++)
        count_reaching(m.truth.lines[counted], reached);
    EXPECT_GE(m.truth.lines.back().cycle, CYCLES) << m.dir;
    for (int s = 0; s < 2; s++)
        EXPECT_GT(reached[s], 0) << (s == 0 ? "the left team never reached the right" : "the right team never reached the left")
                                 << " penalty area by cycle " << m.truth.lines.back().cycle << ", " << m.dir;
    // Everybody was still on the pitch in the last cycle of play (once the trainer has said
    // time_over, the players may leave before the server writes its next line).
    int over = first_index(m.truth.lines, "time_over");
    ASSERT_GT(over, 0);
    int players[2] = {0, 0};
    for (const TruthPlayer &p : m.truth.lines[over - 1].players)
        players[p.side == 'r']++;
    EXPECT_EQ(players[0], 11);
    EXPECT_EQ(players[1], 11);
    // What the referee called, for the record (--gtest_output=xml shows it).
    std::map<std::string, int> calls;
    for (const TruthLine &t : m.truth.lines)
        for (const std::string &r : t.referee)
            if (r.rfind("goal_", 0) == 0 || r.find("fault") != std::string::npos || r.rfind("offside", 0) == 0 ||
                r.rfind("back_pass", 0) == 0)
                calls[r.rfind("goal_", 0) == 0 ? r.substr(0, 6) : r]++;
    std::string record;
    for (const auto &[call, n] : calls)
        record += (record.empty() ? "" : ", ") + call + " " + std::to_string(n);
    RecordProperty("referee_calls", record);
}

INSTANTIATE_TEST_SUITE_P(OnBothServers, MirrorMatch, ::testing::Values(Server::pitch, Server::rcssserver),
                         [](const ::testing::TestParamInfo<Server> &i) { return std::string(server_name(i.param)); });
