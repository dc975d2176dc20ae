/*
 * Reads team.conf as five sections in a fixed order: server, team, players, formation names,
 * formation descriptions. load_team_config looks for header lines and hands each to the reader for
 * the current state, which consumes the lines of its section. Later readers build on earlier ones:
 * read_players finds the player_index that read_description searches for, and read_names creates
 * the records that read_descriptions fills. Slots with equal names point to one Formation, so code
 * that frees or counts records must treat shared pointers as one. command_line has to be filled
 * beforehand.
 */
#include "init/team_config.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "init/command_line.h"
#include "init/config_lines.h"

TeamConfig team_config;

namespace {

constexpr int LINE_SIZE = 512;  // 511 characters and the zero
// With its closing zero this fits both team_name (32) and server_host (33).
constexpr std::size_t MAX_STORED = 31;

// What a section reader met instead of what it wanted; any non-zero code is a failure.
enum ReadResult : int {
    READ_OK = 0,
    READ_EOF = 2,
    READ_EMPTY = 3,
    READ_BRACKET = 4,
    READ_END_FILE = 5,
};

// The first five values index the readers array in load_team_config, so both must keep the same
// order.
enum Section : int {
    EXPECT_SERVER,
    EXPECT_TEAM,
    EXPECT_PLAYERS,
    EXPECT_NAMES,
    EXPECT_DESCRIPTIONS,
    SECTIONS_DONE,
    SECTION_ERROR,
};

// Both arrays follow the order of FormationSlot, as the same index picks the key, the format and
// the slot. The width 15 matches Formation::name with its zero.
constexpr const char *slot_keys[FORMATION_SLOTS] = {"neutral=", "win1=", "win2=", "lose1=", "lose2="};
constexpr const char *slot_formats[FORMATION_SLOTS] = {"neutral=%15s", "win1=%15s", "win2=%15s",
                                                       "lose1=%15s", "lose2=%15s"};

// Blanks and line ends are removed everywhere, so names cannot hold them. Tabs and the
// carriage return of files written with CRLF line ends count as blanks too.
void strip_blanks(char *line)
{
    // out never gets ahead of in, so the line can be rewritten in place.
    char *out = line;
    for (char *in = line; *in; ++in)
        if (*in != ' ' && *in != '\t' && *in != '\n' && *in != '\r')
            *out++ = *in;
    *out = '\0';
}

bool has(const char *line, const char *word) { return std::strstr(line, word) != nullptr; }

// The next line that is not a comment, cleaned; false at the end of the file.
bool next_line(std::FILE *file, char *line)
{
    while (read_config_line(file, line, LINE_SIZE)) {
        strip_blanks(line);
        // An empty line is returned too; the section readers decide what it means, and several
        // take it as a missing entry.
        if (line[0] != '#')
            return true;
    }
    return false;
}

void copy_limited(char *dst, const char *src)
{
    std::size_t n = std::strlen(src);
    if (n > MAX_STORED)
        n = MAX_STORED;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

// The single line of [Server] or [Team].
int read_single_value(std::FILE *file, char *line, char *dst)
{
    if (!next_line(file, line))
        return READ_EOF;
    if (line[0] == '\0')
        return READ_EMPTY;
    // Has to come before the general bracket test, which would otherwise catch this marker too.
    if (has(line, "[EndFile]"))
        return READ_END_FILE;
    if (line[0] == '[')
        return READ_BRACKET;
    // A null dst still consumes and checks the line but drops its value.
    if (dst)
        copy_limited(dst, line);
    return READ_OK;
}

int read_server(std::FILE *file, char *line)
{
    if (!has(line, "[Server]"))
        return READ_BRACKET;
    // A host from the command line is already in place at this point and wins over the file's.
    return read_single_value(file, line, team_config.server_host[0] ? nullptr : team_config.server_host);
}

int read_team(std::FILE *file, char *line)
{
    if (!has(line, "[Team]"))
        return READ_BRACKET;
    return read_single_value(file, line, team_config.team_name);
}

int read_players(std::FILE *file, char *line)
{
    if (!has(line, "[Players]"))
        return READ_BRACKET;
    while (next_line(file, line)) {
        if (line[0] == '\0' || has(line, "[EndFile]"))
            return READ_EMPTY;
        if (line[0] == '[')
            return READ_BRACKET;
        if (has(line, command_line.player_name)) {
            unsigned index;
            // At most two digits are read, so a line starting "10=" gives 10.
            if (std::sscanf(line, "%2u", &index) != 1)
                return READ_BRACKET;
            team_config.player_index = index;
            return READ_OK;
        }
    }
    return READ_EOF;
}

// Frees each record once although several slots may share it. Every slot that holds the same
// pointer, its own included, is cleared before the delete, so the outer loop never meets a freed
// record.
void release_formations()
{
    for (int i = 0; i < FORMATION_SLOTS; ++i) {
        Formation *f = team_config.formations[i];
        if (!f)
            continue;
        for (int j = i; j < FORMATION_SLOTS; ++j)
            if (team_config.formations[j] == f)
                team_config.formations[j] = nullptr;
        delete f;
    }
    team_config.current_formation = nullptr;
}

int read_names(std::FILE *file, char *line)
{
    if (!has(line, "[FormationsNames]"))
        return READ_BRACKET;
    // Tracks the keys met, in whatever order they come; reading ends as soon as all five have a
    // name.
    bool seen[FORMATION_SLOTS] = {};
    auto all_seen = [&] {
        for (bool s : seen)
            if (!s)
                return false;
        return true;
    };
    auto &slots = team_config.formations;
    while (!all_seen()) {
        if (!next_line(file, line))
            return READ_EOF;
        if (line[0] == '\0' || has(line, "[EndFile]"))
            return READ_EMPTY;
        if (line[0] == '[')
            return READ_BRACKET;
        for (int i = 0; i < FORMATION_SLOTS; ++i) {
            const char *key = std::strstr(line, slot_keys[i]);
            if (!key)
                continue;
            delete slots[i];  // a key given twice: the later name holds
            slots[i] = new (std::nothrow) Formation{};
            if (!slots[i])
                return 5;
            if (std::sscanf(key, slot_formats[i], slots[i]->name) != 1)
                return READ_BRACKET;
            seen[i] = true;
        }
    }
    // Merging waits until every name is read. Until then each slot owns its own record, and the
    // delete for a repeated key above cannot free one that another slot uses. With neutral "A",
    // win1 "B" and win2 "A", win2's record is deleted and its slot points to neutral's.
    for (int i = 1; i < FORMATION_SLOTS; ++i) {
        for (int j = 0; j < i; ++j) {
            if (std::strcmp(slots[i]->name, slots[j]->name) == 0) {
                delete slots[i];
                slots[i] = slots[j];
                // The slot now equals slots[j], so comparing further would match the shared record
                // again.
                break;
            }
        }
    }
    team_config.current_formation = slots[SLOT_NEUTRAL];
    return READ_OK;
}

// This player's line of one formation: 0, or the code of what went wrong.
int read_description(std::FILE *file, char *line, Formation &f)
{
    while (next_line(file, line)) {
        if (line[0] == '\0')
            return 3;
        unsigned number;
        if (std::sscanf(line, "%2u", &number) != 1)
            return 4;
        if (number != team_config.player_index)
            continue;
        // The number is written without a leading zero, so it takes one or two characters.
        const char *rest = line + (number <= 9 ? 1 : 2);
        char role, flank, offside;
        Formation d{};
        // %c does not skip blanks; this works because strip_blanks has already removed them. In
        // the file passable comes before shootable, unlike the order in the structure.
        int items = std::sscanf(rest, "=(%c,%c,(%lf,%lf),(%lf,%lf),(%lf,%lf),(%lf,%lf),%lf,%lf,%lf,%lf,%lf,%lf,%c)",
                                &role, &flank, &d.kickoff_own.x, &d.kickoff_own.y, &d.kickoff_opp.x,
                                &d.kickoff_opp.y, &d.defence_pos.x, &d.defence_pos.y, &d.attack_pos.x,
                                &d.attack_pos.y, &d.active_radius, &d.passive_radius, &d.pressing,
                                &d.passable, &d.shootable, &d.play_style, &offside);
        // All 17 items are needed: role, flank, eight coordinates, six numbers and the offside
        // letter.
        if (items < 17)
            return 5;
        const char *roles = "GSDMF";
        const char *flanks = "RCL";
        const char *role_at = std::strchr(roles, role);
        const char *flank_at = std::strchr(flanks, flank);
        // strchr also finds the closing zero of a string, so a zero character needs its own test.
        if (!role || !role_at)
            return 6;
        if (!flank || !flank_at)
            return 7;
        if (offside != 'Y' && offside != 'y' && offside != 'N' && offside != 'n')
            return 8;
        // The letter's place in the string gives the enum value, so both strings must keep the
        // enums' order: 'D' is at place 2, and ROLE_G + 2 is ROLE_D.
        d.role = static_cast<PlayerRole>(ROLE_G + (role_at - roles));
        d.flank = static_cast<Flank>(FLANK_R + (flank_at - flanks));
        d.offside_limit = offside == 'Y' || offside == 'y';
        // d was built from nothing and has no name yet; it is carried over before d replaces the
        // whole record. Until then a failed line leaves f unchanged.
        std::memcpy(d.name, f.name, sizeof d.name);
        f = d;
        return 0;
    }
    return 2;
}

int read_descriptions(std::FILE *file, char *line)
{
    if (!has(line, "[FormationsDescriptions]"))
        return READ_BRACKET;
    auto &slots = team_config.formations;
    // True for the lowest slot holding a record, so that a shared formation is counted and read
    // once.
    auto first_slot_of = [&](int i) {
        for (int j = 0; j < i; ++j)
            if (slots[j] == slots[i])
                return false;
        return true;
    };
    int remaining = 0;
    for (int i = 0; i < FORMATION_SLOTS; ++i)
        if (slots[i] && first_slot_of(i))
            ++remaining;
    while (remaining > 0) {
        if (!next_line(file, line))
            return 7;
        if (has(line, "[EndFile]"))
            return 3;
        if (line[0] != '[')
            continue;
        char header[LINE_SIZE];
        // read_description overwrites line, while the loop still has to compare the header with
        // the remaining names.
        std::memcpy(header, line, sizeof header);
        for (int i = 0; i < FORMATION_SLOTS; ++i) {
            if (!slots[i] || !first_slot_of(i) || !has(header, slots[i]->name))
                continue;
            --remaining;
            if (read_description(file, line, *slots[i]) != 0)
                return 4;
        }
    }
    return READ_OK;
}

}  // namespace

int load_team_config()
{
    // Must precede the reset below, which would drop the only pointers to the old records.
    release_formations();
    team_config = TeamConfig{};
    std::snprintf(team_config.server_host, sizeof team_config.server_host, "%s", command_line.server_host);

    std::FILE *file = std::fopen("team.conf", "r");
    if (!file) {
        std::perror("load team cfg .");
        return 1;
    }
    using Reader = int (*)(std::FILE *, char *);
    constexpr Reader readers[] = {read_server, read_team, read_players, read_names, read_descriptions};

    char line[LINE_SIZE];
    int state = EXPECT_SERVER;
    int result = 0;
    while (read_config_line(file, line, sizeof line)) {
        strip_blanks(line);
        if (line[0] != '[')
            continue;  // comments and lines outside a section reader
        // SECTION_ERROR lies beyond the readers array, so this test has to come before state is
        // used as an index.
        if (state == SECTION_ERROR) {
            result = 1;
            break;
        }
        // The reader receives the header in line and returns with its own section's lines
        // consumed, so the loop goes on searching for the next header from there.
        state = readers[state](file, line) == READ_OK ? state + 1 : SECTION_ERROR;
        if (state == SECTIONS_DONE)
            break;
    }
    std::fclose(file);
    return result;
}
