#include "support/trace_capture.h"

#include <cstdio>

#include "log/log_stream.h"

std::string capture_trace(const std::function<void()> &run)
{
    FILE *f = std::tmpfile();
    if (!f)
        return "<no tmpfile>";
    log_use_stream(f);
    run();
    log_use_stream(nullptr);
    std::string out;
    std::rewind(f);
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    std::fclose(f);
    return out;
}
