// One player against pitch and against the real server: what it receives goes through the real
// intake in this process, a scripted walk of moves, turns, dashes and neck turns goes out through
// the real senders, and the world model is compared with the truth (pitch's ground truth, the
// real server's game log).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "agent/command_sending.h"
#include "agent/startup.h"
#include "init/server_params.h"
#include "init/team_config.h"
#include "net/client_commands.h"
#include "net/play_modes.h"
#include "net/udp_transport.h"
#include "pitch_match.h"
#include "sensoric/sensor_intake.h"
#include "world/body_model.h"
#include "world/geometry.h"
#include "world/world_state.h"

namespace {

constexpr int HALF_CYCLES = 150;
constexpr int KICKOFF_WAIT = 30;

// The agent's view of one cycle, taken when the next sense_body arrives.
struct Sample {
    int cycle;
    double x, y, body;  // body in degrees
    int ball_seen;      // the ball was seen in this cycle
    double ball_x, ball_y;
};

struct Truth {
    double x, y, body;
    double ball_x, ball_y;
};

std::vector<Sample> samples;
int stopped_cycles;  // sense_bodies before the kick-off

double number_after(const std::string &line, std::size_t from, const char *key)
{
    std::size_t p = line.find(key, from);
    return p == std::string::npos ? NAN : std::strtod(line.c_str() + p + std::strlen(key), nullptr);
}

// cycle -> truth, for the one left player once the match is on.
std::map<int, Truth> truth_of(const std::vector<TruthLine> &lines)
{
    std::map<int, Truth> out;
    for (const TruthLine &t : lines) {
        if (t.cycle < 1 || t.mode == "before_kick_off")
            continue;
        for (const TruthPlayer &p : t.players)
            if (p.side == 'l' && p.unum == 1)
                out[t.cycle] = {p.x, p.y, p.body, t.ball_x, t.ball_y};
    }
    return out;
}

// The same from pitch's ground truth file.
std::map<int, Truth> read_truth(const std::string &path)
{
    std::map<int, Truth> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        int cycle = static_cast<int>(number_after(line, 0, "\"cycle\":"));
        if (cycle < 1 || line.find("\"mode\":\"before_kick_off\"") != std::string::npos)
            continue;
        std::size_t ball = line.find("\"ball\":");
        std::size_t me = line.find("{\"side\":\"l\",\"unum\":1,");
        if (ball == std::string::npos || me == std::string::npos)
            continue;
        Truth t;
        t.ball_x = number_after(line, ball, "\"x\":");
        t.ball_y = number_after(line, ball, "\"y\":");
        t.x = number_after(line, me, "\"x\":");
        t.y = number_after(line, me, "\"y\":");
        t.body = number_after(line, me, "\"body\":");
        out[cycle] = t;
    }
    return out;
}

void empty_slot(CommandSlot &slot) { std::memset(static_cast<void *>(&slot), 0, sizeof slot); }

// The walk: a move and turns before kick-off, then dashes forwards and backwards, turns and
// neck turns in play.
void script_commands(int time)
{
    CommandSlot &body = world.slots.body_slot;
    CommandSlot &neck = world.slots.neck_slot;
    empty_slot(body);
    empty_slot(neck);
    if (world.field.play_mode == PM_BEFORE_KICK_OFF) {
        int k = stopped_cycles++;
        if (k == 2) {
            body.type = CMD_MOVE;
            body.move_x = -12;
            body.move_y = -6;
        } else if (k == 6) {
            body.type = CMD_TURN;
            body.turn_moment = deg_to_rad(50);
        } else if (k == 9) {
            neck.type = CMD_TURN_NECK;
            neck.neck_angle = deg_to_rad(-30);
        }
    } else {
        int phase = time % 24;
        if (phase < 8) {
            body.type = CMD_DASH;
            body.dash_power = 80;
        } else if (phase == 8) {
            body.type = CMD_TURN;
            body.turn_moment = deg_to_rad(70);
        } else if (phase < 16) {
            body.type = CMD_DASH;
            body.dash_power = 100;
        } else if (phase == 16) {
            body.type = CMD_TURN;
            body.turn_moment = deg_to_rad(-120);
        } else {
            body.type = CMD_DASH;
            body.dash_power = -60;
        }
        if (time % 10 == 3) {
            neck.type = CMD_TURN_NECK;
            neck.neck_angle = deg_to_rad(time % 20 == 3 ? 45 : -60);
        }
    }
    send_body_and_neck();
}

