// Two field players, against pitch's chasers or alone on the real server, with faults on the way
// from the server: lost, duplicated and reordered datagrams, a stalled cycle, and the server
// vanishing (pitch makes the faults itself; on the real server the relay makes them). The agents
// keep deciding, send at most one body command per cycle, and end cleanly; once the server is
// gone they stay quiet, and after their patience with it they end by themselves with their report
// and the server-gone status.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "game_log_truth.h"
#include "match_harness.h"
#include "server_choice.h"
#include "support/real_server.h"

namespace {

constexpr int STEP_MS = 40;  // on both servers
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

// The faults of one scenario, as pitch's options or as the relay's.
struct Faults {
    double loss = 0, duplicate = 0, reorder = 0;
    int stall_at = -1, stall_steps = 3;
    int vanish_at = -1, vanish_linger = 30;

    std::vector<std::string> pitch_options() const
    {
        std::vector<std::string> o;
        auto add = [&o](const char *name, const std::string &v) { o.insert(o.end(), {name, v}); };
        if (loss > 0)
            add("--loss", std::to_string(loss));
        if (duplicate > 0)
            add("--duplicate", std::to_string(duplicate));
        if (reorder > 0)
            add("--reorder", std::to_string(reorder));
        if (stall_at >= 0)
            add("--delay-cycle", std::to_string(stall_at)), add("--delay-steps", std::to_string(stall_steps));
        if (vanish_at >= 0)
            add("--vanish-at", std::to_string(vanish_at)), add("--vanish-linger", std::to_string(vanish_linger));
        return o;
    }
    match::LinkFaults relay() const { return {loss, duplicate, reorder, stall_at, stall_steps, vanish_at}; }
};

class NetworkFaults : public ::testing::TestWithParam<Server> {
protected:
    void SetUp() override
    {
        if (GetParam() == Server::rcssserver && find_rcssserver().empty())
            GTEST_SKIP() << rcssserver_missing();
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
        stop_real_server(real);
        relay.reset();
        std::string cmd = "rm -rf '" + dir + "'";
        if (std::system(cmd.c_str()) != 0)
            ADD_FAILURE() << "could not remove " << dir;
    }

    // Starts the server (pitch with the fault options), then the agents one after the other (so
    // that their numbers follow their order); conf_tail is added to their server.conf.
    void start(const Faults &faults, const std::string &conf_tail = "")
    {
        unsigned short port = 0;
        if (GetParam() == Server::pitch) {
            port = match::free_port();
            std::vector<std::string> args = {PITCH_BINARY, "--port", std::to_string(port), "--step-ms",
                                             std::to_string(STEP_MS), "--halves", "1", "--half-cycles",
                                             std::to_string(HALF_CYCLES), "--team-size", "2", "--opponent", "chasers",
                                             "--kickoff-wait", "100", "--complete-wait", "25", "--game-over-wait", "10",
                                             "--seed", "11", "--truth", dir + "/truth.jsonl", "--quiet"};
            for (const std::string &o : faults.pitch_options())
                args.push_back(o);
            pitch = match::spawn(args, dir, dir + "/pitch.out", dir + "/pitch.err");
            ASSERT_GT(pitch, 0);
            for (long until = match::now_ms() + 20000; match::now_ms() < until && !match::port_taken(port);)
                usleep(5000);  // a busy machine may be slow to start it
            ASSERT_TRUE(match::port_taken(port)) << "pitch did not bind port " << port;
            half_cycles = HALF_CYCLES;
            relay = std::make_unique<match::Relay>(static_cast<int>(agents.size()), port, STEP_MS);
        } else {
            RealServerSetup setup;
            setup.step_ms = STEP_MS;
            setup.half_cycles = HALF_CYCLES;
            setup.connect_wait = 100;
            setup.game_over_wait = 10;
            ASSERT_TRUE(start_real_server(real, dir + "/rcssserver", setup));
            port = real.port;
            half_cycles = real.half_cycles;
            relay = std::make_unique<match::Relay>(static_cast<int>(agents.size()), port, STEP_MS, faults.relay());
        }
        for (std::size_t i = 0; i < agents.size(); ++i) {
            AgentRun &a = agents[i];
            std::string home = dir + "/" + a.name;
            ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
            match::write_file(home + "/server.conf",
                              match::server_conf(relay->agent_port(static_cast<int>(i)), STEP_MS) + conf_tail);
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
        int timeout_ms = half_cycles * STEP_MS * 4 + 20000;
        if (GetParam() == Server::pitch) {
            EXPECT_EQ(match::wait_exit(pitch, timeout_ms), 0) << what;
            pitch = -1;
        } else {
            EXPECT_TRUE(wait_real_server(real, timeout_ms)) << what;
            EXPECT_TRUE(WIFEXITED(real.status) && WEXITSTATUS(real.status) == 0) << what << " status " << real.status;
        }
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
        match::TruthCounts truth = GetParam() == Server::pitch ? match::count_truth(dir + "/truth.jsonl")
                                                               : match::count_truth(game_log_lines());
        EXPECT_GE(truth.last_cycle, half_cycles) << what;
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
            // Alone on the real server's field our pair scores within a few dozen cycles, and each
            // goal stops play for some 150 (the wait after it, then the kick-off of a side that is
            // not there, dropped after 100): play_on is a smaller share there.
            int cycles = truth.play_on_cycles[a.unum];
            EXPECT_GT(cycles, half_cycles / (GetParam() == Server::pitch ? 4 : 8)) << what << " " << a.name;
            EXPECT_GT(truth.with_body_command[a.unum], 0) << what << " " << a.name;
        }
    }

