#include "comm/pass_announcements.h"

// Hooks of the hear handler: the pass-announcement readers fill these in.
int read_passing(const char *, double) { return 0; }
int read_before_pass(const char *, double) { return 0; }
