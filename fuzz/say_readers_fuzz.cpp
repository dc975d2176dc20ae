// Teammates' say texts (the part after the '?') through each reader of the say protocol.
// Input: one byte of world conditions (see set_hearing_world), one byte for the hear direction
// (255: absent), then the text; the hear handler hands on at most 512 characters.
#include <cmath>
#include <cstring>

#include "comm/pass_announcements.h"
#include "comm/teammate_info.h"
#include "fuzz_support.h"
#include "net/sensor_record.h"
#include "world/world_state.h"

namespace {

constexpr std::size_t LONGEST_SAY_TEXT = 512;

char text[LONGEST_SAY_TEXT + 1];
WorldState prepared;

using Reader = int (*)(const char *, double);
constexpr Reader readers[] = {read_info, read_you_first, read_passing, read_before_pass};

// A heard report may fill records, never reshape the lists.
void check_world()
{
    FUZZ_CHECK(world.field.view_ours >= 0 && world.field.view_ours <= MAX_MATES);
    FUZZ_CHECK(world.field.view_opps >= 0 && world.field.view_opps <= MAX_OPPS);
    FUZZ_CHECK(world.field.view_ufos >= 0 && world.field.view_ufos <= MAX_UFOS);
    FUZZ_CHECK(world.decision.current_behaviour >= 0 && world.decision.current_behaviour < BEHAVIOUR_COUNT);
    for (const PlayerState &p : world.field.mates)
        FUZZ_CHECK(p.time == TIME_EMPTY || p.unum == -1 || (p.unum >= 1 && p.unum <= 11));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    set_hearing_world(data[0]);
    prepared = world;
    double direction = data[1] == 255 ? SEE_NO_DIR : static_cast<double>(data[1]) - 128.0;
    copy_text(text, LONGEST_SAY_TEXT, data + 2, size - 2);
    for (Reader read : readers) {
        world = prepared;
        int r = read(text, direction);
        FUZZ_CHECK(r == 0 || r == 1);
        check_world();
    }
    return 0;
}
