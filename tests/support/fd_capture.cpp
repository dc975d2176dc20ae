/*
 * Redirects the descriptor into a temporary file during the run, then restores it and returns the
 * file's content.
 */
#include "support/fd_capture.h"

#include <cstdio>
#include <unistd.h>

std::string capture_fd(int fd, const std::function<void()> &run)
{
    std::fflush(nullptr);
    FILE *tmp = std::tmpfile();
    if (!tmp)
        return {};
    int saved = dup(fd);
    dup2(fileno(tmp), fd);
    run();
    // Buffered output must be flushed before the descriptor is restored, or it would miss the
    // file.
    std::fflush(nullptr);
    dup2(saved, fd);
    close(saved);
    std::string out;
    std::rewind(tmp);
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, tmp)) > 0)
        out.append(buf, n);
    std::fclose(tmp);
    return out;
}
