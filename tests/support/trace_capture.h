// Reading back what a describe function or dump writes into the trace.
#pragma once

#include <string>

// Runs fn with the trace pointed at a memory stream and returns the text it wrote.
std::string capture_trace(void (*fn)());
