// The built agent against a scripted server: handshake, ports, the end of a run and its report.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <regex>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "support/scripted_server.h"

namespace {

// Left side, number 3, before the kick-off: the agent's info line must show these as side=1,
// unum=3 and mode=0.
const char *const INIT_REPLY = "(init l 3 before_kick_off)";

// Each test drives one real agent process, with the test itself playing the server on two ports:
// the configured one that gets the handshake and a player port that answers it. Tests that need
// several runs must finish the agent and reset its record themselves between rounds.
class AgentBinaryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        team = conf_team_name();
        player = conf_first_player();
        // A fatal failure here makes gtest skip the test body, so no agent is started with an
        // empty name.
        ASSERT_FALSE(team.empty());
        ASSERT_FALSE(player.empty());
    }
    // Runs even after a failed assertion has left the test early, so the agent is finished in that
    // case too.
    void TearDown() override { finish_agent(agent); }

    // Starts the agent, checks its handshake text and answers it from the player port.
    void connect(const std::vector<std::string> &args, const std::string &handshake,
                 const std::string &reply)
    {
        // A fatal assertion leaves only this helper, not the calling test, so later checks still
        // run after a failed connect and may fail as a consequence.
        ASSERT_TRUE(start_agent(agent, args));
        ASSERT_EQ(receive_handshake(agent), handshake);
        ASSERT_TRUE(send_to_agent(agent, reply));
    }

    // The port is taken from the running fixture, so the expected text is built anew for each
    // agent.
    std::string connection_line() const
    {
        return "Init connection with server => 127.0.0.1 : " + std::to_string(agent.init_port.port) +
               " ...";
    }

    // The report of a run that never received a sensor message.
    std::vector<std::string> quiet_report(const std::string &name, int unum) const
    {
        // The lines are compared as whole strings, so the padding of the counters has to match to
        // the blank.
        const std::string zeros = " kick=   0  dash=   0  turn=   0  catch=   0  say=   0 changes=   0";
        return {
            name + " (#" + std::to_string(unum) + ") termination ok.",
            "Stamina = 8000.00, effort = 1.0000 and possible recovery = 1.0000.",
            "All sends 0, faults 0, stop time 0 and miss time for stat 0.",
            "Sended  :" + zeros,
            "Accepted:" + zeros,
            "MissTime:" + zeros,
            "SayComStat: tried = 0, sended = 0, expired = 0.",
            "Time usage statistic: min / avg / max / dev in ms.",
            "Decide:  0.00 /  0.00 /  0.00 /  0.00",
            "See   :  0.00 /  0.00 /  0.00 /  0.00",
        };
    }

    // The complete expected error output in order: connection line, info line, then the ten report
    // lines. Since callers compare the whole list, one extra or missing line fails the test.
    std::vector<std::string> run_lines(const std::string &info, const std::string &name, int unum) const
    {
        std::vector<std::string> lines = {connection_line(), info};
        for (const std::string &l : quiet_report(name, unum))
            lines.push_back(l);
        return lines;
    }

    // Nothing arrives at the configured port after the handshake, "(bye)\n" at the reply's port.
    void expect_bye_on_player_port()
    {
        std::string text;
        ASSERT_TRUE(peer_receive(agent.player_port, text, 2000));
        EXPECT_EQ(text, "(bye)\n");
        // A second datagram on this port would show up here, so exactly one bye is accepted.
        EXPECT_EQ(peer_drain(agent.player_port, 50), "");
        EXPECT_EQ(peer_drain(agent.init_port, 50), "") << "later commands go to the reply's port";
    }

    std::string team, player;
    AgentProcess agent;
};

}  // namespace

