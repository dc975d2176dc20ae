/*
 * Writes pieces of a trace to one stream shared by the whole process, and builds one-line error
 * reports for standard error. The numeric operations format into a single static buffer, and a
 * piece is dropped while no stream is set. Error reports go through diagnostic_write instead, so
 * they work with the trace closed.
 */
#include "log/log_stream.h"

#include <cstdio>
#include <cstring>

#include "log/diagnostics.h"

namespace {

constexpr const char *LOG_FILE_NAME = "/dev/null";
constexpr int LOG_BUFFER_SIZE = 1024;

FILE *log_file = nullptr;
char log_buffer[LOG_BUFFER_SIZE];

// Every numeric operation formats into the one buffer, cleared first, then writes it.
template <typename... Args>
void log_format(const char *format, Args... args)
{
    if (!log_file)
        return;
    log_buffer[0] = '\0';
    std::snprintf(log_buffer, sizeof log_buffer, format, args...);
    std::fputs(log_buffer, log_file);
}

}  // namespace

int init_log()
{
    log_file = std::fopen(LOG_FILE_NAME, "w");
    if (!log_file) {
        report_error("log", __LINE__, "Unable open log file.");
        return 2;
    }
    return 0;
}

void close_log()
{
    if (log_file)
        std::fclose(log_file);
    log_file = nullptr;
}

// The stream set before is not closed here, so its owner must still close it.
void log_use_stream(FILE *stream) { log_file = stream; }

void log_text(const char *text)
{
    if (log_file && text)
        std::fputs(text, log_file);
}

void log_int(int i) { log_format("%i", i); }

void log_real(double x) { log_format("%5.2f", x); }

void log_polar(PolarVector p)
{
    if (is_dir_err(p.dir))
        log_format("( %5.2f, DIR_ERR )", p.dist);
    else
        log_format("( %5.2f, %5.2f )", p.dist, rad_to_deg(p.dir));
}

void log_point(Vector2 v) { log_format("( %5.2f , %5.2f )", v.x, v.y); }

void log_newline() { log_text("\n"); }

void report_error(const char *unit, int line, const char *message)
{
    char buf[512];
    int n = std::snprintf(buf, sizeof buf, "Error in %s(%d): %s\n", unit, line, message);
    if (n < 0)
        return;
    // snprintf returns the length the full text would have had, so a cut line goes out as the 511
    // characters held in buf.
    if (n >= static_cast<int>(sizeof buf))
        n = sizeof buf - 1;
    diagnostic_write(2, buf, static_cast<std::size_t>(n));
}
