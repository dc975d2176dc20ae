#include "log/diagnostics.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How a stream is written: straight to its descriptor after a readiness check (before
// init_diagnostics), straight (a regular file never blocks for long), through a private
// non-blocking handle, or as a socket send that does not wait.
enum WriteWay : int { WAY_CHECKED = 0, WAY_PLAIN = 1, WAY_PRIVATE = 2, WAY_SOCKET = 3 };

struct StreamOut {
    int fd;
    WriteWay way;
};

StreamOut streams[3] = {{-1, WAY_CHECKED}, {STDOUT_FILENO, WAY_CHECKED}, {STDERR_FILENO, WAY_CHECKED}};

StreamOut &stream_of(int stream) { return streams[stream == 1 ? 1 : 2]; }

void prepare(int stream)
{
    StreamOut &s = stream_of(stream);
    int fd = stream == 1 ? STDOUT_FILENO : STDERR_FILENO;
    s = {fd, WAY_CHECKED};
    struct stat st;
    if (fstat(fd, &st) != 0)
        return;
    if (S_ISREG(st.st_mode)) {
        s.way = WAY_PLAIN;
        return;
    }
    if (S_ISSOCK(st.st_mode)) {
        s.way = WAY_SOCKET;
        return;
    }
    // Setting O_NONBLOCK on the inherited descriptor would change it for every process that
    // shares it (the shell, the other players of a launcher); a handle of our own does not.
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    int own = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (own >= 0)
        s = {own, WAY_PRIVATE};
}

long real_monotonic_ms()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

// 1 written, 0 no room (or the reader is gone), -1 no room yet but worth waiting for.
int try_write(const StreamOut &s, const char *text, std::size_t len)
{
    ssize_t n;
    if (s.way == WAY_CHECKED) {
        pollfd p = {s.fd, POLLOUT, 0};
        if (poll(&p, 1, 0) != 1 || !(p.revents & POLLOUT))
            return (p.revents & (POLLERR | POLLHUP | POLLNVAL)) ? 0 : -1;
        n = write(s.fd, text, len);
    } else if (s.way == WAY_SOCKET) {
        n = send(s.fd, text, len, MSG_DONTWAIT | MSG_NOSIGNAL);
    } else {
        n = write(s.fd, text, len);
    }
    if (n > 0)
        return 1;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? -1 : 0;
}

}  // namespace

Diagnostics diagnostics = {{}, 0, 0, real_monotonic_ms};

long monotonic_ms() { return real_monotonic_ms(); }

void init_diagnostics()
{
    std::signal(SIGPIPE, SIG_IGN);
    prepare(1);
    prepare(2);
}

void reset_diagnostics()
{
    long (*clock)() = diagnostics.clock_ms;
    diagnostics = Diagnostics{};
    diagnostics.clock_ms = clock ? clock : real_monotonic_ms;
}

int diagnostic_write(int stream, const char *text, std::size_t len)
{
    int errno_saved = errno;
    int r = try_write(stream_of(stream), text, len);
    errno = errno_saved;
    if (r == 1)
        return 1;
    diagnostics.dropped_lines++;
    return 0;
}

int diagnostic_write_until(int stream, const char *text, std::size_t len, long deadline_ms)
{
    int errno_saved = errno;
    const StreamOut &s = stream_of(stream);
    int r;
    while ((r = try_write(s, text, len)) == -1) {
        long left = deadline_ms - real_monotonic_ms();
        if (left <= 0)
            break;
        pollfd p = {s.fd, POLLOUT, 0};
        poll(&p, 1, static_cast<int>(left > 100 ? 100 : left));
    }
    errno = errno_saved;
    if (r == 1)
        return 1;
    diagnostics.dropped_lines++;
    return 0;
}

int report_bad_input(DiagnosticKind kind, int stream, const char *line)
{
    DiagnosticKindCount &k = diagnostics.kinds[kind];
    k.count++;
    long now = 0;
    if (k.written >= DIAG_FIRST_LINES) {
        now = diagnostics.clock_ms();
        if (now - k.last_line_ms < DIAG_LINE_PERIOD_MS) {
            k.left_out++;
            k.left_out_since++;
            return 0;
        }
    } else if (k.written + 1 == DIAG_FIRST_LINES) {
        now = diagnostics.clock_ms();  // the limit counts from the last line in full
    }
    char buf[512];
    int n = std::snprintf(buf, sizeof buf, "%s", line);
    if (n < 0)
        return 0;
    if (n >= static_cast<int>(sizeof buf))
        n = sizeof buf - 1;
    if (k.left_out_since > 0) {
        int m = std::snprintf(buf + n, sizeof buf - n, "(%u more of these left out)\n", k.left_out_since);
        if (m > 0)
            n = m >= static_cast<int>(sizeof buf) - n ? static_cast<int>(sizeof buf) - 1 : n + m;
    }
    k.written++;
    k.left_out_since = 0;
    k.last_line_ms = now;
    return diagnostic_write(stream, buf, static_cast<std::size_t>(n));
}

void count_other_message() { diagnostics.other_messages++; }
