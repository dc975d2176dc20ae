// The trace log stream and its text operations (degrees in the trace, radians inside), and the
// one-line error report every unit writes to standard error. Used from both roads.
#pragma once

#include <cstdio>

#include "geometry/vector2.h"

int init_log();  // opens the trace (today /dev/null); 0 success, 2 failure
void close_log();  // closes the trace stream, also one given to log_use_stream

// Pieces of a trace line, written at once; nothing while the trace is closed.
void log_text(const char *text);
void log_int(int i);
void log_real(double x);        // "%5.2f"
void log_polar(PolarVector p);  // "( dist, degrees )", DIR_ERR by name
void log_point(Vector2 v);      // "( x , y )"
void log_newline();

// Points the trace at an open stream instead of the log file (tests read the trace back).
void log_use_stream(FILE *stream);

// "Error in <unit>(<line>): <message>\n" on standard error. Written with one write(2) from a
// stack buffer, so it is safe inside the signal handlers; never blocks (log/diagnostics.h).
void report_error(const char *unit, int line, const char *message);
