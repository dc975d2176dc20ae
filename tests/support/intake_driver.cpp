#include "support/intake_driver.h"

#include <cstring>

#include "net/message_parser.h"
#include "net/udp_transport.h"
#include "world/body_model.h"
#include "world/self_localisation.h"
#include "world/world_state.h"

namespace {

char buffer[RECEIVE_BUFFER_SIZE + 1];
SensorRecord record;

// The receive loop's rule for a see: not older than the cycle and newer than the last see, or
// any see while the clock stands.
bool see_is_folded_in(int t)
{
    int last = world.field.see_time < 0 ? 0 : world.field.see_time;
    return (t >= world.self.body_time && t > last) || world.clock_stopped;
}

void take_sense_body(const SenseBodyInfo &body)
{
    world.same_time_count = body.time == world.self.body_time ? world.same_time_count + 1 : 0;
    world.clock_stopped = world.same_time_count > 1;
    process_sense_body(body);
}

}  // namespace

int deliver(const char *text)
{
    std::size_t n = std::strlen(text);
    if (n > RECEIVE_BUFFER_SIZE)
        n = RECEIVE_BUFFER_SIZE;
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    if (!parse_message(buffer, record, TEST_TEAM))
        return -1;
    if (record.kind == SENSOR_SENSE_BODY)
        take_sense_body(record.sense_body);
    else if (record.kind == SENSOR_SEE && see_is_folded_in(record.see.time))
        process_see(record.see);
    return record.kind;
}

const SensorRecord &last_record() { return record; }
