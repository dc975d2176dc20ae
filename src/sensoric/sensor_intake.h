// The receive loop's body, the receive road from datagram to world: one batch of server messages
// parsed and folded into the world, with the timer signal blocked while the world changes.
#pragma once

#include "net/sensor_record.h"

// Two records: a parsed see waits in one while the next message is parsed into the other.
struct SensorSlots {
    SensorRecord records[2];
    int current;
};

extern SensorSlots sensor_slots;

// 0 while the server speaks; once it has been silent too long, the silence in ms that ended
// the run (the receive loop then raises the stop flag).
extern int server_gone;

// Where the intake hands a see and a sense_body on: the world model's processing by default.
// Tests put observers here.
struct IntakeHandlers {
    void (*see)(SeeInfo &see);
    void (*sense_body)(const SenseBodyInfo &body);
};

extern IntakeHandlers intake_handlers;

// Blocks for one message, drains back-to-back sees, folds in the newest see and any hear or
// sense_body. 1 when a message was handled, 0 when nothing was received or it was rejected.
int receive_sensor_batch();

// How long the server may stay silent before it counts as gone, in ms (0: for ever): the
// before-kick-off wait while the play mode is before_kick_off, else the in-play one.
int server_silence_ms();

// 1 when a see of time t is folded in now: not older than body_time and newer than see_time, or
// the clock stopped.
int see_is_current(int t);
