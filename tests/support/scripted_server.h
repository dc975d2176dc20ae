// Runs the real agent binary against a scripted server: a UDP peer on 127.0.0.1 that takes the
// handshake on its configured port and answers from a second socket, as the server does.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include "support/udp_peer.h"

struct AgentProcess {
    pid_t pid = -1;
    std::string dir;             // the working directory with server.conf and team.conf
    UdpPeer init_port;           // the port server.conf names
    UdpPeer player_port;         // the reply's port, for everything after the handshake
    unsigned short agent_port = 0;
    int status = -1;             // waitpid status once ended
    std::string out, err;        // standard output and error once ended
};

// The team name and the first player's name in conf/team.conf.
std::string conf_team_name();
std::string conf_first_player();

// Writes the working directory (server.conf with the peer's port) and starts the agent in it.
bool start_agent(AgentProcess &a, const std::vector<std::string> &args);

// Other files for the working directory than the repository's.
struct AgentFiles {
    std::string server_conf_tail;  // lines appended to server.conf (after the port line)
    std::string team_conf;         // the whole team.conf; empty: the repository's
    bool no_server_conf = false;
    bool no_team_conf = false;
    int stdout_fd = -1;  // instead of the stdout file (a pipe, say); -1: the file
    int stderr_fd = -1;  // instead of the stderr file
};
bool start_agent(AgentProcess &a, const std::vector<std::string> &args, const AgentFiles &files);

// The handshake text the agent sent to the configured port; empty when none came in time.
std::string receive_handshake(AgentProcess &a, int timeout_ms = 5000);

// Sends to the agent from the reply's port.
bool send_to_agent(const AgentProcess &a, const std::string &text);

// Waits for the agent's end (killing it after timeout_ms) and collects its output; the exit
// status, or -1 when it did not end by itself.
int wait_agent(AgentProcess &a, int timeout_ms = 10000);

// Removes the working directory; kills the agent if it still runs.
void finish_agent(AgentProcess &a);

std::vector<std::string> lines_of(const std::string &text);
