// Executing a pass over several cycles and receiving one: "pass", "pass to std wing",
// "pass to std center", "run for on go", "receive pass".
#pragma once

#include "geometry/vector2.h"

int pass();
int pass_to_std_wing();
int pass_to_std_center();
int run_for_on_go();
int receive_pass();
int execute_pass(PolarVector target, double end_speed, int through, int receiver);
void describe_pass();
