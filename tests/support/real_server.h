// The real simulation server (rcssserver) as a peer of the tests: found the way every script finds
// it, started on free ports with a configuration directory of its own and the settings our team
// plays with, and stopped together with its whole process group.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include "support/udp_peer.h"

// The step the tests run the real server at, in ms. Its loop wakes every 10 ms whatever recv_step
// says, so visual ticks (3/8 of a step) closer than that come late and the sees thin out: at 40 ms
// a tick is 15 ms and a normal view still sees every one and a half steps.
constexpr int REAL_STEP_MS = 40;

// The binary: $RCSSSERVER, else rcssserver on the PATH, else the project's cache
// (SOURCE_DIR/.cache/rcssserver/bin/rcssserver); empty when none of them is an executable file.
std::string find_rcssserver();

// The line a test prints when it is skipped for want of the server.
std::string rcssserver_missing();

// How the server is to play. Times are in steps of step_ms.
struct RealServerSetup {
    int step_ms = REAL_STEP_MS;
    int halves = 1;
    int half_cycles = 300;      // the server counts halves in whole seconds: rounded up to them
    int kick_off_wait = 100;    // steps from the 22nd player's arrival (and from a break) to the kick-off
    int connect_wait = 100000;  // steps from the start to the kick-off with fewer players
    int game_over_wait = 20;    // steps from time_over to the exit
    bool no_noise = false;      // player_rand, ball_rand and kick_rand 0, no wind, no foul calls
    std::vector<std::string> extra;  // more server options, "server::name=value"
};

struct RealServer {
    pid_t pid = -1;  // also the id of its process group
    unsigned short port = 0, coach_port = 0, olcoach_port = 0;
    std::string dir;  // its working directory: conf/ (RCSS_CONF_DIR), logs/, server.out, server.err
    int step_ms = REAL_STEP_MS;
    int half_cycles = 0;  // as the server plays them
    UdpPeer trainer;      // the offline coach, connected at the start (the server takes only one)
    int status = -1;      // waitpid status once it has ended
};

// Starts it in dir (created when missing) and connects the trainer; false, with the reason on
// standard error, when it did not come up.
bool start_real_server(RealServer &s, const std::string &dir, const RealServerSetup &setup);

// Whether it still runs; notes its status once it has ended.
bool real_server_running(RealServer &s);

// Waits up to timeout_ms for its own end; true when it ended.
bool wait_real_server(RealServer &s, int timeout_ms);

// SIGTERM to its process group, SIGKILL after two seconds; closes the trainer.
void stop_real_server(RealServer &s);

// The game log (.rcg) and the text log (.rcl) it writes: "incomplete.*" while it runs, renamed
// at its end; empty when there is none.
std::string real_game_log(const RealServer &s);
std::string real_text_log(const RealServer &s);

// Cycles of a half the server plays for the wanted number (half_time is whole seconds).
int real_half_cycles(int cycles, int step_ms);