    // The real server's whole game log, once it has ended.
    std::vector<TruthLine> game_log_lines()
    {
        GameLogTruth log;
        log.rcg_path = real_game_log(real);
        log.rcl_path = real_text_log(real);
        std::vector<TruthLine> lines;
        poll_game_log(log, lines);
        return lines;
    }

    std::string dir;
    std::vector<AgentRun> agents;
    pid_t pitch = -1;
    RealServer real;
    int half_cycles = HALF_CYCLES;
    std::unique_ptr<match::Relay> relay;
};

}  // namespace

TEST_P(NetworkFaults, LostDatagrams)
{
    Faults f;
    f.loss = 0.1;
    start(f);
    expect_played_through("10 % loss", true);
}

TEST_P(NetworkFaults, DuplicatedDatagrams)
{
    Faults f;
    f.duplicate = 0.3;
    start(f);
    expect_played_through("30 % duplicated");
}

TEST_P(NetworkFaults, ReorderedDatagrams)
{
    Faults f;
    f.reorder = 0.3;
    start(f);
    expect_played_through("30 % reordered");
}

// On pitch the whole server stalls; on the real server the link to the players goes dead for
// those steps while the game goes on.
TEST_P(NetworkFaults, StalledCycle)
{
    Faults f;
    f.stall_at = 40;
    f.stall_steps = 5;
    start(f);
    expect_played_through("5 steps stalled");
}

TEST_P(NetworkFaults, VanishedServerLeavesThePlayerQuietThenGone)
{
    constexpr int VANISH_AT = 40;
    constexpr int SILENCE_MS = 4000;  // longer than the quiet window below, which starts 0.5 s in
    Faults f;
    f.vanish_at = VANISH_AT;
    start(f, "server_silence " + std::to_string(SILENCE_MS) + "\n");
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
    }
    // The generous limit only keeps a fault from hanging the test.
    finish_agents(SILENCE_MS + 20000);
    for (std::size_t i = 0; i < agents.size(); ++i) {
        const AgentRun &a = agents[i];
        EXPECT_EQ(a.status, 69) << a.name << "\n" << a.err;
        std::size_t gone = a.err.find("Server gone: no message for " + std::to_string(SILENCE_MS) + " ms.\n");
        std::size_t report = a.err.find(a.name + " (#" + std::to_string(a.unum) + ") termination ok.");
        ASSERT_NE(gone, std::string::npos) << a.err;
        ASSERT_NE(report, std::string::npos) << a.err;
        EXPECT_LT(gone, report) << "the line comes before the report";
        EXPECT_NE(a.err.find("Time usage statistic"), std::string::npos) << a.err;
        // Decisions go on at the safety period's pace, not in a flood.
        EXPECT_GT(relay->sent_after_silence(static_cast<int>(i)), 0) << a.name;
        std::string when;
        auto [excess, cycle] = relay->excess_body_commands(static_cast<int>(i), &when);
        EXPECT_EQ(excess, 0) << a.name << ": " << excess << " body commands too many in cycle " << cycle << ", at "
                             << when;
        EXPECT_LT(relay->sent_after_silence(static_cast<int>(i)), (WINDOW_MS + SILENCE_MS) / STEP_MS * 3) << a.name;
    }
}

INSTANTIATE_TEST_SUITE_P(OnBothServers, NetworkFaults, ::testing::Values(Server::pitch, Server::rcssserver),
                         [](const ::testing::TestParamInfo<Server> &i) { return std::string(server_name(i.param)); });
