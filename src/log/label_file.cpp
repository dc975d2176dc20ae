#include "log/label_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A block is written once this much has gathered; the buffer holds one more line beyond it.
constexpr int BLOCK = 4096;
constexpr int BUFFER_SIZE = BLOCK + 1024;

struct LabelFile {
    int fd;
    int used;
    int exit_hook;
    char buffer[BUFFER_SIZE];
};

LabelFile label_file = {-1, 0, 0, {}};

void write_all(const char *p, int n)
{
    while (n > 0) {
        ssize_t w = write(label_file.fd, p, static_cast<size_t>(n));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return;  // a full disk loses labels, never the player
        p += w;
        n -= static_cast<int>(w);
    }
}

}  // namespace

int label_file_open(const char *path)
{
    label_file_close();
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return 1;
    label_file.fd = fd;
    label_file.used = 0;
    if (!label_file.exit_hook) {
        // Both ends of a run, the referee's and a termination signal's, leave through exit().
        std::atexit(label_file_close);
        label_file.exit_hook = 1;
    }
    return 0;
}

bool label_file_is_open() { return label_file.fd >= 0; }

void label_file_append(const char *text, int n)
{
    if (label_file.fd < 0 || n <= 0)
        return;
    if (label_file.used + n > BUFFER_SIZE)
        label_file_flush();
    if (n > BUFFER_SIZE) {
        write_all(text, n);
        return;
    }
    std::memcpy(label_file.buffer + label_file.used, text, static_cast<size_t>(n));
    label_file.used += n;
    if (label_file.used >= BLOCK)
        label_file_flush();
}

void label_file_flush()
{
    // Emptied before the write: a termination signal that lands inside it (the alarm handler
    // does not hold SIGTERM back) flushes at exit what came after, not this block again.
    int n = label_file.used;
    label_file.used = 0;
    if (label_file.fd >= 0 && n > 0)
        write_all(label_file.buffer, n);
}

void label_file_close()
{
    if (label_file.fd < 0)
        return;
    label_file_flush();
    close(label_file.fd);
    label_file.fd = -1;
}
