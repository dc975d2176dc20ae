// Points the agent's connection at a loopback peer and collects what the agent sends.
#pragma once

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

// The datagrams the agent has sent so far, in order (each waits at most quiet_ms).
std::vector<std::string> sent_by_agent(const AgentLink &link, int quiet_ms = 50);
