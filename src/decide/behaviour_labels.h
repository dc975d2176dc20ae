// The per-cycle behaviour label for the replay page and the goal analysis: the running
// behaviour, the play mode as the player believes it and the ball situation, written to the
// label file (log/label_file.h) when one of them changes. On the alarm road, after the
// behaviour's cycle.
#pragma once

#include "world/behaviour_id.h"

// Notes the behaviour that ran in this decision step. Writes a line (and, first, the header)
// when the behaviour, the play mode or the ball situation differs from the last line; nothing
// when no label file is open.
void record_behaviour_label(BehaviourId running);

// Forgets the last line, so that the next note writes the header and a line (a new file).
void reset_behaviour_labels();

// The short text of a ball situation in the label file, "" for an unknown number.
const char *ball_situation_label(int situation);