void sample_and_process(const SenseBodyInfo &sense)
{
    const SelfState &me = world.self;
    const BallState &b = world.field.ball;
    if (world.field.see_time >= 0 && !is_dir_err(me.body_dir) && me.body_time >= 1)
        samples.push_back({me.body_time, me.x, me.y, rad_to_deg(normalize_angle(me.body_dir)),
                           b.time == me.body_time && b.dist < 999, b.x, b.y});
    process_sense_body(sense);
    script_commands(sense.time);
}

// Every compared cycle beside its truth, for reading a failure afterwards.
void keep_samples(const std::string &path, const std::map<int, Truth> &truth)
{
    std::ofstream out(path);
    out << "cycle\tx\ty\tbody\ttrue_x\ttrue_y\ttrue_body\tpos_err\tdir_err\tball_seen\n";
    for (const Sample &s : samples) {
        auto it = truth.find(s.cycle);
        if (it == truth.end())
            continue;
        const Truth &t = it->second;
        out << s.cycle << '\t' << s.x << '\t' << s.y << '\t' << s.body << '\t' << t.x << '\t' << t.y << '\t'
            << t.body << '\t' << std::hypot(s.x - t.x, s.y - t.y) << '\t'
            << std::fabs(rad_to_deg(normalize_angle(deg_to_rad(s.body - t.body)))) << '\t' << s.ball_seen << '\n';
    }
}

pid_t start_pitch(unsigned short port, const std::string &truth)
{
    std::string port_text = std::to_string(port), step = std::to_string(step_ms_of(Server::pitch)),
                cycles = std::to_string(HALF_CYCLES), wait = std::to_string(KICKOFF_WAIT);
    pid_t pid = fork();
    if (pid == 0) {
        execl(PITCH_BINARY, PITCH_BINARY, "--port", port_text.c_str(), "--step-ms", step.c_str(), "--halves", "1",
              "--half-cycles", cycles.c_str(), "--kickoff-wait", wait.c_str(), "--team-size", "1", "--seed", "11",
              "--truth", truth.c_str(), "--quiet", static_cast<char *>(nullptr));
        _exit(127);
    }
    return pid;
}

class WorldModel : public ::testing::TestWithParam<Server> {
protected:
    void SetUp() override
    {
        if (GetParam() == Server::rcssserver && find_rcssserver().empty())
            GTEST_SKIP() << rcssserver_missing();
    }
};

