// Hear datagrams from the parser into the hear handler: the referee's play modes and events and
// teammates' says routed to their readers. Input: one byte of world conditions (see
// set_hearing_world), then the datagram.
#include <cstdio>

#include "fuzz_support.h"
#include "net/message_parser.h"
#include "net/play_modes.h"
#include "net/udp_transport.h"
#include "sensoric/referee.h"
#include "world/world_state.h"

namespace {

char buffer[RECEIVE_BUFFER_SIZE + 1];
SensorRecord record;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (!std::freopen("/dev/null", "w", stdout))
        return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    set_hearing_world(data[0]);
    copy_text(buffer, RECEIVE_BUFFER_SIZE, data + 1, size - 1);
    if (parse_message(buffer, record, FUZZ_TEAM_NAME) != 1 || record.kind != SENSOR_HEAR)
        return 0;
    handle_hear(record.hear);
    FUZZ_CHECK(world.field.play_mode >= PM_BEFORE_KICK_OFF && world.field.play_mode < PM_ERROR);
    FUZZ_CHECK(world.field.kickoff_phase >= 1 && world.field.kickoff_phase <= 3);
    FUZZ_CHECK(world.decision.current_behaviour >= 0 && world.decision.current_behaviour < BEHAVIOUR_COUNT);
    return 0;
}
