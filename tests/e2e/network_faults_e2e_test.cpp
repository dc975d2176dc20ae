// Two field players against pitch's chasers, with faults on the way
// from the server: lost, duplicated and reordered datagrams, a stalled cycle, and the server
// vanishing. The agents keep deciding, send at most one body command per cycle, and end
// cleanly; once the server is gone they stay quiet until SIGTERM ends them with their report.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "match_harness.h"

namespace {

constexpr int STEP_MS = 40;
// Our kick-off takes some 55 cycles; with datagrams lost it may not be taken at all before the
// referee drops the ball after 100. The half is long enough for play after that too.
constexpr int HALF_CYCLES = 180;

struct AgentRun {
    std::string name;
    int unum;  // given by the server in connection order
    pid_t pid = -1;
    int status = -2;
    std::string err;
};

class NetworkFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/agent_faults_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        agents.resize(2);
        agents[0].name = "Cormorant";
        agents[0].unum = 1;
        agents[1].name = "Fulmar";
        agents[1].unum = 2;
    }
    void TearDown() override
    {
        for (AgentRun &a : agents)
            if (a.pid > 0)
                match::wait_exit(a.pid, 0);
        if (pitch > 0)
            match::wait_exit(pitch, 0);
        relay.reset();
        std::string cmd = "rm -rf '" + dir + "'";
        if (std::system(cmd.c_str()) != 0)
            ADD_FAILURE() << "could not remove " << dir;
    }

    // Starts pitch with the fault options, then the agents one after the other (so that their
    // numbers follow their order).
    void start(const std::vector<std::string> &faults)
    {
        unsigned short port = match::free_port();
        std::vector<std::string> args = {PITCH_BINARY, "--port", std::to_string(port), "--step-ms",
                                         std::to_string(STEP_MS), "--halves", "1", "--half-cycles",
                                         std::to_string(HALF_CYCLES), "--team-size", "2", "--opponent", "chasers",
                                         "--kickoff-wait", "100", "--complete-wait", "25", "--game-over-wait", "10", "--seed", "11",
                                         "--truth", dir + "/truth.jsonl", "--quiet"};
        args.insert(args.end(), faults.begin(), faults.end());
        pitch = match::spawn(args, dir, dir + "/pitch.out", dir + "/pitch.err");
        ASSERT_GT(pitch, 0);
        for (long until = match::now_ms() + 20000; match::now_ms() < until && !match::port_taken(port);)
            usleep(5000);  // a busy machine may be slow to start it
        ASSERT_TRUE(match::port_taken(port)) << "pitch did not bind port " << port;
        relay = std::make_unique<match::Relay>(static_cast<int>(agents.size()), port, STEP_MS);
        for (std::size_t i = 0; i < agents.size(); ++i) {
            AgentRun &a = agents[i];
            std::string home = dir + "/" + a.name;
            ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
            match::write_file(home + "/server.conf", match::server_conf(relay->agent_port(static_cast<int>(i)), STEP_MS));
            match::write_file(home + "/team.conf", match::read_file(std::string(SOURCE_DIR) + "/conf/team.conf"));
            std::vector<std::string> argv = {AGENT_BINARY, "-n", a.name};
            a.pid = match::spawn(argv, home, home + "/stdout", home + "/stderr");
            ASSERT_GT(a.pid, 0);
            // The next one connects once this one has its number.
            for (long until = match::now_ms() + 20000; match::now_ms() < until;) {
                if (match::read_file(home + "/stderr").find("Init info:") != std::string::npos)
                    break;
                usleep(10000);
            }
        }
    }

    void finish_agents(int timeout_ms)
    {
        for (AgentRun &a : agents) {
            a.status = match::wait_exit(a.pid, timeout_ms);
            a.pid = -1;
            a.err = match::read_file(dir + "/" + a.name + "/stderr");
        }
    }

    // What every fault scenario must show: a clean end by the referee, at most one body command
    // in any cycle (one more for each safety period a cycle lasted), and play. Where datagrams
    // are lost, the referee's "time_up" and "time_over" may both be lost to a player: it then
    // waits on and must end cleanly on SIGTERM once pitch has gone.
    void expect_played_through(const char *what, bool end_may_be_lost = false)
    {
        EXPECT_EQ(match::wait_exit(pitch, HALF_CYCLES * STEP_MS * 4 + 20000), 0) << what;
        pitch = -1;
        for (AgentRun &a : agents) {
            a.status = match::wait_exit_or_running(a.pid, 3000);
            if (a.status == -2 && end_may_be_lost) {
                kill(a.pid, SIGTERM);
                a.status = match::wait_exit(a.pid, 5000) == SIGTERM ? 0 : -1;
                RecordProperty(a.name + "_missed_the_end", "ended by SIGTERM");
            } else if (a.status == -2) {
                a.status = match::wait_exit(a.pid, 0);
            }
            a.pid = -1;
            a.err = match::read_file(dir + "/" + a.name + "/stderr");
        }
        match::TruthCounts truth = match::count_truth(dir + "/truth.jsonl");
        EXPECT_GE(truth.last_cycle, HALF_CYCLES) << what;
        for (std::size_t i = 0; i < agents.size(); ++i) {
            const AgentRun &a = agents[i];
            EXPECT_EQ(a.status, 0) << what << " " << a.name << "\n" << a.err;
            EXPECT_NE(a.err.find("termination ok."), std::string::npos) << what << " " << a.name;
            std::string when;
            auto [excess, cycle] = relay->excess_body_commands(static_cast<int>(i), &when);
            EXPECT_EQ(excess, 0) << what << " " << a.name << ": " << excess << " body commands too many in cycle "
                                 << cycle << ", at " << when;
            // How much a player does depends on its behaviours (one that lost sight of the ball
            // may stand and wait); the faults must only not stop it.
            auto [relay_cycles, with_commands] = relay->cycles_with_commands(static_cast<int>(i));
            RecordProperty(a.name + "_cycles_with_commands", std::to_string(with_commands) + " of " +
                                                             std::to_string(relay_cycles));
            int cycles = truth.play_on_cycles[a.unum];
            EXPECT_GT(cycles, HALF_CYCLES / 4) << what << " " << a.name;
            EXPECT_GT(truth.with_body_command[a.unum], 0) << what << " " << a.name;
        }
    }

    std::string dir;
    std::vector<AgentRun> agents;
    pid_t pitch = -1;
    std::unique_ptr<match::Relay> relay;
};

}  // namespace

