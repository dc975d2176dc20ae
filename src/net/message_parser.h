// Server messages into SensorRecords; the text is cut in place.
#pragma once

#include "net/sensor_record.h"

// 1 when the record was filled, 0 for a message that is not see, hear or sense_body, or rejected.
int parse_message(char *text, SensorRecord &record, const char *team_name);

int scan_visual_info(char *text, SeeInfo &see, const char *quoted_team);
int parse_hear(char *text, HearInfo &hear);
int parse_sense_body(char *text, SenseBodyInfo &body);

// The position after the element starting at pos, or nullptr (see the cutting rules).
char *next_element(char *pos);