TEST_F(AgentBinaryTest, TimeOverEndsTheRunWithTheReportAndBye)
{
    connect({"-n", player}, "(init " + team + " (version 6.050))", INIT_REPLY);
    // Sent through the same helper as the reply, so it reaches the agent from the port that
    // answered the handshake.
    ASSERT_TRUE(send_to_agent(agent, "(hear 0 referee time_over)"));
    EXPECT_EQ(wait_agent(agent), 0);
    EXPECT_EQ(lines_of(agent.err),
              run_lines("Init info: team=" + team + " unum=3 side=1 mode=0", player, 3));
    expect_bye_on_player_port();
    EXPECT_EQ(agent.out, "");
}

TEST_F(AgentBinaryTest, GoalieAsksForTheGoalieForm)
{
    connect({"-g", "-n", player}, "(init " + team + " (version 6.050) (goalie))",
            "(init r 11 play_on)");
    // This run is ended by time_up instead of time_over, so both referee texts are covered as ends
    // of a run.
    ASSERT_TRUE(send_to_agent(agent, "(hear 0 referee time_up)"));
    EXPECT_EQ(wait_agent(agent), 0);
    std::vector<std::string> err = lines_of(agent.err);
    // Fatal, because the next checks index up to err[2].
    ASSERT_GE(err.size(), 3u);
    EXPECT_EQ(err[1], "Init info: team=" + team + " unum=11 side=2 mode=1");
    EXPECT_EQ(err[2], player + " (#11) termination ok.");
    expect_bye_on_player_port();
}

TEST_F(AgentBinaryTest, ReconnectKeepsTheGivenNumber)
{
    // The reply to a reconnect carries no number, so the 5 expected below can only come from the
    // -r argument.
    connect({"-n", player, "-r", "5"}, "(reconnect " + team + " 5)", "(reconnect r play_on)");
    ASSERT_TRUE(send_to_agent(agent, "(hear 0 referee time_over)"));
    EXPECT_EQ(wait_agent(agent), 0);
    EXPECT_EQ(lines_of(agent.err),
              run_lines("Init info: team=" + team + " unum=5 side=2 mode=1", player, 5));
    expect_bye_on_player_port();
}

TEST_F(AgentBinaryTest, TerminationAndInterruptEndWithTheirNumberAfterTheReport)
{
    for (int sig : {SIGTERM, SIGINT}) {
        // Ends the previous round's process before its record is overwritten. In the first round
        // no agent has been started yet, so finish_agent has to cope with a fresh record.
        finish_agent(agent);
        agent = AgentProcess{};
        connect({"-n", player}, "(init " + team + " (version 6.050))", INIT_REPLY);
        // Signals are held from the start, so this one waits until the agent is running.
        kill(agent.pid, sig);
        // The agent handles the signal and exits by itself with the signal's number as its status,
        // after the same report as at a normal end.
        EXPECT_EQ(wait_agent(agent), sig) << sig;
        EXPECT_EQ(lines_of(agent.err),
                  run_lines("Init info: team=" + team + " unum=3 side=1 mode=0", player, 3))
            << sig;
        expect_bye_on_player_port();
    }
}

// The first two replies refuse the init. The other two look like acceptances but do not fit: one
// names a side that is neither l nor r, the other answers an init with a reconnect. All four must
// lead to the same end.
TEST_F(AgentBinaryTest, FailedHandshakeEndsWithoutBye)
{
    struct Case {
        const char *reply;
        bool from_init_port;  // failed inits are answered from the configured port
    } cases[] = {
        {"(error no_more_team_or_player_or_goalie)", true},
        {"(error illegal_teamname)", true},
        {"(init x 3 before_kick_off)", false},
        {"(reconnect l 3 before_kick_off)", false},
    };
    // The number in brackets is matched as any run of digits, so the test does not depend on its
    // value.
    const std::regex init_error(R"(Error in init\(\d+\): Unable init connect with server\.)");
    const std::regex agent_error(R"(Error in agent\(\d+\): Agent: unable init server\.)");
    for (const Case &c : cases) {
        finish_agent(agent);
        agent = AgentProcess{};
        ASSERT_TRUE(start_agent(agent, {"-n", player}));
        ASSERT_EQ(receive_handshake(agent), "(init " + team + " (version 6.050))");
        // The sender matters: a refusal comes from the port the agent wrote to, an acceptance from
        // the new player port.
        const UdpPeer &from = c.from_init_port ? agent.init_port : agent.player_port;
        ASSERT_TRUE(peer_send(from, agent.agent_port, c.reply));
        EXPECT_EQ(wait_agent(agent), 255) << c.reply;
        std::vector<std::string> err = lines_of(agent.err);
        // Three lines exactly, which also shows that no exit report is printed when the handshake
        // fails.
        ASSERT_EQ(err.size(), 3u) << agent.err;
        EXPECT_EQ(err[0], connection_line());
        EXPECT_TRUE(std::regex_match(err[1], init_error)) << err[1];
        EXPECT_TRUE(std::regex_match(err[2], agent_error)) << err[2];
        // Both ports are checked, because a bye sent to either would be wrong without a
        // connection.
        EXPECT_EQ(peer_drain(agent.init_port, 50), "") << c.reply;
        EXPECT_EQ(peer_drain(agent.player_port, 50), "") << c.reply;
    }
}

