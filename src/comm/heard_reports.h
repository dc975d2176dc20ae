// What the readers of teammates' says share on the receive road: bounded copies of the heard
// text, plausible values, and taking over a ball a teammate reports.
#pragma once

#include <cstddef>

#include "geometry/vector2.h"

constexpr std::size_t HEARD_TEXT_MAX = 512;  // longer texts are never ours
// Heard numbers beyond this are no positions, speeds or staminas a teammate can mean; they would
// only overflow the integer arithmetic of the skills they reach.
constexpr double HEARD_VALUE_LIMIT = 10000.0;

// Finite and within HEARD_VALUE_LIMIT.
bool sane(double v);
bool sane(Vector2 v);

// A bounded, terminated copy of a heard text; false when it is longer than any we say.
bool copy_heard(const char *text, char (&buf)[HEARD_TEXT_MAX + 1]);

// The ball as a teammate reports it (field coordinates), kept for `conf` cycles; advanced by
// the cycle that just ended when the report is older than it.
// Writes world.field.ball (and heard_update).
void take_heard_ball(int time, Vector2 pos, Vector2 vel, int conf, bool advance);
