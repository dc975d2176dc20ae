// Captures what is written to a file descriptor (1 or 2) while a piece of code runs.
#pragma once

#include <functional>
#include <string>

std::string capture_fd(int fd, const std::function<void()> &run);