TEST_F(AgentBinaryTest, DatagramFromAnotherAddressIsIgnored)
{
    connect({"-n", player}, "(init " + team + " (version 6.050))", INIT_REPLY);
    // Another loopback address, so the datagram differs from the server's in its host and not just
    // in its port.
    UdpPeer stranger = open_peer("127.0.0.2");
    ASSERT_GE(stranger.fd, 0);
    // Were it read, the run would end here and "(bye)" would go to the stranger's port.
    ASSERT_TRUE(peer_send(stranger, agent.agent_port, "(hear 0 referee time_over)"));
    // The real server ends the run after the stranger's attempt, so the agent has had the foreign
    // datagram queued first. Its exit and its bye to the player port show that it still listens to
    // the right peer.
    ASSERT_TRUE(send_to_agent(agent, "(hear 0 referee time_up)"));
    EXPECT_EQ(wait_agent(agent), 0);
    expect_bye_on_player_port();
    EXPECT_EQ(peer_drain(stranger, 50), "");
    close_peer(stranger);
}

TEST_F(AgentBinaryTest, WithoutArgumentsTheUsageIsShownAndTheFirstPlayerStarts)
{
    // With no -n argument the handshake still goes out, and the usage text on standard output is
    // followed by a normal run.
    connect({}, "(init " + team + " (version 6.050))", INIT_REPLY);
    ASSERT_TRUE(send_to_agent(agent, "(hear 0 referee time_over)"));
    EXPECT_EQ(wait_agent(agent), 0);
    EXPECT_EQ(agent.out,
              "Usage : agent -n Name [-g][-r Unum][-h server_host]\n"
              "        -r = for reconnect\n"
              "        -g = for goalie\n"
              " where <Name> one of descripted in section [Players] of team.conf\n"
              "Use default parameters.\n");
    // The name is expected to be empty here, so the report's first line begins with the blank
    // before the number.
    EXPECT_EQ(lines_of(agent.err),
              run_lines("Init info: team=" + team + " unum=3 side=1 mode=0", "", 3));
    expect_bye_on_player_port();
}

TEST_F(AgentBinaryTest, ConfigurationFailureEndsBeforeAnyTraffic)
{
    // The name is 17 characters long, one more than SelfState::name can hold together with its
    // terminator.
    ASSERT_TRUE(start_agent(agent, {"-n", "NameOfSeventeenCh"}));
    EXPECT_EQ(wait_agent(agent), 255);
    std::vector<std::string> err = lines_of(agent.err);
    // Calling back() on an empty vector is undefined, so this check has to be fatal. Earlier lines
    // may say anything; only the last one is compared.
    ASSERT_FALSE(err.empty());
    EXPECT_TRUE(std::regex_match(err.back(), std::regex(R"(Error in agent\(\d+\): Agent: unable init cfg\.)")))
        << agent.err;
    // Nothing at the configured port means that the agent gave up before sending its handshake.
    EXPECT_EQ(peer_drain(agent.init_port, 50), "");
}

