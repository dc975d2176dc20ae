// The exit report: "(bye)" to the server, the command and timing statistics on standard error,
// and the trace log closed.
#pragma once

int print_run_statistics();  // 0