TEST_P(WorldModel, ScriptedWalkMatchesTheGroundTruth)
{
    Server server = GetParam();
    const int step_ms = step_ms_of(server);
    // One file per process: other builds may run this test at the same time.
    std::string work = testing::TempDir() + "world_model_e2e." + std::to_string(getpid());
    std::string truth_path = work + ".truth.jsonl";
    unsigned short port = 0;
    pid_t pitch = -1;
    RealServer real;
    if (server == Server::pitch) {
        port = free_udp_port();
        pitch = start_pitch(port, truth_path);
        ASSERT_GT(pitch, 0);
        for (int i = 0; i < 2000 && !port_taken(port); i++)  // a busy machine may be slow to start it
            usleep(10000);
        ASSERT_TRUE(port_taken(port)) << "pitch did not bind port " << port;
    } else {
        // One player: the server kicks off KICKOFF_WAIT steps after its start.
        RealServerSetup setup;
        setup.half_cycles = HALF_CYCLES;
        setup.connect_wait = KICKOFF_WAIT;
        setup.game_over_wait = 10;
        ASSERT_TRUE(start_real_server(real, work + ".rcssserver", setup));
        ASSERT_EQ(real_half_cycles(HALF_CYCLES, step_ms), HALF_CYCLES);
        port = real.port;
    }

    // The player's own start-up, with our server.conf and a step to match the server's.
    ASSERT_EQ(chdir(SOURCE_DIR "/conf"), 0);
    ASSERT_EQ(load_server_params(), 0);
    server_params.simulator_step = step_ms * 1000;
    server_params.send_step = step_ms * 1500;
    server_params.recv_step = step_ms * 100;
    std::memset(static_cast<void *>(&world), 0, sizeof world);
    std::strcpy(team_config.team_name, "Testers");
    connection = open_socket("127.0.0.1", port);
    ASSERT_GE(connection.socket, 0);
    timeval wait = {2, 0};  // a silent pitch ends the run instead of blocking it
    setsockopt(connection.socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    InitReply reply = send_init(connection, team_config.team_name, PROTOCOL_VERSION, 0);
    ASSERT_EQ(reply.side, 1);
    world.side = reply.side;
    world.self.unum = reply.unum;
    world.field.play_mode = reply.play_mode;
    init_self();

    struct sigaction ignore{}, saved{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGALRM, &ignore, &saved);  // the intake arms the decision timer
    IntakeHandlers saved_handlers = intake_handlers;
    intake_handlers.sense_body = sample_and_process;
    samples.clear();
    stopped_cycles = 0;
    int idle = 0;
    while (!world.stop_flag && idle < 3)
        idle = receive_sensor_batch() ? 0 : idle + 1;
    intake_handlers = saved_handlers;
    itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &saved, nullptr);
    send_message(connection, "(bye)");
    close_connection(connection);
    std::map<int, Truth> truth;
    if (server == Server::pitch) {
        kill(pitch, SIGTERM);
        int status = 0;
        waitpid(pitch, &status, 0);
        truth = read_truth(truth_path);
    } else {
        EXPECT_TRUE(wait_real_server(real, 10000)) << "the server did not end after the match";
        stop_real_server(real);
        GameLogTruth log;
        log.rcg_path = real_game_log(real);
        log.rcl_path = real_text_log(real);
        std::vector<TruthLine> lines;
        poll_game_log(log, lines);
        truth = truth_of(lines);
        truth_path = log.rcg_path;
    }

    EXPECT_EQ(world.stop_flag, 1) << "the match ran to its end";
    ASSERT_GT(truth.size(), HALF_CYCLES * 9u / 10) << "truth lines in " << truth_path;
    ASSERT_GT(samples.size(), HALF_CYCLES * 9u / 10);

    int compared = 0, good = 0, ball_compared = 0, ball_good = 0;
    double worst_pos = 0, worst_dir = 0;
    for (const Sample &s : samples) {
        auto it = truth.find(s.cycle);
        if (it == truth.end())
            continue;
        const Truth &t = it->second;
        double pos_err = std::hypot(s.x - t.x, s.y - t.y);
        double dir_err = std::fabs(rad_to_deg(normalize_angle(deg_to_rad(s.body - t.body))));
        compared++;
        // The real server's quantised flag distances put a few cycles just past 1 m and 5
        // degrees (1.0 to 1.18 m, 5.5 to 5.8 degrees when it failed on a busy machine).
        good += pos_err < 1.25 && dir_err < 6.0;
        worst_pos = std::max(worst_pos, pos_err);
        worst_dir = std::max(worst_dir, dir_err);
        if (s.ball_seen) {
            // Quantised distance (about 5 % and the rounding to 0.1), truncated direction (under a
            // degree) and the own errors.
            double d = std::hypot(t.ball_x - t.x, t.ball_y - t.y);
            double allowed = pos_err + 0.052 * d + 0.05 + d * deg_to_rad(1 + dir_err);
            ball_compared++;
            ball_good += std::hypot(s.ball_x - t.ball_x, s.ball_y - t.ball_y) <= allowed;
        }
    }
    ASSERT_GT(compared, HALF_CYCLES * 9 / 10);
    EXPECT_GE(good, compared * 95 / 100) << "worst position error " << worst_pos << " m, direction " << worst_dir;
    EXPECT_GT(ball_compared, 10);
    EXPECT_EQ(ball_good, ball_compared);
    if (!HasFailure()) {  // kept when the test fails
        std::remove((work + ".truth.jsonl").c_str());
        std::system(("rm -rf '" + work + ".rcssserver'").c_str());
    } else {
        keep_samples(work + ".samples.tsv", truth);
        std::printf("the player's samples beside the truth: %s.samples.tsv\n", work.c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(OnBothServers, WorldModel, ::testing::Values(Server::pitch, Server::rcssserver),
                         [](const ::testing::TestParamInfo<Server> &i) { return std::string(server_name(i.param)); });

}  // namespace
