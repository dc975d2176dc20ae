// Any team.conf through its reader: the input is the file, read from a private directory.
// An input whose first line starts with '@' names the player with the rest of that line (at
// most 16 characters, as the command line allows) and is not part of the file; otherwise the
// player is "Five".
#include <cstdio>
#include <cstring>

#include "fuzz_support.h"
#include "init/command_line.h"
#include "init/team_config.h"

namespace {

bool bounded(const char *text, std::size_t capacity) { return std::memchr(text, '\0', capacity) != nullptr; }

void check_config()
{
    const TeamConfig &t = team_config;
    FUZZ_CHECK(bounded(t.server_host, sizeof t.server_host));
    FUZZ_CHECK(std::strlen(t.team_name) <= 31);
    // "%2u" reads one or two characters: 0..99, or -9..-1 taken modulo the unsigned range.
    FUZZ_CHECK(t.player_index <= 99 || t.player_index >= static_cast<unsigned>(-9));
    FUZZ_CHECK(t.current_formation == nullptr || t.current_formation == t.formations[SLOT_NEUTRAL]);
    for (const Formation *f : t.formations) {
        if (!f)
            continue;
        FUZZ_CHECK(bounded(f->name, sizeof f->name));  // empty when its key had no name
        FUZZ_CHECK(f->role >= ROLE_NONE && f->role <= ROLE_F);
        FUZZ_CHECK(f->flank >= FLANK_NONE && f->flank <= FLANK_L);
        FUZZ_CHECK(f->offside_limit == 0 || f->offside_limit == 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    command_line = CommandLine{};
    std::strcpy(command_line.player_name, "Five");
    if (size > 0 && data[0] == '@') {
        const uint8_t *end = static_cast<const uint8_t *>(std::memchr(data, '\n', size));
        std::size_t line = end ? static_cast<std::size_t>(end - data) : size;
        std::size_t n = line - 1 > 16 ? 16 : line - 1;
        std::memcpy(command_line.player_name, data + 1, n);
        command_line.player_name[n] = '\0';
        data += end ? line + 1 : size;
        size -= end ? line + 1 : size;
    }
    enter_private_dir();
    bool written = write_file("team.conf", data, size);
    int result = written ? load_team_config() : 0;
    leave_private_dir();
    if (!written)
        return 0;
    FUZZ_CHECK(result == 0 || result == 1);
    check_config();
    return 0;
}
