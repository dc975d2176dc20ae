// Matches of our agent processes on pitch for the end-to-end tests: working directories with our
// two files, the processes, and pitch's ground truth read while it is written.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

constexpr int E2E_STEP_MS = 20;

// ---- pitch's ground truth, one line per step ----

struct TruthPlayer {
    char side;
    int unum;
    bool goalie;
    double x, y, body;
    bool kick, catched, holds;
    std::vector<std::string> cmds;  // as pitch lists them: "kick 100 -30", "say Seagulls 12 ?...", ...
};

struct TruthLine {
    int cycle;
    std::string mode;
    int score[2];
    double ball_x, ball_y;
    std::vector<TruthPlayer> players;
    std::vector<std::string> referee;
};

bool parse_truth(const std::string &line, TruthLine &t);

// Reads the lines pitch has completed since the last call.
struct TruthReader {
    std::string path;
    std::vector<TruthLine> lines;
    long offset = 0;
    std::string partial;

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

// A working directory with server.conf on the given port and pitch's step, and the team's file
// as team.conf with the given team name (empty: as it stands).
std::string make_team_dir(unsigned short port, const TeamFile &team, const std::string &team_name = "");

// One agent process and how it ended.
struct AgentRun {
    std::string name;
    std::string out;  // its standard output and error
    pid_t pid = -1;
    bool ended = false;
    int status = 0;         // waitpid status once ended
    int ended_after = -1;   // the last truth cycle read when its end was noticed
};

// pitch and our teams; everything still running is stopped when it goes out of scope.
struct Match {
    std::string dir;
    unsigned short port = 0;
    pid_t pitch = -1;
    int pitch_status = -1;
    std::vector<AgentRun> agents;
    TruthReader truth;

    // pitch with the options, then our team (a second one with add_team).
    bool start(const std::vector<std::string> &pitch_options, const TeamFile &team, const std::string &team_name = "");
    // Another team, from a directory of its own below dir.
    void add_team(const TeamFile &team, const std::string &team_name);
    // Notes, without waiting, the agents that have ended.
    void reap();
    // SIGTERM to every agent still running, and waits for them.
    void stop_agents();
    // Waits up to `seconds` for pitch and every agent to end; true when all did.
    bool wait_all(int seconds);

    ~Match();
};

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
    while (quiet < 1000) {  // 5 s without a new line: pitch has stopped or hangs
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
