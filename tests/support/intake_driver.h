// Server datagrams into the world, through the parser and the world's see and sense_body
// processing, one message at a time (each arrives alone, so it is its own batch).
#pragma once

#include "net/sensor_record.h"

constexpr const char *TEST_TEAM = "Testers";

// Parses the text (as the server sends it, NUL included) and folds it in; returns the parsed
// record's kind, or -1 when the parser rejected it.
int deliver(const char *text);

// The record of the last delivered message.
const SensorRecord &last_record();
