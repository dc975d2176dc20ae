// The offline coach ("trainer") of either server, as the tests use it to set scenes.
#pragma once

#include <string>
#include <vector>

#include "support/udp_peer.h"

// Connects with "(init (version 7))" and waits for "(init ok)"; the real server then sends its
// parameters, which are read and dropped. False when no "(init ok)" came within timeout_ms.
bool trainer_connect(const UdpPeer &trainer, unsigned short coach_port, int timeout_ms = 3000);

// Sends one command (one to a datagram: the real server runs only the first command of each) and
// returns its reply, the first datagram starting with "(ok", "(error" or "(init"; what comes
// before it (see_global, hear, parameters) goes to `other` when given. Empty when no reply came.
std::string trainer_ask(const UdpPeer &trainer, unsigned short coach_port, const std::string &command,
                        std::vector<std::string> *other = nullptr, int timeout_ms = 3000);

// Sends the commands back to back, each in a datagram of its own, and then collects their
// replies in order (an empty one for each that got none). The real server reads its coach port
// every 10 ms only: commands that wait for each other's replies would span steps.
std::vector<std::string> trainer_burst(const UdpPeer &trainer, unsigned short coach_port,
                                       const std::vector<std::string> &commands, int timeout_ms = 3000);
