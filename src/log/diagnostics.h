// Diagnostic output that never holds up the cycle: report lines of bad input are limited per
// kind and counted, and every line goes out without blocking (a full pipe drops the line and
// counts it). The exit report alone may wait a little for room.
#pragma once

#include <array>
#include <cstddef>

// The kinds of bad-input report line, each limited on its own.
enum DiagnosticKind : int {
    DIAG_SEE_REJECTED = 0,         // "scan_visual_info: miss obj"
    DIAG_SENSE_BODY_REJECTED = 1,  // "Illegal sense_body info:..."
    DIAG_RECEIVE_WARNING = 2,      // "Warning: recvfrom Error.[...]"
    DIAG_KINDS = 3,
};

constexpr unsigned DIAG_FIRST_LINES = 5;  // written in full before the limit starts
constexpr long DIAG_LINE_PERIOD_MS = 1000;  // then at most one line a second per kind
constexpr std::size_t DIAG_ECHO_MAX = 120;  // longest piece of a bad message echoed in a line

struct DiagnosticKindCount {
    unsigned count;           // occurrences
    unsigned written;         // lines handed to the output
    unsigned left_out;        // lines the limit kept back, over the run
    unsigned left_out_since;  // ... since the last line written
    long last_line_ms;        // monotonic time of the last line written
};

struct Diagnostics {
    std::array<DiagnosticKindCount, DIAG_KINDS> kinds;
    unsigned other_messages;  // datagrams that were no sensor message (server replies and junk)
    unsigned dropped_lines;   // lines lost because the output had no room
    long (*clock_ms)();       // monotonic milliseconds; tests put a clock of their own here
};

extern Diagnostics diagnostics;

// Prepares standard output and error for writes that never block (a private non-blocking
// handle on a pipe or terminal) and ignores SIGPIPE, so a reader that went away costs a line
// and not the process. Called once at start-up; until then lines go to the descriptors
// themselves, written only when poll says they have room.
void init_diagnostics();

// Clears the counts and the limit (the clock stays).
void reset_diagnostics();

// Monotonic milliseconds (no system call on Linux: the clock is read in user space).
long monotonic_ms();

// Writes len bytes to stream 1 (output) or 2 (error) without blocking. 1 written, 0 dropped
// (counted in dropped_lines).
int diagnostic_write(int stream, const char *text, std::size_t len);

// As diagnostic_write, but waits for room until the monotonic deadline_ms. For the exit
// report, which must not be lost to a slow reader yet must not keep the process from ending.
int diagnostic_write_until(int stream, const char *text, std::size_t len, long deadline_ms);

// One bad-input report line of `kind` on stream 1 or 2: counted, and written when the limit
// lets it through, followed by the number of lines left out since the last one. 1 written.
int report_bad_input(DiagnosticKind kind, int stream, const char *line);

// Counts a datagram that was no sensor message.
void count_other_message();
