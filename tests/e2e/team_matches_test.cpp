// Whole matches of our team on pitch, judged on pitch's score and ground truth: against the
// chasers, against the statues and against itself. Each takes up to a minute of real time.
#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cmath>
#include <csignal>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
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

// Ends the match through pitch's trainer port: the referee says time_over as at the end.
bool trainer_time_over(unsigned short coach_port)
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(coach_port);
    auto ask = [&](const char *text, const char *reply) {
        sendto(fd, text, std::strlen(text) + 1, 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
        pollfd p{fd, POLLIN, 0};
        char buf[512];
        if (poll(&p, 1, 10000) != 1)
            return false;
        ssize_t n = recv(fd, buf, sizeof buf - 1, 0);
        buf[n > 0 ? n : 0] = '\0';
        return std::strcmp(buf, reply) == 0;
    };
    bool ok = ask("(init (version 7))", "(init ok)") && ask("(change_mode time_over)", "(ok change_mode)");
    close(fd);
    return ok;
}

// Plays the match to its end and checks that it got there: pitch says time_over, pitch and every
// agent end normally, each agent after the time_over and with its exit report.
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
    EXPECT_TRUE(WIFEXITED(m.pitch_status) && WEXITSTATUS(m.pitch_status) == 0) << "pitch status " << m.pitch_status;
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
    ASSERT_TRUE(m.start({"--opponent", "chasers", "--halves", "2", "--half-cycles", std::to_string(CYCLES)}, team));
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
    ASSERT_TRUE(m.start({"--opponent", "statues", "--halves", "1", "--half-cycles", std::to_string(CYCLES)}, team));
    play_to_the_end(m, CYCLES);
    ASSERT_FALSE(m.truth.lines.empty());
    EXPECT_GE(m.truth.lines.back().score[0], 3) << m.dir;
    EXPECT_EQ(m.truth.lines.back().score[1], 0);
}

// Our team against itself under another name, at least a full half: both sides get into the
// other's penalty area, and all 22 players and pitch end normally at the time_over. Two equal
// teams may hold each other in midfield for a whole half: play goes on into the second half
// until both sides have got there, and the trainer then ends the match. Two real halves, not one
// long one: the server restores stamina only at a half's kick-off, and its recovery capacity
// lasts about one half, so in a double-length half the players run dry.
TEST(TeamMatches, AgainstItselfPlaysAFullHalf)
{
    constexpr int CYCLES = 3000, LAST_CYCLE = 2 * CYCLES;
    TeamFile team = read_team_file();
    Match m;
    unsigned short coach_port = free_udp_port();
    ASSERT_TRUE(m.start({"--halves", "2", "--half-cycles", std::to_string(CYCLES), "--coach-port",
                         std::to_string(coach_port)},
                        team, "Seagulls"));
    // The second team once the first has its places, so that the first plays from the left.
    follow(m, 0, [](const std::vector<TruthLine> &lines) {
        int ours = 0;
        for (const TruthPlayer &p : lines.back().players)
            ours += p.side == 'l';
        return ours == 11;
    });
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
        ASSERT_TRUE(trainer_time_over(coach_port)) << "the trainer could not end the match, " << m.dir;
    }
    play_to_the_end(m, LAST_CYCLE);
    for (; counted < m.truth.lines.size(); counted++)
        count_reaching(m.truth.lines[counted], reached);
    EXPECT_GE(m.truth.lines.back().cycle, CYCLES) << m.dir;
    for (int s = 0; s < 2; s++)
        EXPECT_GT(reached[s], 0) << (s == 0 ? "the left team never reached the right" : "the right team never reached the left")
                                 << " penalty area by cycle " << m.truth.lines.back().cycle << ", " << m.dir;
    // Everybody was still on the pitch in the last cycle of play (once the trainer has said
    // time_over, the players may leave before pitch writes its next line).
    int over = first_index(m.truth.lines, "time_over");
    ASSERT_GT(over, 0);
    int players[2] = {0, 0};
    for (const TruthPlayer &p : m.truth.lines[over - 1].players)
        players[p.side == 'r']++;
    EXPECT_EQ(players[0], 11);
    EXPECT_EQ(players[1], 11);
}
