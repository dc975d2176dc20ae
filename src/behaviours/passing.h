// Executing a pass over several cycles and receiving one: "pass", "pass to std wing",
// "pass to std center", "run for on go", "receive pass": behaviours on the alarm road, over the
// kicking skills and the pass announcements.
#pragma once

#include "geometry/vector2.h"

// The behaviours: each places this cycle's commands; the decision step ignores what they return.
// "pass" follows world.pass_plan, else a standard pass to a wing or the centre.
int pass();
int pass_to_std_wing();
int pass_to_std_center();
int run_for_on_go();
int receive_pass();
// One cycle of a pass to target (relative to the body) arriving at end_speed (metres per cycle),
// announced as it goes; receiver a uniform number or -1. Writes world.pass_exec; 1 when the
// pass is over after the kick, 0 while it runs or failed.
int execute_pass(PolarVector target, double end_speed, int through, int receiver);
// The trace line of "pass": its stage, target and receiver.
void describe_pass();
