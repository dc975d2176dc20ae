/*
 * Wraps an IPv4 datagram socket for tests: opening binds it and records the port, send and receive
 * move one datagram each, and drain repeats receive until nothing comes. A failed open leaves fd
 * at -1, the value by which close_peer knows that there is nothing to close. Sends go to the
 * loopback address whichever address the peer is bound to.
 */
#include "support/udp_peer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

UdpPeer open_peer(const char *address)
{
    UdpPeer peer;
    peer.fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (peer.fd < 0)
        return peer;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // Port 0 asks the kernel for a free port; local_port reads back which one it chose.
    a.sin_port = 0;
    inet_pton(AF_INET, address, &a.sin_addr);
    if (bind(peer.fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        close(peer.fd);
        peer.fd = -1;
        return peer;
    }
    peer.port = local_port(peer.fd);
    return peer;
}

void close_peer(UdpPeer &peer)
{
    if (peer.fd >= 0)
        close(peer.fd);
    peer.fd = -1;
}

bool peer_send(const UdpPeer &peer, unsigned short port, const std::string &text)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string wire = text;
    wire.push_back('\0');
    ssize_t n = sendto(peer.fd, wire.data(), wire.size(), 0, reinterpret_cast<sockaddr *>(&to),
                       sizeof to);
    // The wire size counts the NUL, so "(ok)" must report 5 bytes sent.
    return n == static_cast<ssize_t>(wire.size());
}

bool peer_receive(const UdpPeer &peer, std::string &text, int timeout_ms, unsigned short *from_port)
{
    pollfd p{peer.fd, POLLIN, 0};
    int ready;
    while ((ready = poll(&p, 1, timeout_ms)) < 0 && errno == EINTR) {
    }  // a test's own timer signal may cut the wait short
    if (ready != 1)
        return false;
    char buf[8192];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t n = recvfrom(peer.fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &len);
    if (n < 0)
        return false;
    // The length comes from recvfrom, so a trailing NUL stays in the text.
    text.assign(buf, static_cast<std::size_t>(n));
    if (from_port)
        *from_port = ntohs(from.sin_port);
    return true;
}

std::string peer_drain(const UdpPeer &peer, int quiet_ms)
{
    std::string all, one;
    // Each datagram restarts the quiet_ms wait.
    while (peer_receive(peer, one, quiet_ms))
        all += one;
    return all;
}

unsigned short local_port(int fd)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    return ntohs(a.sin_port);
}
