// Any datagram through the message parser: see, hear, sense_body and whatever else arrives.
#include <cstdio>
#include <cstring>

#include "fuzz_support.h"
#include "net/landmarks.h"
#include "net/message_parser.h"
#include "net/udp_transport.h"

namespace {

char buffer[RECEIVE_BUFFER_SIZE + 1];
SensorRecord record;

void check_see(const SeeInfo &see)
{
    FUZZ_CHECK(see.count >= 0 && see.count <= SEE_MAX_OBJECTS);
    for (int i = 0; i < see.count; ++i) {
        const SeeObject &o = see.objects[i];
        FUZZ_CHECK(o.kind >= OBJ_BALL && o.kind <= OBJ_LINE);
        FUZZ_CHECK(o.identified == 0 || o.identified == 1);
        switch (o.kind) {
        case OBJ_PLAYER:
            FUZZ_CHECK(o.detail >= -1 && o.detail <= 1);
            FUZZ_CHECK(o.goalie == 0 || o.goalie == 1);
            break;
        case OBJ_GOAL:
            FUZZ_CHECK(o.detail >= 0 && o.detail <= 2);
            break;
        case OBJ_FLAG:
            FUZZ_CHECK(o.detail >= 0 && o.detail <= LANDMARK_UNKNOWN);
            break;
        case OBJ_LINE:
            FUZZ_CHECK(o.detail >= 0 && o.detail <= 4);
            break;
        default:
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The parser's diagnostics go to standard output; a run prints thousands of them.
    if (!std::freopen("/dev/null", "w", stdout))
        return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    copy_text(buffer, RECEIVE_BUFFER_SIZE, data, size);
    // The record is reused without clearing, as the receive loop's two slots are.
    if (parse_message(buffer, record, FUZZ_TEAM_NAME) != 1)
        return 0;
    switch (record.kind) {
    case SENSOR_SEE:
        check_see(record.see);
        break;
    case SENSOR_HEAR:
        FUZZ_CHECK(std::memchr(record.hear.text, '\0', sizeof record.hear.text) != nullptr);
        FUZZ_CHECK(record.hear.sender >= HEAR_SELF && record.hear.sender <= HEAR_PLAYER);
        break;
    case SENSOR_SENSE_BODY:
        break;  // fields the message does not give keep what the slot held
    default:
        FUZZ_CHECK(false);
    }
    return 0;
}
