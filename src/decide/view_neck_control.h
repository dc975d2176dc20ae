// View width and neck control around each behaviour's cycle.
#pragma once

#include "geometry/vector2.h"

void control_view();
void request_look_at(PolarVector target, PolarVector velocity);
void control_neck();
