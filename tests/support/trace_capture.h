// Reads back what a piece of code writes to the trace log.
#pragma once

#include <functional>
#include <string>

std::string capture_trace(const std::function<void()> &run);
