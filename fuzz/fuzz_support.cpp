/*
 * Gives fuzz targets a throwaway working directory, turns raw input into files or text, and builds
 * a world from one byte. The first entry makes the directory and opens descriptors for it and for
 * the caller's directory; later calls only switch between the two with fchdir. A directory failure
 * aborts the run, while a failed file write is returned to the caller.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "init/team_config.h"
#include "support/world_fixture.h"
#include "world/world_state.h"

namespace {

std::string private_dir;
int private_fd = -1;
int caller_fd = -1;

void remove_private_dir()
{
    if (private_dir.empty())
        return;
    // With an error_code, a failed removal is not thrown out of the exit handler as a
    // filesystem_error.
    std::error_code ec;
    std::filesystem::remove_all(private_dir, ec);
}

}  // namespace

void fuzz_check_failed(const char *what, const char *file, int line)
{
    // Standard error may be closed by -close_fd_mask; libFuzzer prints the stack either way.
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    std::abort();
}

void enter_private_dir()
{
    if (private_dir.empty()) {
        // Memory-backed when the machine has it: the config targets write a file per input.
        for (const char *base : {"/dev/shm", "/tmp"}) {
            std::string templ = std::string(base) + "/agent_fuzz_XXXXXX";
            // mkdtemp replaces the X's in place, so on success templ holds the real name.
            if (mkdtemp(templ.data())) {
                private_dir = templ;
                break;
            }
        }
        if (private_dir.empty())
            std::abort();
        std::atexit(remove_private_dir);
        private_fd = open(private_dir.c_str(), O_RDONLY | O_DIRECTORY);
        // Must be opened before the first fchdir, while "." is still the caller's directory.
        caller_fd = open(".", O_RDONLY | O_DIRECTORY);
        if (private_fd < 0 || caller_fd < 0)
            std::abort();
    }
    if (fchdir(private_fd) != 0)
        std::abort();
}

void leave_private_dir()
{
    if (caller_fd >= 0 && fchdir(caller_fd) != 0)
        std::abort();
}

bool write_file(const char *name, const uint8_t *data, std::size_t size)
{
    std::FILE *f = std::fopen(name, "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    // fclose flushes buffered bytes, so a write error may show only here; calling it first closes
    // the file even when fwrite fell short.
    return std::fclose(f) == 0 && ok;
}

std::size_t copy_text(char *buf, std::size_t limit, const uint8_t *data, std::size_t size)
{
    std::size_t n = size < limit ? size : limit;
    if (n)
        std::memcpy(buf, data, n);
    // n can equal limit, which is why buf needs limit + 1 bytes.
    buf[n] = '\0';
    return n;
}

void set_hearing_world(uint8_t flags)
{
    static const int unums[8] = {7, 1, 9, 2, 11, 5, 10, 3};
    // The top three bits give 0 to 7, so the index always fits: 0x60 >> 5 is 3, number 2.
    int unum = unums[flags >> 5];
    int goalie = (flags & 0x02) != 0;
    reset_test_world(1, unum, goalie);
    std::strcpy(team_config.team_name, FUZZ_TEAM_NAME);
    use_test_formation((flags & 0x04) ? ROLE_F : ROLE_D, {-20, 5}, {20, 5});
    if (flags & 0x01)
        place_self(-5, 3, 0.4, 0.2, 40);
    else
        world.self.body_time = world.field.see_time = 40;
    if (flags & 0x08)
        place_ball(2, -1, 0.5, 0.1);
    else {
        place_ball(10, 10, 1.0, -0.3);
        world.field.ball.time = 35;  // remembered, not in the last see
    }
    if (flags & 0x10) {
        add_mate(9, 15, -4, 0.2, 0);
        add_mate(-1, -12, 20);
        add_opp(4, 8, 2, -0.3, 0.1);
        add_opp(-1, 30, -10);
    }
}
