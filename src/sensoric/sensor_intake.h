// The receive loop's body: one batch of server messages folded into the world.
#pragma once

#include "net/sensor_record.h"

// Two records: a parsed see waits in one while the next message is parsed into the other.
struct SensorSlots {
    SensorRecord records[2];
    int current;
};

extern SensorSlots sensor_slots;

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

// Whether a see of time t is folded in now, given the cycle and the last folded see.
int see_is_current(int t);
