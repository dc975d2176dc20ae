// One simulation step in the server's order: dashes, motion, collisions, time, referee,
// stamina, and the automatic kick-off.
#pragma once

#include "world.h"

namespace pitch {

void simulation_step(Pitch& p);
// Clears what the logs have recorded of the last step.
void clear_step_records(Pitch& p);

}  // namespace pitch
