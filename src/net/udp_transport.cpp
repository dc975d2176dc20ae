#include "net/udp_transport.h"

#include <csignal>
#include <poll.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netdb.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

Connection connection = {-1, {}};

namespace {

// The host's IPv4 address: by name through the resolver, else as dotted-decimal text.
bool resolve_host(const char *host, in_addr &addr)
{
    if (hostent *h = gethostbyname(host); h && h->h_addrtype == AF_INET && h->h_addr_list[0]) {
        std::memcpy(&addr, h->h_addr_list[0], sizeof addr);
        return true;
    }
    return inet_aton(host, &addr) != 0;
}

}  // namespace

Connection open_socket(const char *host, unsigned short port)
{
    Connection conn = {-1, {}};
    in_addr addr;
    if (!resolve_host(host, addr)) {
        errno = EHOSTUNREACH;  // the resolver leaves errno unset; the caller prints it
        return conn;
    }

    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        std::fputs("Can't open socket.\n", stderr);
        return conn;
    }
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(0);
    if (bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) < 0) {
        std::fputs("Can't bind local address.\n", stderr);
        int saved = errno;  // the caller reports this error
        close(fd);
        errno = saved;
        return conn;
    }
    conn.socket = fd;
    conn.server_address.sin_family = AF_INET;
    conn.server_address.sin_port = htons(port);
    conn.server_address.sin_addr = addr;
    return conn;
}

int send_message(Connection &conn, const char *text)
{
    std::size_t len = std::strlen(text);
    ssize_t n = sendto(conn.socket, text, len, 0, reinterpret_cast<const sockaddr *>(&conn.server_address),
                       sizeof conn.server_address);
    return n >= 0 && static_cast<std::size_t>(n) == len ? 1 : 0;
}

int receive_message(Connection &conn, char *buf, std::size_t capacity)
{
    sockaddr_in from = {};
    socklen_t from_len = sizeof from;
    ssize_t n = recvfrom(conn.socket, buf, capacity, 0, reinterpret_cast<sockaddr *>(&from), &from_len);
    if (n < 0) {
        if (errno != EAGAIN && errno != ENOTSOCK && errno != 0)
            std::fprintf(stderr, "Warning: recvfrom Error.[%d]\n", errno);
        buf[0] = '\0';
        return 0;
    }
    // Only the server may move our target port or feed the parser; anything else is dropped.
    if (from_len < sizeof from || from.sin_family != AF_INET ||
        from.sin_addr.s_addr != conn.server_address.sin_addr.s_addr) {
        buf[0] = '\0';
        return 0;
    }
    conn.server_address.sin_port = from.sin_port;
    buf[n] = '\0';
    return n > 0 ? 1 : 0;
}

int await_datagram(const Connection &conn)
{
    // Start-up holds the signals, so a stop request shows up as pending. A reply that has come
    // wins over it: the held signal is then handled once the player runs, as usual.
    pollfd pfd = {conn.socket, POLLIN, 0};
    for (;;) {
        int n = poll(&pfd, 1, 100);
        if (n > 0)
            return 1;
        if (n < 0 && errno != EINTR)
            return 0;
        sigset_t pending, stop;
        sigemptyset(&stop);
        sigaddset(&stop, SIGTERM);
        sigaddset(&stop, SIGINT);
        if (sigpending(&pending) == 0 && (sigismember(&pending, SIGTERM) || sigismember(&pending, SIGINT)))
            sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // its action ends the process
    }
}

int datagram_waiting(const Connection &conn)
{
    if (conn.socket < 0 || conn.socket >= FD_SETSIZE)
        return 0;
    fd_set read_set;
    FD_ZERO(&read_set);
    FD_SET(conn.socket, &read_set);
    timeval zero = {0, 0};
    return select(conn.socket + 1, &read_set, nullptr, nullptr, &zero) > 0 ? 1 : 0;
}

void close_connection(Connection &conn)
{
    send_message(conn, "(bye)\n");
    close(conn.socket);
    conn.socket = -1;
}
