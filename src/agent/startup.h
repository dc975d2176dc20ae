// Start-up in its fixed order, the receive loop and the normal end of the process: the receive
// road runs in that loop, the alarm road in the timer armed here.
#pragma once

// Opens the socket and performs the init or reconnect handshake. 0 success; 1 socket not
// opened; 2 init failed; 3 reconnect failed.
int init_connection();

// The agent's own state after the handshake; 0 (no step fails).
int init_self();

// The exit status of a run that ended because the server said nothing for too long (the
// sysexits "service unavailable").
constexpr int SERVER_GONE_STATUS = 69;

// The whole run from the command line; the process's exit status (0; SERVER_GONE_STATUS; -1
// after a failure).
int run_agent(int argc, char **argv);
