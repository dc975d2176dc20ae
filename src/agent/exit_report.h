// The exit report: "(bye)" to the server, the command and timing statistics on standard error,
// and the trace log closed; run at the normal end and from the termination handler, off both roads.
#pragma once

int print_run_statistics();  // 0

// Writes "Server gone: no message for N ms." on standard error, the line before the report of a
// run that ended because the server went silent for silence_ms.
void report_server_gone(int silence_ms);
