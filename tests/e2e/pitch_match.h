// Matches of our agent processes for the end-to-end tests, on pitch or on the real server:
// working directories with our two files, the processes, and the truth read while it is written
// (pitch's ground truth, or the real server's game log and text log).
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include "game_log_truth.h"
#include "server_choice.h"
#include "support/real_server.h"
#include "truth_line.h"

// ---- the truth, one line per step ----

bool parse_truth(const std::string &line, TruthLine &t);

// Reads the lines completed since the last call: pitch's ground truth at `path`, or the real
// server's logs.
struct TruthReader {
    std::string path;
    std::vector<TruthLine> lines;
    long offset = 0;
    std::string partial;
    bool from_game_log = false;
    GameLogTruth game_log;

    void poll();
};

// ---- processes ----

std::string read_file(const std::string &path);
unsigned short free_udp_port();
bool port_taken(unsigned short port);
// Starts args[0] in dir with standard output and error going to the file out.
pid_t spawn(const std::string &dir, const std::vector<std::string> &args, const std::string &out);
// SIGTERM, then SIGKILL if it does not end within two seconds.
void stop(pid_t pid);

struct Vec {
    double x, y;
};

// Our team file's players in [Players] order and their own kick-off positions in the neutral
// formation, read as the player reads them (blanks removed).
struct TeamFile {
    std::string path;
    std::vector<std::string> names;
    std::vector<Vec> own_kickoff;
    int goalie_index = 0;  // the name started with -g; -1 for none
};

TeamFile read_team_file(const std::string &path = SOURCE_DIR "/conf/team.conf");

// A working directory with server.conf on the given port and step, and the team's file as
// team.conf with the given team name (empty: as it stands).
std::string make_team_dir(unsigned short port, int step_ms, const TeamFile &team, const std::string &team_name = "");

// A player put somewhere at the kick-off: global coordinates, body in global degrees. On the
// real server the right side's places are taken by statues, raw clients that never move.
struct Placement {
    char side;
    int unum;
    double x, y;
    bool has_body = false;
    double body = 0;
};

// A match as both servers can play it.
struct MatchSetup {
    int halves = 2;
    int half_cycles = 3000;  // the real server rounds a half up to whole seconds
    int complete_wait = 100; // steps from the last player's arrival to the kick-off (and between halves)
    // pitch's practice team, "statues" or "chasers". The real server has none: there our side
    // plays alone and the trainer kicks off; without one both servers wait for a second team.
    std::string opponent;
    int team_size = 11;      // players that make a team complete on pitch
    int coach_port = 0;      // pitch: open the trainer on it (the real server has its trainer always)
    // A scene set right after the kick-off: players, the ball, then the mode.
    std::vector<Placement> places;
    bool has_ball = false;
    double ball_x = 0, ball_y = 0;
    std::string start_mode;
    std::vector<std::string> pitch_options;  // more options for pitch alone
};

// One agent process and how it ended.
struct AgentRun {
    std::string name;
    std::string out;  // its standard output and error
    pid_t pid = -1;
    bool ended = false;
    int status = 0;         // waitpid status once ended
    int ended_after = -1;   // the last truth cycle read when its end was noticed
};

// The server and our teams; everything still running is stopped when it goes out of scope.
struct Match {
    Server server = Server::pitch;
    std::string dir;
    unsigned short port = 0;
    int step_ms = 0;
    pid_t pitch = -1;
    int pitch_status = -1;  // the server's waitpid status once it has ended
    RealServer real;
    unsigned short coach_port = 0;  // the trainer's port, 0 for none
    std::vector<UdpPeer> statues;
    std::vector<AgentRun> agents;
    TruthReader truth;

    Match() = default;
    explicit Match(Server s) : server(s) {}
    Match(const Match &) = delete;
    Match &operator=(const Match &) = delete;

    // The server for the setup, then our team (a second one with add_team); on the real server
    // the kick-off and the scene come from the trainer once our team is in.
    bool start(const MatchSetup &setup, const TeamFile &team, const std::string &team_name = "");
    // Waits until `count` players of the team that connected first are on the field.
    bool wait_first_team(int count);
    // Ends the match through the trainer: the referee says time_over as at the end.
    bool trainer_time_over();
    // Another team, from a directory of its own below dir.
    void add_team(const TeamFile &team, const std::string &team_name);
    // Notes, without waiting, the agents that have ended.
    void reap();
    // SIGTERM to every agent still running, and waits for them.
    void stop_agents();
    // Waits up to `seconds` for the server and every agent to end; true when all did.
    bool wait_all(int seconds);
    // Whether the server is still running (notes its status once it ended).
    bool server_running();

    ~Match();
};

// ---- pieces of Match::start, shared by the two servers ----

// server.conf (the port, the step and the timers scaled with it) and team.conf (the team name)
// in dir.
void write_team_files(const std::string &dir, unsigned short port, int step_ms, const TeamFile &team,
                      const std::string &team_name);
// Starts the team's players in dir one after the other, each once the one before has its number,
// so that the numbers follow [Players]; names get the prefix.
void start_players(Match &m, const std::string &dir, const TeamFile &team, const std::string &prefix);
// Match::start on the real server (real_match.cpp).
bool start_on_real_server(Match &m, const MatchSetup &setup, const TeamFile &team, const std::string &team_name);

// Follows the truth until done() says so or `cycles` game cycles pass (or pitch stops writing).
template <typename Done>
void follow(Match &m, int cycles, Done done, void (*each_line)(Match &, const TruthLine &) = nullptr);

int first_index(const std::vector<TruthLine> &lines, const std::string &mode, int from = 0);
// The first line at or after `from` in which one of a side's players kicks the ball.
int first_kick(const std::vector<TruthLine> &lines, int from, char side = 'l');
// The first line at or after `from` whose referee texts include `text`.
int first_referee(const std::vector<TruthLine> &lines, const std::string &text, int from = 0);

// ---- template definition ----

#include <unistd.h>

template <typename Done>
void follow(Match &m, int cycles, Done done, void (*each_line)(Match &, const TruthLine &))
{
    std::size_t last_count = 0;
    int quiet = 0;
    while (quiet < 2000) {  // 10 s without a new line: the server has stopped or hangs
        m.truth.poll();
        std::size_t n = m.truth.lines.size();
        if (n == last_count) {
            quiet++;
            usleep(5000);
            continue;
        }
        quiet = 0;
        for (std::size_t i = last_count; i < n; i++)
            if (each_line)
                each_line(m, m.truth.lines[i]);
        last_count = n;
        if (done(m.truth.lines) || m.truth.lines.back().cycle > cycles)
            return;
    }
}
