// A recorded stretch of a real match, replayed through the receive road and the decision step:
// the commands must be the ones listed beside the recording. Work that only makes the cycle
// cheaper must leave every one of them as it was.
//
// A .stream file holds what one player read, in order: "R <datagram>" for each datagram and
// "A" where the decision alarm fired. The .commands file beside it lists each datagram the
// player sent, after the number of stream lines read before it. A run writes what it got to
// replay-<name>.commands in the working directory; when decisions change on purpose, that file
// becomes the new list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "agent/cycle_timer.h"
#include "agent/startup.h"
#include "behaviours/goalkeeping.h"
#include "behaviours/positioning.h"
#include "behaviours/set_plays.h"
#include "behaviours/shooting.h"
#include "init/command_line.h"
#include "init/server_params.h"
#include "init/team_config.h"
#include "log/run_statistics.h"
#include "net/udp_transport.h"
#include "sensoric/sensor_intake.h"
#include "skills/dribbling.h"
#include "skills/interception.h"
#include "support/agent_link.h"
#include "world/body_model.h"
#include "world/self_localisation.h"
#include "world/world_state.h"

namespace {

struct Recording {
    const char *name;    // the files' stem under tests/data/replay
    const char *player;  // the name on the command line
    int goalie;
    int unum;
    int side;
};

const Recording recordings[] = {
    {"midfielder", "Kittiwake", 0, 8, 1},
    {"goalie", "Albatross", 1, 1, 1},
};

std::string data_path(const char *name, const char *ext)
{
    return std::string(SOURCE_DIR) + "/tests/data/replay/" + name + ext;
}

std::vector<std::string> read_lines(const std::string &path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool readable(int fd, int timeout_ms)
{
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, timeout_ms) == 1;
}

std::string escaped(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out;
}

// The player as start-up leaves it after the handshake, configured from the team's conf/.
void start_player(const Recording &r)
{
    std::memset(static_cast<void *>(&world), 0, sizeof world);
    std::memset(static_cast<void *>(&server_params), 0, sizeof server_params);
    std::memset(static_cast<void *>(&team_config), 0, sizeof team_config);
    std::memset(static_cast<void *>(&command_line), 0, sizeof command_line);
    run_stats = RunStatistics{};
    // What the skills and behaviours keep between cycles starts empty, as in a new process.
    sensor_slots = SensorSlots{};
    intake_handlers = {process_see, process_sense_body};
    dribble_state = DribbleState{};
    intercept_leaves_field = 0;
    intercept_state = InterceptState{};
    search_state = SearchState{};
    after_catch_state = AfterCatchState{};
    scan_state = ScanState{};
    kickin_state = KickinState{};
    with_ball_busy = 0;
    go_to_state = GoToState{};
    positioning_state = PositioningState{};
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir((std::string(SOURCE_DIR) + "/conf").c_str()), 0);
    std::vector<std::string> args = {"agent", "-n", r.player};
    if (r.goalie)
        args.push_back("-g");
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    int config = init_config(static_cast<int>(argv.size()), argv.data());
    ASSERT_EQ(chdir(cwd), 0);
    ASSERT_EQ(config, 0);
    SelfState &me = world.self;
    std::strcpy(me.name, command_line.player_name);
    me.is_goalie = command_line.goalie;
    me.unum = r.unum;
    me.player_index = static_cast<int>(team_config.player_index);
    me.formations = team_config.formations;
    me.current_formation = team_config.current_formation;
    world.side = r.side;
    world.field.play_mode = PM_BEFORE_KICK_OFF;
    init_self();
    decision_enabled = 1;
    signals_blocked = 0;
    std::srand(1);
}

class Replay : public ::testing::TestWithParam<Recording> {};

TEST_P(Replay, SameCommandsFromTheSameStream)
{
    const Recording &r = GetParam();
    std::vector<std::string> stream = read_lines(data_path(r.name, ".stream"));
    std::vector<std::string> expected = read_lines(data_path(r.name, ".commands"));
    ASSERT_GT(stream.size(), 1000u);

    IgnoredTimer quiet_timer;  // the sense_body arms the timer; the stream says when it fired
    start_player(r);
    AgentLink link = open_agent_link();
    std::vector<std::string> got;
    std::string reply;
    const unsigned sent_before = connection.datagrams_sent;
    for (std::size_t i = 0; i < stream.size(); ++i) {
        const std::string &line = stream[i];
        if (line == "A") {
            alarm_step();
        } else if (line.size() > 2 && line.compare(0, 2, "R ") == 0) {
            ASSERT_TRUE(peer_send(link.server, link.agent_port, line.substr(2)));
            // Loopback delivery may lag the send on a busy machine: read only once it is there.
            ASSERT_TRUE(readable(connection.socket, 2000)) << "stream line " << i + 1;
            receive_sensor_batch();
        }
        // Every datagram the player sent is taken here, however late it comes in.
        while (got.size() < connection.datagrams_sent - sent_before &&
               peer_receive(link.server, reply, 2000))
            got.push_back(std::to_string(i + 1) + " " + escaped(reply));
        ASSERT_EQ(got.size(), connection.datagrams_sent - sent_before) << "stream line " << i + 1;
    }
    close_agent_link(link);

    std::ofstream(std::string("replay-") + r.name + ".commands") << [&] {
        std::string all;
        for (const std::string &g : got)
            all += g + "\n";
        return all;
    }();
    ASSERT_GT(got.size(), 300u);
    ASSERT_EQ(got.size(), expected.size()) << "commands sent: " << got.size();
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], expected[i]) << "command " << i;
}

INSTANTIATE_TEST_SUITE_P(Recorded, Replay, ::testing::ValuesIn(recordings),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
