// Hear messages on the receive road: the referee's play modes and events, and teammates' says
// handed to their readers in comm/.
#pragma once

#include "net/sensor_record.h"

// A referee text sets world.field.play_mode (and its bookkeeping) or is read as an event; a
// teammate's "team cycle ?text" goes to the comm/ readers. Own says are ignored.
void handle_hear(const HearInfo &hear);

// The referee's events that are not play modes; 1 when the text was recognised. They write the
// decision state, kickoff_phase, stop_flag or own_goalie_has_ball.
int read_goalie_catch(const char *text);
int read_half_time(const char *text);
int read_time_up(const char *text);
int read_drop_ball(const char *text);
