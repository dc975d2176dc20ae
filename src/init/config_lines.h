// Line reading shared by the two configuration files, at start-up.
#pragma once

#include <cstddef>
#include <cstdio>

// Reads one line into buf (at most size - 1 characters, the newline included when it fits) and
// drops whatever of an overlong line does not fit, so a tail is never taken for a line of its
// own. false at the end of the file with nothing read.
bool read_config_line(std::FILE *file, char *buf, std::size_t size);
