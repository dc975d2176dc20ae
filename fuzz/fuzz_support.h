// Shared pieces of the fuzz targets: a private working directory for the configuration readers,
// inputs as zero-terminated texts, and the world the hear readers meet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The readers open fixed file names in the working directory. A private temporary directory
// (made at the first call, removed at exit) is the working directory between enter_private_dir
// and leave_private_dir, so libFuzzer's own relative paths (corpus, artifacts) stay valid.
void enter_private_dir();
void leave_private_dir();

// Writes bytes to a file of the working directory; false when it could not be written.
bool write_file(const char *name, const uint8_t *data, std::size_t size);

// Copies at most limit bytes into buf (capacity limit + 1) and ends them with a zero byte, as the
// receive path does with a datagram.
std::size_t copy_text(char *buf, std::size_t limit, const uint8_t *data, std::size_t size);

// Sets up the world a heard message is read into. Each bit of `flags` turns one condition on:
// the body direction known, the agent the goalie, a forward, the ball seen in the last see,
// teammates and opponents in memory; the high bits pick the uniform number.
void set_hearing_world(uint8_t flags);

constexpr const char *FUZZ_TEAM_NAME = "Seagulls";

// Stops the run with a crash that libFuzzer records when a result breaks its record's limits.
[[noreturn]] void fuzz_check_failed(const char *what, const char *file, int line);
#define FUZZ_CHECK(cond)                                       \
    do {                                                       \
        if (!(cond))                                           \
            fuzz_check_failed(#cond, __FILE__, __LINE__);      \
    } while (0)
