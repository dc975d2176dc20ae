// Server messages into SensorRecords, the receive road's first step after the datagram; the text
// is cut in place. Numbers stay as sent (degrees); the world converts them.
#pragma once

#include "net/sensor_record.h"

// 1 when the record was filled, 0 for a message that is not see, hear or sense_body, or rejected.
int parse_message(char *text, SensorRecord &record, const char *team_name);

// One kind each; quoted_team is the own team name in double quotes. 1 filled; 0 for an object or
// a sense_body item they cannot read (reported on standard output).
int scan_visual_info(char *text, SeeInfo &see, const char *quoted_team);
int parse_hear(char *text, HearInfo &hear);  // always 1
int parse_sense_body(char *text, SenseBodyInfo &body);

// Cuts off the element starting at pos at the first blank or ')' outside brackets; the start of
// the next element, or nullptr when the list ends (or pos is nullptr).
char *next_element(char *pos);
