// A UDP peer on a loopback address, standing in for the server in tests.
#pragma once

#include <string>

struct UdpPeer {
    int fd = -1;
    unsigned short port = 0;
};

// Bound to the address (e.g. "127.0.0.1", "127.0.0.2") and a port the system picks.
UdpPeer open_peer(const char *address = "127.0.0.1");
void close_peer(UdpPeer &peer);

// Sends the text to 127.0.0.1:port followed by a NUL byte, as the server ends its datagrams.
bool peer_send(const UdpPeer &peer, unsigned short port, const std::string &text);

// One datagram within timeout_ms; false when none came. `from_port` gets the sender's port.
bool peer_receive(const UdpPeer &peer, std::string &text, int timeout_ms,
                  unsigned short *from_port = nullptr);

// Everything that arrives until the line is quiet for quiet_ms.
std::string peer_drain(const UdpPeer &peer, int quiet_ms);

// The local port a socket is bound to.
unsigned short local_port(int fd);
