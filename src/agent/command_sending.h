// Sending the command slots to the server, with the counters of the exit report.
#pragma once

#include "world/command_slots.h"

int send_slot(CommandSlot &slot);  // 1 sent (an empty slot counts as sent), 0 not
int send_body_and_neck();          // 1 when the body or the neck slot was sent
