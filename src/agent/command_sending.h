// Sending the command slots to the server at the end of the alarm road, with the counters of the
// exit report (run_stats). Sending stamps sent_time; the alarm empties the slots.
#pragma once

#include "world/command_slots.h"

int send_slot(CommandSlot &slot);  // 1 sent (an empty slot counts as sent), 0 not (counted a fault)
// The body and neck slots that hold a command; 1 when either was sent. A kick sent marks
// decision.kicked_since_referee.
int send_body_and_neck();

// Starts gathering: from here send_slot adds each command to one datagram (the server reads
// several commands from one datagram, left to right, each on its own).
void begin_commands();
// Sends the gathered datagram and counts its commands in run_stats: 1 sent or nothing gathered;
// 0 the datagram was refused, and each of its commands counted a fault.
int send_commands();