TEST_F(AgentBinaryTest, SilentServerDoesNotKeepTheHandshakeFromBeingStopped)
{
    for (int sig : {SIGTERM, SIGINT}) {
        finish_agent(agent);
        agent = AgentProcess{};
        ASSERT_TRUE(start_agent(agent, {"-n", player}));
        // Receiving the handshake first makes sure that the agent is already waiting for the reply
        // when the signal arrives.
        ASSERT_EQ(receive_handshake(agent), "(init " + team + " (version 6.050))");
        kill(agent.pid, sig);
        // Unlike in a running agent, where the signal leads to a report and a normal exit, here it
        // must kill the process outright. The raw status is checked next, since it also names the
        // signal.
        EXPECT_EQ(wait_agent(agent, 3000), -1) << "ended by the signal, not by itself";
        EXPECT_TRUE(WIFSIGNALED(agent.status) && WTERMSIG(agent.status) == sig) << sig;
        EXPECT_EQ(peer_drain(agent.init_port, 50), "") << "no bye without a connection";
    }
}

namespace {

// Everything left in a pipe whose writers are all gone.
std::string read_pipe(int fd)
{
    std::string out;
    char buf[65536];
    ssize_t n;
    // read returns 0 only once every write end is closed; with a writer left it would block. A
    // read error ends the loop as well and keeps what was collected so far.
    while ((n = read(fd, buf, sizeof buf)) > 0)
        out.append(buf, static_cast<std::size_t>(n));
    return out;
}

}  // namespace

// A flood of malformed see and sense_body datagrams while standard output is a pipe nobody
// reads until the end: the report lines are limited, nothing blocks, the referee's time_over
// still ends the run, and the exit report counts what was dropped by kind.
TEST_F(AgentBinaryTest, StormOfBadMessagesWithAnUnreadPipeEndsAtTimeOver)
{
    // The two bad messages alternate, so 10000 of each are sent.
    constexpr int STORM = 20000;
    const std::string bad_see = "(see 5 ((b) 1 2) ((x) 3 4))";
    const std::string bad_body = "(sense_body 5 (view_mode high normal) (" + std::string(400, 'q') + " 1))";
    // The groups are the dropped sees, the dropped sense_bodys and the report lines left out. The
    // zeros are literal, so a message counted as other, a receive error or a lost line makes the
    // match fail.
    const std::regex counts(R"(Dropped messages: see = (\d+), sense_body = (\d+), other = 0, receive errors = 0; )"
                            R"(report lines left out = (\d+), lost = 0\.)");
    for (bool stderr_too : {false, true}) {
        SCOPED_TRACE(stderr_too ? "standard output and error one unread pipe" : "standard output an unread pipe");
        finish_agent(agent);
        agent = AgentProcess{};
        int p[2];
        // Close-on-exec keeps these two descriptors from surviving in the agent, where a stray
        // copy could hold the pipe open.
        ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
        AgentFiles files;
        files.stdout_fd = p[1];
        // In the second round both streams share the pipe, so the exit report must get through it
        // as well.
        if (stderr_too)
            files.stderr_fd = p[1];
        ASSERT_TRUE(start_agent(agent, {"-n", player}, files));
        // The test's own write end has to go, or read_pipe would never see the end of the data.
        close(p[1]);
        ASSERT_EQ(receive_handshake(agent), "(init " + team + " (version 6.050))");
        ASSERT_TRUE(send_to_agent(agent, INIT_REPLY));
        for (int i = 0; i < STORM; ++i) {
            ASSERT_TRUE(send_to_agent(agent, i % 2 ? bad_body : bad_see));
            // A pause after each 200 messages, 100 in all, lets the agent catch up with its
            // socket.
            if (i % 200 == 199)
                usleep(2000);  // the flood, not the socket's buffer, is what is under test
        }
        for (int i = 0; i < 5; ++i) {  // a lone time_over might drown in the last of the flood
            ASSERT_TRUE(send_to_agent(agent, "(hear 0 referee time_over)"));
            usleep(20000);
        }
        EXPECT_EQ(wait_agent(agent), 0) << "blocked on its output";
        // Read only after the agent has ended, so nothing drained the pipe during the storm; an
        // agent that blocked on a full pipe would have failed the wait above.
        std::string piped = read_pipe(p[0]);
        close(p[0]);
        // 64 KiB is the usual capacity of a Linux pipe, so the output has to stay below what fits
        // without a reader.
        EXPECT_LT(piped.size(), 64u * 1024u);
        EXPECT_NE(piped.find("scan_visual_info: miss obj\n"), std::string::npos);
        // Only the start of the long name is matched, which leaves the agent free to shorten the
        // rest.
        EXPECT_NE(piped.find("Illegal sense_body info:(qqq"), std::string::npos);
        // The exit report goes to standard error, which is the pipe in the second round and
        // agent.err in the first.
        std::string report = stderr_too ? piped : agent.err;
        EXPECT_NE(report.find(player + " (#3) termination ok."), std::string::npos) << report.substr(0, 2000);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(report, m, counts)) << report.substr(report.size() > 2000 ? report.size() - 2000 : 0);
        unsigned long sees = std::stoul(m[1]), bodies = std::stoul(m[2]), left_out = std::stoul(m[3]);
        EXPECT_GT(sees, 0u);
        EXPECT_GT(bodies, 0u);
        // An upper bound rather than equality, since UDP may lose datagrams before the agent reads
        // them.
        EXPECT_LE(sees + bodies, static_cast<unsigned long>(STORM));
        // More than zero shows that the limit on report lines really took effect in this storm.
        EXPECT_GT(left_out, 0u);
    }
}

