// The starting point of the runtime tests: a fresh world, and the agent's connection pointed at
// a loopback peer that collects what the agent sends.
#pragma once

#include <csignal>
#include <string>
#include <vector>

#include "support/udp_peer.h"

struct AgentLink {
    UdpPeer server;
    unsigned short agent_port = 0;
};

// Opens the peer and the agent's connection towards it (the global `connection`).
AgentLink open_agent_link();
void close_agent_link(AgentLink &link);

// The datagrams the agent's socket has sent so far, in order (each waits at most quiet_ms).
std::vector<std::string> sent_by_agent(const AgentLink &link, int quiet_ms = 50);

// Test server parameters, a world as start-up leaves it, zero statistics, team name "Blue".
void reset_runtime_world();

// While it lives the timer's signal is ignored, so an armed timer never ends the test binary;
// at its end the timer is disarmed and the signal's action restored.
class IgnoredTimer {
public:
    IgnoredTimer();
    ~IgnoredTimer();
    IgnoredTimer(const IgnoredTimer &) = delete;
    IgnoredTimer &operator=(const IgnoredTimer &) = delete;

private:
    struct sigaction saved_{};
};
