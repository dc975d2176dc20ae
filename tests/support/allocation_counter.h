// Counts the heap allocations the whole test binary makes (the global operator new is replaced
// for the binary), so a test can show that a stretch of code allocates nothing.
#pragma once

#include <cstddef>

std::size_t allocations_so_far();
