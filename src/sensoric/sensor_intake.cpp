#include "sensoric/sensor_intake.h"

#include "agent/cycle_timer.h"
#include "init/server_params.h"
#include "init/team_config.h"
#include "log/log_stream.h"
#include "log/run_statistics.h"
#include "net/message_parser.h"
#include "net/udp_transport.h"
#include "sensoric/referee.h"
#include "world/body_model.h"
#include "world/self_localisation.h"
#include "world/world_state.h"

SensorSlots sensor_slots;
int server_gone;
IntakeHandlers intake_handlers = {process_see, process_sense_body};

namespace {

SensorRecord &current_record() { return sensor_slots.records[sensor_slots.current]; }

void switch_slot() { sensor_slots.current ^= 1; }

// The cycle bookkeeping, then the world model's sense_body processing.
void take_sense_body(const SenseBodyInfo &body)
{
    if (body.time == world.self.body_time)
        world.same_time_count++;
    else
        world.same_time_count = 0;
    world.clock_stopped = world.same_time_count > 1;
    intake_handlers.sense_body(body);
}

// One datagram parsed into the current slot; 0 when nothing came or the parser rejected it.
// The datagrams come from the batch of the last read; only when it is used up does the loop
// wait on the socket. A silence longer than the server's patience raises server_gone and the
// stop flag.
int receive_into_current_slot()
{
    Unblock_sig();
    char *text = nullptr;
    int got = take_message(connection, received, &text);
    if (got < 0) {
        int silence = server_silence_ms();
        int n = receive_batch(connection, received, silence);
        if (n == RECEIVE_SILENT) {
            server_gone = silence;
            world.stop_flag = 1;
            return 0;
        }
        if (n <= 0)
            return 0;
        got = take_message(connection, received, &text);
    }
    if (got <= 0)
        return 0;
    return parse_message(text, current_record(), team_config.team_name);
}

}  // namespace

int server_silence_ms()
{
    // A server may wait minutes for the other team before the kick-off; once play runs it
    // speaks every cycle.
    if (world.field.play_mode == PM_BEFORE_KICK_OFF)
        return server_params.server_silence_before_kick_off;
    return server_params.server_silence;
}

int see_is_current(int t)
{
    int last = world.field.see_time < 0 ? 0 : world.field.see_time;
    return (t >= world.self.body_time && t > last) || world.clock_stopped;
}

int receive_sensor_batch()
{
    sensor_slots.current = 0;
    int see_received = 0;
    int body_pending = 0;

    for (;;) {
        if (!receive_into_current_slot()) {
            // Sees drained before a failed receive are not folded in.
            Unblock_sig();
            return 0;
        }
        Block_sig();
        SensorRecord &rec = current_record();
        if (rec.kind == SENSOR_SEE) {
            // Keep this see in its slot; a newer one waiting overwrites the other slot. Waiting
            // means read with it (what came later waits for the next batch), or still queued
            // behind a read that filled the whole batch.
            switch_slot();
            see_received = 1;
            Unblock_sig();
            if (batch_pending(received) ||
                (received.count == RECEIVE_BATCH_SIZE && datagram_waiting(connection)))
                continue;
        } else if (rec.kind == SENSOR_HEAR) {
            handle_hear(rec.hear);
        } else if (rec.kind == SENSOR_SENSE_BODY) {
            rearm_after_sense_body();
            if (see_received)
                body_pending = 1;
            else
                take_sense_body(rec.sense_body);
        } else {
            report_error("sensoric", __LINE__, "Unknown type of sensoric information.");
        }
        break;
    }

    if (see_received) {
        switch_slot();
        SeeInfo &see = current_record().see;
        if (see_is_current(see.time)) {
            Block_sig();
            timing_start(run_stats.see);
            intake_handlers.see(see);
            timing_stop(run_stats.see);
        }
    }
    if (body_pending) {
        switch_slot();
        take_sense_body(current_record().sense_body);
    }
    Unblock_sig();
    return 1;
}