// A server that says nothing for its patience is taken as gone: one line, the exit report, its
// own status, "(bye)". The wait before the kick-off is the longer one.
TEST_F(AgentBinaryTest, SilentServerIsTakenAsGone)
{
    // The reply's play mode selects which patience applies, and silence_ms is the one expected to
    // run out.
    struct Case {
        const char *reply;
        int silence_ms;
    } cases[] = {
        {"(init l 3 before_kick_off)", 1500},
        {"(init l 3 play_on)", 300},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        finish_agent(agent);
        agent = AgentProcess{};
        AgentFiles files;
        // Both waits are set short to keep the test quick, yet far enough apart to tell which one
        // the agent used.
        files.server_conf_tail = "server_silence 300\nserver_silence_before_kick_off 1500\n";
        ASSERT_TRUE(start_agent(agent, {"-n", player}, files));
        ASSERT_EQ(receive_handshake(agent), "(init " + team + " (version 6.050))");
        ASSERT_TRUE(send_to_agent(agent, c.reply));
        if (c.silence_ms > 1000) {
            // 600 ms lies beyond the 300 of a running game but well below the 1500 before the
            // kick-off, so an agent using the wrong limit would already be gone.
            usleep(600000);  // twice the in-play patience
            int status;
            // With WNOHANG, 0 means the child is still running. Nothing is reaped in that case, so
            // wait_agent can still collect the exit status afterwards.
            EXPECT_EQ(waitpid(agent.pid, &status, WNOHANG), 0) << "gone before its patience ran out";
        }
        EXPECT_EQ(wait_agent(agent), 69);
        std::vector<std::string> want = run_lines("Init info: team=" + team + " unum=3 side=1 mode=" +
                                                      (c.silence_ms > 1000 ? "0" : "1"),
                                                  player, 3);
        // Goes in behind the connection and info lines and ahead of the exit report, which fixes
        // when the agent has to print it.
        want.insert(want.begin() + 2, "Server gone: no message for " + std::to_string(c.silence_ms) + " ms.");
        EXPECT_EQ(lines_of(agent.err), want);
        expect_bye_on_player_port();
    }
}
