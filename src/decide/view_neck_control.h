// View width and neck control around each behaviour's cycle on the alarm road; skills and
// behaviours ask where the neck should look through request_look_at.
#pragma once

#include "geometry/vector2.h"

// Before the behaviour: asks a narrower or wider view by how soon the ball can be near.
void control_view();
// The neck looks at target (relative to the body), moving by velocity (against the line of sight,
// DIR_ERR unknown) this cycle; ignored when the neck cannot bring it into view.
void request_look_at(PolarVector target, PolarVector velocity);
// After the behaviour: turns the neck to the requested target, else the ball, where it will be
// after the body command (straight ahead for "kickin" and "goalie after catch ball").
void control_neck();
