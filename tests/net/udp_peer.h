// A tiny scripted server for transport tests: one socket that takes the client's messages and
// extra sockets that answer from other ports or addresses, as the real server answers from a
// port of its own.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <string>

#include "net/udp_transport.h"

struct UdpPeer {
    int fd = -1;

    explicit UdpPeer(const char *address = "127.0.0.1")
    {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        inet_aton(address, &a.sin_addr);
        if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) < 0) {
            close(fd);
            fd = -1;
        }
    }
    ~UdpPeer()
    {
        if (fd >= 0)
            close(fd);
    }
    UdpPeer(const UdpPeer &) = delete;
    UdpPeer &operator=(const UdpPeer &) = delete;

    unsigned short port() const
    {
        sockaddr_in a = {};
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
        return ntohs(a.sin_port);
    }

    // The next datagram (bytes as received), or "<none>" after the timeout.
    std::string receive(int timeout_ms = 2000)
    {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, timeout_ms) <= 0)
            return "<none>";
        char buf[8192];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        return n < 0 ? "<none>" : std::string(buf, static_cast<std::size_t>(n));
    }

    bool pending() const
    {
        pollfd p = {fd, POLLIN, 0};
        return poll(&p, 1, 0) > 0;
    }

    // Sends bytes to the local port of the client's socket.
    bool send_to(const Connection &conn, const std::string &bytes) const
    {
        sockaddr_in local = {};
        socklen_t len = sizeof local;
        getsockname(conn.socket, reinterpret_cast<sockaddr *>(&local), &len);
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_port = local.sin_port;
        inet_aton("127.0.0.1", &to.sin_addr);
        return sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to) ==
               static_cast<ssize_t>(bytes.size());
    }
};

// A blocking receive in a test must not hang the suite when the peer stays silent.
inline void limit_receive_wait(const Connection &conn, int ms = 2000)
{
    timeval tv = {ms / 1000, (ms % 1000) * 1000};
    setsockopt(conn.socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

inline unsigned short server_port(const Connection &conn) { return ntohs(conn.server_address.sin_port); }
