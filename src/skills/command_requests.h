// Placing a view change or a say text in its slot for this cycle, for the skills, behaviours and
// says on the alarm road.
#pragma once

int request_change_view(int width, int quality);  // 1 placed, 0 refused
int request_say(const char *text);                // as "team cycle ?text"; 1 placed, 0 refused
// How many characters of a say text reach the wire whole after the "team cycle ?" prefix.
int say_text_room();
