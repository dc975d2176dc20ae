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

#include "log/diagnostics.h"

Connection connection = {-1, {}, 0, 0, 0};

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
    Connection conn = {-1, {}, 0, 0, 0};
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
    received.count = received.next = 0;  // nothing of an earlier socket is read from this one
    conn.server_address.sin_family = AF_INET;
    conn.server_address.sin_port = htons(port);
    conn.server_address.sin_addr = addr;
    return conn;
}

namespace {

// The commands of one decision alarm, joined into one datagram (the server reads them left to
// right, each on its own).
struct OutgoingDatagram {
    char text[RECEIVE_BUFFER_SIZE];
    std::size_t length;
    int on;
};

OutgoingDatagram outgoing;

int send_now(Connection &conn, const char *text, std::size_t len)
{
    ssize_t n = sendto(conn.socket, text, len, 0, reinterpret_cast<const sockaddr *>(&conn.server_address),
                       sizeof conn.server_address);
    if (n < 0 || static_cast<std::size_t>(n) != len)
        return 0;
    conn.datagrams_sent++;
    return 1;
}

void receive_warning(int error)
{
    char line[64];
    std::snprintf(line, sizeof line, "Warning: recvfrom Error.[%d]\n", error);
    report_bad_input(DIAG_RECEIVE_WARNING, 2, line);
}

// Only the server may move our target port or feed the parser; anything else is dropped.
int accept_from(Connection &conn, const sockaddr_in &from, socklen_t from_len, char *buf, std::size_t n)
{
    if (from_len < sizeof from || from.sin_family != AF_INET ||
        from.sin_addr.s_addr != conn.server_address.sin_addr.s_addr) {
        buf[0] = '\0';
        return 0;
    }
    conn.server_address.sin_port = from.sin_port;
    conn.last_heard_ms = monotonic_ms();
    buf[n] = '\0';
    return n > 0 ? 1 : 0;
}

}  // namespace

ReceiveBatch received;

int send_message(Connection &conn, const char *text)
{
    std::size_t len = std::strlen(text);
    if (!outgoing.on)
        return send_now(conn, text, len);
    if (outgoing.length + len > sizeof outgoing.text)
        return 0;
    std::memcpy(outgoing.text + outgoing.length, text, len);
    outgoing.length += len;
    return 1;
}

void begin_datagram()
{
    outgoing.on = 1;
    outgoing.length = 0;
}

int end_datagram(Connection &conn)
{
    outgoing.on = 0;
    if (outgoing.length == 0)
        return 1;
    std::size_t len = outgoing.length;
    outgoing.length = 0;
    return send_now(conn, outgoing.text, len);
}

int receive_message(Connection &conn, char *buf, std::size_t capacity)
{
    sockaddr_in from = {};
    socklen_t from_len = sizeof from;
    ssize_t n = recvfrom(conn.socket, buf, capacity, 0, reinterpret_cast<sockaddr *>(&from), &from_len);
    if (n < 0) {
        if (errno != EAGAIN && errno != ENOTSOCK && errno != 0)
            receive_warning(errno);
        buf[0] = '\0';
        return 0;
    }
    return accept_from(conn, from, from_len, buf, static_cast<std::size_t>(n));
}

int receive_batch(Connection &conn, ReceiveBatch &batch, int silence_ms)
{
    batch.count = batch.next = 0;
    if (silence_ms < 0)
        silence_ms = 0;
    if (conn.wait_limit_ms != silence_ms) {
        // A timed-out wait returns EAGAIN; a signal ends it with EINTR (never restarted).
        timeval t = {silence_ms / 1000, (silence_ms % 1000) * 1000};
        if (setsockopt(conn.socket, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t) == 0)
            conn.wait_limit_ms = silence_ms;
    }
    mmsghdr msgs[RECEIVE_BATCH_SIZE];
    iovec iov[RECEIVE_BATCH_SIZE];
    for (int i = 0; i < RECEIVE_BATCH_SIZE; ++i) {
        iov[i] = {batch.text[i], RECEIVE_BUFFER_SIZE};
        msgs[i] = {};
        msgs[i].msg_hdr.msg_name = &batch.from[i];
        msgs[i].msg_hdr.msg_namelen = sizeof batch.from[i];
        msgs[i].msg_hdr.msg_iov = &iov[i];
        msgs[i].msg_hdr.msg_iovlen = 1;
    }
    for (;;) {
        // Waits for the first datagram, then takes what else is queued without waiting.
        int n = recvmmsg(conn.socket, msgs, RECEIVE_BATCH_SIZE, MSG_WAITFORONE, nullptr);
        if (n > 0) {
            for (int i = 0; i < n; ++i) {
                batch.length[i] = msgs[i].msg_len;
                batch.from_length[i] = msgs[i].msg_hdr.msg_namelen;
            }
            batch.count = n;
            return n;
        }
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            if (n < 0 && errno != ENOTSOCK && errno != 0)
                receive_warning(errno);
            return 0;
        }
        if (silence_ms > 0 && monotonic_ms() - conn.last_heard_ms >= silence_ms)
            return RECEIVE_SILENT;
    }
}

int take_message(Connection &conn, ReceiveBatch &batch, char **text)
{
    if (batch.next >= batch.count)
        return -1;
    int i = batch.next++;
    *text = batch.text[i];
    return accept_from(conn, batch.from[i], batch.from_length[i], batch.text[i], batch.length[i]);
}

int batch_pending(const ReceiveBatch &batch) { return batch.next < batch.count; }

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
    outgoing.on = 0;  // the farewell goes alone, whatever was being gathered
    send_message(conn, "(bye)\n");
    close(conn.socket);
    conn.socket = -1;
}