TEST_F(NetworkFaults, LostDatagrams)
{
    start({"--loss", "0.1"});
    expect_played_through("10 % loss", true);
}

TEST_F(NetworkFaults, DuplicatedDatagrams)
{
    start({"--duplicate", "0.3"});
    expect_played_through("30 % duplicated");
}

TEST_F(NetworkFaults, ReorderedDatagrams)
{
    start({"--reorder", "0.3"});
    expect_played_through("30 % reordered");
}

TEST_F(NetworkFaults, StalledCycle)
{
    start({"--delay-cycle", "40", "--delay-steps", "5"});
    expect_played_through("5 steps stalled");
}

TEST_F(NetworkFaults, VanishedServerLeavesThePlayerQuietUntilTerminated)
{
    constexpr int VANISH_AT = 40;
    start({"--vanish-at", std::to_string(VANISH_AT), "--vanish-linger", "5"});
    for (long until = match::now_ms() + 20000; match::now_ms() < until && relay->cycle(0) < VANISH_AT;)
        usleep(20000);
    ASSERT_GE(relay->cycle(0), VANISH_AT);
    usleep(500000);
    relay->mark_silence();
    std::vector<long> before;
    for (const AgentRun &a : agents)
        before.push_back(match::cpu_ticks(a.pid));
    constexpr long WINDOW_MS = 2000;
    usleep(WINDOW_MS * 1000);
    long ticks_per_second = sysconf(_SC_CLK_TCK);
    for (std::size_t i = 0; i < agents.size(); ++i) {
        long used = match::cpu_ticks(agents[i].pid) - before[i];
        // A waiting player uses next to nothing; a busy loop would use the whole window.
        EXPECT_LT(used, ticks_per_second * WINDOW_MS / 1000 / 10) << agents[i].name << " used " << used << " ticks";
        kill(agents[i].pid, SIGTERM);
    }
    finish_agents(5000);
    for (std::size_t i = 0; i < agents.size(); ++i) {
        const AgentRun &a = agents[i];
        EXPECT_EQ(a.status, SIGTERM) << a.name << "\n" << a.err;
        EXPECT_NE(a.err.find(a.name + " (#" + std::to_string(a.unum) + ") termination ok."), std::string::npos)
            << a.err;
        EXPECT_NE(a.err.find("Time usage statistic"), std::string::npos) << a.err;
        // Decisions go on at the safety period's pace, not in a flood.
        EXPECT_GT(relay->sent_after_silence(static_cast<int>(i)), 0) << a.name;
        std::string when;
        auto [excess, cycle] = relay->excess_body_commands(static_cast<int>(i), &when);
        EXPECT_EQ(excess, 0) << a.name << ": " << excess << " body commands too many in cycle " << cycle << ", at "
                             << when;
        EXPECT_LT(relay->sent_after_silence(static_cast<int>(i)), WINDOW_MS / STEP_MS * 3) << a.name;
    }
}
