/*
 * Compares each player list of the world with its stored count and returns one line of text per
 * mismatch, so a test can expect an empty string and print the rest. Used records must fill the
 * front of a list without gaps, and their numbers must be -1 or 1 to 11.
 */
#include "support/world_checks.h"

#include <cstdio>

#include "world/world_state.h"

namespace {

void note(std::string &out, const char *fmt, const char *list, int a, int b = 0)
{
    char line[160];
    // A format with fewer placeholders leaves b unused, which printf permits; a line is cut at 159
    // characters.
    std::snprintf(line, sizeof line, fmt, list, a, b);
    out += line;
    out += '\n';
}

void check_list(std::string &out, const char *name, const PlayerState *records, int capacity, int count,
                bool unique_numbers)
{
    int used = 0;
    for (int i = 0; i < capacity; i++) {
        const PlayerState &p = records[i];
        bool in_use = p.time != TIME_EMPTY;
        used += in_use;
        if (in_use && i >= count)
            note(out, "%s: used record %d beyond the count %d", name, i, count);
        if (!in_use && i < count)
            note(out, "%s: empty record %d within the count %d", name, i, count);
        if (in_use && p.unum != -1 && (p.unum < 1 || p.unum > 11))
            note(out, "%s: record %d has number %d", name, i, p.unum);
        if (!in_use || !unique_numbers || p.unum == -1)
            continue;
        // Starting at i + 1 reports each pair once.
        for (int j = i + 1; j < capacity; j++)
            if (records[j].time != TIME_EMPTY && records[j].unum == p.unum)
                note(out, "%s: records %d and %d carry the same number", name, i, j);
    }
    // With records 0 and 2 used and a count of 2, the loop reports records 1 and 2, but this total
    // agrees.
    if (used != count)
        note(out, "%s: %d used records, count %d", name, used, count);
}

}  // namespace

std::string world_invariant_violations(bool after_see)
{
    std::string out;
    const FieldState &f = world.field;
    check_list(out, "mates", f.mates.data(), MAX_MATES, f.view_ours, after_see);
    check_list(out, "opps", f.opps.data(), MAX_OPPS, f.view_opps, after_see);
    check_list(out, "ufos", f.ufos.data(), MAX_UFOS, f.view_ufos, false);
    if (after_see && f.view_ufos != 0)
        note(out, "%s: %d records after a see", "ufos", f.view_ufos);
    if (after_see && f.ball.time == TIME_EMPTY && !is_dir_err(f.ball.vdir))
        note(out, "%s: forgotten (time %d) with a known direction of motion", "ball", f.ball.time);
    return out;
}
