#include "comm/teammate_info.h"

// Hooks of the hear handler: the teammate-info readers fill these in.
int read_info(const char *, double) { return 0; }
int read_you_first(const char *, double) { return 0; }
