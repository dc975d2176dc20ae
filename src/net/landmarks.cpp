/*
 * Holds the flags' names and positions and finds a flag's key from its name. The table is indexed
 * once, during static initialization, by a hash of each name; a lookup hashes the name the same
 * way and compares whole names until it meets a match or an empty place. After that both tables
 * are only read.
 */
#include "net/landmarks.h"

// Rows stand in key order. Left is negative x, and the "t" side is negative y. The last row has
// the same coordinates as the centre flag "c", so an unknown flag must be told by its key, not by
// its position.
const std::array<LandmarkRow, LANDMARK_COUNT> landmark_table = {{
    {"c", 0, 0, 0},
    {"l t", 1, -52.5, -34},
    {"l b", 2, -52.5, 34},
    {"r t", 3, 52.5, -34},
    {"r b", 4, 52.5, 34},
    {"c t", 5, 0, -34},
    {"c b", 6, 0, 34},
    {"p l t", 7, -36, -20.16},
    {"p l c", 8, -36, 0},
    {"p l b", 9, -36, 20.16},
    {"p r t", 10, 36, -20.16},
    {"p r c", 11, 36, 0},
    {"p r b", 12, 36, 20.16},
    {"g l t", 13, -52.5, -7.01},
    {"g l b", 14, -52.5, 7.01},
    {"g r t", 15, 52.5, -7.01},
    {"g r b", 16, 52.5, 7.01},
    {"l t 30", 17, -57.5, -30},
    {"l t 20", 18, -57.5, -20},
    {"l t 10", 19, -57.5, -10},
    {"l 0", 20, -57.5, 0},
    {"l b 10", 21, -57.5, 10},
    {"l b 20", 22, -57.5, 20},
    {"l b 30", 23, -57.5, 30},
    {"r t 30", 24, 57.5, -30},
    {"r t 20", 25, 57.5, -20},
    {"r t 10", 26, 57.5, -10},
    {"r 0", 27, 57.5, 0},
    {"r b 10", 28, 57.5, 10},
    {"r b 20", 29, 57.5, 20},
    {"r b 30", 30, 57.5, 30},
    {"t l 50", 31, -50, -39},
    {"t l 40", 32, -40, -39},
    {"t l 30", 33, -30, -39},
    {"t l 20", 34, -20, -39},
    {"t l 10", 35, -10, -39},
    {"t 0", 36, 0, -39},
    {"t r 10", 37, 10, -39},
    {"t r 20", 38, 20, -39},
    {"t r 30", 39, 30, -39},
    {"t r 40", 40, 40, -39},
    {"t r 50", 41, 50, -39},
    {"b l 50", 42, -50, 39},
    {"b l 40", 43, -40, 39},
    {"b l 30", 44, -30, 39},
    {"b l 20", 45, -20, 39},
    {"b l 10", 46, -10, 39},
    {"b 0", 47, 0, 39},
    {"b r 10", 48, 10, 39},
    {"b r 20", 49, 20, 39},
    {"b r 30", 50, 30, 39},
    {"b r 40", 51, 40, 39},
    {"b r 50", 52, 50, 39},
    {"Unknown", 53, 0, 0},
}};

namespace {

// The rows by a hash of their names, for the parser's lookup of every flag it reads. Open
// addressing over a table a few times the rows' number; -1 marks an empty place.
constexpr unsigned INDEX_SIZE = 256;

struct LandmarkIndex {
    std::array<short, INDEX_SIZE> row;
};

unsigned name_hash(std::string_view name)
{
    unsigned h = 2166136261u;
    // The cast keeps bytes above 127 from being sign-extended, and the unsigned product wraps by
    // definition. Building and lookup must share this function, or stored names are not found.
    for (char c : name)
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h % INDEX_SIZE;
}

LandmarkIndex build_index()
{
    LandmarkIndex index;
    index.row.fill(-1);
    for (std::size_t i = 0; i < landmark_table.size(); ++i) {
        unsigned h = name_hash(landmark_table[i].name);
        // A place taken by another name moves the search on by one, wrapping from 255 to 0. With
        // 54 rows in 256 places an empty one is always reached.
        while (index.row[h] >= 0 && landmark_table[static_cast<std::size_t>(index.row[h])].name != landmark_table[i].name)
            h = (h + 1) % INDEX_SIZE;
        if (index.row[h] < 0)  // the first row of a name is the one found
            index.row[h] = static_cast<short>(i);
    }
    return index;
}

// Must stay below landmark_table, which build_index reads.
const LandmarkIndex landmark_index = build_index();

}  // namespace

int landmark_key(std::string_view name)
{
    for (unsigned h = name_hash(name); landmark_index.row[h] >= 0; h = (h + 1) % INDEX_SIZE) {
        const LandmarkRow &row = landmark_table[static_cast<std::size_t>(landmark_index.row[h])];
        // Different names can share a hash, so the name itself decides.
        if (row.name == name)
            return row.key;
    }
    return LANDMARK_UNKNOWN;
}
