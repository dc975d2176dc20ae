// Hear messages: the referee's play modes and events, and teammates' says handed to their readers.
#pragma once

#include "net/sensor_record.h"

void handle_hear(const HearInfo &hear);

// The referee's events that are not play modes; 1 when the text was recognised.
int read_goalie_catch(const char *text);
int read_half_time(const char *text);
int read_time_up(const char *text);
int read_drop_ball(const char *text);
