// Which server an end-to-end test plays on.
#pragma once

#include <ostream>

#include "support/real_server.h"

enum class Server { pitch, rcssserver };

// "pitch" or "rcssserver", as the tests' names end.
inline const char *server_name(Server s) { return s == Server::pitch ? "pitch" : "rcssserver"; }

// The step a match runs at there, in ms: pitch copes with 20; the real server's 10 ms poll asks
// for REAL_STEP_MS.
inline int step_ms_of(Server s) { return s == Server::pitch ? 20 : REAL_STEP_MS; }

// gtest prints the parameter by its name.
inline void PrintTo(Server s, std::ostream *os) { *os << server_name(s); }
